#include "Tovik.RenderBlockContext.h"

#include "Tovik.Element.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;

// Boxes that keep clear of floats as a whole rather than flowing their lines around them.
bool AvoidsFloats(const TTovikRenderItem* box) {
    const TTovikElement* element = box->Element;
    return element != nullptr &&
           (element->IsReplaced() || element->IsBlockFormattingContext() || element->Css().Display == tdTable);
}

// What the floats leave free beside a box from top down over height (the line at top when the
// height is 0): the furthest right edge of the left floats and the nearest left edge of the right
// ones, defRight where none is.
void RoomBesideFloats(TTovikFormattingContext* fmt, float top, float height, float defRight, float& left,
                      float& right) {
    if (height > 0)
        fmt->GetBandLeftRight(top, height, defRight, left, right);
    else
        fmt->GetLineLeftRight(top, defRight, left, right);
}

// Where a box that keeps clear of floats starts its border box in the room from left to right that
// the floats leave in a line width wide: at the floats' edge, or its own margin from the line's
// start where no float is; its auto margins (CSS 2.1 §10.3.3) share the room.
float BorderLeftInRoom(TTovikRenderItem* box, float left, float right) {
    const float autoLeft = box->CalcAutoMargins(right - left);
    if (autoLeft != 0)
        return left + autoLeft;
    return left != 0 ? left : box->Margins.Left;
}

// Whether the border box of a box fits in the room from left to right that the floats leave in a
// line width wide: its margins may lie over the floats, but not outside the line.
bool FitsInRoom(const TTovikRenderItem* box, float left, float right, float width) {
    const TTovikCssProperties& css = box->Css();
    const float start = left != 0 || css.Margins.Left.IsPredefined() ? left : box->Margins.Left;
    const float end = right != width || css.Margins.Right.IsPredefined() ? right : width - box->Margins.Right;
    return start + box->Pos.Width + box->Paddings.Width() + box->Borders.Width() <= end + 0.5f;
}

std::unique_ptr<TTovikRenderBlock> MakeBlockContext(TTovikElement* element) {
    return std::make_unique<TTovikRenderBlockContext>(element);
}

// The first (last) child that takes part in the flow's baselines.
const TTovikRenderItem* BaselineChild(const TTovikRenderItem& box, bool last) {
    const std::size_t count = box.ChildCount();
    for (std::size_t n = 0; n < count; ++n) {
        const TTovikRenderItem* child = box.ChildItem(last ? count - 1 - n : n);
        if (child->Css().Display != tdNone && !TovikIsAbsoluteOrFixed(child->Css()))
            return child;
    }
    return nullptr;
}

// The last in-flow child with a line box in its flow; floats and positioned boxes are out of flow.
const TTovikRenderItem* LastLineChild(const TTovikRenderItem& box) {
    for (std::size_t n = box.ChildCount(); n > 0; --n) {
        const TTovikRenderItem* child = box.ChildItem(n - 1);
        const TTovikCssProperties& css = child->Css();
        if (css.Display != tdNone && !TovikIsAbsoluteOrFixed(css) && css.Float == efNone && child->HasLine())
            return child;
    }
    return nullptr;
}

} // namespace

void InitRenderBlockContext() {
    g_tovikRenderBlockContextClass = MakeBlockContext;
}

