/*
 * Shows an image, or its alt text when the container reports no size for it. ParseOwnAttributes
 * fills ImageSrc and ImageAlt, ComputeStyles asks the container to load the image and obtains an
 * animation cursor, GetContentSize gives layout its size, and Draw paints the current frame or the
 * wrapped text. ImageSrc with ImageBaseUrl identifies the image in these container calls. The
 * video element reuses all this and differs in where ImageSrc comes from and in its dump name.
 */
#include "Tovik.ElImage.h"

#include "Tovik.AnimatedImage.h"
#include "Tovik.Background.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.Utils.h"

#include <utility>

namespace {

struct TAlignRow {
    std::string_view Align;
    int32_t Property;
    std::string_view Value;
};

// The align keywords; the first row whose keyword matches gives the declaration.
constexpr TAlignRow kAlignRows[] = {
    {"left", tsid_float, "left"},
    {"right", tsid_float, "right"},
    {"top", tsid_vertical_align, "top"},
    {"texttop", tsid_vertical_align, "text-top"},
    {"middle", tsid_vertical_align, "middle"},
    {"absmiddle", tsid_vertical_align, "middle"},
    {"center", tsid_vertical_align, "middle"},
    {"bottom", tsid_vertical_align, "bottom"},
    {"absbottom", tsid_vertical_align, "bottom"},
    {"baseline", tsid_vertical_align, "baseline"},
};

} // namespace

TTovikElImage::TTovikElImage(TTovikDocument* document) : TTovikHtmlTag(document) {
    CssW().Display = tdInlineBlock;
}

TTovikElImage::~TTovikElImage() {
    // The cursor was acquired with a pointer to this element, so it is handed back before the
    // element is gone.
    ReleaseAnimationCursor();
}

void TTovikElImage::MapImageAlign(std::string_view text) {
    // The comparison ignores case, and a keyword that is not in the table adds no declaration.
    for (const TAlignRow& row : kAlignRows)
        if (TovikEqualI(text, row.Align)) {
            OwnStyle.AddProperty(row.Property, row.Value, "", false);
            return;
        }
}

void TTovikElImage::ParseOwnAttributes() {
    ImageSrc = GetAttr("src", "");
    ImageAlt = GetAttr("alt", "");
    if (const std::string width = GetAttr("width", ""); !width.empty())
        MapToDimensionProperty(tsid_width, width);
    if (const std::string height = GetAttr("height", ""); !height.empty())
        MapToDimensionProperty(tsid_height, height);
    // One attribute sets two opposite margins. Unlike width and height, it is passed on even when
    // its value is empty, since only its presence is tested.
    if (const TTovikPoolString* hspace = FindAttr("hspace")) {
        MapToPixelLengthProperty(tsid_margin_left, *hspace);
        MapToPixelLengthProperty(tsid_margin_right, *hspace);
    }
    if (const TTovikPoolString* vspace = FindAttr("vspace")) {
        MapToPixelLengthProperty(tsid_margin_top, *vspace);
        MapToPixelLengthProperty(tsid_margin_bottom, *vspace);
    }
    if (const std::string align = GetAttr("align", ""); !align.empty())
        MapImageAlign(align);
    TTovikHtmlTag::ParseOwnAttributes();
}

void TTovikElImage::ComputeStyles(bool recursive) {
    // Has to come first: the load call below reads the computed width and height.
    TTovikHtmlTag::ComputeStyles(recursive);
    if (ImageSrc.empty()) {
        ReleaseAnimationCursor();
        return;
    }
    // The last argument is true only when neither width nor height is a keyword such as auto.
    if (TTovikContainer* container = GetDocContainer())
        container->LoadImage(ImageSrc, ImageBaseUrl, !Css().Width.IsPredefined() && !Css().Height.IsPredefined());
    EnsureAnimationCursor();
}

