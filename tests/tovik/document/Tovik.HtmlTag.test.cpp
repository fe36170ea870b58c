/*
 * Checks which declarations an element ends up with and how it behaves as a node: selector
 * matching, the cascade, generated elements, counters, mouse state and child lists. Most tests
 * read the collected declarations as text and never compute a style. The cascade tests share a
 * fixture whose Build applies the sheets from the root, after the test has added the elements it
 * wants styled. A restyle after a hover runs from OnMouseOver through RequiresStylesUpdate to
 * RefreshStyles. Subclasses that count calls put a bound on the cost of matching.
 */
#include "Tovik.HtmlTag.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "StyleDump.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// An element kind with a presentational attribute: align maps to text-align.
class TAlignedTag : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;
    // Calls so far; a restyle that ran over the same element more than once would show up here.
    int Mappings = 0;

    // Writes the declaration as not important, so a sheet applied later can override it, and
    // declares nothing when align is missing or empty.
    void ParseOwnAttributes() override {
        ++Mappings;
        const std::string align = GetAttr("align", "");
        if (!align.empty())
            OwnStyle.AddProperty(tsid_text_align, align, "", false);
    }
};

// The element must really be a TTovikHtmlTag, as the cast is not checked; a text node must not be
// passed. Enumerations appear as numbers in the text, such as text-align: 0 for left and 1 for
// right.
std::string Declared(const TTovikElement* element) {
    return TovikStyleDump(static_cast<const TTovikHtmlTag*>(element)->OwnStyle);
}

// StrVal keeps the quotes of the CSS text, so a content of 'x' comes back with them. The element
// must be a TTovikHtmlTag here too.
std::string Content(const TTovikElement* element) {
    return static_cast<const TTovikHtmlTag*>(element)->OwnStyle.GetProperty(tsid_content).StrVal;
}

TEST(TTovikHtmlTag, CustomPropertiesComeFromTheNearestHtmlAncestor) {
    const int32_t gap = TovikId("--gap");
    TElementTree tree;
    TTovikHtmlTag* root = tree.Root("div");
    root->OwnStyle.Add("--gap: 4px", "");
    TTovikHtmlTag* child = tree.Tag(root, "p");

    const TTovikCssTokenList* tokens = nullptr;
    ASSERT_TRUE(child->GetCustomProperty(gap, tokens));
    // The lookup hands out the ancestor's own token list, not a copy, so the pointer is good only
    // as long as that declaration is.
    EXPECT_EQ(tokens, root->OwnStyle.GetProperty(gap).Tokens.get());
    // The child's own 6px is nearer than the root's 4px, so the search has to begin at the element
    // itself.
    child->OwnStyle.Add("--gap: 6px; width: var(--gap)", "");
    child->OwnStyle.SubstVars(child);
    EXPECT_EQ(child->OwnStyle.GetProperty(tsid_width).LengthVal.Val(), 6);

    // The walk stops at a node that is not an HTML element.
    TTovikElText* text = tree.Text(root, "x");
    TTovikHtmlTag below(&tree.Doc);
    // This element hangs under the text node, which hangs under the root with its --gap. The value
    // exists further up, but the text node ends the walk. A failed lookup also sets tokens to
    // null, and a var() with neither value nor fallback is left as written.
    below.SetParent(text);
    EXPECT_FALSE(below.GetCustomProperty(gap, tokens));
    EXPECT_EQ(tokens, nullptr);
    EXPECT_EQ(text->DeclaredStyle(), nullptr);
    EXPECT_EQ(TovikResolveCssVars("var(--gap)", text), "var(--gap)");
}

