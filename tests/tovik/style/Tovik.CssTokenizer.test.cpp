#include "Tovik.CssTokenizer.h"

#include "CssTokenDump.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <random>

namespace {

std::string Tokens(std::string_view text) {
    return TovikCssDump(TovikCssTokenize(text));
}

struct TTokenCase {
    const char* text;
    const char* tokens;
};

void ExpectTokens(const TTokenCase* begin, const TTokenCase* end) {
    for (const TTokenCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        EXPECT_EQ(Tokens(c->text), c->tokens);
    }
}

TEST(TovikCssTokenize, CommentsWhitespaceAndDelimiters) {
    const TTokenCase cases[] = {
        {"", ""},
        {"/* only a comment */", ""},
        {"a/**/b", "id(a) id(b)"},
        {"a /* x */ b /* unterminated", "id(a) ws ws id(b) ws"},
        {" \t\n a", "ws id(a)"},
        {"a\r\nb\rc\fd", "id(a) ws id(b) ws id(c) ws id(d)"},
        {"{}[](),:;", "'{' '}' '[' ']' '(' ')' ',' ':' ';'"},
        {"<!-- -->", "CDO ws CDC"},
        {"<!- <", "'<' '!' '-' ws '<'"},
        {"@media @ -x", "at(media) ws '@' ws id(-x)"},
        {"@-", "'@' '-'"},
        {"\\\n", "'\\' ws"},
        {"~=|=", "'~' '=' '|' '='"},
    };
    ExpectTokens(std::begin(cases), std::end(cases));
}

TEST(TovikCssTokenize, IdentsAndMinusForms) {
    const TTokenCase cases[] = {
        {"--x", "id(--x)"},
        {"-5", "num(-5,i)"},
        {"- 5", "'-' ws num(5,i)"},
        {"-x -\\78  -- -->", "id(-x) ws id(-x) ws id(--) ws CDC"},
        {"-.5 +.5 +x .x", "num(-0.5,n) ws num(0.5,n) ws '+' id(x) ws '.' id(x)"},
        {"_a \xC3\xA9t\xC3\xA9 a1-b_c", "id(_a) ws id(\xC3\xA9t\xC3\xA9) ws id(a1-b_c)"},
        {"a\\62 c \\41 B", "id(abc) ws id(AB)"},
        // An escape takes one whitespace after its hexadecimal digits.
        {"\\30 x \\0 \\110000 \\D800 a\\", "id(0x) ws id(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                           "a\xEF\xBF\xBD)"},
        {"a\\\nb", "id(a) '\\' ws id(b)"},
        {"fn( rgb (", "fname(fn) ws id(rgb) ws '('"},
    };
    ExpectTokens(std::begin(cases), std::end(cases));
    EXPECT_EQ(Tokens(std::string_view("a\0b", 3)), "id(a\xEF\xBF\xBD"
                                                   "b)");
}

TEST(TovikCssTokenize, Numbers) {
    const TTokenCase cases[] = {
        {"12.5px", "dim(12.5,n,px)"},
        {"50%", "pct(50)"},
        {"2.5%", "pct(2.5)"}, // a percentage always carries the integer type
        {"1e3", "num(1000,n)"},
        {"1E+2 1e-2 1e 1e-x", "num(100,n) ws num(0.01,n) ws dim(1,i,e) ws dim(1,i,e-x)"},
        {"3. 3.x", "num(3,i) '.' ws num(3,i) '.' id(x)"},
        {"12\\% 3\\65-2", "dim(12,i,%) ws dim(3,i,e-2)"},
        {"007 0.001 +0", "num(7,i) ws num(0.001,n) ws num(0,i)"},
        {"1e31 -1e31 5e30", "num(1e+30,n) ws num(-1e+30,n) ws num(1e+30,n)"},
        // Below a decimal exponent of -60 the value is 0 even where single precision could hold it.
        {"123456789012345678e-61 123456789012345678e-60", "num(0,n) ws num(1.23e-43,n)"},
        {"1e99999999999 1e-99999999999", "num(1e+30,n) ws num(0,n)"},
        {"-0", "num(0,i)"},
    };
    ExpectTokens(std::begin(cases), std::end(cases));
}

TEST(TovikCssTokenize, NumbersKeepEighteenSignificantDigits) {
    // Digits past the eighteenth only move the decimal exponent (integer part) or are dropped
    // (fraction); leading zeros do not count.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"123456789012345678999", 123456789012345678e3},    {"0.000000000000000000001", 1e-21},
        {"0.1234567890123456789999", 0.123456789012345678}, {"100000000000000000000000000000", 1e29},
        {"1000000000000000000000000000000", 1e30},          {"10000000000000000000000000000000", 1e30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TTovikCssTokenList tokens = TovikCssTokenize(c.text);
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0].Value, static_cast<float>(c.value));
    }
}

