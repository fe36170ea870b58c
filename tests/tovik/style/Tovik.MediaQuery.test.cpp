/*
 * Checks media queries from text to result: parsing into a tree of queries, conditions and
 * features, then testing that tree against a set of device values. Most cases are rows of query
 * text and expected answer, run through Matches on the screen built by Screen800x600. Other tests
 * look at the parsed tree itself, at odd viewports and at viewport units. The last ones cover a
 * collection of lists that caches its combined result and reports when that result changes.
 */
#include "Tovik.MediaQuery.h"

#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An 800 by 600 viewport on a 1440 by 900 screen in light mode.
TTovikMediaFeatures Screen800x600() {
    TTovikMediaFeatures features;
    // Fields not assigned below keep the values they have after Init, and the tables depend on
    // them: hover and a fine pointer match, the scheme is light and monochrome is off.
    features.Init();
    features.MediaType = kMediaTypeScreen;
    features.Width = 800;
    features.Height = 600;
    features.DeviceWidth = 1440;
    features.DeviceHeight = 900;
    features.Color = 8;
    // The unit is dots per inch, so 96 equals 1dppx and 1x, and about 37.795 dots per centimetre.
    features.Resolution = 96;
    return features;
}

// The text is parsed anew on each call, so no result carries over from one row to the next.
bool Matches(std::string_view text, const TTovikMediaFeatures& features = Screen800x600()) {
    return TTovikMediaQueryList::ParseFromString(text)->Check(features);
}

struct TMatchCase {
    const char* text;
    bool matches;
};