void FinalizeRenderBlockContext() {
    g_tovikRenderBlockContextClass = nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderBlockContext::Clone() const {
    return std::make_unique<TTovikRenderBlockContext>(Element);
}

std::string_view TTovikRenderBlockContext::DumpKind() const {
    return "bfc";
}

// The flow of the children, from one in-flow child to the next.
struct TTovikRenderBlockContext::TFlowPass {
    // Where the run of adjoining margins now pending starts: the content top, the bottom border edge
    // of the last child with a height, padding or border, or the top of the margins of an empty
    // child with clearance.
    float Edge = 0;
    // The run of adjoining margins below Edge; they collapse into their largest positive margin
    // plus their most negative one (CSS 2.1 §8.3.1).
    float RunPositive = 0;
    float RunNegative = 0;
    // The run holds the margins of an empty child with clearance: it stays inside this box and
    // does not collapse through its bottom (§8.3.1).
    bool RunHeld = false;
    // This box's top margin collapses with its first child's (CollapseTopMargin).
    bool TopCollapses = false;
    // The run still adjoins this box's top edge: no child with a height, padding or border, and
    // no clearance, has come yet.
    bool IsFirst = true;
    // The widest answer of a child's layout.
    float ContentWidth = 0;
    // The last child with a height, padding or border.
    TTovikRenderItem* LastChild = nullptr;

    // The run's margins leave through this box's top edge into its top margin; only a negative
    // part stays inside.
    bool ThroughTop() const { return IsFirst && TopCollapses; }
    void Join(float margin) {
        RunPositive = std::max(RunPositive, margin);
        RunNegative = std::min(RunNegative, margin);
    }
    // Where the run ends: where the next box's border edge goes when it brings no margin of its own
    // (and where a float or an absolute box placed now starts).
    float RunEnd() const { return Edge + (ThroughTop() ? 0 : RunPositive) + RunNegative; }
    // Where a box's top border edge goes when its top margin joins the run.
    float BorderTopWith(float margin) const {
        return Edge + (ThroughTop() ? 0 : std::max(RunPositive, margin)) + std::min(RunNegative, margin);
    }
};

// One in-flow child as PlaceInFlow places it.
struct TTovikRenderBlockContext::TFlowChild {
    TTovikRenderItem* Box;
    // The child keeps clear of floats as a whole (AvoidsFloats).
    bool AvoidsFloats = false;
    // Where the child is laid out, at what width, and the right limit of the floats beside it.
    float X = 0;
    float Width = 0;
    float LineRight = 0;
    // This box's top margin before the child, and as the child leaves it.
    float TopMarginBefore = 0;
    float TopMargin = 0;
    // The child's top margin before and after its layout, which may grow it by its own first
    // child's.
    float M0 = 0;
    float M1 = 0;
    // The child's top border edge: where its layout put it, and where it belongs.
    float LaidOutTop = 0;
    float BorderTop = 0;
    // The child has clearance, or moved below floats it could not fit beside: its border edge is
    // at ClearedTop, and its top margin collapses neither with the margins above it nor through
    // this box's top.
    bool Cleared = false;
    float ClearedTop = 0;
    // The answer of the child's layout.
    float W = 0;
};

float TTovikRenderBlockContext::_RenderContent(float x, float y, bool secondPass,
                                               const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TFlowPass pass;
    pass.TopCollapses = CollapseTopMargin();
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        const TTovikCssProperties& css = child->Css();
        const bool absolute = TovikIsAbsoluteOrFixed(css);
        if (secondPass && absolute)
            continue;
        if (css.Float != efNone && !absolute) {
            pass.ContentWidth = std::max(pass.ContentWidth, PlaceFloat(child, pass.RunEnd(), cb, fmt));
            continue;
        }
        if (css.Display == tdNone)
            continue;
        if (absolute) {
            PlaceAtStaticPosition(child, 0, pass.RunEnd(), cb, fmt);
            continue;
        }
        PlaceInFlow(pass, child, cb, fmt);
    }
    SizeFromFlow(pass, cb);
    return pass.ContentWidth;
}

// Places one in-flow child below the ones before it: the collapse of its top margin with the
// margins above it, clearance, the room beside the floats, its layout, its auto horizontal margins
// (CSS 2.1 §10.3.3), and the flow's advance past it.
void TTovikRenderBlockContext::PlaceInFlow(TFlowPass& pass, TTovikRenderItem* child,
                                           const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TFlowChild flow{child};
    child->CalcOutlines(cb.Width.Value);
    flow.TopMarginBefore = flow.TopMargin = Margins.Top;
    flow.M0 = child->Margins.Top;
    flow.BorderTop = pass.BorderTopWith(flow.M0);
    ApplyClearance(flow, fmt);
    if (pass.ThroughTop() && !flow.Cleared)
        flow.TopMargin = std::max(flow.TopMargin, flow.M0);
    FindRoomBesideFloats(flow, cb, fmt);

    LayOutChild(flow, cb, fmt);
    SettleTopMargin(pass, flow, fmt);
    if (flow.AvoidsFloats) {
        KeepClearOfFloats(flow, cb, fmt);
    } else {
        const float autoLeft = child->CalcAutoMargins(flow.Width);
        if (autoLeft != 0)
            child->Pos.X += autoLeft;
    }
    pass.ContentWidth = std::max(pass.ContentWidth, flow.W);
    AdvancePast(pass, flow);
    Margins.Top = flow.TopMargin;
    child->ApplyRelativeShift(cb);
}

// The clear property (CSS 2.1 §9.5.2): the child has clearance where its border edge, its top
// margin collapsed with the margins above it, would still lie above the bottom of the floats it
// clears; clearance brings the border edge to that bottom.
void TTovikRenderBlockContext::ApplyClearance(TFlowChild& flow, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = flow.Box->Css();
    if (css.Clear == ecNone)
        return;
    const float cleared = fmt->GetClearedTop(css.Clear, css.Float, flow.BorderTop);
    if (cleared > flow.BorderTop) {
        flow.Cleared = true;
        flow.ClearedTop = flow.BorderTop = cleared;
    }
}

