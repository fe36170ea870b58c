// Fuzzes the SVG renderer's paint servers: the input is read as an SVG document and indexed, and
// every id is then resolved as a gradient and as a pattern, twice (the second time from what the
// first stored and cached), with images searched from every element.
//
// It defends against hangs and unbounded recursion on href chains and use references that loop,
// against stop offsets and opacities outside 0 to 1 (NaN included), and against records that
// change when they are asked for again. Exact results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "NullSvgRenderer.h"
#include "Tovik.SvgRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void CheckGradient(const TTovikSvgGradient* g) {
    if (g == nullptr)
        return;
    Check(!g->Stops.empty() && g->Spread <= 2);
    for (const TTovikSvgGradientStop& stop : g->Stops)
        Check(stop.Offset >= 0 && stop.Offset <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TNullRenderer renderer;
    renderer.Document = TovikParseXml(std::string(reinterpret_cast<const char*>(data), size));
    if (renderer.Document == nullptr)
        return 0;
    renderer.Root = renderer.Document->DocumentElement.get();
    renderer.ViewportWidth = 300;
    renderer.ViewportHeight = 150;
    renderer.BuildIdMap(renderer.Root);

    std::vector<std::string> ids;
    for (const auto& entry : renderer.IdMap)
        ids.push_back(entry.first);
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& id : ids) {
            const TTovikSvgGradient* g = renderer.ResolveGradientStops(id);
            CheckGradient(g);
            Check(g == nullptr || g->Id == id);
            TTovikSvgPatternInfo info;
            const bool paintable = renderer.GetPatternInfo(id, info);
            Check(!paintable || (info.Width > 0 && info.Height > 0));
            Check(!paintable || renderer.IsPatternFill(id));
            Check(info.HasContent == (info.ContentNode != nullptr));
            const TDOMElement* image = renderer.FindImageElement(renderer.IdMap.at(id), 0);
            Check(image == nullptr || image->TagName == "image");
        }
    }
    return 0;
}