TEST(TovikMediaQueryList, MatchesAn800x600Screen) {
    // Lengths convert to pixels before they are compared: 50em and 50rem at 16 px, 100ex and 100ch
    // at 8 px, 600pt at 96/72 px and 50pc at 16 px all give 800, while 8.5in gives 816. An unknown
    // feature is neither true nor false, and not leaves it unknown, which ends as no match. So not
    // ((foo) or (monochrome)) fails, because unknown or false is unknown, but not ((foo) and
    // (monochrome)) matches, because unknown and false is false.
    const TMatchCase cases[] = {
        // Media types, not and only.
        {"", true},
        {"all", true},
        {"screen", true},
        {"SCREEN", true},
        {"screen and (min-width: 500px)", true},
        {"print", false},
        {"not print", true},
        {"not foo", true},
        {"foo", false},
        {"tv", false},
        {"not tv", true},
        {"not all", false},
        {"only screen", true},
        {"only print", false},
        {"not screen and (max-width: 500px)", true},
        {"screen and (color), print", true},
        {"print, screen", true},
        {"screen, (", true},
        {"screen, (foo:", true},
        {"only", false},
        {"not", false},
        {"screen and", false},
        {"screen (color)", false},
        {"and", false},
        {"layer", false},
        // Plain and prefixed tests, equality within 0.00001.
        {"(min-width: 800px)", true},
        {"(max-width: 800px)", true},
        {"(width: 800px)", true},
        {"(min-width: 801px)", false},
        {"(min-width: 50em)", true},
        {"(min-width: 50rem)", true},
        {"(min-width: 8.5in)", false},
        {"(width: 600pt)", true},
        {"(width: 50pc)", true},
        {"(width: 100ex)", true},
        {"(width: 100ch)", true},
        {"(min-width: 21cm)", true}, // 793.7 px
        {"(min-width: 212mm)", false},
        {"(width: 800)", false},
        {"(width: 0)", false},
        {"(min-width: 0)", true},
        {"(width: 50%)", false},
        {"(width: 1fr)", false},
        {"(width: 10cqw)", false},
        {"(width: 10zz)", false},
        {"(MIN-WIDTH: 800PX)", true},
        {"(min-height: 600px) and (max-height: 600px)", true},
        {"(min-device-width: 1440px) and (device-height: 900px)", true},
        // Ranges in all four forms.
        {"(width > 800px)", false},
        {"(width >= 800px)", true},
        {"(width < 801px)", true},
        {"(width = 800px)", true},
        {"(799px < width <= 800px)", true},
        {"(799px < width < 800px)", false},
        {"(800px >= width)", true},
        {"(800px > width)", false},
        {"(400px < width < 600px)", false},
        {"(900px > width >= 800px)", true},
        {"(900px > width > 800px)", false},
        {"(400px < width > 300px)", false},
        {"(width < = 800px)", false},
        {"(width <= 800px)", true},
        {"(width<=800px)", true},
        {"(infinite > width)", false},
        {"(100px < height < 700px)", true},
        // Discrete features and the boolean context.
        {"(orientation: landscape)", true},
        {"(orientation: portrait)", false},
        {"(orientation: sideways)", false},
        {"(min-orientation: landscape)", false},
        {"(orientation > landscape)", false},
        {"not (orientation > landscape)", false},
        {"(prefers-color-scheme: dark)", false},
        {"(prefers-color-scheme: light)", true},
        {"(hover)", true},
        {"(hover: hover)", true},
        {"(any-hover: none)", false},
        {"(pointer: fine)", true},
        {"(any-pointer: coarse)", false},
        {"(pointer)", true},
        {"(orientation)", true},
        {"(prefers-color-scheme)", true},
        {"(color)", true},
        {"(width)", true},
        {"(monochrome)", false},
        {"(prefers-reduced-motion)", false},
        {"(prefers-reduced-motion: no-preference)", true},
        {"(prefers-reduced-motion: reduce)", false},
        {"(color: 8)", true},
        {"(min-color: 9)", false},
        {"(color-index)", false},
        {"(max-monochrome: 0)", true},
        // Ratios.
        {"(aspect-ratio: 4/3)", true},
        {"(aspect-ratio: 4 / 3)", true},
        {"(aspect-ratio: 8/6)", true},
        {"(min-aspect-ratio: 16/9)", false},
        {"(max-aspect-ratio: 16/9)", true},
        {"(aspect-ratio < 1/0)", true},
        {"(aspect-ratio: -4/3)", false},
        {"(aspect-ratio: 4/3px)", false},
        {"(device-aspect-ratio: 16/10)", true},
        // Resolutions.
        {"(min-resolution: 1dppx)", true},
        {"(resolution: 1x)", true},
        {"(resolution: 96dpi)", true},
        {"(resolution: 37.795277dpcm)", true},
        {"(resolution: infinite)", false},
        {"(resolution < INFINITE)", true},
        {"(min-resolution: -1dpi)", false},
        {"(resolution: 96)", false},
        // Unknown features and general-enclosed content.
        {"(foo: 1)", false},
        {"screen and (foo)", false},
        {"not (foo)", false},
        {"(foo) or (color)", true},
        {"(foo) and (color)", false},
        {"not ((foo) or (monochrome))", false},
        {"not ((foo) and (monochrome))", true},
        {"foo(bar)", false},
        {"(foo) or bar(baz)", false},
        {"(foo: )", false},
        {"(width > 100px) and (height > 100px) or (color)", false},
        {"((width > 100px) or (height > 5000px))", true},
        {"(color) and", false},
        {"not (color) and (hover)", false},
        {"screen and (color) or (hover)", false},
        {"(color) or (width > 5000px)", true},
        {"not (width > 5000px)", true},
        {"(]) or (color)", false},
    };
    for (const TMatchCase& c : cases) {
        // The trace adds the query text to a failure, which otherwise would show only two
        // booleans.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Matches(c.text), c.matches);
    }
}

