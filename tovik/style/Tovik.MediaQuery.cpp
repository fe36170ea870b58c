/*
 * Parses CSS media queries into a tree and evaluates it against a record of current media
 * features. Parse normalises the tokens, splits them at commas and hands each part to
 * ParseMediaQuery, where ParseMediaCondition and ParseMediaInParens call each other down to single
 * feature tests. Values are converted to the feature's unit while parsing, except viewport units,
 * which wait until Check. Conditions use three-valued logic, and the query list turns that into a
 * plain yes or no. Parsing and checking both look names up in g_features, so InitSupportedFeatures
 * must run first; without the table no feature name is known.
 */
#include "Tovik.MediaQuery.h"

#include "Tovik.CssLength.h"
#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// Range features accept the min- and max- prefixes and the comparison forms; discrete ones accept
// only "(name)" and "(name: value)".
enum TMfType : uint8_t { mftRange, mftDiscrete };

// Selects the branch of ConvertUnits, and with it the token kinds a feature accepts and the unit
// its value is stored in.
enum TMfValueType : uint8_t { mfvLength, mfvRatio, mfvResolution, mfvInteger, mfvKeyword };

// The feature's current value in the media-features record; none when the test is false whatever
// the query asks (the aspect ratio of a viewport without width or height).
using TMfCurrentValue = std::optional<float> (*)(const TTovikMediaFeatures&);

// What the unit knows of a feature name.
struct TMfInfo {
    TMfType FeatureType = mftRange;
    TMfValueType ValueType = mfvLength;
    std::vector<int32_t> Keywords; // the ids of the keywords a keyword feature accepts
    // False in the shared record for unknown names, whose Current is null, so this must be tested
    // before Current is called.
    bool Known = false;
    TMfCurrentValue Current = nullptr;
};

// One value as read from the tokens, with the denominator of a ratio.
struct TMfVal {
    int32_t Kind = 0; // number, dimension or ident
    float Value = 0;
    std::string Unit; // of a dimension, lower case
    std::string Text; // the ident's name, lower case
    bool HasDenominator = false;
    float Denominator = 0;
};

// Where a feature test stands: "(name)", "(name: value)" or one of the range forms.
enum TMfContext : uint8_t { mfcBoolean, mfcPlain, mfcRange };

// Stands for a ratio with a zero denominator and for the resolution keyword "infinite".
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The aspect ratio of a viewport with a width but no height.
constexpr float kZeroHeightRatio = 1000000000;

// The position of a name plus one becomes the query's MediaType, so the order here must agree with
// the kMediaType constants.
constexpr std::string_view kMediaTypes = "all;print;screen;tty;tv;projection;handheld;braille;embossed;aural;speech";

// Null before InitSupportedFeatures and after FinalizeSupportedFeatures. GetMfInfo hands out
// references into the map, so none may be kept across either call.
std::unique_ptr<std::unordered_map<std::string, TMfInfo>> g_features;
// Keywords that are not known names, interned when the table is built.
int32_t g_fineId = -1;
int32_t g_noPreferenceId = -1;

// Unknown stays unknown when negated, so "not" in front of an unrecognised test does not make it
// match.
TTovikTrilean TrilNot(TTovikTrilean a) {
    return a == tlTrue ? tlFalse : a == tlFalse ? tlTrue : tlUnknown;
}

// One false operand decides the result even when the other is unknown; otherwise an unknown
// operand makes it unknown.
TTovikTrilean TrilAnd(TTovikTrilean a, TTovikTrilean b) {
    if (a == tlFalse || b == tlFalse)
        return tlFalse;
    return a == tlTrue && b == tlTrue ? tlTrue : tlUnknown;
}

// The mirror case of TrilAnd: one true operand decides, even beside an unknown one.
TTovikTrilean TrilOr(TTovikTrilean a, TTovikTrilean b) {
    if (a == tlTrue || b == tlTrue)
        return tlTrue;
    return a == tlFalse && b == tlFalse ? tlFalse : tlUnknown;
}

TTovikTrilean ToTrilean(bool value) {
    return value ? tlTrue : tlFalse;
}

// A op B. Values closer than 0.00001 count as equal for "=", "<=", ">=" and not-equal; "<" and ">"
// stay strict.
bool EvalOp(float a, int32_t op, float b) {
    // The tolerance absorbs rounding in small values such as ratios, where 16/9 is not exact. From
    // 128 up neighbouring floats lie further apart than 0.00001, so there it has no effect.
    const bool near = std::fabs(a - b) < 0.00001f;
    switch (op) {
    case kMfOpLess:
        return a < b;
    case kMfOpGreater:
        return a > b;
    case kMfOpEqual:
        // The plain comparison is needed for infinities: infinity minus infinity is NaN, so near
        // is false although the two are equal.
        return near || a == b;
    case kMfOpLessEqual:
        return near || a <= b;
    case kMfOpGreaterEqual:
        return near || a >= b;
    case kMfOpNotEqual:
        return !near && a != b;
    default:
        return false;
    }
}

