// Painting of the render tree in stacking order, and the point queries that answer in exactly the
// reverse order. A box paints its own background and borders through its element; the tree decides
// when: positioned boxes by z-index around the in-flow content, which goes in three phases (blocks,
// floats, inline content), with overflow clipping, opacity groups, 2-D transforms, sticky shifts
// and overlay scroll thumbs.
#include "Tovik.Background.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The overlay scroll thumbs: 6 px thick, their outer edge 2 px inside the content box's right (or
// bottom) edge, at least 24 px long, with rounded corners, in translucent grey.
constexpr float kThumbThickness = 6;
constexpr float kThumbInset = 8;
constexpr float kThumbMinLength = 24;
constexpr float kThumbRadius = 3;
constexpr TTovikWebColor kThumbColor = TTovikWebColor::Create(128, 128, 128, 160);

// A hit-tested point that nothing holds.
constexpr float kNowhere = -1e20f;
// How far a clip that cuts only horizontally reaches above and below the box.
constexpr float kUnclippedReach = 1e6f;
// How much a line's distance outweighs a distance along it when looking for the nearest text.
constexpr float kLineWeight = 10000;

bool Accepts(TTovikRenderFilter filter, void* data, const TTovikRenderItem* box) {
    return filter == nullptr || filter(data, box);
}

bool IsInlineLevel(const TTovikRenderItem& box) {
    return box.Element != nullptr && box.Element->IsInline();
}

bool IsFloated(const TTovikRenderItem& box) {
    return box.Css().Float != efNone;
}

bool IsTextRun(const TTovikRenderItem& box) {
    return box.Css().Display == tdInlineText;
}

// Inline-level boxes that lay out their content themselves: painted and hit-tested whole, as a
// stacking context of their own, never entered by the phase walks of their parent.
bool IsAtomicInline(const TTovikRenderItem& box) {
    switch (box.Css().Display) {
    case tdInlineBlock:
    case tdInlineTable:
    case tdInlineFlex:
    case tdInlineGrid:
        return true;
    default:
        return false;
    }
}

// A translucent in-flow block that is not positioned: its whole subtree, positioned boxes inside
// included, is painted into one opacity layer.
bool IsOpacityGroup(const TTovikRenderItem& box) {
    return box.Css().Opacity < 1 && !IsInlineLevel(box) && !IsFloated(box) && !box.Positioned;
}

bool IsFixed(const TTovikRenderItem& box) {
    return box.Css().Position == epFixed;
}

