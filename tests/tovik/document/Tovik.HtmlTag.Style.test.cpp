/*
 * Checks how declared values become computed ones: through the typed getters, in a full pass over
 * a tree, after a hover and for anonymous boxes. Where a stylesheet is used, it is applied to the
 * root first; ComputeStyles then fills what Css() returns. After a change of state,
 * FindStylesChanges brings the styles up to date and tells whether anything changed.
 */
#include "Tovik.HtmlTag.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

namespace {

// An element that hides its children (as a closed details element does).
class THidingTag : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;
    bool HidesChild(const TTovikElement*) const override { return true; }
};

TEST(TTovikHtmlTag, TypedGettersTakeTheOwnValueTheParentsFieldOrTheDefault) {
    TElementTree tree;
    TTovikHtmlTag* parent = tree.Root("div");
    TTovikHtmlTag* child = tree.Tag(parent, "span");
    // Written into the parent's computed style and declared nowhere, so these values can be
    // reached only through a child.
    parent->CssW().RareW().Cursor = "pointer";
    parent->CssW().Margins.Left = TTovikCssLength::Create(7, cssUnitsPx);
    const auto margin = [](const TTovikCssProperties& css) { return css.Margins.Left; };
    const TTovikCssLength zero;

    // The second argument says whether the property inherits. With true the child takes the
    // parent's pointer, with false the default. The parent has no parent and declares no cursor,
    // so it gets the default although its own computed field says pointer.
    EXPECT_EQ(child->GetPropertyString(tsid_cursor, true, "auto", TovikRareField<&TTovikRareCss::Cursor>), "pointer");
    EXPECT_EQ(child->GetPropertyString(tsid_cursor, false, "auto", TovikRareField<&TTovikRareCss::Cursor>), "auto");
    EXPECT_EQ(parent->GetPropertyString(tsid_cursor, true, "auto", TovikRareField<&TTovikRareCss::Cursor>), "auto");
    EXPECT_EQ(child->GetPropertyLength(tsid_margin_left, false, zero, margin).Val(), 0);
    child->OwnStyle.Add("margin-left: inherit; cursor: text; text-align: center; opacity: 0.5", "");
    EXPECT_EQ(child->GetPropertyLength(tsid_margin_left, false, zero, margin).Val(), 7);
    EXPECT_EQ(child->GetPropertyString(tsid_cursor, true, "auto", TovikRareField<&TTovikRareCss::Cursor>), "text");
    EXPECT_EQ(child->GetPropertyInt(tsid_text_align, true, 0, &TTovikCssProperties::TextAlign), 2);
    EXPECT_EQ(child->GetPropertyFloat(tsid_opacity, false, 1, &TTovikCssProperties::Opacity), 0.5f);
    // A value of another kind than the getter's counts as absent.
    EXPECT_EQ(child->GetPropertyInt(tsid_opacity, false, 9, TovikRareField<&TTovikRareCss::Order>), 9);
    EXPECT_EQ(child->GetPropertyLengthVector(tsid_grid_template_rows, nullptr), nullptr);
    child->OwnStyle.Add("grid-template-rows: 1px 2fr", "");
    ASSERT_NE(child->GetPropertyLengthVector(tsid_grid_template_rows, nullptr), nullptr);
    EXPECT_EQ(child->GetPropertyLengthVector(tsid_grid_template_rows, nullptr)->size(), 2u);
}

