// The canvas's fonts and text: font creation with its family, weight, italic and small-caps rules
// and its metrics, text widths, line breaking, and text drawn and stroked at a baseline. Faces are
// chosen here with fontconfig; fonts, widths, line breaks and drawing come from the text back end
// on Pango and HarfBuzz (Tovik.TextBackend.h), whose module is loaded on the first text.
//
// Widths are Pango's, in 1/1024 pixel; font sizes are kept within 1/1024 and 10,000 pixels, the
// range in which Pango's 32-bit sizes and widths cannot overflow.
#include "Tovik.Canvas.CG.h"

#include "Tovik.Canvas.CG.Fonts.h"
#include "Tovik.FontDescription.h"
#include "Tovik.Utils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TFcPattern = std::unique_ptr<FcPattern, TReleaseWith<&FcPatternDestroy>>;

// Larger sizes are drawn at this size: glyphs larger than a screen gain nothing, and Pango's widths
// would overflow.
constexpr float kMaxFontSize = 10000;
constexpr float kSmallCapsScale = 0.8f;
// Font sizes in the back end's units, 1/1024 pixel.
constexpr double kTextUnits = 1024;
// Glyphs larger than this in device pixels are filled as outlines instead of being cached as
// bitmaps.
constexpr double kMaxBitmapGlyphSize = 256;
// Text larger than this in device pixels shows a part of one glyph on any screen: not drawn.
constexpr double kMaxDrawnFontSize = 16384;

// The size a font is made at: NaN and sizes below 0 as 0, at most kMaxFontSize.
float FontSize(float size) {
    return size > 0 ? std::min(size, kMaxFontSize) : 0.0f;
}

// The web fonts of the process: fontconfig keeps application fonts for the whole process, so the
// private files behind them are kept here, by handle, for every canvas. Canvases of several threads
// install and uninstall through it, so every use holds Lock, which also keeps fontconfig's
// application-font set and the files in step.
struct TInstalledFonts {
    std::mutex Lock;
    std::string Folder; // made on first use, removed with its files at exit
    uint64_t Next = 1;
    std::map<uint64_t, std::string> Files;

    ~TInstalledFonts() {
        if (!Folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(Folder, error);
        }
    }
};

TInstalledFonts& InstalledFonts() {
    static TInstalledFonts g_installedFonts;
    return g_installedFonts;
}

// Writes the bytes to a new private file; empty when it cannot.
std::string WritePrivateFontFile(TInstalledFonts& fonts, const void* data, std::size_t size, uint64_t handle) {
    if (fonts.Folder.empty()) {
        std::error_code error;
        std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error)
            return {};
        std::string pattern = (temp / "tovik-fonts-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return {};
        fonts.Folder = pattern;
    }
    std::string path = fonts.Folder + "/font-" + std::to_string(handle) + ".ttf";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return {};
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::remove(path.c_str());
        return {};
    }
    return path;
}

// What CreateFont works out for a description: the face fontconfig chose and the back end's font
// of it (null when it got none), with the font's ascent, descent, height and x-height. Working it
// out asks fontconfig for the family and for the face of each weight and style tried, and the back
// end for the loaded font and its metrics; the answer depends only on the description and on the
// fonts the process has, so each thread keeps it per description until those fonts change. The
// documents of one window ask for the same few descriptions over and over. A full table is emptied
// before the next entry.
struct TFontMatch {
    TTovikFontFace Face;
    std::unique_ptr<TTovikTextFont> Font;
    TTovikFontMetrics Metrics{};
};
using TFontMatchKey = std::tuple<std::string, float, int32_t, bool>; // family, size, weight, italic
constexpr std::size_t kMaxFontMatches = 1024;
thread_local std::map<TFontMatchKey, TFontMatch> g_fontMatches;

// The face of the description at size (sizeUnits in the back end's units, at least 1) and its
// metrics, found afresh through the text layouts.
TFontMatch FindFontMatch(TTovikTextLayouts& layouts, const TTovikFontDescription& descr, float size,
                         int32_t sizeUnits) {
    TFontMatch match;
    std::string name = TovikResolveFontFamily(descr.Family, CheckCGFont);
    if (name.empty())
        name = "Helvetica";
    const std::string_view alias = TovikFontAlias(name);
    TTovikFontFace face = TovikMatchFace(alias.empty() ? std::string_view(name) : alias, 400, false);
    if (face.Family.empty())
        return match;
    // A weight other than regular and bold asks for a face of its own weight class; without one,
    // weights from 600 up take the family's bold face, and italic its italic or oblique face, where
    // the family has one.
    bool weightApplied = false;
    if (descr.Weight != 400 && descr.Weight != 700) {
        const int32_t weight = CreateWeightedFont(face, descr.Weight);
        if (weight != 0) {
            face.Weight = weight;
            weightApplied = true;
        }
    }
    const bool bold = !weightApplied && descr.Weight >= 600;
    const bool italic = descr.Style == fsItalic;
    if (bold || italic) {
        const TTovikFontFace traited = TovikMatchFace(face.Family, bold ? 700 : face.Weight, italic);
        if (TovikEqualI(traited.Family, face.Family) && (!bold || traited.Weight >= 600) &&
            (!italic || traited.Slanted))
            face = traited;
    }
    TTovikTextMetrics metrics;
    match.Font = layouts.LoadFont(face.Family, face.Weight, face.Slanted, sizeUnits, size, metrics);
    if (match.Font == nullptr)
        return match;
    match.Face = std::move(face);
    match.Metrics.Ascent = metrics.Ascent;
    match.Metrics.Descent = metrics.Descent;
    match.Metrics.Height = metrics.Height;
    match.Metrics.XHeight = metrics.XHeight;
    if (!(match.Metrics.XHeight > 0))
        match.Metrics.XHeight = 0.5f * size;
    return match;
}