void TTovikElImage::EnsureAnimationCursor() {
    if (ImageSrc.empty()) {
        ReleaseAnimationCursor();
        return;
    }
    // A restyle with the same source keeps its cursor, so the animation is not started again each
    // time styles are computed.
    if (ImageCursor != nullptr && ImageCursorUrl == ImageSrc)
        return;
    ReleaseAnimationCursor();
    TTovikContainer* container = GetDocContainer();
    if (container == nullptr)
        return;
    // An image with frames is tried first, then an SVG timeline. If neither exists, no cursor or
    // URL is stored, so the next ComputeStyles asks again.
    if (TTovikAnimatedImage* image = container->GetAnimatedImage(ImageSrc, ImageBaseUrl))
        ImageCursor = container->AcquireAnimationCursor(this, image);
    else if (std::unique_ptr<TTovikSvgAnimTimeline> timeline =
                 container->CreateSvgAnimationTimeline(ImageSrc, ImageBaseUrl))
        ImageCursor = container->AcquireTimedAnimationCursor(this, std::move(timeline));
    if (ImageCursor != nullptr)
        ImageCursorUrl = ImageSrc;
}

void TTovikElImage::ReleaseAnimationCursor() {
    if (ImageCursor == nullptr)
        return;
    if (TTovikContainer* container = GetDocContainer())
        container->ReleaseAnimationCursor(ImageCursor);
    // The pointer and its URL are cleared together, even without a container to release to, so
    // that EnsureAnimationCursor does not take the old cursor for a current one.
    ImageCursor = nullptr;
    ImageCursorUrl.clear();
}

// Fills lines greedily, word by word, and reports their number in lineCount. If each character
// were 10 wide and maxWidth 60, "big red dog" would become three lines, because "big red" and "red
// dog" both need 70. Text that fits as a whole is returned unchanged; wrapped text loses repeated
// spaces.
std::string TTovikElImage::WrapAltText(TTovikContainer& container, float maxWidth, int32_t& lineCount) const {
    lineCount = 1;
    const uint64_t font = Css().Font;
    if (container.TextWidth(ImageAlt, font) <= maxWidth)
        return ImageAlt;
    std::string result;
    std::string line;
    const std::string_view alt = ImageAlt;
    for (std::size_t start = 0; start <= alt.size();) {
        std::size_t end = alt.find(' ', start);
        if (end == std::string_view::npos)
            end = alt.size();
        const std::string_view word = alt.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The first word of a line is accepted at any width, so a word wider than maxWidth
        // overflows on its own line instead of leaving an empty one before it.
        if (line.empty() || container.TextWidth(candidate, font) <= maxWidth) {
            line = std::move(candidate);
        } else {
            result += line;
            result += '\n';
            ++lineCount;
            line = word;
        }
    }
    return result + line;
}

void TTovikElImage::GetContentSize(TTovikSize& size, float availableWidth) {
    size = {0, 0};
    TTovikContainer* container = GetDocContainer();
    if (container == nullptr)
        return;
    container->GetImageSize(ImageSrc, ImageBaseUrl, size);
    const TTovikCssProperties& css = Css();
    // One dimension other than zero is enough for the image to count as available. Alt text needs
    // a font to be measured, so without one the size stays zero.
    if (size.Width != 0 || size.Height != 0 || ImageAlt.empty() || css.Font == 0)
        return;
    size.Width = container->TextWidth(ImageAlt, css.Font);
    size.Height = css.FontMetrics.Height;
    const TTovikDocument* document = GetDocument();
    if (document == nullptr)
        return;
    const bool widthAuto = css.Width.IsPredefined();
    const bool heightAuto = css.Height.IsPredefined();
    // The alt text starts as one line, and the styles then adjust it. A set width or height
    // replaces just that side, and a result of zero or less is ignored. A percentage height is
    // left out, as no height to resolve it against is passed in.
    if (!widthAuto && heightAuto) {
        const float w = document->ToPixels(css.Width, css.FontMetrics, availableWidth);
        if (w > 0)
            size.Width = w;
    } else if (widthAuto && !heightAuto && !css.Height.PercentRelative()) {
        const float h = document->ToPixels(css.Height, css.FontMetrics, 0);
        if (h > 0)
            size.Height = h;
    } else if (widthAuto && heightAuto && !css.MaxWidth.IsPredefined()) {
        const float m = document->ToPixels(css.MaxWidth, css.FontMetrics, availableWidth);
        if (m > 0 && m < size.Width) {
            int32_t lines = 1;
            // Only the line count is wanted here. Text 300 wide under a max-width of 120 that
            // wraps to three lines of height 16 gives a size of 120 by 48.
            WrapAltText(*container, m, lines);
            size.Width = m;
            size.Height = static_cast<float>(lines) * css.FontMetrics.Height;
        }
    }
}

