#include "Tovik.Gradient.h"

#include "Tovik.CssParser.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <span>
#include <utility>

namespace {

static_assert(tsid_repeating_linear_gradient == tsid_linear_gradient + 1 &&
                  tsid_radial_gradient == tsid_linear_gradient + 2 &&
                  tsid_repeating_radial_gradient == tsid_linear_gradient + 3 &&
                  tsid_conic_gradient == tsid_linear_gradient + 4 &&
                  tsid_repeating_conic_gradient == tsid_linear_gradient + 5,
              "the gradient function ids are consecutive");

// One comma-separated argument of a gradient function.
using TGroup = TTovikCssTokenSpan;

// The side words of a linear direction, in the order of the side flags.
constexpr std::string_view kSideWords = "left;right;top;bottom";

const TTovikCssToken* At(TGroup group, std::size_t position) {
    return TovikTokenAt(group, static_cast<std::ptrdiff_t>(position));
}

bool IsIdent(const TTovikCssToken* token, std::string_view lowerName) {
    return token && token->Kind == kTovikCssIdent && TovikStrEqualNoCase(token->Text(), lowerName);
}

// The function id of a gradient function name, or 0. Unknown names are not interned.
int32_t GradientKind(std::string_view name) {
    for (int32_t id = tsid_linear_gradient; id <= tsid_repeating_conic_gradient; ++id)
        if (TovikEqualI(name, TovikStr(id)))
            return id;
    return 0;
}

// "in <space>", followed for a polar space (hsl, hwb, lch, oklch) by an optional "<method> hue".
// Without "in" and a space nothing is read.
bool ParseColorInterpolation(TGroup group, std::size_t& position, uint8_t& space, uint8_t& hue) {
    int32_t spaceValue;
    if (!IsIdent(At(group, position), "in") ||
        !TovikParseKeyword(At(group, position + 1), spaceValue, kTovikGradientColorSpaces, 1))
        return false;
    space = static_cast<uint8_t>(spaceValue);
    position += 2;
    constexpr int32_t kFirstPolarSpace = 12; // hsl
    int32_t hueValue;
    if (spaceValue >= kFirstPolarSpace &&
        TovikParseKeyword(At(group, position), hueValue, kTovikGradientHueMethods, 1) &&
        IsIdent(At(group, position + 1), "hue")) {
        hue = static_cast<uint8_t>(hueValue);
        position += 2;
    }
    return true;
}

// An angle, or "to" and one side word (an angle) or two (a corner: side flags, angle untouched).
bool ParseLinearDirection(TGroup group, std::size_t& position, float& angle, uint32_t& sideFlags) {
    if (TovikParseAngle(At(group, position), angle, false)) {
        ++position;
        return true;
    }
    int32_t first, second;
    if (!IsIdent(At(group, position), "to") || !TovikParseKeyword(At(group, position + 1), first, kSideWords))
        return false;
    if (!TovikParseKeyword(At(group, position + 2), second, kSideWords)) {
        static constexpr float kSideAngles[] = {270, 90, 0, 180}; // left, right, top, bottom
        angle = kSideAngles[first];
        position += 2;
        return true;
    }
    // The horizontal word first: left or right, then top or bottom.
    if (first >= 2)
        std::swap(first, second);
    if (first >= 2 || second < 2)
        return false;
    sideFlags = (1u << first) | (1u << second);
    position += 3;
    return true;
}

bool ParseLinearPrelude(TGroup group, TTovikGradient& gradient) {
    float angle = 180;
    uint32_t sideFlags = 0;
    uint8_t space = 8, hue = 1;
    std::size_t position = 0;
    if (ParseLinearDirection(group, position, angle, sideFlags))
        ParseColorInterpolation(group, position, space, hue);
    else if (ParseColorInterpolation(group, position, space, hue))
        ParseLinearDirection(group, position, angle, sideFlags);
    else
        return false;
    if (position != group.size())
        return false;
    gradient.Angle = angle;
    gradient.SideFlags = sideFlags;
    gradient.ColorSpace = space;
    gradient.HueMethod = hue;
    return true;
}

uint32_t AxisFlags(const TTovikCssLength& value, uint32_t lengthFlag, uint32_t centerFlag) {
    if (!value.IsPredefined())
        return lengthFlag;
    return value.Predef() == tpkCenter ? centerFlag : 1u << value.Predef();
}

// A background position whose keywords become side flags and whose lengths are stored.
bool ParseGradientPosition(TGroup group, std::size_t& position, TTovikGradient& gradient) {
    TTovikCssLength x, y;
    if (!TovikParseBgPosition(group, position, x, y, false))
        return false;
    gradient.SideFlags = AxisFlags(x, kTovikGradientLengthX, kTovikGradientCenterX) |
                         AxisFlags(y, kTovikGradientLengthY, kTovikGradientCenterY);
    if (!x.IsPredefined())
        gradient.PositionX = x;
    if (!y.IsPredefined())
        gradient.PositionY = y;
    return true;
}

// "at <position>"; an "at" without a valid position is left unread.
void TryAtPosition(TGroup group, std::size_t& position, TTovikGradient& gradient) {
    std::size_t next = position + 1;
    if (IsIdent(At(group, position), "at") && ParseGradientPosition(group, next, gradient))
        position = next;
}

// A size keyword, two non-negative lengths or percentages, or one non-negative length.
bool ParseRadialSize(TGroup group, std::size_t& position, TTovikGradient& gradient, int& radii) {
    int32_t keyword;
    if (TovikParseKeyword(At(group, position), keyword, kTovikGradientSizeKeywords, 1)) {
        gradient.SizeKeyword = static_cast<uint8_t>(keyword);
        ++position;
        return true;
    }
    constexpr int32_t kRadius = kTovikLengthDimension | kTovikLengthNonNegative;
    TTovikCssLength x, y;
    if (TovikParseCssLength(At(group, position), x, kRadius | kTovikLengthPercentage) &&
        TovikParseCssLength(At(group, position + 1), y, kRadius | kTovikLengthPercentage))
        radii = 2;
    else if (TovikParseCssLength(At(group, position), x, kRadius))
        radii = 1;
    else
        return false;
    gradient.SizeKeyword = 0;
    gradient.RadiusX = x;
    if (radii == 2)
        gradient.RadiusY = y;
    position += radii;
    return true;
}

bool TryShape(TGroup group, std::size_t& position, TTovikGradient& gradient) {
    int32_t shape;
    if (!TovikParseKeyword(At(group, position), shape, "circle;ellipse", 1))
        return false;
    gradient.Shape = static_cast<uint8_t>(shape);
    ++position;
    return true;
}

// A shape and a size in either order, each optional, then an optional "at <position>".
void TryShapeSizePosition(TGroup group, std::size_t& position, TTovikGradient& gradient, bool& hasShape, int& radii) {
    hasShape = TryShape(group, position, gradient);
    if (ParseRadialSize(group, position, gradient, radii) && !hasShape)
        hasShape = TryShape(group, position, gradient);
    TryAtPosition(group, position, gradient);
}

// Differs from a plain reading of "every part optional": an empty first argument is no prelude,
// so radial-gradient(, red, blue) fails as CSS says instead of drawing a default gradient.
bool ParseRadialPrelude(TGroup group, TTovikGradient& gradient) {
    if (group.empty())
        return false;
    TTovikGradient scratch(gradient.Kind);
    scratch.SideFlags = gradient.SideFlags;
    std::size_t position = 0;
    bool hasShape = false;
    int radii = 0;
    if (ParseColorInterpolation(group, position, scratch.ColorSpace, scratch.HueMethod)) {
        TryShapeSizePosition(group, position, scratch, hasShape, radii);
    } else {
        TryShapeSizePosition(group, position, scratch, hasShape, radii);
        ParseColorInterpolation(group, position, scratch.ColorSpace, scratch.HueMethod);
    }
    if (position != group.size())
        return false;
    if (!hasShape)
        scratch.Shape = radii == 1 ? 1 : 2;
    else if ((scratch.Shape == 1 && radii == 2) || (scratch.Shape == 2 && radii == 1))
        return false;
    gradient.Shape = scratch.Shape;
    gradient.SizeKeyword = scratch.SizeKeyword;
    gradient.RadiusX = scratch.RadiusX;
    gradient.RadiusY = scratch.RadiusY;
    gradient.SideFlags = scratch.SideFlags;
    gradient.PositionX = scratch.PositionX;
    gradient.PositionY = scratch.PositionY;
    gradient.ColorSpace = scratch.ColorSpace;
    gradient.HueMethod = scratch.HueMethod;
    return true;
}

// "from <angle>" and "at <position>", each optional.
void ParseConicAnglePosition(TGroup group, std::size_t& position, TTovikGradient& gradient) {
    float angle;
    if (IsIdent(At(group, position), "from") && TovikParseAngle(At(group, position + 1), angle, false)) {
        gradient.FromAngle = angle;
        position += 2;
    }
    TryAtPosition(group, position, gradient);
}

// As for radial gradients, an empty first argument is no prelude.
bool ParseConicPrelude(TGroup group, TTovikGradient& gradient) {
    if (group.empty())
        return false;
    std::size_t position = 0;
    uint8_t space = 8, hue = 1;
    if (ParseColorInterpolation(group, position, space, hue)) {
        ParseConicAnglePosition(group, position, gradient);
    } else {
        ParseConicAnglePosition(group, position, gradient);
        ParseColorInterpolation(group, position, space, hue);
    }
    if (position != group.size())
        return false;
    gradient.ColorSpace = space;
    gradient.HueMethod = hue;
    return true;
}

// A stop position: a length or percentage, or for a conic gradient an angle (a percentage being
// that share of a full turn).
bool ParseStopPosition(const TTovikCssToken* token, bool conic, TTovikGradientColorStop& stop) {
    if (conic) {
        stop.HasAngle = TovikParseAngle(token, stop.Angle, true);
        return stop.HasAngle;
    }
    stop.HasLength = TovikParseCssLength(token, stop.Length, kTovikLengthDimension | kTovikLengthPercentage);
    return stop.HasLength;
}

// A colour followed by none, one or two positions; two positions give two stops of that colour.
bool ParseColorStop(TGroup group, bool conic, std::vector<TTovikGradientColorStop>& stops) {
    TTovikWebColor color;
    if (group.empty() || group.size() > 3 || !TovikParseCssColor(&group[0], color))
        return false;
    TTovikGradientColorStop parsed[2] = {TTovikGradientColorStop::CreateWithColor(color),
                                         TTovikGradientColorStop::CreateWithColor(color)};
    for (std::size_t i = 1; i < group.size(); ++i)
        if (!ParseStopPosition(&group[i], conic, parsed[i - 1]))
            return false;
    stops.insert(stops.end(), parsed, parsed + std::max<std::size_t>(group.size() - 1, 1));
    return true;
}

// A colour hint: exactly one position.
bool ParseColorHint(TGroup group, bool conic, std::vector<TTovikGradientColorStop>& stops) {
    TTovikGradientColorStop hint = TTovikGradientColorStop::Create();
    hint.IsHint = true;
    if (group.size() != 1 || !ParseStopPosition(&group[0], conic, hint))
        return false;
    stops.push_back(hint);
    return true;
}

// Colour stops with optional single hints between them; the list starts and ends with a colour
// stop.
bool ParseColorStopList(std::span<const TGroup> groups, bool conic, TTovikGradient& gradient) {
    if (groups.size() < 2)
        return false;
    bool afterHint = true; // no hint before the first colour stop
    for (const TGroup& group : groups)
        if (ParseColorStop(group, conic, gradient.Stops))
            afterHint = false;
        else if (!afterHint && ParseColorHint(group, conic, gradient.Stops))
            afterHint = true;
        else
            return false;
    return !afterHint;
}

} // namespace