// The operator that reads the same with its operands swapped.
int32_t MirrorOp(int32_t op) {
    // "600px <= width" is stored as width >= 600, because Check puts the current value on the left
    // of a single comparison. Equality needs no change.
    switch (op) {
    case kMfOpLess:
        return kMfOpGreater;
    case kMfOpGreater:
        return kMfOpLess;
    case kMfOpLessEqual:
        return kMfOpGreaterEqual;
    case kMfOpGreaterEqual:
        return kMfOpLessEqual;
    default:
        return op;
    }
}

std::optional<float> RatioOf(float width, float height) {
    if (height == 0) {
        // The substitute is finite, so it still compares as less than a query ratio of 1/0, which
        // ConvertUnits turns into infinity.
        if (width > 0)
            return kZeroHeightRatio;
        return std::nullopt;
    }
    return width / height;
}

TMfInfo MakeMfInfo(TMfType featureType, TMfValueType valueType, TMfCurrentValue current) {
    return TMfInfo{featureType, valueType, {}, true, current};
}

TMfInfo MakeMfInfoKw(std::vector<int32_t> keywords, TMfCurrentValue current) {
    return TMfInfo{mftDiscrete, mfvKeyword, std::move(keywords), true, current};
}

const TMfInfo& UnknownMfInfo() {
    // Static, because callers receive a reference that must outlive the call.
    static const TMfInfo unknown;
    return unknown;
}

const TMfInfo& GetMfInfo(const std::string& name) {
    // Before the table is built, or after it is released, every name counts as unknown instead of
    // dereferencing null.
    if (!g_features)
        return UnknownMfInfo();
    const auto found = g_features->find(name);
    return found == g_features->end() ? UnknownMfInfo() : found->second;
}

// A length in a viewport unit, in CSS pixels.
float ResolveViewportUnit(float value, TTovikCssUnits unit, const TTovikMediaFeatures& features) {
    // Runs at check time because the viewport may differ between checks of the same query: 50vw is
    // 400 at a width of 800 and 600 at a width of 1200. Values with any other unit come back
    // unchanged.
    switch (unit) {
    case cssUnitsVw:
        return value * features.Width / 100;
    case cssUnitsVh:
        return value * features.Height / 100;
    case cssUnitsVmin:
        return value * std::min(features.Width, features.Height) / 100;
    case cssUnitsVmax:
        return value * std::max(features.Width, features.Height) / 100;
    default:
        return value;
    }
}

// Converts a value into the feature's unit (pixels, dots per CSS inch, a quotient, an id). A length
// in a viewport unit keeps its number, and unit says which unit it is.
bool ConvertUnits(const TMfInfo& info, const TMfVal& value, float& result, TTovikCssUnits& unit) {
    // Cleared first so that a value converted here passes through ResolveViewportUnit unscaled
    // later; only the viewport cases below set it again.
    unit = cssUnitsNone;
    switch (info.ValueType) {
    case mfvLength: {
        if (value.HasDenominator)
            return false;
        // Zero is the one length that may go without a unit; "(width: 600)" is rejected.
        if (value.Kind == kTovikCssNumber) {
            result = 0;
            return value.Value == 0;
        }
        if (value.Kind != kTovikCssDimension)
            return false;
        // The index plus one is cast to the enum, so the keyword list must name the units in enum
        // order, starting from value 1.
        const auto lengthUnit = static_cast<TTovikCssUnits>(TovikValueIndex(value.Unit, kTovikCssUnitKeywords) + 1);
        switch (lengthUnit) {
        case cssUnitsPx:
            result = value.Value;
            return true;
        // The font-relative units count against the initial font: 16 pixels, with an x-height and
        // a digit width of half of it.
        case cssUnitsEm:
        case cssUnitsRem:
            result = value.Value * 16;
            return true;
        case cssUnitsEx:
        case cssUnitsCh:
            result = value.Value * 8;
            return true;
        case cssUnitsVw:
        case cssUnitsVh:
        case cssUnitsVmin:
        case cssUnitsVmax:
            // The viewport size is not known while parsing, so the raw number is kept together
            // with its unit for Check.
            unit = lengthUnit;
            result = value.Value;
            return true;
        default: // in, cm, mm, pt and pc; none of the other units is a length here
            return AbsoluteUnitsToPixels(value.Value, lengthUnit, result);
        }
    }
    case mfvRatio:
        if (value.Kind != kTovikCssNumber || value.Value < 0)
            return false;
        // A lone number is a ratio to one: "2" gives 2 and "16/9" about 1.778. A zero denominator
        // gives infinity whatever the numerator, so 0/0 never reaches the division.
        if (!value.HasDenominator)
            result = value.Value;
        else if (value.Denominator == 0)
            result = kInfinity;
        else
            result = value.Value / value.Denominator;
        return true;
    case mfvResolution:
        if (value.HasDenominator)
            return false;
        // "infinite" is the one ident allowed here; result is set for other words too, but false
        // tells the caller to discard it.
        if (value.Kind == kTovikCssIdent) {
            result = kInfinity;
            return value.Text == "infinite";
        }
        if (value.Kind != kTovikCssDimension || value.Value < 0)
            return false;
        // Everything becomes dots per inch: 2dppx is 192 and 100dpcm is 254. Value.Unit is already
        // lower case, so plain comparison is enough.
        if (value.Unit == "dpi")
            result = value.Value;
        else if (value.Unit == "dpcm")
            result = static_cast<float>(value.Value * 2.54);
        else if (value.Unit == "dppx" || value.Unit == "x")
            result = value.Value * 96;
        else
            return false;
        return true;
    case mfvInteger:
        if (value.Kind != kTovikCssNumber || value.HasDenominator)
            return false;
        result = value.Value;
        return true;
    case mfvKeyword:
        if (value.Kind != kTovikCssIdent || value.HasDenominator)
            return false;
        // Compared by text, so that an unknown word is not interned.
        for (const int32_t keyword : info.Keywords)
            if (TovikStr(keyword) == value.Text) {
                // The id travels as a float so that keywords share EvalOp with numbers; a float
                // holds whole numbers exactly up to 16777216.
                result = static_cast<float>(keyword);
                return true;
            }
        return false;
    }
    return false;
}

