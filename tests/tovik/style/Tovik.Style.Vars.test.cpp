// var() substitution through a small element tree, its limits and base URLs, free texts, and
// deferred calc() values resolved against a calc context.
#include "Tovik.Style.h"

#include "FakeStyleTree.h"
#include "StyleDump.h"
#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

namespace {

// The custom properties that every case can reach from its element's parent.
constexpr const char* kRootDeclarations = "--w: 10px; --m: 1px  2px; --b: 1px solid; --d: 4 2; --e: 2em; "
                                          "--cycle-a: var(--cycle-b); --cycle-b: var(--cycle-a); "
                                          "--img: url(a.png); --none: none";

class VarSubstitution : public testing::Test {
protected:
    VarSubstitution() : m_root(m_tree.Element(nullptr, kRootDeclarations, "root/")) { m_root->Style.SubstVars(m_root); }

    // An element under the root with the declarations (base URL "page/"), substituted.
    TFakeStyleNode* Element(std::string_view declarations) {
        TFakeStyleNode* element = m_tree.Element(m_root, declarations, "page/");
        element->Style.SubstVars(element);
        return element;
    }

    std::string Substituted(std::string_view declarations) { return TovikStyleDump(Element(declarations)->Style); }

    std::string Resolve(std::string_view text) { return TovikResolveCssVars(text, m_tree.Element(m_root)); }

