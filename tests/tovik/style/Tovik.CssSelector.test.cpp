/*
 * Pins how selector text becomes linked selectors and how these are weighed and put in cascade
 * order. The parser takes grouped tokens and gives one chain per list entry, starting at the
 * rightmost compound and linked leftwards through Left. CalcSpecificity must run on a parsed chain
 * before its Specificity is read, and it also fills in the parts to the left and the argument
 * selectors. Sorting and merging compare that specificity first and Order second. Their tests set
 * both keys by hand and need no parser.
 */
#include "Tovik.CssSelector.h"

#include "CssSelectorDump.h"
#include "Tovik.CssParser.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The defaults mean a strict list outside quirks mode. Functions have to be grouped first, since
// the arguments of :is() and the like are read from the function token's children. The token list
// ends with this call, so the selectors must not refer to it.
TTovikCssSelectorList Parse(std::string_view text, TTovikSelectorParseOptions options = 0,
                            TTovikDocumentMode mode = tdmNoQuirks) {
    return TovikParseSelectorList(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize), options, mode);
}

// One text with the options and document mode it is parsed under; rows that leave these out use
// the strict defaults.
struct TListCase {
    const char* text;
    const char* expected; // the dumped list; empty for an empty list
    TTovikSelectorParseOptions options = 0;
    TTovikDocumentMode mode = tdmNoQuirks;
};

TEST(TovikParseSelectorList, ValidityOfListsAndSelectors) {
    // The dump shows the stored form, not the input: "odd" appears as 2,1, a single-colon :before
    // as ::before, :focus-visible as :focus, and an attribute compared without case gets an "i".
    // Arguments of :is(), :where() and "of" drop bad entries and may end up empty, while one bad
    // entry in :not() makes the whole selector invalid. Quirks mode lower-cases classes and ids
    // inside arguments too. An unclosed function runs to the end of the text.
    const TListCase cases[] = {
        // Lists: one bad entry empties a strict list; a forgiving one drops it.
        {"a, b", "a, b"},
        {"a, 1b", ""},
        {"a, 1b", "a", kTovikSelectorForgiving},
        {"a,,b", ""},
        {"a,,b", "a, b", kTovikSelectorForgiving},
        {"", ""},
        {" , ", ""},
        {"a,", ""},
        // Combinators and the white space around them.
        {"div > p", "div > p"},
        {"div p", "div p"},
        {"div>p+q~r s", "div > p + q ~ r s"},
        {"  div  \n", "div"},
        {"div >", ""},
        {"div ~ ", ""},
        {"> p", ""},
        {"a > > b", ""},
        {"a!", ""},
        {"a !", ""},
        // Type selectors: case folded, namespace prefixes accepted and dropped.
        {"DIV", "div"},
        {"*", "*"},
        {"svg|a, *|a, |a, *|*", "a, a, a, *"},
        {"a|", ""},
        {"a| b", ""},
        // Classes and ids keep their case outside quirks mode.
        {".Foo#Bar", ".Foo#Bar"},
        {".Foo#Bar", ".foo#bar", 0, tdmQuirks},
        {".Foo#Bar", ".Foo#Bar", 0, tdmLimitedQuirks},
        {":not(.Foo):nth-child(odd of #Bar)", ":not(.foo):nth-child(2,1 of #bar)", 0, tdmQuirks},
        {"#1a", ""},
        {".1a", ""},
        {". a", ""},
        {"#\\31 a", "#1a"},
        // Attribute selectors.
        {"[a]", "[a]"},
        {"[a|=en]", "[a|=\"en\"]"},
        {"[lang|=\"en\"]", "[lang|=\"en\" i]"},
        {"[ a ~= 'x' ]", "[a~=\"x\"]"},
        {"[a^=x][a$=y][a*=z]", "[a^=\"x\"][a$=\"y\"][a*=\"z\"]"},
        {"[*|a=x], [|a=x], [svg|a=x]", "[a=\"x\"], [a=\"x\"], [a=\"x\"]"},
        {"[a=b c]", ""},
        {"[a=]", ""},
        {"[a=1]", ""},
        {"[a b]", ""},
        {"[]", ""},
        {"[a ! = b]", ""},
        {"[a=b i s]", ""},
        // Pseudo-classes.
        {":any-link, :focus-visible", ":link, :focus"},
        {"a:HOVER:Focus-Within", "a:hover:focus-within"},
        {":only-of-type:target-within:local-link:scope", ":only-of-type:target-within:local-link:scope"},
        {":foo", ""},
        {":has(a)", ""},
        {"a:", ""},
        {":lang(en)", ":lang(en)"},
        {":lang(de-CH, fr)", ":lang(de-CH, fr)"},
        // Functional pseudo-classes with selector arguments.
        {":is(.a, :foo)", ":is(.a)"},
        {":is(.a, ::before)", ":is(.a)"},
        {":is(:foo)", ":is()"},
        {":is()", ":is()"},
        {":where(#a, b c)", ":where(#a, b c)"},
        {":not(.a, #b)", ":not(.a, #b)"},
        {":not(.a, ::before)", ""},
        {":not(.a, :foo)", ""},
        {":not()", ""},
        {":not(:is(.a) > b)", ":not(:is(.a) > b)"},
        {":nth-child(2n of .a, .b)", ":nth-child(2,0 of .a, .b)"},
        {":nth-last-child(odd of .a, :foo, ::after)", ":nth-last-child(2,1 of .a)"},
        {":nth-child(2n+1 of)", ":nth-child(2,1 of )"},
        {":nth-of-type(2n of .a)", ""},
        {":nth-last-of-type(-n+3)", ":nth-last-of-type(-1,3)"},
        {":nth-child(x)", ""},
        {":frob(x)", ""},
        {"a:is(.b", "a:is(.b)"},
        // Pseudo-elements, and only pseudo-classes after them.
        {"p::before, p:before, p::BEFORE, p:AFTER", "p::before, p::before, p::before, p::after"},
        {"p::before:hover", "p::before:hover"},
        {"::after", "::after"},
        {"p::before.x", ""},
        {"p::before[a]", ""},
        {"p::first-line", ""},
        {"p:::before", ""},
        {"a, p::before", "a", kTovikSelectorNoPseudoElements | kTovikSelectorForgiving},
        // A pseudo-element is not limited to the last compound.
        {"p::before a", "p::before a"},
    };
    // Options and mode go into the trace because the same text appears in several rows with
    // different results.
    for (const TListCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " options " + std::to_string(c.options) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(TovikSelectorListDump(Parse(c.text, c.options, c.mode)), c.expected);
    }
}