TEST(TovikCssTokenize, HashesStringsAndUrls) {
    const TTokenCase cases[] = {
        {"#fff #1a #-x #--x #-1 #\\31 a # x", "hash(fff,id) ws hash(1a) ws hash(-x,id) ws hash(--x,id) ws hash(-1) ws "
                                              "hash(1a,id) ws '#' ws id(x)"},
        {"'a\"b' \"c'd\" 'e", "str(a\"b) ws str(c'd) ws str(e)"},
        {"'a\nb", "badstr ws id(b)"},
        {"'a\\\nb' 'c\\\"' 'd\\", "str(ab) ws str(c\") ws str(d)"},
        {"'\\41 x'", "str(Ax)"},
        {"url( a.png ) URL(a) url()", "url(a.png) ws url(a) ws url()"},
        {"url(a b) url(a\"b) url(a(b) url(a\\\nb) url(a\x01)", "badurl ws badurl ws badurl ws badurl ws badurl"},
        {"url(a b) x", "badurl ws id(x)"},
        {"url(a\\)b) x", "url(a)b) ws id(x)"},
        {"url(a b\\) c) x", "badurl ws id(x)"},
        {"url(a", "url(a)"},
        {"url('a') url(  \"b\" )", "fname(url) str(a) ')' ws fname(url) ws str(b) ws ')'"},
        {"u\\72l(a)", "url(a)"},
    };
    ExpectTokens(std::begin(cases), std::end(cases));

    // A quoted url leaves exactly one whitespace character before the quote.
    const TTovikCssTokenList tokens = TovikCssTokenize("url(  \"b\")");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].Repr(), "url( ");
    EXPECT_EQ(tokens[1].Repr(), " ");
}

TEST(TovikCssTokenize, ReprRoundTripsTheInput) {
    const char* texts[] = {
        "a { color: #FFF !important; margin: -1.50e+1px 50% }",
        "@media screen and (min-width: 10em) { .x > p::before { content: '\\41 \"' } }",
        "url( a.png ) url('b') U\\52L(c) <!-- --> \\31 23 #\\- 'unterminated",
        "--x: { a[b|=c] } ; 1e999 \xE2\x82\xAC\xF0\x9F\x98\x80",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const TTovikCssTokenList tokens = TovikCssTokenize(text);
        EXPECT_EQ(TovikCssGetRepr(tokens), text);
        for (const TTovikCssToken& token : tokens)
            EXPECT_EQ(TovikCssGetRepr(TovikCssTokenize(token.Repr())), token.Repr());
    }
    // Preprocessing shows in the representation.
    EXPECT_EQ(TovikCssGetRepr(TovikCssTokenize("a\r\n\fb")), "a\n\nb");
}

TEST(TovikCssTokenize, GetReprCountsAndSpaces) {
    const TTovikCssTokenList tokens = TovikCssTokenize("a,b,c");
    EXPECT_EQ(TovikCssGetRepr(tokens, 0, -1, true), "a , b , c");
    EXPECT_EQ(TovikCssGetRepr(tokens, 2, 2), "b,");
    EXPECT_EQ(TovikCssGetRepr(tokens, 4, 10), "c");
    EXPECT_EQ(TovikCssGetRepr(tokens, 9), "");
}

