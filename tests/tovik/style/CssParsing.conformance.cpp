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

#include "ConformanceVectors.h"
#include "TestJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- JSON values ----

TJsonNode Str(std::string text) {
    TJsonNode value;
    value.Kind = TJsonNode::String;
    value.StringValue = std::move(text);
    return value;
}

TJsonNode Num(double number) {
    TJsonNode value;
    value.Kind = TJsonNode::Number;
    value.NumberValue = number;
    return value;
}

TJsonNode Arr(std::vector<TJsonNode> items = {}) {
    TJsonNode value;
    value.Kind = TJsonNode::Array;
    value.Items = std::move(items);
    return value;
}

// Turns a node into one line of text for failure messages and for comparing objects in Equal.
// Strings go out without escapes, so the result is meant to be read or compared, not parsed again.
std::string Serialize(const TJsonNode& value) {
    switch (value.Kind) {
    case TJsonNode::Null:
        return "null";
    case TJsonNode::Bool:
        return value.BoolValue ? "true" : "false";
    case TJsonNode::Number: {
        // The shortest form of a double that reads back exactly takes at most 24 characters, so 32
        // are enough. to_chars writes no terminating zero, so the string is built up to the
        // returned end pointer.
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.NumberValue).ptr);
    }
    case TJsonNode::String:
        return "\"" + value.StringValue + "\"";
    default:
        break;
    }
    // An empty out marks the first element, which is why the separator needs no index: no
    // serialized item is ever empty.
    std::string out;
    if (value.Kind == TJsonNode::Object) {
        for (const TJsonMember& member : value.Members)
            out += (out.empty() ? "" : ", ") + ("\"" + member.Name + "\": ") + Serialize(member.Value);
        return "{" + out + "}";
    }
    for (const TJsonNode& item : value.Items)
        out += (out.empty() ? "" : ", ") + Serialize(item);
    return "[" + out + "]";
}

// Compares two trees by structure. Kinds must agree first, so the string "1" never equals the
// number 1, and array items are compared by position, so their order counts.
bool Equal(const TJsonNode& a, const TJsonNode& b) {
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
    case TJsonNode::Null:
        return true;
    case TJsonNode::Bool:
        return a.BoolValue == b.BoolValue;
    case TJsonNode::Number:
        // Our values are single precision.
        return static_cast<float>(a.NumberValue) == static_cast<float>(b.NumberValue);
    case TJsonNode::String:
        return a.StringValue == b.StringValue;
    // Objects compare through their text, so their members must come in the same order, and
    // numbers inside them are compared as full doubles rather than floats.
    case TJsonNode::Object:
        return Serialize(a) == Serialize(b);
    default:
        // The size check comes first because the loop indexes b with the positions of a.
        if (a.Items.size() != b.Items.size())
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
    // i only moves over characters that belong to the number, so the unit or "%" that follows is
    // cut off: "+12.5e3px" gives "+12.5e3".
    std::size_t i = 0;
    const auto digits = [&] {
        while (i < repr.size() && repr[i] >= '0' && repr[i] <= '9')
            ++i;
    };
    if (i < repr.size() && (repr[i] == '+' || repr[i] == '-'))
        ++i;
    digits();
    // A point belongs to the number only with a digit after it: "1.5" is taken whole, while "1.x"
    // stops at "1". The bound on i + 1 keeps the look-ahead inside the text.
    if (i + 1 < repr.size() && repr[i] == '.' && repr[i + 1] >= '0' && repr[i + 1] <= '9') {
        ++i;
        digits();
    }
    // Setting bit 0x20 turns "E" into "e", so both spellings of the exponent are found.
    if (i + 1 < repr.size() && (repr[i] | 0x20) == 'e') {
        // j looks ahead while i stays at the end of the mantissa. Only a digit after the optional
        // sign moves i, so "2e+3px" gives "2e+3", but "1em" gives "1" and leaves the "em" to the
        // unit.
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

// Declared ahead because ToJson and ToJsonList call each other: the children of a function or
// block are again a list, nested to any depth.
TJsonNode ToJson(const TTovikCssToken& token);

// A list of component values; adjacent delimiters that the vectors read as one match token are
// joined.
std::vector<TJsonNode> ToJsonList(TTovikCssTokenSpan tokens) {
    std::vector<TJsonNode> items;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // A character token has its character code as its kind, so kinds can be compared directly
        // with '=' and '|' below.
        const int32_t kind = tokens[i].Kind;
        // After the last token next is 0, which equals neither '=' nor '|', so a trailing "~" or
        // "|" stays a single item.
        const int32_t next = i + 1 < tokens.size() ? tokens[i + 1].Kind : 0;
        // The cast to char can fold a kind outside the character range onto one of these
        // delimiters; kind > 0 keeps zero and negative kinds out. Pairs are taken from the left:
        // "|", "|", "=" becomes "||" and then "=".
        if ((std::string_view("~|^$*").find(static_cast<char>(kind)) != std::string_view::npos && kind > 0 &&
             next == '=') ||
            (kind == '|' && next == '|')) {
            items.push_back(Str(std::string(1, static_cast<char>(kind)) + static_cast<char>(next)));
            // Together with the loop's own step this passes over both tokens of the pair, so the
            // second one is not written again.
            ++i;
            continue;
        }
        items.push_back(ToJson(tokens[i]));
    }
    return items;
}

// Builds the vectors' usual item, an array led by its type name: the tag "ident" with the text "a"
// gives ["ident", "a"].
TJsonNode Tagged(const char* tag, std::vector<TJsonNode> rest) {
    rest.insert(rest.begin(), Str(tag));
    return Arr(std::move(rest));
}

TJsonNode ToJson(const TTovikCssToken& token) {
    const std::string text(token.Text());
    // Computed for every token but used only by the three numeric kinds; for other tokens the
    // result may be empty or a lone sign.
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
    // "50%" is therefore an "integer", while "5.0%" and "1e2%" are each a "number".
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
        // The name goes in front of the converted arguments, so f(a b) becomes ["function", "f",
        // ["ident", "a"], " ", ["ident", "b"]]. Children is dereferenced unchecked here and in the
        // block cases, so these kinds must have a child list, even an empty one.
        std::vector<TJsonNode> items = ToJsonList(*token.Children);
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
    // Everything left is taken for a character token and its kind is cut to one char. A new token
    // kind outside the character range needs its own case above, or it shows up here as a
    // meaningless character.
    default:
        return Str(std::string(1, static_cast<char>(token.Kind)));
    }
}

