// The scroll offsets of a box whose overflow is scroll or auto: the box's content box as the
// viewport, the extent of its children, and offsets kept within 0 and the extent beyond the
// viewport. Layout refreshes the viewport and content size after each layout; the wheel handling
// scrolls through HScroll and VScroll, and painting and hit testing read GetLeft and GetTop.
#pragma once

#include "Tovik.Types.h"

class TTovikScrollView {
public:
    TTovikScrollView(const TTovikPosition& viewport, const TTovikSize& contentSize)
        : Viewport(viewport), ContentSize(contentSize) {}

    TTovikPosition Viewport;
    TTovikSize ContentSize;
    float ScrollLeft = 0;
    float ScrollTop = 0;

    float GetLeft() const { return ScrollLeft; }
    float GetTop() const { return ScrollTop; }
    float GetMaxHScroll() const;
    float GetMaxVScroll() const;
    // Stores both and brings the offsets back within their new limits.
    void SetViewport(const TTovikPosition& viewport, const TTovikSize& contentSize);
    // Whether scrolling by delta would move the offset; false without content on that axis.
    bool IsHScrollable(float delta) const;
    bool IsVScrollable(float delta) const;
    // Scrolls by delta within the limits and answers the change applied (0 without content).
    float HScroll(float delta);
    float VScroll(float delta);
};
