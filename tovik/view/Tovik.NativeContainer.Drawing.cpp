// The container's drawing, clipping, host callbacks, case mapping and media features: almost all
// of it hands the call on to the canvas, which draws into the paint the view opened; the paint
// handle the engine passes is therefore not looked at.
#include "Tovik.NativeContainer.h"

#include "Tovik.SvgRenderer.h"
#include "Tovik.TextBackend.h"

#include <algorithm>
#include <string>

namespace {

// The control points of a quarter ellipse lie this share of the radius in from the curve's ends.
constexpr float kCornerControl = 1 - 0.5522848f;

// Narrows the clip to the rounded box: each corner one cubic Bezier curve, clockwise from the top left.
void ClipRoundedBox(TTovikCanvas& canvas, const TTovikPosition& box, const TTovikBorderRadiuses& r) {
    float left = box.X;
    float top = box.Y;
    float right = box.X + box.Width;
    float bottom = box.Y + box.Height;
    canvas.BeginPath();
    // The path starts just right of the top left corner, so each LineTo draws a straight edge and
    // each CurveTo a corner. The last curve ends at this point again, before ClosePath.
    canvas.MoveTo(left + r.TopLeftX, top);
    canvas.LineTo(right - r.TopRightX, top);
    // With right 100, top 0 and both radii 10, the control points are about (95.52, 0) and (100,
    // 4.48) and the curve ends at (100, 10). The horizontal and vertical radii are used
    // separately, so a corner may be elliptical.
    canvas.CurveTo(right - r.TopRightX * kCornerControl, top, right, top + r.TopRightY * kCornerControl, right,
                   top + r.TopRightY);
    canvas.LineTo(right, bottom - r.BottomRightY);
    canvas.CurveTo(right, bottom - r.BottomRightY * kCornerControl, right - r.BottomRightX * kCornerControl, bottom,
                   right - r.BottomRightX, bottom);
    canvas.LineTo(left + r.BottomLeftX, bottom);
    canvas.CurveTo(left + r.BottomLeftX * kCornerControl, bottom, left, bottom - r.BottomLeftY * kCornerControl, left,
                   bottom - r.BottomLeftY);
    canvas.LineTo(left, top + r.TopLeftY);
    canvas.CurveTo(left, top + r.TopLeftY * kCornerControl, left + r.TopLeftX * kCornerControl, top, left + r.TopLeftX,
                   top);
    canvas.ClosePath();
    // No state is saved here, so the caller has to open a state guard first, as DrawImage does.
    // Otherwise the narrower clip would stay on for later drawing.
    canvas.ClipPath(tfrNonZero);
}

// The text-decoration styles of DrawLine as the canvas's border styles; a wavy line is drawn solid.
TTovikBorderStyle LineStyle(uint8_t style) {
    switch (style) {
    case tdsDouble:
        return tbsDouble;
    case tdsDotted:
        return tbsDotted;
    case tdsDashed:
        return tbsDashed;
    default:
        return tbsSolid;
    }
}

// The text back end's case mappings (empty when the mapping gives nothing); without the back end,
// text keeps its case.
std::string UpperCase(std::string_view text) {
    TTovikTextBackend* backend = TovikTextBackend();
    return backend != nullptr ? backend->UpperCase(text) : std::string(text);
}

std::string LowerCase(std::string_view text) {
    TTovikTextBackend* backend = TovikTextBackend();
    return backend != nullptr ? backend->LowerCase(text) : std::string(text);
}

// Takes the byte before a character. Only ASCII blanks begin a word, so a letter after a hyphen or
// a quote is not capitalized. Bytes of a multi-byte UTF-8 character are 0x80 or above and match
// none of these.
bool StartsWord(char previous) {
    return previous == ' ' || previous == '\t' || previous == '\n' || previous == '\r' || previous == '\f';
}

// The length of the UTF-8 sequence that begins with the byte, within what is left of the text; a
// byte that cannot begin one counts alone.
std::size_t SequenceLength(std::string_view text, std::size_t position) {
    auto lead = static_cast<unsigned char>(text[position]);
    // The lead byte gives the expected length: 0xC3 gives 2, 0xE2 gives 3, and a stray
    // continuation byte such as 0xA9 gives 1.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t end = std::min(text.size(), position + length);
    // A sequence cut short ends at the first byte that does not continue it: for E2 82 41 the
    // result is 2, and 41 is then read as a character of its own. The result is at least 1, which
    // keeps the loop in Capitalize moving. The position must lie inside the text.
    for (std::size_t i = position + 1; i < end; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return i - position;
    return end - position;
}

// Walks the text one UTF-8 sequence at a time and replaces, in place, the first character of each
// word by its upper case. The other letters keep their case, and without a back end the text stays
// as it is.
void Capitalize(std::string& text) {
    TTovikTextBackend* backend = TovikTextBackend();
    if (backend == nullptr)
        return;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t length = SequenceLength(text, position);
        bool first = position == 0 || StartsWord(text[position - 1]);
        auto lead = static_cast<unsigned char>(text[position]);
        // Blanks and control characters have nothing to map. Broken sequences are stepped over
        // unchanged, so the case mapping gets valid UTF-8 only.
        if (first && lead > 32 && backend->IsValidUtf8(std::string_view(text).substr(position, length))) {
            std::string character = text.substr(position, length);
            std::string upper = UpperCase(character);
            // An empty result means there is no mapping; replacing with it would delete the
            // character.
            if (!upper.empty() && upper != character) {
                text.replace(position, length, upper);
                length = upper.size();
            }
        }
        position += length;
    }
}

} // namespace

