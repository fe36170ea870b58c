// The text back end on Pango and HarfBuzz, built as the module that the cairo canvas loads on its
// first text: fonts of the faces the canvas chose and their metrics, text widths, line breaking,
// and text drawn and stroked at a baseline.
//
// Widths are Pango's, in 1/1024 pixel, with hinting off and glyph positions not rounded, so that a
// text is as wide as the sum of its pieces and as wide drawn at any scale as measured. Pango's
// sizes and widths are 32-bit integers in those units: the canvas keeps font sizes within 1/1024
// and 10,000 pixels, and a text is laid out in pieces short enough that no width can overflow.
#include "Tovik.TextBackend.h"

#include "Tovik.Handles.h"
#include "Tovik.Utf8.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using TCairoFontOptions = std::unique_ptr<cairo_font_options_t, TReleaseWith<&cairo_font_options_destroy>>;
using TPangoAttrList = std::unique_ptr<PangoAttrList, TReleaseWith<&pango_attr_list_unref>>;
using TPangoFontMetrics = std::unique_ptr<PangoFontMetrics, TReleaseWith<&pango_font_metrics_unref>>;

// A piece laid out at once stays below 2^30 units of width even when every byte is a glyph 8 em
// wide; and below 64 KiB, so that Pango's memory for one piece stays small.
constexpr double kMaxPieceUnits = double(1 << 30);
constexpr double kMaxEmsPerByte = 8;
constexpr double kMaxPieceBytes = double(1 << 16);
// Under a transform Pango asks FreeType for a face of the font size times the square of the
// transform's vertical scale, and FreeType refuses one of 65,536 or more; cairo's error would then
// blank the rest of the paint. Text is drawn with that size below this.
constexpr double kMaxFaceSize = 32768;
// Text is drawn only where it lies within cairo's fixed-point range in device space.
constexpr double kTextCoordLimit = 1000000;