TEST(TovikParseSelectorList, ChainIsStoredRightToLeft) {
    const TTovikCssSelectorList list = Parse("div > p");
    ASSERT_EQ(list.size(), 1u);
    // The list entry is the rightmost compound, p, and div is reached from it through Left.
    const TTovikCssSelector& p = *list[0];
    EXPECT_EQ(p.Compound->Tag, tsid_p);
    // Combinators are stored as character codes: 62 is ">", 32 a space, 43 "+" and 126 "~". The
    // value sits on the right-hand part and says how it relates to Left.
    EXPECT_EQ(p.Combinator, 62);
    ASSERT_TRUE(p.Left);
    EXPECT_EQ(p.Left->Compound->Tag, tsid_div);
    EXPECT_FALSE(p.Left->Left);
    // The leftmost part has nothing to combine with and still holds the code of a space, so the
    // end of a chain is told by an empty Left, not by the combinator.
    EXPECT_EQ(p.Left->Combinator, 32);
    // Parsing alone ties a selector to no style and no media list.
    EXPECT_EQ(p.Style, nullptr);
    EXPECT_EQ(p.MediaList, nullptr);
    EXPECT_EQ(Parse("div p")[0]->Combinator, 32);
    EXPECT_EQ(Parse("a + b")[0]->Combinator, 43);
    EXPECT_EQ(Parse("a ~ b")[0]->Combinator, 126);
}

