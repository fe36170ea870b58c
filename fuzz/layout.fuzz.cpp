// Fuzzes block layout: the first two bytes give the layout width (0 to 4095 px), the rest is an
// HTML page that is built into a document over the fixed-metric host, with inline elements and text
// given plain boxes so that splitting and anonymous wrappers run; the page is laid out as the
// document lays it out (normal flow, positioned boxes, document size), dumped, and laid out again.
//
// It defends against crashes, hangs and leaks in building, normalising and laying out the render
// tree, and checks that the results are finite. Exact layouts are pinned by the unit tests. (A
// second layout cannot be required to repeat the first yet: inline content is not laid out, so an
// absolute box inside it keeps the static position of the layout before.)
#include "FakeContainer.h"
#include "FuzzSupport.h"
#include "LayoutPage.h"
#include "Tovik.Document.h"
#include "Tovik.RenderItem.h"

#include <cmath>
#include <cstdint>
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
    TPlainInlineBoxes inlines;
    TFakeContainer container;
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(html, &container, "", "");
    if (document->RootRender == nullptr)
        return 0;
    const TTovikSize size1 = LayoutDocument(*document, width);
    const auto& root = static_cast<const TTovikRenderItem&>(*document->RootRender);
    CheckFinite(root);
    Check(std::isfinite(size1.Width) && std::isfinite(size1.Height));
    Check(!DumpLayout(*document).empty());
    const TTovikSize size2 = LayoutDocument(*document, width);
    CheckFinite(root);
    Check(std::isfinite(size2.Width) && std::isfinite(size2.Height));
    return 0;
}
