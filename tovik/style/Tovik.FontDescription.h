// The record in which the engine asks for a font: the computed font-family list, size, style,
// variant and weight, with the text decoration and emphasis data that travel with it. Its Hash text
// keys the document's font cache (equal keys share one font). The unit also maps the CSS generic
// families to macOS family names, resolves a family list to the first family the platform has,
// and tells whether a family list starts with monospace.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TTovikFontDescription {
    std::string Family; // the font-family list as computed: comma-separated, quotes may remain
    float Size;         // CSS pixels
    uint8_t Style;      // the font-style keyword index
    uint8_t Variant;    // the font-variant keyword index
    int32_t Weight;     // 400 normal, 700 bold
    int32_t DecorationLine;
    TTovikCssLength DecorationThickness;
    uint8_t DecorationStyle; // the text-decoration-style keyword index
    TTovikWebColor DecorationColor;
    std::string EmphasisStyle; // the text-emphasis-style as written
    TTovikWebColor EmphasisColor;
    int32_t EmphasisPosition;

    // Empty family, size 0, normal style, variant and weight, no decoration or emphasis, both
    // colours currentColor. DecorationThickness is left as it is: callers set it.
    void Init();

    // The font cache key: the family, size, style, variant, weight and emphasis fields. The
    // decoration fields play no part. A whole size is written as its integer digits; any other
    // size as the shortest text that reads back to the same float.
    std::string Hash() const;
};

// Does the platform have this font family.
using TTovikFontCheckFunc = std::function<bool(std::string_view family)>;

// The macOS family of a CSS generic family name (compared without regard to ASCII case):
// monospace Menlo, sans-serif Helvetica, serif Times, cursive Apple Chancery, fantasy Papyrus, and
// system-ui, -apple-system and BlinkMacSystemFont the system UI font. Any other name is returned
// as it is.
std::string MapGenericFamily(std::string_view name);

// The first family of a comma-separated list that check accepts, after mapping generic names; the
// fall-back "Helvetica" when none is accepted. Quotes do not protect commas: a quoted family is
// recognised only by its first byte, and its first and last bytes are dropped.
std::string TovikResolveFontFamily(std::string_view families, const TTovikFontCheckFunc& check);

// Whether the first family of the list is monospace (quoted or not, in any letter case).
bool TovikFontFamilyIsMonospace(std::string_view families);