void TTovikElImage::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    TTovikContainer* container = GetDocContainer();
    if (item == nullptr || container == nullptr)
        return;
    TTovikPosition pos;
    if (!ControlRect(*item, x, y, clip, pos, true))
        return;
    const TTovikCssProperties& css = Css();
    TTovikSize size{0, 0};
    container->GetImageSize(ImageSrc, ImageBaseUrl, size);
    if (size.Width > 0 || size.Height > 0) {
        TTovikBackgroundLayer layer;
        layer.Init();
        // The border box is the content box widened by paddings and then borders, and percentage
        // radii are resolved against it. The clip and origin boxes stay at the content box, so the
        // image does not cover the padding.
        layer.BorderBox = pos;
        layer.BorderBox.AddMargins(item->Paddings);
        layer.BorderBox.AddMargins(item->Borders);
        layer.ClipBox = pos;
        layer.OriginBox = pos;
        layer.Repeat = brNoRepeat;
        layer.Radii = css.Borders().Radius.CalcPercents(layer.BorderBox.Width, layer.BorderBox.Height);
        uint64_t frame = 0;
        double seconds = 0;
        // The cursor kind decides which value is filled: a frame handle for frame animations, or a
        // time for SVG timelines. Without a cursor both stay zero.
        if (const auto* frames = dynamic_cast<const TTovikAnimationCursor*>(ImageCursor))
            frame = frames->CurrentFrameHandle();
        else if (const auto* timed = dynamic_cast<const TTovikTimedAnimationCursor*>(ImageCursor))
            seconds = timed->CurrentSeconds();
        container->DrawImage(hdc, layer, ImageSrc, ImageBaseUrl, frame, seconds);
        return;
    }
    if (ImageAlt.empty() || css.Font == 0)
        return;
    // Paired with DelClip after the loop; a return added in between would leave the clip in force
    // for later drawing.
    container->SetClip(pos, TTovikBorderRadiuses{});
    int32_t lines = 1;
    // The extra unit lets text that measures slightly wider than its box stay on one line.
    const std::string text = WrapAltText(*container, item->Pos.Width + 1, lines);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        container->DrawText(hdc, std::string_view(text).substr(start, end - start), css.Font, css.Color, pos);
        // Moves down by the same line height that GetContentSize multiplies by the line count.
        pos.Y += css.FontMetrics.Height;
        start = end + 1;
    }
    container->DelClip();
}

std::unique_ptr<TTovikRenderNode> TTovikElImage::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateReplacedBox(this, parent);
}

std::string TTovikElImage::DumpGetName() const {
    return "img src=\"" + ImageSrc + "\"";
}

void TTovikElVideo::ParseOwnAttributes() {
    TTovikElImage::ParseOwnAttributes();
    // A src attribute wins over poster; whichever is taken, loading, sizing and drawing then work
    // as for an image.
    if (ImageSrc.empty())
        ImageSrc = GetAttr("poster", "");
}

std::string TTovikElVideo::DumpGetName() const {
    std::string name(GetTagName());
    if (!ImageSrc.empty())
        name += " poster=\"" + ImageSrc + "\"";
    return name;
}
