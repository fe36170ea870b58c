// The element classes as the style layer's var() substitution reaches them.
#include "Tovik.HtmlTag.h"

#include <gtest/gtest.h>

namespace {

// A node that is not an HTML element, as text and comment nodes are.
class TTextNode : public TTovikElement {
public:
    explicit TTextNode(TTovikElement* parent) : TTovikElement(parent) {}
};

TEST(TTovikHtmlTag, CustomPropertiesComeFromTheNearestHtmlAncestor) {
    const int32_t gap = TovikId("--gap");
    TTovikHtmlTag root(nullptr);
    root.OwnStyle.Add("--gap: 4px", "");
    TTovikHtmlTag child(&root);
    EXPECT_EQ(child.Parent(), &root);
    EXPECT_EQ(root.Parent(), nullptr);

    const TTovikCssTokenList* tokens = nullptr;
    ASSERT_TRUE(child.GetCustomProperty(gap, tokens));
    EXPECT_EQ(tokens, &root.OwnStyle.GetProperty(gap).TokenVec);
    child.OwnStyle.Add("--gap: 6px; width: var(--gap)", "");
    child.OwnStyle.SubstVars(&child);
    EXPECT_EQ(child.OwnStyle.GetProperty(tsid_width).LengthVal.Val(), 6);

    // The walk stops at a node that is not an HTML element.
    TTextNode text(&root);
    TTovikHtmlTag below(&text);
    EXPECT_FALSE(below.GetCustomProperty(gap, tokens));
    EXPECT_EQ(tokens, nullptr);
    EXPECT_EQ(text.DeclaredStyle(), nullptr);
    EXPECT_EQ(TovikResolveCssVars("var(--gap)", &text), "var(--gap)");
}

} // namespace