TJsonNode RuleToJson(const TTovikCssRawRule& rule) {
    TJsonNode prelude = Arr(ToJsonList(rule.Prelude));
    // A rule that ends without a block gets a default node, which is compared with the vectors'
    // null, while "{}" gives an empty array. The two must stay distinct, since Equal checks the
    // kind first.
    TJsonNode block = rule.Block ? Arr(ToJsonList(*rule.Block->Children)) : TJsonNode();
    // Only at-rules carry a name, so their prelude and block sit one position further back than
    // those of a qualified rule.
    if (rule.RuleType == crtQualifiedRule)
        return Tagged("qualified rule", {std::move(prelude), std::move(block)});
    return Tagged("at-rule", {Str(rule.Name), std::move(prelude), std::move(block)});
}

TJsonNode DeclarationToJson(const TTovikCssRawDeclaration& declaration) {
    TJsonNode important;
    important.Kind = TJsonNode::Bool;
    important.BoolValue = declaration.Important;
    return Tagged("declaration", {Str(declaration.Name), Arr(ToJsonList(declaration.Value)), important});
}

// ---- Expected results, mapped ----

bool IsTagged(const TJsonNode& value, std::string_view tag) {
    // The kind and emptiness checks must precede the access to Items[0]. Bare strings such as ":"
    // are items without a tag and give false.
    return value.Kind == TJsonNode::Array && !value.Items.empty() && value.Items[0].Kind == TJsonNode::String &&
           value.Items[0].StringValue == tag;
}

// Leaves out the error items that stand for no token, at every depth.
TJsonNode DropReportedErrors(const TJsonNode& value) {
    // Only arrays can hold error items. The node passed in is itself never dropped, just items
    // inside it, so a whole result of ["error", "extra-input"] comes back unchanged; the
    // one_rule.json branch of RunCase relies on that.
    if (value.Kind != TJsonNode::Array)
        return value;
    TJsonNode out = Arr();
    for (const TJsonNode& item : value.Items) {
        // Errors that do stand for a token, such as ["error", "bad-string"] or ["error", ")"], are
        // kept, because ToJson writes the same items for them.
        if (IsTagged(item, "error") && item.Items.size() == 2 &&
            std::set<std::string>{"eof-in-string", "eof-in-url", "invalid", "empty", "extra-input"}.count(
                item.Items[1].StringValue))
            continue;
        out.Items.push_back(DropReportedErrors(item));
    }
    return out;
}