TEST(TTovikHtmlTag, TagsAttributesClassesAndIds) {
    TElementTree tree;
    // The tag name is folded and the Class attribute is recognised in spite of its capital, but
    // GetAttr compares names exactly and gives the text back as written. ClassNames splits at
    // white space and keeps the second a. An attribute that is present but empty does not fall
    // back to the default.
    TTovikHtmlTag* div = tree.Tag(nullptr, "DIV", {{"Class", "  a\t\tb  a\n"}, {"id", "Main"}, {"data-x", ""}});
    EXPECT_EQ(div->GetTagName(), "div");
    EXPECT_EQ(div->GetTag(), tsid_div);
    EXPECT_EQ(div->ClassNames(), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(div->GetId(), TovikIdCS("Main"));
    EXPECT_EQ(div->GetAttr("Class", "?"), "  a\t\tb  a\n");
    EXPECT_EQ(div->GetAttr("class", "?"), "?");
    EXPECT_EQ(div->GetAttr("data-x", "?"), "");
    EXPECT_EQ(div->DumpGetName(), "div [html_tag]");
    div->SetAttr("id", "Other");
    EXPECT_EQ(div->GetId(), TovikIdCS("Other"));
    TTovikHtmlTag anonymous(&tree.Doc);
    EXPECT_EQ(anonymous.DumpGetName(), "anon [html_tag]");
    EXPECT_EQ(anonymous.GetTagName(), "");

    TElementTree quirks(nullptr, tdmQuirks);
    TTovikHtmlTag* q = quirks.Tag(nullptr, "p", {{"class", "Foo BAR"}, {"id", "Main"}});
    EXPECT_EQ(q->ClassNames(), (std::vector<std::string>{"foo", "bar"}));
    EXPECT_EQ(q->GetId(), TovikIdCS("main"));
}

// One tree for the matching table; elements are looked up by a name.
class TMatching : public testing::Test {
protected:
    TMatching() {
        TTovikHtmlTag* html = Name("html", m_tree.Root("html", {{"lang", "en-GB"}}));
        TTovikHtmlTag* body = Name("body", m_tree.Tag(html, "body"));
        // The children of div end up as the generated element, a text, p1, a comment, p2 and span.
        // Only p1, p2 and span take positions, so p1 is the first child and span the last.
        TTovikHtmlTag* div = Name("div", m_tree.Tag(body, "div",
                                                    {{"id", "main"},
                                                     {"class", "box wide"},
                                                     {"data-empty", ""},
                                                     {"title", "alpha beta"},
                                                     {"lang", "eng"},
                                                     {"data-lang", "en-GB"},
                                                     {"hreflang", "en"},
                                                     {"data-eng", "eng"}}));
        div->AddPseudoBefore();
        m_tree.Text(div, "lead");
        Name("p1", m_tree.Tag(div, "p", {{"class", "first"}}));
        m_tree.Comment(div);
        Name("p2", m_tree.Tag(div, "p"));
        Name("span", m_tree.Tag(div, "span"));
        Name("before", div->Children().front());
        TTovikHtmlTag* ul = Name("ul", m_tree.Tag(body, "ul"));
        // li3 and li5 get the class x; the character at index 2 is the digit in the name.
        for (const char* li : {"li1", "li2", "li3", "li4", "li5"})
            Name(li, m_tree.Tag(ul, "li", {{"class", li[2] == '3' || li[2] == '5' ? "x" : ""}}));
        TTovikHtmlTag* section = Name("section", m_tree.Tag(body, "section"));
        m_tree.Comment(section);
        m_tree.Text(section, "");
        Name("spaced", m_tree.Tag(body, "section"));
        m_tree.Space(m_elements["spaced"], " ");
        // The first legend exempts its input from the fieldset's disabled state and the second
        // does not, so the order in which they are added matters.
        TTovikHtmlTag* fieldset = m_tree.Tag(body, "fieldset", {{"disabled", ""}});
        Name("in-legend", m_tree.Tag(m_tree.Tag(fieldset, "legend"), "input"));
        Name("in-fieldset", m_tree.Tag(fieldset, "input"));
        Name("in-second-legend", m_tree.Tag(m_tree.Tag(fieldset, "legend"), "input"));
        // The attribute counts by its presence, so the value no does not enable the button.
        Name("own", m_tree.Tag(body, "button", {{"disabled", "no"}}));
    }

    // Returns the element with its own type, so that naming can wrap the call that makes it. A
    // name used twice would point to the later element.
    template <typename T>
    T* Name(const std::string& name, T* element) {
        m_elements[name] = element;
        return element;
    }

    // Declared before m_tree, so it is constructed first and destroyed later, and spans the making
    // of the generated element in the constructor.
    TGeneratedContent m_generated;
    TElementTree m_tree;
    std::map<std::string, TTovikElement*> m_elements;
};

TEST_F(TMatching, SelectorsAgainstAHandBuiltTree) {
    struct TCase {
        const char* selector;
        const char* element;
        // A set of bits: 1 for a match, 16 more for ::before and 32 more for ::after, which gives
        // 17 and 33.
        TTovikMatchResult expected;
    };
    // With "of .x" the positions count the x items alone: li3 is the first and li5 the second, so
    // odd takes li3 and 2 takes li5. The huge coefficients probe the ends of the integer range: in
    // -2147483648n+3 only n = 0 gives a position, 3, and in 2147483647n-2147483648 n = 1 gives -1
    // and n = 2 gives 2147483646, so li2 stays out.
    const TCase cases[] = {
        // Compounds and combinators.
        {"#main.box.wide", "div", 1},
        {".box.narrow", "div", 0},
        {"#MAIN", "div", 0},
        {"body div", "div", 1},
        {"html > div", "div", 0},
        {"html > body > div > span", "span", 1},
        {"div span", "li1", 0},
        {"p ~ span", "span", 1},
        {"p + span", "span", 1},
        {"li + li", "li2", 1},
        {"li + li", "li1", 0},
        {"li ~ .x", "li3", 1},
        {"body > ul li:last-child", "li5", 1},
        // Structural pseudo-classes count past text and generated content.
        {":first-child", "p1", 1},
        {"p:first-of-type", "p1", 1},
        {"p:nth-of-type(2)", "p2", 1},
        {":last-child", "span", 1},
        {":only-child", "span", 0},
        {"li:nth-child(2n+1)", "li3", 1},
        {"li:nth-child(2n+1)", "li2", 0},
        {"li:nth-child(0n+0)", "li1", 0},
        {"li:nth-last-child(1)", "li5", 1},
        {"li:nth-last-child(n+5)", "li1", 1},
        {"li:nth-child(odd of .x)", "li3", 1},
        {"li:nth-child(odd of .x)", "li5", 0},
        {"li:nth-child(2 of .x)", "li5", 1},
        {"li:nth-child(1 of .x)", "li1", 0},
        {"li:nth-child(-2147483648n+3)", "li3", 1},
        {"li:nth-child(-2147483648n+3)", "li2", 0},
        {"li:nth-child(2147483647n-2147483648)", "li2", 0},
        {"li:nth-last-child(-n+2147483647)", "li1", 1},
        // Attribute matchers.
        {"[data-empty]", "div", 1},
        {"[data-empty='']", "div", 1},
        {"[data-empty^='']", "div", 0},
        {"[data-empty$='']", "div", 0},
        {"[data-empty*='']", "div", 0},
        {"[title~='']", "div", 0},
        {"[title~=beta]", "div", 1},
        {"[title~=bet]", "div", 0},
        {"[title^=al][title$=ta][title*='ha b']", "div", 1},
        {"[title='ALPHA BETA' i]", "div", 1},
        {"[data-lang|=en]", "div", 1},
        {"[hreflang|=en]", "div", 1},
        {"[data-eng|=en]", "div", 0},
        {"[missing]", "div", 0},
        // :lang() reads the root's attribute, not the element's own.
        {":lang(en)", "div", 1},
        {":lang(en-gb)", "li1", 1},
        {":lang(eng)", "div", 0},
        // :empty ignores comments and empty text, not white space.
        {":empty", "section", 1},
        {":empty", "spaced", 0},
        {":empty", "p1", 1},
        {":empty", "body", 0},
        // :disabled inside a disabled fieldset, except in its first legend.
        {":disabled", "in-legend", 0},
        {":enabled", "in-legend", 1},
        {":disabled", "in-fieldset", 1},
        {":disabled", "in-second-legend", 1},
        {":disabled", "own", 1},
        {":disabled", "div", 0},
        {":enabled", "div", 0},
        // :is() and :not().
        {"div:is(.narrow, #main)", "div", 1},
        {"div:not(.box)", "div", 0},
        {"p:not(.first)", "p2", 1},
        // Pseudo-elements: their bit besides the match; ::before alone names the generated element.
        {"div::before", "div", 17},
        {"div::after", "div", 33},
        {"::before", "div", 0},
        {"::before", "before", 17},
        {"*::after", "before", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " on " + c.element);
        const auto selector = MakeSelector(c.selector);
        ASSERT_TRUE(selector);
        EXPECT_EQ(m_elements.at(c.element)->SelectSel(*selector, true), c.expected);
    }
}

TEST_F(TMatching, DynamicPseudoClassesSetTheirBitWhenNotEvaluated) {
    TTovikElement* span = m_elements["span"];
    span->SetPseudoClass(tsid_link, true);
    struct TCase {
        const char* selector;
        // Not evaluated, a dynamic pseudo-class is taken to hold and adds the bit 2: 1 + 2 = 3 for
        // a match, 1 + 2 + 32 = 35 with ::after. Evaluated, nothing is hovered and :hover gives 0,
        // while :link was set above and gives 1.
        TTovikMatchResult withoutPseudo, withPseudo;
    };
    const TCase cases[] = {
        // Two pseudo-classes set the bit once; adding them would give 5 and lose it.
        {"span:link:hover", 3, 0},    {"span:link", 3, 1},      {"div:hover span", 3, 0},
        {"div:hover > span", 3, 0},   {"p:hover ~ span", 3, 0}, {"p:hover + span:link", 3, 0},
        {"span:hover::after", 35, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.selector);
        const auto selector = MakeSelector(c.selector);
        EXPECT_EQ(span->SelectSel(*selector, false), c.withoutPseudo);
        EXPECT_EQ(span->SelectSel(*selector, true), c.withPseudo);
    }
    // The searches behind the combinators tell whether the match they found was dynamic.
    bool dynamic = false;
    // Each of these two searches writes dynamic anew: it is true after div:hover and false again
    // after the plain body.
    EXPECT_EQ(span->FindAncestor(*MakeSelector("div:hover"), false, &dynamic), m_elements["div"]);
    EXPECT_TRUE(dynamic);
    EXPECT_EQ(span->FindAncestor(*MakeSelector("body"), false, &dynamic), m_elements["body"]);
    EXPECT_FALSE(dynamic);
    TTovikElement* div = m_elements["div"];
    EXPECT_EQ(div->FindAdjacentSibling(span, *MakeSelector("p"), true, &dynamic), m_elements["p2"]);
    // Not evaluated, p:hover fits both p elements and the search gives the earlier one, p1.
    // Evaluated, neither is hovered and the result is null. The last argument may be null when the
    // flag is not needed.
    EXPECT_EQ(div->FindSibling(span, *MakeSelector("p:hover"), false, &dynamic), m_elements["p1"]);
    EXPECT_TRUE(dynamic);
    EXPECT_EQ(div->FindSibling(span, *MakeSelector("p:hover"), true, nullptr), nullptr);
}

TEST(TTovikHtmlTag, ClassesFoldOnlyInQuirksMode) {
    struct TCase {
        TTovikDocumentMode mode;
        const char* selector;
        TTovikMatchResult expected;
    };
    const TCase cases[] = {
        {tdmQuirks, ".FOO", 1},        {tdmQuirks, "#MAIN.foo", 1},   {tdmNoQuirks, ".FOO", 0},
        {tdmNoQuirks, ".Foo#Main", 1}, {tdmLimitedQuirks, ".foo", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.selector);
        // The mode goes to the tree and to the selector parser, since both sides have to fold
        // before .FOO can meet the class Foo. Limited quirks mode does not fold.
        TElementTree tree(nullptr, c.mode);
        TTovikHtmlTag* p = tree.Root("p", {{"class", "Foo"}, {"id", "Main"}});
        EXPECT_EQ(p->SelectSel(*MakeSelector(c.selector, c.mode), true), c.expected);
    }
}

// Counts the compound tests, the unit of work of matching.
class TCountingTag : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;
    // Shared by all instances, so a test must set it to 0 right before the match it measures.
    static inline int g_tests = 0;

    // Counts and then lets the base class decide, so the results are those of a plain element.
    TTovikMatchResult SelectCompound(const TTovikCompoundSelector& compound, bool applyPseudo) override {
        ++g_tests;
        return TTovikHtmlTag::SelectCompound(compound, applyPseudo);
    }
};