// The thread's match for the description, found on first use.
const TFontMatch& FontMatch(TTovikTextLayouts& layouts, const TTovikFontDescription& descr, float size,
                            int32_t sizeUnits) {
    TFontMatchKey key{descr.Family, size, descr.Weight, descr.Style == fsItalic};
    if (const auto found = g_fontMatches.find(key); found != g_fontMatches.end())
        return found->second;
    if (g_fontMatches.size() >= kMaxFontMatches)
        g_fontMatches.clear();
    return g_fontMatches.emplace(std::move(key), FindFontMatch(layouts, descr, size, sizeUnits)).first->second;
}

// What the thread matched before may now have another face, and the back end's font map, when it
// was loaded, asks fontconfig again.
void RefreshFontMap() {
    g_fontMatches.clear();
    if (TTovikTextBackend* backend = TovikLoadedTextBackend(); backend != nullptr)
        backend->FontsChanged();
}

} // namespace

bool TTovikCGCanvas::InstallFontFromMemory(const void* data, int32_t size, uint64_t& font) {
    font = 0;
    if (data == nullptr || size <= 0 || !FcInit())
        return false;
    // fontconfig takes any file it can read as a font; a block it cannot read as one (a broken
    // download, an HTML error page) it refuses here.
    TInstalledFonts& fonts = InstalledFonts();
    std::unique_lock<std::mutex> guard(fonts.Lock);
    const uint64_t handle = fonts.Next;
    const std::string path = WritePrivateFontFile(fonts, data, std::size_t(size), handle);
    if (path.empty())
        return false;
    int faces = 0;
    FcBlanks* blanks = nullptr;
    const TFcPattern probe(FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, blanks, &faces));
    if (probe == nullptr || !FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        std::remove(path.c_str());
        return false;
    }
    ++fonts.Next;
    fonts.Files.emplace(handle, path);
    guard.unlock();
    m_installedFonts.push_back(handle);
    RefreshFontMap();
    font = handle;
    return true;
}

void TTovikCGCanvas::UninstallFont(uint64_t font) {
    auto own = std::find(m_installedFonts.begin(), m_installedFonts.end(), font);
    if (own == m_installedFonts.end())
        return;
    m_installedFonts.erase(own);
    TInstalledFonts& fonts = InstalledFonts();
    std::unique_lock<std::mutex> guard(fonts.Lock);
    auto file = fonts.Files.find(font);
    if (file == fonts.Files.end())
        return;
    std::remove(file->second.c_str());
    fonts.Files.erase(file);
    // fontconfig cannot take back one application font: it drops them all and the others are
    // added again.
    FcConfigAppFontClear(nullptr);
    for (const auto& [handle, path] : fonts.Files)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
    guard.unlock();
    RefreshFontMap();
}

bool TTovikCGCanvas::EnsureText() {
    if (m_text != nullptr)
        return true;
    TTovikTextBackend* backend = TovikTextBackend();
    if (backend == nullptr)
        return false;
    m_text = backend->NewLayouts();
    return m_text != nullptr;
}

TTovikCGFont* TTovikCGCanvas::FindFont(uint64_t font) const {
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

uint64_t TTovikCGCanvas::CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) {
    auto font = std::make_unique<TTovikCGFont>();
    const float size = FontSize(descr.Size);
    const auto sizeUnits = int32_t(std::lround(double(size) * kTextUnits));

    metrics = {};
    const TFontMatch* match = sizeUnits >= 1 && EnsureText() ? &FontMatch(*m_text, descr, size, sizeUnits) : nullptr;
    font->SmallCaps = descr.Variant == fvSmallCaps;
    if (match != nullptr && match->Font != nullptr) {
        const double smallCapsUnits = std::max(1.0, std::round(double(size) * kSmallCapsScale * kTextUnits));
        font->Face = match->Face;
        font->Text = m_text->CopyFont(*match->Font, font->SmallCaps ? int32_t(smallCapsUnits) : 0);
        metrics = match->Metrics;
    } else {
        metrics.Height = 1.2f * size;
        metrics.Ascent = 0.8f * size;
        metrics.Descent = metrics.Height - metrics.Ascent;
        metrics.XHeight = 0.5f * size;
    }
    metrics.FontSize = size;
    metrics.ChWidth = 0.6f * size;
    metrics.DrawSpaces = true;
    metrics.CalcShifts();

    font->Metrics = metrics;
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
    if (found->Text == nullptr)
        return float(text.size()) * found->Metrics.ChWidth;
    if (text.empty() || !EnsureText())
        return 0;
    return float(m_text->MeasureText(text, *found->Text, found->Metrics.FontSize, found->SmallCaps));
}

