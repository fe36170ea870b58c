// Painting of the render tree in stacking order, and the point queries that answer in exactly the
// reverse order. A box paints its own background and borders through its element; the tree decides
// when: positioned boxes by z-index around the in-flow content, which goes in three phases (blocks,
// floats, inline content), with overflow clipping, opacity groups, 2-D transforms, sticky shifts
// and overlay scroll thumbs.
#include "Tovik.Background.h"
#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.NumCvt.h"
#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

void TTovikArea::Unite(const TTovikArea& other) {
    if (other.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    Left = std::min(Left, other.Left);
    Top = std::min(Top, other.Top);
    Right = std::max(Right, other.Right);
    Bottom = std::max(Bottom, other.Bottom);
}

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
// The area of what may paint anywhere.
constexpr float kAnywhere = 1e30f;
constexpr TTovikArea kUnboundedArea{-kAnywhere, -kAnywhere, kAnywhere, kAnywhere};
// How far past its border box a box may paint without saying so (focus rings, antialiasing).
constexpr float kInkMargin = 4;

TTovikArea AreaOf(const TTovikPosition& rect) {
    return {rect.X, rect.Y, rect.Right(), rect.Bottom()};
}

bool IsUnbounded(const TTovikArea& area) {
    return area.Left <= -kAnywhere || area.Top <= -kAnywhere || area.Right >= kAnywhere || area.Bottom >= kAnywhere;
}

// The bounding box of the area taken through m; unbounded areas stay unbounded.
TTovikArea TransformedArea(const TTovikArea& area, const TTovikMatrix& m) {
    if (area.IsEmpty() || IsUnbounded(area))
        return area.IsEmpty() ? area : kUnboundedArea;
    const float corners[4][2] = {
        {area.Left, area.Top}, {area.Right, area.Top}, {area.Left, area.Bottom}, {area.Right, area.Bottom}};
    TTovikArea result;
    for (const auto& corner : corners) {
        float px = 0;
        float py = 0;
        m.Apply(corner[0], corner[1], px, py);
        result.Unite({px, py, px, py});
    }
    return result;
}

bool Accepts(TTovikRenderFilter filter, void* data, const TTovikRenderItem* box) {
    return filter == nullptr || filter(data, box);
}

// A grid item paints as an inline block does (CSS Grid §9): whole, among the inline-level boxes,
// so that items sharing a cell paint one after the other.
bool IsInlineLevel(const TTovikRenderItem& box) {
    return (box.Element != nullptr && box.Element->IsInline()) || box.IsGridItem();
}

bool IsFloated(const TTovikRenderItem& box) {
    return box.Css().Float != efNone;
}

bool IsTextRun(const TTovikRenderItem& box) {
    return box.Css().Display == tdInlineText;
}

// A table row or row group. Its table paints its background and its cells, whose boxes lie in the
// table's frame, not in the row's: positioned, it paints in its layer only the positioned boxes it
// stacks, walked down from the table's frame, and holds no point itself.
bool IsTableRowPart(const TTovikRenderItem& box) {
    const TTovikDisplay display = box.Css().Display;
    return display == tdTableRow || display == tdTableRowGroup || display == tdTableHeaderGroup ||
           display == tdTableFooterGroup;
}

// The layers of a box that stacks no positioned box: one empty list, shared.
const std::shared_ptr<const std::vector<TTovikLayerBox>>& NoLayerBoxes() {
    static const auto none = std::make_shared<const std::vector<TTovikLayerBox>>();
    return none;
}

// The offset from the frame of box's Pos to the frame its children lie in.
TTovikPointF ChildFrameOffset(const TTovikRenderItem& box) {
    if (IsTableRowPart(box))
        return {0, 0};
    const TTovikPointF scroll = box.ScrollOffset();
    return {box.Pos.X - scroll.X, box.Pos.Y - scroll.Y};
}

// Inline-level boxes that lay out their content themselves, and grid items: painted and hit-tested
// whole, as a stacking context of their own, never entered by the phase walks of their parent.
bool IsAtomicInline(const TTovikRenderItem& box) {
    return TovikIsAtomicInline(box.Css().Display) || box.IsGridItem();
}

// A translucent in-flow block that is not positioned: its whole subtree, positioned boxes inside
// included, is painted into one opacity layer.
bool IsOpacityGroup(const TTovikRenderItem& box) {
    return box.Css().Opacity < 1 && !IsInlineLevel(box) && !IsFloated(box) && !box.Positioned;
}

bool IsFixed(const TTovikRenderItem& box) {
    return box.Css().Position == epFixed;
}

using TLayerIterator = std::vector<TTovikLayerBox>::const_iterator;

// The end of the run of boxes from first on that share its z-index.
TLayerIterator ZIndexRunEnd(TLayerIterator first, TLayerIterator last) {
    const int32_t z = first->ZIndex;
    return std::find_if(first, last, [z](const TTovikLayerBox& box) { return box.ZIndex != z; });
}

// The way a walk of the positioned boxes of one z-index takes: for every box on the way from the
// walk's start down to those boxes, its children on the way, in tree order. A walk that follows it
// visits the boxes on the way instead of the whole content once per z-index, so that n positioned
// boxes of n z-indexes cost time in proportion to n, not to n squared.
using TRoute = std::unordered_map<const TTovikRenderNode*, std::vector<TTovikRenderItem*>>;
// The route of the walk under way; null outside a walk that follows one (the walk then visits every
// child).
thread_local const TRoute* g_route = nullptr;
// The children visited by the walks of painting and point queries on this thread.
thread_local uint64_t g_walkVisits = 0;

// The route from start to the boxes from first to last, which lie below start in tree order: each
// box's chain of parents up to start or to a box already on the route. In tree order the children
// on the way below one box are met in their own order, each in one run.
void BuildRoute(const TTovikRenderItem& start, TLayerIterator first, TLayerIterator last, TRoute& route) {
    // Clearing costs the table's buckets, as many as the largest route held: after a large route
    // a small one starts from a new table, so that every route costs its own boxes.
    if (route.bucket_count() > 8 * (std::size_t(last - first) + 8))
        route = TRoute();
    else
        route.clear();
    for (auto it = first; it != last; ++it) {
        TTovikRenderItem* child = it->Box;
        for (TTovikRenderNode* node = child->Parent; node != nullptr; node = node->Parent) {
            auto [entry, added] = route.try_emplace(node);
            if (entry->second.empty() || entry->second.back() != child)
                entry->second.push_back(child);
            if (!added || node == &start)
                break;
            child = static_cast<TTovikRenderItem*>(node);
        }
    }
}

// The children of box on the route of the walk under way; null when the walk follows none.
const std::vector<TTovikRenderItem*>* RouteChildren(const TTovikRenderNode& box, TTovikDrawPhase phase) {
    static const std::vector<TTovikRenderItem*> kNone;
    if (phase != dpPositionedBoxes || g_route == nullptr)
        return nullptr;
    const auto entry = g_route->find(&box);
    return entry != g_route->end() ? &entry->second : &kNone;
}

// Sets the route of the walks of one stacking context and gives the outer one back at its end.
class TRouteScope {
public:
    TRouteScope() : m_outer(g_route) { g_route = nullptr; }
    TRouteScope(const TRouteScope&) = delete;
    TRouteScope& operator=(const TRouteScope&) = delete;
    ~TRouteScope() { g_route = m_outer; }

    // Follows the route to the boxes from first to last (of one z-index) below start; Leave walks
    // every child again.
    void Follow(const TTovikRenderItem& start, TLayerIterator first, TLayerIterator last) {
        BuildRoute(start, first, last, m_route);
        g_route = &m_route;
    }
    void Leave() { g_route = nullptr; }

private:
    const TRoute* m_outer;
    TRoute m_route;
};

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

// The clips of boxes other than the root met on the way down a walk of positioned boxes and not
// yet set: an absolute or fixed box is painted with the clips of its containing block's chain only
// (CSS 2.1 section 11.1.1: overflow clips the descendants whose containing block is the box or
// inside it). So all of them apply to a relative or sticky box found below, and to everything
// inside a transform, which contains absolute and fixed boxes itself; the clip of a positioned
// box (HoldsAbsolute) also applies to the absolute boxes it contains; none applies to a fixed box,
// whose containing block is the viewport. Painting a positioned box whole starts afresh.
struct TDeferredClip {
    TTovikPosition Rect;
    TTovikBorderRadiuses Radii;
    bool HoldsAbsolute;
};
thread_local std::vector<TDeferredClip> g_deferredClips;

// The same for hit testing: which boxes below can still hold a point that lies outside the clip of
// a box met on the way down.
enum TEscapingBoxes : uint8_t {
    // No clip was met.
    ebAnyBox,
    // Outside the clip of a static box: the absolute and fixed boxes whose containing block lies
    // above it.
    ebAbsoluteAndFixed,
    // Outside the clip of a positioned box: the fixed boxes.
    ebFixed,
};
thread_local TEscapingBoxes g_escapingBoxes = ebAnyBox;

bool Escapes(const TTovikCssProperties& css) {
    switch (g_escapingBoxes) {
    case ebAnyBox:
        return true;
    case ebAbsoluteAndFixed:
        return TovikIsAbsoluteOrFixed(css);
    default:
        return css.Position == epFixed;
    }
}

// The box holds the absolute boxes it stacks: it is positioned, or the root.
bool ContainsAbsolute(const TTovikRenderItem& box) {
    return box.Css().Position != epStatic || box.Parent == nullptr;
}

// An opacity layer over what one box paints. cairo sizes a layer's surface to the clip in force, so
// the painter first clips to the box's painted area within the paint's clip: the layer then costs
// what the box covers on screen, not the whole view or page.
class TOpacityLayer {
public:
    explicit TOpacityLayer(TTovikContainer& container) : m_container(container) {}
    TOpacityLayer(const TOpacityLayer&) = delete;
    TOpacityLayer& operator=(const TOpacityLayer&) = delete;
    ~TOpacityLayer() { Close(); }

    // Opens the layer for a box painting area (in the current frame) within clip; false, with
    // nothing opened, when none of the area lies in the clip.
    bool Open(float opacity, const TTovikArea& area, const TTovikPosition* clip) {
        TTovikArea bounds = area;
        if (clip != nullptr) {
            bounds.Left = std::max(bounds.Left, clip->X);
            bounds.Top = std::max(bounds.Top, clip->Y);
            bounds.Right = std::min(bounds.Right, clip->Right());
            bounds.Bottom = std::min(bounds.Bottom, clip->Bottom());
        }
        if (bounds.IsEmpty())
            return false;
        if (!IsUnbounded(bounds)) {
            // Whole pixels and one more all round, so that the clip's edge meets nothing painted.
            const float left = std::floor(bounds.Left) - 1;
            const float top = std::floor(bounds.Top) - 1;
            m_container.SetClip({left, top, std::ceil(bounds.Right) + 1 - left, std::ceil(bounds.Bottom) + 1 - top},
                                TTovikBorderRadiuses{});
            m_clipped = true;
        }
        m_container.PushOpacity(opacity);
        m_open = true;
        return true;
    }
    void Close() {
        if (m_open)
            m_container.PopOpacity();
        if (m_clipped)
            m_container.DelClip();
        m_open = false;
        m_clipped = false;
    }

private:
    TTovikContainer& m_container;
    bool m_open = false;
    bool m_clipped = false;
};

// Paints child C of a box whose content origin (scroll offsets applied) is (ox, oy) in one phase:
// what C paints itself, and the walk into C where the phase goes on inside it. clip is the paint's
// clip in the current frame (C's transform applied).
void PaintChild(TTovikContainer& container, uint64_t hdc, float ox, float oy, const TTovikPosition* clip,
                TTovikDrawPhase phase, int32_t zIndex, TTovikRenderItem& child) {
    const TTovikCssProperties& css = child.Css();
    const auto draw = [&](float x, float y) {
        if (child.Element != nullptr && child.PaintsSelf())
            child.Element->Draw(hdc, x, y, clip, &child);
    };
    TOpacityLayer layer(container);
    if (IsOpacityGroup(child)) {
        if (phase != dpBlockBoxes || !layer.Open(css.Opacity, child.UntransformedArea().Moved(ox, oy), clip))
            return;
        draw(ox, oy);
        child.DrawOpacityContext(hdc, ox, oy, clip);
        return;
    }
    const bool inlineLevel = IsInlineLevel(child);
    const bool floated = IsFloated(child);
    const bool registered = child.Positioned;
    // The opacity of a child painted in a later phase spans its whole painting there; a child
    // whose layer would show nothing is not painted.
    const auto push = [&](float x, float y) {
        return css.Opacity >= 1 || layer.Open(css.Opacity, child.UntransformedArea().Moved(x, y), clip);
    };
    switch (phase) {
    case dpBlockBoxes:
        if (!inlineLevel && !floated && !registered)
            draw(ox, oy);
        break;
    case dpFloatBoxes:
        if (floated && !registered) {
            if (push(ox, oy)) {
                draw(ox, oy);
                child.DrawStackingContext(hdc, ox, oy, clip, false);
            }
            return;
        }
        break;
    case dpInlineBoxes:
        if (inlineLevel && !floated && !registered) {
            if (!push(ox, oy))
                return;
            draw(ox, oy);
            if (IsAtomicInline(child)) {
                child.DrawStackingContext(hdc, ox, oy, clip, false);
                return;
            }
        }
        break;
    case dpPositionedBoxes:
        if (registered && css.GetZIndex() == zIndex) {
            // A fixed box is placed in the viewport, whose origin is the canvas origin.
            const float x = IsFixed(child) ? 0 : ox;
            const float y = IsFixed(child) ? 0 : oy;
            if (push(x, y)) {
                if (!IsTableRowPart(child))
                    draw(x, y);
                child.DrawStackingContext(hdc, x, y, clip, true);
            }
            return;
        }
        break;
    }
    const bool enter = phase == dpPositionedBoxes ? !registered : !floated && !IsAtomicInline(child) && !registered;
    if (enter)
        child.DrawChildren(hdc, ox, oy, clip, phase, zIndex);
}

// The bounding box of rect taken through the inverse of m: the paint's clip in the frame of a
// transformed box. False when m cannot be inverted.
bool InverseClip(const TTovikMatrix& m, const TTovikPosition& rect, TTovikPosition& result) {
    TTovikMatrix inverse{};
    if (!m.Invert(inverse))
        return false;
    const TTovikArea area = TransformedArea(AreaOf(rect), inverse);
    result = {area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top};
    return true;
}

} // namespace