// The distinct z-indexes of the boxes, ascending; with group, only of the boxes inside it (below
// group before reaching stack, the box that stacks them).
std::vector<int32_t> DistinctZIndexes(const std::vector<TTovikRenderItem*>* boxes, const TTovikRenderItem* group,
                                      const TTovikRenderItem* stack) {
    std::vector<int32_t> result;
    if (boxes == nullptr)
        return result;
    for (const TTovikRenderItem* box : *boxes) {
        if (group != nullptr) {
            const TTovikRenderNode* node = box->Parent;
            while (node != nullptr && node != group && node != stack)
                node = node->Parent;
            if (node != group)
                continue;
        }
        result.push_back(box->Css().GetZIndex());
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// The offset and length of a scroll thumb along a view of that length over max pixels of
// scrolling, at position.
void ThumbMetrics(float view, float max, float position, float& offset, float& length) {
    length = std::min(std::max(view * view / (max + view), kThumbMinLength), view);
    offset = view - length <= 0 ? 0 : position / max * (view - length);
}

void FillThumb(TTovikContainer& container, uint64_t hdc, const TTovikPosition& thumb) {
    TTovikBackgroundLayer layer;
    layer.Init();
    layer.BorderBox = thumb;
    layer.ClipBox = thumb;
    layer.Radii = {kThumbRadius, kThumbRadius, kThumbRadius, kThumbRadius,
                   kThumbRadius, kThumbRadius, kThumbRadius, kThumbRadius};
    container.DrawSolidFill(hdc, layer, kThumbColor);
}

// Paints child C of a box whose content origin (scroll offsets applied) is (ox, oy) in one phase:
// what C paints itself, and the walk into C where the phase goes on inside it.
void PaintChild(TTovikContainer& container, uint64_t hdc, float ox, float oy, const TTovikPosition* clip,
                TTovikDrawPhase phase, int32_t zIndex, TTovikRenderItem& child) {
    const TTovikCssProperties& css = child.Css();
    const auto draw = [&](float x, float y) {
        if (child.Element != nullptr && child.PaintsSelf())
            child.Element->Draw(hdc, x, y, clip, &child);
    };
    if (IsOpacityGroup(child)) {
        if (phase != dpBlockBoxes)
            return;
        container.PushOpacity(css.Opacity);
        draw(ox, oy);
        child.DrawOpacityContext(hdc, ox, oy, clip);
        container.PopOpacity();
        return;
    }
    const bool inlineLevel = IsInlineLevel(child);
    const bool floated = IsFloated(child);
    const bool registered = child.Positioned;
    bool pushed = false;
    const auto push = [&] {
        if (css.Opacity < 1) {
            container.PushOpacity(css.Opacity);
            pushed = true;
        }
    };
    const auto pop = [&] {
        if (pushed)
            container.PopOpacity();
    };
    switch (phase) {
    case dpBlockBoxes:
        if (!inlineLevel && !floated && !registered)
            draw(ox, oy);
        break;
    case dpFloatBoxes:
        if (floated && !registered) {
            push();
            draw(ox, oy);
            child.DrawStackingContext(hdc, ox, oy, clip, false);
            pop();
            return;
        }
        break;
    case dpInlineBoxes:
        if (inlineLevel && !floated && !registered) {
            push();
            draw(ox, oy);
            if (IsAtomicInline(child)) {
                child.DrawStackingContext(hdc, ox, oy, clip, false);
                pop();
                return;
            }
        }
        break;
    case dpPositionedBoxes:
        if (registered && css.GetZIndex() == zIndex) {
            // A fixed box is placed in the viewport, whose origin is the canvas origin.
            const float x = IsFixed(child) ? 0 : ox;
            const float y = IsFixed(child) ? 0 : oy;
            push();
            draw(x, y);
            child.DrawStackingContext(hdc, x, y, clip, true);
            pop();
            return;
        }
        break;
    }
    const bool enter = phase == dpPositionedBoxes ? !registered : !floated && !IsAtomicInline(child) && !registered;
    if (enter)
        child.DrawChildren(hdc, ox, oy, clip, phase, zIndex);
    pop();
}

} // namespace

// ---- Painting ----

TTovikContainer* TTovikRenderItem::GetContainer() const {
    if (Element == nullptr || Element->GetDocument() == nullptr)
        return nullptr;
    return Element->GetDocument()->Container;
}

bool TTovikRenderItem::IsSkipped() const {
    return Skip || Css().Display == tdNone;
}

bool TTovikRenderItem::PaintsSelf() const {
    if (IsSkipped())
        return false;
    const TTovikElement* styled = Element;
    if (styled != nullptr && styled->IsText() && styled->Parent() != nullptr)
        styled = styled->Parent();
    // "visible;hidden;collapse"
    return styled == nullptr || styled->Css().Visibility == 0;
}

void TTovikRenderItem::DrawStackingContext(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                           bool withPositioned) {
    if (IsSkipped())
        return;
    DrawLayers(hdc, x, y, clip,
               withPositioned ? DistinctZIndexes(PositionedBoxes.get(), nullptr, nullptr) : std::vector<int32_t>());
}

void TTovikRenderItem::DrawOpacityContext(uint64_t hdc, float x, float y, const TTovikPosition* clip) {
    DrawLayers(hdc, x, y, clip, GroupZIndexes());
}

std::vector<int32_t> TTovikRenderItem::GroupZIndexes() const {
    // The positioned boxes inside the group are stacked by its nearest positioned ancestor (or
    // the root); the group takes those that lie inside it.
    const TTovikRenderItem* stack = ParentItem();
    while (stack != nullptr && stack->Parent != nullptr && stack->Css().Position == epStatic)
        stack = stack->ParentItem();
    return stack != nullptr ? DistinctZIndexes(stack->PositionedBoxes.get(), this, stack) : std::vector<int32_t>();
}

void TTovikRenderItem::DrawLayers(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                  const std::vector<int32_t>& zIndexes) {
    for (const int32_t z : zIndexes)
        if (z < 0)
            DrawChildren(hdc, x, y, clip, dpPositionedBoxes, z);
    for (const TTovikDrawPhase phase : {dpBlockBoxes, dpFloatBoxes, dpInlineBoxes})
        DrawChildren(hdc, x, y, clip, phase, 0);
    for (const int32_t z : zIndexes)
        if (z >= 0)
            DrawChildren(hdc, x, y, clip, dpPositionedBoxes, z);
}

void TTovikRenderItem::DrawChildren(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikDrawPhase phase,
                                    int32_t zIndex) {
    TTovikContainer* container = GetContainer();
    if (container == nullptr)
        return;
    const TTovikCssProperties& css = Css();
    const float ox = x + Pos.X - ScrollOffset().X;
    const float oy = y + Pos.Y - ScrollOffset().Y;

    const bool clipped = (css.Overflow != ovVisible || css.OverflowX != ovVisible) && css.Display != tdInline;
    if (clipped) {
        TTovikPosition rect{x + Pos.X - Paddings.Left, y + Pos.Y - Paddings.Top, Pos.Width + Paddings.Width(),
                            Pos.Height + Paddings.Height()};
        TTovikBorderRadiuses radii{};
        if (css.Overflow == ovVisible) {
            // Only overflow-x clips: the clip cuts at the sides and reaches far above and below.
            rect.Y -= kUnclippedReach;
            rect.Height += 2 * kUnclippedReach;
        } else {
            radii = css.Borders.Radius.CalcPercents(rect.Width + Borders.Width(), rect.Height + Borders.Height());
            radii.SubMargins(Borders);
        }
        container->SetClip(rect, radii);
    }

    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem& child = *ChildItem(i);
        if (child.IsSkipped())
            continue;
        const TTovikCssProperties& childCss = child.Css();
        // A sticky box is shifted while its layer paints; the shift stays for hit testing.
        float dx = 0;
        float dy = 0;
        if (childCss.Position == epSticky && phase == dpPositionedBoxes) {
            child.ComputeStickyShift(*container, ox, oy, dx, dy);
            child.StickyShiftX = dx;
            child.StickyShiftY = dy;
            child.Pos.X += dx;
            child.Pos.Y += dy;
        }
        bool degenerate = false;
        bool applied = false;
        if (childCss.HasTransform()) {
            TTovikMatrix m{};
            const bool fixed = IsFixed(child);
            const bool built = child.BuildTransformMatrix(fixed ? 0 : ox, fixed ? 0 : oy, m);
            degenerate = built && IsDegenerateMatrix(m);
            applied = built && !degenerate && container->SupportsTransform();
            if (applied) {
                container->SaveState();
                container->ConcatMatrix(m);
            }
        }
        if (!degenerate)
            PaintChild(*container, hdc, ox, oy, clip, phase, zIndex, child);
        if (applied)
            container->RestoreState();
        child.Pos.X -= dx;
        child.Pos.Y -= dy;
    }

    if (clipped)
        container->DelClip();
    if (phase == dpInlineBoxes && ScrollView)
        DrawScrollbars(hdc, *container, {x + Pos.X, y + Pos.Y, Pos.Width, Pos.Height});
}

