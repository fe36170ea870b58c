// The public CSS parsing vectors (css-parsing-tests: component values, declarations, rules, style
// sheets) run through the tokenizer and parser. A test-only adapter writes this system's results in
// the vectors' JSON shape and maps the deliberate differences:
// - whitespace, brackets, comma, colon and semicolon are character tokens: written as the vectors'
//   " ", ":", ";", ",", and an unmatched ")", "]" or "}" as the vectors' error item;
// - there are no match tokens: a "~", "|", "^", "$" or "*" followed by "=" is written as one item,
//   and "|" "|" as "||";
// - numbers are single precision: values compare as floats; a percentage carries no type of its
//   own, so its type is read from its representation;
// - parse errors are not reported: error items that stand for no token (eof-in-string, eof-in-url,
//   invalid, empty, extra-input) are left out of the expected lists;
// - declaration names are lower-cased and declaration values are trimmed of whitespace;
// - declarations and at-rules of a style block come back in two lists, compared one by one.
// What no mapping covers is listed in kKnownDeviations with its reason.
#include "Tovik.CssParser.h"

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- A small JSON reader for the vector files ----

struct TJson {
    enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool BoolValue = false;
    double NumberValue = 0;
    std::string StringValue;
    std::vector<TJson> Items;      // array items, or object values
    std::vector<std::string> Keys; // object keys
    const TJson* Find(std::string_view key) const {
        for (std::size_t i = 0; i < Keys.size(); ++i)
            if (Keys[i] == key)
                return &Items[i];
        return nullptr;
    }
};

TJson Str(std::string text) {
    TJson value;
    value.Kind = TJson::String;
    value.StringValue = std::move(text);
    return value;
}

TJson Num(double number) {
    TJson value;
    value.Kind = TJson::Number;
    value.NumberValue = number;
    return value;
}

TJson Arr(std::vector<TJson> items = {}) {
    TJson value;
    value.Kind = TJson::Array;
    value.Items = std::move(items);
    return value;
}

class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : m_text(text) {}

    bool Read(TJson& value) {
        if (!Value(value))
            return false;
        SkipSpace();
        return m_pos == m_text.size();
    }

private:
    void SkipSpace() {
        while (m_pos < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_pos]) != std::string_view::npos)
            ++m_pos;
    }

    bool Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    bool Hex4(uint32_t& code) {
        if (m_pos + 4 > m_text.size())
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            const int digit = c >= '0' && c <= '9'                     ? c - '0'
                              : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                       : -1;
            if (digit < 0)
                return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    static void Append(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out) {
        ++m_pos; // the opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view meant = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string_view::npos) {
                out += meant[simple.find(e)];
                continue;
            }
            uint32_t code;
            if (e != 'u' || !Hex4(code))
                return false;
            if (code >= 0xD800 && code <= 0xDBFF && Literal("\\u")) {
                uint32_t low;
                if (!Hex4(low))
                    return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            Append(out, code);
        }
        return false;
    }

    bool Value(TJson& value) {
        SkipSpace();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '"') {
            value.Kind = TJson::String;
            return String(value.StringValue);
        }
        if (c == '[' || c == '{') {
            const bool object = c == '{';
            value.Kind = object ? TJson::Object : TJson::Array;
            ++m_pos;
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == (object ? '}' : ']')) {
                ++m_pos;
                return true;
            }
            for (;;) {
                if (object) {
                    SkipSpace();
                    std::string key;
                    if (m_pos >= m_text.size() || m_text[m_pos] != '"' || !String(key))
                        return false;
                    SkipSpace();
                    if (!Literal(":"))
                        return false;
                    value.Keys.push_back(std::move(key));
                }
                value.Items.emplace_back();
                if (!Value(value.Items.back()))
                    return false;
                SkipSpace();
                if (Literal(","))
                    continue;
                return Literal(object ? "}" : "]");
            }
        }
        if (Literal("null"))
            return true;
        if (Literal("true") || Literal("false")) {
            value.Kind = TJson::Bool;
            value.BoolValue = m_text[m_pos - 1] == 'e' && m_text[m_pos - 2] == 'u';
            return true;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() &&
               std::string_view("+-0123456789.eE").find(m_text[m_pos]) != std::string_view::npos)
            ++m_pos;
        if (m_pos == start)
            return false;
        value.Kind = TJson::Number;
        const char* first = m_text.data() + start;
        return std::from_chars(first, m_text.data() + m_pos, value.NumberValue).ptr == m_text.data() + m_pos;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::string Serialize(const TJson& value) {
    switch (value.Kind) {
    case TJson::Null:
        return "null";
    case TJson::Bool:
        return value.BoolValue ? "true" : "false";
    case TJson::Number: {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.NumberValue).ptr);
    }
    case TJson::String:
        return "\"" + value.StringValue + "\"";
    default:
        break;
    }
    std::string out = value.Kind == TJson::Array ? "[" : "{";
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0)
            out += ", ";
        if (value.Kind == TJson::Object)
            out += "\"" + value.Keys[i] + "\": ";
        out += Serialize(value.Items[i]);
    }
    return out + (value.Kind == TJson::Array ? "]" : "}");
}

