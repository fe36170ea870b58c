#include "Tovik.RenderBlockContext.h"

#include "Tovik.Element.h"

#include <algorithm>

namespace {

constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;

// Boxes that keep clear of floats as a whole rather than flowing their lines around them.
bool AvoidsFloats(const TTovikRenderItem* box) {
    const TTovikElement* element = box->Element;
    return element != nullptr &&
           (element->IsReplaced() || element->IsBlockFormattingContext() || element->Css().Display == tdTable);
}

// How much higher a box's top margin starts when it collapses with the margin above it (the two
// lie one after the other until they collapse): the sum of the two less their collapsed margin,
// which is the largest positive margin plus the most negative one.
float CollapseShift(float above, float top) {
    if (above >= 0 && top >= 0)
        return std::min(above, top);
    if (above <= 0 && top <= 0)
        return std::max(above, top);
    return 0;
}

// A box that keeps clear of floats was placed beside the floats at its top; floats met further
// down its border box narrow the room too (a float below another). The box moves right when it
// fits beside them all, else down to the first band free over its whole height. Answers how far it
// moved down.
float KeepClearOfFloatsBelowTop(TTovikRenderItem* box, float width, TTovikFormattingContext* fmt) {
    const float top = box->Pos.Y - box->Paddings.Top - box->Borders.Top;
    const float left = box->Pos.X - box->Paddings.Left - box->Borders.Left;
    const float borderWidth = box->Pos.Width + box->Paddings.Width() + box->Borders.Width();
    const float borderHeight = box->Pos.Height + box->Paddings.Height() + box->Borders.Height();
    if (borderHeight <= 0)
        return 0;
    float bandLeft = 0;
    float bandRight = 0;
    fmt->GetBandLeftRight(top, borderHeight, width, bandLeft, bandRight);
    float lineLeft = 0;
    float lineRight = 0;
    fmt->GetLineLeftRight(top, width, lineLeft, lineRight);
    // Only a float the line at the top did not meet moves the box.
    if ((bandLeft <= lineLeft && bandRight >= lineRight) || (left >= bandLeft && left + borderWidth <= bandRight))
        return 0;
    if (bandLeft + borderWidth <= bandRight) {
        box->Pos.X += std::max(bandLeft, std::min(left, bandRight - borderWidth)) - left;
        return 0;
    }
    const float newTop = fmt->FindNextLineTop(top, borderWidth, width, borderHeight);
    fmt->GetBandLeftRight(newTop, borderHeight, width, bandLeft, bandRight);
    box->Pos.X += std::max(bandLeft, left) - left;
    box->Pos.Y += newTop - top;
    return newTop - top;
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
    // The top of the next child's margin box, before its margins collapse.
    float ChildTop = 0;
    // The widest answer of a child's layout.
    float ContentWidth = 0;
    // No child with a height, padding or border has been placed yet.
    bool IsFirst = true;
    // The bottom margin of the last child placed (with those of the empty boxes after it).
    float LastMargin = 0;
    // The last child with a height, padding or border.
    TTovikRenderItem* LastChild = nullptr;
};

// One in-flow child as PlaceInFlow places it.
struct TTovikRenderBlockContext::TFlowChild {
    TTovikRenderItem* Box;
    // The child is the first and its top margin moves out through this box's top edge.
    bool CollapsesThroughTop = false;
    // The child keeps clear of floats as a whole (AvoidsFloats).
    bool AvoidsFloats = false;
    // Where the child is laid out, at what width, and the right limit of the floats beside it.
    float X = 0;
    float Width = 0;
    float LineRight = 0;
    // This box's top margin as the child leaves it.
    float TopMargin = 0;
    // The flow's ChildTop before the child's margins collapsed.
    float SavedTop = 0;
    // The child's top margin before and after its layout, which may grow it by its own first
    // child's.
    float M0 = 0;
    float M1 = 0;
    // The answer of the child's layout.
    float W = 0;
};

float TTovikRenderBlockContext::_RenderContent(float x, float y, bool secondPass,
                                               const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TFlowPass pass;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        const TTovikCssProperties& css = child->Css();
        const bool absolute = TovikIsAbsoluteOrFixed(css);
        if (secondPass && absolute)
            continue;
        if (css.Float != efNone && !absolute) {
            pass.ContentWidth = std::max(pass.ContentWidth, PlaceFloat(child, pass.ChildTop, cb, fmt));
            continue;
        }
        if (css.Display == tdNone)
            continue;
        if (absolute) {
            PlaceAtStaticPosition(child, 0, pass.ChildTop, cb, fmt);
            continue;
        }
        PlaceInFlow(pass, child, cb, fmt);
    }
    SizeFromFlow(pass, cb);
    return pass.ContentWidth;
}