void TTovikRenderItem::ComputeStickyShift(TTovikContainer& container, float x, float y, float& dx, float& dy) const {
    dx = 0;
    dy = 0;
    const TTovikRenderItem* parent = ParentItem();
    if (parent == nullptr)
        return;
    const TTovikCssOffsets& offsets = Css().Offsets;
    TTovikPosition viewport{};
    container.GetViewport(viewport);
    // Along one axis: the margin box from start to end, the parent's content box from parentStart
    // to parentEnd, the viewport's length; a start offset keeps the box that far from the
    // viewport's start edge, an end offset from its end edge, never beyond the parent's content.
    const auto shift = [](const TTovikCssLength& startOffset, const TTovikCssLength& endOffset, float start, float end,
                          float parentStart, float parentEnd, float viewportLength) {
        if (!startOffset.IsPredefined()) {
            const float limit = startOffset.Val();
            return start < limit ? std::max(0.0f, std::min(limit - start, parentEnd - end)) : 0.0f;
        }
        if (!endOffset.IsPredefined()) {
            const float limit = viewportLength - endOffset.Val();
            return end > limit ? std::min(0.0f, std::max(limit - end, parentStart - start)) : 0.0f;
        }
        return 0.0f;
    };
    dy = shift(offsets.Top, offsets.Bottom, y + Pos.Y - ContentOffsetTop(),
               y + Pos.Y + Pos.Height + ContentOffsetBottom(), y, y + parent->Pos.Height, viewport.Height);
    dx = shift(offsets.Left, offsets.Right, x + Pos.X - ContentOffsetLeft(),
               x + Pos.X + Pos.Width + ContentOffsetRight(), x, x + parent->Pos.Width, viewport.Width);
}