// A declaration as this system keeps it: name lower-cased, value trimmed of whitespace.
TJsonNode NormalizeDeclaration(TJsonNode declaration) {
    // A declaration is ["declaration", name, value, important], so the name is item 1 and the
    // value list item 2. Callers must pass a node of this shape, as the indices are not checked.
    std::string& name = declaration.Items[1].StringValue;
    // rfind with position 0 tests the prefix only. Custom properties are case-sensitive, so
    // "--Foo" stays as it is, while "COLOR" becomes "color".
    if (name.rfind("--", 0) != 0)
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::vector<TJsonNode>& value = declaration.Items[2].Items;
    // Whitespace is the bare string " ". A quoted CSS string holding a space is the array
    // ["string", " "], so it is not trimmed.
    const auto isSpace = [](const TJsonNode& item) {
        return item.Kind == TJsonNode::String && item.StringValue == " ";
    };
    // The emptiness check guards back() and front(): a value of nothing but whitespace ends up as
    // an empty list.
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

// Case numbers count pairs of input and expected result, so case 38 is items 76 and 77 of the
// file. They follow the order of the vector file and must be renumbered if cases are inserted or
// removed there. A file may have several entries, one for each reason.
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

// Returns null for a case that has to match. The first entry that holds both the file and the
// number gives the reason.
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

// Reads css as the contents of a style block and returns its declarations. Its at-rules go to
// atRules, whose old contents are replaced; with a null pointer they are parsed but left out of
// the result.
TJsonNode StyleBlockDeclarations(std::string_view css, TJsonNode* atRules) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(TovikCssTokenize(css), declarations, rules);
    TJsonNode out = Arr();
    for (const TTovikCssRawDeclaration& declaration : declarations)
        out.Items.push_back(DeclarationToJson(declaration));
    if (atRules) {
        *atRules = Arr();
        for (const TTovikCssRawRule& rule : rules)
            atRules->Items.push_back(RuleToJson(rule));
    }
    return out;
}

TJsonNode RuleList(std::string_view css, bool topLevel) {
    TJsonNode out = Arr();
    for (const TTovikCssRawRule& rule : TovikCssParseStylesheet(TovikCssTokenize(css), topLevel))
        out.Items.push_back(RuleToJson(rule));
    return out;
}