TEST(TovikParseSelectorList, NamesAreInternedByTheirCaseRules) {
    // Classes, ids, attributes, pseudo-classes and pseudo-elements share one array in the order
    // written, so the indexes below follow the text. Class and id names are looked up with their
    // case kept, the other names in folded form.
    const TTovikCssSelectorList list = Parse(".Foo#Bar[DATA-X]:HOVER::BEFORE");
    ASSERT_EQ(list.size(), 1u);
    const auto& attrs = list[0]->Compound->Attrs;
    ASSERT_EQ(attrs.size(), 5u);
    EXPECT_EQ(attrs[0]->Name, TovikIdCS("Foo"));
    EXPECT_NE(attrs[0]->Name, TovikIdCS("foo"));
    EXPECT_EQ(attrs[1]->Name, TovikIdCS("Bar"));
    EXPECT_EQ(attrs[2]->Name, TovikId("data-x"));
    EXPECT_EQ(attrs[3]->Name, tsid_hover);
    EXPECT_EQ(attrs[4]->Name, tsid_before);
    // :where() is stored under the name of :is(). The two still differ elsewhere, as the dump and
    // the specificity of 0 for :where() show.
    EXPECT_EQ(Parse(":where(a)")[0]->Compound->Attrs[0]->Name, tsid_is);

    const TTovikCssSelectorList quirks = Parse(".Foo", 0, tdmQuirks);
    // In quirks mode the name is lower-cased before it is looked up, so .Foo and .foo end up with
    // the same id.
    EXPECT_EQ(quirks[0]->Compound->Attrs[0]->Name, TovikIdCS("foo"));
}

struct TAttributeCase {
    const char* text;
    const char* value;
    bool caseInsensitive;
};

TEST(TovikParseSelectorList, AttributeValueCase) {
    // Value is expected lower-cased exactly where the comparison ignores case, so "[type=Text]"
    // would hold "text" and "[type=Text s]" keeps "Text". Attribute names are folded first, which
    // is why TYPE finds its place in the list.
    const TAttributeCase cases[] = {
        // Attributes of the HTML list compare without case unless the selector says "s".
        {"[TYPE=Text]", "text", true},
        {"[type=Text s]", "Text", false},
        {"[type=Text S]", "Text", false},
        {"[hreflang=EN]", "en", true},
        {"[accept-charset=UTF-8]", "utf-8", true},
        {"[vlink=Red]", "red", true},
        {"[http-equiv=Refresh]", "refresh", true},
        // Every other attribute compares as written unless the selector says "i".
        {"[data-x=Text]", "Text", false},
        {"[data-x=Text i]", "text", true},
        {"[data-x='Text' I]", "text", true},
        {"[href=A]", "A", false},
        {"[class=A]", "A", false},
        {"[id=A]", "A", false},
        {"[title=A]", "A", false},
        {"[a=\"\"]", "", false},
    };
    for (const TAttributeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TTovikCssSelectorList list = Parse(c.text);
        ASSERT_EQ(list.size(), 1u);
        // With at(), a missing entry throws and fails the test instead of reading past the end.
        const TTovikAttrSelector& attr = *list[0]->Compound->Attrs.at(0);
        EXPECT_EQ(attr.SelectType, astAttribute);
        EXPECT_EQ(attr.Matcher, '=');
        EXPECT_EQ(attr.Value, c.value);
        EXPECT_EQ(attr.CaseInsensitive, c.caseInsensitive);
    }
    // A matcher of 0 means that the attribute just has to be present, with no value compared.
    const TTovikCssSelectorList present = Parse("[a]");
    EXPECT_EQ(present[0]->Compound->Attrs[0]->Matcher, 0);
}

// The a and b of a row are compared only when valid is true.
struct TAnBCase {
    const char* argument;
    bool valid;
    int32_t a;
    int32_t b;
};