TEST(TovikMediaQueryList, ParsesIntoTheDocumentedTree) {
    auto list = TTovikMediaQueryList::ParseFromString("not screen and (min-width: 50em), (400px < width <= 8in)");
    ASSERT_EQ(list->Queries.size(), 2u);
    // The references first, minWidth, second and range point into this tree, so they are read only
    // before list is assigned again below.
    const TTovikMediaQuery& first = *list->Queries[0];
    EXPECT_TRUE(first.Negated);
    EXPECT_EQ(first.MediaType, kMediaTypeScreen);
    ASSERT_TRUE(first.Condition);
    // A lone condition still sits under an and node with one item, while the media type and the
    // negation belong to the query itself.
    EXPECT_EQ(first.Condition->Op, tsid_and);
    ASSERT_EQ(first.Condition->Items.size(), 1u);
    // The min- prefix is not kept in the name: it turns into a greater-or-equal test on width,
    // with 50em already converted to 800.
    const TTovikMediaFeature& minWidth = *first.Condition->Items[0]->Feature;
    EXPECT_EQ(minWidth.Name, "width");
    EXPECT_EQ(minWidth.Op1, kMfOpGreaterEqual);
    EXPECT_EQ(minWidth.Value1, 800);

    const TTovikMediaQuery& second = *list->Queries[1];
    EXPECT_FALSE(second.Negated);
    EXPECT_EQ(second.MediaType, kMediaTypeAll);
    // Op1 and Value1 come from the left side of the name, Op2 and Value2 from the right; 8in is 8
    // * 96 = 768.
    const TTovikMediaFeature& range = *second.Condition->Items[0]->Feature;
    EXPECT_EQ(range.Op1, kMfOpLess);
    EXPECT_EQ(range.Op2, kMfOpLessEqual);
    EXPECT_EQ(range.Value1, 400);
    EXPECT_EQ(range.Value2, 768);

    // A media type that is not one of the eleven is a valid query of type 0; a failed query becomes
    // "not all".
    list = TTovikMediaQueryList::ParseFromString("speech, foo, screen and");
    // The failure of the last query stays within its own commas, so the two before it are kept.
    ASSERT_EQ(list->Queries.size(), 3u);
    EXPECT_EQ(list->Queries[0]->MediaType, 11);
    EXPECT_EQ(list->Queries[1]->MediaType, 0);
    EXPECT_TRUE(list->Queries[2]->Negated);
    EXPECT_EQ(list->Queries[2]->MediaType, kMediaTypeAll);

    // Ratios convert to their quotient, a zero denominator to infinity.
    list = TTovikMediaQueryList::ParseFromString("(aspect-ratio: 1/0)");
    EXPECT_TRUE(std::isinf(list->Queries[0]->Condition->Items[0]->Feature->Value1));

    // Blanks and comments alone give no query at all, unlike a malformed query, which still takes
    // a place in the list.
    EXPECT_TRUE(TTovikMediaQueryList::ParseFromString(" /* */ ")->IsEmpty());
}

TEST(TovikMediaQueryList, ParsesComponentValuesAsWellAsFlatTokens) {
    TTovikCssTokenList tokens = TovikCssTokenize("screen and (max-width: 900px)");
    // This changes the tokens in place, so the parser has to accept the bracketed part as a nested
    // value as well as a flat run of tokens.
    TovikCssComponentize(tokens);
    EXPECT_TRUE(TTovikMediaQueryList::Parse(tokens)->Check(Screen800x600()));
}

TEST(TovikMediaQueryList, AspectRatioOfAZeroHeight) {
    TTovikMediaFeatures features = Screen800x600();
    features.Height = 0;
    // With a height of zero the ratio compares equal to 1000000000 here, and so is above 1/1.
    EXPECT_TRUE(Matches("(aspect-ratio: 1000000000)", features));
    EXPECT_TRUE(Matches("(aspect-ratio > 1/1)", features));
    features.Width = 0;
    // With both sides zero the ratio is neither above 0 nor below 1. The outcome is a plain false
    // and not unknown, since not turns it into true below, which it does not do for (foo).
    EXPECT_FALSE(Matches("(aspect-ratio > 0)", features));
    EXPECT_FALSE(Matches("(aspect-ratio < 1)", features));
    EXPECT_TRUE(Matches("not (aspect-ratio < 1)", features));
}

