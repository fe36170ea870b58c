/*
 * Keeps a box's two scroll offsets within their limits and reports how far each scroll really
 * moved. The limits are computed from Viewport and ContentSize on each call, so SetViewport must
 * follow a change of either size. HScroll and VScroll invalidate the painted areas only when the
 * offset changed.
 */
#include "Tovik.ScrollView.h"

#include "Tovik.RenderNode.h"

#include <algorithm>

namespace {

float Clamp(float value, float max) {
    // std::clamp requires an upper bound no lower than the lower one, so a negative max counts as
    // 0.
    return std::clamp(value, 0.0f, std::max(0.0f, max));
}

} // namespace

float TTovikScrollView::GetMaxHScroll() const {
    return std::max(0.0f, ContentSize.Width - Viewport.Width);
}

float TTovikScrollView::GetMaxVScroll() const {
    return std::max(0.0f, ContentSize.Height - Viewport.Height);
}

void TTovikScrollView::SetViewport(const TTovikPosition& viewport, const TTovikSize& contentSize) {
    Viewport = viewport;
    ContentSize = contentSize;
    ScrollLeft = Clamp(ScrollLeft, GetMaxHScroll());
    ScrollTop = Clamp(ScrollTop, GetMaxVScroll());
}

bool TTovikScrollView::IsHScrollable(float delta) const {
    return ContentSize.Width != 0 && Clamp(ScrollLeft + delta, GetMaxHScroll()) != ScrollLeft;
}

bool TTovikScrollView::IsVScrollable(float delta) const {
    return ContentSize.Height != 0 && Clamp(ScrollTop + delta, GetMaxVScroll()) != ScrollTop;
}

float TTovikScrollView::HScroll(float delta) {
    if (ContentSize.Width == 0)
        return 0;
    const float old = ScrollLeft;
    ScrollLeft = Clamp(ScrollLeft + delta, GetMaxHScroll());
    // What the box holds moved on the page.
    if (ScrollLeft != old)
        TovikInvalidatePaintedAreas();
    // Close to a limit this is less than delta: at 90 of 100, a delta of 30 answers 10.
    return ScrollLeft - old;
}

float TTovikScrollView::VScroll(float delta) {
    if (ContentSize.Height == 0)
        return 0;
    const float old = ScrollTop;
    ScrollTop = Clamp(ScrollTop + delta, GetMaxVScroll());
    if (ScrollTop != old)
        TovikInvalidatePaintedAreas();
    return ScrollTop - old;
}