TEST(TTovikHtmlTag, DescendantChainsGiveUpOnceNoAncestorCanMatch) {
    TElementTree tree;
    TTovikElement* element = tree.Add(nullptr, std::make_unique<TCountingTag>(&tree.Doc), "div");
    // With the div above this makes 61 nested ones. Six of them can be chosen in 55,525,372 ways,
    // while the search has to stay below 1,000 tests.
    for (int depth = 0; depth < 60; ++depth)
        element = tree.Add(element, std::make_unique<TCountingTag>(&tree.Doc), "div");
    TTovikElement* span = tree.Add(element, std::make_unique<TCountingTag>(&tree.Doc), "span");
    // Trying every way to place the six divs would take tens of millions of tests.
    TCountingTag::g_tests = 0;
    EXPECT_EQ(span->SelectSel(*MakeSelector("p div div div div div div span"), true), 0u);
    EXPECT_LT(TCountingTag::g_tests, 1000);
    // The same chain without the p does match, which shows that giving up early loses no real
    // match here.
    EXPECT_EQ(span->SelectSel(*MakeSelector("div div div div div div span"), true), 1u);
    TCountingTag::g_tests = 0;
    // Here p is asked for as the direct parent of the leftmost div, a different failure from
    // finding no such ancestor at all; the bound has to hold for both.
    EXPECT_EQ(span->SelectSel(*MakeSelector("p > div div div div div div span"), true), 0u);
    EXPECT_LT(TCountingTag::g_tests, 1000);
}

