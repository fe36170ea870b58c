#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <functional>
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
    // Each page's p elements (or those of another tag) would be alike but for what one rule reads;
    // the colours are theirs in document order.
    struct TCase {
        const char* page;
        const char* colors;
        const char* tag = "p";
    };
    const TCase cases[] = {
        {"<style>p + p { color: red }</style><p>a</p><p>b</p><p>c</p>", "k r r"},
        {"<style>p ~ p { color: red }</style><div><p>a</p><p>b</p></div><div><p>c</p></div>", "k r k"},
        {"<style>p:nth-child(2n) { color: red }</style><p>a</p><p>b</p><p>c</p><p>d</p>", "k r k r"},
        {"<style>p:first-child, p:last-of-type { color: red }</style><div><p>a</p><p>b</p><p>c</p></div>", "r k r"},
        {"<style>p:only-child { color: red }</style><div><p>a</p></div><div><p>b</p><p>c</p></div>", "r k k"},
        {"<style>p:not(:nth-last-child(1)) { color: red }</style><p>a</p><p>b</p><p>c</p>", "r r k"},
        {"<style>p:empty { color: red }</style><p>a</p><p></p><p>b</p>", "k r k"},
        // Every later sibling is compared with the same first one, under rules it matches and
        // rules it does not.
        {"<style>p:nth-child(3n+1) { color: red } p:last-child { color: red }</style>"
         "<p>a</p><p>b</p><p>c</p><p>d</p><p>e</p><p>f</p><p>g</p><p>h</p>",
         "r k k r k k r r"},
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
        // An id that a rule names, in any part or argument list, or an id attribute that one tests;
        // ids alike under a rule that reads positions.
        {"<style>#b { color: red }</style><p id=a>a</p><p id=b>b</p><p id=c>c</p>", "k r k"},
        {"<style>:is(div, #b) { color: red }</style><p id=a>a</p><p id=b>b</p>", "k r"},
        {"<style>[id^=b] { color: red }</style><p id=a>a</p><p id=b>b</p>", "k r"},
        {"<style>#y p { color: red }</style><div id=x><p>a</p></div><div id=y><p>b</p></div>", "k r"},
        {"<style>#y > div > p { color: red }</style><div id=x><div><p>a</p></div></div>"
         "<div id=y><div><p>b</p></div></div>",
         "k r"},
        {"<style>#d:first-child { color: red }</style><div><p id=d>a</p><p id=d>b</p></div>", "r k"},
        // Style attributes that compute alike but for custom properties, which var() reads in the
        // element itself, its children or further down.
        {"<p style='--c: red; color: var(--c)'>a</p><p style='--c: black; color: var(--c)'>b</p>", "r k"},
        {"<style>b { color: var(--c) }</style><div style='--c: red'><b>a</b></div>"
         "<div style='--c: black'><b>b</b></div>",
         "r k", "b"},
        {"<style>b { color: var(--c) }</style><div style='--c: red'><section><b>a</b></section></div>"
         "<div style='--c: black'><section><b>b</b></section></div>",
         "r k", "b"},
        {"<style>p::after { content: 'x'; color: var(--c) } p { color: var(--c) }</style>"
         "<p style='--c: red'>a</p><p style='--c: black'>b</p>",
         "r k"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        TFakeContainer container;
        const auto doc = TTovikDocument::CreateFromString(c.page, &container, "", "");
        EXPECT_EQ(Colors(ElementsOf(*doc, c.tag)), c.colors);
    }
}

// The memory the document accounts for, per element, of a page of n elements of the shape (i the
// element's number).
std::size_t BytesPerElement(const std::string& style, const std::function<std::string(int)>& element) {
    constexpr int kElements = 2000;
    std::string page = style;
    for (int i = 0; i < kElements; ++i)
        page += element(i);
    TFakeContainer container;
    // Twice the elements the page should make: a page that made more would stop at once.
    const auto doc = TTovikDocument::CreateFromString(page, &container, "", "", 2 * kElements + 16);
    return doc->Pool()->LiveBytes() / kElements;
}