TEST(TovikParseSelectorList, AnBArguments) {
    // White space is allowed around a sign that follows n, as in "2n + 1" or "2n- 1", but not
    // between a leading sign and its number or n. Two signs in a row are refused. The coefficients
    // must fit 32 bits: one past the largest value is refused, not cut. The smallest is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal before the minus applies.
    const TAnBCase cases[] = {
        {"2n+1", true, 2, 1},
        {"odd", true, 2, 1},
        {"EVEN", true, 2, 0},
        {" odd ", true, 2, 1},
        {"-n+3", true, -1, 3},
        {"n", true, 1, 0},
        {"+n", true, 1, 0},
        {"-N", true, -1, 0},
        {"+5", true, 0, 5},
        {"-5", true, 0, -5},
        {"0", true, 0, 0},
        {"2n + 1", true, 2, 1},
        {"2n- 1", true, 2, -1},
        {"3n -2", true, 3, -2},
        {"-2147483648n+2147483647", true, -2147483647 - 1, 2147483647},
        {"2147483648", false, 0, 0},
        {"2 n", false, 0, 0},
        {"n+", false, 0, 0},
        {"n-", false, 0, 0},
        {"n+-1", false, 0, 0},
        {"+ 3", false, 0, 0},
        {"- n", false, 0, 0},
        {"1.5n", false, 0, 0},
        {"2n+1 foo", false, 0, 0},
        {"nn", false, 0, 0},
        {"oddd", false, 0, 0},
        {"", false, 0, 0},
    };
    // The four functions share the argument grammar, so the whole table runs through each of them.
    for (const char* function : {"nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type"})
        for (const TAnBCase& c : cases) {
            SCOPED_TRACE(std::string(function) + "(" + c.argument + ")");
            const TTovikCssSelectorList list = Parse(std::string(":") + function + "(" + c.argument + ")");
            // A bad argument empties the strict list, so valid rows give one selector and the
            // others none.
            ASSERT_EQ(list.size(), c.valid ? 1u : 0u);
            if (!c.valid)
                continue;
            const TTovikAttrSelector& nth = *list[0]->Compound->Attrs.at(0);
            EXPECT_EQ(TovikStr(nth.Name), function);
            EXPECT_EQ(nth.A, c.a);
            EXPECT_EQ(nth.B, c.b);
            // Without an "of" part no argument list is created, which differs from the empty list
            // that a bare "of" leaves.
            EXPECT_FALSE(nth.Selectors);
        }
}

TEST(HasSelector, SearchesTheChainNotTheArguments) {
    const TTovikCssSelectorList list = Parse("a.X > b::before, :is(.x) c");
    ASSERT_EQ(list.size(), 2u);
    // An empty name asks for a selector of that type whatever its name.
    EXPECT_TRUE(HasSelector(*list[0], astPseudoElement, ""));
    EXPECT_TRUE(HasSelector(*list[0], astPseudoElement, "BEFORE"));
    EXPECT_FALSE(HasSelector(*list[0], astPseudoElement, "after"));
    // The name is compared without case, so "x" finds .X, and the search follows Left past the
    // rightmost compound b.
    EXPECT_TRUE(HasSelector(*list[0], astClass, "x"));
    EXPECT_FALSE(HasSelector(*list[0], astId, ""));
    EXPECT_TRUE(HasSelector(*list[1], astPseudoClass, "is"));
    // The class x stands only inside the argument of :is(), and arguments are not searched.
    EXPECT_FALSE(HasSelector(*list[1], astClass, ""));
}

// Prints the counters in the order in which Compare ranks them, the most significant first.
std::string SpecificityText(const TTovikSelectorSpecificity& s) {
    return "(" + std::to_string(s.A) + ", " + std::to_string(s.B) + ", " + std::to_string(s.C) + ", " +
           std::to_string(s.D) + ")";
}

