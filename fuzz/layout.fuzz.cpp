// Fuzzes layout: the first two bytes give the layout width (0 to 4095 px), the rest is an HTML page
// that is built into a document over the fixed-metric host; the page is laid out as the document
// lays it out (normal flow with its lines, flex and grid containers, positioned boxes, document
// size), then again at the same width, and dumped.
//
// It defends against crashes, hangs and leaks in building, normalising and laying out the render
// tree (text cut inside words included), and checks that the results are finite and that
// a second layout gives the same tree. Exact layouts are pinned by the unit tests.
#include "FakeContainer.h"
#include "FuzzSupport.h"
#include "LayoutPage.h"
#include "Tovik.Document.h"
#include "Tovik.RenderItem.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

void CheckFinite(const TTovikRenderItem& box) {
    for (float value : {box.Pos.X, box.Pos.Y, box.Pos.Width, box.Pos.Height, box.Margins.Top, box.Margins.Left,
                        box.Margins.Right, box.Margins.Bottom})
        Check(std::isfinite(value));
    for (std::size_t i = 0; i < box.ChildCount(); ++i)
        CheckFinite(*box.ChildItem(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const float width = static_cast<float>(((data[0] << 8) | data[1]) & 4095);
    const std::string_view html(reinterpret_cast<const char*>(data) + 2, size - 2);
    TFakeContainer container;
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(html, &container, "", "");
    if (document->RootRender == nullptr)
        return 0;
    const TTovikSize size1 = LayoutDocument(*document, width);
    const auto& root = static_cast<const TTovikRenderItem&>(*document->RootRender);
    CheckFinite(root);
    Check(std::isfinite(size1.Width) && std::isfinite(size1.Height));
    const std::string first = DumpLayout(*document);
    const TTovikSize size2 = LayoutDocument(*document, width);
    const std::string second = DumpLayout(*document);
    // Both dumps go to the error stream on a difference, so that the report shows what moved.
    if (second != first || size2.Width != size1.Width || size2.Height != size1.Height)
        std::fprintf(stderr, "first layout (%g x %g):\n%s\nsecond layout (%g x %g):\n%s\n", size1.Width, size1.Height,
                     first.c_str(), size2.Width, size2.Height, second.c_str());
    Check(size2.Width == size1.Width && size2.Height == size1.Height);
    Check(second == first);
    return 0;
}
