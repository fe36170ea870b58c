// The canvas's fonts and text on Pango, HarfBuzz and fontconfig: font creation with its family,
// weight, italic and small-caps rules and its metrics, text widths, line breaking, and text drawn
// and stroked at a baseline.
//
// Widths are Pango's, in 1/1024 pixel, with hinting off and glyph positions not rounded, so that a
// text is as wide as the sum of its pieces and as wide drawn at any scale as measured. Pango's
// sizes and widths are 32-bit integers in those units: font sizes are kept within 1/1024 and
// 10,000 pixels, and a text is laid out in pieces short enough that no width can overflow.
#include "Tovik.Canvas.CG.h"

#include "Tovik.Canvas.CG.Fonts.h"
#include "Tovik.FontDescription.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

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

using TCairoFontOptions = std::unique_ptr<cairo_font_options_t, TReleaseWith<&cairo_font_options_destroy>>;
using TPangoAttrList = std::unique_ptr<PangoAttrList, TReleaseWith<&pango_attr_list_unref>>;
using TPangoFontMetrics = std::unique_ptr<PangoFontMetrics, TReleaseWith<&pango_font_metrics_unref>>;
using TFcPattern = std::unique_ptr<FcPattern, TReleaseWith<&FcPatternDestroy>>;

// Larger sizes are drawn at this size: glyphs larger than a screen gain nothing, and Pango's widths
// would overflow.
constexpr float kMaxFontSize = 10000;
constexpr float kSmallCapsScale = 0.8f;
// A piece laid out at once stays below 2^30 units of width even when every byte is a glyph 8 em
// wide; and below 64 KiB, so that Pango's memory for one piece stays small.
constexpr double kMaxPieceUnits = double(1 << 30);
constexpr double kMaxEmsPerByte = 8;
constexpr double kMaxPieceBytes = double(1 << 16);
// Glyphs larger than this in device pixels are filled as outlines instead of being cached as
// bitmaps.
constexpr double kMaxBitmapGlyphSize = 256;
// Text larger than this in device pixels shows a part of one glyph on any screen: not drawn.
constexpr double kMaxDrawnFontSize = 16384;
// Under a transform Pango asks FreeType for a face of the font size times the square of the
// transform's vertical scale, and FreeType refuses one of 65,536 or more; cairo's error would then
// blank the rest of the paint. Text is drawn with that size below this.
constexpr double kMaxFaceSize = 32768;
// Text is drawn only where it lies within cairo's fixed-point range in device space.
constexpr double kTextCoordLimit = 1000000;

float Pixels(int units) {
    return float(units) / PANGO_SCALE;
}

// The size a font is made at: NaN and sizes below 0 as 0, at most kMaxFontSize.
float FontSize(float size) {
    return size > 0 ? std::min(size, kMaxFontSize) : 0.0f;
}

std::size_t MaxPieceBytes(float size) {
    const double bytes = kMaxPieceUnits / (std::max(double(size), 1.0) * PANGO_SCALE * kMaxEmsPerByte);
    return std::size_t(std::clamp(bytes, 1.0, kMaxPieceBytes));
}

// Calls piece for the consecutive pieces of text: at most maxBytes long unless one grapheme
// cluster is longer, and ending after a space where one lies in the second half of the piece, so
// that a long text splits between words.
template <typename TPiece>
void ForEachPiece(std::string_view text, std::size_t maxBytes, TPiece piece) {
    std::size_t start = 0;
    while (text.size() - start > maxBytes) {
        std::size_t end = start;
        std::size_t afterSpace = 0;
        for (;;) {
            const std::size_t next = TovikNextCluster(text, end);
            if (next - start > maxBytes && end > start)
                break;
            end = next;
            if (text[end - 1] == ' ')
                afterSpace = end;
        }
        if (afterSpace > start + maxBytes / 2)
            end = afterSpace;
        piece(text.substr(start, end - start));
        start = end;
    }
    if (start < text.size())
        piece(text.substr(start));
}