// ---- Painted areas ----

const TTovikArea& TTovikRenderItem::PaintedArea() const {
    UpdatePaintedArea();
    return m_paintedArea;
}

const TTovikArea& TTovikRenderItem::UntransformedArea() const {
    UpdatePaintedArea();
    return m_untransformedArea;
}

void TTovikRenderItem::UpdatePaintedArea() const {
    const uint64_t generation = TovikPaintedAreasGeneration();
    if (m_areaGeneration == generation)
        return;
    m_areaGeneration = generation;
    m_untransformedArea = ComputeUntransformedArea();
    m_paintedArea = m_untransformedArea;
    TTovikMatrix m{};
    if (Css().HasTransform() && BuildTransformMatrix(0, 0, m))
        m_paintedArea = IsDegenerateMatrix(m) ? TTovikArea{} : TransformedArea(m_untransformedArea, m);
}

TTovikArea TTovikRenderItem::ComputeUntransformedArea() const {
    if (IsSkipped())
        return {};
    const TTovikCssProperties& css = Css();
    // A fixed box is placed in the viewport, wherever the page is.
    if (css.Position == epFixed)
        return kUnboundedArea;
    const TTovikPosition padding{Pos.X - Paddings.Left, Pos.Y - Paddings.Top, Pos.Width + Paddings.Width(),
                                 Pos.Height + Paddings.Height()};
    TTovikArea area{padding.X - Borders.Left, padding.Y - Borders.Top, padding.Right() + Borders.Right,
                    padding.Bottom() + Borders.Bottom};
    if (css.Display == tdInline || css.Display == tdTableRow) {
        std::vector<TTovikPosition> fragments;
        GetInlineBoxes(fragments);
        for (const TTovikPosition& fragment : fragments)
            area.Unite(AreaOf(fragment));
    }
    float margin = kInkMargin;
    if (css.Rare().OutlineStyle != tbsNone && css.Rare().OutlineStyle != tbsHidden && css.Rare().OutlineWidth > 0)
        margin += css.Rare().OutlineWidth;
    // Glyphs may reach out of their line (a line height below the font's, italics): text is given
    // an em all round.
    if (IsTextRun(*this))
        margin = std::max(margin, css.FontSize.Val());
    area = {area.Left - margin, area.Top - margin, area.Right + margin, area.Bottom + margin};
    // A list marker stands left of the box (outside markers are right-aligned to it whatever
    // their width); a marker image may also stand above it.
    if (css.Display == tdListItem && (css.ListStyleType != lstNone || !css.Rare().ListStyleImage.empty())) {
        area.Left = -kAnywhere;
        const float reach = 2 * std::max(css.FontSize.Val(), css.LineHeightPx);
        area.Top -= css.Rare().ListStyleImage.empty() ? reach : kAnywhere;
        area.Bottom += reach;
    }

    if (css.Overflow != ovVisible && css.Display != tdInline) {
        GrowByEscapingPositioned(area);
    } else {
        TTovikArea content;
        GrowByContentArea(content);
        const TTovikPointF offset = ChildFrameOffset(*this);
        content = content.Moved(offset.X, offset.Y);
        if (css.OverflowX != ovVisible && css.Display != tdInline) {
            // Only overflow-x clips: content is cut at the sides of the padding box.
            content.Left = std::max(content.Left, padding.X);
            content.Right = std::min(content.Right, padding.Right());
            GrowByEscapingPositioned(area);
        }
        area.Unite(content);
    }

    // A sticky box moves while painting, within its parent's content box (a cell within its
    // table's, in whose frame it lies).
    if (css.Position == epSticky) {
        if (const auto* parent = static_cast<const TTovikRenderItem*>(PositionParent())) {
            const float width = area.Right - area.Left;
            const float height = area.Bottom - area.Top;
            area.Unite({-width, -height, parent->Pos.Width + width, parent->Pos.Height + height});
        } else {
            area = kUnboundedArea;
        }
    }
    return area;
}