// A rule applies when the compounds left of its descendant and child combinators name the tags,
// ids and classes of the element's ancestors, and only then; compounds past a sibling combinator
// name siblings, and a generated element's rules are those of its decorated element's ancestors.
TEST(TTovikHtmlTag, RulesNamingAncestorsApplyThroughEveryCombinator) {
    // The span sits in html > body.page > div#d > div.inner, after an em. "#d > span" fails
    // because #d is its grandparent, and "#d div + span" because the sibling before it is an em.
    // "span span" must fail for the ::after rule too, although the generated element itself lies
    // inside a span.
    const struct {
        const char* Selector;
        bool Applies;
    } cases[] = {
        {"body #d span", true},
        {"#d > div > span", true},
        {".page .inner span", true},
        {"html body.page div#d div span.x", true},
        {"#e span", false},
        {".other span", false},
        {"p span", false},
        {"#d > span", false},
        {"em + span", true},
        {"#d em + span", true},
        {".inner > em ~ span", true},
        {"#d div + span", false},
        {"span span", false},
        {"#d", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Selector);
        TGeneratedContent generated;
        TElementTree tree;
        TTovikHtmlTag* body = tree.Tag(tree.Root("html"), "body", {{"class", "page"}});
        TTovikHtmlTag* inner = tree.Tag(tree.Tag(body, "div", {{"id", "d"}}), "div", {{"class", "inner"}});
        tree.Tag(inner, "em");
        TTovikHtmlTag* span = tree.Tag(inner, "span", {{"class", "x"}});
        const std::unique_ptr<TTovikStylesheet> sheet = MakeSheet(
            std::string(test.Selector) + " { margin-left: 1px } " + test.Selector + "::after { content: 'a' }");
        tree.Doc.RootElement->ApplyStylesheet(*sheet);
        EXPECT_EQ(Declared(span), test.Applies ? "margin-left: 1px" : "");
        const TTovikElement* after = span->GetElementAfter(false);
        // The ::after exists just when its rule applied, because it is that rule's content
        // declaration that makes the element.
        EXPECT_EQ(after != nullptr ? Content(after) : "none", test.Applies ? "'a'" : "none");
    }
}

// The cascade of one element: master sheet, presentational attributes, author and user sheets.
class TCascade : public testing::Test {
protected:
    TCascade() {
        TTovikHtmlTag* html = m_tree.Root("html");
        m_body = m_tree.Tag(html, "body");
        m_div =
            m_tree.Add(m_body, std::make_unique<TAlignedTag>(&m_tree.Doc), "div", {{"id", "d"}, {"align", "center"}});
        m_child = m_tree.Add(m_div, std::make_unique<TAlignedTag>(&m_tree.Doc), "div", {{"align", "right"}});
    }

    // The order of the calls is the order of sources in the cascade: master sheet, attributes,
    // author, user, so that the later one wins on equal importance. Rules reach only the elements
    // present at this moment, which is why tests add theirs first.
    void Build(std::string_view master, std::string_view author, std::string_view user) {
        m_master = MakeSheet(master);
        m_author = MakeSheet(author);
        m_user = MakeSheet(user);
        TTovikElement* root = m_tree.Doc.RootElement;
        root->ApplyStylesheet(*m_master);
        root->ParseAttributes();
        root->ApplyStylesheet(*m_author);
        root->ApplyStylesheet(*m_user);
    }

    TElementTree m_tree;
    TTovikHtmlTag* m_body;
    TAlignedTag* m_div;
    TAlignedTag* m_child;
    // Members rather than locals of Build, so that the sheets are still there when a test restyles
    // later.
    std::unique_ptr<TTovikStylesheet> m_master, m_author, m_user;
};

TEST_F(TCascade, ImportanceThenSourceThenSpecificity) {
    // margin-left goes 1px, 2px, 4px as the sources follow one another. text-align goes right,
    // center from the attribute, left from the author. margin-top keeps 3px because importance
    // beats the higher specificity of #d, and color ends green, the later of two important values.
    Build("div { color: red !important; margin-left: 1px; text-align: right; display: block }",
          "#d { margin-top: 5px } div { color: blue; margin-left: 2px; text-align: left }"
          " div { margin-top: 3px !important }",
          "div { margin-left: 4px; color: green !important }");
    EXPECT_EQ(Declared(m_div), "display: 1; text-align: 0; margin-top: 3px !important; margin-left: 4px; "
                               "color: #008000ff !important");
    EXPECT_EQ(m_div->Mappings, 1);
}

TEST_F(TCascade, ARestyleMapsOnlyTheElementsOwnAttributes) {
    Build("", "div { text-align: left } body:hover { color: red } #d:hover { color: blue }", "");
    EXPECT_EQ(Declared(m_div), "text-align: 0");
    EXPECT_EQ(Declared(m_child), "text-align: 0");
    EXPECT_FALSE(m_body->RequiresStylesUpdate());

    // The pointer comes over the body: the body restyles, and so does the whole subtree.
    EXPECT_TRUE(m_div->OnMouseOver());
    // Hovering m_div hovers its ancestors as well, so the rule on body:hover now matches.
    EXPECT_TRUE(m_body->RequiresStylesUpdate());
    m_body->RefreshStyles();
    EXPECT_EQ(Declared(m_body), "color: #ff0000ff");
    EXPECT_EQ(Declared(m_div), "text-align: 0; color: #0000ffff");
    EXPECT_EQ(Declared(m_child), "text-align: 0");
    // One mapping at load and one in the restyle. The child is reached through the body and
    // through m_div, yet counts 2; mapping the whole subtree again at every level would count
    // higher.
    EXPECT_EQ(m_div->Mappings, 2);
    EXPECT_EQ(m_child->Mappings, 2);
    EXPECT_FALSE(m_body->RequiresStylesUpdate());

    EXPECT_TRUE(m_div->OnMouseLeave());
    EXPECT_TRUE(m_body->RequiresStylesUpdate());
    m_body->RefreshStyles();
    EXPECT_EQ(Declared(m_div), "text-align: 0");
}