// The text as Pango takes it: well-formed UTF-8 in which each ill-formed part became U+FFFD (as
// the engine's decoder reads it) and so did U+0000, which would end Pango's text. Code points stay
// one for one, so that a position maps back by counting them.
std::string RepairText(std::string_view text) {
    std::string repaired = TovikSanitizeUtf8(text);
    if (repaired.find('\0') == std::string::npos)
        return repaired;
    std::string out;
    out.reserve(repaired.size() + 8);
    for (const char c : repaired)
        if (c == '\0')
            AppendUtf8Char(out, kTovikReplacementChar);
        else
            out.push_back(c);
    return out;
}

// A line of text ready for Pango, with the byte ranges drawn in the small-caps font.
struct TLineText {
    std::string Text;
    std::vector<std::pair<int, int>> SmallRuns;
};

// The upper case of one code point (its UTF-8 bytes), locale-neutral: a full mapping, so that
// ß becomes SS, but i always becomes I, also where the locale is Turkish.
std::string UpperCase(std::string_view character, uint32_t codePoint) {
    if (codePoint < 0x80)
        return std::string(1, char(codePoint >= 'a' && codePoint <= 'z' ? codePoint - ('a' - 'A') : codePoint));
    const TGChars upper(g_utf8_strup(character.data(), gssize(character.size())));
    return upper != nullptr ? std::string(upper.get()) : std::string(character);
}

// Small caps: every character whose upper case differs from it is replaced by that upper case and
// flagged for the font at 0.8 x the size; capitals, digits and marks keep the full size. So the
// word Hello shows an H at the full size and ELLO at 0.8 x the size.
TLineText BuildSmallCapsAttrString(std::string_view text) {
    const std::string repaired = RepairText(text);
    TLineText line;
    line.Text.reserve(repaired.size() + 8);
    std::size_t position = 0;
    while (position < repaired.size()) {
        const std::size_t start = position;
        const uint32_t codePoint = ReadUtf8Char(repaired, position);
        const std::string_view character(repaired.data() + start, position - start);
        const std::string upper = UpperCase(character, codePoint);
        const int from = int(line.Text.size());
        line.Text += upper;
        if (upper == character)
            continue;
        if (!line.SmallRuns.empty() && line.SmallRuns.back().second == from)
            line.SmallRuns.back().second = int(line.Text.size());
        else
            line.SmallRuns.emplace_back(from, int(line.Text.size()));
    }
    return line;
}

// Lays the line out in the font on the layout and gives back its first line (the only one unless
// the layout has a width). A word broken between characters gets no hyphen.
PangoLayoutLine* LayOutLine(PangoLayout* layout, const TLineText& line, const TTovikCGFont& font) {
    pango_layout_set_font_description(layout, font.Font.get());
    const TPangoAttrList attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
    if (font.SmallCapsFont != nullptr) {
        for (const auto& [start, end] : line.SmallRuns) {
            PangoAttribute* attribute = pango_attr_font_desc_new(font.SmallCapsFont.get());
            attribute->start_index = guint(start);
            attribute->end_index = guint(end);
            pango_attr_list_insert(attributes.get(), attribute);
        }
    }
    pango_layout_set_attributes(layout, attributes.get());
    pango_layout_set_text(layout, line.Text.data(), int(line.Text.size()));
    return pango_layout_get_line_readonly(layout, 0);
}

double LineWidth(PangoLayoutLine* line) {
    if (line == nullptr)
        return 0;
    PangoRectangle logical{};
    pango_layout_line_get_extents(line, nullptr, &logical);
    return Pixels(logical.width);
}

// The canvases of a thread share one font map, and with it Pango's caches of faces and glyphs:
// each holds a reference, and the map goes with the last of them. Pango's own worker threads hold
// references to the map too, so the last one may go on such a thread at any moment; a weak
// reference, which hands out a new reference only to a map that is not being freed, finds it.
struct TSharedFontMap {
    GWeakRef Map;
    TSharedFontMap() { g_weak_ref_init(&Map, nullptr); }
    // A map that outlives the thread no longer points back into the thread's storage.
    ~TSharedFontMap() { g_weak_ref_clear(&Map); }
    TSharedFontMap(const TSharedFontMap&) = delete;
    TSharedFontMap& operator=(const TSharedFontMap&) = delete;
};
thread_local TSharedFontMap g_fontMap;