// Checks the feature named in feature.Name against its context and converts its values. first is
// null in the boolean context; second is set only by the two-sided range forms.
bool VerifyAndConvert(TTovikMediaFeature& feature, TMfContext context, const TMfVal* first, const TMfVal* second) {
    if (context == mfcBoolean) {
        const TMfInfo& info = GetMfInfo(feature.Name);
        if (!info.Known)
            return false;
        // "(name)" asks whether the current value differs from the feature's off value: 0 for
        // numbers, none for keywords, or no-preference where the feature accepts it. So "(color)"
        // holds at a Color of 8 and fails at 0, and "(prefers-reduced-motion)" fails while the
        // current value is no-preference.
        feature.Value1 = 0;
        if (info.ValueType == mfvKeyword) {
            feature.Value1 = tsid_none;
            for (const int32_t keyword : info.Keywords)
                if (keyword == g_noPreferenceId)
                    feature.Value1 = static_cast<float>(keyword);
        }
        feature.Op1 = kMfOpNotEqual;
        return true;
    }

    if (context == mfcPlain) {
        const std::string& name = feature.Name;
        // Both prefixes are tested before the erase below, because name refers to the very string
        // it changes. The size test keeps a bare "min-" from becoming an empty name.
        const bool isMin = name.size() > 4 && name.compare(0, 4, "min-") == 0;
        const bool isMax = name.size() > 4 && name.compare(0, 4, "max-") == 0;
        if (isMin || isMax)
            feature.Name.erase(0, 4);
        const TMfInfo& info = GetMfInfo(feature.Name);
        // A prefix makes sense only on a range feature, so "min-orientation" is rejected while
        // "min-width: 600px" becomes width >= 600.
        if (!info.Known || ((isMin || isMax) && info.FeatureType != mftRange))
            return false;
        feature.Op1 = isMin ? kMfOpGreaterEqual : isMax ? kMfOpLessEqual : kMfOpEqual;
        return ConvertUnits(info, *first, feature.Value1, feature.Unit1);
    }

    // Prefixes are not stripped in the range forms, so "min-width > 600px" fails here as an
    // unknown name.
    const TMfInfo& info = GetMfInfo(feature.Name);
    if (!info.Known || info.FeatureType != mftRange)
        return false;
    if (!ConvertUnits(info, *first, feature.Value1, feature.Unit1))
        return false;
    // The first value belongs to the left of the name and the second to the right: "400px < width
    // < 700px" stores 400 and 700, with both operators as written.
    return !second || ConvertUnits(info, *second, feature.Value2, feature.Unit2);
}

// The lower-cased text of the ident at index; empty when there is none.
std::string TokenIdent(TTovikCssTokenSpan tokens, std::size_t index) {
    return index < tokens.size() && tokens[index].Kind == kTovikCssIdent ? tokens[index].Ident() : std::string();
}

