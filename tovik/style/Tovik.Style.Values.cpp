// The single-value parsers of Tovik.Style: URLs, lengths with calc(), min(), max() and clamp(),
// angles, keywords, colours and background positions.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Turns CSS tokens into typed values: lengths, angles, keyword indices, URLs, colours and
// background positions. Lengths enter through TovikParseCssLength, which hands calc() to
// ParseCalcRanged and min(), max() and clamp() to TovikParseMathFunction; both evaluate their
// arguments with the recursive EvalCalcSum. Inside such expressions units are reduced to pixels at
// once, and the font- and viewport-relative ones take their sizes from this shared pointer. It has
// to be set before parsing an expression that uses them, because while it is null they make the
// expression fail.
const TCalcContext* CurrentCalcContext = nullptr;

namespace {

// The limits numbers are clamped to when they are parsed.
constexpr double kMaxNumber = 1000000000;
// Applies to lengths and percentages, including the final parts of a calc(); plain numbers get the
// wider limit above.
constexpr double kMaxLength = 10000000;
// The limit of every intermediate result of a calc() expression.
constexpr double kMaxCalc = 1e30;

// Keywords and units are short: a text longer than this matches no list.
constexpr std::size_t kMaxKeywordLength = 64;

// The index of text, ASCII lower-cased, in a ";"-separated list; -1 when the list does not hold it.
// Lower-cases into a buffer on the stack, so that keyword lookups allocate nothing.
int32_t LowerIndex(std::string_view text, std::string_view list) {
    // The size test also protects the fixed buffer below, which the transform fills without any
    // check of its own.
    if (text.empty() || text.size() > kMaxKeywordLength)
        return -1;
    char lower[kMaxKeywordLength];
    std::transform(text.begin(), text.end(), lower, [](char c) { return static_cast<char>(TovikToLower(c)); });
    return TovikValueIndex(std::string_view(lower, text.size()), list);
}

// The index of the token's identifier in a keyword list; -1 when the token is no identifier or the
// list does not hold it. (Custom-property names, which TokenIdent keeps as written, never occur in
// keyword lists.)
int32_t IdentIndex(const TTovikCssToken* token, std::string_view keywords) {
    return token && token->Kind == kTovikCssIdent ? LowerIndex(token->Text(), keywords) : -1;
}

bool IsFunctionNamed(const TTovikCssToken& token, std::string_view lowerName) {
    return token.Kind == kTovikCssFunction && TovikStrEqualNoCase(token.Text(), lowerName);
}

// ---- calc() ----

// The running value of a calc() expression; a plain number keeps its value in Pixels.
struct TCalcValue {
    // Both parts are kept side by side because a percentage has no pixel size yet: 10px + 5% is
    // held as Pixels 10, Percent 5.
    float Pixels = 0;
    float Percent = 0;
    bool IsNumber = false;
};

// Takes a double so that a product or sum of two floats is limited before it is narrowed to float.
float CalcClamp(double value) {
    return ClampFloat(value, kMaxCalc);
}

// A size of the context's viewport, noted as read.
float ViewportSize(const TCalcContext& context, float size) {
    // The flag is optional. When given, it tells the owner of the context that the result depends
    // on the viewport size.
    if (context.ViewportRead != nullptr)
        *context.ViewportRead = true;
    return size;
}

// One operand: a number, a percentage, or a dimension in an absolute unit, or in a font- or
// viewport-relative unit while a calc context is in force.
bool CalcTokenToValue(const TTovikCssToken* token, TCalcValue& value) {
    if (!token)
        return false;
    if (token->Kind == kTovikCssNumber) {
        value = {token->Value, 0, true};
        return true;
    }
    if (token->Kind == kTovikCssPercentage) {
        value = {0, token->Value, false};
        return true;
    }
    if (token->Kind != kTovikCssDimension)
        return false;
    const float v = token->Value;
    const std::string_view unit = token->Text();
    float pixels;
    // Absolute units are compared first, so they work without a context; the null test further
    // down guards every unit after it.
    const TCalcContext* context = CurrentCalcContext;
    if (TovikStrEqualNoCase(unit, "px")) {
        pixels = v;
    } else if (TovikStrEqualNoCase(unit, "pt")) {
        // 96 pixels and 72 points make an inch, so 12pt gives 12 * 96 / 72 = 16 pixels.
        pixels = v * 96 / 72;
    } else if (TovikStrEqualNoCase(unit, "in")) {
        pixels = v * 96;
    } else if (TovikStrEqualNoCase(unit, "cm")) {
        pixels = v * 96 / 2.54f;
    } else if (TovikStrEqualNoCase(unit, "mm")) {
        pixels = v * 96 / 25.4f;
    } else if (TovikStrEqualNoCase(unit, "pc")) {
        pixels = v * 96 / 6;
    } else if (!context) { // NOLINT(bugprone-branch-clone): the units below need a context
        return false;
    } else if (TovikStrEqualNoCase(unit, "em")) {
        pixels = v * context->Em;
    } else if (TovikStrEqualNoCase(unit, "rem")) {
        pixels = v * context->Rem;
    } else if (TovikStrEqualNoCase(unit, "ex")) {
        // A zero Ex fails the expression instead of silently turning the operand into 0 pixels; ch
        // is handled the same way.
        if (context->Ex == 0)
            return false;
        pixels = v * context->Ex;
    } else if (TovikStrEqualNoCase(unit, "ch")) {
        if (context->Ch == 0)
            return false;
        pixels = v * context->Ch;
    } else if (TovikStrEqualNoCase(unit, "vw")) {
        // Viewport units are hundredths of the viewport size: 50vw in a viewport 800 wide gives
        // 400 pixels.
        pixels = v * ViewportSize(*context, context->ViewportWidth) / 100;
    } else if (TovikStrEqualNoCase(unit, "vh")) {
        pixels = v * ViewportSize(*context, context->ViewportHeight) / 100;
    } else if (TovikStrEqualNoCase(unit, "vmin")) {
        pixels = v * ViewportSize(*context, std::min(context->ViewportWidth, context->ViewportHeight)) / 100;
    } else if (TovikStrEqualNoCase(unit, "vmax")) {
        pixels = v * ViewportSize(*context, std::max(context->ViewportWidth, context->ViewportHeight)) / 100;
    } else {
        return false;
    }
    value = {pixels, 0, false};
    return true;
}

// Declared ahead because the grammar is recursive: a sum reads products, a product reads values,
// and a value may be a parenthesised sum.
bool EvalCalcSum(TTovikCssTokenSpan tokens, std::size_t& position, TCalcValue& value);

// A nested calc() or parenthesised sum (evaluated over its own children; what is left over inside it
// is ignored) or an operand.
bool EvalCalcValue(TTovikCssTokenSpan tokens, std::size_t& position, TCalcValue& value) {
    TovikCssSkipWhitespace(tokens, position);
    const TTovikCssToken* token = TovikTokenAt(tokens, static_cast<std::ptrdiff_t>(position));
    if (!token)
        return false;
    // Only calc() and plain parentheses nest here. Any other function, min() included, falls
    // through to CalcTokenToValue, which accepts no function token, and so fails the expression.
    if (IsFunctionNamed(*token, "calc") || token->Kind == kTovikCssParenBlock) {
        std::size_t inner = 0;
        if (!EvalCalcSum(*token->Children, inner, value))
            return false;
    } else if (!CalcTokenToValue(token, value)) {
        return false;
    }
    // A block counts as one token in this span, since its contents are in Children, so a single
    // step passes either kind of operand.
    ++position;
    return true;
}

// Operands of one precedence level joined by the operator characters ops, applied left to right:
// operand reads one operand, combine applies one operator to the running value x (false fails the
// expression). When the next non-whitespace token is no such operator, the position goes back to
// where it stood before that whitespace.
template <typename TOperand, typename TCombine>
bool EvalCalcChain(TTovikCssTokenSpan tokens, std::size_t& position, TCalcValue& value, std::u32string_view ops,
                   TOperand operand, TCombine combine) {
    // The result is built in a local and stored at the end, so value stays unchanged when the
    // chain fails.
    TCalcValue x;
    if (!operand(tokens, position, x))
        return false;
    for (;;) {
        const std::size_t before = position;
        TovikCssSkipWhitespace(tokens, position);
        const char32_t op = TokenCh(TovikTokenAt(tokens, static_cast<std::ptrdiff_t>(position)));
        if (op == 0 || ops.find(op) == std::u32string_view::npos) {
            // Stepping back lets the next level up find the operator itself. In 2px * 3 + 1px the
            // product chain stops at the plus, returns 6px, and the sum chain then skips the same
            // space and takes the plus.
            position = before;
            break;
        }
        ++position;
        TCalcValue y;
        // Folding into x right away gives left-to-right order: 8px / 2 * 3 is (8 / 2) * 3 = 12px.
        // An operator without an operand after it fails the whole expression.
        if (!operand(tokens, position, y) || !combine(op, x, y))
            return false;
    }
    value = x;
    return true;
}

// x * y needs a number on one side; x / y a number other than 0 on the right.
bool CalcMultiply(char32_t op, TCalcValue& x, const TCalcValue& y) {
    if (op == '/') {
        if (!y.IsNumber || y.Pixels == 0)
            return false;
        // Both parts are divided, and x keeps its IsNumber: 6 / 2 remains a number, while (10px +
        // 4%) / 2 becomes 5px + 2%.
        x.Pixels = CalcClamp(double(x.Pixels) / y.Pixels);
        x.Percent = CalcClamp(double(x.Percent) / y.Pixels);
    } else if (y.IsNumber) {
        // Here too x keeps its kind, so a number times a number stays a number and a length times
        // a number stays a length.
        x.Pixels = CalcClamp(double(x.Pixels) * y.Pixels);
        x.Percent = CalcClamp(double(x.Percent) * y.Pixels);
    } else if (x.IsNumber) {
        // With the number on the left, the result takes over the parts of the right side and
        // becomes a length: 2 * (10px + 5%) gives Pixels 20, Percent 10.
        const float factor = x.Pixels;
        x = {CalcClamp(double(y.Pixels) * factor), CalcClamp(double(y.Percent) * factor), false};
    } else {
        return false;
    }
    return true;
}

// Pixel and percentage parts add separately; a number may be added to a length only when it is 0.
bool CalcAdd(char32_t op, TCalcValue& x, const TCalcValue& y) {
    // Thus 0 + 10px is the length 10px, while 5 + 10px fails. Clearing the flag matters when the
    // zero is on the left, as x would otherwise still pass for a number.
    if (x.IsNumber != y.IsNumber) {
        const TCalcValue& number = x.IsNumber ? x : y;
        if (number.Pixels != 0)
            return false;
        x.IsNumber = false;
    }
    const double sign = op == '+' ? 1 : -1;
    x.Pixels = CalcClamp(x.Pixels + sign * y.Pixels);
    x.Percent = CalcClamp(x.Percent + sign * y.Percent);
    return true;
}

// Values joined by "*" and "/".
bool EvalCalcProduct(TTovikCssTokenSpan tokens, std::size_t& position, TCalcValue& value) {
    // Sitting below EvalCalcSum is what gives these operators their higher precedence: in 1px +
    // 2px * 3 the sum receives 6px as its second operand.
    return EvalCalcChain(tokens, position, value, U"*/", EvalCalcValue, CalcMultiply);
}

// Products joined by "+" and "-".
bool EvalCalcSum(TTovikCssTokenSpan tokens, std::size_t& position, TCalcValue& value) {
    TovikCssSkipWhitespace(tokens, position);
    return EvalCalcChain(tokens, position, value, U"+-", EvalCalcProduct, CalcAdd);
}

// ---- colours ----

float ClampRange(float value, float low, float high) {
    // NaN is tested first because std::clamp would hand it back unchanged, and converting NaN to
    // an integer is undefined.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// Clamping before the cast keeps the value inside what a byte can hold.
uint8_t RoundByte(float value) {
    return static_cast<uint8_t>(TovikRound(ClampRange(value, 0, 255)));
}

// The child tokens of rgb() and rgba() or, with hsl, of hsl() and hsla().
bool ParseColorFunction(bool hsl, TTovikCssTokenSpan tokens, TTovikWebColor& color) {
    // The fourth slot is the alpha on a 0 to 255 scale; it starts opaque and keeps that value when
    // only three components are given.
    float values[4] = {0, 0, 0, 255};
    int count = 0;
    for (const TTovikCssToken& token : tokens) {
        // Separators are skipped rather than checked, so rgb(1, 2, 3) and rgb(1 2 3 / 50%) take
        // the same path.
        if (token.Kind == kTovikCssWhitespace || token.Kind == ',' || token.Kind == '/')
            continue;
        if (count == 4)
            return false;
        float v;
        if (token.Kind == kTovikCssNumber) {
            // An alpha number counts from 0 to 1, so 0.5 becomes 127.5; the first three numbers
            // are taken as they are.
            v = count == 3 ? token.Value * 255 : token.Value;
        } else if (token.Kind == kTovikCssPercentage) {
            // The first three hsl components keep the percentage itself, while rgb components and
            // the alpha are scaled to bytes: 50% becomes 127.5.
            v = hsl && count < 3 ? token.Value : token.Value / 100 * 255;
        } else if (hsl && count == 0 && token.Kind == kTovikCssDimension) {
            if (!TovikParseAngle(&token, v, false))
                return false;
        } else {
            return false;
        }
        // Hue is the one component left unclamped here, because it wraps around further down
        // instead of stopping at an end.
        if (count == 3 || !hsl)
            v = ClampRange(v, 0, 255);
        else if (count > 0)
            v = ClampRange(v, 0, 100);
        values[count++] = v;
    }
    if (count < 3)
        return false;
    if (!hsl) {
        color = TTovikWebColor::Create(RoundByte(values[0]), RoundByte(values[1]), RoundByte(values[2]),
                                       RoundByte(values[3]));
        return true;
    }
    float hue = values[0];
    // Removes whole turns, then moves a negative rest up by one: 750 loses 720 and gives 30, and
    // -30 gives 330.
    hue -= 360 * std::trunc(hue / 360);
    if (hue < 0)
        hue += 360;
    float red, green, blue;
    // Saturation and lightness go in on a 0 to 100 scale; the results are scaled by 255 below to
    // become bytes.
    TovikHslToRgb(hue, values[1], values[2], red, green, blue);
    color = TTovikWebColor::Create(RoundByte(red * 255), RoundByte(green * 255), RoundByte(blue * 255),
                                   RoundByte(values[3]));
    return true;
}

} // namespace

// A null token yields an empty string, so callers may compare the result without a null check.
std::string TokenIdent(const TTovikCssToken* token) {
    return token ? token->Ident() : std::string();
}

// Token kinds from 1 to 127 double as the character of a delimiter. Every other kind, and a null
// token, gives 0, which EvalCalcChain takes as the end of its operators.
char32_t TokenCh(const TTovikCssToken* token) {
    return token && token->Kind >= 1 && token->Kind <= 127 ? static_cast<char32_t>(token->Kind) : 0;
}

bool TovikParseUrl(const TTovikCssToken* token, std::string& url) {
    // Cleared up front, so a failed parse leaves url empty rather than keeping its old content.
    url.clear();
    if (!token)
        return false;
    std::string_view text;
    if (token->Kind == kTovikCssUrl)
        text = token->Text();
    else if ((IsFunctionNamed(*token, "url") || IsFunctionNamed(*token, "src")) && token->Children->size() == 1 &&
             (*token->Children)[0].Kind == kTovikCssString)
        text = (*token->Children)[0].Text();
    else
        return false;
    // Trimming may leave nothing, and that still succeeds, so only the return value tells an empty
    // URL from a failed parse.
    url = TovikTrim(text, kTovikWhiteSpace);
    return true;
}

// The limits are compared in double, before narrowing, because converting a double outside the
// range of float is undefined. NaN passes both tests and is returned as NaN.
float ClampFloat(double value, double limit) {
    if (value > limit)
        return static_cast<float>(limit);
    if (value < -limit)
        return static_cast<float>(-limit);
    return static_cast<float>(value);
}

// Evaluates the children of a calc() and stores either a plain number or a pixel and percentage
// pair. With nonNegative a negative result is raised to zero rather than refused, unlike a
// negative literal in TovikParseCssLength.
bool ParseCalcRanged(TTovikCssTokenSpan tokens, bool nonNegative, bool numbersAllowed, TTovikCssLength& length) {
    if (tokens.empty())
        return false;
    std::size_t position = 0;
    TCalcValue value;
    if (!EvalCalcSum(tokens, position, value))
        return false;
    float pixels = ClampFloat(value.Pixels, kMaxLength);
    float percent = ClampFloat(value.Percent, kMaxLength);
    // Only a result with neither part above zero is certain to be negative or zero. For 50% - 10px
    // the sign depends on what the percentage refers to, so both parts are kept.
    if (nonNegative && pixels <= 0 && percent <= 0)
        pixels = percent = 0;
    // A number that is zero at this point goes on as a zero length even where numbers are not
    // allowed. That includes calc(-3) under nonNegative, which the step above has already set to
    // 0.
    if (value.IsNumber && pixels != 0) {
        if (!numbersAllowed)
            return false;
        length = TTovikCssLength::Create(pixels, cssUnitsNone);
        return true;
    }
    length = TTovikCssLength::CreateCalc(pixels, percent);
    return true;
}

bool IsMathFuncName(std::string_view name) {
    return TovikStrEqualNoCase(name, "min") || TovikStrEqualNoCase(name, "max") || TovikStrEqualNoCase(name, "clamp");
}

// Evaluates each comma-separated argument with EvalCalcSum and stores the surviving pixel and
// percentage pairs along with the kind. For max(10px, 30px, 5%) the two pixel arguments fold into
// 30, leaving the pairs (30, 0) and (0, 5) to be compared once percentages can be resolved.
bool TovikParseMathFunction(std::string_view name, TTovikCssTokenSpan tokens, TTovikCssLength& length) {
    if (tokens.empty())
        return false;
    TTovikMathKind kind;
    if (TovikStrEqualNoCase(name, "min"))
        kind = mkMin;
    else if (TovikStrEqualNoCase(name, "max"))
        kind = mkMax;
    else if (TovikStrEqualNoCase(name, "clamp"))
        kind = mkClamp;
    else
        return false;

    // At most three arguments can be stored; min() and max() fold pure pixel and pure percentage
    // arguments into one each, so only their mixed arguments count against that.
    float pixels[3];
    float percents[3];
    int count = 0;
    bool tooMany = false;
    // AddFinal: appends one argument to the final list.
    const auto addFinal = [&](float px, float pct) {
        // A fourth entry only raises the flag, which keeps the writes inside the arrays; the
        // failure is reported after the loop.
        if (count == 3) {
            tooMany = true;
            return;
        }
        pixels[count] = px;
        percents[count] = pct;
        ++count;
    };
    bool hasFoldedPixels = false, hasFoldedPercent = false;
    float foldedPixels = 0, foldedPercent = 0;
    // The first value is taken whatever it is; later ones replace it only when smaller for min()
    // or larger for max().
    const auto fold = [kind](bool& has, float& folded, float v) {
        if (!has || (kind == mkMin ? v < folded : v > folded))
            folded = v;
        has = true;
    };

    std::size_t position = 0;
    int arguments = 0;
    for (;;) {
        TCalcValue value;
        if (!EvalCalcSum(tokens, position, value))
            return false;
        ++arguments;
        // The arguments of clamp() have different roles, so they are stored in their written order
        // and never folded.
        if (kind == mkClamp) {
            if (arguments > 3)
                return false;
            addFinal(value.Pixels, value.Percent);
        } else if (value.Percent == 0) {
            // An argument of zero lands here too, since it has no percentage part, and is folded
            // as 0 pixels.
            fold(hasFoldedPixels, foldedPixels, value.Pixels);
        } else if (value.Pixels == 0) {
            fold(hasFoldedPercent, foldedPercent, value.Percent);
        } else {
            addFinal(value.Pixels, value.Percent);
        }
        TovikCssSkipWhitespace(tokens, position);
        if (position == tokens.size())
            break;
        // After an argument only a comma or the end may follow. A trailing comma fails as well,
        // because the next round finds no operand.
        if (tokens[position].Kind != ',')
            return false;
        ++position;
    }
    if (kind == mkClamp && arguments != 3)
        return false;
    // The folded values come after the mixed ones; the order makes no difference to a minimum or
    // maximum, and clamp() never sets these flags.
    if (hasFoldedPixels)
        addFinal(foldedPixels, 0);
    if (hasFoldedPercent)
        addFinal(0, foldedPercent);
    if (tooMany)
        return false;
    length = TTovikCssLength::CreateMath(kind, std::span<const float>(pixels, count),
                                         std::span<const float>(percents, count));
    return true;
}

// Accepts the token only in the forms that options permits, and identifiers only from keywords. On
// failure length is left unchanged, so a caller can preset a default or try another parser.
bool TovikParseCssLength(const TTovikCssToken* token, TTovikCssLength& length, int32_t options,
                         std::string_view keywords) {
    if (!token)
        return false;
    const bool nonNegative = (options & kTovikLengthNonNegative) != 0;
    switch (token->Kind) {
    case kTovikCssIdent: {
        if (keywords.empty())
            return false;
        const int32_t index = IdentIndex(token, keywords);
        if (index < 0)
            return false;
        // A keyword is stored as its index in the list, so the order of a keyword list is part of
        // its meaning.
        length = TTovikCssLength::PredefValue(index);
        return true;
    }
    case kTovikCssNumber:
        if (nonNegative && token->Value < 0)
            return false;
        // Tested before the zero case below, so where only integers are wanted a zero not written
        // as an integer is refused too.
        if ((options & kTovikLengthInteger) && token->NumberType != cntInteger)
            return false;
        // Zero needs no unit and no option: it becomes 0px even where other plain numbers are
        // refused.
        if (token->Value == 0) {
            length = TTovikCssLength::Create(0, cssUnitsPx);
            return true;
        }
        if (!(options & (kTovikLengthNumber | kTovikLengthInteger)))
            return false;
        length = TTovikCssLength::Create(ClampFloat(token->Value, kMaxNumber), cssUnitsNone);
        return true;
    case kTovikCssPercentage:
        if (!(options & kTovikLengthPercentage) || (nonNegative && token->Value < 0))
            return false;
        length = TTovikCssLength::Create(ClampFloat(token->Value, kMaxLength), cssUnitsPercentage);
        return true;
    case kTovikCssDimension: {
        if (!(options & kTovikLengthDimension) || (nonNegative && token->Value < 0))
            return false;
        const int32_t index = LowerIndex(token->Text(), kTovikCssUnitKeywords);
        if (index < 0)
            return false;
        // The unit is kept, not converted to pixels. The enumerators must follow the order of
        // kTovikCssUnitKeywords, shifted by one: index 0 becomes unit value 1.
        length = TTovikCssLength::Create(ClampFloat(token->Value, kMaxLength), static_cast<TTovikCssUnits>(index + 1));
        return true;
    }
    case kTovikCssFunction: {
        if (!(options & (kTovikLengthDimension | kTovikLengthPercentage)))
            return false;
        const std::string_view name = token->Text();
        // A calc() that fails falls through to the line below, where its name is no math function,
        // so the result is false.
        if (TovikStrEqualNoCase(name, "calc") &&
            ParseCalcRanged(*token->Children, nonNegative, (options & (kTovikLengthNumber | kTovikLengthInteger)) != 0,
                            length))
            return true;
        return IsMathFuncName(name) && TovikParseMathFunction(name, *token->Children, length);
    }
    default:
        return false;
    }
}

// Converts an angle to degrees without wrapping it, so 2turn gives 720. A percentage, where
// allowed, is a share of the full circle: 25% gives 90.
bool TovikParseAngle(const TTovikCssToken* token, float& degrees, bool percentAllowed) {
    if (!token)
        return false;
    const double v = token->Value;
    if (token->Kind == kTovikCssPercentage) {
        if (!percentAllowed)
            return false;
        degrees = static_cast<float>(v / 100 * 360);
        return true;
    }
    if (token->Kind == kTovikCssNumber) {
        // Without a unit only zero is an angle.
        if (v != 0)
            return false;
        degrees = 0;
        return true;
    }
    if (token->Kind != kTovikCssDimension)
        return false;
    const std::string_view unit = token->Text();
    // Worked out in double and narrowed once at the end; 100grad gives 100 * 0.9 = 90 degrees.
    double result;
    if (TovikStrEqualNoCase(unit, "deg"))
        result = v;
    else if (TovikStrEqualNoCase(unit, "grad"))
        result = v * 0.9;
    else if (TovikStrEqualNoCase(unit, "rad"))
        result = v * 180 / std::numbers::pi;
    else if (TovikStrEqualNoCase(unit, "turn"))
        result = v * 360;
    else
        return false;
    degrees = static_cast<float>(result);
    return true;
}

// The offset shifts list positions to the caller's numbering: index 2 with offset 1 stores 3. When
// nothing matches, value is unchanged.
bool TovikParseKeyword(const TTovikCssToken* token, int32_t& value, std::string_view keywords, int32_t offset) {
    const int32_t index = IdentIndex(token, keywords);
    if (index < 0)
        return false;
    value = offset + index;
    return true;
}

bool TovikParseCssColor(const TTovikCssToken* token, TTovikWebColor& color) {
    if (!token)
        return false;
    // Collected in a local so that color changes only when the whole token has parsed.
    TTovikWebColor result{};
    switch (token->Kind) {
    case kTovikCssHash: {
        std::string text = "#";
        // The token's text is passed on with a "#" put in front of it.
        text += token->Text();
        if (!TovikParseHashColorString(text, result))
            return false;
        break;
    }
    case kTovikCssIdent:
        // Stored as a marker of its own, not as a concrete colour, and checked before the named
        // colours.
        if (TovikStrEqualNoCase(token->Text(), "currentcolor"))
            result = TTovikWebColor::CurrentColor();
        else if (!TovikParseNamedColor(token->Text(), result))
            return false;
        break;
    case kTovikCssFunction: {
        // rgb and rgba are the same function, as are hsl and hsla.
        const int32_t index = LowerIndex(token->Text(), "rgb;rgba;hsl;hsla");
        // Indices 2 and 3 in the list are the hsl forms, so the order of the names above matters.
        if (index < 0 || !ParseColorFunction(index >= 2, *token->Children, result))
            return false;
        break;
    }
    default:
        return false;
    }
    color = result;
    return true;
}

// Returns how many colours were read, without filling the remaining entries. On 0 the array may
// already hold the colours before the bad token, so its content must not be used.
int32_t Parse1234Colors(TTovikCssTokenSpan tokens, std::array<TTovikWebColor, 4>& colors) {
    if (tokens.empty() || tokens.size() > 4)
        return 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!TovikParseCssColor(&tokens[i], colors[i]))
            return 0;
    return static_cast<int32_t>(tokens.size());
}