float Pixels(int units) {
    return float(units) / PANGO_SCALE;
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

// A font: the Pango description of its face and size and, for small caps, the same at the
// smaller size.
class TPangoTextFont final : public TTovikTextFont {
public:
    TPangoFontDescription Font;
    TPangoFontDescription SmallCapsFont; // null unless small caps
};

const TPangoTextFont& PangoFontOf(const TTovikTextFont& font) {
    return static_cast<const TPangoTextFont&>(font);
}

// Lays the line out in the font on the layout and gives back its first line (the only one unless
// the layout has a width). A word broken between characters gets no hyphen.
PangoLayoutLine* LayOutLine(PangoLayout* layout, const TLineText& line, const TPangoTextFont& font) {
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

// Pango lays text out on a context and layout for measuring (user space) and on another pair for
// drawing, brought to the cairo context's transform before each line, over the font map that the
// canvases of a thread share.
class TPangoLayouts final : public TTovikTextLayouts {
public:
    TPangoLayouts(TGObject<PangoFontMap> fontMap, TGObject<PangoContext> measureContext,
                  TGObject<PangoContext> drawContext)
        : m_fontMap(std::move(fontMap)), m_measureContext(std::move(measureContext)),
          m_drawContext(std::move(drawContext)), m_measureLayout(NewLineLayout(m_measureContext.get())),
          m_drawLayout(NewLineLayout(m_drawContext.get())) {}

    bool Ready() const { return m_measureLayout != nullptr && m_drawLayout != nullptr; }

    std::unique_ptr<TTovikTextFont> LoadFont(const std::string& family, int32_t weight, bool slanted, int32_t sizeUnits,
                                             float size, TTovikTextMetrics& metrics) override;
    std::unique_ptr<TTovikTextFont> CopyFont(const TTovikTextFont& font, int32_t smallCapsUnits) override;
    double MeasureText(std::string_view text, const TTovikTextFont& font, float fontSize, bool smallCaps) override;
    bool BreakParagraph(std::string_view text, const TTovikTextFont& font, float fontSize, float maxWidth,
                        bool rightToLeft, std::vector<int32_t>& ends) override;
    void ShowText(cairo_t* cr, std::string_view text, const TTovikTextFont& font, float fontSize, float ascent,
                  float descent, const double (&rgba)[4], double x, double baseline, TTovikTextDirection direction,
                  bool smallCaps, double strokeWidth, bool outlines, TTovikTextPainter& painter) override;

private:
    TGObject<PangoFontMap> m_fontMap; // one reference of the thread's shared font map
    TGObject<PangoContext> m_measureContext;
    TGObject<PangoContext> m_drawContext;
    TGObject<PangoLayout> m_measureLayout;
    TGObject<PangoLayout> m_drawLayout;
};

std::unique_ptr<TTovikTextFont> TPangoLayouts::LoadFont(const std::string& family, int32_t weight, bool slanted,
                                                        int32_t sizeUnits, float size, TTovikTextMetrics& metrics) {
    auto font = std::make_unique<TPangoTextFont>();
    font->Font.reset(pango_font_description_new());
    pango_font_description_set_family(font->Font.get(), family.c_str());
    pango_font_description_set_weight(font->Font.get(), PangoWeight(weight));
    pango_font_description_set_style(font->Font.get(), slanted ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(font->Font.get(), sizeUnits);

    const TGObject<PangoFont> loaded(pango_context_load_font(m_measureContext.get(), font->Font.get()));
    if (loaded == nullptr)
        return nullptr;
    const TPangoFontMetrics fontMetrics(pango_font_get_metrics(loaded.get(), nullptr));
    metrics.Ascent = Pixels(pango_font_metrics_get_ascent(fontMetrics.get()));
    metrics.Descent = Pixels(pango_font_metrics_get_descent(fontMetrics.get()));
    const float leading =
        std::max(0.0f, Pixels(pango_font_metrics_get_height(fontMetrics.get())) - metrics.Ascent - metrics.Descent);
    metrics.Height = metrics.Descent + metrics.Ascent + leading;
    metrics.XHeight = FaceXHeight(loaded.get(), size);
    return font;
}

std::unique_ptr<TTovikTextFont> TPangoLayouts::CopyFont(const TTovikTextFont& font, int32_t smallCapsUnits) {
    auto copy = std::make_unique<TPangoTextFont>();
    copy->Font.reset(pango_font_description_copy(PangoFontOf(font).Font.get()));
    if (smallCapsUnits > 0) {
        copy->SmallCapsFont.reset(pango_font_description_copy(copy->Font.get()));
        pango_font_description_set_absolute_size(copy->SmallCapsFont.get(), smallCapsUnits);
    }
    return copy;
}

double TPangoLayouts::MeasureText(std::string_view text, const TTovikTextFont& font, float fontSize, bool smallCaps) {
    const TPangoTextFont& pangoFont = PangoFontOf(font);
    PangoLayout* layout = m_measureLayout.get();
    SetDirection(m_measureContext.get(), layout, true, false);
    double width = 0;
    ForEachPiece(text, MaxPieceBytes(fontSize), [&](std::string_view piece) {
        const TLineText line = smallCaps ? BuildSmallCapsAttrString(piece) : TLineText{RepairText(piece), {}};
        width += LineWidth(LayOutLine(layout, line, pangoFont));
    });
    return width;
}

bool TPangoLayouts::BreakParagraph(std::string_view text, const TTovikTextFont& font, float fontSize, float maxWidth,
                                   bool rightToLeft, std::vector<int32_t>& ends) {
    if (text.empty())
        return true;
    // A text too long to lay out at once is left to the caller.
    if (text.size() > MaxPieceBytes(fontSize))
        return false;
    const std::string repaired = RepairText(text);
    PangoLayout* layout = m_measureLayout.get();
    SetDirection(m_measureContext.get(), layout, false, rightToLeft);
    const double width = maxWidth > 0 ? std::min(double(maxWidth) * PANGO_SCALE, double(1 << 30)) : 0.0;
    pango_layout_set_width(layout, int(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    LayOutLine(layout, {repaired, {}}, PangoFontOf(font));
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

void TPangoLayouts::ShowText(cairo_t* cr, std::string_view text, const TTovikTextFont& font, float fontSize,
                             float ascent, float descent, const double (&rgba)[4], double x, double baseline,
                             TTovikTextDirection direction, bool smallCaps, double strokeWidth, bool outlines,
                             TTovikTextPainter& painter) {
    x = std::isnan(x) ? 0 : x;
    baseline = std::isnan(baseline) ? 0 : baseline;
    // Text whose face would grow too large under the transform is laid out in a font as many times
    // larger as needed and drawn under a transform as many times smaller: the same glyphs in the
    // same place. The enlarged font stays below 16384^2 / kMaxFaceSize = 8192 px.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const double xScale = std::hypot(ctm.xx, ctm.yx);
    const double yScale = xScale > 0 ? std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx) / xScale : 0;
    const double enlargement = std::max(1.0, double(fontSize) * yScale * yScale / kMaxFaceSize);
    const TPangoTextFont* drawn = &PangoFontOf(font);
    TPangoTextFont enlarged;
    if (enlargement > 1) {
        const auto enlarge = [enlargement](const TPangoFontDescription& description) -> TPangoFontDescription {
            if (description == nullptr)
                return nullptr;
            TPangoFontDescription copy(pango_font_description_copy(description.get()));
            pango_font_description_set_absolute_size(
                copy.get(), std::round(pango_font_description_get_size(description.get()) * enlargement));
            return copy;
        };
        enlarged.Font = enlarge(drawn->Font);
        enlarged.SmallCapsFont = enlarge(drawn->SmallCapsFont);
        drawn = &enlarged;
        fontSize = float(fontSize * enlargement);
        ascent = float(ascent * enlargement);
        descent = float(descent * enlargement);
        cairo_save(cr);
        cairo_scale(cr, 1 / enlargement, 1 / enlargement);
        x *= enlargement;
        baseline *= enlargement;
        strokeWidth *= enlargement;
    }
    PangoLayout* layout = m_drawLayout.get();
    pango_cairo_update_context(cr, m_drawContext.get());
    SetDirection(m_drawContext.get(), layout, direction == tdNatural, direction == tdRightToLeft);
    cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3]);
    // Each piece is drawn only where all of it lies within cairo's range in device space.
    const auto fits = [cr, ascent, descent](double left, double right, double baselineY) {
        for (const double px : {left, right})
            for (const double py : {baselineY - ascent, baselineY + descent}) {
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
    ForEachPiece(text, MaxPieceBytes(fontSize), [&](std::string_view piece) { pieces.push_back(piece); });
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
                painter.PaintPath(strokeWidth);
            }
            cairo_new_path(cr);
            painter.Drawn();
        }
        penX += width;
    }
    if (enlargement > 1)
        cairo_restore(cr);
}

class TPangoBackend final : public TTovikTextBackend {
public:
    std::unique_ptr<TTovikTextLayouts> NewLayouts() override {
        TGObject<PangoFontMap> fontMap = AcquireFontMap();
        if (fontMap == nullptr)
            return nullptr;
        TGObject<PangoContext> measureContext = NewPangoContext(fontMap.get());
        TGObject<PangoContext> drawContext = NewPangoContext(fontMap.get());
        if (measureContext == nullptr || drawContext == nullptr)
            return nullptr;
        auto layouts =
            std::make_unique<TPangoLayouts>(std::move(fontMap), std::move(measureContext), std::move(drawContext));
        return layouts->Ready() ? std::move(layouts) : nullptr;
    }

    // The shared font map of the thread forgets what it knew of fontconfig's fonts and asks again.
    void FontsChanged() override {
        const TGObject<GObject> shared(static_cast<GObject*>(g_weak_ref_get(&g_fontMap.Map)));
        if (shared != nullptr && PANGO_IS_FC_FONT_MAP(shared.get()))
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(shared.get()));
    }

    std::string UpperCase(std::string_view text) override {
        const TGChars mapped(g_utf8_strup(text.data(), static_cast<gssize>(text.size())));
        return mapped != nullptr ? std::string(mapped.get()) : std::string();
    }

    std::string LowerCase(std::string_view text) override {
        const TGChars mapped(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
        return mapped != nullptr ? std::string(mapped.get()) : std::string();
    }

    bool IsValidUtf8(std::string_view text) override {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) TTovikTextBackend* TovikTextBackendEntry() {
    static TPangoBackend g_backend;
    return &g_backend;
}