TEST_F(TCascade, AHoverRuleWaitsForTheHover) {
    TTovikHtmlTag* a = m_tree.Tag(m_body, "a");
    a->SetPseudoClass(tsid_link, true);
    Build("a:link { color: blue }", "a:link:hover { color: red }", "");
    EXPECT_EQ(Declared(a), "color: #0000ffff");
    // A rule that fits but for the missing hover is recorded with Used false, so the list has two
    // entries though one rule applies. The hover then needs no new ApplyStylesheet: RefreshStyles
    // brings the rule in.
    ASSERT_EQ(a->UsedSelectors()->size(), 2u);
    EXPECT_FALSE((*a->UsedSelectors())[1].Used);

    a->OnMouseOver();
    ASSERT_TRUE(a->RequiresStylesUpdate());
    a->RefreshStyles();
    EXPECT_EQ(Declared(a), "color: #ff0000ff");
}

TEST_F(TCascade, GeneratedElementsTakeTheirRules) {
    TGeneratedContent generated;
    TTovikHtmlTag* p = m_tree.Tag(m_body, "p");
    TTovikHtmlTag* q = m_tree.Tag(m_body, "q", {{"class", "none"}});
    TTovikHtmlTag* plain = m_tree.Tag(m_body, "span");
    // For q the more specific content: none cancels the ::before that the rule q::before asks for.
    // For plain there is nothing to cancel, and a content of none must not create an element
    // either.
    Build("",
          "::before, ::after { box-sizing: border-box } p::before { content: 'x' }"
          " q::before { content: 'y' } q.none::before { content: none } span::after { content: none }",
          "");
    // The ::before of p takes the rule of ::before alone as well as its own, and nothing is made
    // inside it; no rule of ::after alone makes an ::after, and a content of none removes or
    // prevents one.
    ASSERT_EQ(p->Children().size(), 1u);
    TTovikElement* before = p->Children().front();
    EXPECT_EQ(before->GetTag(), tsid__tag_before);
    EXPECT_EQ(Declared(before), "box-sizing: 1; content: \"'x'\"");
    EXPECT_TRUE(before->Children().empty());
    EXPECT_EQ(p->GetElementAfter(false), nullptr);
    EXPECT_EQ(q->GetElementBefore(false), nullptr);
    EXPECT_TRUE(plain->Children().empty());

    // A restyle keeps both, in the same order.
    p->RefreshStyles();
    // The pointer taken before the restyle is still in use: the generated element is updated in
    // place, not made anew.
    EXPECT_EQ(Declared(before), "box-sizing: 1; content: \"'x'\"");
    EXPECT_TRUE(before->Children().empty());
}

// The rules of a generated element come from its decorated element (p::before) and from the
// pseudo-element alone (::before, body ::before); together they follow the one cascade order:
// sheet, then specificity, then source order, at load and after every restyle.
TEST_F(TCascade, AGeneratedElementsRulesCascadeAlikeAtLoadAndAfterARestyle) {
    TGeneratedContent generated;
    TTovikHtmlTag* p = m_tree.Tag(m_body, "p");
    Build("",
          "p::before { content: 'x'; color: blue; margin-left: 2px; text-align: left } ::before { color: red }"
          " body ::before { margin-left: 1px } p:hover { color: green }",
          "::before { text-align: right }");
    TTovikElement* before = p->GetElementBefore(false);
    ASSERT_NE(before, nullptr);
    // The blue of p::before beats the later ::before, which has a lower specificity. body ::before
    // has the same specificity as p::before and comes later, so its margin of 1px wins. The user
    // sheet follows the author's and gives text-align: right, printed as 1.
    const std::string expected = "content: \"'x'\"; color: #0000ffff; margin-left: 1px; text-align: 1";
    EXPECT_EQ(Declared(before), expected);

    EXPECT_TRUE(p->OnMouseOver());
    ASSERT_TRUE(p->RequiresStylesUpdate());
    p->RefreshStyles();
    EXPECT_EQ(Declared(p), "color: #008000ff");
    EXPECT_EQ(Declared(before), expected);
    // Restyling p settles its generated element too, which must not be left asking for an update.
    EXPECT_FALSE(before->RequiresStylesUpdate());
}

TEST_F(TCascade, APseudoElementHoverRuleComesAndGoes) {
    TGeneratedContent generated;
    TTovikHtmlTag* a = m_tree.Tag(m_body, "a");
    Build("", "a::after { content: '' } a:hover::after { content: '>' }", "");
    TTovikElement* after = a->GetElementAfter(false);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Content(after), "''");
    EXPECT_FALSE(a->RequiresStylesUpdate());

    a->OnMouseOver();
    ASSERT_TRUE(a->RequiresStylesUpdate());
    a->RefreshStyles();
    // The same element is read before, during and after the hover; the restyle goes through a and
    // replaces the declarations of its ::after.
    EXPECT_EQ(Content(after), "'>'");
    EXPECT_FALSE(a->RequiresStylesUpdate());

    a->OnMouseLeave();
    ASSERT_TRUE(a->RequiresStylesUpdate());
    a->RefreshStyles();
    EXPECT_EQ(Content(after), "''");
}

TEST_F(TCascade, ARestyleMovesACounterByTheChangeOfItsReset) {
    TTovikHtmlTag* ol = m_tree.Tag(m_body, "ol");
    m_tree.Tag(ol, "li");
    m_tree.Tag(ol, "li");
    Build("", "ol { counter-reset: c 1 } ol:hover { counter-reset: c 5 } li { counter-increment: c }", "");
    const int32_t c = TovikId("c");
    // The reset starts c at 1 and the two li elements add 1 each, which gives 3. Under hover the
    // reset is 5, so the counter moves by 5 - 1 = 4 to 7. Counting the li steps a second time
    // would give 9.
    EXPECT_EQ(ol->Counters()->at(c), 3);

    ol->OnMouseOver();
    ASSERT_TRUE(ol->RequiresStylesUpdate());
    ol->RefreshStyles();
    EXPECT_EQ(ol->Counters()->at(c), 7);

    ol->OnMouseLeave();
    ol->RefreshStyles();
    EXPECT_EQ(ol->Counters()->at(c), 3);
}

