#include "CssValueDump.h"

#include "Tovik.Utils.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace {

std::string Number(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string Term(float pixels, float percent) {
    return Number(pixels) + "px + " + Number(percent) + "%";
}

} // namespace

std::string TovikCssDump(const TTovikCssLength& length) {
    if (length.IsPredefined())
        return "kw(" + std::to_string(length.Predef()) + ")";
    if (length.IsMath()) {
        static constexpr const char* kNames[] = {"", "min", "max", "clamp"};
        std::string out = kNames[length.MathKind()];
        for (int32_t i = 0; i < length.MathArgCount(); ++i)
            out += (i == 0 ? "(" : ", ") + Term(length.MathPixels(i), length.MathPercent(i));
        return out + ")";
    }
    if (length.IsCalc())
        return "calc(" + Term(length.Val(), length.CalcPercentCoeff()) + ")";
    std::string unit;
    if (length.Units() != cssUnitsNone) {
        std::vector<std::string> units;
        TovikSplitString(kTovikCssUnitKeywords, units, ";", "", "");
        unit = units[length.Units() - 1];
    }
    return Number(length.Val()) + unit;
}
