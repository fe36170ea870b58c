/*
 * Tests the UTF-8 layer: reading and writing code points, stepping through text, repairing
 * ill-formed bytes, counting UTF-16 units, line-break classes, Hangul joining and cluster
 * boundaries. Positions are byte offsets; some functions advance one passed by reference, others
 * return the new one. The helpers Decode and Clusters walk a text to its end, and Utf8 builds
 * input with AppendUtf8Char, so the cluster tests rely on the encoder as well. Ill-formed input is
 * no error: it reads as the replacement character and the walk goes on.
 */
#include "Tovik.Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TCodes = std::vector<uint32_t>;
// Reading a genuine U+FFFD gives this same value, so a caller cannot tell from the value alone
// that the bytes were bad.
constexpr uint32_t R = kTovikReplacementChar;

// Codes that AppendUtf8Char refuses, such as surrogates, would vanish from the result without
// notice, so the tables must hold scalar values only.
std::string Utf8(const TCodes& codes) {
    std::string text;
    for (const uint32_t code : codes)
        AppendUtf8Char(text, code);
    return text;
}

TCodes Decode(std::string_view text) {
    TCodes codes;
    std::size_t position = 0;
    // The size is checked before each read because a read at the end returns 0 without moving.
    // Before the end each read must advance by at least one byte, or this loop would not finish.
    while (position < text.size())
        codes.push_back(ReadUtf8Char(text, position));
    return codes;
}

std::vector<std::string> Clusters(std::string_view text) {
    std::vector<std::string> clusters;
    for (std::size_t position = 0; position < text.size();) {
        // The return value is the offset where the cluster ends, not its length, hence the
        // subtraction below. It must lie beyond the position passed in for the loop to end.
        const std::size_t next = TovikNextCluster(text, position);
        clusters.emplace_back(text.substr(position, next - position));
        position = next;
    }
    return clusters;
}

TEST(ReadUtf8Char, DecodesEveryLength) {
    // One character of each length from one to four bytes. C3 A9, for instance, gives 3 * 64 +
    // 0x29 = 0xE9.
    EXPECT_EQ(Decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (TCodes{'a', 0xE9, 0x20AC, 0x1F600}));
    // U+FFFF is a noncharacter but still a valid scalar value, so it is decoded and not replaced.
    EXPECT_EQ(Decode("\xF4\x8F\xBF\xBF\xEF\xBF\xBF\x7F"), (TCodes{0x10FFFF, 0xFFFF, 0x7F}));
}

TEST(ReadUtf8Char, EndOfTextGivesZeroAndStays) {
    std::size_t position = 3;
    // A real zero byte also reads as 0; only the position, which then moves on by one, tells it
    // from the end of the text.
    EXPECT_EQ(ReadUtf8Char("abc", position), 0u);
    EXPECT_EQ(position, 3u);
    // A position beyond the end is left as it is, not pulled back to 3.
    position = 7;
    EXPECT_EQ(ReadUtf8Char("abc", position), 0u);
    EXPECT_EQ(position, 7u);
    position = 2;
    EXPECT_EQ(ReadUtf8Char("abc", position), uint32_t('c'));
    EXPECT_EQ(position, 3u);
}

TEST(ReadUtf8Char, StopsOnTheOffendingByte) {
    std::size_t position = 0;
    // C3 needs a byte from 80 to BF next. As 28 is an ordinary "(", it must remain for the
    // following read or text would be lost.
    EXPECT_EQ(ReadUtf8Char("\xC3\x28", position), R);
    EXPECT_EQ(position, 1u); // the 28 is not consumed
    position = 0;
    EXPECT_EQ(ReadUtf8Char("\xE0\x80\x80", position), R);
    EXPECT_EQ(position, 1u); // E0 needs A0-BF next: an overlong form
    position = 0;
    // All three bytes are a valid start of a four-byte character, so they count as one bad part
    // and are consumed together.
    EXPECT_EQ(ReadUtf8Char("\xF0\x9F\x98", position), R);
    EXPECT_EQ(position, 3u); // cut short by the end of the text
}