void TTovikRenderItem::DrawScrollbars(uint64_t hdc, TTovikContainer& container, const TTovikPosition& rect) const {
    if (!ScrollView)
        return;
    float offset = 0;
    float length = 0;
    if (const float max = ScrollView->GetMaxVScroll(); max > 0) {
        ThumbMetrics(rect.Height, max, ScrollView->GetTop(), offset, length);
        FillThumb(container, hdc, {rect.Right() - kThumbInset, rect.Y + offset, kThumbThickness, length});
    }
    if (const float max = ScrollView->GetMaxHScroll(); max > 0) {
        ThumbMetrics(rect.Width, max, ScrollView->GetLeft(), offset, length);
        FillThumb(container, hdc, {rect.X + offset, rect.Bottom() - kThumbInset, length, kThumbThickness});
    }
}

// ---- Transforms of point queries ----

bool TTovikRenderItem::HasDegenerateTransform() const {
    TTovikMatrix m{};
    return Css().HasTransform() && BuildTransformMatrix(0, 0, m) && IsDegenerateMatrix(m);
}

void TTovikRenderItem::MapPointInverse(float& x, float& y) const {
    TTovikMatrix m{};
    if (!BuildTransformMatrix(0, 0, m))
        return;
    TTovikMatrix inverse{};
    if (!m.Invert(inverse)) {
        x = kNowhere;
        y = kNowhere;
        return;
    }
    const float px = x;
    const float py = y;
    inverse.Apply(px, py, x, y);
}

// ---- Point queries ----

bool TTovikRenderItem::IsPointClipped(float x, float y) const {
    const TTovikCssProperties& css = Css();
    if (css.Display == tdInline || (css.Overflow == ovVisible && css.OverflowX == ovVisible))
        return false;
    const TTovikPosition padding{Pos.X - Paddings.Left, Pos.Y - Paddings.Top, Pos.Width + Paddings.Width(),
                                 Pos.Height + Paddings.Height()};
    if (css.Overflow == ovVisible)
        return x < padding.X || x >= padding.Right();
    return !padding.IsPointInside(x, y);
}

bool TTovikRenderItem::IsPointInside(float x, float y) const {
    if (!PaintsSelf())
        return false;
    const TTovikDisplay display = Css().Display;
    if (display == tdInline || display == tdTableRow) {
        std::vector<TTovikPosition> boxes;
        GetInlineBoxes(boxes);
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const TTovikPosition& box) { return box.IsPointInside(x, y); });
    }
    const TTovikPosition border{Pos.X - Paddings.Left - Borders.Left, Pos.Y - Paddings.Top - Borders.Top,
                                Pos.Width + Paddings.Width() + Borders.Width(),
                                Pos.Height + Paddings.Height() + Borders.Height()};
    return border.IsPointInside(x, y);
}