// A gradient layer: clipped to the clip box, filled over the origin box.
template <typename TGradient>
void TTovikNativeContainer::FillGradientLayer(const TTovikBackgroundLayer& layer, const TGradient& gradient,
                                              void (TTovikCanvas::*fill)(float, float, float, float,
                                                                         const TTovikBorderRadiuses&,
                                                                         const TGradient&)) {
    if (TargetCanvas == nullptr)
        return;
    // The guard is opened before the clip is set, so that the clip ends with this layer. The
    // member pointer fill is all that differs between the linear, radial and conic callers.
    TTovikCanvasStateGuard state(*TargetCanvas);
    TargetCanvas->SetClipRect(layer.ClipBox, layer.Radii);
    const TTovikPosition& box = layer.OriginBox;
    (TargetCanvas->*fill)(box.X, box.Y, box.Width, box.Height, layer.Radii, gradient);
}

// ---- Drawing ----

void TTovikNativeContainer::DrawText(uint64_t, std::string_view text, uint64_t font, const TTovikWebColor& color,
                                     const TTovikPosition& pos) {
    // TargetCanvas may be null; the drawing is then skipped, and the other drawing methods here do
    // the same.
    if (TargetCanvas != nullptr)
        TargetCanvas->DrawText(text, font, color, pos.X, pos.Y, pos.Width, pos.Height);
}

// Tries the list image first, then falls back to a shape or a numbered text by marker type.
void TTovikNativeContainer::DrawListMarker(uint64_t, const TTovikListMarker& marker) {
    if (TargetCanvas == nullptr)
        return;
    // The list-style image, scaled to the marker box, stands in for the marker of the list-style
    // type; an image that cannot be loaded leaves that marker.
    if (!marker.Image.empty())
        if (const uint64_t image = GetCachedImage(marker.Image, marker.ImageBaseUrl);
            image != 0 && marker.Pos.Width > 0 && marker.Pos.Height > 0) {
            TargetCanvas->DrawImage(image, marker.Pos.X, marker.Pos.Y, marker.Pos.Width, marker.Pos.Height);
            return;
        }
    // The shorter side keeps the disc round and the square square: a 12 x 8 box gives a shape of 8
    // x 8 at the box's top left corner.
    float side = std::min(marker.Pos.Width, marker.Pos.Height);
    switch (marker.MarkerType) {
    case lstNone:
        return;
    case lstCircle:
        TargetCanvas->DrawEllipse(marker.Pos.X, marker.Pos.Y, side, side, marker.Color, 1);
        return;
    case lstDisc:
        TargetCanvas->FillEllipse(marker.Pos.X, marker.Pos.Y, side, side, marker.Color);
        return;
    case lstSquare:
        TargetCanvas->FillRect(marker.Pos.X, marker.Pos.Y, side, side, marker.Color);
        return;
    default:
        // All remaining marker types are written as a decimal number and a full stop, so index 3
        // gives "3.". Without a font handle nothing is drawn.
        if (marker.Font != 0)
            TargetCanvas->DrawText(std::to_string(marker.Index) + ".", marker.Font, marker.Color, marker.Pos.X,
                                   marker.Pos.Y, marker.Pos.Width, marker.Pos.Height);
    }
}