// The kind of the token at index; -1 when there is none.
int32_t TokenType(TTovikCssTokenSpan tokens, std::size_t index) {
    // The bounds check lives here so that the parsers can look ahead past the last token without
    // one of their own.
    return index < tokens.size() ? tokens[index].Kind : -1;
}

// An ident that can name a feature in the range forms.
bool IsRangeName(TTovikCssTokenSpan tokens, std::size_t index) {
    // "infinite" is a resolution value, so in "infinite > resolution" it must not be taken for the
    // feature name.
    return TokenType(tokens, index) == kTovikCssIdent && TokenIdent(tokens, index) != "infinite";
}

// One value: a number, a dimension or an ident; a number, "/" and a number (neither negative) form
// a ratio.
bool ParseMfValue(TTovikCssTokenSpan tokens, std::size_t& index, TMfVal& value) {
    // On failure neither index nor value has been touched; on success index stands behind the last
    // token used.
    const int32_t kind = TokenType(tokens, index);
    if (kind != kTovikCssNumber && kind != kTovikCssDimension && kind != kTovikCssIdent)
        return false;
    const TTovikCssToken& token = tokens[index];
    value = TMfVal{};
    value.Kind = kind;
    value.Value = token.Value;
    if (kind == kTovikCssDimension)
        value.Unit = TovikLowerCase(token.Text());
    else if (kind == kTovikCssIdent)
        value.Text = token.Ident();
    // "16/9" takes three tokens. If either number is negative, only the first is taken and the "/"
    // is left behind, which makes the caller's end check fail.
    if (kind == kTovikCssNumber && token.Value >= 0 && TokenType(tokens, index + 1) == '/' &&
        TokenType(tokens, index + 2) == kTovikCssNumber && tokens[index + 2].Value >= 0) {
        value.HasDenominator = true;
        value.Denominator = tokens[index + 2].Value;
        index += 3;
    } else {
        index += 1;
    }
    return true;
}

// "<" or ">", each optionally followed directly by "=", or "=" alone; first limits the operator to
// "<" and "<=" (ParseMfLt) or ">" and ">=" (ParseMfGt); 0 allows all five.
bool ParseMfOperator(TTovikCssTokenSpan tokens, std::size_t& index, int32_t& op, int32_t first) {
    // Index and op are written only when an operator is found.
    const int32_t kind = TokenType(tokens, index);
    if (first != 0 && kind != first)
        return false;
    if (kind == '=') {
        op = kMfOpEqual;
        ++index;
        return true;
    }
    if (kind != '<' && kind != '>')
        return false;
    // Whitespace between the two characters would still be here as a token, thanks to
    // KeepWhitespaceAroundOps, so only a directly following "=" is joined.
    if (TokenType(tokens, index + 1) == '=') {
        op = kind == '<' ? kMfOpLessEqual : kMfOpGreaterEqual;
        index += 2;
    } else {
        // The character itself serves as the operator, which requires kMfOpLess to equal '<' and
        // kMfOpGreater to equal '>'.
        op = kind;
        ++index;
    }
    return true;
}

bool ParseMfComparison(TTovikCssTokenSpan tokens, std::size_t& index, int32_t& op) {
    return ParseMfOperator(tokens, index, op, 0);
}

// Used for both operators of a two-sided range, so the two must point the same way: "400px < width
// > 300px" matches neither this form nor the ParseMfGt one.
bool ParseMfLt(TTovikCssTokenSpan tokens, std::size_t& index, int32_t& op) {
    return ParseMfOperator(tokens, index, op, '<');
}

bool ParseMfGt(TTovikCssTokenSpan tokens, std::size_t& index, int32_t& op) {
    return ParseMfOperator(tokens, index, op, '>');
}

using TMfOperatorParser = bool (*)(TTovikCssTokenSpan, std::size_t&, int32_t&);

// "name op value".
bool ParseNameOpValue(TTovikCssTokenSpan c, TTovikMediaFeature& feature) {
    std::size_t i = 1;
    TMfVal value;
    // The order of the tests matters, since each parser moves i to where the next one starts. The
    // last test rejects leftover tokens.
    if (!IsRangeName(c, 0) || !ParseMfComparison(c, i, feature.Op1) || !ParseMfValue(c, i, value) || i != c.size())
        return false;
    feature.Name = c[0].Ident();
    return VerifyAndConvert(feature, mfcRange, &value, nullptr);
}

// "value op name".
bool ParseValueOpName(TTovikCssTokenSpan c, TTovikMediaFeature& feature) {
    std::size_t i = 0;
    TMfVal value;
    int32_t op;
    // Op has no initial value and is read only after ParseMfComparison has succeeded.
    if (!ParseMfValue(c, i, value) || !ParseMfComparison(c, i, op) || !IsRangeName(c, i) || i + 1 != c.size())
        return false;
    feature.Name = c[i].Ident();
    feature.Op1 = MirrorOp(op);
    return VerifyAndConvert(feature, mfcRange, &value, nullptr);
}