TEST(TTovikStyleSharing, WhatNoRuleTellsApartCostsNoStyleOfItsOwn) {
    // Each page's elements differ only in what no rule reads, or what the same rules apply to
    // alike: they cost about what as many alike elements cost (within a quarter, for ids and class
    // names of their own), not a declared and a computed style each. A ::after of the same content
    // adds two elements (itself and its text) to each paragraph.
    using TElement = std::function<std::string(int)>;
    const TElement tag = [](int) { return std::string("<b></b>"); };
    const TElement paragraph = [](int) { return std::string("<p></p>"); };
    const TElement withId = [](int i) { return "<b id=e" + std::to_string(i) + "></b>"; };
    const TElement withClass = [](int i) { return "<b class=c" + std::to_string(i) + "></b>"; };
    const TElement withCustom = [](int i) { return "<b style='--n: " + std::to_string(i) + "'></b>"; };
    const TElement withStyle = [](int) { return std::string("<b style='color: red'></b>"); };
    struct TCase {
        const char* style;
        const TElement& element;
        const TElement& alike;
        double most;
    };
    const TCase cases[] = {
        {"", withId, tag, 1.25},
        // Rules that name other ids, or one of these (which gives that element alone a style of
        // its own).
        {"<style>#x, p#e1, [title] { color: red }</style>", withId, tag, 1.25},
        {"<style>#e7 { color: red }</style>", withId, tag, 1.25},
        {"<style>.x { color: red }</style>", withClass, tag, 1.25},
        {"<style>p::after { content: '1' }</style>", paragraph, paragraph, 3},
        // A style attribute of its own whose declarations compute as another's: a declared style
        // each, one computed style.
        {"", withCustom, tag, 2.5},
        {"", withStyle, tag, 2.5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        const std::size_t bytes = BytesPerElement(c.style, c.element);
        EXPECT_LE(double(bytes), c.most * double(BytesPerElement("", c.alike)));
        EXPECT_LE(bytes, c.most * 1200);
    }
}

TEST(TTovikStyleSharing, AnElementWithAComputedStyleOfItsOwnStaysSmall) {
    // Elements whose computed values differ (a width or margin each, from a style attribute or
    // from a rule per id) need a computed style each, but share the parts of it in which they
    // agree: the rarely set fields, the borders and the background. The build may take at most the
    // bound per element, so that a page that takes more stops with a message instead of growing
    // on. A rule per id is in the document too, and a paragraph's declarations hold its margins
    // (which its declarations refer to in the rule, rather than copy).
    constexpr int kElements = 2000;
    std::string rules = "<style>";
    for (int i = 0; i < kElements; ++i)
        rules += "#e" + std::to_string(i) + "{width:" + std::to_string(i) + "px}";
    rules += "</style>";
    struct TCase {
        const char* name;
        std::string style;
        const char* tag;
        std::function<std::string(int)> element;
        std::size_t most;
    };
    const TCase cases[] = {
        {"a style attribute each", "", "b", [](int i) { return "<b style='width:" + std::to_string(i) + "px'></b>"; },
         2400},
        {"a rule per id", rules, "b", [](int i) { return "<b id=e" + std::to_string(i) + "></b>"; }, 2400},
        {"a paragraph and a rule per id", rules, "p", [](int i) { return "<p id=e" + std::to_string(i) + "></p>"; },
         2400},
        {"under a parent with a border and a background",
         "<div style='border:1px solid red;background:blue;color:green'>", "p",
         [](int i) { return "<p style='margin-left:" + std::to_string(i) + "px'></p>"; }, 2400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page = c.style;
        for (int i = 0; i < kElements; ++i)
            page += c.element(i);
        TFakeContainer container;
        std::unique_ptr<TTovikDocument> doc;
        // The limit counts what the build takes from the system, the parse tree and the blocks freed
        // for reuse with the elements' own bytes, a quarter more, and the rest of the last chunk,
        // which may have just been taken.
        ASSERT_NO_THROW(doc = TTovikDocument::CreateFromString(page, &container, "", "", kTovikMaxPageElements,
                                                               kElements * c.most * 5 / 4 + TTovikPool::kLargestChunk));
        const std::vector<TTovikElement*> elements = ElementsOf(*doc, c.tag);
        ASSERT_EQ(elements.size(), std::size_t(kElements));
        EXPECT_NE(&elements[1]->Css(), &elements[2]->Css());
        EXPECT_LE(doc->Pool()->LiveBytes() / kElements, c.most);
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
    // The declarations too are the first one's, not copies of them.
    for (const TTovikElement* item : {items[1], items[2]})
        EXPECT_TRUE(item->DeclaredStyle()->SharesValuesWith(*items[0]->DeclaredStyle()));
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

TEST(TTovikStyleSharing, AHoverWritesTheSharedPartsOfAComputedStyleForItsElementAlone) {
    // The p elements have computed styles of their own (a width each) that share their borders,
    // rarely set fields and background; hovering one gives it a border, an outline, a cursor and a
    // background that the others never see.
    TFakeContainer container;
    const auto doc = TTovikDocument::CreateFromString(
        "<style>p:hover { border: 2px solid red; outline: 1px solid; cursor: pointer; background: blue }</style>"
        "<p style='width: 1px'>a</p><p style='width: 2px'>b</p><p style='width: 3px'>c</p>",
        &container, "", "");
    const std::vector<TTovikElement*> items = ElementsOf(*doc, "p");
    ASSERT_EQ(items.size(), 3u);
    const auto hoverLook = [&] {
        std::string look;
        for (const TTovikElement* item : items) {
            const TTovikCssProperties& css = item->Css();
            look += std::to_string(int(css.Borders().Top.Width.Val())) + std::to_string(int(css.Rare().OutlineWidth)) +
                    css.Rare().Cursor + (css.Background->BackgroundColor.Alpha != 0 ? "b" : "-") + " ";
        }
        return look;
    };
    EXPECT_EQ(hoverLook(), "00auto- 00auto- 00auto- ");
    for (TTovikElement* hovered : {items[1], items[0]}) {
        SCOPED_TRACE(hovered == items[0] ? "first" : "second");
        hovered->OnMouseOver();
        doc->RootElement->FindStylesChanges(nullptr);
        EXPECT_EQ(hoverLook(), hovered == items[0] ? "21pointerb 00auto- 00auto- " : "00auto- 21pointerb 00auto- ");
        hovered->OnMouseLeave();
        doc->RootElement->FindStylesChanges(nullptr);
        EXPECT_EQ(hoverLook(), "00auto- 00auto- 00auto- ");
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