// The examples of the Unicode Standard, chapter 3, tables 3-8 to 3-11, and a few more: each
// maximal subpart of an ill-formed sequence becomes one U+FFFD.
TEST(ReadUtf8Char, MaximalSubparts) {
    // The fourth row splits into E1 80, E2, F0 91 92 and F1 BF, four parts before the "A". In the
    // second row ED allows only 80 to 9F next, since A0 would begin a surrogate, so ED, A0 and 80
    // are replaced one by one. No row holds a zero byte, which is what lets plain C strings carry
    // them.
    const std::pair<const char*, TCodes> cases[] = {
        {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", {R, R, R, R, R, R, R, R, 0x41}},
        {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", {R, R, R, R, R, R, R, R, 0x41}},
        {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", {R, R, R, R, R, 0x41, R, R, 0x42}},
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", {R, R, R, R, 0x41}},
        {"\xC3\x28", {R, 0x28}},
        {"\xE0\x80\x80", {R, R, R}},
        {"\xF4\x90\x80\x80", {R, R, R, R}}, // above U+10FFFF
        {"\xC1\xBF", {R, R}},
        {"\xF5\x80", {R, R}},
        {"\xED\x9F\xBF", {0xD7FF}},
    };
    for (const auto& [text, codes] : cases) {
        // PrintToString escapes the unprintable bytes, so a failing row stays readable.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(Decode(text), codes);
    }
}

TEST(PrevUtf8Char, StepsBackToTheLeadByte) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    const std::string text = "a\xF0\x9F\x98\x80"
                             "b"; // a, U+1F600, b
    // The four-byte character fills offsets 1 to 4, so 5, 4 and 2 all lead back to 1. Offset 0
    // stays put, and 99 is first brought back to the end at 6, which gives 5.
    const std::pair<std::size_t, std::size_t> cases[] = {{6, 5}, {5, 1}, {4, 1}, {2, 1}, {1, 0}, {0, 0}, {99, 5}};
    for (const auto& [from, to] : cases) {
        std::size_t position = from;
        PrevUtf8Char(text, position);
        EXPECT_EQ(position, to) << "from " << from;
    }
    std::size_t position = 3;
    // With continuation bytes only there is no lead byte to find; the search must stop at 0, as an
    // unsigned position would wrap around below it.
    PrevUtf8Char("\x80\x80\x80", position);
    EXPECT_EQ(position, 0u);
}

TEST(Utf8NextCharPos, StepsByTheLeadByteAndCounts) {
    // a, U+00E9 (2 bytes), U+20AC (3 bytes), U+1F600 (4 bytes), b.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                             "b";
    // The step comes from the lead byte alone: E2 at offset 3 announces three bytes, hence 6.
    // Positions at or beyond the end, 11 and 40, come back unchanged.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 1}, {1, 3}, {3, 6}, {6, 10}, {10, 11}, {11, 11}, {40, 40}};
    for (const auto& [from, to] : cases)
        EXPECT_EQ(Utf8NextCharPos(text, from), to) << "from " << from;
    // A lead byte whose character is cut off stops at the end.
    EXPECT_EQ(Utf8NextCharPos("a\xF0\x9F", 1), 3u);
    EXPECT_EQ(Utf8PrevCharPos(text, 10), 6u);
    EXPECT_EQ(Utf8PrevCharPos(text, 0), 0u);
    // Characters are counted, not bytes: five of them in 11 bytes.
    EXPECT_EQ(Utf8CharCount(text), 5u);
    EXPECT_EQ(Utf8CharCount(""), 0u);
}

TEST(AppendUtf8Char, EncodesScalarValuesOnly) {
    // The rows sit on both sides of each change of length, 7F/80, 7FF/800 and FFFF/10000, and of
    // the surrogate range. Zero needs the counted constructor, because the literal "\0" would turn
    // into an empty string.
    const std::pair<uint32_t, std::string> cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, ""},
        {0xDFFF, ""},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& [code, bytes] : cases) {
        // The leading "x" shows that bytes are added behind existing text and that a refused code
        // leaves the text as it was.
        std::string text = "x";
        AppendUtf8Char(text, code);
        EXPECT_EQ(text, "x" + bytes) << std::hex << code;
    }
}