// Finds the handle, sets the time of an SVG image, clips to the layer and then draws the image
// once or tiles it. An image that cannot be had, or an empty origin box, draws nothing.
void TTovikNativeContainer::DrawImage(uint64_t, const TTovikBackgroundLayer& layer, std::string_view url,
                                      std::string_view baseUrl, uint64_t frame, double seconds) {
    if (TargetCanvas == nullptr)
        return;
    // A frame handle given by the caller wins, which is how an animation shows its current frame.
    // With 0 the image comes from the cache and may be loaded here, in the middle of a paint.
    uint64_t image = frame != 0 ? frame : GetCachedImage(url, baseUrl);
    if (image == 0)
        return;
    // Elements that show the same URL share one cached handle, and so its renderer. The time is
    // therefore set right before each draw, not once per element.
    if (TTovikSvgRendererBase* renderer = TargetCanvas->ImageSvgRenderer(image))
        renderer->SetAnimationTime(seconds);
    const TTovikPosition& origin = layer.OriginBox;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // the origin box is also the tile size.
    if (!(origin.Width > 0) || !(origin.Height > 0))
        return;
    bool tileX = layer.Repeat == brRepeat || layer.Repeat == brRepeatX;
    bool tileY = layer.Repeat == brRepeat || layer.Repeat == brRepeatY;
    TTovikCanvasStateGuard state(*TargetCanvas);
    TargetCanvas->SetClipRect(layer.ClipBox, layer.Radii);
    // The path clip comes after the state guard and only for layers with radii; a square layer
    // needs just the clip rectangle above.
    if (layer.Radii.HasRadius())
        ClipRoundedBox(*TargetCanvas, layer.ClipBox, layer.Radii);
    if (!tileX && !tileY) {
        TargetCanvas->DrawImage(image, origin.X, origin.Y, origin.Width, origin.Height);
        return;
    }
    // The tiled area is the clip box, cut down to the origin box on an axis that does not repeat.
    // With an origin 50 x 20 at (10, 5) and a clip box 200 x 100 at (0, 0), repeat-x gives an area
    // 200 x 20 at (0, 5), one row of tiles.
    TTovikPosition area = layer.ClipBox;
    if (!tileX) {
        area.X = origin.X;
        area.Width = origin.Width;
    }
    if (!tileY) {
        area.Y = origin.Y;
        area.Height = origin.Height;
    }
    // The origin box gives the tiles' size and starting point, and the area says how far they
    // spread.
    TargetCanvas->FillTiledImage(image, origin.X, origin.Y, origin.Width, origin.Height, area.X, area.Y, area.Width,
                                 area.Height);
}

// Fills the whole border box and lets the clip box cut it, so the colour shows only where both
// overlap. A fully transparent colour returns before any canvas state is touched.
void TTovikNativeContainer::DrawSolidFill(uint64_t, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) {
    if (TargetCanvas == nullptr || color.Alpha == 0)
        return;
    TTovikCanvasStateGuard state(*TargetCanvas);
    TargetCanvas->SetClipRect(layer.ClipBox, layer.Radii);
    TargetCanvas->FillRoundedRect(layer.BorderBox.X, layer.BorderBox.Y, layer.BorderBox.Width, layer.BorderBox.Height,
                                  layer.Radii, color);
}

void TTovikNativeContainer::DrawLinearGradient(uint64_t, const TTovikBackgroundLayer& layer,
                                               const TTovikLinearGradientLayer& gradient) {
    FillGradientLayer(layer, gradient, &TTovikCanvas::FillLinearGradient);
}

void TTovikNativeContainer::DrawRadialGradient(uint64_t, const TTovikBackgroundLayer& layer,
                                               const TTovikRadialGradientLayer& gradient) {
    FillGradientLayer(layer, gradient, &TTovikCanvas::FillRadialGradient);
}

void TTovikNativeContainer::DrawConicGradient(uint64_t, const TTovikBackgroundLayer& layer,
                                              const TTovikConicGradientLayer& gradient) {
    FillGradientLayer(layer, gradient, &TTovikCanvas::FillConicGradient);
}

void TTovikNativeContainer::DrawBorders(uint64_t, const TTovikBorders& borders, const TTovikPosition& drawPos,
                                        bool root) {
    if (TargetCanvas != nullptr)
        TargetCanvas->DrawBorders(borders, drawPos, root);
}

void TTovikNativeContainer::DrawHighlight(uint64_t, const TTovikPosition& rect, const TTovikWebColor& color) {
    if (TargetCanvas != nullptr)
        TargetCanvas->FillRect(rect.X, rect.Y, rect.Width, rect.Height, color);
}

