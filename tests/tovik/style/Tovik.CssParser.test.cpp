/*
 * Pins how CSS text is cut into raw rules, declarations and component values. Text becomes tokens,
 * either flat or already grouped into nested blocks and functions, and the parser splits them into
 * rules or into the contents of a style block. The results are compared as dumped text, where ws
 * stands for white space and brackets show the nesting. Flat and grouped input must read alike,
 * and a token list keeps its contents unless it is moved into the call. The later tests cover the
 * list helpers that work on grouped tokens.
 */
#include "Tovik.CssParser.h"

#include "CssTokenDump.h"

#include <gtest/gtest.h>

namespace {

// Yields grouped tokens: a block or function is one token that holds its contents as children.
// White space stays in the list, unlike after TovikCssRemoveWhitespace.
TTovikCssTokenList Components(std::string_view text) {
    return TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize);
}

// One rule as text: its type and name, prelude and block (or "none").
std::string Rule(const TTovikCssRawRule& rule) {
    std::string out = rule.RuleType == crtAtRule ? "@" + rule.Name : "rule";
    out += " <" + TovikCssDump(rule.Prelude) + "> ";
    // "none" means the rule has no block, which differs from an empty block, dumped as "{}".
    out += rule.Block ? TovikCssDump(*rule.Block) : "none";
    return out;
}

std::vector<std::string> Rules(std::string_view text, bool topLevel = true) {
    std::vector<std::string> out;
    // The token list is a temporary given up to the parser, so the rules that come back have to
    // own their tokens.
    for (const TTovikCssRawRule& rule : TovikCssParseStylesheet(TovikCssTokenize(text), topLevel))
        out.push_back(Rule(rule));
    return out;
}

using TStrings = std::vector<std::string>;

TEST(TovikCssParseStylesheet, RulesAndBlocks) {
    EXPECT_EQ(Rules("a{color:red}"), TStrings{"rule <id(a)> {id(color) ':' id(red)}"});
    // The ";" that ends an at-rule belongs to neither its prelude nor the next rule, and white
    // space between rules is dropped.
    EXPECT_EQ(Rules("@import 'x.css'; @media screen{p{}}"),
              (TStrings{"@import <ws str(x.css)> none", "@media <ws id(screen)> {id(p) {}}"}));
    // A block runs to the end when it is not closed; a rule without a block is dropped.
    EXPECT_EQ(Rules("a{ b:c"), TStrings{"rule <id(a)> {ws id(b) ':' id(c)}"});
    EXPECT_EQ(Rules("b"), TStrings{});
    EXPECT_EQ(Rules("x{} b"), TStrings{"rule <id(x)> {}"});
    // An at-rule cut off by the end of the input is kept without a block, whereas the plain rule
    // "b" above is dropped.
    EXPECT_EQ(Rules("@charset"), TStrings{"@charset <> none"});
    // A ";" inside parentheses or square brackets is part of the prelude; the bare one after them
    // ends the at-rule.
    EXPECT_EQ(Rules("@a (x;y) [;] ;b{}"), (TStrings{"@a <ws (id(x) ';' id(y)) ws [';'] ws> none", "rule <id(b)> {}"}));
    // The "}" sits inside the function, so it stays an ordinary token and the block starts at the
    // later "{".
    EXPECT_EQ(Rules("a:f(}) {}"), TStrings{"rule <id(a) ':' f{'}'} ws> {}"});
}

TEST(TovikCssParseStylesheet, CdoAndCdcOnlyBetweenTopLevelRules) {
    // The markers vanish here because they stand between rules and topLevel is true.
    EXPECT_EQ(Rules("<!-- a{} -->"), TStrings{"rule <id(a)> {}"});
    // Below the top level the opening marker joins the prelude of the next rule. The closing one
    // starts a rule that finds no block, so it is dropped.
    EXPECT_EQ(Rules("<!-- a{} -->", false), TStrings{"rule <CDO ws id(a)> {}"});
    // Inside a prelude the markers are kept even at the top level.
    EXPECT_EQ(Rules("a<!---->{}"), TStrings{"rule <id(a) CDO CDC> {}"});
}

