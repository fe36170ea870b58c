// The one value type in which the engine keeps every parsed CSS length, percentage, plain number,
// keyword and calc()/min()/max()/clamp() expression, its horizontal/vertical pair, and the
// resolution of a length against a reference size.
//
// TTovikCssLength is a plain record: copied by assignment, owning nothing, needing no clean-up.
// Layout reads it in nearly every routine, so its accessors are inline and never allocate.
#pragma once

#include "Tovik.Types.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// The unit keywords of CSS text in the order of TTovikCssUnits: keyword number i (from 0) is the
// unit i + 1. Dimension parsing looks the lower-cased unit text up here.
inline constexpr std::string_view kTovikCssUnitKeywords =
    "%;in;cm;mm;em;ex;pt;pc;px;vw;vh;vmin;vmax;rem;ch;fr;cqw;cqh;cqi;cqb;cqmin;cqmax";

// Which CSS math function a length holds (none for every other length).
enum TTovikMathKind : uint8_t { mkNone, mkMin, mkMax, mkClamp };

// A CSS length. It holds one of:
// - a keyword (a predefined value): the index of the keyword in the list its parser was given;
// - a plain number (cssUnitsNone), a percentage, or a length in one of the units;
// - a calc() value (cssUnitsCalc): a pixel part plus a percentage part of the reference size;
// - a min()/max()/clamp() value (cssUnitsCalc with a math kind): one to three arguments, each a
//   pixel part plus a percentage part, the first kept in the value and coefficient fields.
class TTovikCssLength {
public:
    // A length of zero with no unit.
    constexpr TTovikCssLength() = default;

    // A number or length in its unit.
    static constexpr TTovikCssLength Create(float value, TTovikCssUnits unit) {
        TTovikCssLength length;
        length.m_value = value;
        length.m_unit = unit;
        return length;
    }
    // The sum pixels + percent % of the reference size, in its simplest form: a pixel length when
    // percent is 0, a percentage when pixels is 0 (and percent is not), a calc length otherwise. A
    // NaN percentage counts as not 0.
    static TTovikCssLength CreateCalc(float pixels, float percent);
    // A min(), max() or clamp() value from the pixel and percentage parts of its arguments (the two
    // spans of the same size, 1 to 3 entries; clamp() takes MIN, VAL, MAX in that order). Entries
    // beyond the third are not read.
    static TTovikCssLength CreateMath(TTovikMathKind kind, std::span<const float> pixels,
                                      std::span<const float> percents);
    // A keyword length holding the keyword index.
    static constexpr TTovikCssLength PredefValue(int32_t index) {
        TTovikCssLength length;
        length.m_predef = static_cast<int16_t>(index);
        length.m_isPredef = true;
        return length;
    }

    bool IsPredefined() const { return m_isPredef; }
    // The keyword index, 0 for a length that holds no keyword.
    int32_t Predef() const { return m_isPredef ? m_predef : 0; }
    // The number, the length in its unit, the percentage, or the pixel part of a calc() value or of
    // the first math argument; 0 for a keyword.
    float Val() const { return m_isPredef ? 0 : m_value; }
    TTovikCssUnits Units() const { return m_unit; }
    // The percentage part of a calc() value or of the first math argument (0 otherwise).
    float CalcPercentCoeff() const { return m_coeff; }
    bool IsCalc() const { return m_unit == cssUnitsCalc && m_mathKind == mkNone; }
    bool IsMath() const { return m_mathKind != mkNone; }
    TTovikMathKind MathKind() const { return m_mathKind; }
    // The number of math arguments: 1 to 3 for a math value, 0 otherwise.
    int32_t MathArgCount() const { return m_mathCount; }
    // The pixel and percentage parts of math argument index (0 to 2); argument 0 is the value and
    // the coefficient. An index outside 0-2 gives 0.
    float MathPixels(int32_t index) const {
        return index == 0 ? m_value : index == 1 || index == 2 ? m_mathPixels[index - 1] : 0;
    }
    float MathPercent(int32_t index) const {
        return index == 0 ? m_coeff : index == 1 || index == 2 ? m_mathPercents[index - 1] : 0;
    }
    // Whether the resolved value depends on the reference size.
    bool PercentRelative() const {
        if (m_isPredef)
            return false;
        if (m_mathKind != mkNone)
            return m_coeff != 0 || m_mathPercents[0] != 0 || m_mathPercents[1] != 0;
        return m_unit == cssUnitsPercentage || (m_unit == cssUnitsCalc && m_coeff != 0);
    }

