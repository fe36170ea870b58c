// The engine's colour value, the parsing of the colour texts that are not functions (hexadecimal
// forms, named colours, "currentcolor"), the table of named colours, the HSL-to-RGB conversion of
// CSS Color Level 4 and a linear colour blend.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TTovikWebColor {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    uint8_t Alpha; // 255 is opaque
    // The value stands for the CSS keyword currentColor and must be replaced by the element's colour
    // where it is used; the colour bytes then hold opaque black.
    bool IsCurrentColor;

    static constexpr TTovikWebColor Create(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        return {red, green, blue, alpha, false};
    }
    static constexpr TTovikWebColor CreateCurrentColor() { return {0, 0, 0, 255, true}; }
    static constexpr TTovikWebColor CurrentColor() { return CreateCurrentColor(); }
    static constexpr TTovikWebColor Transparent() { return Create(0, 0, 0, 0); }
    static constexpr TTovikWebColor Black() { return Create(0, 0, 0, 255); }

    // Compares the four colour bytes only: currentColor equals opaque black.
    constexpr bool operator==(const TTovikWebColor& other) const {
        return Red == other.Red && Green == other.Green && Blue == other.Blue && Alpha == other.Alpha;
    }

    // Upper-case hexadecimal without "#": RRGGBBAA, or RRGGBB when the colour is fully transparent.
    std::string ToString() const;
};

// The hexadecimal forms, with or without a leading "#": 3, 4, 6 or 8 digits of either case (a digit d
// of the short forms gives the byte d * 17; alpha is 255 when not given). Anything else gives false
// and leaves color unchanged.
bool TovikParseHashColorString(std::string_view text, TTovikWebColor& color);

// Looks the ASCII-lower-cased text up among the 148 named colours of CSS Color Level 4 and
// "transparent". An unknown name gives false and sets color to (0, 0, 0, 0).
bool TovikParseNamedColor(std::string_view text, TTovikWebColor& color);

// A colour text without functions: trimmed of white space, then "currentcolor" in any letter case,
// then the hexadecimal forms (so "bad" is a colour before it could be a name), then the named
// colours. An empty or blank text gives false and leaves color unchanged; an unknown name gives
// false and sets color to (0, 0, 0, 0).
bool TovikParseColorString(std::string_view text, TTovikWebColor& color);

// CSS Color Level 4 HSL to RGB: hue in degrees (NaN or beyond +-1e9 counts as 0), saturation and
// lightness in percent, clamped to 0-100 (NaN counts as 0). The results lie in 0 to 1.
void TovikHslToRgb(float hue, float saturation, float lightness, float& red, float& green, float& blue);

// Each of red, green, blue and alpha moves from from towards to by factor (clamped to 0-1, NaN
// counts as 0), rounded with halves to even. The result is never currentColor.
TTovikWebColor TovikColorBlend(const TTovikWebColor& from, const TTovikWebColor& to, float factor);