// The room the child is laid out in: the whole width, or for a box that must not overlap the floats
// (a replaced element, a table or a new block formatting context, CSS 2.1 §9.5) the room beside
// them at its top border edge, where a child of auto width fills that room.
void TTovikRenderBlockContext::FindRoomBesideFloats(TFlowChild& flow, const TTovikContainingBlockContext& cb,
                                                    TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    flow.X = 0;
    flow.Width = cb.RenderWidth.Value;
    flow.LineRight = flow.Width;
    flow.AvoidsFloats = AvoidsFloats(child);
    if (flow.AvoidsFloats) {
        float l = 0;
        float r = 0;
        fmt->GetLineLeftRight(flow.BorderTop, flow.Width, l, r);
        if (l != 0)
            flow.X = l - child->Margins.Left;
        if (r != cb.RenderWidth.Value)
            flow.LineRight = r + child->Margins.Right;
        if (child->Css().Width.IsPredefined())
            flow.Width = flow.LineRight - l;
    }
}

// Lays the child out with its border edge at flow.BorderTop. A table of auto width narrower than
// the room is laid out again at its own width, so the first layout only measures it; a table as
// wide as the room is laid out again only when a box inside answered from memory, and keeps the
// first layout otherwise.
void TTovikRenderBlockContext::LayOutChild(TFlowChild& flow, const TTovikContainingBlockContext& cb,
                                           TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    const TTovikCssProperties& css = child->Css();
    const bool shrinks = css.Display == tdTable && css.Width.IsPredefined();
    const uint64_t answers = TTovikLayoutPass::Answers();
    flow.LaidOutTop = flow.BorderTop;
    const float childTop = flow.BorderTop - flow.M0;
    float w = child->Render(flow.X, childTop, cb.NewWidth(flow.Width, shrinks ? kMeasure : 0), fmt, false);
    if (shrinks && w < flow.Width)
        w = child->Render(flow.X, childTop, cb.NewWidth(w, 0), fmt, false);
    else if (shrinks && TTovikLayoutPass::Answers() != answers)
        w = child->Render(flow.X, childTop, cb.NewWidth(flow.Width, 0), fmt, false);
    flow.W = w;
}

// The child's top margin may have grown by its own first child's (CSS 2.1 §8.3.1): it joins the
// run, or leaves through this box's top, again, and a margin grown past the floats the child
// clears ends its clearance (§9.5.2 places a cleared box as if it had none first). The child moves
// to where its border edge belongs, and the floats placed inside it follow.
void TTovikRenderBlockContext::SettleTopMargin(const TFlowPass& pass, TFlowChild& flow, TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    flow.M1 = child->Margins.Top;
    if (flow.M1 != flow.M0) {
        const float top = pass.BorderTopWith(flow.M1);
        if (flow.Cleared && top >= flow.ClearedTop)
            flow.Cleared = false;
        if (flow.Cleared)
            flow.BorderTop = flow.ClearedTop;
        else
            flow.BorderTop = top;
        if (pass.ThroughTop() && !flow.Cleared)
            flow.TopMargin = std::max(flow.TopMargin, flow.M1);
    }
    child->Pos.Y += flow.BorderTop - (child->Pos.Y - child->Paddings.Top - child->Borders.Top);
    MoveFloatsInside(child, flow.BorderTop - flow.LaidOutTop, fmt);
}

// The floats a child placed in this box's formatting context while it lay with its border edge dy
// higher move with it.
void TTovikRenderBlockContext::MoveFloatsInside(TTovikRenderItem* child, float dy, TTovikFormattingContext* fmt) {
    if (dy != 0 && fmt != nullptr && !(child->Element != nullptr && child->Element->IsBlockFormattingContext()))
        fmt->UpdateFloats(dy, child);
}

// A box that keeps clear of floats (CSS 2.1 §9.5) lies beside them over its whole border box: it
// stays beside the floats at its top when they leave it room over its height, and otherwise moves
// down to the first band wide enough, where its top margin no longer collapses through this box's
// top. It is placed anew in the room the floats leave over its height, which its auto margins share.
void TTovikRenderBlockContext::KeepClearOfFloats(TFlowChild& flow, const TTovikContainingBlockContext& cb,
                                                 TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    const float width = cb.RenderWidth.Value;
    const float borderWidth = child->Pos.Width + child->Paddings.Width() + child->Borders.Width();
    const float borderHeight = child->Pos.Height + child->Paddings.Height() + child->Borders.Height();
    float top = flow.BorderTop;
    float left = 0;
    float right = 0;
    RoomBesideFloats(fmt, top, borderHeight, width, left, right);
    while (!FitsInRoom(child, left, right, width)) {
        // The next height where a float starts or ends with room enough, until one leaves room for
        // the margins too or no float is left below.
        const float probe = std::nextafter(top, top + 1);
        const float next = fmt->FindNextLineTop(probe, borderWidth, width, borderHeight);
        if (next <= probe)
            break;
        top = next;
        RoomBesideFloats(fmt, top, borderHeight, width, left, right);
    }
    if (top != flow.BorderTop) {
        child->Pos.Y += top - flow.BorderTop;
        flow.BorderTop = flow.ClearedTop = top;
        flow.Cleared = true;
        flow.TopMargin = flow.TopMarginBefore;
    }
    child->Pos.X = BorderLeftInRoom(child, left, right) + child->Borders.Left + child->Paddings.Left;
}

