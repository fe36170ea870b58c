// Background-image values: the keyword none, a URL, or one of the six gradient functions
// linear-gradient(), repeating-linear-gradient(), radial-gradient(), repeating-radial-gradient(),
// conic-gradient() and repeating-conic-gradient(). A parsed gradient keeps its geometry unresolved
// (lengths, keywords, side flags); the document layer turns it into a drawable gradient layer for a
// concrete box at paint time. Colour interpolation spaces and hue methods are parsed and carried
// along; drawing does not use them.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.CssTokenizer.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Side flags of a gradient. A linear gradient uses left, right, top and bottom for a corner
// direction (to top left); radial and conic gradients use the flags for their position. No flag for
// an axis means the centre on that axis.
inline constexpr uint32_t kTovikGradientLeft = 1;
inline constexpr uint32_t kTovikGradientRight = 2;
inline constexpr uint32_t kTovikGradientTop = 4;
inline constexpr uint32_t kTovikGradientBottom = 8;
inline constexpr uint32_t kTovikGradientCenterX = 16;
inline constexpr uint32_t kTovikGradientCenterY = 32;
inline constexpr uint32_t kTovikGradientLengthX = 64;  // PositionX holds the horizontal position
inline constexpr uint32_t kTovikGradientLengthY = 128; // PositionY holds the vertical position

// The colour spaces of "in <space>" counted from 1 (ColorSpace), and the hue methods of
// "<method> hue" counted from 1 (HueMethod).
inline constexpr std::string_view kTovikGradientColorSpaces =
    "srgb;srgb-linear;display-p3;a98-rgb;prophoto-rgb;rec2020;lab;oklab;xyz;xyz-d50;xyz-d65;hsl;hwb;lch;oklch";
inline constexpr std::string_view kTovikGradientHueMethods = "shorter;longer;increasing;decreasing";
// The radial size keywords counted from 1 (SizeKeyword; 0 means explicit radii).
inline constexpr std::string_view kTovikGradientSizeKeywords =
    "closest-corner;closest-side;farthest-corner;farthest-side";

// One item of a gradient's stop list: a colour stop, or a colour hint (a position without a colour).
// Linear and radial gradients give positions as lengths, conic gradients as angles.
struct TTovikGradientColorStop {
    bool IsHint = false;
    TTovikWebColor Color{};
    TTovikCssLength Length;
    bool HasLength = false;
    float Angle = 0; // degrees
    bool HasAngle = false;

    static TTovikGradientColorStop Create() { return {}; }
    static TTovikGradientColorStop CreateWithColor(const TTovikWebColor& color);
    static TTovikGradientColorStop CreateWithColorLength(const TTovikWebColor& color, const TTovikCssLength& length);
    static TTovikGradientColorStop CreateWithColorAngle(const TTovikWebColor& color, float angle);
    static TTovikGradientColorStop CreateHintLength(const TTovikCssLength& length);
    static TTovikGradientColorStop CreateHintAngle(float angle);
};

class TTovikGradient {
public:
    // A gradient of kind (a gradient function's known-name id, or 0 for an empty gradient) with
    // the defaults: no side flags, angle 180 (towards the bottom), no stops, ellipse, farthest-corner,
    // from angle 0, colour space oklab, hue method shorter.
    explicit TTovikGradient(int32_t kind);

    int32_t Kind;
    uint32_t SideFlags = 0;                                    // kTovikGradient* flags
    float Angle = 180;                                         // the linear direction in degrees
    std::vector<TTovikGradientColorStop> Stops;                // in source order
    TTovikCssLength PositionX;                                 // valid with kTovikGradientLengthX
    TTovikCssLength PositionY;                                 // valid with kTovikGradientLengthY
    uint8_t Shape = 2;                                         // 1 circle, 2 ellipse
    uint8_t SizeKeyword = 3;                                   // 0 explicit radii, else kTovikGradientSizeKeywords + 1
    TTovikCssLength RadiusX = TTovikCssLength::PredefValue(0); // explicit radii; the keyword 0 when not given
    TTovikCssLength RadiusY = TTovikCssLength::PredefValue(0);
    float FromAngle = 0;    // the start angle of a conic gradient, degrees
    uint8_t ColorSpace = 8; // kTovikGradientColorSpaces + 1
    uint8_t HueMethod = 1;  // kTovikGradientHueMethods + 1

    // Kind 0 or no stops.
    bool IsEmpty() const { return Kind == 0 || Stops.empty(); }
    bool IsLinear() const;
    bool IsRadial() const;
    bool IsConic() const;
};

enum TTovikImageKind : uint8_t { tikNone, tikUrl, tikGradient };

// One background image.
class TTovikImage {
public:
    TTovikImageKind Kind = tikNone;
    std::string Url;
    std::unique_ptr<TTovikGradient> Gradient; // set only for tikGradient

    // A none image, a URL image with an empty URL, and a gradient image whose gradient is missing
    // or empty.
    bool IsEmpty() const;
};

// Whether id is one of the six gradient function ids.
bool IsGradientType(int32_t id);

// A gradient function token. The function's arguments are read as declaration values arrive:
// without whitespace tokens. On failure gradient is null.
bool TovikParseGradient(const TTovikCssToken* token, std::unique_ptr<TTovikGradient>& gradient);

// The identifier none (any case) gives a none image, a URL (TovikParseUrl) a URL image, a gradient
// a gradient image; anything else, or null, gives null.
std::unique_ptr<TTovikImage> TovikParseBgImage(const TTovikCssToken* token);
