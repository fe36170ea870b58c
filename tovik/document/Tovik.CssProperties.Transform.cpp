// The transform and transform-origin texts of the computed style, read into transform operations
// and origin lengths, with the lenient number reading they use.
#include "Tovik.CssProperties.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr TTovikCssLength kZeroPx = TTovikCssLength::Create(0, cssUnitsPx);

// A number computed in double precision as a float; beyond the float range it stays at the
// largest float of its sign, so that no operation carries an infinity.
float ToFiniteFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

TTovikCssLength Percent(float value) {
    return TTovikCssLength::Create(value, cssUnitsPercentage);
}

// Argument index (from 1) as a number, length or angle; the caller has checked the count.
float Number(const TTovikArgArray& args, std::size_t index) {
    return ParseTransformNumber(args[index - 1]);
}
float Angle(const TTovikArgArray& args, std::size_t index) {
    return ParseTransformAngle(args[index - 1]);
}

float CosDegrees(float degrees) {
    return static_cast<float>(std::cos(double(degrees) * std::numbers::pi / 180));
}

// Fills op from the function's name and arguments; false when the function adds no operation.
bool MakeOp(std::string_view name, const TTovikArgArray& args, TTovikTransformOp& op) {
    enum TOpKind : uint8_t { kTranslate, kScale, kRotate, kSkew, kMatrix };
    const std::size_t n = args.size();
    float* const v = op.Values;
    if (name == "translate" || name == "translatex" || name == "translatey" || name == "translate3d") {
        op.Kind = kTranslate;
        if (name == "translatey") {
            if (n >= 1)
                op.TranslateY = ParseTransformLen(args[0]);
        } else {
            if (n >= 1)
                op.TranslateX = ParseTransformLen(args[0]);
            if (n >= 2 && name != "translatex")
                op.TranslateY = ParseTransformLen(args[1]);
        }
        return true;
    }
    if (name == "scale" || name == "scalex" || name == "scaley" || name == "scale3d") {
        op.Kind = kScale;
        v[0] = v[1] = 1;
        if (n < 1)
            return true;
        if (name == "scalex") {
            v[0] = Number(args, 1);
        } else if (name == "scaley") {
            v[1] = Number(args, 1);
        } else {
            v[0] = Number(args, 1);
            v[1] = n < 2 ? v[0] : Number(args, 2);
        }
        return true;
    }
    if (name == "rotate" || name == "rotatez") {
        op.Kind = kRotate;
        if (n >= 1)
            v[0] = Angle(args, 1);
        return true;
    }
    if (name == "rotate3d") {
        // Only a turn about the z axis stays in the plane; its direction follows the axis's sign.
        if (n < 4 || Number(args, 1) != 0 || Number(args, 2) != 0)
            return false;
        const float z = Number(args, 3);
        if (z == 0)
            return false;
        op.Kind = kRotate;
        v[0] = z < 0 ? -Angle(args, 4) : Angle(args, 4);
        return true;
    }
    if (name == "rotatex" || name == "rotatey") {
        // Seen from the front, a turn about the x (y) axis shortens the box vertically
        // (horizontally) by the cosine of the angle.
        op.Kind = kScale;
        v[0] = v[1] = 1;
        if (n >= 1)
            v[name == "rotatex" ? 1 : 0] = CosDegrees(Angle(args, 1));
        return true;
    }
    if (name == "skew" || name == "skewx" || name == "skewy") {
        op.Kind = kSkew;
        if (name == "skewy") {
            if (n >= 1)
                v[1] = Angle(args, 1);
        } else {
            if (n >= 1)
                v[0] = Angle(args, 1);
            if (n >= 2 && name == "skew")
                v[1] = Angle(args, 2);
        }
        return true;
    }
    if (name == "matrix") {
        if (n < 6)
            return false;
        op.Kind = kMatrix;
        for (std::size_t i = 0; i < 6; ++i)
            v[i] = Number(args, i + 1);
        return true;
    }
    if (name == "matrix3d") {
        // The 2-D part of the column-major 4 x 4 matrix.
        if (n < 16)
            return false;
        op.Kind = kMatrix;
        constexpr std::size_t kArgs[6] = {1, 2, 5, 6, 13, 14};
        for (std::size_t i = 0; i < 6; ++i)
            v[i] = Number(args, kArgs[i]);
        return true;
    }
    return false;
}

// The number of a number-and-unit text, and its unit; false when the number part is no number.
bool ReadNumberUnit(std::string_view text, float& value, std::string& unit) {
    std::string number;
    SplitNumberUnit(text, number, unit);
    return ParseLenientFloat(number, value);
}

} // namespace

bool ParseLenientFloat(std::string_view text, float& value) {
    value = 0;
    text = TovikTrimBlanks(text);
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return false;
    // from_chars reads no "+" sign; the sign is taken off and a minus put back.
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || !(TovikIsDigit(text.front()) || text.front() == '.'))
        return false;
    // A number may start with its point: ".5" and "-.5" read as "0.5" and "-0.5".
    std::string number = negative ? "-" : "";
    if (text.front() == '.')
        number += '0';
    number += text;
    const char* const first = number.data();
    const char* const last = first + number.size();
    float parsed = 0;
    std::from_chars_result result = std::from_chars(first, last, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the float range: a number too small for it reads as (about) 0, a number too large
        // is no number.
        double wide = 0;
        result = std::from_chars(first, last, wide);
        if (result.ec != std::errc() || std::fabs(wide) > 1)
            return false;
        parsed = static_cast<float>(wide);
    }
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