void TTovikRenderItem::GrowByContentArea(TTovikArea& area) const {
    for (std::size_t i = 0; i < ChildCount(); ++i)
        area.Unite(ChildItem(i)->PaintedArea());
}

namespace {

// Boxes with fewer children are walked whole.
constexpr std::size_t kRowIndexMinChildren = 16;

} // namespace

void TTovikRenderItem::VisitChildrenInRows(float top, float bottom, bool reverse,
                                           const std::function<bool(std::size_t)>& visit) const {
    const std::size_t count = ChildCount();
    std::size_t first = 0;
    std::size_t last = count;
    const std::vector<std::size_t>* anywhere = nullptr;
    if (count >= kRowIndexMinChildren) {
        const uint64_t generation = TovikPaintedAreasGeneration();
        if (!m_childRows)
            m_childRows = std::make_unique<TTovikChildRows>();
        TTovikChildRows& rows = *m_childRows;
        if (rows.Generation != generation || rows.MaxBottom.size() != count) {
            rows.Generation = generation;
            rows.MaxBottom.assign(count, -kAnywhere);
            rows.MinTop.assign(count, kAnywhere);
            rows.Anywhere.clear();
            float maxBottom = -kAnywhere;
            for (std::size_t i = 0; i < count; ++i) {
                const TTovikArea& area = ChildItem(i)->PaintedArea();
                if (IsUnbounded(area))
                    rows.Anywhere.push_back(i);
                else if (!area.IsEmpty())
                    maxBottom = std::max(maxBottom, area.Bottom);
                rows.MaxBottom[i] = maxBottom;
            }
            float minTop = kAnywhere;
            for (std::size_t i = count; i-- > 0;) {
                const TTovikArea& area = ChildItem(i)->PaintedArea();
                if (!area.IsEmpty() && !IsUnbounded(area))
                    minTop = std::min(minTop, area.Top);
                rows.MinTop[i] = minTop;
            }
        }
        first =
            std::size_t(std::lower_bound(rows.MaxBottom.begin(), rows.MaxBottom.end(), top) - rows.MaxBottom.begin());
        last = std::size_t(std::upper_bound(rows.MinTop.begin(), rows.MinTop.end(), bottom) - rows.MinTop.begin());
        last = std::max(first, last);
        anywhere = &rows.Anywhere;
    }
    // The children that may paint anywhere before the run, the run, and those after it.
    const auto before = [&](std::size_t i) { return i < first; };
    if (!reverse) {
        if (anywhere != nullptr)
            for (std::size_t i : *anywhere)
                if (before(i) && !visit(i))
                    return;
        for (std::size_t i = first; i < last; ++i)
            if (!visit(i))
                return;
        if (anywhere != nullptr)
            for (std::size_t i : *anywhere)
                if (i >= last && !visit(i))
                    return;
        return;
    }
    if (anywhere != nullptr)
        for (auto it = anywhere->rbegin(); it != anywhere->rend(); ++it)
            if (*it >= last && !visit(*it))
                return;
    for (std::size_t i = last; i-- > first;)
        if (!visit(i))
            return;
    if (anywhere != nullptr)
        for (auto it = anywhere->rbegin(); it != anywhere->rend(); ++it)
            if (before(*it) && !visit(*it))
                return;
}