bool Equal(const TJson& a, const TJson& b) {
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
    case TJson::Null:
        return true;
    case TJson::Bool:
        return a.BoolValue == b.BoolValue;
    case TJson::Number:
        // Our values are single precision.
        return static_cast<float>(a.NumberValue) == static_cast<float>(b.NumberValue);
    case TJson::String:
        return a.StringValue == b.StringValue;
    default:
        if (a.Items.size() != b.Items.size() || a.Keys != b.Keys)
            return false;
        for (std::size_t i = 0; i < a.Items.size(); ++i)
            if (!Equal(a.Items[i], b.Items[i]))
                return false;
        return true;
    }
}

// ---- Our results in the vectors' shape ----

// The number at the start of a numeric token's representation.
std::string NumberPart(std::string_view repr) {
    std::size_t i = 0;
    const auto digits = [&] {
        while (i < repr.size() && repr[i] >= '0' && repr[i] <= '9')
            ++i;
    };
    if (i < repr.size() && (repr[i] == '+' || repr[i] == '-'))
        ++i;
    digits();
    if (i + 1 < repr.size() && repr[i] == '.' && repr[i + 1] >= '0' && repr[i + 1] <= '9') {
        ++i;
        digits();
    }
    if (i + 1 < repr.size() && (repr[i] | 0x20) == 'e') {
        std::size_t j = i + 1;
        if (j < repr.size() && (repr[j] == '+' || repr[j] == '-'))
            ++j;
        if (j < repr.size() && repr[j] >= '0' && repr[j] <= '9') {
            i = j;
            digits();
        }
    }
    return std::string(repr.substr(0, i));
}

const char* TypeName(bool number) {
    return number ? "number" : "integer";
}

TJson ToJson(const TTovikCssToken& token);

// A list of component values; adjacent delimiters that the vectors read as one match token are
// joined.
std::vector<TJson> ToJsonList(TTovikCssTokenSpan tokens) {
    std::vector<TJson> items;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const int32_t kind = tokens[i].Kind;
        const int32_t next = i + 1 < tokens.size() ? tokens[i + 1].Kind : 0;
        if ((std::string_view("~|^$*").find(static_cast<char>(kind)) != std::string_view::npos && kind > 0 &&
             next == '=') ||
            (kind == '|' && next == '|')) {
            items.push_back(Str(std::string(1, static_cast<char>(kind)) + static_cast<char>(next)));
            ++i;
            continue;
        }
        items.push_back(ToJson(tokens[i]));
    }
    return items;
}

TJson Tagged(const char* tag, std::vector<TJson> rest) {
    rest.insert(rest.begin(), Str(tag));
    return Arr(std::move(rest));
}

