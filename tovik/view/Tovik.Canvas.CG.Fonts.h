// How the canvas finds its fonts on this system: the macOS family names that the engine asks for
// (the CSS generic families map to them) stand for fontconfig families through one alias table, so
// that monospace text stays monospaced; the test whether the platform has a family; the weight
// table; and the faces fontconfig picks for a family, a weight and a slant, which are the faces
// Pango then draws with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The fontconfig families that stand for a macOS family name, as a comma-separated list that
// fontconfig reads in order, ending in a generic family so that something always answers:
// Helvetica, Times, Menlo, Apple Chancery, Papyrus and the system UI font (".AppleSystemUIFont"
// and every other name that begins with "."). Names are compared without regard to ASCII case.
// Empty for every other name.
std::string_view TovikFontAlias(std::string_view family);

// Whether the platform has the family: names that begin with "." (system fonts) and the names of
// the alias table always; any other name when fontconfig lists a font whose family it is.
bool CheckCGFont(std::string_view name);

// The weight class of a CSS weight: (weight + 50) div 100, within 1 to 9.
int32_t TovikWeightClass(int32_t weight);
// The weight trait of a weight class, from -0.8 (class 1, thin) over 0 (class 4, regular) to 0.62
// (class 9, black); classes outside 1 to 9 are taken as the nearest.
float TovikWeightTrait(int32_t weightClass);

// A face that fontconfig picks.
struct TTovikFontFace {
    std::string Family;   // its first family name; empty when fontconfig has no font at all
    int32_t Weight = 400; // its weight on the CSS scale (400 regular, 700 bold)
    bool Slanted = false; // italic or oblique
};

// The face fontconfig picks for a comma-separated family list, a CSS weight and a slant, with the
// configuration's substitutions applied as for Pango's own look-ups.
TTovikFontFace TovikMatchFace(std::string_view families, int32_t weight, bool italic);

// The weight trait of a face (the trait of its weight's class).
float FontWeightTrait(const TTovikFontFace& face);

// The face of font's family whose weight has the trait of the weight's class, as its CSS weight;
// 0 when the family has none that differs from font by at least 0.01 in trait (fontconfig found
// no distinct weight) or the face found belongs to another family.
int32_t CreateWeightedFont(const TTovikFontFace& font, int32_t weight);