void TTovikRenderItem::GrowByEscapingPositioned(TTovikArea& area) const {
    for (const TTovikRenderItem* holder = this; holder != nullptr; holder = holder->ParentItem()) {
        if (!holder->PositionedBoxes)
            continue;
        for (const TTovikRenderItem* box : *holder->PositionedBoxes) {
            // The box's own clip holds the absolute boxes it contains, not the fixed ones.
            if (holder == this ? box->Css().Position != epFixed : !TovikIsAbsoluteOrFixed(box->Css()))
                continue;
            // The box's area moved from its parent's frame into this box's parent's frame; a
            // transform on the way makes it reach anywhere.
            TTovikArea boxArea = box->PaintedArea();
            bool inside = false;
            for (const TTovikRenderNode* node = box->PositionParent(); node != nullptr; node = node->PositionParent()) {
                const auto* item = static_cast<const TTovikRenderItem*>(node);
                const TTovikPointF scroll = item->ScrollOffset();
                boxArea = boxArea.Moved(item->Pos.X - scroll.X, item->Pos.Y - scroll.Y);
                if (item == this) {
                    inside = true;
                    break;
                }
                if (item->Css().HasTransform())
                    boxArea = kUnboundedArea;
            }
            if (inside)
                area.Unite(boxArea);
        }
    }
}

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
    return styled == nullptr || styled->Css().Visibility == vsVisible;
}