TEST_F(TCascade, AClassWrittenTwiceAppliesItsRulesOnce) {
    TTovikHtmlTag* li = m_tree.Tag(m_body, "li", {{"class", "c c"}});
    Build("", ".c { counter-increment: n }", "");
    // With no counter-reset, the step creates n on the li's parent, the body. A value of 2 would
    // mean that the rule had been applied for each mention of the class.
    EXPECT_EQ(m_body->Counters()->at(TovikId("n")), 1);
    EXPECT_EQ(li->UsedSelectors()->size(), 1u);
}

TEST_F(TCascade, ManySiblingsKeepTheirPositionsAndCountersAsTheChildrenChange) {
    // 20,000 siblings, each asking for its position and stepping a counter: a walk over the earlier
    // siblings for every question took seconds here (minutes under the sanitizers). Every third
    // sibling is an li; space runs between them take no position.
    constexpr int kCount = 20000;
    TGeneratedContent generated;
    TTovikHtmlTag* ol = m_tree.Tag(m_body, "ol");
    std::vector<TTovikHtmlTag*> items;
    for (int i = 0; i < kCount; ++i) {
        const bool li = i % 3 == 0;
        // Item 9999 is an li, since 9999 is a multiple of 3, and its class r starts a second
        // counter named c.
        items.push_back(m_tree.Tag(ol, li ? "li" : "p", {{"class", i == 9999 ? "r" : ""}}));
        m_tree.Space(ol, " ");
    }
    Build("",
          "ol { counter-reset: c } li { counter-increment: c } .r { counter-reset: c }"
          " p:nth-child(2n+1) { margin-left: 1px } li:nth-last-of-type(2) { margin-top: 2px }"
          " p:nth-last-child(1) { margin-right: 3px } ol::before { content: 'x' }",
          "");
    // These are all p elements, no index being a multiple of 3. Item i has position i + 1, so the
    // odd positions of 2n+1 are the even indexes.
    for (int i : {1, 2, 4, 5, 19996, 19997, 19999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Declared(items[i]).find("margin-left") != std::string::npos, i % 2 == 0);
    }
    // The last two li elements are items 19995 and 19998, so the second from the end is 19995.
    // Item 19999 is a p and the last child.
    EXPECT_NE(Declared(items[19995]).find("margin-top: 2px"), std::string::npos);
    EXPECT_EQ(Declared(items[19998]).find("margin-top"), std::string::npos);
    EXPECT_NE(Declared(items[19999]).find("margin-right: 3px"), std::string::npos);
    // The li with the reset starts a counter of its own for the li after it.
    const int32_t c = TovikId("c");
    // The li elements up to and including item 9999 are 3,334 and step the counter of ol; item
    // 9999's own step still goes there. Its new counter takes the 3,333 li elements after it.
    // GetCounterValue reads the total as it stands now, so item 9996 gets 3334 and not its own
    // place in the list.
    EXPECT_EQ(ol->Counters()->at(c), 3334);
    EXPECT_EQ(items[9999]->Counters()->at(c), 3333);
    EXPECT_EQ(items.back()->GetCounterValue("c", ""), "3333");
    EXPECT_EQ(items[9998]->GetCounterValue("c", ""), "3334");
    EXPECT_EQ(items[9996]->GetCounterValue("c", ""), "3334");

    // A new first child (the ::before element stays first and takes no position) moves every
    // position by one, and the counters are found from the new indexes.
    EXPECT_FALSE(ol->IsNthChild(items[1], 2, 1, false, nullptr));
    ASSERT_TRUE(ol->InsertBefore(m_tree.Tag(nullptr, "li"), items[0]));
    // Item 1 has moved from position 2 to 3, which 2n+1 selects. The arguments after the element
    // are the step, the offset and whether to count by type: item 0 is now the second li.
    EXPECT_TRUE(ol->IsNthChild(items[1], 2, 1, false, nullptr));
    EXPECT_TRUE(ol->IsNthLastChild(items[kCount - 1], 0, 1, false, nullptr));
    EXPECT_TRUE(ol->IsNthChild(items[0], 0, 2, true, nullptr));
    EXPECT_FALSE(ol->IsOnlyChild(items[0], true));
    // The inserted li has had no sheet applied and so adds no step.
    EXPECT_EQ(items[9996]->GetCounterValue("c", ""), "3334");
    EXPECT_EQ(items.back()->GetCounterValue("c", ""), "3333");
    // A reset that goes away takes its scope with it.
    ol->RemoveChild(items[9999]);
    // With item 9999 gone, the last item finds the counter of ol, whose 3334 still includes the
    // step of the removed li.
    EXPECT_EQ(items.back()->GetCounterValue("c", ""), "3334");
}

// An element that counts how often a compound selector is tried on it. Past the budget every
// compound matches, which ends every search for a sibling at once: a run that would try each
// sibling again for every later one stops early instead of running away.
class TBudgetedTag : public TTovikHtmlTag {
public:
    // Keeps references, so both variables must outlive the matching, and a change the test makes
    // to budget takes effect at once.
    TBudgetedTag(TTovikDocument* document, int64_t& tries, const int64_t& budget)
        : TTovikHtmlTag(document), m_tries(tries), m_budget(budget) {}
    TTovikMatchResult SelectCompound(const TTovikCompoundSelector& compound, bool applyPseudo) override {
        // The try is counted before the comparison, so a tally above the budget tells the test
        // that the limit was passed.
        if (++m_tries > m_budget)
            return kTovikMatchMatched;
        return TTovikHtmlTag::SelectCompound(compound, applyPseudo);
    }

private:
    int64_t& m_tries;
    const int64_t& m_budget;
};