TJson ToJson(const TTovikCssToken& token) {
    const std::string text(token.Text());
    const std::string number = NumberPart(token.Repr());
    switch (token.Kind) {
    case kTovikCssWhitespace:
        return Str(" ");
    case kTovikCssIdent:
        return Tagged("ident", {Str(text)});
    case kTovikCssAtKeyword:
        return Tagged("at-keyword", {Str(text)});
    case kTovikCssHash:
        return Tagged("hash", {Str(text), Str(token.IsId ? "id" : "unrestricted")});
    case kTovikCssString:
        return Tagged("string", {Str(text)});
    case kTovikCssBadString:
        return Tagged("error", {Str("bad-string")});
    case kTovikCssUrl:
        return Tagged("url", {Str(text)});
    case kTovikCssBadUrl:
        return Tagged("error", {Str("bad-url")});
    case kTovikCssNumber:
        return Tagged("number", {Str(number), Num(token.Value), Str(TypeName(token.NumberType == cntNumber))});
    case kTovikCssPercentage:
        return Tagged("percentage",
                      {Str(number), Num(token.Value), Str(TypeName(number.find_first_of(".eE") != std::string::npos))});
    case kTovikCssDimension:
        return Tagged("dimension",
                      {Str(number), Num(token.Value), Str(TypeName(token.NumberType == cntNumber)), Str(text)});
    case kTovikCssCdo:
        return Str("<!--");
    case kTovikCssCdc:
        return Str("-->");
    case kTovikCssFunction: {
        std::vector<TJson> items = ToJsonList(*token.Children);
        items.insert(items.begin(), Str(text));
        return Tagged("function", std::move(items));
    }
    case kTovikCssParenBlock:
        return Tagged("()", ToJsonList(*token.Children));
    case kTovikCssBracketBlock:
        return Tagged("[]", ToJsonList(*token.Children));
    case kTovikCssBraceBlock:
        return Tagged("{}", ToJsonList(*token.Children));
    case ')':
    case ']':
    case '}':
        return Tagged("error", {Str(std::string(1, static_cast<char>(token.Kind)))});
    default:
        return Str(std::string(1, static_cast<char>(token.Kind)));
    }
}

TJson RuleToJson(const TTovikCssRawRule& rule) {
    TJson prelude = Arr(ToJsonList(rule.Prelude));
    TJson block = rule.Block ? Arr(ToJsonList(*rule.Block->Children)) : TJson();
    if (rule.RuleType == crtQualifiedRule)
        return Tagged("qualified rule", {std::move(prelude), std::move(block)});
    return Tagged("at-rule", {Str(rule.Name), std::move(prelude), std::move(block)});
}

TJson DeclarationToJson(const TTovikCssRawDeclaration& declaration) {
    TJson important;
    important.Kind = TJson::Bool;
    important.BoolValue = declaration.Important;
    return Tagged("declaration", {Str(declaration.Name), Arr(ToJsonList(declaration.Value)), important});
}

// ---- Expected results, mapped ----

bool IsTagged(const TJson& value, std::string_view tag) {
    return value.Kind == TJson::Array && !value.Items.empty() && value.Items[0].Kind == TJson::String &&
           value.Items[0].StringValue == tag;
}

// Leaves out the error items that stand for no token, at every depth.
TJson DropReportedErrors(const TJson& value) {
    if (value.Kind != TJson::Array)
        return value;
    TJson out = Arr();
    for (const TJson& item : value.Items) {
        if (IsTagged(item, "error") && item.Items.size() == 2 &&
            std::set<std::string>{"eof-in-string", "eof-in-url", "invalid", "empty", "extra-input"}.count(
                item.Items[1].StringValue))
            continue;
        out.Items.push_back(DropReportedErrors(item));
    }
    return out;
}

