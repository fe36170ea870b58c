#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The elements of the tag in document order.
std::vector<TTovikElement*> ElementsOf(const TTovikDocument& doc, std::string_view tag) {
    std::vector<TTovikElement*> found;
    std::vector<TTovikElement*> pending{doc.RootElement};
    while (!pending.empty()) {
        TTovikElement* element = pending.back();
        pending.pop_back();
        if (element->GetTagName() == tag)
            found.push_back(element);
        pending.insert(pending.end(), element->Children().rbegin(), element->Children().rend());
    }
    return found;
}

// "r" for each element drawn red, "k" for black, "?" for anything else, joined by spaces.
std::string Colors(const std::vector<TTovikElement*>& elements) {
    std::string colors;
    for (const TTovikElement* element : elements) {
        const TTovikWebColor color = element->Css().Color;
        if (!colors.empty())
            colors += ' ';
        colors += color.Red == 255 && color.Green == 0 ? 'r' : color.Red == 0 && color.Green == 0 ? 'k' : '?';
    }
    return colors;
}

TEST(TTovikStyleSharing, ElementsThatSelectorsTellApartKeepTheirOwnStyles) {
    // Each page's p elements would be alike but for what one rule reads; the colours are theirs in
    // document order.
    struct TCase {
        const char* page;
        const char* colors;
    };
    const TCase cases[] = {
        {"<style>p + p { color: red }</style><p>a</p><p>b</p><p>c</p>", "k r r"},
        {"<style>p ~ p { color: red }</style><div><p>a</p><p>b</p></div><div><p>c</p></div>", "k r k"},
        {"<style>p:nth-child(2n) { color: red }</style><p>a</p><p>b</p><p>c</p><p>d</p>", "k r k r"},
        {"<style>p:first-child, p:last-of-type { color: red }</style><div><p>a</p><p>b</p><p>c</p></div>", "r k r"},
        {"<style>p:only-child { color: red }</style><div><p>a</p></div><div><p>b</p><p>c</p></div>", "r k k"},
        {"<style>p:not(:nth-last-child(1)) { color: red }</style><p>a</p><p>b</p><p>c</p>", "r r k"},
        {"<style>p:empty { color: red }</style><p>a</p><p></p><p>b</p>", "k r k"},
        // Rules filed under a class, or under none.
        {"<style>.x:first-child { color: red }</style><p class=x>a</p><p class=x>b</p>", "r k"},
        {"<style>div > :nth-child(2) { color: red }</style><div><p>a</p><p>b</p><p>c</p></div>", "k r k"},
        // The position of an ancestor tells cousins apart.
        {"<style>div:first-child p { color: red }</style><section><div><p>a</p><p>b</p></div><div><p>c</p></div>",
         "r r k"},
        {"<style>div + div > p { color: red }</style><div><p>a</p></div><div><p>b</p></div>", "k r"},
        // An attribute of the element or of an ancestor, and the style attribute.
        {"<style>[title=b] { color: red }</style><p title=a>a</p><p title=b>b</p><p title=a>c</p>", "k r k"},
        {"<style>.x p { color: red }</style><div><p>a</p></div><div class=x><p>b</p></div><div><p>c</p></div>",
         "k r k"},
        {"<p>a</p><p style='color: red'>b</p><p>c</p>", "k r k"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(c.page, &container, "", "");
        EXPECT_EQ(Colors(ElementsOf(*doc, "p")), c.colors);
    }
}

TEST(TTovikStyleSharing, GeneratedContentAndCountersStayEachElementsOwn) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>p { counter-increment: n } p::before { content: counter(n) '.' }</style><p>a</p><p>b</p><p>c</p>",
        &container, "", "");
    const std::vector<TTovikElement*> items = ElementsOf(*doc, "p");
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(items[i]->Children().empty());
        EXPECT_EQ(items[i]->Children().front()->GetTextContent(), std::to_string(i + 1) + ".");
    }
}

TEST(TTovikStyleSharing, AlikeSiblingsShareAStyleThatAHoverMakesTheirOwn) {
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        // Rules that read positions but match none of the p elements do not keep them apart.
        "<style>p { margin-left: 3px } p:hover { color: red } li + li, td > :first-child { color: red }</style>"
        "<p>a</p><p>b</p><p>c</p>",
        &container, "", "");
    const std::vector<TTovikElement*> items = ElementsOf(*doc, "p");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(&items[0]->Css(), &items[1]->Css());
    EXPECT_EQ(&items[0]->Css(), &items[2]->Css());
    EXPECT_EQ(items[1]->UsedSelectors(), items[0]->UsedSelectors());
    // Hovering the element the others took their style from, then one of those, changes that one
    // alone.
    for (TTovikElement* hovered : {items[0], items[1]}) {
        SCOPED_TRACE(hovered == items[0] ? "first" : "second");
        hovered->OnMouseOver();
        doc->RootElement->FindStylesChanges(nullptr);
        EXPECT_EQ(Colors(items), hovered == items[0] ? "r k k" : "k r k");
        for (const TTovikElement* item : items)
            EXPECT_EQ(item->Css().Margins.Left.Val(), 3);
        hovered->OnMouseLeave();
        doc->RootElement->FindStylesChanges(nullptr);
        EXPECT_EQ(Colors(items), "k k k");
    }
}

TEST(TTovikStyleSharing, ARebuildAfterAMediaChangeStylesSharedElementsAnew) {
    TWidthContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>@media (max-width: 700px) { p { color: red } }</style><div><p>a</p><p>b</p></div><div><p>c</p></div>",
        &container, "", "");
    const std::vector<TTovikElement*> items = ElementsOf(*doc, "p");
    EXPECT_EQ(Colors(items), "k k k");
    container.Width = 600;
    ASSERT_TRUE(doc->CheckMediaChanged());
    doc->Rebuild();
    EXPECT_EQ(Colors(items), "r r r");
    container.Width = 800;
    ASSERT_TRUE(doc->CheckMediaChanged());
    doc->Rebuild();
    EXPECT_EQ(Colors(items), "k k k");
}

} // namespace