void TTovikRenderItem::DrawStackingContext(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                           bool withPositioned) {
    if (IsSkipped())
        return;
    // A paint of the whole tree starts with no clips deferred (an earlier paint that ended by an
    // exception may have left some).
    if (Parent == nullptr)
        g_deferredClips.clear();
    DrawLayers(hdc, x, y, clip, *(withPositioned ? LayerBoxes(false) : NoLayerBoxes()));
}

void TTovikRenderItem::DrawOpacityContext(uint64_t hdc, float x, float y, const TTovikPosition* clip) {
    DrawLayers(hdc, x, y, clip, *LayerBoxes(true));
}

std::shared_ptr<const std::vector<TTovikLayerBox>> TTovikRenderItem::LayerBoxes(bool group) const {
    // The positioned boxes inside an opacity group are stacked by its nearest positioned ancestor
    // (or the root); the group takes those that lie inside it.
    const TTovikRenderItem* stack = this;
    if (group) {
        stack = ParentItem();
        while (stack != nullptr && stack->Parent != nullptr && stack->Css().Position == epStatic)
            stack = stack->ParentItem();
    }
    const std::vector<TTovikRenderItem*>* boxes = stack != nullptr ? stack->PositionedBoxes.get() : nullptr;
    if (boxes == nullptr || boxes->empty())
        return NoLayerBoxes();
    const uint64_t generation = TovikPaintedAreasGeneration();
    if (!m_layerBoxes)
        m_layerBoxes = std::make_unique<TTovikLayerBoxes>();
    TTovikLayerBoxes& layers = *m_layerBoxes;
    if (layers.Boxes == nullptr || layers.Generation != generation || layers.Group != group ||
        layers.Source != boxes->size()) {
        layers.Generation = generation;
        layers.Group = group;
        layers.Source = boxes->size();
        // A new list: a walk under way keeps the one it took.
        auto list = std::make_shared<std::vector<TTovikLayerBox>>();
        list->reserve(boxes->size());
        for (TTovikRenderItem* box : *boxes) {
            if (group) {
                const TTovikRenderNode* node = box->Parent;
                while (node != nullptr && node != this && node != stack)
                    node = node->Parent;
                if (node != this)
                    continue;
            }
            list->push_back({box->Css().GetZIndex(), box, AreaInContent(*box)});
        }
        // RenderPositioned leaves the list in this order; one not laid out yet is sorted here.
        const auto byZIndex = [](const TTovikLayerBox& a, const TTovikLayerBox& b) { return a.ZIndex < b.ZIndex; };
        if (!std::is_sorted(list->begin(), list->end(), byZIndex))
            std::stable_sort(list->begin(), list->end(), byZIndex);
        layers.Boxes = std::move(list);
    }
    return layers.Boxes;
}