TEST(TovikCssTokenize, IllFormedUtf8BecomesReplacementCharacters) {
    // A Latin-1 style sheet read as UTF-8: the lone bytes decode one at a time.
    EXPECT_EQ(Tokens("a:\xA0"
                     "b"),
              "id(a) ':' id(\xEF\xBF\xBD"
              "b)");
    EXPECT_EQ(Tokens(" \x80"), "ws id(\xEF\xBF\xBD)");
    EXPECT_EQ(Tokens("@\xE9"), "at(\xEF\xBF\xBD)");
    EXPECT_EQ(Tokens("'\xC3('"), "str(\xEF\xBF\xBD()");
    EXPECT_EQ(TovikCssGetRepr(TovikCssTokenize("x\xF0\x9F")), "x\xEF\xBF\xBD");
}

// Stepping back after a character that decoded from a lone continuation byte once landed a
// character too early and tokenized the same place for ever.
TEST(TovikCssTokenize, EndsWithBoundedTokensOnAnyBytes) {
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split so that the b is no hex digit of \xA0.
    const std::string fixed[] = {"a:\xA0"
                                 "b",
                                 " \x80",
                                 "-\x80",
                                 "#\x80",
                                 "@\xBF",
                                 "\\\x80",
                                 "url(\x80"};
    for (const std::string& text : fixed) {
        SCOPED_TRACE(text);
        EXPECT_LE(TovikCssTokenize(text).size(), text.size());
    }
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        std::string text(static_cast<std::size_t>(random() % 24), '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 4 == 0 ? 0x80 + random() % 64 : random() % 256);
        const TTovikCssTokenList tokens = TovikCssTokenize(text);
        ASSERT_LE(tokens.size(), text.size()) << testing::PrintToString(text);
        for (const TTovikCssToken& token : tokens)
            ASSERT_FALSE(token.Repr().empty()) << testing::PrintToString(text);
    }
}

// A text over the limit is refused whole rather than cut, which could end it inside a rule. The
// limit applies to the text as given and to the text once preprocessed and repaired, which can
// grow: a NUL and a lone byte each become three bytes of U+FFFD.
TEST(TovikCssTokenize, RefusesTextOverTheLimitWhole) {
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        const char* tokens;
    } cases[] = {
        {"at the limit", "a{b:c}", 6, "id(a) '{' id(b) ':' id(c) '}'"},
        {"one byte over", "a{b:c} ", 6, ""},
        {"NUL grows to three bytes", std::string("a:\0", 3), 5, "id(a) ':' id(\xEF\xBF\xBD)"},
        {"NUL grows past the limit", std::string("a:\0", 3), 4, ""},
        {"repaired byte grows past the limit", "a:\xA0", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TovikCssDump(TTovikCssTokenizer(c.text, c.limit).Tokenize()), c.tokens);
    }
}

// The real limit: a text one byte longer than 1 GiB, over memory that may not be read, so that the
// tokenizer refuses it by its size alone without reading (or copying) a byte.
TEST(TovikCssTokenize, RefusesAGigabyteByItsSize) {
    const std::size_t size = kTovikCssMaxInput + 1;
    void* const region = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    EXPECT_TRUE(TovikCssTokenize(std::string_view(static_cast<const char*>(region), size)).empty());
    munmap(region, size);
}

TEST(TTovikCssToken, IdentFoldsCaseExceptCustomProperties) {
    const TTovikCssTokenList tokens = TovikCssTokenize("COLOR --Main Fn( 'A'");
    EXPECT_EQ(tokens[0].Ident(), "color");
    EXPECT_EQ(tokens[2].Ident(), "--Main");
    EXPECT_EQ(tokens[4].Ident(), "");
    EXPECT_EQ(tokens[6].Ident(), "");
}