// Runs one case of a file: our result and the expected one, both in the vectors' shape.
void RunCase(const std::string& file, const TJsonNode& input, const TJsonNode& expectedRaw, TJsonNode& actual,
             TJsonNode& expected) {
    // The inputs of stylesheet_bytes.json are objects rather than strings, so for that file this
    // text is replaced below.
    std::string css = input.StringValue;
    if (file == "stylesheet_bytes.json") {
        // Code points U+0000 to U+00FF stand for bytes; the text is read as UTF-8 whatever the
        // encoding labels say.
        std::string bytes;
        std::size_t position = 0;
        // Every input of this file must have a css_bytes member, since the result of Find is
        // dereferenced directly.
        const std::string& coded = input.Find("css_bytes")->StringValue;
        while (position < coded.size()) {
            const auto lead = static_cast<uint8_t>(coded[position]);
            // Code points up to U+00FF take at most two UTF-8 bytes, so longer sequences need no
            // handling. For U+00E9, stored as C3 A9, (C3 & 1F) << 6 is C0 and A9 & 3F is 29, which
            // together give the byte E9.
            const uint32_t code = lead < 0x80 ? lead : ((lead & 0x1F) << 6) | (coded[position + 1] & 0x3F);
            position += lead < 0x80 ? 1 : 2;
            bytes += static_cast<char>(code);
        }
        css = bytes;
    }
    // The file name picks the parser entry point and the mapping of the expected value. A name
    // without a branch leaves both nodes as the caller made them, so a file added to the test's
    // parameter list needs a branch here too.
    if (file == "component_value_list.json") {
        actual = Arr(ToJsonList(Components(css)));
        expected = DropReportedErrors(expectedRaw);
    } else if (file == "one_component_value.json") {
        TTovikCssTokenList tokens = Components(css);
        // Whitespace around the value is allowed, so it has to go before the tokens are counted: "
        // a " is one component value.
        TrimWhitespace(tokens);
        actual =
            tokens.size() == 1 ? ToJson(tokens[0]) : Tagged("error", {Str(tokens.empty() ? "empty" : "extra-input")});
        // An expected error is compared with its reason, so "empty" does not match "extra-input".
        expected = IsTagged(expectedRaw, "error") ? expectedRaw : DropReportedErrors(expectedRaw);
    } else if (file == "declaration_list.json") {
        // Declarations and at-rules come back in two lists: compare each with its part of the
        // expected list.
        TJsonNode atRules;
        // Items in braces are evaluated from left to right, so StyleBlockDeclarations has filled
        // atRules before it is copied as the second item. As ordinary function arguments the two
        // would have no fixed order.
        actual = Arr({StyleBlockDeclarations(css, &atRules), atRules});
        TJsonNode declarations = Arr();
        TJsonNode rules = Arr();
        // Items is a data member of the temporary result, so the loop's reference keeps the whole
        // temporary alive. Each part keeps its own order; only the order between declarations and
        // at-rules is not compared.
        for (const TJsonNode& item : DropReportedErrors(expectedRaw).Items)
            (IsTagged(item, "declaration") ? declarations : rules)
                .Items.push_back(IsTagged(item, "declaration") ? NormalizeDeclaration(item) : item);
        expected = Arr({declarations, rules});
    } else if (file == "one_declaration.json") {
        const TJsonNode declarations = StyleBlockDeclarations(css, nullptr);
        // No declaration and several declarations give the same error. Expected errors are mapped
        // to it as well, so the reason for a refusal plays no part here.
        actual = declarations.Items.size() == 1 ? declarations.Items[0] : Tagged("error", {Str("no declaration")});
        expected = IsTagged(expectedRaw, "error") ? Tagged("error", {Str("no declaration")})
                                                  : NormalizeDeclaration(DropReportedErrors(expectedRaw));
    } else if (file == "one_rule.json") {
        const TJsonNode rules = RuleList(css, false);
        actual = rules.Items.size() == 1 ? rules.Items[0]
                 : rules.Items.empty()   ? Tagged("error", {Str("no rule")})
                                         : Tagged("error", {Str("extra-input")});
        // Every expected error except "extra-input" means that no rule was found, which this side
        // can only see as an empty list. "extra-input" stays apart and matches a list of two or
        // more rules.
        const bool noRule = IsTagged(expectedRaw, "error") && expectedRaw.Items[1].StringValue != "extra-input";
        expected = noRule ? Tagged("error", {Str("no rule")}) : DropReportedErrors(expectedRaw);
    } else if (file == "rule_list.json" || file == "stylesheet.json" || file == "stylesheet_bytes.json") {
        actual = RuleList(css, file != "rule_list.json");
        // In the bytes file the expected value is wrapped in an outer array whose first item is
        // the rule list.
        expected = DropReportedErrors(file == "stylesheet_bytes.json" ? expectedRaw.Items[0] : expectedRaw);
    }
}

// Adds nothing to the shared fixture; its own type gives these tests a suite name and parameter
// list of their own.
class CssParsingVectors : public TCssVectorFileTest {};

TEST_P(CssParsingVectors, MatchWithKnownDeviations) {
    // The file is one flat array of input, expected, input, expected, hence the step of two.
    for (std::size_t i = 0; i < Cases().Items.size(); i += 2) {
        const int index = static_cast<int>(i / 2);
        const TJsonNode& input = Cases().Items[i];
        TJsonNode actual;
        TJsonNode expected;
        RunCase(File(), input, Cases().Items[i + 1], actual, expected);
        // The reason from Deviation goes along with the outcome, and is null for a case without a
        // listed deviation. Both sides are serialized, so the mapped forms can be read next to
        // each other.
        ExpectCase(Equal(actual, expected), Deviation(File(), index),
                   File() + " case " + std::to_string(index) + ": " + Serialize(input),
                   "\n  expected " + Serialize(expected) + "\n  actual   " + Serialize(actual));
    }
}

INSTANTIATE_TEST_SUITE_P(CssParsingTests, CssParsingVectors,
                         testing::Values("component_value_list.json", "one_component_value.json",
                                         "declaration_list.json", "one_declaration.json", "one_rule.json",
                                         "rule_list.json", "stylesheet.json", "stylesheet_bytes.json"),
                         TCssVectorFileTest::Name);

} // namespace