TTovikArea TTovikRenderItem::AreaInContent(const TTovikRenderItem& box) const {
    // The box's area moved from its parent's frame up the chain of position parents into this
    // box's content frame (as hit testing and painting walk down, each box's position less its
    // scroll offset). A transform on the way may take it anywhere, and so may a chain that never
    // meets this box.
    TTovikArea area = box.PaintedArea();
    if (area.IsEmpty())
        return area;
    for (const TTovikRenderNode* node = box.PositionParent(); node != this; node = node->PositionParent()) {
        if (node == nullptr)
            return kUnboundedArea;
        const auto* item = static_cast<const TTovikRenderItem*>(node);
        if (item->Css().HasTransform())
            return kUnboundedArea;
        const TTovikPointF scroll = item->ScrollOffset();
        area = area.Moved(item->Pos.X - scroll.X, item->Pos.Y - scroll.Y);
    }
    if (IsUnbounded(area))
        return kUnboundedArea;
    // Sums taken in another order than the walks' may round apart at an edge: a pixel more all
    // round keeps every point the walk could find.
    return {area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1};
}

void TTovikRenderItem::DrawLayers(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                  const std::vector<TTovikLayerBox>& boxes) {
    // Each z-index's walk goes only to its boxes.
    TRouteScope route;
    auto run = boxes.begin();
    const auto drawRun = [&] {
        const auto end = ZIndexRunEnd(run, boxes.end());
        route.Follow(*this, run, end);
        DrawChildren(hdc, x, y, clip, dpPositionedBoxes, run->ZIndex);
        route.Leave();
        run = end;
    };
    while (run != boxes.end() && run->ZIndex < 0)
        drawRun();
    if (!IsTableRowPart(*this))
        for (const TTovikDrawPhase phase : {dpBlockBoxes, dpFloatBoxes, dpInlineBoxes})
            DrawChildren(hdc, x, y, clip, phase, 0);
    while (run != boxes.end())
        drawRun();
}

void TTovikRenderItem::DrawChildren(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikDrawPhase phase,
                                    int32_t zIndex) {
    TTovikContainer* container = GetContainer();
    if (container == nullptr)
        return;
    const TTovikCssProperties& css = Css();
    const TTovikPointF offset = ChildFrameOffset(*this);
    const float ox = x + offset.X;
    const float oy = y + offset.Y;

    // (Overflow does not apply to table rows and row groups.)
    const bool clipped =
        (css.Overflow != ovVisible || css.OverflowX != ovVisible) && css.Display != tdInline && !IsTableRowPart(*this);
    const bool deferClip = clipped && phase == dpPositionedBoxes && Parent != nullptr;
    if (clipped) {
        TTovikPosition rect{x + Pos.X - Paddings.Left, y + Pos.Y - Paddings.Top, Pos.Width + Paddings.Width(),
                            Pos.Height + Paddings.Height()};
        TTovikBorderRadiuses radii{};
        if (css.Overflow == ovVisible) {
            // Only overflow-x clips: the clip cuts at the sides and reaches far above and below.
            rect.Y -= kUnclippedReach;
            rect.Height += 2 * kUnclippedReach;
        } else {
            radii = css.Borders().Radius.CalcPercents(rect.Width + Borders.Width(), rect.Height + Borders.Height());
            radii.SubMargins(Borders);
        }
        if (deferClip)
            g_deferredClips.push_back({rect, radii, ContainsAbsolute(*this)});
        else
            container->SetClip(rect, radii);
    }

    // A child that paints nothing within the clip is passed over in every phase.
    const float top = clip != nullptr ? clip->Y - oy : -kAnywhere;
    const float bottom = clip != nullptr ? clip->Bottom() - oy : kAnywhere;
    const auto paint = [&](TTovikRenderItem& child) {
        ++g_walkVisits;
        DrawChild(*container, hdc, ox, oy, clip, phase, zIndex, child);
    };
    if (const std::vector<TTovikRenderItem*>* route = RouteChildren(*this, phase)) {
        for (TTovikRenderItem* child : *route)
            paint(*child);
    } else {
        VisitChildrenInRows(
            top, bottom, false,
            [&](std::size_t i) {
                paint(*ChildItem(i));
                return true;
            });
    }

    if (deferClip)
        g_deferredClips.pop_back();
    else if (clipped)
        container->DelClip();
    if (phase == dpInlineBoxes && ScrollView)
        DrawScrollbars(hdc, *container, {x + Pos.X, y + Pos.Y, Pos.Width, Pos.Height});
}

