/*
 * Checks how an element's computed style decides its place in the flow and the box it makes, how
 * counters are scoped and formatted, and how the attribute map keeps its order. The element tests
 * build a small tree by hand, write computed values through CssW and then query the elements.
 * Counter tests need no style at all: the position of an element in the tree decides which counter
 * it sees. Tests that make boxes first create a TFakeRenderNodes, whose boxes can report their
 * kind or be dumped as text. The map tests run every operation on a plain vector too and compare
 * the two.
 */
#include "Tovik.Element.h"

#include "ElementTree.h"
#include "FakeRenderNodes.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

// One div serves for all rows, so each answer has to follow the display set last and not one
// remembered from the row before.
TEST(TTovikElement, DisplayTestsAndTheBoxEachDisplayMakes) {
    struct TCase {
        TTovikDisplay display;
        // The four answers vary independently: tdInlineBlock is inline, an inline box and a
        // formatting context but no block box, while tdTable is a block box and nothing else.
        bool isInline, blockBox, inlineBox, formattingContext;
        const char* box; // the fake box kind; empty for none
        // True when making the box adds one entry to the document's TabularItems, which holds for
        // table parts and captions as well as for whole tables.
        bool tabular;
    };
    const TCase cases[] = {
        {tdNone, false, false, false, false, "", false},
        {tdBlock, false, true, false, false, "block", false},
        {tdInline, true, false, false, false, "inline", false},
        {tdInlineBlock, true, false, true, true, "block", false},
        {tdInlineTable, true, false, true, false, "table", true},
        {tdListItem, false, true, false, false, "block", false},
        {tdTable, false, true, false, false, "table", true},
        {tdTableCaption, false, false, false, true, "block", true},
        {tdTableCell, false, false, false, true, "block", true},
        {tdTableColumn, false, false, false, false, "table-part", true},
        {tdTableColumnGroup, false, false, false, false, "table-part", true},
        {tdTableFooterGroup, false, false, false, false, "table-part", true},
        {tdTableHeaderGroup, false, false, false, false, "table-part", true},
        {tdTableRow, false, false, false, false, "table-row", true},
        {tdTableRowGroup, false, false, false, false, "table-part", true},
        {tdInlineText, true, false, false, false, "text", false},
        {tdFlex, false, true, false, true, "flex", false},
        {tdInlineFlex, true, false, true, true, "flex", false},
        {tdGrid, false, true, false, true, "grid", false},
        {tdInlineGrid, true, false, true, true, "grid", false},
        {tdFlowRoot, false, true, false, true, "block", false},
    };
    // Declared before the tree and the boxes, so it is destroyed after them. The cast to
    // TFakeRenderNode below is valid only while the factories make fake boxes.
    TFakeRenderNodes fakes;
    TElementTree tree;
    TTovikHtmlTag* body = tree.Root("body");
    // The parent must be a plain block: a flex or grid parent would make the div a formatting
    // context whatever its own display.
    body->CssW().Display = tdBlock;
    TTovikHtmlTag* div = tree.Tag(body, "div");
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.display));
        div->CssW().Display = c.display;
        EXPECT_EQ(div->IsInline(), c.isInline);
        EXPECT_EQ(div->IsBlockBox(), c.blockBox);
        EXPECT_EQ(div->IsInlineBox(), c.inlineBox);
        EXPECT_EQ(div->IsBlockFormattingContext(), c.formattingContext);
        // Float and position keep their initial values here, so tdNone alone takes the div out of
        // the flow.
        EXPECT_EQ(div->InNormalFlow(), c.display != tdNone);
        // The list belongs to the document and would grow from row to row, so it is emptied to
        // make the count below speak for one box.
        tree.Doc.TabularItems.clear();
        const std::unique_ptr<TTovikRenderNode> item = div->CreateRenderItem(nullptr);
        EXPECT_EQ(item ? std::string(static_cast<TFakeRenderNode&>(*item).Kind) : "", c.box);
        EXPECT_EQ(tree.Doc.TabularItems.size(), c.tabular ? 1u : 0u);
    }
}

