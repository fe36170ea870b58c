// The text of a list marker or of a counter() value for a counter value and a list-style-type:
// decimal, decimal with a leading zero, latin letters, lower Greek letters and roman numerals.
// Every other style (the bullets and the national numbering systems) gives decimal.
#pragma once

#include "Tovik.Keywords.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The marker text of value in style: none gives the empty text (counter(c, none) shows nothing),
// decimal-leading-zero puts a "0" before a one-character
// decimal text (7 gives 07, -5 stays -5); the alpha and latin styles, lower-greek and the roman
// styles use the routines below; every other style, and a value outside the enumeration, gives
// the decimal text.
std::string TovikFormatListCounter(int32_t value, TTovikListStyleType style);

// Alphabetic numbering (a ... z, aa ... az, ba ...) for values of 1 or more; the decimal text of
// the value for 0 and below. The Greek alphabet is the 24 letters from alpha to omega without the
// final sigma, written in UTF-8.
std::string TovikToLatinLower(int32_t value);
std::string TovikToLatinUpper(int32_t value);
std::string TovikToGreekLower(int32_t value);

// Roman numerals for 1 to 3999 (1994 gives mcmxciv); the decimal text of the value outside that
// range.
std::string TovikToRomanLower(int32_t value);
std::string TovikToRomanUpper(int32_t value);

// Bijective numbering over an alphabet of n letters: 1 is the first letter, n the last, n + 1 the
// first letter twice. Values below 1 and an empty alphabet give the empty text. The first form
// takes single-byte letters, the second code points, which it writes in UTF-8.
std::string ToMappedAlphaChar(int32_t value, std::string_view alphabet);
std::string ToMappedAlphaUnicode(int32_t value, std::span<const uint32_t> alphabet);