TTovikGradientColorStop TTovikGradientColorStop::CreateWithColor(const TTovikWebColor& color) {
    TTovikGradientColorStop stop;
    stop.Color = color;
    return stop;
}

TTovikGradientColorStop TTovikGradientColorStop::CreateWithColorLength(const TTovikWebColor& color,
                                                                       const TTovikCssLength& length) {
    TTovikGradientColorStop stop = CreateWithColor(color);
    stop.Length = length;
    stop.HasLength = true;
    return stop;
}

TTovikGradientColorStop TTovikGradientColorStop::CreateWithColorAngle(const TTovikWebColor& color, float angle) {
    TTovikGradientColorStop stop = CreateWithColor(color);
    stop.Angle = angle;
    stop.HasAngle = true;
    return stop;
}

TTovikGradientColorStop TTovikGradientColorStop::CreateHintLength(const TTovikCssLength& length) {
    TTovikGradientColorStop stop;
    stop.IsHint = true;
    stop.Length = length;
    stop.HasLength = true;
    return stop;
}

TTovikGradientColorStop TTovikGradientColorStop::CreateHintAngle(float angle) {
    TTovikGradientColorStop stop;
    stop.IsHint = true;
    stop.Angle = angle;
    stop.HasAngle = true;
    return stop;
}

