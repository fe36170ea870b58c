// Declaration blocks: the cascade rule, merging blocks, "inherit" over shorthands, property names,
// clearing, stored values and the keyword and shorthand tables.
#include "Tovik.Style.h"

#include "StyleDump.h"
#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Dump(std::string_view declarations) {
    TTovikStyle style;
    style.Add(declarations, "");
    return TovikStyleDump(style);
}

TEST(TTovikStyleCascade, ImportanceThenOrderDecides) {
    EXPECT_EQ(Dump("color: red; color: blue"), "color: #0000ffff");
    EXPECT_EQ(Dump("color: red !important; color: blue"), "color: #ff0000ff !important");
    EXPECT_EQ(Dump("color: red; color: blue !important"), "color: #0000ffff !important");
    EXPECT_EQ(Dump("color: red !important; color: blue !IMPORTANT"), "color: #0000ffff !important");
}

TEST(TTovikStyleCascade, StorePropertyComparesOrdersAndImportance) {
    TTovikStyle style;
    style.StoreProperty(tsid_width, TTovikPropertyValue::FromInt(1, false), 5);
    style.StoreProperty(tsid_width, TTovikPropertyValue::FromInt(2, false), 4); // lower order loses
    EXPECT_EQ(style.GetProperty(tsid_width).IntVal, 1);
    style.StoreProperty(tsid_width, TTovikPropertyValue::FromInt(3, false), 5); // a tie goes to the newer value
    EXPECT_EQ(style.GetProperty(tsid_width).IntVal, 3);
    style.StoreProperty(tsid_width, TTovikPropertyValue::FromInt(4, true), 1); // important beats any order
    EXPECT_EQ(style.GetProperty(tsid_width).IntVal, 4);
    EXPECT_EQ(style.GetProperty(tsid_width).Order, 1);
    style.StoreProperty(tsid_width, TTovikPropertyValue::FromInt(5, false), 99); // normal never replaces it
    EXPECT_EQ(style.GetProperty(tsid_width).IntVal, 4);

    // A rejected value still marks the block as waiting for var().
    TTovikPropertyValue waiting = TTovikPropertyValue::FromTokenVec({}, false, true);
    style.StoreProperty(tsid_width, std::move(waiting), 100);
    EXPECT_EQ(style.GetProperty(tsid_width).IntVal, 4);
    EXPECT_TRUE(style.HasVars);
    EXPECT_FALSE(style.HasDeferredCalcs);
}

TEST(TTovikStyleCascade, CombineKeepsCascadeOrderAcrossBlocks) {
    TTovikStyle important;
    important.Add("color: red !important; width: 1px", "");
    TTovikStyle normal;
    normal.Add("color: blue; width: 2px; height: 3px", "");

    // An important value stays whatever comes later; equal importance: the later block wins.
    TTovikStyle element;
    element.Combine(important);
    element.Combine(normal);
    EXPECT_EQ(TovikStyleDump(element), "color: #ff0000ff !important; width: 2px; height: 3px");
    EXPECT_EQ(element.OrderCounter, 5);

    // The style attribute, added after the rule blocks, wins ties against all of them.
    element.Add("width: 4px", "");
    EXPECT_EQ(element.GetProperty(tsid_width).LengthVal.Val(), 4);
    EXPECT_EQ(element.GetProperty(tsid_width).Order, 6);

    // The blocks merged are not changed, and the merged values are independent copies.
    EXPECT_EQ(TovikStyleDump(normal), "color: #0000ffff; width: 2px; height: 3px");
    TTovikStyle tokens;
    tokens.Add("--x: a b c", "u");
    element.Combine(tokens);
    tokens.Clear();
    EXPECT_EQ(TovikStyleDumpValue(element.GetProperty(TovikId("--x"))), "tokens(a b c) @u");
}

