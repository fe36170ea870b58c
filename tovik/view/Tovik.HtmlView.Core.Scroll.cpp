// The view's scroll position, zoom, overlay scroll bar with its fade, and the auto-scroll that runs
// while a selection is dragged past the top or bottom edge.
#include "Tovik.HtmlView.Core.h"

#include "Tovik.Canvas.h"
#include "Tovik.Document.h"

#include <algorithm>

namespace {

// The colour with its alpha multiplied by opacity and rounded.
TTovikWebColor Faded(TTovikWebColor color, float opacity) {
    color.Alpha = uint8_t(std::clamp(TovikRound(float(color.Alpha) * opacity), 0.0f, 255.0f));
    return color;
}

} // namespace

void TTovikHtmlViewCore::SetScrollY(float y) {
    // While a layout is pending the document height is unknown: only the lower bound applies.
    if (!NeedsLayout && HostGetViewHeight)
        y = std::min(y, DocumentHeight - ViewHeight());
    if (!(y > 0))
        y = 0;
    if (y == ScrollY)
        return;
    ScrollY = y;
    DoScrollChanged();
    Invalidate();
}

void TTovikHtmlViewCore::ClampScroll(float viewHeight) {
    const float max = MaxScroll(viewHeight);
    if (ScrollY <= max)
        return;
    ScrollY = max;
    DoScrollChanged();
}

void TTovikHtmlViewCore::DoScrollChanged() {
    if (OnScrollChanged)
        OnScrollChanged(Sender);
}

void TTovikHtmlViewCore::SetZoom(double value) {
    if (!(value >= 0.25))
        value = 0.25;
    if (value > 4.0)
        value = 4.0;
    if (value == Zoom)
        return;
    Zoom = value;
    if (Canvas != nullptr)
        Canvas->SetScale(float(GetEffectiveScale()));
    // The view's size in CSS pixels changed: media queries and viewport units are checked as for a
    // resize, and the next paint lays the page out at the new width; the scroll position stays and
    // that layout clamps it.
    HandleResize();
}

bool TTovikHtmlViewCore::ShouldDrawScrollbar() const {
    switch (ScrollbarSettings.Mode) {
    case 1:
        return false;
    case 2:
        return ScrollbarOpacity > 0;
    default:
        return true;
    }
}

TTovikPosition TTovikHtmlViewCore::GetScrollbarStripRect(float width, float height) const {
    const float thickness = float(ScrollbarSettings.Thickness);
    const float margin = float(ScrollbarSettings.Margin);
    return TTovikPosition::Create(width - thickness - 2 * margin, 0, thickness + 2 * margin, height);
}

void TTovikHtmlViewCore::ShowScrollbar() {
    ScrollbarFadeTimer->SetEnabled(false);
    if (ScrollbarOpacity >= 1)
        return;
    ScrollbarOpacity = 1;
    InvalidateScrollbar();
}

void TTovikHtmlViewCore::StartScrollbarHide() {
    if (ScrollbarOpacity <= 0 || ScrollbarHovered || ThumbDragging)
        return;
    ScrollbarFadeTimer->SetInterval(50);
    ScrollbarFadeTimer->SetEnabled(true);
}

void TTovikHtmlViewCore::InvalidateScrollbar() {
    InvalidateScreenRect(GetScrollbarStripRect(ViewWidth(), ViewHeight()));
}

void TTovikHtmlViewCore::DoScrollbarHideTimer() {
    if (ScrollbarHovered || ThumbDragging) {
        ScrollbarFadeTimer->SetEnabled(false);
        return;
    }
    ScrollbarOpacity -= 0.1f;
    if (ScrollbarOpacity <= 0) {
        ScrollbarOpacity = 0;
        ScrollbarFadeTimer->SetEnabled(false);
    }
    InvalidateScrollbar();
}

void TTovikHtmlViewCore::DrawScrollbar(float width, float height, const TTovikPosition& clip) {
    const TTovikPosition strip = GetScrollbarStripRect(width, height);
    if (strip.X >= clip.Right() || clip.X >= strip.Right() || strip.Y >= clip.Bottom() || clip.Y >= strip.Bottom())
        return;
    const float thickness = float(ScrollbarSettings.Thickness);
    const float margin = float(ScrollbarSettings.Margin);
    const float track = height - 2 * margin;
    const float thumb = std::max(height / DocumentHeight * track, float(ScrollbarSettings.MinThumbSize));
    const float max = DocumentHeight - height;
    const float top = max > 0 ? margin + (track - thumb) * (ScrollY / max) : margin;
    const float x = width - thickness - margin;
    const bool fading = ScrollbarSettings.Mode == 2;
    if (ScrollbarSettings.TrackColor.Alpha > 0) {
        const TTovikWebColor color =
            fading ? Faded(ScrollbarSettings.TrackColor, ScrollbarOpacity) : ScrollbarSettings.TrackColor;
        Canvas->FillRect(x, margin, thickness, track, color);
    }
    const TTovikWebColor color =
        fading ? Faded(ScrollbarSettings.ThumbColor, ScrollbarOpacity) : ScrollbarSettings.ThumbColor;
    Canvas->FillRoundedRect(x, top, thickness, thumb, thickness / 2, color);
}

void TTovikHtmlViewCore::UpdateAutoScroll(int32_t y, float viewHeight, int32_t dx) {
    if (viewHeight <= float(2 * AutoScrollZone))
        return;
    int32_t direction;
    if (y < AutoScrollZone)
        direction = -1;
    else if (float(y) > TovikRound(viewHeight) - float(AutoScrollZone))
        direction = 1;
    else {
        StopAutoScroll();
        return;
    }
    // Moving sideways inside the edge zone speeds the scroll up, one level per move.
    if (dx >= AccelThreshold && AutoScrollAccel < MaxAccel)
        ++AutoScrollAccel;
    AutoScrollSpeed = float((AutoScrollAccel + 1) * AutoScrollStep * direction);
    AutoScrollTimer->SetInterval(50);
    if (!AutoScrollTimer->Enabled())
        AutoScrollTimer->SetEnabled(true);
}

void TTovikHtmlViewCore::StopAutoScroll() {
    if (AutoScrollTimer != nullptr && AutoScrollTimer->Enabled())
        AutoScrollTimer->SetEnabled(false);
    AutoScrollSpeed = 0;
    AutoScrollAccel = 0;
}

void TTovikHtmlViewCore::DoAutoScrollTimer() {
    TDispatchGuard guard(*this);
    if (Document == nullptr || !Selecting) {
        StopAutoScroll();
        return;
    }
    const float max = MaxScroll(ViewHeight());
    const float target = std::clamp(ScrollY + AutoScrollSpeed, 0.0f, max);
    if (target == ScrollY) {
        StopAutoScroll();
        return;
    }
    SetScrollY(target);
    if (AutoScrollAccel > 0) {
        --AutoScrollAccel;
        const int32_t direction = AutoScrollSpeed > 0 ? 1 : -1;
        AutoScrollSpeed = float((AutoScrollAccel + 1) * AutoScrollStep * direction);
    }
    // The selection follows the remembered pointer over the page that moved under it.
    TTovikDocument* document = Document.get();
    const float x = float(LastDragX);
    const float docY = float(LastDragY) + ScrollY;
    if (document->FocusedElement != nullptr && document->FocusedElement->IsFocusable())
        document->DispatchMouseDrag(x, docY);
    else if (WordSelecting)
        document->SelectionMoveWord(x, docY, x, float(LastDragY));
    else
        document->SelectionMove(x, docY, x, float(LastDragY));
    Invalidate();
}
