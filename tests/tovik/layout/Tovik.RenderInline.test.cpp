#include "Tovik.RenderInline.h"

#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The first text run of the page's render tree.
TTovikRenderText* FirstRun(TTovikRenderItem* box) {
    if (auto* run = dynamic_cast<TTovikRenderText*>(box))
        return run;
    for (std::size_t i = 0; i < box->ChildCount(); ++i)
        if (TTovikRenderText* run = FirstRun(box->ChildItem(i)))
            return run;
    return nullptr;
}

TEST(TTovikRenderText, CutTwiceAndDiscardedNewestFirst) {
    TFakeContainer container; // 8 px per byte
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml("<p>abcdefgh</p>", container);
    TTovikRenderText* run = FirstRun(static_cast<TTovikRenderItem*>(doc->RootRender.get()));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->IsWhole());
    EXPECT_EQ(run->Text(), "abcdefgh");
    const std::size_t children = run->Parent->ChildCount();

    EXPECT_EQ(run->TakeHead(64), nullptr); // the whole run fits
    EXPECT_EQ(run->Pos.Width, 64);
    TTovikRenderText* tail = run->TakeHead(20);
    ASSERT_NE(tail, nullptr);
    TTovikRenderText* tail2 = tail->TakeHead(8);
    ASSERT_NE(tail2, nullptr);
    EXPECT_EQ(run->Text(), "ab");
    EXPECT_EQ(tail->Text(), "c");
    EXPECT_EQ(tail2->Text(), "defgh");
    EXPECT_EQ(tail2->TextStart(), 3);
    EXPECT_EQ(tail2->End, TTovikRenderText::kToTheEnd);
    EXPECT_EQ(run->Pos.Width, 16);
    EXPECT_EQ(tail2->Pos.Width, 40);
    EXPECT_EQ(run->NextPart, tail);
    EXPECT_EQ(tail2->PreviousPart, tail);
    EXPECT_EQ(run->Parent->ChildCount(), children + 2);

    // PartAt: the part whose middle is nearest, the earlier one on a tie.
    run->Pos.Y = 0;
    tail->Pos.Y = 16;
    tail2->Pos.Y = 32;
    EXPECT_EQ(run->PartAt(16), run);
    EXPECT_EQ(run->PartAt(17), tail);
    EXPECT_EQ(run->PartAt(100), tail2);

    tail2->Discard();
    tail->Discard();
    EXPECT_TRUE(run->IsWhole());
    EXPECT_EQ(run->NextPart, nullptr);
    EXPECT_EQ(run->Text(), "abcdefgh");
    EXPECT_EQ(run->Parent->ChildCount(), children);
}

// The run holds 0-based byte offsets while the cut is found on 1-based positions: cuts after the
// first and before the last byte, no room at all, and a run that fits, which is measured once.
TEST(TTovikRenderText, TakeHeadCutsFromTheFirstToTheLastByte) {
    struct TCase {
        float room;
        const char* head;
        const char* tail; // null: the run fits and stays whole
        int32_t tailStart;
        int measured; // at most this many measurements
    };
    const TCase cases[] = {
        {64, "abcdefgh", nullptr, 0, 1}, {8, "a", "bcdefgh", 1, 8},  {56, "abcdefg", "h", 7, 8},
        {0, "a", "bcdefgh", 1, 8},       {-3, "a", "bcdefgh", 1, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.room);
        TFakeContainer container; // 8 px per byte
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml("<p>abcdefgh</p>", container);
        TTovikRenderText* run = FirstRun(static_cast<TTovikRenderItem*>(doc->RootRender.get()));
        ASSERT_NE(run, nullptr);
        container.TextWidthCalls = 0;
        TTovikRenderText* tail = run->TakeHead(c.room);
        EXPECT_LE(container.TextWidthCalls, c.measured);
        EXPECT_GE(container.TextWidthCalls, 1);
        EXPECT_EQ(run->Text(), c.head);
        EXPECT_EQ(run->Pos.Width, 8 * float(std::string_view(c.head).size()));
        if (c.tail == nullptr) {
            EXPECT_EQ(tail, nullptr);
            continue;
        }
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(tail->Text(), c.tail);
        EXPECT_EQ(tail->TextStart(), c.tailStart);
        EXPECT_EQ(tail->Pos.Width, 8 * float(std::string_view(c.tail).size()));
    }
}

} // namespace