TTovikElement* TTovikRenderItem::GetElementByPoint(TTovikRenderFilter filter, void* data, float x, float y,
                                                   float clientX, float clientY) const {
    if (IsSkipped())
        return nullptr;
    if (TTovikElement* hit = GetLayerByPoint(x, y, clientX, clientY,
                                             DistinctZIndexes(PositionedBoxes.get(), nullptr, nullptr), filter, data))
        return hit;
    const bool fixed = IsFixed(*this);
    if (IsPointInside(fixed ? clientX : x, fixed ? clientY : y) && Accepts(filter, data, this))
        return Element;
    return nullptr;
}

TTovikElement* TTovikRenderItem::GetLayerByPoint(float x, float y, float clientX, float clientY,
                                                 const std::vector<int32_t>& zIndexes, TTovikRenderFilter filter,
                                                 void* data) const {
    const auto query = [&](TTovikDrawPhase phase, int32_t z) {
        return GetChildByPoint(x, y, clientX, clientY, phase, z, filter, data);
    };
    for (auto z = zIndexes.rbegin(); z != zIndexes.rend(); ++z)
        if (*z > 0)
            if (TTovikElement* hit = query(dpPositionedBoxes, *z))
                return hit;
    for (const TTovikDrawPhase phase : {dpPositionedBoxes, dpInlineBoxes, dpFloatBoxes, dpBlockBoxes})
        if (TTovikElement* hit = query(phase, 0))
            return hit;
    for (auto z = zIndexes.rbegin(); z != zIndexes.rend(); ++z)
        if (*z < 0)
            if (TTovikElement* hit = query(dpPositionedBoxes, *z))
                return hit;
    return nullptr;
}

namespace {

// The local point of a query at child C: the sticky shift of the last paint taken back, and the
// point mapped into C's untransformed frame when transformed (and when fixed only if mapFixed).
void ChildPoint(const TTovikRenderItem& child, bool mapFixed, float& x, float& y) {
    const TTovikCssProperties& css = child.Css();
    if (css.Position == epSticky) {
        x -= child.StickyShiftX;
        y -= child.StickyShiftY;
    }
    if (css.HasTransform() && (mapFixed || css.Position != epFixed))
        child.MapPointInverse(x, y);
}

} // namespace

