// Fuzzes the cairo canvas's text with arbitrary bytes: the first three bytes choose the font size,
// the style flags and the width for line breaking, the rest is the text, ill-formed UTF-8 and all.
// The text is measured, broken into lines, drawn, drawn right to left, stroked and drawn under a
// transform on a small off-screen bitmap. It defends against reads past the end of the text, text
// that Pango is handed unrepaired, widths that overflow Pango's integers, and cairo errors that
// would blank the rest of a paint; it checks invariants, not exact results, which the unit tests
// pin.
#include "FuzzSupport.h"
#include "Tovik.Canvas.CG.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace {

constexpr float kSizes[8] = {0, 1e-4f, 0.5f, 7, 16, 300, 10000, 1e9f};
constexpr float kWidths[8] = {0, 1, 10, 50, 200, 1e5f, std::numeric_limits<float>::quiet_NaN(), -5};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // An exact-size copy, so that a read past the end of the text is reported.
    const std::size_t textSize = size - 3;
    const auto bytes = std::make_unique<char[]>(textSize + 1);
    for (std::size_t i = 0; i < textSize; ++i)
        bytes[i] = char(data[3 + i]);
    const std::string_view text(bytes.get(), textSize);

    TTovikFontDescription descr;
    descr.Init();
    descr.Family = (data[1] & 1) != 0 ? "monospace" : "serif";
    descr.Size = kSizes[data[0] & 7];
    descr.Variant = (data[1] & 2) != 0 ? 1 : 0;
    descr.Style = (data[1] & 4) != 0 ? 1 : 0;
    descr.Weight = (data[1] & 8) != 0 ? 650 : 400;

    TTovikCGCanvas canvas;
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(descr, metrics);
    Check(font != 0);

    const float width = canvas.MeasureText(text, font);
    Check(std::isfinite(width) && width >= 0);

    TTovikTextEnds ends;
    if (canvas.BreakTextLines(text, font, kWidths[data[2] & 7], (data[1] & 16) != 0, ends)) {
        int32_t last = 0;
        for (const int32_t end : ends) {
            Check(end > last && std::size_t(end) <= text.size());
            last = end;
        }
        Check(std::size_t(last) == text.size());
    }

    canvas.BeginOffscreen(64, 32, TTovikWebColor::Create(255, 255, 255, 255));
    const TTovikWebColor black = TTovikWebColor::Create(0, 0, 0, 255);
    canvas.DrawText(text, font, black, -float(data[2]), 2, 64, 32);
    canvas.DrawTextLine(text, font, black, 2, 2, true);
    canvas.StrokeTextAtBaseline(text, font, metrics, black, 2, 30, 1);
    canvas.SaveState();
    canvas.ConcatMatrix(float(data[2]) * 0.25f, 0, 0, 40, 0, 0);
    canvas.DrawText(text, font, black, 0, 0, 64, 32);
    canvas.RestoreState();
    // The context still draws: a cairo error would have blanked it.
    canvas.FillRect(60, 28, 4, 4, TTovikWebColor::Create(0, 0, 255, 255));
    void* pixels = nullptr;
    int32_t pixelWidth = 0, pixelHeight = 0, stride = 0;
    Check(canvas.LockOffscreenPixels(pixels, pixelWidth, pixelHeight, stride));
    const auto* corner = static_cast<const uint8_t*>(pixels) + 30 * stride + 62 * 4;
    Check(corner[0] == 255 && corner[1] == 0 && corner[2] == 0);
    canvas.UnlockOffscreenPixels(pixels);
    canvas.EndOffscreen();
    canvas.DeleteFont(font);
    return 0;
}