// Places one in-flow child below the ones before it: clearance, the room beside the floats, the
// collapse of its top margin with the margin above it, its layout, its auto horizontal margins
// (CSS 2.1 §10.3.3), and the flow's advance past it.
void TTovikRenderBlockContext::PlaceInFlow(TFlowPass& pass, TTovikRenderItem* child,
                                           const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TFlowChild flow{child};
    child->CalcOutlines(cb.Width.Value);
    flow.CollapsesThroughTop = pass.IsFirst && CollapseTopMargin();
    ApplyClearance(pass, flow, fmt);
    FindRoomBesideFloats(pass, flow, cb, fmt);
    flow.SavedTop = pass.ChildTop;
    flow.M0 = child->Margins.Top;
    if (flow.CollapsesThroughTop) {
        // The first child's top margin moves out through this box's top edge.
        if (flow.M0 > 0) {
            pass.ChildTop -= flow.M0;
            flow.TopMargin = std::max(flow.TopMargin, flow.M0);
        }
    } else {
        // Adjacent margins collapse (CSS 2.1 §8.3.1).
        pass.ChildTop -= CollapseShift(pass.LastMargin, flow.M0);
    }

    LayOutChild(pass, flow, cb, fmt);
    CollapseGrownTopMargin(pass, flow);
    if (flow.AvoidsFloats && child->MarginBoxRight() > flow.LineRight)
        MoveBelowFloats(pass, flow, fmt);
    if (flow.AvoidsFloats)
        pass.ChildTop += KeepClearOfFloatsBelowTop(child, cb.RenderWidth.Value, fmt);

    const float autoLeft = child->CalcAutoMargins(flow.Width);
    if (autoLeft != 0)
        child->Pos.X += autoLeft;
    pass.ContentWidth = std::max(pass.ContentWidth, flow.W);
    Margins.Top = flow.TopMargin;

    const bool empty = child->Pos.Height == 0 && child->Paddings.Top == 0 && child->Paddings.Bottom == 0 &&
                       child->Borders.Top == 0 && child->Borders.Bottom == 0;
    if (empty) {
        // Margins collapse through an empty box; it does not advance the flow.
        pass.ChildTop = flow.SavedTop;
        pass.LastMargin = std::max({pass.LastMargin, child->Margins.Top, child->Margins.Bottom});
    } else {
        pass.ChildTop += child->MarginBoxHeight();
        pass.LastMargin = child->Margins.Bottom;
        pass.LastChild = child;
        pass.IsFirst = false;
    }
    if (child->Css().Position == epRelative)
        child->ApplyRelativeShift(cb);
}

// The clear property (CSS 2.1 §9.5.2): clearance only where the child's border edge, after the
// margins collapsed, would still lie above the floats it clears, and only enough to bring it to
// their bottom. A first child whose top margin moves out through this box's top is moved below
// the floats as it stands.
void TTovikRenderBlockContext::ApplyClearance(TFlowPass& pass, const TFlowChild& flow, TTovikFormattingContext* fmt) {
    const TTovikRenderItem* child = flow.Box;
    const TTovikCssProperties& css = child->Css();
    if (css.Clear != ecNone && !flow.CollapsesThroughTop) {
        const float border = pass.ChildTop - CollapseShift(pass.LastMargin, child->Margins.Top) + child->Margins.Top;
        const float cleared = fmt->GetClearedTop(css.Clear, css.Float, border);
        if (cleared > border)
            pass.ChildTop += cleared - border;
    } else {
        pass.ChildTop = fmt->GetClearedTop(css.Clear, css.Float, pass.ChildTop);
    }
}

// The room the child is laid out in: the whole width, or for a box that must not overlap the floats
// (a replaced element, a table or a new block formatting context, CSS 2.1 §9.5) the room beside
// them at its top, where a child of auto width fills that room.
void TTovikRenderBlockContext::FindRoomBesideFloats(const TFlowPass& pass, TFlowChild& flow,
                                                    const TTovikContainingBlockContext& cb,
                                                    TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    flow.X = 0;
    flow.Width = cb.RenderWidth.Value;
    flow.LineRight = flow.Width;
    flow.TopMargin = Margins.Top;
    flow.AvoidsFloats = AvoidsFloats(child);
    if (flow.AvoidsFloats) {
        float l = 0;
        float r = 0;
        fmt->GetLineLeftRight(pass.ChildTop, flow.Width, l, r);
        if (l != 0)
            flow.X = l - child->Margins.Left;
        if (r != cb.RenderWidth.Value)
            flow.LineRight = r + child->Margins.Right;
        if (child->Css().Width.IsPredefined())
            flow.Width = flow.LineRight - l;
    }
}