TEST(TovikCssParseStylesheet, BuiltBlocksEndPreludes) {
    // The contents of an at-rule block, already built, parse again as a list of rules.
    const TTovikCssRawRuleList outer = TovikCssParseStylesheet(TovikCssTokenize("@media print { a { } @page; }"), true);
    ASSERT_EQ(outer.size(), 1u);
    // The children are parsed with topLevel false, as they come from within another rule.
    const TTovikCssRawRuleList inner = TovikCssParseStylesheet(*outer[0].Block->Children, false);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(Rule(inner[0]), "rule <id(a) ws> {ws}");
    EXPECT_EQ(Rule(inner[1]), "@page <> none");

    const TTovikCssTokenList built = Components("@font-face {a:b} x {c:d}");
    // A grouped "{}" token has to end a prelude just as a flat "{" does, otherwise both rules
    // would run together into one.
    TTovikCssRawRuleList rules = TovikCssParseStylesheet(built, true);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(Rule(rules[0]), "@font-face <ws> {id(a) ':' id(b)}");
    EXPECT_EQ(Rule(rules[1]), "rule <id(x) ws> {id(c) ':' id(d)}");
}

TEST(TovikCssParseStylesheet, ResultsAreCopiesUnlessTheListIsGivenUp) {
    TTovikCssTokenList tokens = TovikCssTokenize("a { b: c } @x y;");
    // The dump taken beforehand shows whether parsing from a named list changed it.
    const std::string before = TovikCssDump(tokens);
    const TTovikCssRawRuleList copied = TovikCssParseStylesheet(tokens, true);
    EXPECT_EQ(TovikCssDump(tokens), before);

    const TTovikCssRawRuleList moved = TovikCssParseStylesheet(std::move(tokens), true);
    // NOLINTNEXTLINE(bugprone-use-after-move): what a list given up still holds is the point here.
    EXPECT_TRUE(tokens.empty());
    // The assertion stops the test on a size mismatch, so the loop cannot index past the end of
    // the shorter list.
    ASSERT_EQ(copied.size(), moved.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(Rule(copied[i]), Rule(moved[i]));
}

struct TDeclarationCase {
    const char* text;
    const char* name; // empty: no declaration
    const char* value;
    bool important;
};

TEST(TovikCssParseStyleBlockContents, Declarations) {
    // Importance needs "!" and the word as the last two tokens apart from white space, in whatever
    // letter case; "!important!" therefore stays in the value. Names are lower-cased except a
    // custom property such as --Main. A declaration may have an empty value, but not a missing
    // colon or something other than white space between name and colon.
    const TDeclarationCase cases[] = {
        {"color: red !important", "color", "id(red)", true},
        {"color: red ! IMPORTANT ", "color", "id(red)", true},
        {"color:red!important", "color", "id(red)", true},
        {"color: red important", "color", "id(red) ws id(important)", false},
        {"color: red !important!", "color", "id(red) ws '!' id(important) '!'", false},
        {"color: !important", "color", "", true},
        {"color: important", "color", "id(important)", false},
        {"COLOR : Red", "color", "id(Red)", false},
        {"--Main: { a ; b } ", "--Main", "{ws id(a) ws ';' ws id(b) ws}", false},
        {"margin: 1px  2px", "margin", "dim(1,i,px) ws dim(2,i,px)", false},
        {"width: calc(1px + (2px;3px))", "width", "calc{dim(1,i,px) ws '+' ws (dim(2,i,px) ';' dim(3,i,px))}", false},
        {"color red", "", "", false},
        {"color", "", "", false},
        {"c+:d", "", "", false},
    };
    for (const TDeclarationCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TTovikCssRawDeclaration> declarations;
        TTovikCssRawRuleList rules;
        TovikCssParseStyleBlockContents(TovikCssTokenize(c.text), declarations, rules);
        EXPECT_TRUE(rules.empty());
        // Without a declaration there is nothing to index, so the row ends here.
        if (*c.name == '\0') {
            EXPECT_TRUE(declarations.empty());
            continue;
        }
        ASSERT_EQ(declarations.size(), 1u);
        EXPECT_EQ(declarations[0].Name, c.name);
        EXPECT_EQ(TovikCssDump(declarations[0].Value), c.value);
        EXPECT_EQ(declarations[0].Important, c.important);
    }
}

TEST(TovikCssParseStyleBlockContents, NestedRulesAtRulesAndJunk) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    // Both result lists are shared by the calls below, and the parser has to empty them first: the
    // second call expects none although the first filled both.
    const auto parse = [&](std::string_view text) {
        TovikCssParseStyleBlockContents(TovikCssTokenize(text), declarations, rules);
    };

    // The "&" cannot start a declaration, so what follows is read as a nested rule up to the end
    // of its block.
    parse("color: red; & .x { color: blue }");
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_EQ(declarations[0].Name, "color");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Rule(rules[0]), "rule <'&' ws '.' id(x) ws> {ws id(color) ':' ws id(blue) ws}");

    // A nested rule that begins with a type or class selector is dropped up to the next ";".
    parse(".x { } p { a: b } top: 0");
    EXPECT_TRUE(declarations.empty());
    EXPECT_TRUE(rules.empty());
    // With a ";" after each dropped rule, the skipping stops in time and "top" is read. In the
    // text before, no ";" follows and "top" is lost with the rest.
    parse(".x { }; p { a: b }; top: 0");
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_EQ(declarations[0].Name, "top");
    EXPECT_TRUE(rules.empty());

    // Stray semicolons are ignored. The junk starting with 5 is skipped to the ";" after z, not to
    // the one in parentheses, so w is the next declaration.
    parse("@media print { a: b } ; ;; x: y; 5 (;) : z; w: v");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Rule(rules[0]), "@media <ws id(print) ws> {ws id(a) ':' ws id(b) ws}");
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(declarations[0].Name, "x");
    EXPECT_EQ(declarations[1].Name, "w");

    // Built component values and a list given up read alike.
    TTovikCssTokenList built = Components("a: f(x; y) !important; b: [c]");
    const std::string before = TovikCssDump(built);
    TovikCssParseStyleBlockContents(built, declarations, rules);
    EXPECT_EQ(TovikCssDump(built), before);
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(TovikCssDump(declarations[0].Value), "f{id(x) ';' ws id(y)}");
    EXPECT_TRUE(declarations[0].Important);
    // The same list is now given up and must yield the same two declarations as before.
    TovikCssParseStyleBlockContents(std::move(built), declarations, rules);
    ASSERT_EQ(declarations.size(), 2u);
    EXPECT_EQ(TovikCssDump(declarations[1].Value), "[id(c)]");
}

