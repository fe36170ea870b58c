// Fuzzes the SVG renderer's value parsers: the input goes whole to the number, length, view box,
// list, dash array, colour, transform and reference parsers, and, read as an SVG text, to the
// DOCTYPE entity expansion with the DOCTYPE found the way the document parser finds it.
//
// It defends against reads past the text, hangs, numbers that escape the +-1e15 clamp (NaN and the
// infinities included), transforms with non-finite entries, dash arrays that are odd or negative, and
// entity expansion beyond its budget of 1,048,576 inserted bytes. Exact results are pinned by the
// unit tests.
#include "FuzzSupport.h"
#include "Tovik.SvgRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using R = TTovikSvgRendererBase;

bool Bounded(float value) {
    return std::isfinite(value) && std::fabs(value) <= 1e15f;
}

void CheckList(const TTovikSingleArray& list, std::size_t size) {
    Check(list.size() <= size);
    for (const float value : list)
        Check(Bounded(value));
}

void CheckEntities(std::string text) {
    const std::size_t start = text.find("<!DOCTYPE");
    if (start == std::string::npos)
        return;
    std::size_t end = start + 9;
    while (end < text.size() && text[end] != '>') {
        if (text[end] == '[')
            end = std::min(text.find(']', end), text.size());
        ++end;
    }
    const std::size_t size = text.size();
    const std::string head = text.substr(0, std::min(end + 1, size));
    ExpandDoctypeEntities(text, start, end);
    // Replacing a reference never adds more than its value, and the values add at most the budget.
    Check(text.size() <= size + (std::size_t(1) << 20));
    // Nothing up to the DOCTYPE's end changes.
    Check(text.compare(0, head.size(), head) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Check(Bounded(SvgStrToFloat(text)));
    Check(Bounded(R::ParseSvgFloat(text)));
    float value = 0;
    if (!R::TryParseSvgFloat(text, value))
        Check(value == 0);
    Check(Bounded(value));
    Check(Bounded(R::ParseSvgLength(text, 1e15f)));
    Check(Bounded(R::ParseSvgLengthEm(text, -1e15f)));
    R::IsFontRelativeLength(text);

    float box[4];
    R::ParseViewBox(text, box[0], box[1], box[2], box[3]);
    for (const float part : box)
        Check(Bounded(part));

    CheckList(R::ParseSvgFloatList(text), size);
    const TTovikSingleArray dashes = R::ParseDashArray(text);
    CheckList(dashes, 2 * size);
    Check(dashes.size() % 2 == 0);
    for (const float dash : dashes)
        Check(dash >= 0);

    TTovikWebColor color = TTovikWebColor::Black();
    R::ParseSvgColor(text, color);

    const TTovikMatrix m = R::ParseTransform(text);
    for (const float entry : {m.A, m.B, m.C, m.D, m.E, m.F})
        Check(Bounded(entry));

    Check(R::ExtractUrlId(text).size() <= size);
    Check(TovikImageCacheKey(text).size() <= std::max<std::size_t>(size, 64));

    CheckEntities(std::string(text));
    return 0;
}