TEST(TTovikCssToken, ConstructorsCopiesAndTexts) {
    TTovikCssToken dimension(kTovikCssDimension, cntNumber, "px", 1.5f);
    EXPECT_EQ(TovikCssDump(dimension), "dim(1.5,n,px)");
    EXPECT_FALSE(dimension.Children);

    TTovikCssToken function(kTovikCssFunction, "calc");
    ASSERT_TRUE(function.Children);
    function.Children->push_back(dimension.Clone());
    function.Children->push_back(TTovikCssToken('+'));
    EXPECT_EQ(TovikCssDump(function), "calc{dim(1.5,n,px) '+'}");

    // The copy is deep: changing the original leaves it alone.
    const TTovikCssToken copy = function.Clone();
    function.Children->clear();
    function.SetText("min");
    EXPECT_EQ(TovikCssDump(copy), "calc{dim(1.5,n,px) '+'}");

    // A token's texts outlive the list and the tokenizer they came from.
    TTovikCssToken kept;
    {
        TTovikCssTokenList tokens = TovikCssTokenize("a\\62 c");
        kept = std::move(tokens[0]);
    }
    EXPECT_EQ(kept.Text(), "abc");
    EXPECT_EQ(kept.Repr(), "a\\62 c");
    kept.SetRepr("x");
    EXPECT_EQ(kept.Text(), "abc");
    EXPECT_EQ(kept.Repr(), "x");
}

// A token keeps the span of a Text of 64 KiB or more in the text storage rather than in itself.
TEST(TTovikCssToken, TextsAroundSixtyFourKiB) {
    for (const std::size_t size : {65534u, 65535u, 65536u, 70000u}) {
        SCOPED_TRACE(size);
        const std::string name(size, 'n');
        const std::string escaped = "\\41 " + std::string(size, 'e');
        const std::string text = name + " '" + name + "' url(" + name + ") 1" + name + " " + escaped + " b";
        const TTovikCssTokenList tokens = TovikCssTokenize(text);
        ASSERT_EQ(tokens.size(), 11u);
        for (const std::size_t i : {0, 2, 4})
            EXPECT_EQ(tokens[i].Text(), name);
        EXPECT_EQ(tokens[6].Kind, kTovikCssDimension);
        EXPECT_EQ(tokens[6].Text(), name);
        EXPECT_EQ(tokens[8].Text(), "A" + std::string(size, 'e'));
        EXPECT_EQ(tokens[8].Repr(), escaped);
        EXPECT_EQ(tokens[10].Text(), "b");
        EXPECT_EQ(TovikCssGetRepr(tokens), text);

        TTovikCssToken copy = tokens[2].Clone();
        EXPECT_EQ(copy.Text(), name);
        copy.SetRepr("'x'");
        EXPECT_EQ(copy.Text(), name);
        copy.SetText(name + "z");
        EXPECT_EQ(copy.Text(), name + "z");
        EXPECT_EQ(copy.Repr(), "'x'");
    }
}

TEST(TTovikCssToken, ReprOfComponentValues) {
    TTovikCssToken block(kTovikCssBracketBlock);
    block.Children->push_back(TovikCssTokenize("a")[0].Clone());
    block.Children->push_back(TovikCssTokenize("=")[0].Clone());
    TTovikCssToken function(kTovikCssFunction, "f");
    function.Children->push_back(std::move(block));
    function.Children->push_back(TovikCssTokenize("b")[0].Clone());
    EXPECT_EQ(function.GetRepr(), "f([a=]b)");
    EXPECT_EQ(function.GetRepr(true), "f([a =] b)");
}

TEST(PreprocessCssInput, ReplacesNulFormFeedAndCarriageReturn) {
    EXPECT_EQ(PreprocessCssInput("plain"), "plain");
    // A default-constructed view has no data pointer at all.
    EXPECT_EQ(PreprocessCssInput(std::string_view()), "");
    EXPECT_TRUE(TovikCssTokenize(std::string_view()).empty());
    EXPECT_EQ(PreprocessCssInput(std::string_view("a\0b\fc\rd\r\ne\n\rf", 13)), "a\xEF\xBF\xBD"
                                                                                "b\nc\nd\ne\n\nf");
    EXPECT_EQ(MirrorBracket('('), U')');
    EXPECT_EQ(MirrorBracket('{'), U'}');
    EXPECT_EQ(MirrorBracket('x'), U'x');
}

} // namespace