TEST_F(TCascade, SiblingSelectorsTryEachSiblingOncePerStylePass) {
    // 3,000 siblings under rules that look at earlier siblings and count positions of a selector:
    // trying every earlier sibling for each one took n squared tries (n cubed for the chain).
    constexpr int kCount = 3000;
    // Allows 30 tries for each of the 3,000 items, 90,000 in all, where n squared would be 9
    // million.
    int64_t budget = 30 * int64_t{kCount};
    int64_t tries = 0;
    TTovikHtmlTag* ul = m_tree.Tag(m_body, "ul");
    std::vector<TTovikHtmlTag*> items;
    for (int i = 0; i < kCount; ++i) {
        // The class k is on each third item and r on item 5 alone. No item has the class q, so the
        // first rule looks for a sibling that does not exist.
        const std::string classes = std::string(i % 3 == 0 ? "k" : "") + (i == 5 ? " r" : "");
        items.push_back(
            m_tree.Add(ul, std::make_unique<TBudgetedTag>(&m_tree.Doc, tries, budget), "li", {{"class", classes}}));
        m_tree.Space(ul, " ");
    }
    Build("",
          ".q ~ li { margin-left: 1px } .r ~ li ~ li { margin-top: 2px }"
          " li:nth-child(2n+1 of .k) { margin-right: 3px } li:nth-last-child(2 of .k) { margin-bottom: 4px }"
          " li:hover ~ li { padding-left: 5px }",
          "");
    // Past the budget compounds match by default, and the declarations checked below would mean
    // nothing. The budget is then lifted so that the later restyles match for real.
    EXPECT_LE(tries, budget);
    budget = INT64_MAX;
    // Item 5 has the class r, item 6 is the first li after it and item 7 the first li after that,
    // so margin-top begins at 7. The odd ones among the .k items are the multiples of 6: 12 / 3 =
    // 4 makes item 12 the fifth.
    struct TCase {
        int item;
        const char* declared;
    };
    // .k is on items 0, 3, 6, ...: item 3k is the (k+1)th of them, the next to last one is 2994.
    const TCase cases[] = {
        {0, "margin-right: 3px"},
        {3, ""},
        {5, ""},
        {6, "margin-right: 3px"},
        {7, "margin-top: 2px"},
        {9, "margin-top: 2px"},
        {12, "margin-top: 2px; margin-right: 3px"},
        {2994, "margin-top: 2px; margin-right: 3px; margin-bottom: 4px"},
        {2997, "margin-top: 2px"},
        {2999, "margin-top: 2px"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Declared(items[c.item]), c.declared);
    }

    // A restyle after a change of state searches the siblings as they are now.
    EXPECT_TRUE(items[2997]->OnMouseOver());
    // Restyles the item before the hovered one, the hovered one and those after it. The rule
    // li:hover ~ li must reach the later siblings, but neither the hovered item nor an earlier
    // one.
    for (int i = 2996; i < kCount; ++i)
        items[i]->RefreshStyles();
    EXPECT_EQ(Declared(items[2998]), "margin-top: 2px; padding-left: 5px");
    EXPECT_EQ(Declared(items[2997]), "margin-top: 2px");
    EXPECT_EQ(Declared(items[2996]), "margin-top: 2px");
}

TEST_F(TCascade, ElementsMatchingTheSameRulesShareOneUsedSelectorList) {
    // 300 rules that all match 300 elements: one record per pair would hold 90,000 records; the
    // elements share one list of 301 (the rules and the hover rule, not applied).
    std::vector<TTovikHtmlTag*> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(m_tree.Tag(m_body, "p"));
    std::string rules = "p:hover { color: red }";
    for (int i = 0; i < 300; ++i)
        rules += " p { margin-left: " + std::to_string(i) + "px }";
    Build("", rules, "");
    const TTovikUsedSelectorList* shared = items.front()->UsedSelectors();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->size(), 301u);
    for (const TTovikHtmlTag* item : items)
        EXPECT_EQ(item->UsedSelectors(), shared);
    // Leaves room for a few lists of other elements, but not for one list per item.
    EXPECT_LE(m_tree.Doc.UsedSelectorPool.size(), 8u);

    // A restyle gives the hovered element a list of its own and leaves the others theirs.
    items[7]->OnMouseOver();
    ASSERT_TRUE(items[7]->RequiresStylesUpdate());
    items[7]->RefreshStyles();
    EXPECT_NE(items[7]->UsedSelectors(), shared);
    EXPECT_EQ(items[8]->UsedSelectors(), shared);
    // The compound of p:hover has entries in Attrs and that of a plain p has none, which is how
    // the lambdas pick out the hover record. It is used in the new list and still unused in the
    // shared one.
    EXPECT_TRUE(std::any_of(
        items[7]->UsedSelectors()->begin(), items[7]->UsedSelectors()->end(),
        [](const TTovikUsedSelector& used) { return used.Used && !used.Selector->Compound->Attrs.empty(); }));
    EXPECT_FALSE(std::any_of(shared->begin(), shared->end(), [](const TTovikUsedSelector& used) {
        return used.Used && !used.Selector->Compound->Attrs.empty();
    }));
    items[7]->OnMouseLeave();
    items[7]->RefreshStyles();
    // Back in its old state the element must get the very list the others share, not keep an equal
    // copy.
    EXPECT_EQ(items[7]->UsedSelectors(), shared);
}