TTovikElement* TTovikRenderItem::GetChildByPoint(float x, float y, float clientX, float clientY, TTovikDrawPhase phase,
                                                 int32_t zIndex, TTovikRenderFilter filter, void* data) const {
    if (IsPointClipped(x, y))
        return nullptr;
    const float lx = x - Pos.X + ScrollOffset().X;
    const float ly = y - Pos.Y + ScrollOffset().Y;
    for (std::size_t i = ChildCount(); i-- > 0;) {
        const TTovikRenderItem* child = ChildItem(i);
        if (child->IsSkipped() || IsTextRun(*child) || child->HasDegenerateTransform())
            continue;
        float px = lx;
        float py = ly;
        ChildPoint(*child, false, px, py);
        const auto itself = [&](float qx, float qy) -> TTovikElement* {
            return child->IsPointInside(qx, qy) && Accepts(filter, data, child) ? child->Element : nullptr;
        };
        if (IsOpacityGroup(*child)) {
            // Painted whole among the blocks, positioned boxes inside included: hit the same way.
            if (phase != dpBlockBoxes)
                continue;
            if (TTovikElement* hit =
                    child->GetLayerByPoint(px, py, clientX, clientY, child->GroupZIndexes(), filter, data))
                return hit;
            if (TTovikElement* hit = itself(px, py))
                return hit;
            continue;
        }
        const bool inlineLevel = IsInlineLevel(*child);
        const bool floated = IsFloated(*child);
        const bool registered = child->Positioned;
        if (phase == dpBlockBoxes && !inlineLevel && !floated && !registered) {
            if (TTovikElement* hit = child->GetChildByPoint(px, py, clientX, clientY, phase, zIndex, filter, data))
                return hit;
            if (TTovikElement* hit = itself(px, py))
                return hit;
            continue;
        }
        if ((phase == dpFloatBoxes && floated && !registered) ||
            (phase == dpInlineBoxes && inlineLevel && !floated && !registered)) {
            if (TTovikElement* hit = child->GetElementByPoint(filter, data, px, py, clientX, clientY))
                return hit;
            if (TTovikElement* hit = itself(px, py))
                return hit;
            continue;
        }
        if (phase == dpPositionedBoxes && registered && child->Css().GetZIndex() == zIndex) {
            // A fixed box lies in the viewport: it is asked at the client point, taken through its
            // transform as it is painted, and that point is the client point within it.
            const bool fixed = IsFixed(*child);
            float qx = fixed ? clientX : px;
            float qy = fixed ? clientY : py;
            if (fixed && child->Css().HasTransform())
                child->MapPointInverse(qx, qy);
            if (TTovikElement* hit =
                    child->GetElementByPoint(filter, data, qx, qy, fixed ? qx : clientX, fixed ? qy : clientY))
                return hit;
            if (TTovikElement* hit = itself(qx, qy))
                return hit;
            continue;
        }
        if (registered)
            continue;
        const bool enter = phase == dpPositionedBoxes || (!floated && !IsAtomicInline(*child));
        if (!enter)
            continue;
        TTovikElement* hit = child->GetChildByPoint(px, py, clientX, clientY, phase, zIndex, filter, data);
        if (hit != nullptr && Accepts(filter, data, child))
            return hit;
    }
    return nullptr;
}

TTovikElement* TTovikRenderItem::GetTextByPoint(float x, float y) const {
    if (IsSkipped() || IsPointClipped(x, y))
        return nullptr;
    const float lx = x - Pos.X + ScrollOffset().X;
    const float ly = y - Pos.Y + ScrollOffset().Y;
    for (std::size_t i = ChildCount(); i-- > 0;) {
        const TTovikRenderItem* child = ChildItem(i);
        if (child->IsSkipped() || child->HasDegenerateTransform())
            continue;
        float px = lx;
        float py = ly;
        ChildPoint(*child, true, px, py);
        if (IsTextRun(*child)) {
            if (child->IsPointInside(px, py))
                return child->Element;
        } else if (TTovikElement* hit = child->GetTextByPoint(px, py)) {
            return hit;
        }
    }
    return nullptr;
}

TTovikElement* TTovikRenderItem::GetNearestTextByPoint(float x, float y) const {
    TTovikNearestText best;
    FindNearestText(x, y, best);
    return best.Element;
}

void TTovikRenderItem::FindNearestText(float x, float y, TTovikNearestText& best) const {
    if (IsSkipped() || IsPointClipped(x, y))
        return;
    const float lx = x - Pos.X + ScrollOffset().X;
    const float ly = y - Pos.Y + ScrollOffset().Y;
    // The distance from the point to the interval [start, start + length]; 0 inside it.
    const auto distance = [](float point, float start, float length) {
        return point < start ? start - point : point > start + length ? point - (start + length) : 0.0f;
    };
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikRenderItem* child = ChildItem(i);
        if (child->IsSkipped() || child->HasDegenerateTransform())
            continue;
        float px = lx;
        float py = ly;
        ChildPoint(*child, true, px, py);
        if (!IsTextRun(*child)) {
            child->FindNearestText(px, py, best);
            continue;
        }
        if (!child->PaintsSelf())
            continue;
        const float d =
            distance(px, child->Pos.X, child->Pos.Width) + kLineWeight * distance(py, child->Pos.Y, child->Pos.Height);
        if (best.Element == nullptr || d < best.Distance) {
            best.Element = child->Element;
            best.Distance = d;
        }
    }
}