// The flow moves past the child. An empty child (no height, padding or border) lets the margins
// above it collapse through it with its own two (CSS 2.1 §8.3.1), or, with clearance, starts a run
// of its own margins that stays inside this box; any other child ends the run at its bottom
// border edge and starts the next with its bottom margin.
void TTovikRenderBlockContext::AdvancePast(TFlowPass& pass, TFlowChild& flow) {
    TTovikRenderItem* child = flow.Box;
    const float bottom = child->Margins.Bottom;
    const bool empty = child->Pos.Height == 0 && child->Paddings.Top == 0 && child->Paddings.Bottom == 0 &&
                       child->Borders.Top == 0 && child->Borders.Bottom == 0;
    if (!empty) {
        pass.Edge = child->Pos.Y + child->Pos.Height + child->Paddings.Bottom + child->Borders.Bottom;
        pass.RunPositive = pass.RunNegative = 0;
        pass.Join(bottom);
        pass.RunHeld = false;
        pass.LastChild = child;
        pass.IsFirst = false;
    } else if (flow.Cleared) {
        pass.Edge = flow.BorderTop - flow.M1;
        pass.RunPositive = pass.RunNegative = 0;
        pass.Join(flow.M1);
        pass.Join(bottom);
        pass.RunHeld = true;
        pass.IsFirst = false;
    } else {
        pass.Join(flow.M1);
        pass.Join(bottom);
        if (pass.ThroughTop())
            flow.TopMargin = std::max(flow.TopMargin, pass.RunPositive);
    }
}

// The box's height (CSS 2.1 §10.6.3 for an auto height, and a table cell's height is that of its
// content: the table stretches it), with the margins still pending after the last child collapsing
// through its bottom edge where they may (§8.3.1): their positive part joins its bottom margin, a
// negative part stays and pulls the bottom up.
void TTovikRenderBlockContext::SizeFromFlow(const TFlowPass& pass, const TTovikContainingBlockContext& cb) {
    if (cb.Height.ValueType == cbcAuto || cb.Height.Value <= 0 || Css().Display == tdTableCell) {
        if (CollapseBottomMargin() && !pass.RunHeld) {
            Pos.Height = pass.Edge + pass.RunNegative;
            Margins.Bottom = std::max(Margins.Bottom, pass.RunPositive);
            if (pass.LastChild != nullptr)
                pass.LastChild->Margins.Bottom = 0;
        } else {
            Pos.Height = pass.RunEnd();
        }
    } else {
        Pos.Height = cb.Height.Value;
    }
}

void TTovikRenderBlockContext::_ApplyVerticalAlign() {
    if (ChildCount() == 0)
        return;
    float extent = 0;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikRenderItem* child = ChildItem(i);
        const float bottom = child->Pos.Y + child->MarginBoxHeight();
        extent = i == 0 ? bottom : std::max(extent, bottom);
    }
    if (Pos.Height <= extent)
        return;
    float shift = 0;
    if (Css().VerticalAlign == vaMiddle)
        shift = 0.5f * (Pos.Height - extent);
    else if (Css().VerticalAlign == vaBottom)
        shift = Pos.Height - extent;
    if (shift == 0)
        return;
    for (std::size_t i = 0; i < ChildCount(); ++i)
        ChildItem(i)->YShift(shift);
}

float TTovikRenderBlockContext::_GetFirstBaseline() const {
    if (const TTovikRenderItem* child = BaselineChild(*this, false))
        return ContentOffsetTop() + child->MarginBoxTop() + child->GetFirstBaseline();
    return TTovikRenderItem::_GetFirstBaseline();
}

// The last baseline is that of the last line box in the flow (CSS 2.1 §10.8.1); without one, the
// last child's.
float TTovikRenderBlockContext::_GetLastBaseline() const {
    const TTovikRenderItem* child = LastLineChild(*this);
    if (child == nullptr)
        child = BaselineChild(*this, true);
    if (child != nullptr)
        return ContentOffsetTop() + child->MarginBoxTop() + child->GetLastBaseline();
    return TTovikRenderItem::_GetLastBaseline();
}

bool TTovikRenderBlockContext::_HasLine() const {
    return LastLineChild(*this) != nullptr;
}
