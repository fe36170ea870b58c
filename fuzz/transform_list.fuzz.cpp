// Fuzzes the lenient readers of the computed style's transform and transform-origin texts with
// arbitrary bytes: the whole input as a transform list and as a transform origin, and as one
// number, length and angle. It defends against runaway scanning of unbalanced parentheses, reads
// past the text's end, and numbers that are no finite floats (infinity, NaN, values beyond the
// float range) reaching an operation; it checks that each operation comes from a function of the
// text and that lengths keep a unit of the unit list. Exact values are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.CssProperties.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFiniteLength(const TTovikCssLength& length) {
    return !length.IsPredefined() && std::isfinite(length.Val()) && length.Units() < cssUnitsCalc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TTovikTransformOps ops = ParseTransformOps(text);
    Check(ops.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '(')));
    for (const TTovikTransformOp& op : ops) {
        Check(op.Kind <= 4);
        Check(IsFiniteLength(op.TranslateX) && IsFiniteLength(op.TranslateY));
        for (const float value : op.Values)
            Check(std::isfinite(value));
    }

    TTovikCssLength x;
    TTovikCssLength y;
    ParseTransformOrigin(text, x, y);
    Check(IsFiniteLength(x) && IsFiniteLength(y));

    float value = 1;
    if (ParseLenientFloat(text, value))
        Check(std::isfinite(value));
    else
        Check(value == 0);
    Check(IsFiniteLength(ParseTransformLen(text)));
    Check(std::isfinite(ParseTransformAngle(text)));
    for (const std::string& argument : SplitTransformArgs(text))
        Check(!argument.empty() && !TovikIsBlankByte(argument.front()) && !TovikIsBlankByte(argument.back()));
    return 0;
}