TEST(TovikMediaQueryList, FollowsTheFeatures) {
    TTovikMediaFeatures features = Screen800x600();
    features.MediaType = kMediaTypePrint;
    features.PrefersDark = true;
    // 500 by 700 is higher than wide, which makes the orientation portrait.
    features.Width = 500;
    features.Height = 700;
    features.Monochrome = 1;
    EXPECT_TRUE(Matches("print and (prefers-color-scheme: dark)", features));
    EXPECT_TRUE(Matches("(orientation: portrait) and (monochrome)", features));
    EXPECT_FALSE(Matches("screen", features));
}

// Lengths in viewport units resolve against the viewport's width and height when tested.
TEST(TovikMediaQueryList, ViewportUnitsResolveAgainstTheViewport) {
    // On this viewport 75vw is 600, the height, and 75vh is 450. vmax takes the larger side, 800,
    // and vmin the smaller, 600. The units measure the viewport even when the feature is
    // device-width: 1440 is above 100vw, which is 800.
    const TMatchCase cases[] = {
        {"(max-width: 100vw)", true},      {"(width: 100vw)", true},         {"(width < 100vw)", false},
        {"(height: 100vh)", true},         {"(width: 75vh)", false},         {"(height = 75vw)", true},
        {"(min-width: 100vmax)", true},    {"(width > 100vmin)", true},      {"(height: 100vmin)", true},
        {"(50vw < width <= 100vw)", true}, {"(device-width > 100vw)", true}, {"(max-width: 99vw)", false},
    };
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Matches(c.text), c.matches);
    }
    TTovikMediaFeatures narrow = Screen800x600();
    // Now 100vw is 400 and matches the width, while 100vh is still 600 and does not.
    narrow.Width = 400;
    EXPECT_TRUE(Matches("(max-width: 100vw)", narrow));
    EXPECT_FALSE(Matches("(width: 100vh)", narrow));
}

TEST(TovikMediaQueryListList, AnEmptyListListIsTrue) {
    // IsUsed is false before the first evaluation, and a collection without lists counts as true,
    // so the first ApplyMediaFeatures reports a change.
    TTovikMediaQueryListList lists;
    EXPECT_FALSE(lists.IsUsed());
    EXPECT_TRUE(lists.ApplyMediaFeatures(Screen800x600()));
    EXPECT_TRUE(lists.IsUsed());
}

TEST(TovikMediaQueryListList, CachesTheResultAndReportsChanges) {
    TTovikMediaQueryListList lists;
    lists.Add(TTovikMediaQueryList::ParseFromString("screen"));
    lists.Add(TTovikMediaQueryList::ParseFromString("(max-width: 500px)"));
    TTovikMediaFeatures features = Screen800x600();
    // Every list has to match, and the second fails at 800 px. The return value tells whether the
    // cached result changed, not whether it matched: it was false and stays false.
    EXPECT_FALSE(lists.ApplyMediaFeatures(features));
    EXPECT_FALSE(lists.IsUsed());

    features.Width = 400;
    EXPECT_TRUE(lists.Check(features));
    EXPECT_FALSE(lists.IsUsed()); // a fresh evaluation leaves the cache alone
    EXPECT_TRUE(lists.ApplyMediaFeatures(features));
    EXPECT_TRUE(lists.IsUsed());
    // The same features give the same result, so there is no change to report although the lists
    // still match.
    EXPECT_FALSE(lists.ApplyMediaFeatures(features));
    features.MediaType = kMediaTypePrint;
    // Print fails the first list, so the result drops to false, and it is this change that returns
    // true.
    EXPECT_TRUE(lists.ApplyMediaFeatures(features));
    EXPECT_FALSE(lists.IsUsed());
}

} // namespace