void TTovikRenderItem::DrawChild(TTovikContainer& container, uint64_t hdc, float ox, float oy,
                                 const TTovikPosition* clip, TTovikDrawPhase phase, int32_t zIndex,
                                 TTovikRenderItem& child) {
    if (child.IsSkipped() || (clip != nullptr && !child.PaintedArea().Moved(ox, oy).Meets(*clip)))
        return;
    const TTovikCssProperties& childCss = child.Css();
    // A sticky box is shifted while its layer paints; the shift stays for hit testing.
    float dx = 0;
    float dy = 0;
    // (A table's rows, row groups and columns hold no place of their own to move: the table paints
    // their backgrounds and their cells where the cells lie.)
    if (childCss.Position == epSticky && phase == dpPositionedBoxes &&
        (childCss.Display == tdTableCell || !TovikIsTableInternal(childCss.Display))) {
        child.ComputeStickyShift(container, ox, oy, dx, dy);
        child.StickyShiftX = dx;
        child.StickyShiftY = dy;
        child.Pos.X += dx;
        child.Pos.Y += dy;
    }
    // The deferred clips: those that hold the box set around a positioned box painted here
    // whole, all of them around a transform, and put aside while the box or the transform is
    // walked.
    const bool paintedWhole = phase == dpPositionedBoxes && child.Positioned && childCss.GetZIndex() == zIndex;
    const bool takesDeferred = phase == dpPositionedBoxes && (paintedWhole || childCss.HasTransform());
    const auto holds = [&](const TDeferredClip& deferredClip) {
        if (!paintedWhole || (childCss.Position != epAbsolute && childCss.Position != epFixed))
            return true;
        return childCss.Position == epAbsolute && deferredClip.HoldsAbsolute;
    };
    std::vector<TDeferredClip> deferred;
    std::size_t setClips = 0;
    if (takesDeferred) {
        deferred.swap(g_deferredClips);
        for (const TDeferredClip& deferredClip : deferred)
            if (holds(deferredClip)) {
                container.SetClip(deferredClip.Rect, deferredClip.Radii);
                ++setClips;
            }
    }
    bool degenerate = false;
    bool applied = false;
    const TTovikPosition* childClip = clip;
    TTovikPosition transformedClip{};
    if (childCss.HasTransform()) {
        TTovikMatrix m{};
        const bool fixed = IsFixed(child);
        const bool built = child.BuildTransformMatrix(fixed ? 0 : ox, fixed ? 0 : oy, m);
        degenerate = built && IsDegenerateMatrix(m);
        applied = built && !degenerate && container.SupportsTransform();
        if (applied) {
            container.SaveState();
            container.ConcatMatrix(m);
            // The child and its content compare their boxes with the clip in their own frame.
            if (clip != nullptr)
                childClip = InverseClip(m, *clip, transformedClip) ? &transformedClip : nullptr;
        }
    }
    if (!degenerate)
        PaintChild(container, hdc, ox, oy, childClip, phase, zIndex, child);
    if (applied)
        container.RestoreState();
    if (takesDeferred) {
        for (std::size_t k = 0; k < setClips; ++k)
            container.DelClip();
        g_deferredClips.swap(deferred);
    }
    child.Pos.X -= dx;
    child.Pos.Y -= dy;
}

void TTovikRenderItem::ComputeStickyShift(TTovikContainer& container, float x, float y, float& dx, float& dy) const {
    dx = 0;
    dy = 0;
    // The box in whose content box Pos lies: the parent, or a cell's table, which is the cell's
    // containing block too.
    const auto* parent = static_cast<const TTovikRenderItem*>(PositionParent());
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
    if (Parent == nullptr)
        g_escapingBoxes = ebAnyBox;
    if (TTovikElement* hit = GetLayerByPoint(x, y, clientX, clientY, *LayerBoxes(false), filter, data))
        return hit;
    const bool fixed = IsFixed(*this);
    if (!IsTableRowPart(*this) && IsPointInside(fixed ? clientX : x, fixed ? clientY : y) &&
        Accepts(filter, data, this))
        return Element;
    return nullptr;
}

TTovikElement* TTovikRenderItem::GetLayerByPoint(float x, float y, float clientX, float clientY,
                                                 const std::vector<TTovikLayerBox>& boxes, TTovikRenderFilter filter,
                                                 void* data) const {
    // The layers of DrawLayers from the top down: each z-index's walk goes only to those of its
    // boxes whose area holds the point, and a z-index without one is passed over, so that a query
    // reads the list once and walks down to the few boxes under the point.
    TRouteScope route;
    const TTovikPointF offset = ChildFrameOffset(*this);
    const float lx = x - offset.X;
    const float ly = y - offset.Y;
    std::vector<TTovikLayerBox> candidates;
    auto run = boxes.end();
    const auto queryRun = [&]() -> TTovikElement* {
        const int32_t z = std::prev(run)->ZIndex;
        candidates.clear();
        for (; run != boxes.begin() && std::prev(run)->ZIndex == z; --run)
            if (std::prev(run)->Area.Holds(lx, ly))
                candidates.push_back(*std::prev(run));
        if (candidates.empty())
            return nullptr;
        // The route takes the boxes in tree order.
        std::reverse(candidates.begin(), candidates.end());
        route.Follow(*this, candidates.begin(), candidates.end());
        TTovikElement* hit = GetChildByPoint(x, y, clientX, clientY, dpPositionedBoxes, z, filter, data);
        route.Leave();
        return hit;
    };
    while (run != boxes.begin() && std::prev(run)->ZIndex >= 0)
        if (TTovikElement* hit = queryRun())
            return hit;
    if (!IsTableRowPart(*this))
        for (const TTovikDrawPhase phase : {dpInlineBoxes, dpFloatBoxes, dpBlockBoxes})
            if (TTovikElement* hit = GetChildByPoint(x, y, clientX, clientY, phase, 0, filter, data))
                return hit;
    while (run != boxes.begin())
        if (TTovikElement* hit = queryRun())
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
    // Outside the clip only absolute and fixed boxes whose containing block lies outside this box
    // can hold the point (see g_deferredClips).
    const TEscapingBoxes escaping = g_escapingBoxes;
    if (!IsTableRowPart(*this) && IsPointClipped(x, y)) {
        if (phase != dpPositionedBoxes || Parent == nullptr)
            return nullptr;
        g_escapingBoxes = std::max(escaping, ContainsAbsolute(*this) ? ebFixed : ebAbsoluteAndFixed);
    }
    const TTovikPointF offset = ChildFrameOffset(*this);
    const float lx = x - offset.X;
    const float ly = y - offset.Y;
    TTovikElement* result = nullptr;
    const auto query = [&](const TTovikRenderItem* child) {
        ++g_walkVisits;
        // Nothing of a child whose painted area misses the point can be hit.
        if (!child->IsSkipped() && !IsTextRun(*child) && child->PaintedArea().Holds(lx, ly) &&
            !child->HasDegenerateTransform())
            result = ChildByPoint(child, lx, ly, clientX, clientY, phase, zIndex, filter, data);
        return result == nullptr;
    };
    if (const std::vector<TTovikRenderItem*>* route = RouteChildren(*this, phase))
        for (auto child = route->rbegin(); child != route->rend() && query(*child);)
            ++child;
    else
        VisitChildrenInRows(ly, ly, true, [&](std::size_t i) { return query(ChildItem(i)); });
    g_escapingBoxes = escaping;
    return result;
}

