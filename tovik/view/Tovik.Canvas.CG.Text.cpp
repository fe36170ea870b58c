// The canvas's fonts and text. Text shaping is not wired in yet: a font carries metrics estimated
// from its size, measures a text as its byte count times the ch width, and draws nothing.
#include "Tovik.Canvas.CG.h"

#include <cmath>

TTovikCGFont* TTovikCGCanvas::FindFont(uint64_t font) const {
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

uint64_t TTovikCGCanvas::CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) {
    auto font = std::make_unique<TTovikCGFont>();
    const float size = std::isfinite(descr.Size) ? descr.Size : 0.0f;
    metrics = {};
    metrics.FontSize = size;
    metrics.Height = 1.2f * size;
    metrics.Ascent = 0.8f * size;
    metrics.Descent = metrics.Height - metrics.Ascent;
    metrics.XHeight = 0.5f * size;
    metrics.ChWidth = 0.6f * size;
    metrics.DrawSpaces = true;
    metrics.CalcShifts();
    font->Metrics = metrics;
    font->SmallCaps = descr.Variant == 1;
    const auto handle = reinterpret_cast<uint64_t>(font.get());
    m_fonts.emplace(handle, std::move(font));
    return handle;
}

void TTovikCGCanvas::DoDeleteFont(uint64_t font) {
    m_fonts.erase(font);
}

float TTovikCGCanvas::DoMeasureText(std::string_view text, uint64_t font) {
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr)
        return 0;
    return float(text.size()) * found->Metrics.ChWidth;
}

void TTovikCGCanvas::DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                              float width, float height) {}

float TTovikCGCanvas::PtToPx(float pt) {
    if (!std::isfinite(pt))
        return 0;
    return std::trunc(pt * 96 / 72);
}