// "value op name op" value, with both operators read by parseOp.
bool ParseValueNameValue(TTovikCssTokenSpan c, TTovikMediaFeature& feature, TMfOperatorParser parseOp) {
    std::size_t i = 0;
    TMfVal first;
    TMfVal second;
    // Feature.Op1 may already be set when a later step fails; the attempt helper in
    // ParseMediaFeature clears it before the next form.
    if (!ParseMfValue(c, i, first) || !parseOp(c, i, feature.Op1) || !IsRangeName(c, i))
        return false;
    const std::size_t nameIndex = i++;
    if (!parseOp(c, i, feature.Op2) || !ParseMfValue(c, i, second) || i != c.size())
        return false;
    feature.Name = c[nameIndex].Ident();
    return VerifyAndConvert(feature, mfcRange, &first, &second);
}

// A feature test on the children of a ( ) block; null when they are not one.
std::unique_ptr<TTovikMediaFeature> ParseMediaFeature(TTovikCssTokenSpan c) {
    if (c.empty())
        return nullptr;
    auto feature = std::make_unique<TTovikMediaFeature>();
    if (c.size() == 1 && c[0].Kind == kTovikCssIdent) {
        feature->Name = c[0].Ident();
        return VerifyAndConvert(*feature, mfcBoolean, nullptr, nullptr) ? std::move(feature) : nullptr;
    }
    if (c[0].Kind == kTovikCssIdent && TokenType(c, 1) == ':') {
        std::size_t i = 2;
        TMfVal value;
        if (!ParseMfValue(c, i, value) || i != c.size())
            return nullptr;
        feature->Name = c[0].Ident();
        return VerifyAndConvert(*feature, mfcPlain, &value, nullptr) ? std::move(feature) : nullptr;
    }
    // The shortest range form has three tokens: name, operator and value.
    if (c.size() < 3)
        return nullptr;
    // Each form starts from a fresh feature, because a failed one may have left a name, operator
    // or value behind.
    const auto attempt = [&](auto&& form) {
        *feature = TTovikMediaFeature{};
        return form();
    };
    if (attempt([&] { return ParseNameOpValue(c, *feature); }) ||
        attempt([&] { return ParseValueOpName(c, *feature); }) ||
        attempt([&] { return ParseValueNameValue(c, *feature, ParseMfLt); }) ||
        attempt([&] { return ParseValueNameValue(c, *feature, ParseMfGt); }))
        return feature;
    return nullptr;
}

// Declared ahead because conditions and parenthesised items nest in each other.
std::unique_ptr<TTovikMediaCondition> ParseMediaCondition(TTovikCssTokenSpan tokens, std::size_t& index, bool allowOr);

// General-enclosed content: anything in parentheses or a function, unknown as long as its contents
// are a valid any-value.
std::unique_ptr<TTovikMediaInParens> GeneralEnclosed(TTovikCssTokenSpan children) {
    // Empty parentheses are accepted as well. The item is returned without a Feature or Condition,
    // so its Check gives unknown.
    if (!children.empty() && !TovikCssIsAnyValue(children))
        return nullptr;
    return std::make_unique<TTovikMediaInParens>();
}

std::unique_ptr<TTovikMediaInParens> ParseMediaInParens(const TTovikCssToken* token) {
    if (!token)
        return nullptr;
    if (token->Kind == kTovikCssFunction)
        return GeneralEnclosed(*token->Children);
    if (token->Kind != kTovikCssParenBlock)
        return nullptr;
    const TTovikCssTokenSpan children = *token->Children;
    std::size_t index = 0;
    // A nested condition is tried first and must use up all children. "(color)" fails here, since
    // a bare ident is no operand, and is then read as a feature.
    if (auto condition = ParseMediaCondition(children, index, true); condition && index == children.size()) {
        auto item = std::make_unique<TTovikMediaInParens>();
        item->Kind = mipCondition;
        item->Condition = std::move(condition);
        return item;
    }
    if (auto feature = ParseMediaFeature(children)) {
        auto item = std::make_unique<TTovikMediaInParens>();
        item->Kind = mipFeature;
        item->Feature = std::move(feature);
        return item;
    }
    // Reached by unknown feature names and bad values too: "(foo: 1)" stays part of the query as
    // an unknown term instead of making the whole query malformed.
    return GeneralEnclosed(children);
}