// Lays the child out. A table of auto width narrower than the room is laid out again at its own
// width, so the first layout only measures it; a table as wide as the room is laid out again only
// when a box inside answered from memory, and keeps the first layout otherwise.
void TTovikRenderBlockContext::LayOutChild(const TFlowPass& pass, TFlowChild& flow,
                                           const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    const TTovikCssProperties& css = child->Css();
    const bool shrinks = css.Display == tdTable && css.Width.IsPredefined();
    const uint64_t answers = TTovikLayoutPass::Answers();
    const float childTop = pass.ChildTop;
    float w = child->Render(flow.X, childTop, cb.NewWidth(flow.Width, shrinks ? kMeasure : 0), fmt, false);
    if (shrinks && w < flow.Width)
        w = child->Render(flow.X, childTop, cb.NewWidth(w, 0), fmt, false);
    else if (shrinks && TTovikLayoutPass::Answers() != answers)
        w = child->Render(flow.X, childTop, cb.NewWidth(flow.Width, 0), fmt, false);
    flow.W = w;
}

// The child's top margin may have grown by its own first child's: it collapses again with the
// margin above it, or moves out through this box's top (CSS 2.1 §8.3.1).
void TTovikRenderBlockContext::CollapseGrownTopMargin(TFlowPass& pass, TFlowChild& flow) {
    TTovikRenderItem* child = flow.Box;
    flow.M1 = child->Margins.Top;
    const float m0 = flow.M0;
    const float m1 = flow.M1;
    if (m1 > m0) {
        if (!pass.IsFirst) {
            const float shift = CollapseShift(pass.LastMargin, m1) - CollapseShift(pass.LastMargin, m0);
            if (shift > 0) {
                child->Pos.Y -= shift;
                pass.ChildTop -= shift;
            }
        } else if (CollapseTopMargin()) {
            child->Pos.Y -= m1 - m0;
            pass.ChildTop -= m1 - m0;
            flow.TopMargin = std::max(flow.TopMargin, m1);
        }
    }
}

// A child that keeps clear of floats and does not fit beside them moves down to the first band
// wide enough (CSS 2.1 §9.5); its top margin then no longer moves out through this box's top.
void TTovikRenderBlockContext::MoveBelowFloats(TFlowPass& pass, TFlowChild& flow, TTovikFormattingContext* fmt) {
    TTovikRenderItem* child = flow.Box;
    const float width = child->MarginBoxWidth();
    const float newTop = fmt->FindNextLineTop(pass.ChildTop, width, width);
    if (newTop != pass.ChildTop) {
        pass.ChildTop = newTop;
        float l = 0;
        float r = 0;
        fmt->GetLineLeftRight(pass.ChildTop, width, l, r);
        child->Pos.X = l + child->ContentOffsetLeft();
        child->Pos.Y = pass.ChildTop + child->ContentOffsetTop();
        pass.ChildTop -= flow.M1;
        if (pass.IsFirst && CollapseTopMargin())
            flow.TopMargin = Margins.Top;
    }
}

// The box's height (CSS 2.1 §10.6.3 for an auto height, and a table cell's height is that of its
// content: the table stretches it), with the last child's bottom margin collapsing through its
// bottom edge where it may (§8.3.1).
void TTovikRenderBlockContext::SizeFromFlow(const TFlowPass& pass, const TTovikContainingBlockContext& cb) {
    const float childTop = pass.ChildTop;
    TTovikRenderItem* lastChild = pass.LastChild;
    const float lastMargin = pass.LastMargin;
    if (cb.Height.ValueType == cbcAuto || cb.Height.Value <= 0 || Css().Display == tdTableCell) {
        Pos.Height = childTop;
        if (CollapseBottomMargin()) {
            // The last child's bottom margin moves out through this box's bottom edge. Only the
            // part childTop counted comes off the height: margins met through empty boxes after
            // the last child were never added.
            Pos.Height -= lastChild != nullptr ? lastChild->Margins.Bottom : 0;
            Margins.Bottom = std::max(Margins.Bottom, lastMargin);
            if (lastChild != nullptr)
                lastChild->Margins.Bottom = 0;
        } else if (lastChild != nullptr || !CollapseTopMargin()) {
            // The margins of empty boxes after the last child (or of empty children alone, in a box
            // whose top does not collapse them either) stay inside the box: the height takes the
            // part of them beyond the last child's bottom margin, which childTop counted.
            Pos.Height += std::max(0.0f, lastMargin - (lastChild != nullptr ? lastChild->Margins.Bottom : 0));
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

float TTovikRenderBlockContext::_GetLastBaseline() const {
    if (const TTovikRenderItem* child = BaselineChild(*this, true))
        return ContentOffsetTop() + child->MarginBoxTop() + child->GetLastBaseline();
    return TTovikRenderItem::_GetLastBaseline();
}
