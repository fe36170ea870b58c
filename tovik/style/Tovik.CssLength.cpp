/*
 * Builds CSS lengths, resolves them to pixels and converts absolute units. CreateCalc and
 * CreateMath store pixel and percentage parts, which CalcPercent later combines with a reference
 * size and passes through SanitizePixels. A counter kept per thread records each resolution that
 * depends on that size, so callers compare two readings taken on the same thread.
 */
#include "Tovik.CssLength.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest pixel magnitude a resolved length may have.
constexpr float kMaxPixels = 10000000;

thread_local uint64_t g_percentResolutions = 0;

} // namespace

uint64_t TovikPercentResolutions() {
    return g_percentResolutions;
}

void TovikNotePercentResolution() {
    ++g_percentResolutions;
}

TTovikCssLength TTovikCssLength::CreateCalc(float pixels, float percent) {
    // Tested first, so a sum with both parts 0 becomes 0 pixels, not 0%.
    if (percent == 0)
        return Create(pixels, cssUnitsPx);
    if (pixels == 0)
        return Create(percent, cssUnitsPercentage);
    TTovikCssLength length = Create(pixels, cssUnitsCalc);
    length.m_coeff = percent;
    return length;
}

TTovikCssLength TTovikCssLength::CreateMath(TTovikMathKind kind, std::span<const float> pixels,
                                            std::span<const float> percents) {
    TTovikCssLength length;
    // The shorter span sets the count, and three is all the record can hold.
    const std::size_t count = std::min({pixels.size(), percents.size(), std::size_t(3)});
    length.m_unit = cssUnitsCalc;
    length.m_mathKind = kind;
    length.m_mathCount = static_cast<uint8_t>(count);
    if (count > 0) {
        length.m_value = pixels[0];
        length.m_coeff = percents[0];
    }
    // Argument 0 sits in the value and coefficient fields, so argument i goes to slot i - 1.
    for (std::size_t i = 1; i < count; ++i) {
        length.m_mathPixels[i - 1] = pixels[i];
        length.m_mathPercents[i - 1] = percents[i];
    }
    return length;
}

float TTovikCssLength::CalcPercent(float base) const {
    if (m_isPredef)
        return 0;
    // Counted before resolving, even if a math function then picks an argument without a
    // percentage.
    if (PercentRelative())
        ++g_percentResolutions;
    float result;
    if (m_mathKind != mkNone) {
        // The arguments are resolved in double precision and only the chosen one is rounded.
        const double b = base;
        const double a0 = m_value + b * m_coeff / 100;
        const double a1 = m_mathPixels[0] + b * m_mathPercents[0] / 100;
        const double a2 = m_mathPixels[1] + b * m_mathPercents[1] / 100;
        double chosen;
        if (m_mathKind == mkClamp) {
            // max(MIN, min(VAL, MAX)): a MIN above MAX wins.
            const double upper = a2 < a1 ? a2 : a1;
            // For clamp(10px, 50%, 300px) with base 1000, VAL is 500, upper is 300 and the result
            // is 300.
            chosen = upper > a0 ? upper : a0;
        } else {
            const bool takeMin = m_mathKind == mkMin;
            chosen = a0;
            // The count guards against unused slots, which hold 0: without it min(50px) would give
            // 0.
            if (m_mathCount >= 2 && (takeMin ? a1 < chosen : a1 > chosen))
                chosen = a1;
            if (m_mathCount >= 3 && (takeMin ? a2 < chosen : a2 > chosen))
                chosen = a2;
        }
        // Narrowed only after clamping: a double beyond the float range has no float value.
        result = std::isnan(chosen) ? 0 : static_cast<float>(std::clamp<double>(chosen, -kMaxPixels, kMaxPixels));
    } else if (m_unit == cssUnitsCalc) {
        // 10px + 50% with base 200 gives 110.
        result = m_value + base * m_coeff / 100;
    } else if (m_unit == cssUnitsPercentage) {
        result = base * m_value / 100;
    } else {
        result = m_value;
    }
    return SanitizePixels(result);
}

float SanitizePixels(float value) {
    // NaN needs its own test because both range comparisons below are false for it.
    if (std::isnan(value))
        return 0;
    if (value > kMaxPixels)
        return kMaxPixels;
    if (value < -kMaxPixels)
        return -kMaxPixels;
    return value;
}

bool AbsoluteUnitsToPixels(float value, TTovikCssUnits unit, float& pixels) {
    switch (unit) {
    case cssUnitsIn:
        pixels = value * 96;
        return true;
    case cssUnitsCm:
        pixels = value * 96 / 2.54f;
        return true;
    case cssUnitsMm:
        pixels = value * 96 / 25.4f;
        return true;
    case cssUnitsPt:
        // 12pt gives 16 pixels.
        pixels = value * 96 / 72;
        return true;
    case cssUnitsPc:
        pixels = value * 96 / 6;
        return true;
    default:
        // The output is overwritten on failure too, so a caller must keep its own copy of any
        // earlier value.
        pixels = 0;
        return false;
    }
}