// Changes one property at a time and puts it back before the next, so that each answer has a
// single cause.
TEST(TTovikElement, FormattingContextsFlowAndTableSkips) {
    TElementTree tree;
    TTovikHtmlTag* root = tree.Root("html");
    TTovikHtmlTag* div = tree.Tag(root, "div");
    TTovikElSpace* space = tree.Space(root, " ");
    TFakeComment* comment = tree.Comment(root);
    root->CssW().Display = div->CssW().Display = tdBlock;

    // Root and div have the same display here; only the root is a formatting context with it.
    EXPECT_TRUE(root->IsBlockFormattingContext());
    EXPECT_FALSE(div->IsBlockFormattingContext());
    for (const TTovikDisplay parent : {tdFlex, tdInlineFlex, tdGrid, tdInlineGrid}) {
        root->CssW().Display = parent;
        EXPECT_TRUE(div->IsBlockFormattingContext());
    }
    // Without this the flex or grid parent would keep the div a formatting context, and the checks
    // on float and overflow would pass for the wrong reason.
    root->CssW().Display = tdBlock;
    div->CssW().Float = efLeft;
    EXPECT_TRUE(div->IsBlockFormattingContext());
    div->CssW().Float = efNone;
    div->CssW().Overflow = ovHidden;
    EXPECT_TRUE(div->IsBlockFormattingContext());
    div->CssW().Overflow = ovVisible;

    struct TPositionCase {
        TTovikElementPosition position;
        bool formattingContext, normalFlow, positioned;
    };
    // Positioned and out of flow are different things: relative and sticky boxes are positioned
    // yet stay in the flow, while absolute and fixed ones leave it and become formatting contexts.
    const TPositionCase positions[] = {{epStatic, false, true, false},
                                       {epRelative, false, true, true},
                                       {epAbsolute, true, false, true},
                                       {epFixed, true, false, true},
                                       {epSticky, false, true, true}};
    for (const TPositionCase& c : positions) {
        SCOPED_TRACE(int(c.position));
        div->CssW().Position = c.position;
        EXPECT_EQ(div->IsBlockFormattingContext(), c.formattingContext);
        EXPECT_EQ(div->InNormalFlow(), c.normalFlow);
        EXPECT_EQ(div->IsPositioned(), c.positioned);
    }

    EXPECT_TRUE(space->IsTableSkip());
    EXPECT_TRUE(comment->IsTableSkip());
    EXPECT_FALSE(div->IsTableSkip());
    // The white space and the comment are skipped with no display set by the test; an element is
    // skipped once its display is none.
    div->CssW().Display = tdNone;
    EXPECT_TRUE(div->IsTableSkip());
}