TEST(TTovikHtmlTag, ComputeStylesAddsTheStyleAttributeAndCustomProperties) {
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* root = tree.Root("html", {{"style", "--gap: 12px; color: var(--ink, green)"}});
    TTovikHtmlTag* p = tree.Tag(root, "p", {{"style", "display: block; margin-top: var(--gap)"}});
    TTovikHtmlTag* span = tree.Tag(p, "span");
    // The sheet competes with p's style attribute: display and margin-top lose to it, while color
    // has no rival there and stays red. No rule matches span, which inherits that red.
    const std::unique_ptr<TTovikStylesheet> sheet = MakeSheet("p { display: inline; margin-top: 1px; color: red }");
    root->ApplyStylesheet(*sheet);
    int changes = 0;
    // Counts the notifications: two elements change their display in one pass, yet OnChange may
    // fire only once.
    tree.Doc.OnChange = [&changes](TTovikDocument&) { ++changes; };

    root->ComputeStyles(true);
    EXPECT_EQ(root->Css().Color, TTovikWebColor::Create(0, 128, 0, 255));
    EXPECT_EQ(p->Css().Display, tdBlock); // the style attribute wins
    EXPECT_EQ(p->Css().Margins.Top.Val(), 12);
    EXPECT_EQ(p->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(span->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    // The root and p changed their display: the render tree is marked dirty, once.
    EXPECT_TRUE(tree.Doc.RenderTreeDirty);
    EXPECT_EQ(changes, 1);

    // Computing again gives the same.
    tree.Doc.RenderTreeDirty = false;
    root->ComputeStyles(true);
    EXPECT_FALSE(tree.Doc.RenderTreeDirty);
    EXPECT_EQ(p->Css().Margins.Top.Val(), 12);
}

TEST(TTovikHtmlTag, FindStylesChangesRestylesWhatAHoverChanged) {
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* root = tree.Root("body");
    TTovikHtmlTag* a = tree.Tag(root, "a");
    TTovikElText* text = tree.Text(a, "link");
    TTovikHtmlTag* other = tree.Tag(root, "b");
    TTovikHtmlTag* hider = tree.Add(root, std::make_unique<THidingTag>(&tree.Doc), "details");
    TTovikHtmlTag* hidden = tree.Tag(hider, "i");
    // The rule a:hover b must not reach the b element, which is a sibling of a and not inside it.
    // The rule body:hover i does match the child of the hiding element and would make it a block.
    const std::unique_ptr<TTovikStylesheet> sheet =
        MakeSheet("a:hover { color: red } a:hover b, body:hover i { display: block } b { color: blue }");
    root->ApplyStylesheet(*sheet);
    root->ComputeStyles(true);
    EXPECT_FALSE(root->FindStylesChanges(nullptr));
    EXPECT_FALSE(text->FindStylesChanges(nullptr));

    a->OnMouseOver();
    std::vector<TTovikPosition> redraw;
    EXPECT_TRUE(root->FindStylesChanges(&redraw));
    // The test makes no render nodes, so a change is reported while no area comes out for
    // redrawing.
    EXPECT_TRUE(redraw.empty());
    EXPECT_EQ(a->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(other->Css().Color, TTovikWebColor::Create(0, 0, 255, 255));
    // An element its parent hides is set to none instead of being computed.
    EXPECT_EQ(hidden->Css().Display, tdNone);
    // The pass above has brought the styles up to date, so asking again finds nothing.
    EXPECT_FALSE(root->FindStylesChanges(nullptr));

    a->OnMouseLeave();
    EXPECT_TRUE(root->FindStylesChanges(nullptr));
    EXPECT_EQ(a->Css().Color, TTovikWebColor::Black());
}

TEST(TTovikHtmlTag, AnonymousBoxesAreStyledAtOnceOutsideTheChildList) {
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* table = tree.Root("table", {{"style", "display: table; color: red; font-size: 20px"}});
    table->ComputeStyles(true);
    tree.Doc.RenderTreeDirty = false;

    // The style is computed before CreateAnonymous returns, with no ComputeStyles call: 2em of the
    // 20px inherited from the table gives the width of 40. The caller owns the row; the table is
    // its parent but does not list it as a child.
    std::unique_ptr<TTovikHtmlTag> row = TTovikHtmlTag::CreateAnonymous(table, "display: table-row; width: 2em");
    EXPECT_EQ(row->GetTag(), -1);
    EXPECT_EQ(row->GetDocument(), &tree.Doc);
    EXPECT_EQ(row->Parent(), table);
    EXPECT_TRUE(table->Children().empty());
    EXPECT_EQ(row->Css().Display, tdTableRow);
    EXPECT_EQ(row->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));
    EXPECT_EQ(row->Css().Width.Val(), 40);
    EXPECT_EQ(row->DumpGetName(), "anon [html_tag]");
}

} // namespace