TGObject<PangoFontMap> AcquireFontMap() {
    if (gpointer shared = g_weak_ref_get(&g_fontMap.Map); shared != nullptr)
        return TGObject<PangoFontMap>(PANGO_FONT_MAP(shared));
    // fontconfig loads its configuration here, before Pango's font map may start doing so on a
    // thread of its own while this thread asks fontconfig for a face.
    if (!FcInit())
        return nullptr;
    TGObject<PangoFontMap> fontMap(pango_cairo_font_map_new());
    if (fontMap != nullptr)
        g_weak_ref_set(&g_fontMap.Map, fontMap.get());
    return fontMap;
}

TGObject<PangoContext> NewPangoContext(PangoFontMap* fontMap) {
    TGObject<PangoContext> context(pango_font_map_create_context(fontMap));
    if (context == nullptr)
        return nullptr;
    const TCairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    return context;
}

TGObject<PangoLayout> NewLineLayout(PangoContext* context) {
    TGObject<PangoLayout> layout(pango_layout_new(context));
    // Line feeds and other paragraph separators stay inside the one line.
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    return layout;
}

// The base direction of what the layout lays out next: from its first strong character
// (natural), or the one given.
void SetDirection(PangoContext* context, PangoLayout* layout, bool natural, bool rightToLeft) {
    pango_layout_set_auto_dir(layout, natural);
    pango_context_set_base_dir(context, rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
}

// The x-height of a face in pixels at the size: from its OS/2 table, else the top of its x glyph;
// 0 when it has neither.
float FaceXHeight(PangoFont* font, float size) {
    hb_font_t* hb = pango_font_get_hb_font(font);
    if (hb == nullptr)
        return 0;
    int xScale = 0, yScale = 0;
    hb_font_get_scale(hb, &xScale, &yScale);
    if (yScale == 0)
        return 0;
    hb_position_t xHeight = 0;
    if (!hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_X_HEIGHT, &xHeight) || xHeight <= 0) {
        hb_codepoint_t glyph = 0;
        hb_glyph_extents_t extents{};
        if (!hb_font_get_nominal_glyph(hb, 'x', &glyph) || !hb_font_get_glyph_extents(hb, glyph, &extents))
            return 0;
        xHeight = extents.y_bearing;
    }
    return float(double(xHeight) * size / std::abs(yScale));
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

// What CreateFont works out for a description: the Pango description of its face (null when it
// got none) and the face's ascent, descent, height and x-height. Working it out asks fontconfig
// for the family and for the face of each weight and style tried, and Pango for the loaded font and
// its metrics; the answer depends only on the description and on the fonts the process has, so
// each thread keeps it per description until those fonts change. The documents of one window ask
// for the same few descriptions over and over. A full table is emptied before the next entry.
struct TFontMatch {
    TPangoFontDescription Font;
    TTovikFontMetrics Metrics{};
};
using TFontMatchKey = std::tuple<std::string, float, int32_t, bool>; // family, size, weight, italic
constexpr std::size_t kMaxFontMatches = 1024;
thread_local std::map<TFontMatchKey, TFontMatch> g_fontMatches;

// The face of the description at size (sizeUnits in Pango units, at least 1) and its metrics,
// found afresh through the context.
TFontMatch FindFontMatch(PangoContext* context, const TTovikFontDescription& descr, float size, int sizeUnits) {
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
    match.Font.reset(pango_font_description_new());
    pango_font_description_set_family(match.Font.get(), face.Family.c_str());
    pango_font_description_set_weight(match.Font.get(), PangoWeight(face.Weight));
    pango_font_description_set_style(match.Font.get(), face.Slanted ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(match.Font.get(), sizeUnits);

    const TGObject<PangoFont> loaded(pango_context_load_font(context, match.Font.get()));
    if (loaded == nullptr) {
        match.Font.reset();
        return match;
    }
    const TPangoFontMetrics fontMetrics(pango_font_get_metrics(loaded.get(), nullptr));
    match.Metrics.Ascent = Pixels(pango_font_metrics_get_ascent(fontMetrics.get()));
    match.Metrics.Descent = Pixels(pango_font_metrics_get_descent(fontMetrics.get()));
    const float leading = std::max(0.0f, Pixels(pango_font_metrics_get_height(fontMetrics.get())) -
                                             match.Metrics.Ascent - match.Metrics.Descent);
    match.Metrics.Height = match.Metrics.Descent + match.Metrics.Ascent + leading;
    match.Metrics.XHeight = FaceXHeight(loaded.get(), size);
    if (!(match.Metrics.XHeight > 0))
        match.Metrics.XHeight = 0.5f * size;
    return match;
}

// The thread's match for the description, found on first use.
const TFontMatch& FontMatch(PangoContext* context, const TTovikFontDescription& descr, float size, int sizeUnits) {
    TFontMatchKey key{descr.Family, size, descr.Weight, descr.Style == fsItalic};
    if (const auto found = g_fontMatches.find(key); found != g_fontMatches.end())
        return found->second;
    if (g_fontMatches.size() >= kMaxFontMatches)
        g_fontMatches.clear();
    return g_fontMatches.emplace(std::move(key), FindFontMatch(context, descr, size, sizeUnits)).first->second;
}

// The shared font map forgets what it knew of fontconfig's fonts and asks again.
void RefreshFontMap() {
    // What the thread matched before may now have another face.
    g_fontMatches.clear();
    const TGObject<GObject> shared(static_cast<GObject*>(g_weak_ref_get(&g_fontMap.Map)));
    if (shared != nullptr && PANGO_IS_FC_FONT_MAP(shared.get()))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(shared.get()));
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

bool TTovikCGCanvas::EnsurePango() {
    if (m_pango.DrawLayout != nullptr)
        return true;
    if (m_pango.FontMap == nullptr)
        m_pango.FontMap = AcquireFontMap();
    if (m_pango.FontMap == nullptr)
        return false;
    if (m_pango.MeasureContext == nullptr)
        m_pango.MeasureContext = NewPangoContext(m_pango.FontMap.get());
    if (m_pango.DrawContext == nullptr)
        m_pango.DrawContext = NewPangoContext(m_pango.FontMap.get());
    if (m_pango.MeasureContext == nullptr || m_pango.DrawContext == nullptr)
        return false;
    if (m_pango.MeasureLayout == nullptr)
        m_pango.MeasureLayout = NewLineLayout(m_pango.MeasureContext.get());
    m_pango.DrawLayout = NewLineLayout(m_pango.DrawContext.get());
    return m_pango.MeasureLayout != nullptr && m_pango.DrawLayout != nullptr;
}

TTovikCGFont* TTovikCGCanvas::FindFont(uint64_t font) const {
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

uint64_t TTovikCGCanvas::CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) {
    auto font = std::make_unique<TTovikCGFont>();
    const float size = FontSize(descr.Size);
    const int sizeUnits = int(std::lround(double(size) * PANGO_SCALE));

    metrics = {};
    const TFontMatch* match =
        sizeUnits >= 1 && EnsurePango() ? &FontMatch(m_pango.MeasureContext.get(), descr, size, sizeUnits) : nullptr;
    if (match != nullptr && match->Font != nullptr) {
        font->Font.reset(pango_font_description_copy(match->Font.get()));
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

    font->SmallCaps = descr.Variant == fvSmallCaps;
    if (font->SmallCaps && font->Font != nullptr) {
        font->SmallCapsFont.reset(pango_font_description_copy(font->Font.get()));
        pango_font_description_set_absolute_size(
            font->SmallCapsFont.get(), std::max(1.0, std::round(double(size) * kSmallCapsScale * PANGO_SCALE)));
    }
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
    if (found->Font == nullptr)
        return float(text.size()) * found->Metrics.ChWidth;
    if (text.empty() || !EnsurePango())
        return 0;
    PangoLayout* layout = m_pango.MeasureLayout.get();
    SetDirection(m_pango.MeasureContext.get(), layout, true, false);
    double width = 0;
    ForEachPiece(text, MaxPieceBytes(found->Metrics.FontSize), [&](std::string_view piece) {
        const TLineText line = found->SmallCaps ? BuildSmallCapsAttrString(piece) : TLineText{RepairText(piece), {}};
        width += LineWidth(LayOutLine(layout, line, *found));
    });
    return float(width);
}

bool TTovikCGCanvas::BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                                    TTovikTextEnds& ends) {
    ends.clear();
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr || found->Font == nullptr || found->SmallCaps || !EnsurePango())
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
        if (!BreakParagraph(text.substr(start, stop - start), *found, maxWidth, rightToLeft, ends)) {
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

bool TTovikCGCanvas::BreakParagraph(std::string_view text, const TTovikCGFont& font, float maxWidth, bool rightToLeft,
                                    TTovikTextEnds& ends) {
    if (text.empty())
        return true;
    // A text too long to lay out at once is left to the caller.
    if (text.size() > MaxPieceBytes(font.Metrics.FontSize))
        return false;
    const std::string repaired = RepairText(text);
    PangoLayout* layout = m_pango.MeasureLayout.get();
    SetDirection(m_pango.MeasureContext.get(), layout, false, rightToLeft);
    const double width = maxWidth > 0 ? std::min(double(maxWidth) * PANGO_SCALE, double(1 << 30)) : 0.0;
    pango_layout_set_width(layout, int(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    LayOutLine(layout, {repaired, {}}, font);
    // Pango's lines end at byte offsets of the repaired text; the same count of code points from
    // the start of the given text ends each line there.
    const std::size_t first = ends.size();
    std::size_t repairedPos = 0, textPos = 0;
    for (GSList* item = pango_layout_get_lines_readonly(layout); item != nullptr; item = item->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(item->data);
        const std::size_t end = std::min(std::size_t(line->start_index + line->length), repaired.size());
        while (repairedPos < end) {
            ReadUtf8Char(repaired, repairedPos);
            ReadUtf8Char(text, textPos);
        }
        if (ends.size() == first || int32_t(textPos) > ends.back())
            ends.push_back(int32_t(textPos));
    }
    pango_layout_set_width(layout, -1);
    return true;
}

void TTovikCGCanvas::ShowText(std::string_view text, const TTovikCGFont& font, const TTovikWebColor& color, double x,
                              double baseline, TTextDirection direction, bool smallCaps, double strokeWidth) {
    cairo_t* cr = Context();
    float scaleX = 1, scaleY = 1;
    GetTransformScale(scaleX, scaleY);
    const double deviceSize = double(font.Metrics.FontSize) * std::max(scaleX, scaleY);
    if (!(deviceSize <= kMaxDrawnFontSize) || !EnsurePango())
        return;
    x = std::isnan(x) ? 0 : x;
    baseline = std::isnan(baseline) ? 0 : baseline;
    const bool outlines = strokeWidth > 0 || deviceSize > kMaxBitmapGlyphSize;
    // Text whose face would grow too large under the transform is laid out in a font as many times
    // larger as needed and drawn under a transform as many times smaller: the same glyphs in the
    // same place. The enlarged font stays below 16384^2 / kMaxFaceSize = 8192 px.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const double xScale = std::hypot(ctm.xx, ctm.yx);
    const double yScale = xScale > 0 ? std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx) / xScale : 0;
    const double enlargement = std::max(1.0, double(font.Metrics.FontSize) * yScale * yScale / kMaxFaceSize);
    const TTovikCGFont* drawn = &font;
    TTovikCGFont enlarged;
    if (enlargement > 1) {
        const auto enlarge = [enlargement](const TPangoFontDescription& description) -> TPangoFontDescription {
            if (description == nullptr)
                return nullptr;
            TPangoFontDescription copy(pango_font_description_copy(description.get()));
            pango_font_description_set_absolute_size(
                copy.get(), std::round(pango_font_description_get_size(description.get()) * enlargement));
            return copy;
        };
        enlarged.Font = enlarge(font.Font);
        enlarged.SmallCapsFont = enlarge(font.SmallCapsFont);
        enlarged.Metrics = font.Metrics;
        enlarged.Metrics.FontSize = float(font.Metrics.FontSize * enlargement);
        enlarged.Metrics.Ascent = float(font.Metrics.Ascent * enlargement);
        enlarged.Metrics.Descent = float(font.Metrics.Descent * enlargement);
        drawn = &enlarged;
        cairo_save(cr);
        cairo_scale(cr, 1 / enlargement, 1 / enlargement);
        x *= enlargement;
        baseline *= enlargement;
        strokeWidth *= enlargement;
    }
    PangoLayout* layout = m_pango.DrawLayout.get();
    pango_cairo_update_context(cr, m_pango.DrawContext.get());
    SetDirection(m_pango.DrawContext.get(), layout, direction == tdNatural, direction == tdRightToLeft);
    SetColor(color);
    // Each piece is drawn only where all of it lies within cairo's range in device space.
    const auto fits = [cr, drawn](double left, double right, double baselineY) {
        for (const double px : {left, right})
            for (const double py : {baselineY - drawn->Metrics.Ascent, baselineY + drawn->Metrics.Descent}) {
                double dx = px, dy = py;
                cairo_user_to_device(cr, &dx, &dy);
                if (!(std::abs(dx) <= kTextCoordLimit && std::abs(dy) <= kTextCoordLimit))
                    return false;
            }
        return true;
    };
    // The pieces of a long text follow each other from left to right, or from right to left in a
    // right-to-left line.
    std::vector<std::string_view> pieces;
    ForEachPiece(text, MaxPieceBytes(drawn->Metrics.FontSize),
                 [&](std::string_view piece) { pieces.push_back(piece); });
    if (direction == tdRightToLeft)
        std::reverse(pieces.begin(), pieces.end());
    double penX = x;
    for (const std::string_view piece : pieces) {
        const TLineText line = smallCaps ? BuildSmallCapsAttrString(piece) : TLineText{RepairText(piece), {}};
        PangoLayoutLine* layoutLine = LayOutLine(layout, line, *drawn);
        const double width = LineWidth(layoutLine);
        if (layoutLine != nullptr && fits(penX, penX + width, baseline)) {
            cairo_new_path(cr);
            cairo_move_to(cr, penX, baseline);
            if (!outlines) {
                pango_cairo_show_layout_line(cr, layoutLine);
            } else {
                pango_cairo_layout_line_path(cr, layoutLine);
                if (strokeWidth <= 0) {
                    cairo_fill(cr);
                } else {
                    if (PrepareStroke(strokeWidth, tlcButt, tljMiter, {}, 0, 0))
                        cairo_stroke(cr);
                    ResetStroke();
                }
            }
            cairo_new_path(cr);
            NoteDrawing();
        }
        penX += width;
    }
    if (enlargement > 1)
        cairo_restore(cr);
}

void TTovikCGCanvas::DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                              float width, float height) {
    const TTovikCGFont* found = FindFont(font);
    if (!CanDraw() || found == nullptr || found->Font == nullptr || text.empty() || color.Alpha == 0)
        return;
    ShowText(text, *found, color, x, double(y) + found->Metrics.Ascent, tdNatural, found->SmallCaps, 0);
}

void TTovikCGCanvas::DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                                  bool rightToLeft) {
    const TTovikCGFont* found = FindFont(font);
    if (found == nullptr || !CanDraw() || text.empty())
        return;
    if (found->Font == nullptr || found->SmallCaps) {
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
    if (found == nullptr || found->Font == nullptr || !CanDraw() || !(lineWidth > 0) || text.empty() ||
        color.Alpha == 0)
        return;
    ShowText(text, *found, color, x, baselineY, tdNatural, false, lineWidth);
}

float TTovikCGCanvas::PtToPx(float pt) {
    if (!std::isfinite(pt))
        return 0;
    return std::trunc(pt * 96 / 72);
}