// How many component values the chain of first children holds, from token down.
int NestedDepth(const TTovikCssToken& token) {
    int depth = 0;
    // A block without children is counted too, since the depth goes up before the null pointer
    // ends the loop. The token x is no component value and adds nothing.
    for (const TTovikCssToken* t = &token; t && t->IsComponentValue(); ++depth)
        t = t->Children->empty() ? nullptr : &t->Children->front();
    return depth;
}

TEST(TovikCssComponentize, NestingBeyondTheLimitIsSkipped) {
    // The 257th block swallows the 43 deeper ones with their closers. The 256 closers left over
    // match the built blocks, so the space and z end up outside, making three tokens.
    const std::string text = std::string(300, '(') + "x" + std::string(300, ')') + " z";
    const TTovikCssTokenList tokens = Components(text);
    ASSERT_EQ(tokens.size(), 3u);
    // 256 blocks are built; the 257th stands empty and the parser goes on after its ")".
    EXPECT_EQ(NestedDepth(tokens[0]), 257);
    EXPECT_EQ(TovikCssDump(TTovikCssTokenSpan(tokens).subspan(1)), "ws id(z)");

    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "f(";
    // The brackets left open here make the skipped part uneven. At most two ")" follow 300
    // openings, so the outermost function stays open and takes in z.
    nested += "[{)";
    const TTovikCssTokenList open = Components(nested + ") ] } z");
    EXPECT_EQ(NestedDepth(open[0]), 257);
    EXPECT_EQ(open.size(), 1u); // every closer after the skipped part closes a built function
}

