// The cairo canvas's text back end: fonts made from the faces the canvas chose, text widths, line
// breaking, and text drawn and stroked, on Pango and HarfBuzz. It is built as a module of its own
// (text/, libtovik_text.so), which the canvas loads on its first text, so that a program that draws pictures without
// text never loads Pango, HarfBuzz, GLib and GIO. The canvas chooses faces itself with fontconfig,
// which cairo loads anyway; everything that needs Pango or GLib lies behind this interface, which
// passes only plain values, cairo contexts and the back end's own objects.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A font of the back end: a face at a size, and for small caps the same face at a smaller size.
// What it holds is the back end's own.
class TTovikTextFont {
public:
    virtual ~TTovikTextFont() = default;
};

// What a font measures, in pixels.
struct TTovikTextMetrics {
    float Ascent = 0;
    float Descent = 0;
    float Height = 0;  // ascent, descent and the face's line gap
    float XHeight = 0; // 0 when the face tells none
};

enum TTovikTextDirection : uint8_t { tdNatural, tdLeftToRight, tdRightToLeft };

// Where drawn text goes on: text drawn as outlines is handed over as the context's path, which
// the painter fills or strokes.
class TTovikTextPainter {
public:
    // Fills the context's path (strokeWidth 0) or strokes it that wide, and empties it.
    virtual void PaintPath(double strokeWidth) = 0;
    // A piece of text reached the context.
    virtual void Drawn() = 0;

protected:
    ~TTovikTextPainter() = default;
};

// The text state of one canvas: what text is laid out on for measuring and for drawing.
class TTovikTextLayouts {
public:
    virtual ~TTovikTextLayouts() = default;

    // The font of a face (family, CSS weight, italic or not) at sizeUnits (in 1/1024 pixel, at
    // least 1; size is the same in pixels) and its metrics; null when no font can be made of it.
    virtual std::unique_ptr<TTovikTextFont> LoadFont(const std::string& family, int32_t weight, bool slanted,
                                                     int32_t sizeUnits, float size, TTovikTextMetrics& metrics) = 0;
    // A copy of the font, with a small-caps companion at smallCapsUnits when that is above 0.
    virtual std::unique_ptr<TTovikTextFont> CopyFont(const TTovikTextFont& font, int32_t smallCapsUnits) = 0;

    // The width of the text as one line of the font (of fontSize pixels), in small caps when set.
    virtual double MeasureText(std::string_view text, const TTovikTextFont& font, float fontSize, bool smallCaps) = 0;
    // Appends the line ends of a text without hard line breaks broken to maxWidth (not above 0:
    // no width), as byte counts from its start; false when the text is too long to lay out at once.
    virtual bool BreakParagraph(std::string_view text, const TTovikTextFont& font, float fontSize, float maxWidth,
                                bool rightToLeft, std::vector<int32_t>& ends) = 0;
    // Draws the text as one line whose baseline starts at (x, baseline) in the colour (red, green,
    // blue, alpha, 0 to 1): as glyphs, or with outlines set as paths that the painter fills, or
    // strokes when strokeWidth is above 0. fontSize, ascent and descent are the font's.
    virtual void ShowText(cairo_t* cr, std::string_view text, const TTovikTextFont& font, float fontSize, float ascent,
                          float descent, const double (&rgba)[4], double x, double baseline,
                          TTovikTextDirection direction, bool smallCaps, double strokeWidth, bool outlines,
                          TTovikTextPainter& painter) = 0;
};

// The back end of the process.
class TTovikTextBackend {
public:
    // The text state of a new canvas; null when there are no fonts to lay text out with.
    virtual std::unique_ptr<TTovikTextLayouts> NewLayouts() = 0;
    // The fonts of the process changed (a web font came or went): what was known of them is
    // looked up again.
    virtual void FontsChanged() = 0;
    // Unicode's full case mappings of well-formed UTF-8 text, independent of the locale.
    virtual std::string UpperCase(std::string_view text) = 0;
    virtual std::string LowerCase(std::string_view text) = 0;
    // Whether the bytes are well-formed UTF-8 without a U+0000.
    virtual bool IsValidUtf8(std::string_view text) = 0;

protected:
    ~TTovikTextBackend() = default;
};

// The module's entry: answers the back end of the process.
using TTovikTextBackendEntry = TTovikTextBackend* (*)();
constexpr const char* kTovikTextBackendEntry = "TovikTextBackendEntry";

// The back end, its module loaded on the first call; null when the module cannot be loaded (said
// once on standard error): fonts then get no face, so text is measured by an estimate from its
// size and not drawn.
TTovikTextBackend* TovikTextBackend();
// The back end when its module was loaded already, else null; never loads it.
TTovikTextBackend* TovikLoadedTextBackend();
