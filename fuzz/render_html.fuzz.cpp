// Fuzzes tovik-render's HTML path: the first two bytes give the viewport width (1 to 1024 px), the
// rest is a page that is built, laid out and painted as the tool does it (THtmlPage), over the
// tests' recording canvas, with an empty folder as the base of relative URLs and no fetch handler.
// The page is painted in its 200-pixel viewport and then whole, up to 1024 rows.
//
// It defends against crashes, hangs, leaks and exceptions anywhere on the way from text to
// pixels: parsing, styling, layout, painting through the native container, image and style-sheet
// lookups that find nothing. What the page looks like is pinned by the reference pictures.
#include "FuzzSupport.h"
#include "HtmlPage.h"
#include "RecordingCanvas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr int32_t kViewportHeight = 200;
constexpr int32_t kMaxPaintedRows = 1024;

// A folder with nothing in it, made once and removed when the run ends.
const std::string& EmptyFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz-render-html.XXXXXX";
        Check(mkdtemp(pattern) != nullptr);
        std::atexit([] { rmdir(EmptyFolder().c_str()); });
        return std::string(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t width = 1 + (((data[0] << 8) | data[1]) & (kMaxPaintedRows - 1));
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    // The tool draws SVG text as an image and refuses binary content; the SVG path has its own
    // target.
    if (PageTextKind(text) != ptkHtml)
        return 0;
    TRecordingCanvas canvas;
    THtmlPage page(canvas, EmptyFolder(), false);
    page.Load(text, width, kViewportHeight);
    page.Layout();
    Check(page.FullHeight() >= kViewportHeight);
    Check(page.Paint(kViewportHeight));
    const int64_t whole = page.FullHeight();
    Check(page.Paint(int32_t(whole < kMaxPaintedRows ? whole : kMaxPaintedRows)));
    page.EndPaint();
    return 0;
}