    // Makes the record a number or length in its unit. The keyword index is left as it was; it is
    // not read while the keyword flag is clear.
    void SetValue(float value, TTovikCssUnits unit) {
        m_value = value;
        m_unit = unit;
        m_coeff = 0;
        m_isPredef = false;
        m_mathKind = mkNone;
        m_mathCount = 0;
    }
    // Makes the record a keyword. Value and unit are left as they were and no longer read.
    void SetPredef(int32_t index) {
        m_predef = static_cast<int16_t>(index);
        m_isPredef = true;
        m_coeff = 0;
        m_mathKind = mkNone;
        m_mathCount = 0;
    }

    // The length in pixels against the reference size base: 0 for a keyword; the math function of
    // the arguments' values for min()/max()/clamp() (a MIN above MAX wins); pixels + base * percent
    // / 100 for calc(); base * value / 100 for a percentage; the value itself for every other unit,
    // which is taken to be in pixels already (converting font-relative, viewport-relative and
    // absolute units is the caller's task). The result passes through SanitizePixels.
    float CalcPercent(float base) const;

    // Every field alike, the ones a keyword or plain length leaves unread included.
    bool operator==(const TTovikCssLength&) const = default;

private:
    // Every computed style holds some fifty lengths, so the small fields share four bytes: keyword
    // indexes are positions in a keyword list, far below 2^15.
    float m_value = 0;
    float m_coeff = 0;
    int16_t m_predef = 0;
    TTovikCssUnits m_unit : 5 = cssUnitsNone;
    bool m_isPredef : 1 = false;
    TTovikMathKind m_mathKind : 2 = mkNone;
    uint8_t m_mathCount = 0;
    float m_mathPixels[2] = {0, 0};   // the second and third math arguments
    float m_mathPercents[2] = {0, 0}; // the second and third math arguments
};

static_assert(std::is_trivially_copyable_v<TTovikCssLength>, "lengths are copied as plain bytes");
static_assert(sizeof(TTovikCssLength) == 28, "a length stays small: the computed style holds many");
static_assert(cssUnitsCalc < 32, "every unit fits the unit field");

// A horizontal (width, x) and a vertical (height, y) length.
struct TTovikCssSize {
    TTovikCssLength Width;
    TTovikCssLength Height;

    static constexpr TTovikCssSize Create(const TTovikCssLength& width, const TTovikCssLength& height) {
        return {width, height};
    }
    bool operator==(const TTovikCssSize&) const = default;
};

// The number of lengths with a percentage part resolved against a reference size (CalcPercent) on
// this thread so far. Layout compares it before and after laying a box out to tell whether the
// result follows the sizes offered; TovikNotePercentResolution counts one for a result taken from
// memory whose layout resolved some.
uint64_t TovikPercentResolutions();
void TovikNotePercentResolution();

// NaN becomes 0 and values beyond +-10,000,000 become +-10,000,000; the limits of pixel results.
float SanitizePixels(float value);

// Converts the absolute units in, cm, mm, pt and pc at 96 pixels per inch into pixels and returns
// true. Every other unit, cssUnitsPx included, sets pixels to 0 and returns false: callers treat
// pixels themselves.
bool AbsoluteUnitsToPixels(float value, TTovikCssUnits unit, float& pixels);