TEST(TTovikElement, CreateRenderItemBuildsTheSubtreeOfDisplayedElements) {
    TFakeRenderNodes fakes;
    TElementTree tree;
    TTovikHtmlTag* body = tree.Root("body");
    TTovikHtmlTag* p = tree.Tag(body, "p");
    tree.Text(p, "Hello");
    TTovikHtmlTag* hidden = tree.Tag(body, "div");
    TTovikHtmlTag* insideHidden = tree.Tag(hidden, "span");
    TTovikHtmlTag* flex = tree.Tag(body, "nav");
    tree.Tag(flex, "a");
    body->CssW().Display = p->CssW().Display = tdBlock;
    hidden->CssW().Display = tdNone;
    // A displayed child under a hidden parent: its absence from the dump shows that tdNone drops
    // the whole subtree, not just the element itself.
    insideHidden->CssW().Display = tdBlock;
    flex->CssW().Display = tdFlex;

    std::unique_ptr<TTovikRenderNode> root = body->CreateRenderItem(nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(DumpRenderTree(*root), "block body [html_tag]\n"
                                     "  block p [html_tag]\n"
                                     "    text text: \"Hello\"\n"
                                     "  flex nav [html_tag]\n"
                                     "    inline a [html_tag]\n");
    // Each box is owned by its parent box, so the link back up is a plain pointer that has to name
    // the owner.
    EXPECT_EQ(root->Child(0)->Parent, root.get());

    // Init registers every box with its element.
    EXPECT_EQ(root->Init(), nullptr);
    EXPECT_EQ(p->GetRenderItem(), root->Child(0));
    EXPECT_EQ(insideHidden->GetRenderItem(), nullptr);
    p->ClearRenders();
    EXPECT_EQ(p->GetRenderItem(), nullptr);

    // A box class whose factory is not set makes nothing, and its subtree makes nothing either.
    g_tovikRenderFlexClass = nullptr;
    // The new tree is built before the assignment destroys the old one, so for a moment both exist
    // for the same elements.
    root = body->CreateRenderItem(nullptr);
    EXPECT_EQ(DumpRenderTree(*root), "block body [html_tag]\n"
                                     "  block p [html_tag]\n"
                                     "    text text: \"Hello\"\n");
}

TEST(TTovikElement, CounterScopes) {
    TElementTree tree;
    TTovikHtmlTag* ol = tree.Root("ol");
    TTovikHtmlTag* first = tree.Tag(ol, "li");
    TTovikHtmlTag* second = tree.Tag(ol, "li");
    TTovikHtmlTag* inner = tree.Tag(second, "span");
    const int32_t c = TovikId("c");
    // Both are outputs of FindCounter and are reused by later calls; a failed search has to
    // overwrite them with null and 0.
    TTovikElement* owner = nullptr;
    int32_t value = -1;

    // Without a counter in scope an increment makes one on the parent; the next sibling finds it.
    first->IncrementCounter(c, 1);
    ASSERT_TRUE(first->FindCounter(c, owner, value));
    EXPECT_EQ(owner, ol);
    EXPECT_EQ(value, 1);
    second->IncrementCounter(c, 2);
    // The second item adds to the counter the first one made on the list: 1 + 2 = 3. Had it made
    // its own, this would still be 1.
    EXPECT_EQ(ol->Counters()->at(c), 3);
    EXPECT_EQ(inner->GetCounterValue("c", ""), "3");

    // A reset on a sibling is seen by the later siblings and their descendants, not the earlier.
    const int32_t r = TovikId("r");
    TTovikHtmlTag* third = tree.Tag(ol, "li");
    // Unlike an increment without a scope, a reset puts the counter on the element itself. The
    // third item reaches it as a later sibling, the span through its parent.
    second->ResetCounter(r, 7);
    EXPECT_TRUE(third->FindCounter(r, owner, value));
    EXPECT_EQ(owner, second);
    EXPECT_TRUE(inner->FindCounter(r, owner, value));
    EXPECT_FALSE(first->FindCounter(r, owner, value));
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(value, 0);
    // A counter that is not in scope gives "0" even when a roman style is asked for.
    EXPECT_EQ(first->GetCounterValue("r", "lower-roman"), "0");

    // Values saturate at the 32-bit limits.
    second->ResetCounter(r, INT32_MAX);
    third->IncrementCounter(r, 5);
    EXPECT_EQ(second->Counters()->at(r), INT32_MAX);
    second->ResetCounter(r, INT32_MIN + 1);
    // From INT32_MIN + 1, adding -5 would pass the limit by 4, so the value stops at INT32_MIN.
    third->IncrementCounter(r, -5);
    EXPECT_EQ(second->Counters()->at(r), INT32_MIN);
}

TEST(TTovikElement, GeneratedContentCountsInItsParentsScope) {
    TGeneratedContent generated;
    TElementTree tree;
    TTovikHtmlTag* body = tree.Root("body");
    TTovikHtmlTag* p = tree.Tag(body, "p");
    tree.Text(p, "x");
    // The text is already a child, so the checks below prove that the two pseudo elements go to
    // the very front and the very end.
    TTovikElement* before = p->AddPseudoBefore();
    TTovikElement* after = p->AddPseudoAfter();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(p->Children().front(), before);
    EXPECT_EQ(p->Children().back(), after);
    const int32_t c = TovikId("c");
    before->IncrementCounter(c, 1);
    // An ordinary child of p would make the missing counter on p. Generated content counts as if p
    // itself did, so the counter lands one level higher, on body.
    EXPECT_EQ(body->Counters()->at(c), 1);
    EXPECT_EQ(p->Counters(), nullptr);
}

TEST(TTovikElement, CountersValueJoinsTheNestedScopes) {
    TElementTree tree;
    TTovikHtmlTag* outer = tree.Root("ol");
    TTovikHtmlTag* item1 = tree.Tag(outer, "li");
    TTovikHtmlTag* middle = tree.Tag(item1, "ol");
    TTovikHtmlTag* item2 = tree.Tag(middle, "li");
    TTovikHtmlTag* inner = tree.Tag(item2, "ol");
    TTovikHtmlTag* item3 = tree.Tag(inner, "li");
    const int32_t c = TovikId("item");
    outer->ResetCounter(c, 1);
    middle->ResetCounter(c, 2);
    // The inner list has no counter of its own, so the chain seen from here is 1 on the outer
    // list, 2 on the middle one and 4 on the item itself.
    item3->ResetCounter(c, 4);

    struct TCase {
        // The counter name, the separator and, if present, the list style.
        std::vector<std::string> parameters;
        const char* expected;
    };
    // Quotes of either kind are taken off the separator and white space off the style. With no
    // separator the result is empty, and an unknown counter gives a single "0".
    const TCase cases[] = {
        {{"item", "."}, "1.2.4"}, {{"item", "\".\""}, "1.2.4"}, {{"item", "'-'", " upper-roman\n"}, "I-II-IV"},
        {{"item"}, ""},           {{"none", "."}, "0"},
    };
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(item3->GetCountersValue(testCase.parameters), testCase.expected);
    }
    // A scope comes from the preceding sibling when the element itself has none.
    TTovikHtmlTag* next = tree.Tag(inner, "li");
    EXPECT_EQ(next->GetCountersValue({"item", "/"}), "1/2/4");
}