TEST(TovikCssComponentize, BuildsInPlace) {
    // The flat list is regrouped within the same object, so the caller's tokens are replaced by
    // fewer, nested ones.
    TTovikCssTokenList tokens = TovikCssTokenize("a f(b [c) d] {e}");
    TovikCssComponentize(tokens);
    // Only the closer of a block's own kind ends it; an unclosed function runs to the end.
    const char* expected = "id(a) ws f{id(b) ws [id(c) ')' ws id(d)] ws {id(e)}}";
    EXPECT_EQ(TovikCssDump(tokens), expected);
    // Already built lists stay as they are.
    TovikCssComponentize(tokens);
    EXPECT_EQ(TovikCssDump(tokens), expected);
}

TEST(TovikCssRemoveWhitespace, AtEveryDepthUnlessKept) {
    TTovikCssTokenList tokens = Components(" a  f( b , c ) ;");
    TovikCssRemoveWhitespace(tokens);
    EXPECT_EQ(TovikCssDump(tokens), "id(a) f{id(b) ',' id(c)} ';'");

    // The callback decides whether a white space token stays. It gets a null pointer where there
    // is no neighbour, so both pointers are tested before use.
    const auto betweenIdents = [](const TTovikCssToken* previous, const TTovikCssToken* next) {
        return previous && next && previous->Kind == kTovikCssIdent && next->Kind == kTovikCssIdent;
    };
    TTovikCssTokenList kept = TovikCssNormalizeStr(" a b , c (d e) ", 3, betweenIdents);
    // The spaces between a and b and between d and e lie between identifiers and stay. The one
    // before "(" goes, because its right neighbour is a block.
    EXPECT_EQ(TovikCssDump(kept), "id(a) ws id(b) ',' id(c) (id(d) ws id(e))");
}

TEST(TovikCssParseCommaSeparatedList, SplitsAtItsOwnLevel) {
    const TTovikCssTokenList tokens = Components("a, b, (c, d)");
    // The parts are views into tokens, which must therefore outlive them. The comma inside the
    // parentheses is hidden in a child list and does not split.
    const std::vector<TTovikCssTokenSpan> parts = TovikCssParseCommaSeparatedList(tokens);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(TovikCssDump(parts[0]), "id(a)");
    EXPECT_EQ(TovikCssDump(parts[1]), "ws id(b)");
    EXPECT_EQ(TovikCssDump(parts[2]), "ws (id(c) ',' ws id(d))");

    // There is one part more than there are commas, so an empty list gives one empty part and "a,"
    // gives two.
    EXPECT_EQ(TovikCssParseCommaSeparatedList({}).size(), 1u);
    const TTovikCssTokenList trailing = Components("a,");
    const auto split = TovikCssParseCommaSeparatedList(trailing);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_TRUE(split[1].empty());
}