TEST(TTovikCssSelector, CalcSpecificity) {
    // The second counter takes ids, the third classes, attributes and pseudo-classes, the fourth
    // types and pseudo-elements. :is() and :not() add just their largest argument, :where() adds
    // nothing, and :nth-child() adds one plus its largest argument. In the long row, #main gives
    // 1; .x, .y and :hover give 3; html, body, div, p and ::after give 5. The largest argument is
    // not the one with the largest sum: one class in (0, 0, 1, 0) beats three types.
    const std::pair<const char*, const char*> cases[] = {
        {"div", "(0, 0, 0, 1)"},
        {"*", "(0, 0, 0, 0)"},
        {"#a.b", "(0, 1, 1, 0)"},
        {"ul li", "(0, 0, 0, 2)"},
        {"p::before", "(0, 0, 0, 2)"},
        {"[href]", "(0, 0, 1, 0)"},
        {"a:hover", "(0, 0, 1, 1)"},
        {"li:first-child", "(0, 0, 1, 1)"},
        {":checked", "(0, 0, 1, 0)"},
        {":lang(en)", "(0, 0, 1, 0)"},
        {":is(#a, .b)", "(0, 1, 0, 0)"},
        {":not(.a, #b)", "(0, 1, 0, 0)"},
        {":where(#a)", "(0, 0, 0, 0)"},
        {":where(:hover)", "(0, 0, 0, 0)"},
        {":is(:foo)", "(0, 0, 0, 0)"},
        {":nth-child(2n)", "(0, 0, 1, 0)"},
        {":nth-child(2n of .a)", "(0, 0, 2, 0)"},
        {":nth-child(2n of :where(#a))", "(0, 0, 1, 0)"},
        {":nth-of-type(2n)", "(0, 0, 1, 0)"},
        // An argument counts with its whole chain; the largest argument wins by counters in order.
        {":is(a b c, .x)", "(0, 0, 1, 0)"},
        {":is(a b c, d)", "(0, 0, 0, 3)"},
        {":not(:is(#a), :where(#b #c))", "(0, 1, 0, 0)"},
        {"html body > div#main.x.y:hover ~ p::after", "(0, 1, 3, 5)"},
        {"*|* > *", "(0, 0, 0, 0)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The list is not const because CalcSpecificity writes its result into the selectors.
        TTovikCssSelectorList list = Parse(text);
        ASSERT_EQ(list.size(), 1u);
        list[0]->CalcSpecificity();
        EXPECT_EQ(SpecificityText(list[0]->Specificity), expected);
    }

    // Every part counts itself and what lies to its left; argument selectors get theirs too.
    TTovikCssSelectorList list = Parse("ul.a li :is(#x .y, .z)");
    // From the left, ul.a gives (0, 0, 1, 1), li raises that to (0, 0, 1, 2), and the larger
    // argument, #x .y, adds (0, 1, 1, 0) to reach (0, 1, 2, 2).
    list[0]->CalcSpecificity();
    EXPECT_EQ(SpecificityText(list[0]->Specificity), "(0, 1, 2, 2)");
    EXPECT_EQ(SpecificityText(list[0]->Left->Specificity), "(0, 0, 1, 2)");
    EXPECT_EQ(SpecificityText(list[0]->Left->Left->Specificity), "(0, 0, 1, 1)");
    // The first argument is the chain #x .y, entered at .y, so its Left is #x with a single id.
    const TTovikCssSelector& argument = *(*list[0]->Compound->Attrs[0]->Selectors)[0];
    EXPECT_EQ(SpecificityText(argument.Specificity), "(0, 1, 1, 0)");
    EXPECT_EQ(SpecificityText(argument.Left->Specificity), "(0, 1, 0, 0)");
}

TEST(TTovikSelectorSpecificity, CompareCountersInOrder) {
    using S = TTovikSelectorSpecificity;
    EXPECT_EQ(S::Create(0, 1, 2, 3).Compare(S::Create(0, 1, 2, 3)), 0);
    EXPECT_GT(S::Create(1, 0, 0, 0).Compare(S::Create(0, 9, 9, 9)), 0);
    EXPECT_LT(S::Create(0, 0, 9, 9).Compare(S::Create(0, 1, 0, 0)), 0);
    // The result is the difference at the first counter that is not equal: 5 - 2 = 3. The later 1
    // against 7 is not looked at.
    EXPECT_EQ(S::Create(0, 0, 5, 1).Compare(S::Create(0, 0, 2, 7)), 3);
    EXPECT_EQ(S::Create(0, 0, 0, 1).Compare(S::Create(0, 0, 0, 4)), -3);
    // The difference is kept within 32 bits.
    EXPECT_LT(S::Create(-2147483647 - 1, 0, 0, 0).Compare(S::Create(2147483647, 0, 0, 0)), 0);
    EXPECT_GT(S::Create(2147483647, 0, 0, 0).Compare(S::Create(-1, 0, 0, 0)), 0);
    S sum = S::Create(0, 1, 2, 3);
    sum.Add(S::Create(1, 1, 1, 1));
    EXPECT_EQ(SpecificityText(sum), "(1, 2, 3, 4)");
}

// Makes a selector with nothing but its sort keys: two middle counters and the order. The other
// two counters stay 0, so b outranks c and c outranks order.
std::unique_ptr<TTovikCssSelector> Keyed(int32_t b, int32_t c, int32_t order) {
    auto selector = std::make_unique<TTovikCssSelector>();
    selector->Specificity = TTovikSelectorSpecificity::Create(0, b, c, 0);
    selector->Order = order;
    return selector;
}

// Reads the result back as order numbers, which identify the entries wherever a test gives them
// different orders.
std::vector<int32_t> Orders(const TTovikCssSelectorList& list) {
    std::vector<int32_t> orders;
    for (const auto& selector : list)
        orders.push_back(selector->Order);
    return orders;
}

TEST(TovikSortSelectorList, CascadeOrder) {
    TTovikCssSelectorList list;
    // The first entry has the lowest order but the highest specificity, so it has to move to the
    // end: specificity decides before order.
    list.push_back(Keyed(1, 0, 0));
    list.push_back(Keyed(0, 1, 1));
    list.push_back(Keyed(0, 1, 2));
    TovikSortSelectorList(list);
    EXPECT_EQ(Orders(list), (std::vector<int32_t>{1, 2, 0}));

    // Lower order first at equal specificity, whatever the input order.
    list.clear();
    for (int32_t order : {5, 3, 4, 0})
        list.push_back(Keyed(0, 0, order));
    TovikSortSelectorList(list);
    EXPECT_EQ(Orders(list), (std::vector<int32_t>{0, 3, 4, 5}));

    TTovikCssSelectorList none;
    TovikSortSelectorList(none);
    EXPECT_TRUE(none.empty());
    TTovikCssSelectorList one;
    one.push_back(Keyed(3, 3, 3));
    // The address is taken before sorting to show that a single entry is neither copied nor
    // replaced.
    TTovikCssSelector* only = one[0].get();
    TovikSortSelectorList(one);
    EXPECT_EQ(one[0].get(), only);
}

TEST(TovikSortSelectorList, StableAgainstAReferenceSortAndFreesNothing) {
    // Many equal keys (specificity and order both repeat), odd lengths that leave short runs at the
    // end; the sorted entries must be the very same objects in std::stable_sort's order.
    std::mt19937 random(7);
    // The small counts cover the shortest lists, and 16 and 17 an even split next to one with a
    // leftover entry.
    for (const std::size_t count : {2u, 3u, 5u, 16u, 17u, 100u, 1000u}) {
        SCOPED_TRACE(count);
        TTovikCssSelectorList owning;
        // The keys allow 2 * 3 * 4 = 24 combinations, so lists of 100 and 1000 are bound to
        // contain equal ones. The compiler may evaluate the three random calls in a different
        // order, which does no harm because the expected order is worked out from the same
        // entries.
        for (std::size_t i = 0; i < count; ++i)
            owning.push_back(Keyed(random() % 2, random() % 3, random() % 4));
        // Plain pointers into owning, which has to stay alive and in its first order until array
        // has been filled from it as well.
        TTovikCssSelectorArray expected;
        for (const auto& selector : owning)
            expected.push_back(selector.get());
        // The reference ranks by specificity, then by order, and std::stable_sort keeps entries
        // equal in both as they came.
        std::stable_sort(expected.begin(), expected.end(), [](const TTovikCssSelector* a, const TTovikCssSelector* b) {
            const int32_t order = a->Specificity.Compare(b->Specificity);
            return order < 0 || (order == 0 && a->Order < b->Order);
        });

        TTovikCssSelectorArray array;
        for (const auto& selector : owning)
            array.push_back(selector.get());
        TovikSortSelectorList(array);
        EXPECT_EQ(array, expected);

        // The owning list is sorted last, as this moves its entries. The selectors themselves stay
        // where they are in memory, so the pointers in expected remain valid.
        TovikSortSelectorList(owning);
        ASSERT_EQ(owning.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(owning[i].get(), expected[i]);
    }
}

TEST(TovikMergeSelectorRuns, GivesTheSortsOrderOfTheTwoRuns) {
    // Two runs, each sorted on its own (as the buckets of a sheet's index are), with keys that
    // repeat within and across the runs: merged, they are in the order the sort gives their
    // concatenation, the very same objects.
    std::mt19937 random(11);
    // The sizes cover an empty run on either side, two single entries, and runs of unequal length
    // in both directions.
    for (const auto& [first, second] : std::vector<std::pair<std::size_t, std::size_t>>{
             {0, 3}, {3, 0}, {1, 1}, {5, 2}, {2, 9}, {40, 33}, {257, 100}}) {
        SCOPED_TRACE(std::to_string(first) + " + " + std::to_string(second));
        TTovikCssSelectorList owning;
        for (std::size_t i = 0; i < first + second; ++i)
            owning.push_back(Keyed(random() % 2, random() % 3, random() % 4));
        TTovikCssSelectorArray runs;
        for (const auto& selector : owning)
            runs.push_back(selector.get());
        // For entries with equal keys, the stable sort of the joined list puts those of the first
        // run ahead of those of the second, and the merge has to do the same.
        TTovikCssSelectorArray expected = runs;
        TovikSortSelectorList(expected);
        TTovikCssSelectorArray head(runs.begin(), runs.begin() + std::ptrdiff_t(first));
        TTovikCssSelectorArray tail(runs.begin() + std::ptrdiff_t(first), runs.end());
        // Both runs have to be in order before the merge, which joins sorted runs and is not meant
        // to sort them.
        TovikSortSelectorList(head);
        TovikSortSelectorList(tail);
        TTovikCssSelectorArray merged = head;
        merged.insert(merged.end(), tail.begin(), tail.end());
        // The second argument is the index where the second run begins. It may be 0 or the full
        // size when one run is empty.
        TovikMergeSelectorRuns(merged, first);
        EXPECT_EQ(merged, expected);
    }
}

TEST(TovikParseSelectorList, LongChainsAndDeepNesting) {
    // A chain of 200,000 compounds is parsed, counted and freed without a recursion as deep as the
    // chain.
    std::string chain = "a";
    // One compound is there already, so 199,999 more make 200,000, and each adds one type to the
    // count below.
    for (int i = 0; i < 199999; ++i)
        chain += " > a";
    TTovikCssSelectorList list = Parse(chain);
    ASSERT_EQ(list.size(), 1u);
    list[0]->CalcSpecificity();
    EXPECT_EQ(SpecificityText(list[0]->Specificity), "(0, 0, 0, 200000)");
    // Clearing here frees the long chain while the test is still running, so a destructor that
    // called itself once per part would show at this point.
    list.clear();

    // Arguments nested beyond the component-value limit end in an empty :is(), still valid.
    std::string nested;
    // 400 levels exceed the 256 that are built. The id #x lies in the skipped part, so it adds
    // nothing and the specificity comes out as zero.
    for (int i = 0; i < 400; ++i)
        nested += ":is(";
    nested += "#x";
    list = Parse(nested);
    ASSERT_EQ(list.size(), 1u);
    list[0]->CalcSpecificity();
    EXPECT_EQ(SpecificityText(list[0]->Specificity), "(0, 0, 0, 0)");
    // At a depth within the limit the id does count, carried outwards through :not() and both
    // :is().
    list = Parse(":is(:is(:not(#x)))");
    list[0]->CalcSpecificity();
    EXPECT_EQ(SpecificityText(list[0]->Specificity), "(0, 1, 0, 0)");
}

} // namespace