bool ParseTextDecorationColor(const TTovikCssToken* token, TTovikWebColor& color) {
    // The keyword auto is an extra accepted only here, with the same meaning as currentcolor; the
    // rest is left to the general colour parser.
    if (IdentIndex(token, "auto;currentcolor") >= 0) {
        color = TTovikWebColor::CurrentColor();
        return true;
    }
    return TovikParseCssColor(token, color);
}

// Reads one or two tokens as a position and puts the horizontal part in x and the vertical part in
// y, whichever order the keywords came in. Negative offsets are accepted, as the options hold no
// kTovikLengthNonNegative.
bool TovikParseBgPosition(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssLength& x, TTovikCssLength& y,
                          bool keywordsToPercent) {
    constexpr int32_t options = kTovikLengthDimension | kTovikLengthPercentage;
    const auto at = [&](std::size_t index) { return TovikTokenAt(tokens, static_cast<std::ptrdiff_t>(index)); };
    TTovikCssLength first, second;
    if (!TovikParseCssLength(at(position), first, options, kTovikPositionKeywords))
        return false;
    std::size_t consumed;
    // The second value is optional. A token that is no length or position keyword, such as the "/"
    // before a size, stays unread for the caller, and the missing axis is centred: top alone
    // becomes center top.
    if (!TovikParseCssLength(at(position + 1), second, options, kTovikPositionKeywords)) {
        second = TTovikCssLength::PredefValue(tpkCenter);
        if (IsOneOfPredef(first, tpkTop, tpkBottom))
            std::swap(first, second);
        consumed = 1;
    } else {
        // Keywords may come in either order, so top left and center left are both turned to put
        // left first. With a length involved the order is fixed, and nothing is swapped.
        if ((IsOneOfPredef(first, tpkTop, tpkBottom) && second.IsPredefined()) ||
            (first.IsPredefined() && IsOneOfPredef(second, tpkLeft, tpkRight)))
            std::swap(first, second);
        // Whatever still sits on the wrong axis is an error: top 20% and 20% left were not
        // swapped, and left right names the same axis twice.
        if (IsOneOfPredef(first, tpkTop, tpkBottom) || IsOneOfPredef(second, tpkLeft, tpkRight))
            return false;
        consumed = 2;
    }
    // The table is indexed by keyword value, so its entries must stay in step with
    // kTovikPositionKeywords.
    if (keywordsToPercent) {
        for (TTovikCssLength* length : {&first, &second})
            if (length->IsPredefined())
                *length = TTovikCssLength::Create(BackgroundPositionPercentages[length->Predef()], cssUnitsPercentage);
    }
    // The outputs and the position are written only now, so a failed call leaves them all as they
    // were.
    x = first;
    y = second;
    position += consumed;
    return true;
}