void TTovikNativeContainer::DrawLine(uint64_t, const TTovikWebColor& color, uint8_t style, float x1, float y1, float x2,
                                     float y2, float lineWidth) {
    if (TargetCanvas != nullptr)
        TargetCanvas->DrawLine(x1, y1, x2, y2, color, LineStyle(style), lineWidth);
}

// ---- State, clipping and compositing ----

void TTovikNativeContainer::SaveState() {
    if (TargetCanvas != nullptr)
        TargetCanvas->SaveState();
}

void TTovikNativeContainer::RestoreState() {
    if (TargetCanvas != nullptr)
        TargetCanvas->RestoreState();
}

void TTovikNativeContainer::SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) {
    if (TargetCanvas == nullptr)
        return;
    // The save must come before the clip: DelClip undoes the clip by restoring this state. Calls
    // to SetClip and DelClip therefore have to pair up and nest. Without a canvas both do nothing,
    // which keeps the pairs balanced.
    TargetCanvas->SaveState();
    TargetCanvas->SetClipRect(rect, radii);
}

void TTovikNativeContainer::DelClip() {
    RestoreState();
}

void TTovikNativeContainer::PushOpacity(float opacity) {
    if (TargetCanvas != nullptr)
        TargetCanvas->PushOpacity(opacity);
}

void TTovikNativeContainer::PopOpacity() {
    if (TargetCanvas != nullptr)
        TargetCanvas->PopOpacity();
}

// Saves no state itself; a caller that wants the matrix to end again brackets it with SaveState
// and RestoreState.
void TTovikNativeContainer::ConcatMatrix(const TTovikMatrix& m) {
    if (TargetCanvas != nullptr)
        TargetCanvas->ConcatMatrix(m.A, m.B, m.C, m.D, m.E, m.F);
}

bool TTovikNativeContainer::SupportsTransform() {
    return TargetCanvas != nullptr && TargetCanvas->SupportsTransform();
}

// ---- Host callbacks ----

void TTovikNativeContainer::SetCaption(std::string_view caption) {
    // Stored before the handler runs, so the handler can read the new caption from the container.
    DocumentCaption = caption;
    if (CaptionChangedHandler)
        CaptionChangedHandler(*this);
}

void TTovikNativeContainer::SetClipboardText(std::string_view text) {
    if (ClipboardSetHandler)
        ClipboardSetHandler(*this, text);
}

std::string TTovikNativeContainer::GetClipboardText() {
    return ClipboardGetHandler ? ClipboardGetHandler(*this) : std::string();
}

void TTovikNativeContainer::OnAnchorClick(std::string_view url, TTovikElement* anchor) {
    if (AnchorClickHandler)
        AnchorClickHandler(*this, anchor, url);
}

// False, also the answer without a handler, means that the application did not handle the click.
bool TTovikNativeContainer::OnElementClick(TTovikElement* element) {
    return ElementClickHandler ? ElementClickHandler(*this, element) : false;
}

void TTovikNativeContainer::TransformText(std::string& text, TTovikTextTransform transform) {
    switch (transform) {
    case tttUppercase:
        text = UpperCase(text);
        return;
    case tttLowercase:
        text = LowerCase(text);
        return;
    case tttCapitalize:
        Capitalize(text);
        return;
    // Any other transform leaves the text untouched.
    default:
        return;
    }
}

// ---- Viewport and media features ----

void TTovikNativeContainer::GetViewport(TTovikPosition& viewport) {
    viewport = TTovikPosition::Create(0, 0, ViewportWidth, ViewportHeight);
}

void TTovikNativeContainer::GetMediaFeatures(TTovikMediaFeatures& features) {
    // Init comes first, because it would otherwise overwrite the values set below; members not set
    // here keep what Init gives them.
    features.Init();
    features.MediaType = MediaType;
    features.Width = ViewportWidth;
    features.Height = ViewportHeight;
    // The device size is reported as the viewport size, so device-width queries answer like width
    // queries.
    features.DeviceWidth = ViewportWidth;
    features.DeviceHeight = ViewportHeight;
    features.Color = 8;
    features.ColorIndex = 0;
    features.Monochrome = 0;
    features.Resolution = 96;
    // An explicit dark scheme wins without asking anyone. The system is asked only in automatic
    // mode, and automatic mode without a handler counts as not dark.
    features.PrefersDark = PreferredScheme == tcsDark ||
                           (PreferredScheme == tcsAuto && SystemPrefersDarkHandler && SystemPrefersDarkHandler());
}

void TTovikNativeContainer::GetLanguage(std::string& language, std::string& culture) {
    // A fixed answer that depends on neither the document nor the system.
    language = "en";
    culture.clear();
}