TEST(AppendUtf8Char, RoundTripsEveryScalarValue) {
    std::string text;
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
        // Jumps over D800 to DFFF: nothing is appended for surrogates, so the read would return 0
        // and the comparison would fail.
        if (code == 0xD800)
            code = 0xE000;
        text.clear();
        AppendUtf8Char(text, code);
        std::size_t position = 0;
        // ASSERT ends the test at the first mismatch; with over a million values, EXPECT could
        // flood the output.
        ASSERT_EQ(ReadUtf8Char(text, position), code);
        // For code 0 this check carries the proof, since an empty text would read as 0 too but
        // leave both numbers at 0 only if nothing had been written; for longer codes it shows that
        // every byte written was consumed.
        ASSERT_EQ(position, text.size());
    }
}

TEST(TovikSanitizeUtf8, ReplacesEachIllFormedPart) {
    const std::string r = "\xEF\xBF\xBD";
    // Repair follows the same division as reading: a cut-off F0 9F 98 becomes one replacement,
    // while E0 80 80 becomes three. Good text before a bad byte is carried over unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"keeps \xEF\xBF\xBD literal", "keeps " + r + " literal"},
        {"cut \xF0\x9F\x98", "cut " + r},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE0\x80\x80", r + r + r},
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", r + r + r + r + "A"},
        {"0123456789abcdef\xC3\xA9\x80", "0123456789abcdef\xC3\xA9" + r},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(TovikSanitizeUtf8(text), expected);
        // A second pass must change nothing, because the inserted U+FFFD is itself well-formed.
        EXPECT_EQ(TovikSanitizeUtf8(TovikSanitizeUtf8(text)), expected);
    }
}

TEST(TovikSanitizeUtf8, MovedWellFormedTextIsNotCopied) {
    // The 68 bytes are too long for the small buffer that common string implementations keep
    // inside the object. A short text would sit in that buffer, and its address would change on a
    // move even without extra work.
    std::string text = std::string(64, 'x') + "\xF0\x9F\x98\x80";
    const char* buffer = text.data();
    const std::string result = TovikSanitizeUtf8(std::move(text));
    EXPECT_EQ(result.data(), buffer);
    EXPECT_EQ(result.size(), 68u);
}

TEST(TovikSkipUtf16, CountsUnitsOfWholeCodePoints) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a, é, U+1F600, z
    // The offsets are a at 0, é at 1, U+1F600 at 3, z at 7 and the end at 8. U+1F600 takes two
    // units, so from 0 both a count of 3, which ends in its middle, and a count of 4 arrive at 7.
    // Too large a count stops at 8, and a start beyond the end is returned as it is.
    const std::tuple<std::size_t, std::size_t, std::size_t> cases[] = {
        {0, 0, 0}, {0, 1, 1},   {0, 2, 3},  {0, 3, 7},
        {0, 4, 7}, {0, 5, 8},   {0, 99, 8}, {3, 1, 7}, // one unit still moves over the whole supplementary code point
        {8, 1, 8}, {12, 1, 12},
    };
    for (const auto& [from, count, to] : cases)
        EXPECT_EQ(TovikSkipUtf16(text, from, count), to) << from << " + " << count;
    EXPECT_EQ(TovikSkipUtf16("\x80\x80"
                             "a",
                             0, 2),
              2u); // each ill-formed byte is one code point
}