    TFakeStyleTree m_tree;
    TFakeStyleNode* m_root;
};

struct TSubstCase {
    const char* Declarations;
    const char* Stored;
};

// clang-format off
const TSubstCase kSubstCases[] = {
    // The element's own custom property, else the nearest ancestor's.
    {"width: var(--w)", "width: 10px"},
    {"--w: 20px; width: var(--w)", "--w: tokens(20px) @page/; width: 20px"},
    {"--w: inherit; width: var(--w)", "--w: inherit; width: 10px"},
    {"width: var(--w) !important", "width: 10px !important"},
    // Fallbacks, nested ones too; a missing property without one leaves the value waiting.
    {"width: var(--missing, 5px)", "width: 5px"},
    {"width: var(--missing, var(--gone, var(--w)))", "width: 10px"},
    {"width: var(--missing)", "width: tokens(var(--missing)) var @page/"},
    {"width: var(--missing,)", "width: tokens() var @page/"},
    {"width: var(w)", "width: tokens(var(w)) var @page/"},
    // Cycles, also of a property with itself, are not rescued by a fallback.
    {"width: var(--cycle-a, 5px)", "width: tokens(var(--cycle-a , 5px)) var @page/"},
    {"--self: var(--self, 1px); width: var(--self, 3px)",
     "--self: tokens(var(--self, 1px)) var @page/; width: tokens(var(--self , 3px)) var @page/"},
    // A shorthand's waiting value stays next to its longhands, which keep the waiting value's place
    // in the cascade: a longhand declared after it still wins.
    {"margin: var(--m)", "margin: tokens(1px 2px) var @page/; margin-top: 1px; margin-right: 2px; "
                         "margin-bottom: 1px; margin-left: 2px"},
    {"margin: var(--m); margin-left: 9px", "margin: tokens(1px 2px) var @page/; margin-top: 1px; "
                                           "margin-right: 2px; margin-bottom: 1px; margin-left: 9px"},
    // A substituted value that the property does not accept stores nothing.
    {"color: var(--w)", "color: tokens(10px) var @page/"},
    // Custom properties keep their whitespace, also what they take in, and var() skips the
    // whitespace around its name and comma.
    {"--x: var( --w ); --y: var(--missing , 4px  5px); --z: var(--m) 3px",
     "--x: tokens(10px) @page/; --y: tokens(4px  5px) @page/; --z: tokens(1px  2px 3px) @page/"},
    // A substituted calc() with relative units waits for a calc context, or is dropped when it would
    // not parse with one.
    {"width: calc(var(--e) + 1px)", "width: tokens(calc(2em + 1px)) calc @page/"},
    {"width: calc(var(--e) + 1deg)", "width: tokens(calc(2em + 1deg)) var @page/"},
};
// clang-format on

TEST_F(VarSubstitution, SubstitutesThroughTheTree) {
    for (const TSubstCase& c : kSubstCases)
        EXPECT_EQ(Substituted(c.Declarations), c.Stored) << c.Declarations;
}

TEST_F(VarSubstitution, LookupStopsAtTheFirstNodeThatIsNoHtmlElement) {
    const int32_t w = TovikId("--w");
    const TFakeStyleNode* child = m_tree.Element(m_root);
    // The stored list itself, not a copy.
    EXPECT_EQ(TovikGetCustomProperty(child, w), m_root->Style.GetProperty(w).Tokens.get());
    EXPECT_EQ(TovikGetCustomProperty(child, TovikId("--missing")), nullptr);

    const TFakeStyleNode* text = m_tree.Text(m_root);
    TFakeStyleNode* below = m_tree.Element(text, "width: var(--w, 3px)");
    EXPECT_EQ(TovikGetCustomProperty(below, w), nullptr);
    below->Style.SubstVars(below);
    EXPECT_EQ(TovikStyleDump(below->Style), "width: 3px");
    EXPECT_EQ(TovikResolveCssVars("var(--w)", text), "var(--w)");
    EXPECT_EQ(TovikResolveCssVars("var(--w)", nullptr), "var(--w)");
}

TEST_F(VarSubstitution, UrlsKeepTheBaseUrlOfTheirCustomProperty) {
    // The first custom property of a value that brings a URL sets the base URL, also through another
    // custom property; one without a URL leaves the declaration's own.
    EXPECT_EQ(Substituted("list-style-image: var(--img)"),
              "list-style-image: \"a.png\"; list-style-image-baseurl: \"root/\"");
    EXPECT_EQ(TovikStyleDumpValue(Element("--wrap: var(--img)")->Style.GetProperty(TovikId("--wrap"))),
              "tokens(url(a.png)) @root/");
    EXPECT_EQ(Substituted("--own: url(b.png); list-style-image: var(--missing, var(--own))"),
              "--own: tokens(url(b.png)) @page/; list-style-image: \"b.png\"; list-style-image-baseurl: \"page/\"");
    EXPECT_EQ(Substituted("list-style-image: var(--none)"),
              "list-style-image: \"\"; list-style-image-baseurl: \"page/\"");
}

TEST_F(VarSubstitution, FreeTextsKeepTheirWhitespace) {
    EXPECT_EQ(Resolve("4px VAR(--d) / var(--b)"), "4px 4 2 / 1px solid");
    EXPECT_EQ(Resolve("[var( --w )] var(--missing , a  b)!"), "[10px] a  b!");
    // A reference that cannot be substituted stops the references after it in its list, but not
    // those of the lists around it.
    EXPECT_EQ(Resolve("f(var(--missing) var(--w)) var(--w) var(--cycle-a) var(--w)"),
              "f(var(--missing) var(--w)) 10px var(--cycle-a) var(--w)");
    // Without "var(" the text comes back byte for byte, comments and escapes included.
    for (const char* text : {"a  /* c */\tb", "var (--w)", "\\76 ar(--w)", ""})
        EXPECT_EQ(Resolve(text), text);
}

// Sizes around the budget of 65,536 tokens copied in per run: two references to a value of 32,768
// tokens fit it exactly; the second reference to a longer one fails and stays.
TEST_F(VarSubstitution, TokenBudget) {
    for (const int commas : {1, 2}) {
        std::string value;
        for (int i = 0; i < 16384; ++i)
            value += i == 0 ? "x" : " x"; // 32,767 tokens
        value.append(commas, ',');
        TFakeStyleNode* element = m_tree.Element(m_root, "--big: " + value);
        const std::string resolved = TovikResolveCssVars("var(--big)var(--big)", element);
        EXPECT_EQ(resolved, commas == 1 ? value + value : value + "var(--big)") << commas;
    }
}

// A value is substituted only when its lists nest at most 256 deep where it lands: 253 levels of
// its own inside 3 or 4 of the text's.
TEST_F(VarSubstitution, NestingDepthOfSubstitutedLists) {
    const std::string deep = std::string(253, '(') + "x" + std::string(253, ')');
    TFakeStyleNode* element = m_tree.Element(m_root, "--deep: " + deep);
    EXPECT_EQ(TovikResolveCssVars("(((var(--deep))))", element), "(((" + deep + ")))");
    EXPECT_EQ(TovikResolveCssVars("((((var(--deep)))))", element), "((((var(--deep)))))");
}

// At most 256 expansions inside each other: a chain --v0 -> --v1 -> ... of 256 properties resolves,
// one of 257 does not.
TEST_F(VarSubstitution, ExpansionNesting) {
    for (const int length : {256, 257}) {
        std::string declarations;
        for (int i = 0; i + 1 < length; ++i)
            declarations += "--v" + std::to_string(i) + ": var(--v" + std::to_string(i + 1) + ");";
        declarations += "--v" + std::to_string(length - 1) + ": x";
        const TFakeStyleNode* chain = m_tree.Element(nullptr, declarations);
        EXPECT_EQ(TovikResolveCssVars("var(--v0)", m_tree.Element(chain)), length == 256 ? "x" : "var(--v0)") << length;
    }
}

const TCalcContext kContext{16, 10, 8, 7, 800, 600};

TEST(DeferredCalc, ResolvesAgainstTheContextInItsPlaceInTheCascade) {
    TTovikStyle style;
    style.Add("margin: calc(1em + 2px); margin-left: 1px; font-size: calc(2em); width: min(50vw, 100px) !important; "
              "width: 3px",
              "");
    EXPECT_EQ(TovikStyleDump(style),
              "margin: tokens(calc(1em + 2px)) calc; margin-left: 1px; "
              "font-size: tokens(calc(2em)) calc; width: tokens(min(50vw , 100px)) calc !important");

    // One property on its own: font-size is resolved before the others, against the parent's font.
    style.ResolveCalcForKey(tsid_font_size, {10, 10, 0, 0, 800, 600});
    EXPECT_EQ(TovikStyleDumpValue(style.GetProperty(tsid_font_size)), "20px");
    EXPECT_EQ(style.GetProperty(tsid_margin_top).Kind, pkInvalid);

    style.ResolveCalc(kContext);
    EXPECT_EQ(CurrentCalcContext, nullptr);
    EXPECT_EQ(TovikStyleDump(style), "margin: tokens(calc(1em + 2px)) calc; margin-top: 18px; margin-right: 18px; "
                                     "margin-bottom: 18px; margin-left: 1px; font-size: 20px; "
                                     "width: min(100px + 0%) !important");
}

TEST(DeferredCalc, ContextScopesRestoreTheContextBefore) {
    TTovikStyle style;
    style.Add("width: calc(1em)", "");
    const TCalcContextScope outer(kContext);
    {
        const TCalcContextScope inner({1, 1, 1, 1, 1, 1});
        EXPECT_EQ(CurrentCalcContext->Em, 1);
        style.ResolveCalc({2, 2, 2, 2, 2, 2});
        EXPECT_EQ(CurrentCalcContext->Em, 1);
    }
    EXPECT_EQ(CurrentCalcContext->Em, 16);
    EXPECT_EQ(TovikStyleDump(style), "width: 2px");
}

} // namespace
