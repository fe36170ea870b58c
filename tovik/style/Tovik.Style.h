// The CSS value parsers of the style layer: they turn one token (or the child tokens of one
// function) into a URL, a TTovikCssLength (keyword, number, percentage, length, calc() value or
// min()/max()/clamp() value), an angle, a keyword index or a colour, and read a background position
// from a token list. Declaration handling and the shorthand parsers build on them.
//
// Every parser returns a success flag and never raises on bad input; its outputs are written only on
// success (TovikParseUrl empties its output first). Parsed numbers are clamped as they are read:
// plain numbers to +-1,000,000,000, lengths and percentages to +-10,000,000.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.CssTokenizer.h"
#include "Tovik.WebColor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Options of TovikParseCssLength, a bit set.
inline constexpr int32_t kTovikLengthDimension = 1;    // numbers with a unit are accepted
inline constexpr int32_t kTovikLengthPercentage = 2;   // percentages are accepted
inline constexpr int32_t kTovikLengthNumber = 4;       // plain numbers are accepted
inline constexpr int32_t kTovikLengthInteger = 8;      // plain numbers are accepted, integers only
inline constexpr int32_t kTovikLengthNonNegative = 16; // negative values are refused

// The keywords of a background position, in the order of BackgroundPositionPercentages.
inline constexpr std::string_view kTovikPositionKeywords = "left;right;top;bottom;center";
enum TTovikPositionKeyword : int32_t { tpkLeft, tpkRight, tpkTop, tpkBottom, tpkCenter };

// The sizes behind the font- and viewport-relative units of a calc() expression, in CSS pixels.
struct TCalcContext {
    float Em;
    float Rem;
    float Ex;
    float Ch;
    float ViewportWidth;
    float ViewportHeight;
};

// The calc context in force, or null. The units em, rem, ex, ch, vw, vh, vmin and vmax are accepted
// inside calc(), min(), max() and clamp() only while it is set; deferred calc() values are re-parsed
// with it set. Belongs to the thread that does the style work.
extern const TCalcContext* CurrentCalcContext;

// The token at index, or null when the index lies outside the list.
inline const TTovikCssToken* TovikTokenAt(TTovikCssTokenSpan tokens, std::ptrdiff_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < tokens.size() ? &tokens[index] : nullptr;
}

// The identifier of an ident token in ASCII lower case (a custom-property name as written); the
// empty text for null and for every other kind of token.
std::string TokenIdent(const TTovikCssToken* token);

// The character of a single-character token; 0 for null and for every other token.
char32_t TokenCh(const TTovikCssToken* token);

// A url token gives its text; a function named url or src (any case) whose only child is a string
// gives that string. The text is trimmed of CSS white space. url is emptied first and stays empty
// on failure.
bool TovikParseUrl(const TTovikCssToken* token, std::string& url);

// value limited to [-limit, limit] (a limit within the float range); a NaN passes through.
float ClampFloat(double value, double limit);

// The child tokens of a calc() function: the first complete sum is evaluated (tokens after it are
// not examined) and clamped to +-10,000,000 per part. With nonNegative a result whose parts are both
// 0 or less becomes 0 (50% - 10px survives). A number other than 0 is accepted only with
// numbersAllowed and gives a plain number; every other result is
// TTovikCssLength::CreateCalc(pixels, percent).
bool ParseCalcRanged(TTovikCssTokenSpan tokens, bool nonNegative, bool numbersAllowed, TTovikCssLength& length);

// min, max or clamp in any letter case.
bool IsMathFuncName(std::string_view name);

// min(), max() or clamp() from the function's name and child tokens. The arguments are calc() sums
// separated by commas; each gives a pixel part and a percentage part (a bare number counts as
// pixels). clamp() needs exactly three arguments (MIN, VAL, MAX). min() and max() fold the pure
// pixel arguments into one and the pure percentage arguments into one; more than three arguments
// left after folding fail.
bool TovikParseMathFunction(std::string_view name, TTovikCssTokenSpan tokens, TTovikCssLength& length);

// The general length parser; options are kTovikLength* bits. With a keyword list an identifier in
// it gives TTovikCssLength::PredefValue(index). The number 0 gives 0 px whatever the options (after
// the integer and non-negative tests). calc(), min(), max() and clamp() need the dimension or the
// percentage bit; the non-negative bit limits calc() (ParseCalcRanged) but not the math functions,
// whose values are only known against a reference size.
bool TovikParseCssLength(const TTovikCssToken* token, TTovikCssLength& length, int32_t options,
                         std::string_view keywords = {});

// An angle in degrees: deg, grad, rad or turn in any letter case, the number 0, and with
// percentAllowed a percentage of a full turn.
bool TovikParseAngle(const TTovikCssToken* token, float& degrees, bool percentAllowed);

// An identifier found in the keyword list at index i gives offset + i.
bool TovikParseKeyword(const TTovikCssToken* token, int32_t& value, std::string_view keywords, int32_t offset = 0);

// The length is a keyword whose index is a or b.
inline bool IsOneOfPredef(const TTovikCssLength& length, int32_t a, int32_t b) {
    return length.IsPredefined() && (length.Predef() == a || length.Predef() == b);
}

// A colour: a hash token, a colour name, currentcolor (any case, the current-colour marker), or
// rgb(), rgba(), hsl() or hsla() in the comma form, the space form or a mixture, with the alpha
// after a comma or "/". Components are numbers or percentages (the hue may be an angle) and are
// clamped into range; the results are rounded with halves to even.
bool TovikParseCssColor(const TTovikCssToken* token, TTovikWebColor& color);

// 1 to 4 colours, one per token, into colors; the number of colours, or 0 when the count is out of
// range or a token is no colour (the entries before it are already written).
int32_t Parse1234Colors(TTovikCssTokenSpan tokens, std::array<TTovikWebColor, 4>& colors);

// A colour, or the identifier auto or currentcolor, both of which give the current-colour marker.
bool ParseTextDecorationColor(const TTovikCssToken* token, TTovikWebColor& color);

// A background position of one or two values from tokens[position] (whitespace already removed):
// lengths, percentages or the keywords left, right, top, bottom and center, a keyword pair in
// either order. One value leaves the other axis at center. With keywordsToPercent a keyword becomes
// its percentage; otherwise it stays a keyword of kTovikPositionKeywords. On success position moves
// past the values read; on failure nothing changes. Three- and four-value positions with edge
// offsets are not supported: their first two tokens are read as a position.
bool TovikParseBgPosition(TTovikCssTokenSpan tokens, std::size_t& position, TTovikCssLength& x, TTovikCssLength& y,
                          bool keywordsToPercent);