void SplitNumberUnit(std::string_view text, std::string& number, std::string& unit) {
    text = TovikTrimBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    while (i < text.size() && (TovikIsDigit(text[i]) || text[i] == '.'))
        ++i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            ++j;
        if (j < text.size() && TovikIsDigit(text[j])) {
            while (j < text.size() && TovikIsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    number = text.substr(0, i);
    unit = TovikLowerCase(TovikTrimBlanks(text.substr(i)));
}

TTovikCssLength ParseTransformLen(std::string_view text) {
    float value = 0;
    std::string unit;
    if (!ReadNumberUnit(text, value, unit))
        return kZeroPx;
    // The unit keywords start at the percentage; "none" and unknown units give pixels.
    const int32_t index = TovikValueIndex(unit, kTovikCssUnitKeywords) + 1;
    return TTovikCssLength::Create(value, index > 0 ? static_cast<TTovikCssUnits>(index) : cssUnitsPx);
}

float ParseTransformNumber(std::string_view text) {
    float value = 0;
    ParseLenientFloat(text, value);
    return value;
}

float ParseTransformAngle(std::string_view text) {
    float value = 0;
    std::string unit;
    if (!ReadNumberUnit(text, value, unit))
        return 0;
    if (unit == "rad")
        return ToFiniteFloat(double(value) * 180 / std::numbers::pi);
    if (unit == "turn")
        return ToFiniteFloat(double(value) * 360);
    if (unit == "grad")
        return ToFiniteFloat(double(value) * 0.9);
    return value;
}

TTovikArgArray SplitTransformArgs(std::string_view text) {
    TTovikArgArray args;
    if (TovikTrimBlanks(text).empty())
        return args;
    const auto addPiece = [&args](std::string_view piece) {
        piece = TovikTrimBlanks(piece);
        if (!piece.empty())
            args.emplace_back(piece);
    };
    int32_t depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            if (depth > 0)
                --depth;
        } else if (text[i] == ',' && depth == 0) {
            addPiece(text.substr(start, i - start));
            start = i + 1;
        }
    }
    addPiece(text.substr(start));
    return args;
}

TTovikTransformOps ParseTransformOps(std::string_view declared) {
    TTovikTransformOps ops;
    const std::string text = TovikLowerCase(declared);
    std::size_t position = 0;
    while (true) {
        position = text.find_first_not_of(" \t,", position);
        if (position == std::string::npos)
            break;
        const std::size_t open = text.find('(', position);
        if (open == std::string::npos)
            break;
        const std::string_view name = TovikTrimBlanks(std::string_view(text).substr(position, open - position));
        // The arguments run to the matching parenthesis, or to the end of the text without one.
        std::size_t close = open + 1;
        for (int32_t depth = 1; close < text.size(); ++close)
            if (text[close] == '(')
                ++depth;
            else if (text[close] == ')' && --depth == 0)
                break;
        const TTovikArgArray args = SplitTransformArgs(std::string_view(text).substr(open + 1, close - open - 1));
        position = close < text.size() ? close + 1 : close;

        TTovikTransformOp op{};
        op.TranslateX = op.TranslateY = kZeroPx;
        if (MakeOp(name, args, op))
            ops.push_back(op);
    }
    return ops;
}

TTovikCssLength ParseOriginComponent(std::string_view word) {
    if (word == "left" || word == "top")
        return Percent(0);
    if (word == "right" || word == "bottom")
        return Percent(100);
    if (word == "center")
        return Percent(50);
    return ParseTransformLen(word);
}

void ParseTransformOrigin(std::string_view declared, TTovikCssLength& x, TTovikCssLength& y) {
    x = y = Percent(50);
    const std::string text = TovikLowerCase(TovikTrimBlanks(declared));
    std::string_view words[2];
    std::size_t count = 0;
    for (std::size_t position = 0; count < 2;) {
        position = text.find_first_not_of(" \t", position);
        if (position == std::string::npos)
            break;
        std::size_t end = text.find_first_of(" \t", position);
        if (end == std::string::npos)
            end = text.size();
        words[count++] = std::string_view(text).substr(position, end - position);
        position = end;
    }
    const auto isVertical = [](std::string_view word) { return word == "top" || word == "bottom"; };
    if (count == 1) {
        (isVertical(words[0]) ? y : x) = ParseOriginComponent(words[0]);
    } else if (count == 2) {
        // A vertical keyword first, or a horizontal one second, names the axes the other way round.
        const bool swapped = isVertical(words[0]) || words[1] == "left" || words[1] == "right";
        x = ParseOriginComponent(words[swapped ? 1 : 0]);
        y = ParseOriginComponent(words[swapped ? 0 : 1]);
    }
}
