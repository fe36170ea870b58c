// Fuzzes what tovik-render does with a file: the input is loaded with ParseSvg and drawn with the
// SVG canvas back-end onto the cairo canvas off screen, on a small bitmap. It defends against
// crashes, hangs and unbounded memory on the way from any document to cairo, and against cairo
// errors, which are sticky: the context must still be clean when the render ends, or everything
// drawn after the bad call would have been lost.
#include "FuzzSupport.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <cairo.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTovikCGCanvas canvas;
    {
        TTovikSvgCanvasRenderer renderer(canvas);
        float width = 0;
        float height = 0;
        if (!renderer.ParseSvg(std::string_view(reinterpret_cast<const char*>(data), size), width, height))
            return 0;
        canvas.BeginOffscreen(48, 48, TTovikWebColor::Transparent());
        renderer.RenderToRect(0, 0, 48, 48);
        Check(canvas.Context() != nullptr && cairo_status(canvas.Context()) == CAIRO_STATUS_SUCCESS);
    }
    canvas.EndOffscreen();
    return 0;
}
