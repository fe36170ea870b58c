// What the recording fakes (the recording canvas and the recording container) share: the text of
// one recorded call, "Name(arg, arg, ...)", with numbers in their shortest fixed form, colours as
// "#" and their hexadecimal text, texts in double quotes and records in brackets; and the fixed
// font metrics both fakes derive from a font's size.
#pragma once

#include "Tovik.Borders.h"
#include "Tovik.Canvas.h"
#include "Tovik.FontDescription.h"
#include "Tovik.GradientLayer.h"
#include "Tovik.Matrix.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// The metrics of a font of that size: ascent 0.8, descent 0.2 and height 1 times the size; the
// x-height and the width of every byte of text (the ch unit) half the size.
inline TTovikFontMetrics FixedFontMetrics(float size) {
    TTovikFontMetrics metrics{};
    metrics.FontSize = size;
    metrics.Height = size;
    metrics.Ascent = 0.8f * size;
    metrics.Descent = 0.2f * size;
    metrics.XHeight = 0.5f * size;
    metrics.ChWidth = 0.5f * size;
    metrics.CalcShifts();
    return metrics;
}

namespace CallRecordDetail {

inline void Put(std::string& out, float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}
inline void Put(std::string& out, double value) {
    Put(out, static_cast<float>(value));
}
inline void Put(std::string& out, int32_t value) {
    out += std::to_string(value);
}
inline void Put(std::string& out, uint8_t value) {
    out += std::to_string(value);
}
inline void Put(std::string& out, uint64_t value) {
    out += std::to_string(value);
}
inline void Put(std::string& out, bool value) {
    out += value ? "true" : "false";
}
inline void Put(std::string& out, std::string_view text) {
    out += '"';
    out += text;
    out += '"';
}
inline void Put(std::string& out, const TTovikWebColor& color) {
    out += '#';
    out += color.ToString();
}
inline void PutList(std::string& out, std::initializer_list<float> values) {
    out += '[';
    for (const float value : values) {
        if (out.back() != '[')
            out += ' ';
        Put(out, value);
    }
    out += ']';
}
inline void Put(std::string& out, std::span<const float> values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ' ';
        Put(out, values[i]);
    }
    out += ']';
}
inline void Put(std::string& out, const TTovikPosition& rect) {
    PutList(out, {rect.X, rect.Y, rect.Width, rect.Height});
}
inline void Put(std::string& out, const TTovikBorderRadiuses& r) {
    PutList(out, {r.TopLeftX, r.TopLeftY, r.TopRightX, r.TopRightY, r.BottomRightX, r.BottomRightY, r.BottomLeftX,
                  r.BottomLeftY});
}
inline void Put(std::string& out, const TTovikBorders& borders) {
    out += "borders";
    PutList(out, {borders.Left.Width, borders.Top.Width, borders.Right.Width, borders.Bottom.Width});
    if (borders.Radius.HasRadius()) {
        out += " radii";
        Put(out, borders.Radius);
    }
}
inline void Put(std::string& out, const TTovikLinearGradientLayer& layer) {
    out += "linear";
    PutList(out, {layer.StartPoint.X, layer.StartPoint.Y, layer.EndPoint.X, layer.EndPoint.Y});
}
inline void Put(std::string& out, const TTovikRadialGradientLayer& layer) {
    out += "radial";
    PutList(out, {layer.Center.X, layer.Center.Y, layer.RadiusX, layer.RadiusY});
}
inline void Put(std::string& out, const TTovikConicGradientLayer& layer) {
    out += "conic";
    PutList(out, {layer.Center.X, layer.Center.Y, layer.StartAngle, layer.Radius});
}
inline void Put(std::string& out, const TTovikMatrix& m) {
    out += "matrix";
    PutList(out, {m.A, m.B, m.C, m.D, m.E, m.F});
}
inline void Put(std::string& out, const TTovikFontDescription& descr) {
    Put(out, std::string_view(descr.Hash()));
}
inline void Put(std::string& out, const TTovikFontMetrics& metrics) {
    out += "metrics";
    PutList(out, {metrics.Ascent, metrics.Height});
}
inline void Put(std::string& out, const TTovikSurface& surface) {
    out += "surface[" + std::to_string(surface.Width) + "x" + std::to_string(surface.Height) + "]";
}

} // namespace CallRecordDetail

// "name(arg, arg, ...)".
template <typename... Args>
std::string FormatCall(std::string_view name, const Args&... args) {
    using CallRecordDetail::Put;
    std::string line(name);
    line += '(';
    bool first = true;
    ((line += first ? "" : ", ", first = false, Put(line, args)), ...);
    line += ')';
    return line;
}
