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
    TovikRenderBlockContextClass = MakeBlockContext;
}

void FinalizeRenderBlockContext() {
    TovikRenderBlockContextClass = nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderBlockContext::Clone() const {
    return std::make_unique<TTovikRenderBlockContext>(Element);
}

std::string_view TTovikRenderBlockContext::DumpKind() const {
    return "bfc";
}

float TTovikRenderBlockContext::_RenderContent(float x, float y, bool secondPass,
                                               const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    float childTop = 0;
    float contentWidth = 0;
    bool isFirst = true;
    float lastMargin = 0;
    TTovikRenderItem* lastChild = nullptr;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        const TTovikCssProperties& css = child->Css();
        const bool absolute = TovikIsAbsoluteOrFixed(css);
        if (secondPass && absolute)
            continue;
        if (css.Float != efNone && !absolute) {
            contentWidth = std::max(contentWidth, PlaceFloat(child, childTop, cb, fmt));
            continue;
        }
        if (css.Display == tdNone)
            continue;
        if (absolute) {
            PlaceAtStaticPosition(child, 0, childTop, cb, fmt);
            continue;
        }

        child->CalcOutlines(cb.Width.Value);
        const bool collapsesThroughTop = isFirst && CollapseTopMargin();
        if (css.Clear != ecNone && !collapsesThroughTop) {
            // Clearance only where the border edge, after the margins collapsed, would still lie
            // above the floats it clears, and only enough to bring it to their bottom.
            const float border = childTop - CollapseShift(lastMargin, child->Margins.Top) + child->Margins.Top;
            const float cleared = fmt->GetClearedTop(css.Clear, css.Float, border);
            if (cleared > border)
                childTop += cleared - border;
        } else {
            childTop = fmt->GetClearedTop(css.Clear, css.Float, childTop);
        }
        float childX = 0;
        float childWidth = cb.RenderWidth.Value;
        float lineRight = childWidth;
        float topMargin = Margins.Top;
        const bool avoidsFloats = AvoidsFloats(child);
        if (avoidsFloats) {
            float l = 0;
            float r = 0;
            fmt->GetLineLeftRight(childTop, childWidth, l, r);
            if (l != 0)
                childX = l - child->Margins.Left;
            if (r != cb.RenderWidth.Value)
                lineRight = r + child->Margins.Right;
            if (css.Width.IsPredefined())
                childWidth = lineRight - l;
        }
        const float savedTop = childTop;
        const float m0 = child->Margins.Top;
        if (collapsesThroughTop) {
            // The first child's top margin moves out through this box's top edge.
            if (m0 > 0) {
                childTop -= m0;
                topMargin = std::max(topMargin, m0);
            }
        } else {
            // Adjacent margins collapse (CSS 2.1 section 8.3.1).
            childTop -= CollapseShift(lastMargin, m0);
        }

        // A table of auto width narrower than the room is laid out again at its own width, so the
        // first layout only measures it; a table as wide as the room is laid out again only when a
        // box inside answered from memory, and keeps the first layout otherwise.
        const bool shrinks = css.Display == tdTable && css.Width.IsPredefined();
        const uint64_t answers = TTovikLayoutPass::Answers();
        float w = child->Render(childX, childTop, cb.NewWidth(childWidth, shrinks ? kMeasure : 0), fmt, false);
        if (shrinks && w < childWidth)
            w = child->Render(childX, childTop, cb.NewWidth(w, 0), fmt, false);
        else if (shrinks && TTovikLayoutPass::Answers() != answers)
            w = child->Render(childX, childTop, cb.NewWidth(childWidth, 0), fmt, false);

        // The child's top margin may have grown by its own first child's.
        const float m1 = child->Margins.Top;
        if (m1 > m0) {
            if (!isFirst) {
                const float shift = CollapseShift(lastMargin, m1) - CollapseShift(lastMargin, m0);
                if (shift > 0) {
                    child->Pos.Y -= shift;
                    childTop -= shift;
                }
            } else if (CollapseTopMargin()) {
                child->Pos.Y -= m1 - m0;
                childTop -= m1 - m0;
                topMargin = std::max(topMargin, m1);
            }
        }

        if (avoidsFloats && child->MarginBoxRight() > lineRight) {
            // It does not fit beside the floats: down to the first band wide enough.
            const float width = child->MarginBoxWidth();
            const float newTop = fmt->FindNextLineTop(childTop, width, width);
            if (newTop != childTop) {
                childTop = newTop;
                float l = 0;
                float r = 0;
                fmt->GetLineLeftRight(childTop, width, l, r);
                child->Pos.X = l + child->ContentOffsetLeft();
                child->Pos.Y = childTop + child->ContentOffsetTop();
                childTop -= m1;
                if (isFirst && CollapseTopMargin())
                    topMargin = Margins.Top;
            }
        }

        if (avoidsFloats)
            childTop += KeepClearOfFloatsBelowTop(child, cb.RenderWidth.Value, fmt);

        const float autoLeft = child->CalcAutoMargins(childWidth);
        if (autoLeft != 0)
            child->Pos.X += autoLeft;
        contentWidth = std::max(contentWidth, w);
        Margins.Top = topMargin;

        const bool empty = child->Pos.Height == 0 && child->Paddings.Top == 0 && child->Paddings.Bottom == 0 &&
                           child->Borders.Top == 0 && child->Borders.Bottom == 0;
        if (empty) {
            // Margins collapse through an empty box; it does not advance the flow.
            childTop = savedTop;
            lastMargin = std::max({lastMargin, child->Margins.Top, child->Margins.Bottom});
        } else {
            childTop += child->MarginBoxHeight();
            lastMargin = child->Margins.Bottom;
            lastChild = child;
            isFirst = false;
        }
        if (css.Position == epRelative)
            child->ApplyRelativeShift(cb);
    }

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
    return contentWidth;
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
