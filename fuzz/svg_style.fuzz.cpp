// Fuzzes the SVG renderer's styling: the input goes whole to the style-element parser, then serves
// as the style attribute of an element with classes and an id that the parsed rules may match, whose
// state is resolved under a default parent; it also goes to the font shorthand and to the single
// declaration lookup.
//
// It defends against reads past the text, hangs on unclosed comments, blocks and at-rules, and
// states outside their ranges: opacities outside 0 to 1, font weights outside 100 to 900, negative
// or non-finite font sizes, numbers beyond +-1e15 and dash arrays that are odd or negative. Exact
// results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "NullSvgRenderer.h"
#include "Tovik.SvgRenderer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Bounded(float value) {
    return std::isfinite(value) && std::fabs(value) <= 1e15f;
}

bool UnitRange(float value) {
    return value >= 0 && value <= 1;
}

void CheckState(const TTovikSvgState& s) {
    Check(UnitRange(s.Opacity) && UnitRange(s.FillOpacity) && UnitRange(s.StrokeOpacity));
    Check(s.FontWeight >= 100 && s.FontWeight <= 900);
    Check(Bounded(s.FontSize) && s.FontSize >= 0);
    Check(Bounded(s.StrokeWidth) && Bounded(s.DashOffset) && Bounded(s.LetterSpacing) && Bounded(s.BaselineShift));
    Check(s.DashArray.size() % 2 == 0);
    for (const float dash : s.DashArray)
        Check(Bounded(dash) && dash >= 0);
    Check(s.LineCap <= 2 && s.LineJoin <= 2 && s.TextAnchor <= 2 && s.BlendMode <= 15 && s.DominantBaseline <= 7);
    Check(s.TextDecoration >= 0 && s.TextDecoration <= 7);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TNullRenderer renderer;
    renderer.ParseStyleElement(text);
    TDOMElement element;
    element.TagName = "rect";
    element.AttrNames = {"class", "id", "style"};
    element.AttrValues = {"a  B", "x", std::string(text)};
    const TTovikSvgState state = renderer.InheritState(&element, TTovikSvgState());
    CheckState(state);
    // A child under that state stays in range too.
    CheckState(renderer.InheritState(&element, state));

    TTovikSvgState font;
    TTovikSvgRendererBase::ParseFontShorthand(text, font);
    CheckState(font);
    const std::string fill = TTovikSvgRendererBase::ParseStyleAttribute(text, "fill");
    Check(fill.size() <= text.size());
    return 0;
}