bool TTovikCGCanvas::BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                                    TTovikTextEnds& ends) {
    ends.clear();
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr || found->Text == nullptr || found->SmallCaps || !EnsureText())
        return false;
    // A hard line break (LF, CR, CR LF, U+2028) always ends a line, and belongs to the line it ends;
    // the text between two of them is broken to the width on its own.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = start, next = text.size();
        for (; stop < text.size(); ++stop) {
            if (text[stop] == '\n' || text[stop] == '\r') {
                next = stop + (text[stop] == '\r' && text.substr(stop + 1, 1) == "\n" ? 2 : 1);
                break;
            }
            if (text.substr(stop, 3) == "\xE2\x80\xA8") {
                next = stop + 3;
                break;
            }
        }
        const std::size_t before = ends.size();
        if (!m_text->BreakParagraph(text.substr(start, stop - start), *found->Text, found->Metrics.FontSize, maxWidth,
                                    rightToLeft, ends)) {
            ends.clear();
            return false;
        }
        for (std::size_t i = before; i < ends.size(); ++i)
            ends[i] += int32_t(start);
        if (ends.size() == before)
            ends.push_back(int32_t(next));
        else
            ends.back() = int32_t(next);
        start = next;
    }
    return true;
}

void TTovikCGCanvas::ShowText(std::string_view text, const TTovikCGFont& font, const TTovikWebColor& color, double x,
                              double baseline, TTovikTextDirection direction, bool smallCaps, double strokeWidth) {
    float scaleX = 1, scaleY = 1;
    GetTransformScale(scaleX, scaleY);
    const double deviceSize = double(font.Metrics.FontSize) * std::max(scaleX, scaleY);
    if (!(deviceSize <= kMaxDrawnFontSize) || !EnsureText())
        return;
    const bool outlines = strokeWidth > 0 || deviceSize > kMaxBitmapGlyphSize;
    // Outlines are filled, or stroked with butt caps and mitred joins; each piece drawn counts.
    class TPainter : public TTovikTextPainter {
    public:
        explicit TPainter(TTovikCGCanvas& canvas) : m_canvas(canvas) {}
        void PaintPath(double width) override {
            if (width <= 0) {
                cairo_fill(m_canvas.Context());
                return;
            }
            if (m_canvas.PrepareStroke(width, tlcButt, tljMiter, {}, 0, 0))
                cairo_stroke(m_canvas.Context());
            m_canvas.ResetStroke();
        }
        void Drawn() override { m_canvas.NoteDrawing(); }

    private:
        TTovikCGCanvas& m_canvas;
    };
    TPainter painter(*this);
    const double rgba[4] = {color.Red / 255.0, color.Green / 255.0, color.Blue / 255.0, color.Alpha / 255.0};
    m_text->ShowText(Context(), text, *font.Text, font.Metrics.FontSize, font.Metrics.Ascent, font.Metrics.Descent,
                     rgba, x, baseline, direction, smallCaps, strokeWidth, outlines, painter);
}

void TTovikCGCanvas::DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                              float width, float height) {
    const TTovikCGFont* found = FindFont(font);
    if (!CanDraw() || found == nullptr || found->Text == nullptr || text.empty() || color.Alpha == 0)
        return;
    ShowText(text, *found, color, x, double(y) + found->Metrics.Ascent, tdNatural, found->SmallCaps, 0);
}

void TTovikCGCanvas::DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                                  bool rightToLeft) {
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr || !CanDraw() || text.empty())
        return;
    if (found->Text == nullptr || found->SmallCaps) {
        TTovikCanvas::DrawTextLine(text, font, color, x, y, rightToLeft);
        return;
    }
    if (color.Alpha == 0)
        return;
    ShowText(text, *found, color, x, double(y) + found->Metrics.Ascent, rightToLeft ? tdRightToLeft : tdLeftToRight,
             false, 0);
}

void TTovikCGCanvas::StrokeTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                          const TTovikWebColor& color, float x, float baselineY, float lineWidth) {
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr || found->Text == nullptr || !CanDraw() || !(lineWidth > 0) || text.empty() ||
        color.Alpha == 0)
        return;
    ShowText(text, *found, color, x, baselineY, tdNatural, false, lineWidth);
}

float TTovikCGCanvas::PtToPx(float pt) {
    if (!std::isfinite(pt))
        return 0;
    return std::trunc(pt * 96 / 72);
}