// Media Queries Level 4, <media-condition> (allowOr) and <media-condition-without-or>. Stops on the
// first token it cannot use, which the caller then finds unconsumed: mixing "and" with "or" on one
// level, or an operator without an operand, makes the enclosing construct fail.
std::unique_ptr<TTovikMediaCondition> ParseMediaCondition(TTovikCssTokenSpan tokens, std::size_t& index, bool allowOr) {
    if (index >= tokens.size())
        return nullptr;
    auto condition = std::make_unique<TTovikMediaCondition>();
    // "not" takes exactly one operand, so in "not (hover) and (color)" the "and" stays unconsumed
    // and this reading fails.
    if (TokenIdent(tokens, index) == "not") {
        auto item = ParseMediaInParens(TokenAt(tokens, static_cast<std::ptrdiff_t>(index + 1)));
        if (!item)
            return nullptr;
        condition->Op = tsid_not;
        condition->Items.push_back(std::move(item));
        index += 2;
        return condition;
    }
    auto first = ParseMediaInParens(&tokens[index]);
    if (!first)
        return nullptr;
    condition->Items.push_back(std::move(first));
    ++index;
    bool seenAnd = false;
    bool seenOr = false;
    for (;;) {
        // The first operator fixes the kind for this level: once "and" was seen, "or" ends the
        // loop, and the reverse.
        const std::string word = TokenIdent(tokens, index);
        if (word == "and" && !seenOr)
            seenAnd = true;
        else if (word == "or" && allowOr && !seenAnd)
            seenOr = true;
        else
            break;
        // Breaking before index moves leaves the operator unconsumed, so "(color) and" is not
        // accepted as just "(color)".
        auto item = ParseMediaInParens(TokenAt(tokens, static_cast<std::ptrdiff_t>(index + 1)));
        if (!item)
            break;
        // Op is written only once a second item exists; a lone first item leaves it at its initial
        // value.
        condition->Op = seenAnd ? tsid_and : tsid_or;
        condition->Items.push_back(std::move(item));
        index += 2;
    }
    return condition;
}

// Media Queries Level 4, <media-query>, over the tokens of one query; null when they are not one.
std::unique_ptr<TTovikMediaQuery> ParseMediaQuery(TTovikCssTokenSpan tokens) {
    if (tokens.empty())
        return nullptr;
    auto query = std::make_unique<TTovikMediaQuery>();
    std::size_t index = 0;
    // The form without a media type comes first. "not (hover)" is therefore a negated condition
    // under type all, whereas "not screen" fails here and sets Negated below.
    if (auto condition = ParseMediaCondition(tokens, index, true); condition && index == tokens.size()) {
        query->MediaType = kMediaTypeAll;
        query->Condition = std::move(condition);
        return query;
    }

    // The failed attempt may have moved index, so the second form starts over from the first
    // token.
    index = 0;
    const std::string first = TokenIdent(tokens, 0);
    if (first == "not") {
        query->Negated = true;
        ++index;
    } else if (first == "only") {
        // "only" is skipped without a trace in the query, so "only screen" evaluates just like
        // "screen".
        ++index;
    }
    if (TokenType(tokens, index) != kTovikCssIdent)
        return nullptr;
    const std::string type = TokenIdent(tokens, index);
    // These words cannot name a media type, so "not and (color)" is malformed instead of being a
    // query for a type called "and".
    if (type == "only" || type == "not" || type == "and" || type == "or" || type == "layer")
        return nullptr;
    query->MediaType = TovikValueIndex(type, kMediaTypes) + 1;
    ++index;
    if (TokenIdent(tokens, index) == "and") {
        ++index;
        // After a media type "or" is not allowed on the top level: "screen and (color) or (hover)"
        // leaves "or" unconsumed and fails below. Inside parentheses it is allowed again.
        query->Condition = ParseMediaCondition(tokens, index, false);
        if (!query->Condition)
            return nullptr;
    }
    return index == tokens.size() ? std::move(query) : nullptr;
}

// Keeps the whitespace of "< =" and "> =", so that such a pair never reads as "<=" or ">=".
bool KeepWhitespaceAroundOps(const TTovikCssToken* previous, const TTovikCssToken* next) {
    // With the space kept, "(width < = 600px)" has a whitespace token where a value is expected,
    // so the range forms reject it.
    return previous && next && (previous->Kind == '<' || previous->Kind == '>') && next->Kind == '=';
}

} // namespace

bool TTovikMediaFeature::Check(const TTovikMediaFeatures& features) const {
    const TMfInfo& info = GetMfInfo(Name);
    if (!info.Known)
        return false;
    const std::optional<float> current = info.Current(features);
    // Without a current value the test is false whichever operator was asked for.
    if (!current)
        return false;
    const float value1 = ResolveViewportUnit(Value1, Unit1, features);
    if (Op2 == kMfOpNone)
        return EvalOp(*current, Op1, value1);
    const float value2 = ResolveViewportUnit(Value2, Unit2, features);
    // Each value stays on the side where it was written. For "400px < width < 700px" at a width of
    // 500 this tests 400 < 500 and 500 < 700.
    return EvalOp(value1, Op1, *current) && EvalOp(*current, Op2, value2);
}