TTovikGradient::TTovikGradient(int32_t kind) : Kind(kind) {}

bool TTovikGradient::IsLinear() const {
    return Kind == tsid_linear_gradient || Kind == tsid_repeating_linear_gradient;
}

bool TTovikGradient::IsRadial() const {
    return Kind == tsid_radial_gradient || Kind == tsid_repeating_radial_gradient;
}

bool TTovikGradient::IsConic() const {
    return Kind == tsid_conic_gradient || Kind == tsid_repeating_conic_gradient;
}

bool TTovikImage::IsEmpty() const {
    switch (Kind) {
    case tikUrl:
        return Url.empty();
    case tikGradient:
        return !Gradient || Gradient->IsEmpty();
    default:
        return true;
    }
}

bool IsGradientType(int32_t id) {
    return id >= tsid_linear_gradient && id <= tsid_repeating_conic_gradient;
}

bool TovikParseGradient(const TTovikCssToken* token, std::unique_ptr<TTovikGradient>& gradient) {
    gradient.reset();
    if (!token || token->Kind != kTovikCssFunction || token->Children->empty())
        return false;
    const int32_t kind = GradientKind(token->Text());
    if (kind == 0)
        return false;
    auto result = std::make_unique<TTovikGradient>(kind);
    if (!result->IsLinear())
        result->SideFlags = kTovikGradientCenterX | kTovikGradientCenterY;

    const std::vector<TGroup> groups = TovikCssParseCommaSeparatedList(*token->Children);
    std::span<const TGroup> stops(groups);
    const bool prelude = result->IsLinear()   ? ParseLinearPrelude(groups[0], *result)
                         : result->IsRadial() ? ParseRadialPrelude(groups[0], *result)
                                              : ParseConicPrelude(groups[0], *result);
    // A first argument that is no prelude is read as the first colour stop.
    if (prelude)
        stops = stops.subspan(1);
    if (!ParseColorStopList(stops, result->IsConic(), *result))
        return false;
    gradient = std::move(result);
    return true;
}

std::unique_ptr<TTovikImage> TovikParseBgImage(const TTovikCssToken* token) {
    if (!token)
        return nullptr;
    auto image = std::make_unique<TTovikImage>();
    if (IsIdent(token, "none"))
        return image;
    if (TovikParseUrl(token, image->Url)) {
        image->Kind = tikUrl;
        return image;
    }
    if (TovikParseGradient(token, image->Gradient)) {
        image->Kind = tikGradient;
        return image;
    }
    return nullptr;
}