TEST(TTovikStyleCascade, CombineOrdersFollowTheMergedBlock) {
    // Within the merged block its own order is kept: the later of two values wins after the merge.
    TTovikStyle first;
    first.Add("margin-left: 1px; margin: 2px", "");
    TTovikStyle element;
    element.Add("margin-left: 9px", "");
    element.Combine(first);
    EXPECT_EQ(element.GetProperty(tsid_margin_left).LengthVal.Val(), 2);
    EXPECT_EQ(element.OrderCounter, 1 + 5);

    // Merging a block into itself raises every order by the counter.
    element.Combine(element);
    EXPECT_EQ(element.OrderCounter, 12);
    EXPECT_EQ(element.GetProperty(tsid_margin_left).Order, 6 + 6);
}

TEST(TTovikStyleCascade, ReferringToABlockCascadesAsCopyingIt) {
    // An element's declarations built from rule blocks and values of its own, once with every rule
    // block copied in (Combine) and once referred to (Refer): the two hold the same values at the
    // same orders, whatever importance and order meet in which kind of value.
    struct TStep {
        char kind; // 'r' a rule block, 'o' declarations of the element's own
        std::string declarations;
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
    };
    // Custom properties whose ids fall on two slots of a table of sixteen (nine and three of them),
    // so that the references of each run on past each other, and the element's own values and a
    // later rule take some of them away from the middle of such a run.
    std::vector<std::string> crowded;
    for (int i = 0; crowded.size() < 12 && i < 4096; ++i) {
        const std::string name = "--crowd" + std::to_string(i);
        const int32_t id = TovikId(name);
        const std::size_t onFirst =
            std::count_if(crowded.begin(), crowded.end(), [](const std::string& n) { return TovikId(n) % 16 == 0; });
        if ((id % 16 == 0 && onFirst < 9) || (id % 16 == 1 && crowded.size() - onFirst < 3))
            crowded.push_back(name);
    }
    ASSERT_EQ(crowded.size(), 12u);
    std::string all;
    std::string everyThird;
    std::string everyFourth;
    for (std::size_t i = 0; i < crowded.size(); ++i) {
        all += crowded[i] + ": r" + std::to_string(i) + "; ";
        if (i % 3 == 0)
            everyThird += crowded[i] + ": o" + std::to_string(i) + "; ";
        if (i % 4 == 1)
            everyFourth += crowded[i] + ": s" + std::to_string(i) + " !important; ";
    }
    const TCase cases[] = {
        {"values on crowded slots", {{'r', all}, {'o', everyThird}, {'r', everyFourth}, {'r', all}}},
        {"later rules win", {{'r', "color: red; width: 1px"}, {'r', "color: blue"}, {'r', "width: 2px; height: 3px"}}},
        {"important stays", {{'r', "color: red !important"}, {'r', "color: blue"}, {'o', "color: green"}}},
        {"own values between rules", {{'o', "width: 1px; color: red"}, {'r', "width: 2px"}, {'o', "color: blue"}}},
        {"an own important value",
         {{'o', "width: 1px !important"}, {'r', "width: 2px"}, {'r', "width: 3px !important"}}},
        {"shorthands", {{'r', "margin: 1px"}, {'o', "margin-left: 2px"}, {'r', "margin: 3px 4px"}}},
        {"a rule twice", {{'r', "color: red"}, {'r', "color: blue"}, {'r', "color: red"}}},
        {"custom properties", {{'r', "--a: 1px; width: var(--a)"}, {'o', "--a: 2px"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TTovikStyle>> rules;
        TTovikStyle copied;
        TTovikStyle referred;
        for (const TStep& step : c.steps) {
            if (step.kind == 'o') {
                copied.Add(step.declarations, "");
                referred.Add(step.declarations, "");
                continue;
            }
            rules.push_back(std::make_unique<TTovikStyle>());
            rules.back()->Add(step.declarations, "");
            copied.Combine(*rules.back());
            referred.Refer(*rules.back());
        }
        EXPECT_EQ(referred.Size(), copied.Size());
        EXPECT_EQ(TovikStyleDump(referred), TovikStyleDump(copied));
        EXPECT_EQ(referred.OrderCounter, copied.OrderCounter);
        EXPECT_EQ(referred.HasVars, copied.HasVars);
        // Every value of a rule that won is the rule's own, not a copy.
        for (const auto& rule : rules)
            rule->ForEachProperty([&](int32_t id, const TTovikPropertyValue&) {
                if (!referred.GetProperty(id).SameValue(rule->GetProperty(id)))
                    return;
                EXPECT_TRUE(referred.OwnValues().find(id) == referred.OwnValues().end()) << TovikStr(id);
            });
    }
}

TEST(TTovikStyleCascade, WritingAReferredValueLeavesTheRuleAsItWas) {
    TTovikStyle rule;
    rule.Add("margin-left: var(--m, 5px); height: calc(2em + 1px); width: 3px", "");
    const std::string before = TovikStyleDump(rule);
    TTovikStyle element;
    element.Refer(rule);
    EXPECT_EQ(&element.GetProperty(tsid_width), &rule.GetProperty(tsid_width));
    element.SubstVars(nullptr);
    element.ResolveCalc({10, 10, 5, 5, 800, 600});
    EXPECT_EQ(TovikStyleDump(element), "margin-left: 5px; height: 21px; width: 3px");
    EXPECT_EQ(TovikStyleDump(rule), before);
    // The value neither wrote is still the rule's.
    EXPECT_EQ(&element.GetProperty(tsid_width), &rule.GetProperty(tsid_width));
    // Clearing the element lets go of the rule's values and leaves them as they were.
    element.Clear();
    EXPECT_TRUE(element.Empty());
    EXPECT_EQ(TovikStyleDump(rule), before);
}

TEST(TTovikStyleCascade, OrdersSaturateInsteadOfWrapping) {
    TTovikStyle block;
    block.Add("width: 1px", "");
    for (int i = 0; i < 40; ++i)
        block.Combine(block);
    EXPECT_EQ(block.OrderCounter, std::numeric_limits<int32_t>::max());
    block.Add("width: 2px", "");
    EXPECT_EQ(block.GetProperty(tsid_width).LengthVal.Val(), 2);
}

TEST(TTovikStyleCascade, OrderOverrideStoresAtAFixedOrder) {
    TTovikStyle style;
    style.Add("height: 1px; width: 2px", "");
    style.OrderOverride = 1;
    style.Add("height: 5px; width: 6px", "");
    style.OrderOverride = 0;
    EXPECT_EQ(style.OrderCounter, 2);
    EXPECT_EQ(TovikStyleDump(style), "height: 5px; width: 2px"); // the tie at order 1 goes to the newer value
}

TEST(TTovikStyle, SharedValuesAreCopiedByTheFirstBlockThatWrites) {
    // Each way of writing to one of two blocks that share their values leaves the other as it was.
    struct TCase {
        const char* name;
        void (*write)(TTovikStyle& style);
    };
    const TCase cases[] = {
        {"Add", [](TTovikStyle& style) { style.Add("color: blue; width: 3px", ""); }},
        {"Combine",
         [](TTovikStyle& style) {
             TTovikStyle other;
             other.Add("color: blue !important", "");
             style.Combine(other);
         }},
        {"Combine with itself", [](TTovikStyle& style) { style.Combine(style); }},
        {"Refer",
         [](TTovikStyle& style) {
             static TTovikStyle g_rule;
             if (g_rule.Empty())
                 g_rule.Add("color: green; width: 1px !important", "");
             style.Refer(g_rule);
         }},
        {"Clear", [](TTovikStyle& style) { style.Clear(); }},
        {"SubstVars", [](TTovikStyle& style) { style.SubstVars(nullptr); }},
        {"ResolveCalc",
         [](TTovikStyle& style) {
             style.ResolveCalc({10, 10, 5, 5, 800, 600});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikStyle original;
        original.Add("color: red; margin-left: var(--m, 2px); height: calc(2em + 1px)", "");
        const std::string before = TovikStyleDump(original);
        for (const bool writeTheOriginal : {false, true}) {
            SCOPED_TRACE(writeTheOriginal ? "the original writes" : "the sharer writes");
            TTovikStyle source;
            source.Add("color: red; margin-left: var(--m, 2px); height: calc(2em + 1px)", "");
            TTovikStyle sharer;
            sharer.ShareValues(source);
            EXPECT_TRUE(sharer.SharesValuesWith(source));
            EXPECT_EQ(TovikStyleDump(sharer), before);
            EXPECT_EQ(sharer.OrderCounter, source.OrderCounter);
            EXPECT_TRUE(sharer.HasVars);
            EXPECT_TRUE(sharer.HasDeferredCalcs);
            c.write(writeTheOriginal ? source : sharer);
            EXPECT_EQ(TovikStyleDump(writeTheOriginal ? sharer : source), before);
        }
    }
}

TEST(TTovikStyle, GetPropertyOfAnUndeclaredPropertyIsInvalid) {
    TTovikStyle style;
    style.Add("width: 1px", "");
    EXPECT_EQ(style.GetProperty(tsid_height).Kind, pkInvalid);
    EXPECT_EQ(style.GetProperty(tsid_width).Kind, pkLength);
}

TEST(TTovikStyle, InheritGoesToTheLonghandsOnly) {
    TTovikStyle style;
    style.InheritProperty(tsid_margin, true);
    EXPECT_EQ(style.GetProperty(tsid_margin).Kind, pkInvalid);
    for (const int32_t side : {tsid_margin_top, tsid_margin_right, tsid_margin_bottom, tsid_margin_left}) {
        EXPECT_EQ(style.GetProperty(side).Kind, pkInherit);
        EXPECT_TRUE(style.GetProperty(side).Important);
    }
}

TEST(TTovikStyle, PropertyNames) {
    EXPECT_EQ(TovikCanonicalPropertyName("-webkit-user-select"), "user-select");
    EXPECT_EQ(TovikCanonicalPropertyName("-moz-user-select"), "user-select");
    EXPECT_EQ(TovikCanonicalPropertyName("-ms-user-select"), "user-select");
    EXPECT_EQ(TovikCanonicalPropertyName("-o-user-select"), "-o-user-select");

    // Custom properties keep their letter case and are told apart by it; other names fold.
    TTovikStyle style;
    style.Add("--Gap: 1px; --gap: 2px; WIDTH: 3px", "");
    EXPECT_EQ(TovikStyleDumpValue(style.GetProperty(TovikId("--Gap"))), "tokens(1px)");
    EXPECT_EQ(TovikStyleDumpValue(style.GetProperty(TovikId("--gap"))), "tokens(2px)");
    EXPECT_EQ(style.GetProperty(tsid_width).Kind, pkLength);
}

TEST(TTovikStyle, RuleBodiesAsTokensIgnoreNestedRules) {
    const TTovikCssTokenList body =
        TovikCssNormalizeStr("color: red; & .x { color: blue } width: 1px", kTovikCssNormalizeComponentize);
    TTovikStyle style;
    style.Add(body, "");
    EXPECT_EQ(TovikStyleDump(style), "color: #ff0000ff; width: 1px");
}

TEST(TTovikStyle, ClearStartsTheOrdersAgain) {
    TTovikStyle style;
    style.Add("width: var(--w); height: 1px", "");
    style.OrderOverride = 7;
    style.Clear();
    EXPECT_TRUE(style.Empty());
    EXPECT_EQ(style.OrderCounter, 0);
    EXPECT_FALSE(style.HasVars);
    EXPECT_EQ(style.OrderOverride, 7); // the override is its user's to reset
    style.OrderOverride = 0;
    style.Add("color: red", "");
    EXPECT_EQ(style.GetProperty(tsid_color).Order, 1);
}

TEST(TTovikPropertyValue, CloneCopiesListsSharesTokensAndFreeEmptiesThem) {
    TTovikCssTokenList tokens = TovikCssNormalizeStr("f(a) b", kTovikCssNormalizeComponentize);
    TTovikPropertyValue value = TTovikPropertyValue::FromTokenVec(std::move(tokens), true, true);
    value.Order = 9;
    value.StrVal = "base";
    value.WritableLists().IntVec = {1, 2};
    const TTovikPropertyValue copy = value.Clone();
    // The token list never changes while a value holds it, so the copy holds the same one.
    EXPECT_EQ(copy.Tokens, value.Tokens);
    value.WritableLists().IntVec[0] = 3;
    value.FreeOwnedObjects();
    EXPECT_TRUE(value.IntVec().empty());
    EXPECT_TRUE(value.TokenVec().empty());
    EXPECT_EQ(copy.Kind, pkTokenVec);
    EXPECT_TRUE(copy.Important);
    EXPECT_TRUE(copy.HasVar);
    EXPECT_EQ(copy.Order, 9);
    EXPECT_EQ(copy.IntVec(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(TovikCssGetRepr(copy.TokenVec()), "f(a) b");
}

// ---- Tables ----

TEST(TTovikStyleTables, CountsAndSharedLists) {
    ASSERT_NE(ValidValuesMap(), nullptr);
    ASSERT_NE(ShorthandMap(), nullptr);
    EXPECT_EQ(ValidValuesMap()->size(), 41u);
    std::set<const char*> lists;
    for (const auto& [id, list] : *ValidValuesMap())
        lists.insert(list.data());
    EXPECT_EQ(lists.size(), 33u);
    EXPECT_EQ(ShorthandMap()->size(), 21u);
    EXPECT_EQ(TovikGetValidValues(tsid_overflow).data(), TovikGetValidValues(tsid_overflow_x).data());
    EXPECT_EQ(TovikGetValidValues(tsid_color), "");
    EXPECT_EQ(TovikGetValidValues(tsid_overflow_y), "");
    EXPECT_EQ(TovikGetValidValues(TovikId("--custom")), "");
}

TEST(TTovikStyleTables, KeywordIndexes) {
    struct TCase {
        int32_t Id;
        const char* Keyword;
        int32_t Index;
    };
    const TCase cases[] = {
        {tsid_display, "flow-root", 20},     {tsid_display, "inline", 2},
        {tsid_overflow, "no-content", 5},    {tsid_border_left_style, "outset", 9},
        {tsid_list_style_type, "disc", 2},   {tsid_background_origin, "padding-box", 1},
        {tsid_justify_self, "flex-end", 10}, {tsid_text_emphasis_position, "over", 0},
        {tsid_font_weight, "lighter", 3},    {tsid_appearance, "textarea", 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keyword);
        EXPECT_EQ(TovikValueIndex(c.Keyword, TovikGetValidValues(c.Id)), c.Index);
    }
}

TEST(TTovikStyleTables, ShorthandLonghandsInStoredOrder) {
    const std::vector<int32_t>* font = TovikGetShorthandLonghands(tsid_font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(*font, (std::vector<int32_t>{tsid_font_style, tsid_font_variant, tsid_font_weight, tsid_font_size,
                                           tsid_line_height, tsid_font_family}));
    EXPECT_EQ(TovikGetShorthandLonghands(tsid_border)->size(), 12u);
    EXPECT_EQ(TovikGetShorthandLonghands(tsid_background)->size(), 9u);
    EXPECT_EQ(TovikGetShorthandLonghands(tsid_text_decoration)->front(), tsid_text_decoration_color);
    EXPECT_EQ(TovikGetShorthandLonghands(tsid_border_radius), nullptr);
    EXPECT_EQ(TovikGetShorthandLonghands(tsid_background_position), nullptr);
}

} // namespace