TTovikElement* TTovikRenderItem::ChildByPoint(const TTovikRenderItem* child, float lx, float ly, float clientX,
                                              float clientY, TTovikDrawPhase phase, int32_t zIndex,
                                              TTovikRenderFilter filter, void* data) const {
    float px = lx;
    float py = ly;
    ChildPoint(*child, false, px, py);
    const auto itself = [&](float qx, float qy) -> TTovikElement* {
        return !IsTableRowPart(*child) && child->IsPointInside(qx, qy) && Accepts(filter, data, child) ? child->Element
                                                                                                       : nullptr;
    };
    if (IsOpacityGroup(*child)) {
        // Painted whole among the blocks, positioned boxes inside included: hit the same way.
        if (phase != dpBlockBoxes)
            return nullptr;
        if (TTovikElement* hit =
                child->GetLayerByPoint(px, py, clientX, clientY, *child->LayerBoxes(true), filter, data))
            return hit;
        return itself(px, py);
    }
    const bool inlineLevel = IsInlineLevel(*child);
    const bool floated = IsFloated(*child);
    const bool registered = child->Positioned;
    if (phase == dpBlockBoxes && !inlineLevel && !floated && !registered) {
        if (TTovikElement* hit = child->GetChildByPoint(px, py, clientX, clientY, phase, zIndex, filter, data))
            return hit;
        return itself(px, py);
    }
    if ((phase == dpFloatBoxes && floated && !registered) ||
        (phase == dpInlineBoxes && inlineLevel && !floated && !registered)) {
        if (TTovikElement* hit = child->GetElementByPoint(filter, data, px, py, clientX, clientY))
            return hit;
        return itself(px, py);
    }
    if (phase == dpPositionedBoxes && registered && child->Css().GetZIndex() == zIndex) {
        if (!Escapes(child->Css()))
            return nullptr;
        // A fixed box lies in the viewport: it is asked at the client point, taken through its
        // transform as it is painted, and that point is the client point within it.
        const bool fixed = IsFixed(*child);
        float qx = fixed ? clientX : px;
        float qy = fixed ? clientY : py;
        if (fixed && child->Css().HasTransform())
            child->MapPointInverse(qx, qy);
        // The box is a stacking context of its own: clips met above it no longer count.
        const TEscapingBoxes escaping = g_escapingBoxes;
        g_escapingBoxes = ebAnyBox;
        TTovikElement* hit = child->GetElementByPoint(filter, data, qx, qy, fixed ? qx : clientX, fixed ? qy : clientY);
        g_escapingBoxes = escaping;
        return hit != nullptr ? hit : itself(qx, qy);
    }
    // A transform contains the absolute boxes inside it, so the clips met above it count there.
    const bool enter = phase == dpPositionedBoxes ? !(g_escapingBoxes != ebAnyBox && child->Css().HasTransform())
                                                  : !floated && !IsAtomicInline(*child);
    if (registered || !enter)
        return nullptr;
    TTovikElement* hit = child->GetChildByPoint(px, py, clientX, clientY, phase, zIndex, filter, data);
    return hit != nullptr && Accepts(filter, data, child) ? hit : nullptr;
}

TTovikElement* TTovikRenderItem::GetTextByPoint(float x, float y) const {
    if (IsSkipped() || IsPointClipped(x, y))
        return nullptr;
    const float lx = x - Pos.X + ScrollOffset().X;
    const float ly = y - Pos.Y + ScrollOffset().Y;
    TTovikElement* result = nullptr;
    VisitChildrenInRows(ly, ly, true, [&](std::size_t i) {
        const TTovikRenderItem* child = ChildItem(i);
        if (child->IsSkipped() || !child->PaintedArea().Holds(lx, ly) || child->HasDegenerateTransform())
            return true;
        float px = lx;
        float py = ly;
        ChildPoint(*child, true, px, py);
        if (IsTextRun(*child)) {
            if (child->IsPointInside(px, py)) {
                result = child->Element;
                return false;
            }
        } else if (TTovikElement* hit = child->GetTextByPoint(px, py)) {
            result = hit;
            return false;
        }
        return true;
    });
    return result;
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

uint64_t TovikPaintWalkVisits() {
    return g_walkVisits;
}