TEST(TovikCssValueTests, AnyValueAndDeclarationValue) {
    // Both tests refuse an empty list, an empty block or function, a stray closer at whatever
    // depth, and a broken string or url. A declaration value also refuses ";" and "!", but only at
    // its own level, so "(a ; b) [!]" passes.
    const struct {
        const char* text;
        bool anyValue;
        bool declarationValue;
    } cases[] = {
        {"a b", true, true},         {"", false, false},         {"a ! b", true, false},    {"a ; b", true, false},
        {"(a ; b) [!]", true, true}, {"foo()", false, false},    {"f(a) ()", false, false}, {"a )", false, false},
        {"(a ]) b", false, false},   {"url(a b)", false, false}, {"'a\n'", false, false},   {"{ f(}) }", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TTovikCssTokenList tokens = Components(c.text);
        EXPECT_EQ(TovikCssIsAnyValue(tokens), c.anyValue);
        EXPECT_EQ(TovikCssIsDeclarationValue(tokens, 0), c.declarationValue);
    }
    const TTovikCssTokenList tokens = Components("! a");
    EXPECT_FALSE(TovikCssIsDeclarationValue(tokens, 0));
    // The second argument is the index to start from. At 1 the "!" is left out and the rest is
    // valid; at 3 the three tokens are used up, which counts as empty.
    EXPECT_TRUE(TovikCssIsDeclarationValue(tokens, 1));
    EXPECT_FALSE(TovikCssIsDeclarationValue(tokens, 3));
}

TEST(TovikCssListHelpers, AccessRemoveTrimAndCopy) {
    // This gives seven tokens, at 0 to 6 from the front or -1 to -7 from the back. Indexes 7 and
    // -8 are the first ones outside and give a null pointer.
    TTovikCssTokenList tokens = Components("  a b f(c) ");
    EXPECT_EQ(TokenAt(tokens, -1)->Kind, kTovikCssWhitespace);
    EXPECT_EQ(TokenAt(tokens, -2)->Kind, kTovikCssFunction);
    EXPECT_EQ(TokenAt(tokens, 1)->Text(), "a");
    EXPECT_EQ(TokenAt(tokens, 7), nullptr);
    EXPECT_EQ(TokenAt(tokens, -8), nullptr);
    // A null token reads as end of input with empty text, so the result of TokenAt can be passed
    // straight on.
    EXPECT_EQ(GetTokenType(nullptr), kTovikCssEof);
    EXPECT_EQ(GetTokenType(TokenAt(tokens, 1)), kTovikCssIdent);
    EXPECT_EQ(GetTokenStr(nullptr), "");
    EXPECT_EQ(GetTokenStr(TokenAt(tokens, -2)), "f");

    TrimWhitespace(tokens);
    EXPECT_EQ(TovikCssDump(tokens), "id(a) ws id(b) ws f{id(c)}");
    std::size_t index = 1;
    // The return value tells whether the index moved: it steps from the space at 1 to b at 2, then
    // stays.
    EXPECT_TRUE(TovikCssSkipWhitespace(tokens, index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(TovikCssSkipWhitespace(tokens, index));

    TTovikCssTokenList copy;
    TovikCssTokenListCopy(tokens, copy);
    // Copying an empty list leaves the earlier entries in place, so the target is not cleared by
    // the call.
    TovikCssTokenListCopy({}, copy);
    // Index -2 of five tokens is the space before f. The count of 5 reaches past the end and is
    // cut to the two tokens that are there.
    TokensRemove(tokens, -2, 5);
    EXPECT_EQ(TovikCssDump(tokens), "id(a) ws id(b)");
    TokensRemove(tokens, 0, 0);
    // Three tokens are left, so index 3 lies past the end and nothing is removed. A count of 0
    // does nothing either.
    TokensRemove(tokens, 3, 1);
    TokensRemove(tokens, 1, 1);
    EXPECT_EQ(TovikCssDump(tokens), "id(a) id(b)");
    // The copy still holds what was removed from the source, children included.
    EXPECT_EQ(TovikCssDump(copy), "id(a) ws id(b) ws f{id(c)}");
    EXPECT_EQ(TovikCssDump(TovikCssTokenClone(copy[4])), "f{id(c)}");

    EXPECT_EQ(BlockCloser('['), U']');
    EXPECT_EQ(BlockCloser('{'), U'}');
    // A character that opens no block falls back to the round closer.
    EXPECT_EQ(BlockCloser('x'), U')');
}

} // namespace