TTovikMediaInParens::TTovikMediaInParens() = default;
TTovikMediaInParens::~TTovikMediaInParens() = default;

TTovikTrilean TTovikMediaInParens::Check(const TTovikMediaFeatures& features) const {
    if (Kind == mipFeature && Feature)
        return ToTrilean(Feature->Check(features));
    if (Kind == mipCondition && Condition)
        return Condition->Check(features);
    // The result for content that was only valid as general-enclosed, and for an item whose
    // Feature or Condition is null.
    return tlUnknown;
}

TTovikTrilean TTovikMediaCondition::Check(const TTovikMediaFeatures& features) const {
    if (Op == tsid_not)
        return Items.empty() ? tlUnknown : TrilNot(Items[0]->Check(features));
    if (Op == tsid_and) {
        // Starts from the neutral value of "and", and stops at the first false since no later item
        // can change that.
        TTovikTrilean result = tlTrue;
        for (const auto& item : Items) {
            result = TrilAnd(result, item->Check(features));
            if (result == tlFalse)
                break;
        }
        return result;
    }
    if (Op == tsid_or) {
        // Starts from the neutral value of "or", and stops at the first true for the same reason.
        TTovikTrilean result = tlFalse;
        for (const auto& item : Items) {
            result = TrilOr(result, item->Check(features));
            if (result == tlTrue)
                break;
        }
        return result;
    }
    return tlFalse;
}

TTovikTrilean TTovikMediaQuery::Check(const TTovikMediaFeatures& features) const {
    bool typeMatches;
    switch (MediaType) {
    case kMediaTypeAll:
        typeMatches = true;
        break;
    case kMediaTypePrint:
    case kMediaTypeScreen:
        typeMatches = features.MediaType == MediaType;
        break;
    default: // no media type, and the types that this engine never renders for
        typeMatches = false;
        break;
    }
    // The condition is evaluated only when the type matches. On a screen, "not print and (hover)"
    // is false by its type alone, and the negation makes it true.
    TTovikTrilean result = ToTrilean(typeMatches);
    if (typeMatches && Condition)
        result = Condition->Check(features);
    // Negation covers type and condition together. An unknown result stays unknown, so neither a
    // query nor its negated form matches on an unrecognised test.
    return Negated ? TrilNot(result) : result;
}

std::unique_ptr<TTovikMediaQueryList> TTovikMediaQueryList::ParseFromString(std::string_view text) {
    // The temporary token list lives until Parse returns, and Parse works on its own copy.
    return Parse(TovikCssTokenize(text));
}

std::unique_ptr<TTovikMediaQueryList> TTovikMediaQueryList::Parse(TTovikCssTokenSpan tokens) {
    auto list = std::make_unique<TTovikMediaQueryList>();
    TTovikCssTokenList components;
    // Normalising rewrites the list in place, so it works on a copy and leaves the caller's tokens
    // alone.
    TovikCssTokenListCopy(tokens, components);
    // Brackets must be folded into blocks before the split at commas, because ParseMediaInParens
    // reads a block's contents from its Children.
    TovikCssNormalizeTokens(components, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace,
                            KeepWhitespaceAroundOps);
    // An empty query text gives an empty list, which Check treats as matching everything.
    if (components.empty())
        return list;
    for (const TTovikCssTokenSpan part : TovikCssParseCommaSeparatedList(components)) {
        auto query = ParseMediaQuery(part);
        // Only the malformed part is replaced, so in a comma-separated list the other queries can
        // still match.
        if (!query) {
            // A malformed query never matches: "not all".
            query = std::make_unique<TTovikMediaQuery>();
            query->Negated = true;
            query->MediaType = kMediaTypeAll;
        }
        list->Queries.push_back(std::move(query));
    }
    return list;
}

bool TTovikMediaQueryList::Check(const TTovikMediaFeatures& features) const {
    if (Queries.empty())
        return true;
    // One matching query is enough. Unknown counts as no match here, which is where the
    // three-valued result ends.
    for (const auto& query : Queries)
        if (query->Check(features) == tlTrue)
            return true;
    return false;
}

void TTovikMediaQueryListList::Add(std::unique_ptr<TTovikMediaQueryList> list) {
    // The raw pointer must be taken before the move on the next line empties list.
    m_lists.push_back(list.get());
    m_owned.push_back(std::move(list));
}

// Ownership stays with the caller, and the list must live for as long as this object may be
// checked.
void TTovikMediaQueryListList::AddShared(TTovikMediaQueryList* list) {
    m_lists.push_back(list);
}