// A declaration as this system keeps it: name lower-cased, value trimmed of whitespace.
TJson NormalizeDeclaration(TJson declaration) {
    std::string& name = declaration.Items[1].StringValue;
    if (name.rfind("--", 0) != 0)
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::vector<TJson>& value = declaration.Items[2].Items;
    const auto isSpace = [](const TJson& item) { return item.Kind == TJson::String && item.StringValue == " "; };
    while (!value.empty() && isSpace(value.back()))
        value.pop_back();
    while (!value.empty() && isSpace(value.front()))
        value.erase(value.begin());
    return declaration;
}

// ---- The vector files ----

struct TDeviation {
    const char* file;
    std::vector<int> cases; // 0-based case numbers within the file
    const char* reason;
};

const TDeviation kKnownDeviations[] = {
    {"component_value_list.json",
     {38, 39, 40, 41, 42, 43, 44, 45, 46},
     "no unicode-range token: U+10?? reads as an ident, numbers and delimiters"},
    {"component_value_list.json",
     {47},
     "no match tokens: the adapter joins \"|\" \"|\" into \"||\" and cannot see the comment in \"|/**/|\""},
    {"one_declaration.json",
     {12, 14},
     "no single-declaration entry point: declarations are read as a style block's contents, so \";\" ends one"},
    {"one_rule.json",
     {12, 13},
     "no single-rule entry point: the rule list drops trailing tokens without a block instead of reporting them"},
    {"stylesheet_bytes.json",
     {4, 5, 7, 8, 9, 11, 20, 21, 22, 23, 24, 25, 26},
     "no encoding detection: bytes are read as UTF-8 whatever the labels and @charset say (the host decodes)"},
    {"stylesheet_bytes.json",
     {10, 18, 19, 27},
     "a byte-order mark is not removed: it reads as U+FEFF, a name character (the host decodes)"},
};

const char* Deviation(const std::string& file, int index) {
    for (const TDeviation& deviation : kKnownDeviations)
        if (file == deviation.file &&
            std::find(deviation.cases.begin(), deviation.cases.end(), index) != deviation.cases.end())
            return deviation.reason;
    return nullptr;
}

TTovikCssTokenList Components(std::string_view css) {
    return TovikCssNormalizeStr(css, kTovikCssNormalizeComponentize);
}

TJson StyleBlockDeclarations(std::string_view css, TJson* atRules) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(TovikCssTokenize(css), declarations, rules);
    TJson out = Arr();
    for (const TTovikCssRawDeclaration& declaration : declarations)
        out.Items.push_back(DeclarationToJson(declaration));
    if (atRules) {
        *atRules = Arr();
        for (const TTovikCssRawRule& rule : rules)
            atRules->Items.push_back(RuleToJson(rule));
    }
    return out;
}

TJson RuleList(std::string_view css, bool topLevel) {
    TJson out = Arr();
    for (const TTovikCssRawRule& rule : TovikCssParseStylesheet(TovikCssTokenize(css), topLevel))
        out.Items.push_back(RuleToJson(rule));
    return out;
}