TEST(TovikBreakClass, ClassifiesCjkAndHangul) {
    // Many rows test the ends of a range: D7A3 is still Hangul and D7A4 is not, FF60 is
    // ideographic and FF61 is not. U+3000 and U+20000 are other here, though the edge class below
    // treats both as ideographic.
    const std::pair<uint32_t, TTovikBreakClass> cases[] = {
        {'a', tbcOther},          {0x10FF, tbcOther},       {0x4E00, tbcIdeographic}, {0x9FFF, tbcIdeographic},
        {0x3400, tbcIdeographic}, {0x3042, tbcIdeographic}, {0x30FF, tbcIdeographic}, {0xFF01, tbcIdeographic},
        {0xFF60, tbcIdeographic}, {0xFFE0, tbcIdeographic}, {0xFFE6, tbcIdeographic}, {0xFF61, tbcOther},
        {0x1100, tbcHangul},      {0x11FF, tbcHangul},      {0xAC00, tbcHangul},      {0xD7A3, tbcHangul},
        {0xD7A4, tbcOther},       {0x3131, tbcHangul},      {0xFFA0, tbcHangul},      {0xFFDC, tbcHangul},
        {0x302E, tbcHangul},      {0xA960, tbcHangul},      {0xD7FB, tbcHangul},      {0x3000, tbcOther},
        {0x20000, tbcOther},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(int(TovikBreakClass(code)), int(expected)) << std::hex << code;
}

TEST(TovikEdgeBreakClass, AddsSpacesAndCompatibilityIdeographs) {
    // Hangul keeps its own class here, as AC00 and FFA0 show, even though FF9F just before FFA0 is
    // ideographic. The supplementary range ends at 3FFFF.
    const std::pair<uint32_t, TTovikBreakClass> cases[] = {
        {0x200B, tbcIdeographic},  {0x3000, tbcIdeographic}, {0xF900, tbcIdeographic}, {0xFAFF, tbcIdeographic},
        {0xFF66, tbcIdeographic},  {0xFF9F, tbcIdeographic}, {0xFFA0, tbcHangul},      {0x20000, tbcIdeographic},
        {0x3FFFF, tbcIdeographic}, {0x40000, tbcOther},      {'a', tbcOther},          {0x4E00, tbcIdeographic},
        {0xAC00, tbcHangul},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(int(TovikEdgeBreakClass(code)), int(expected)) << std::hex << code;
}

TEST(TovikHangulJoins, FollowsTheSyllableRules) {
    // Leading consonant, vowel and trailing consonant, then a precomposed syllable without and
    // with a trailing consonant, and a tone mark.
    const uint32_t L = 0x1100, V = 0x1161, T = 0x11A8, LV = 0xAC00, LVT = 0xAC01, Tone = 0x302E;
    struct TCase {
        uint32_t first, second;
        bool joins;
    };
    // Order matters: L before V joins, V before L does not. LV still accepts a vowel or a trailing
    // consonant, whereas LVT accepts only the latter. The last two rows use letters from the
    // extended blocks, which must behave like the basic ones.
    const TCase cases[] = {
        {L, L, true},           {L, V, true},    {L, LV, true},    {L, LVT, true},  {L, T, false},
        {V, V, true},           {V, T, true},    {V, Tone, true},  {V, L, false},   {LV, V, true},
        {LV, T, true},          {LV, LV, false}, {T, T, true},     {T, Tone, true}, {T, V, false},
        {LVT, T, true},         {LVT, V, false}, {Tone, T, false}, {'a', V, false}, {0xA960, 0xD7B0, true},
        {0xD7B0, 0xD7CB, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TovikHangulJoins(c.first, c.second), c.joins) << std::hex << c.first << " " << c.second;
}

TEST(TovikNextCluster, KeepsClustersTogether) {
    using TClusters = std::vector<TCodes>;
    // Regional indicators pair up from the left, so three of them give a flag and one left over.
    // CR LF stays together only in that order. Hangul letters join by the syllable rules, which is
    // why the second 1100 starts a new cluster after a trailing consonant.
    const std::pair<TCodes, TClusters> cases[] = {
        {{'e', 0x301, 'x'}, {{'e', 0x301}, {'x'}}},
        {{0x1F1FA, 0x1F1F8, 0x1F1EC}, {{0x1F1FA, 0x1F1F8}, {0x1F1EC}}}, // a flag, then a single indicator
        {{'a', 0x1F1FA, 0x1F1F8}, {{'a'}, {0x1F1FA, 0x1F1F8}}},
        {{'\r', '\n', '\n', '\r'}, {{'\r', '\n'}, {'\n'}, {'\r'}}},
        {{0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}, {{0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}}},
        {{0x1100, 0x1161, 0x11A8, 0x1100}, {{0x1100, 0x1161, 0x11A8}, {0x1100}}},
        {{0xD55C, 0xAE00}, {{0xD55C}, {0xAE00}}}, // two precomposed syllables
        {{0x1F44D, 0x1F3FD, '!'}, {{0x1F44D, 0x1F3FD}, {'!'}}},
        {{0x2764, 0xFE0F}, {{0x2764, 0xFE0F}}},
        {{0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}, // flag of England
         {{0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}}},
        {{0x0915, 0x0903, 0x0915}, {{0x0915, 0x0903}, {0x0915}}},
        {{'a', 'b'}, {{'a'}, {'b'}}},
    };
    // Both sides are compared as encoded bytes, so a boundary inside a character would show up as
    // well.
    for (const auto& [codes, clusters] : cases) {
        std::vector<std::string> expected;
        for (const TCodes& cluster : clusters)
            expected.push_back(Utf8(cluster));
        EXPECT_EQ(Clusters(Utf8(codes)), expected) << testing::PrintToString(codes);
    }
}

TEST(TovikNextCluster, ExtensionTableMembership) {
    // Rows on both sides of a range guard its limits, for example 1F3FA out and 1F3FB in, or E01EF
    // in and E01F0 out. The vowel 1161 is false because it joins only after suitable Hangul, not
    // after any base such as "a".
    const std::pair<uint32_t, bool> cases[] = {
        {0x02FF, false},  {0x0300, true},    {0x036F, true},  {0x0370, false},  {0x0489, true},   {0x0903, true},
        {0x0E33, true},   {0x0EB3, true},    {0x200C, true},  {0x200D, true},   {0x200B, false},  {0xFE00, true},
        {0xFE0F, true},   {0x20DD, true},    {0x1F3FB, true}, {0x1F3FF, true},  {0x1F3FA, false}, {0xE0020, true},
        {0xE007F, true},  {0xE0100, true},   {0xE01EF, true}, {0xE01F0, false}, {0x1100, false},  {0x1161, false},
        {0x1F1E6, false}, {0x10FFFF, false}, {'a', false},
    };
    for (const auto& [code, extends] : cases) {
        // The "a" takes one byte, so a code that does not extend it ends the cluster at 1, and one
        // that does brings the cluster to the end of the text.
        const std::string text = Utf8({'a', code});
        EXPECT_EQ(TovikNextCluster(text, 0), extends ? text.size() : 1u) << std::hex << code;
    }
}

TEST(TovikNextCluster, PositionsAndIllFormedText) {
    // The mark fills offsets 2 and 3, so the cluster of b ends at 4. At or beyond the end the
    // position comes back unchanged, so a loop over clusters has to check the size itself, as
    // Clusters does.
    const std::string text = "ab\xCC\x81"; // a, b + U+0301
    EXPECT_EQ(TovikNextCluster(text, 0), 1u);
    EXPECT_EQ(TovikNextCluster(text, 1), 4u);
    EXPECT_EQ(TovikNextCluster(text, 4), 4u);
    EXPECT_EQ(TovikNextCluster(text, 9), 9u);
    EXPECT_EQ(TovikNextCluster("\x80\xCC\x81"
                               "a",
                               0),
              3u); // a stray byte still takes its marks
    // The joiner has nothing before it and therefore opens the cluster itself; its three bytes and
    // the "a" make 4.
    EXPECT_EQ(TovikNextCluster("\xE2\x80\x8D"
                               "a",
                               0),
              4u); // anything after a zero width joiner
}

} // namespace