TEST(FormatCounterValue, ListStylesByTheirExactName) {
    struct TCase {
        int32_t value;
        const char* style;
        const char* expected;
    };
    // Names that differ in case, are unknown or have no number form, such as disc, fall back to
    // plain decimal.
    const TCase cases[] = {
        {4, "", "4"},        {4, "lower-roman", "iv"}, {4, "upper-alpha", "D"},           {4, "Upper-Roman", "4"},
        {4, "DECIMAL", "4"}, {4, "nonsense", "4"},     {7, "decimal-leading-zero", "07"}, {-3, "disc", "-3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(FormatCounterValue(c.value, c.style), c.expected);
    }
}

// The attribute map against an ordered list of pairs, for maps small enough to be searched in turn
// and large enough to be indexed, across the size at which the index is made and after erasing.
TEST(TTovikAttributeMap, KeepsOrderAndFindsEveryNameAtAnySize) {
    // The steps below use a0, a1 and a2 by name, so no count may be less than 3. With 8, the map
    // grows to 9 by "new", falls to 6 by the three erasures and ends at 7.
    for (const int count : {3, 8, 9, 40}) {
        SCOPED_TRACE(count);
        TTovikAttributeMap map;
        std::vector<std::pair<std::string, std::string>> reference;
        // A failed ASSERT leaves only this lambda, so the test goes on with its next step.
        const auto check = [&] {
            ASSERT_EQ(map.size(), reference.size());
            ASSERT_TRUE(std::equal(map.begin(), map.end(), reference.begin(), reference.end(),
                                   [](const auto& item, const auto& expected) {
                                       return std::string_view(item.first) == expected.first &&
                                              std::string_view(item.second) == expected.second;
                                   }));
            // The position found must equal the place in the reference, which catches positions
            // left over from before an erasure.
            for (std::size_t i = 0; i < reference.size(); ++i)
                EXPECT_EQ(map.find(reference[i].first) - map.begin(), static_cast<std::ptrdiff_t>(i));
            EXPECT_EQ(map.find("absent"), map.end());
            EXPECT_EQ(map.find("A0"), map.end()); // names compare exactly
        };
        for (int i = 0; i < count; ++i) {
            reference.emplace_back("a" + std::to_string(i), std::to_string(i));
            map.insert_or_assign(reference.back().first, reference.back().second);
        }
        check();
        // A known name keeps its place, whether set, emplaced or written through [].
        map.insert_or_assign("a0", "first");
        // Emplacing a known name returns false and leaves its value "1", so the reference is not
        // changed for it.
        EXPECT_FALSE(map.emplace("a1", "ignored"));
        map["a2"].push_back('!');
        reference[0].second = "first";
        reference[2].second += "!";
        EXPECT_TRUE(map.emplace("new", "n"));
        reference.emplace_back("new", "n");
        check();
        // Erasing from the front, the middle and the end renumbers the rest.
        for (const std::string name : {"a0", "a2", "new"}) {
            map.erase(map.find(name));
            reference.erase(
                std::find_if(reference.begin(), reference.end(), [&](const auto& item) { return item.first == name; }));
            check();
        }
        // Writing through [] with a new name adds an empty value at the end, here to a map already
        // renumbered by erasures.
        map["again"].append("x");
        reference.emplace_back("again", "x");
        check();
    }
}

} // namespace