// Runs one case of a file: our result and the expected one, both in the vectors' shape.
void RunCase(const std::string& file, const TJson& input, const TJson& expectedRaw, TJson& actual, TJson& expected) {
    std::string css = input.StringValue;
    if (file == "stylesheet_bytes.json") {
        // Code points U+0000 to U+00FF stand for bytes; the text is read as UTF-8 whatever the
        // encoding labels say.
        std::string bytes;
        std::size_t position = 0;
        const std::string& coded = input.Find("css_bytes")->StringValue;
        while (position < coded.size()) {
            const auto lead = static_cast<uint8_t>(coded[position]);
            const uint32_t code = lead < 0x80 ? lead : ((lead & 0x1F) << 6) | (coded[position + 1] & 0x3F);
            position += lead < 0x80 ? 1 : 2;
            bytes += static_cast<char>(code);
        }
        css = bytes;
    }
    if (file == "component_value_list.json") {
        actual = Arr(ToJsonList(Components(css)));
        expected = DropReportedErrors(expectedRaw);
    } else if (file == "one_component_value.json") {
        TTovikCssTokenList tokens = Components(css);
        TrimWhitespace(tokens);
        actual =
            tokens.size() == 1 ? ToJson(tokens[0]) : Tagged("error", {Str(tokens.empty() ? "empty" : "extra-input")});
        expected = IsTagged(expectedRaw, "error") ? expectedRaw : DropReportedErrors(expectedRaw);
    } else if (file == "declaration_list.json") {
        // Declarations and at-rules come back in two lists: compare each with its part of the
        // expected list.
        TJson atRules;
        actual = Arr({StyleBlockDeclarations(css, &atRules), atRules});
        TJson declarations = Arr();
        TJson rules = Arr();
        for (const TJson& item : DropReportedErrors(expectedRaw).Items)
            (IsTagged(item, "declaration") ? declarations : rules)
                .Items.push_back(IsTagged(item, "declaration") ? NormalizeDeclaration(item) : item);
        expected = Arr({declarations, rules});
    } else if (file == "one_declaration.json") {
        const TJson declarations = StyleBlockDeclarations(css, nullptr);
        actual = declarations.Items.size() == 1 ? declarations.Items[0] : Tagged("error", {Str("no declaration")});
        expected = IsTagged(expectedRaw, "error") ? Tagged("error", {Str("no declaration")})
                                                  : NormalizeDeclaration(DropReportedErrors(expectedRaw));
    } else if (file == "one_rule.json") {
        const TJson rules = RuleList(css, false);
        actual = rules.Items.size() == 1 ? rules.Items[0]
                 : rules.Items.empty()   ? Tagged("error", {Str("no rule")})
                                         : Tagged("error", {Str("extra-input")});
        const bool noRule = IsTagged(expectedRaw, "error") && expectedRaw.Items[1].StringValue != "extra-input";
        expected = noRule ? Tagged("error", {Str("no rule")}) : DropReportedErrors(expectedRaw);
    } else if (file == "rule_list.json" || file == "stylesheet.json" || file == "stylesheet_bytes.json") {
        actual = RuleList(css, file != "rule_list.json");
        expected = DropReportedErrors(file == "stylesheet_bytes.json" ? expectedRaw.Items[0] : expectedRaw);
    }
}

class CssParsingVectors : public testing::TestWithParam<const char*> {};

TEST_P(CssParsingVectors, MatchWithKnownDeviations) {
    const std::string dir = TestDataDir();
    if (dir.empty())
        GTEST_SKIP() << "the shared conformance vectors are not there";
    const std::string file = GetParam();
    std::ifstream in(dir + "/css-parsing-tests/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TJson cases;
    ASSERT_TRUE(TJsonReader(text).Read(cases)) << file;
    ASSERT_EQ(cases.Items.size() % 2, 0u);

    int passed = 0;
    int failed = 0;
    for (std::size_t i = 0; i < cases.Items.size(); i += 2) {
        const int index = static_cast<int>(i / 2);
        const TJson& input = cases.Items[i];
        TJson actual;
        TJson expected;
        RunCase(file, input, cases.Items[i + 1], actual, expected);
        const bool match = Equal(actual, expected);
        (match ? passed : failed)++;
        const char* reason = Deviation(file, index);
        const std::string where = file + " case " + std::to_string(index) + ": " + Serialize(input);
        if (reason)
            EXPECT_FALSE(match) << where << " passes now: take it off the list of known deviations";
        else
            EXPECT_TRUE(match) << where << "\n  expected " << Serialize(expected) << "\n  actual   "
                               << Serialize(actual);
    }
    std::printf("%s: %d cases match, %d differ as listed\n", file.c_str(), passed, failed);
}

// Names the cases after their file.
std::string FileName(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(CssParsingTests, CssParsingVectors,
                         testing::Values("component_value_list.json", "one_component_value.json",
                                         "declaration_list.json", "one_declaration.json", "one_rule.json",
                                         "rule_list.json", "stylesheet.json", "stylesheet_bytes.json"),
                         FileName);

} // namespace
