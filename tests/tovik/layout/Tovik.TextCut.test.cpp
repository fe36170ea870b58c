#include "Tovik.TextCut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Measures one pixel per byte and records every range it was asked for.
struct TCountingMeasure {
    std::vector<std::pair<int32_t, int32_t>> Calls;
    float PerByte = 1;

    TTovikMeasureText Fn() {
        return [this](int32_t from, int32_t to) {
            Calls.emplace_back(from, to);
            return float(to - from) * PerByte;
        };
    }
};

int32_t Cut(std::string_view text, int32_t from, int32_t to, float room, float& width, TCountingMeasure& m) {
    return TovikFitCut(text, from, to, width, room, m.PerByte, m.Fn());
}

TEST(TextCut, ARunThatFitsIsMeasuredOnceWhole) {
    TCountingMeasure m;
    float width = -1;
    const std::string text = "hello world";
    EXPECT_EQ(Cut(text, 1, 12, 11, width, m), 12);
    EXPECT_EQ(width, 11);
    ASSERT_EQ(m.Calls.size(), 1u);
    EXPECT_EQ(m.Calls[0], std::make_pair(1, 12));
}

TEST(TextCut, CutsAtTheLastFittingClusterFromTheFirstToTheLastByte) {
    const std::string text = "abcdefghij"; // positions 1..10, end 11
    struct Case {
        int32_t from, to;
        float room;
        int32_t cut;
        float width;
    } cases[] = {
        {1, 11, 4, 5, 4},                        // from the first byte
        {1, 11, 9, 10, 9},                       // all but the last byte
        {1, 11, 9.9f, 10, 9}, {4, 11, 7, 11, 7}, // a tail that reaches the last byte fits whole
        {4, 11, 6, 10, 6},                       // the last byte alone does not fit
        {10, 11, 1, 11, 1},                      // the last byte on its own
        {1, 11, 1, 2, 1},                        // the first byte on its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " room " << c.room);
        TCountingMeasure m;
        float width = -1;
        EXPECT_EQ(Cut(text, c.from, c.to, c.room, width, m), c.cut);
        EXPECT_EQ(width, c.width);
        for (const auto& call : m.Calls) {
            EXPECT_EQ(call.first, c.from);
            EXPECT_LE(call.second, c.to);
        }
    }
}

TEST(TextCut, AFirstClusterWiderThanTheRoomStaysWhole) {
    struct Case {
        const char* name;
        std::string text;
        int32_t firstClusterEnd; // 1-based position after the first cluster
    } cases[] = {
        {"combining sequence", "e\xCC\x81\xCC\xA3xyz", 6},
        {"ZWJ emoji sequence", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB rest", 12},
        {"CR LF", "\r\nabc", 3},
        {"flag pair", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 9},
    };
    for (const Case& c : cases)
        for (const float room : {1.0f, 0.0f, -5.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << " room " << room);
            TCountingMeasure m;
            float width = -1;
            const auto to = int32_t(c.text.size()) + 1;
            EXPECT_EQ(Cut(c.text, 1, to, room, width, m), c.firstClusterEnd);
            EXPECT_EQ(width, float(c.firstClusterEnd - 1));
        }
}

TEST(TextCut, AnEmptyRangeIsNotCut) {
    TCountingMeasure m;
    float width = -1;
    EXPECT_EQ(Cut("abc", 3, 3, 10, width, m), 3);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(m.Calls.empty());
}

TEST(TextCut, ALongRunIsCutWithFewMeasurements) {
    const std::string text(100000, 'a');
    for (const float room : {1.0f, 777.0f, 50000.0f, 99999.0f}) {
        SCOPED_TRACE(room);
        TCountingMeasure m;
        float width = -1;
        EXPECT_EQ(Cut(text, 1, 100001, room, width, m), int32_t(room) + 1);
        EXPECT_EQ(width, room);
        EXPECT_LE(m.Calls.size(), 40u);
    }
    // An advance estimated too small still finds the cut by galloping.
    TCountingMeasure m;
    float width = -1;
    EXPECT_EQ(TovikFitCut(text, 1, 100001, width, 5000, 0.01f, m.Fn()), 5001);
    EXPECT_LE(m.Calls.size(), 40u);
}

} // namespace