std::vector<std::unique_ptr<TTovikMediaQueryList>> TTovikMediaQueryListList::ReleaseLists() {
    // Only the ownership leaves: m_lists keeps its pointers, so the caller must keep the returned
    // lists alive while Check can still run.
    return std::exchange(m_owned, {});
}

bool TTovikMediaQueryListList::Check(const TTovikMediaFeatures& features) const {
    // The lists combine as "and", while the queries within one list combine as "or". With no lists
    // the result is true.
    for (const TTovikMediaQueryList* list : m_lists)
        if (!list->Check(features))
            return false;
    return true;
}

bool TTovikMediaQueryListList::ApplyMediaFeatures(const TTovikMediaFeatures& features) {
    const bool used = Check(features);
    // Compared with the stored result before that is overwritten, so true means the outcome
    // flipped, not that the lists match.
    const bool changed = used != m_isUsed;
    m_isUsed = used;
    return changed;
}

void InitSupportedFeatures() {
    // The ids are needed before the table below, whose keyword lists copy their values.
    const int32_t coarse = TovikId("coarse");
    g_fineId = TovikId("fine");
    g_noPreferenceId = TovikId("no-preference");
    const int32_t reduce = TovikId("reduce");

    // Assigning a new map drops any earlier table, so calling this again starts from an empty one.
    auto& features = *(g_features = std::make_unique<std::unordered_map<std::string, TMfInfo>>());
    features["width"] = MakeMfInfo(
        mftRange, mfvLength, [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.Width; });
    features["height"] = MakeMfInfo(
        mftRange, mfvLength, [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.Height; });
    features["aspect-ratio"] = MakeMfInfo(
        mftRange, mfvRatio, [](const TTovikMediaFeatures& f) { return RatioOf(f.Width, f.Height); });
    features["orientation"] = MakeMfInfoKw(
        {tsid_portrait, tsid_landscape},
        [](const TTovikMediaFeatures& f) -> std::optional<float> {
            // A square viewport counts as portrait.
            return f.Width <= f.Height ? tsid_portrait : tsid_landscape;
        });
    features["prefers-color-scheme"] = MakeMfInfoKw(
        {tsid_light, tsid_dark},
        [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.PrefersDark ? tsid_dark : tsid_light; });
    const TMfCurrentValue hover = [](const TTovikMediaFeatures&) -> std::optional<float> { return tsid_hover; };
    features["hover"] = MakeMfInfoKw({tsid_none, tsid_hover}, hover);
    features["any-hover"] = MakeMfInfoKw({tsid_none, tsid_hover}, hover);
    // The engine's hosts always have a hovering, fine pointer and never ask for reduced motion.
    const TMfCurrentValue pointer = [](const TTovikMediaFeatures&) -> std::optional<float> { return g_fineId; };
    features["pointer"] = MakeMfInfoKw({tsid_none, coarse, g_fineId}, pointer);
    features["any-pointer"] = MakeMfInfoKw({tsid_none, coarse, g_fineId}, pointer);
    features["prefers-reduced-motion"] = MakeMfInfoKw(
        {g_noPreferenceId, reduce},
        [](const TTovikMediaFeatures&) -> std::optional<float> { return g_noPreferenceId; });
    // Resolution has to be in dots per CSS inch to be comparable with what ConvertUnits yields,
    // where 1dppx is 96.
    features["resolution"] = MakeMfInfo(
        mftRange, mfvResolution, [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.Resolution; });
    features["color"] = MakeMfInfo(
        mftRange, mfvInteger,
        [](const TTovikMediaFeatures& f) -> std::optional<float> { return static_cast<float>(f.Color); });
    features["color-index"] = MakeMfInfo(
        mftRange, mfvInteger,
        [](const TTovikMediaFeatures& f) -> std::optional<float> { return static_cast<float>(f.ColorIndex); });
    features["monochrome"] = MakeMfInfo(
        mftRange, mfvInteger,
        [](const TTovikMediaFeatures& f) -> std::optional<float> { return static_cast<float>(f.Monochrome); });
    features["device-width"] = MakeMfInfo(
        mftRange, mfvLength, [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.DeviceWidth; });
    features["device-height"] = MakeMfInfo(
        mftRange, mfvLength, [](const TTovikMediaFeatures& f) -> std::optional<float> { return f.DeviceHeight; });
    features["device-aspect-ratio"] = MakeMfInfo(
        mftRange, mfvRatio, [](const TTovikMediaFeatures& f) { return RatioOf(f.DeviceWidth, f.DeviceHeight); });
}

void FinalizeSupportedFeatures() {
    // Queries that were already parsed may still be checked afterwards, but their feature tests
    // then give false because no name is found.
    g_features.reset();
    g_fineId = -1;
    g_noPreferenceId = -1;
}