TEST(TTovikHtmlTag, CounterPropertiesReadNamesAndIntegers) {
    struct TCase {
        const char* declarations;
        const char* counters; // name=value, sorted by name
    };
    // Integers that are too large are clamped: 99999999999 becomes 2147483647, and an increment of
    // 5 leaves that value where it is. 1.5 is no integer and is read as the name of another
    // counter, starting at 0. A name repeated in counter-increment steps each time: 2 + 3 = 5.
    const TCase cases[] = {
        {"counter-reset: a", "a=0"},
        {"counter-reset: a 3 b", "a=3 b=0"},
        {"counter-reset: a -2 b +4", "a=-2 b=4"},
        {"counter-reset: a 99999999999", "a=2147483647"},
        {"counter-reset: a 1.5", "1.5=0 a=0"},
        {"counter-increment: a", "a=1"},
        {"counter-increment: a 2 a 3", "a=5"},
        {"counter-reset: a 2147483647; counter-increment: a 5", "a=2147483647"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.declarations);
        TElementTree tree;
        TTovikHtmlTag* root = tree.Root("div");
        TTovikStyle block;
        block.Add(c.declarations, "");
        // Applies the block straight to the element, with no sheet or selector. The element has no
        // parent and holds the counters itself.
        root->AddStyle(block);
        std::map<std::string, int32_t> sorted;
        if (root->Counters() != nullptr)
            for (const auto& [name, value] : *root->Counters())
                sorted[TovikStr(name)] = value;
        std::string counters;
        for (const auto& [name, value] : sorted)
            counters += (counters.empty() ? "" : " ") + name + "=" + std::to_string(value);
        EXPECT_EQ(counters, c.counters);
    }
}

TEST(TTovikHtmlTag, MouseStateAndClicksRunUpTheAncestors) {
    TFakeContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* html = tree.Root("html");
    TTovikHtmlTag* body = tree.Tag(html, "body");
    TTovikHtmlTag* div = tree.Tag(body, "div");
    TTovikHtmlTag* span = tree.Tag(div, "span");
    TTovikElText* text = tree.Text(span, "click");

    // The text node passes the press on to its ancestors. The result tells whether some state
    // changed, so a second press on an element that is already active gives false.
    EXPECT_TRUE(text->OnLButtonDown());
    for (const TTovikHtmlTag* element : {html, body, div, span})
        EXPECT_TRUE(ListContainsInt(element->PseudoClasses(), tsid_active));
    EXPECT_FALSE(span->OnLButtonDown());

    // Nobody handles the click: it reaches every ancestor but the root.
    EXPECT_TRUE(text->OnLButtonUp(true));
    EXPECT_EQ(container.ElementClicks, (std::vector<const TTovikElement*>{span, div, body}));
    EXPECT_TRUE(html->PseudoClasses().empty());

    container.ElementClicks.clear();
    // From now on div counts as having handled the click, so the body is no longer asked.
    container.HandledClicks.insert(div);
    span->OnClick();
    EXPECT_EQ(container.ElementClicks, (std::vector<const TTovikElement*>{span, div}));
    container.ElementClicks.clear();
    html->OnClick();
    EXPECT_TRUE(container.ElementClicks.empty());

    EXPECT_TRUE(span->OnMouseOver());
    EXPECT_FALSE(div->OnMouseOver());
    span->OnLButtonDown();
    // Leaving div clears hover and active from it and from its ancestors. The walk does not go
    // down, so span keeps both.
    EXPECT_TRUE(div->OnMouseLeave());
    EXPECT_TRUE(html->PseudoClasses().empty());
    EXPECT_EQ(span->PseudoClasses(), (std::vector<int32_t>{tsid_hover, tsid_active}));

    // Focus brings focus-within to the element and its ancestors.
    EXPECT_TRUE(div->SetPseudoClass(tsid_focus, true));
    EXPECT_FALSE(div->SetPseudoClass(tsid_focus, true));
    EXPECT_TRUE(ListContainsInt(html->PseudoClasses(), tsid_focus_within));
    EXPECT_FALSE(ListContainsInt(span->PseudoClasses(), tsid_focus_within));
    EXPECT_TRUE(div->SetPseudoClass(tsid_focus, false));
    EXPECT_TRUE(html->PseudoClasses().empty());
}

TEST(TTovikHtmlTag, ChildListsTextAndTheirOwner) {
    TElementTree tree;
    TTovikHtmlTag* root = tree.Root("div");
    TTovikHtmlTag* a = tree.Tag(root, "a");
    TTovikHtmlTag* b = tree.Tag(nullptr, "b");
    TTovikHtmlTag* stray = tree.Tag(nullptr, "i");
    // Two refused inserts: stray is no child of root, and the second call has nothing to insert.
    // The list checked below shows that neither left a trace.
    EXPECT_FALSE(root->InsertBefore(b, stray));
    EXPECT_FALSE(root->InsertBefore(nullptr, a));
    EXPECT_TRUE(root->InsertBefore(b, a));
    EXPECT_EQ(root->Children(), (TTovikElementList{b, a}));
    EXPECT_EQ(b->Parent(), root);
    EXPECT_EQ(root->ChildIndex(a), 1);
    EXPECT_EQ(root->ChildIndex(stray), -1);
    EXPECT_TRUE(root->RemoveChild(b));
    EXPECT_FALSE(root->RemoveChild(b));
    EXPECT_EQ(b->Parent(), nullptr);
    // The argument is the supposed ancestor: the call asks whether root lies above a.
    EXPECT_TRUE(a->IsAncestor(root));
    EXPECT_FALSE(root->IsAncestor(a));

    tree.Text(a, "one ");
    tree.Text(tree.Tag(a, "em"), "two");
    EXPECT_EQ(root->GetTextContent(), "one two");

    // Clearing a subtree frees it through the document; new text replaces it.
    const std::size_t registered = tree.Doc.Elements.size();
    // This is the em element, about to be freed. The document has to forget it, or HoveredElement
    // would point to freed memory.
    tree.Doc.HoveredElement = a->Children().back();
    a->SetTextContent("three");
    // Freed are the first text, the em and the text inside it, while the new text adds one: 3 - 1
    // = 2. Clearing with an empty text adds none, which makes it 3 in the end.
    EXPECT_EQ(tree.Doc.Elements.size(), registered - 2);
    EXPECT_EQ(tree.Doc.HoveredElement, nullptr);
    ASSERT_EQ(a->Children().size(), 1u);
    EXPECT_EQ(a->Children().front()->DumpGetName(), "text: \"three\"");
    a->SetTextContent("");
    EXPECT_TRUE(a->Children().empty());
    EXPECT_EQ(tree.Doc.Elements.size(), registered - 3);
}

} // namespace
