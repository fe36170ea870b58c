#include "Tovik.RenderBlock.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.HtmlTag.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

TTovikRenderBlockClassRef g_tovikRenderBlockContextClass = nullptr;
TTovikRenderBlockClassRef g_tovikRenderInlineContextClass = nullptr;

namespace {

std::unique_ptr<TTovikRenderNode> MakeBlock(TTovikElement* element) {
    return std::make_unique<TTovikRenderBlock>(element);
}

// A new box of the class the reference names, a plain block box while it is not set.
std::unique_ptr<TTovikRenderBlock> MakeOfClass(TTovikRenderBlockClassRef classRef, TTovikElement* element) {
    return classRef != nullptr ? classRef(element) : std::make_unique<TTovikRenderBlock>(element);
}

// The list's start attribute: an optionally signed decimal integer, 1 for anything else.
int32_t ParseStart(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r\f");
    if (first == std::string_view::npos)
        return 1;
    text.remove_prefix(first);
    text.remove_suffix(text.size() - (text.find_last_not_of(" \t\n\r\f") + 1));
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 1;
}

// Numbers the list items of the list whose first item is element, from the list's start value;
// items that draw no number still take one.
void NumberListItems(TTovikElement* element) {
    TTovikElement* list = element->Parent();
    if (list == nullptr)
        return;
    const TTovikElementList& items = list->Children();
    const auto first = std::find_if(items.begin(), items.end(),
                                    [](const TTovikElement* item) { return item->Css().Display == tdListItem; });
    if (first == items.end() || *first != element)
        return;
    int64_t counter = ParseStart(list->GetAttr("start", "1"));
    for (auto it = first; it != items.end(); ++it) {
        if ((*it)->Css().Display != tdListItem)
            continue;
        // The styles up to square are bullets and draw no number.
        if ((*it)->Css().ListStyleType > lstSquare)
            (*it)->SetAttr("list_index", std::to_string(counter));
        ++counter;
    }
}

} // namespace

void InitRenderBlock() {
    g_tovikRenderBlockClass = MakeBlock;
}

void FinalizeRenderBlock() {
    g_tovikRenderBlockClass = nullptr;
}

float TTovikRenderBlock::_RenderContent(float, float, bool, const TTovikContainingBlockContext&,
                                        TTovikFormattingContext*) {
    return 0;
}

void TTovikRenderBlock::FixLineWidth(TTovikElementFloat, const TTovikContainingBlockContext&,
                                     TTovikFormattingContext*) {}

float TTovikRenderBlock::MeasureLimitedContent(float x, float y, bool secondPass,
                                               const TTovikContainingBlockContext& measuring,
                                               TTovikFormattingContext* fmt) {
    return _RenderContent(x, y, secondPass, measuring, fmt);
}

TTovikContainingBlockContext TTovikRenderBlock::WidthLimited(const TTovikContainingBlockContext& ret, bool contentMode,
                                                             bool secondPass, bool& limited) const {
    limited = false;
    if (contentMode || secondPass || Parent == nullptr ||
        (Css().Width.IsPredefined() && Css().Width.Predef() == skFitContent))
        return ret;
    const float width = ret.RenderWidth.Value;
    const bool limits =
        (ret.MaxWidth.ValueType != cbcNone && width > ret.MaxWidth.Value) ||
        (ret.MinWidth.ValueType != cbcNone &&
         std::min(width, ret.MaxWidth.ValueType != cbcNone ? ret.MaxWidth.Value : width) < ret.MinWidth.Value);
    // The content laid out again skips the positioned children, which must not keep a measuring
    // layout.
    for (std::size_t i = 0; limits && i < ChildCount(); ++i)
        if (TovikIsAbsoluteOrFixed(ChildItem(i)->Css()))
            return ret;
    if (!limits)
        return ret;
    limited = true;
    TTovikContainingBlockContext measuring = ret;
    measuring.SizeMode |= TTovikContainingBlockContext::kSizeModeMeasure;
    // Of that layout only the width the content asks is kept, which a flex row finds from its
    // items' measures alone, and a grid from its items' contributions to its columns.
    const TTovikCssProperties& css = Css();
    if (((css.Display == tdFlex || css.Display == tdInlineFlex) && css.FlexDirection < fdColumn) ||
        css.Display == tdGrid || css.Display == tdInlineGrid)
        measuring.SizeMode |= TTovikContainingBlockContext::kSizeModeWidthsOnly;
    return measuring;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderBlock::Clone() const {
    return std::make_unique<TTovikRenderBlock>(Element);
}

std::string_view TTovikRenderBlock::DumpKind() const {
    return "block";
}

// The box's used width and height: CSS 2.1 §10.3.3 and §10.6.3 for a block in the flow, the content
// laid out again at the limited width when min-width or max-width (§10.4) or fit-content change it,
// and min-height and max-height applied last (§10.7).
float TTovikRenderBlock::_Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                                 bool secondPass) {
    const TTovikCssProperties& css = Css();
    const bool contentMode = (cb.SizeMode & TTovikContainingBlockContext::kSizeModeContent) != 0;
    TTovikContainingBlockContext ret;
    CalculateContainingBlockContext(ret, cb);
    const TTovikRoomCount room = TTovikRoomCount::Now();
    bool limited = false;
    const TTovikContainingBlockContext first = WidthLimited(ret, contentMode, secondPass, limited);
    float contentWidth =
        limited ? MeasureLimitedContent(x, y, secondPass, first, fmt) : _RenderContent(x, y, secondPass, first, fmt);
    if (css.Display == tdListItem && Pos.Height == 0)
        Pos.Height = css.LineHeightPx;

    ContentSize = {-1, -1};
    if (contentMode) {
        ContentSize.Width = contentWidth;
        if (ret.Width.ValueType == cbcAbsolute)
            Pos.Width = contentWidth = ret.Width.Value;
        else
            Pos.Width = contentWidth;
    } else {
        Pos.Width = ret.RenderWidth.Value;
        if (ret.Width.ValueType == cbcAbsolute)
            contentWidth = ret.RenderWidth.Value;
    }
    bool secondLayout = false;
    if (!contentMode && css.Width.IsPredefined() && css.Width.Predef() == skFitContent && contentWidth < Pos.Width) {
        Pos.Width = contentWidth;
        secondLayout = true;
    }
    if (ret.MaxWidth.ValueType != cbcNone) {
        if (Pos.Width > ret.MaxWidth.Value) {
            Pos.Width = ret.MaxWidth.Value;
            secondLayout = true;
        }
        if (ret.MaxWidth.ValueType != cbcPercentage)
            contentWidth = std::min(contentWidth, ret.MaxWidth.Value);
    }
    if (ret.MinWidth.ValueType == cbcNone) {
        Pos.Width = std::max(Pos.Width, 0.0f);
    } else {
        if (Pos.Width < ret.MinWidth.Value) {
            Pos.Width = ret.MinWidth.Value;
            secondLayout = true;
        }
        if (ret.MinWidth.ValueType != cbcPercentage)
            contentWidth = std::max(contentWidth, ret.MinWidth.Value);
    }
    // A first layout that shrinks the box is laid out again at its width by the caller, which reads
    // no more of it: the content at the limited width would be thrown away.
    const bool shrinks = (cb.SizeMode & kTovikSizeModeFirstLayout) != 0 && css.Width.IsPredefined() &&
                         contentWidth + ContentOffsetWidth() < MarginBoxWidth();
    // A measure of widths alone reads none of it either: the answer and the box's width are known.
    const bool widthsOnly = (cb.SizeMode & TTovikContainingBlockContext::kSizeModeWidthsOnly) != 0;
    if (secondLayout && !secondPass && Parent != nullptr && !shrinks && !widthsOnly) {
        // The floats this subtree placed in the first layout are placed again.
        if (fmt != nullptr) {
            if (Element != nullptr && Element->IsBlockFormattingContext())
                fmt->ClearFloats(-1);
            else
                fmt->ClearFloatsOf(this);
        }
        // Pos.Width is the content width: the content is laid out in it, whatever the box-sizing
        // (with border-box, ret's Width is the border-box width, RenderWidth the content's).
        _RenderContent(x, y, true, ret.NewWidth(Pos.Width + (ret.Width.Value - ret.RenderWidth.Value), 0), fmt);
    }

    const bool borderBox = css.BoxSizing == bxBorderBox;
    const float verticalOutlines = Borders.Height() + Paddings.Height();
    if (ret.Height.ValueType == cbcAuto || contentMode) {
        if (Element != nullptr && Element->IsBlockFormattingContext() && fmt != nullptr)
            Pos.Height = std::max(Pos.Height, fmt->GetFloatsHeight(efNone));
    } else if (css.Display == tdTableCell) {
        Pos.Height = std::max(Pos.Height, borderBox ? ret.Height.Value - verticalOutlines : ret.Height.Value);
    } else {
        // A percentage that resolved to nothing, against a height not known, leaves the height to
        // the content; 0% of a known height is a height of 0.
        if (!(ret.Height.ValueType == cbcPercentage && ret.Height.Value <= 0 && !(cb.Height.Value > 0)))
            Pos.Height = ret.Height.Value;
        if (borderBox)
            Pos.Height -= verticalOutlines;
    }
    if (contentMode) {
        ContentSize.Height = std::max(Pos.Height, 0.0f);
        if (ret.Height.ValueType == cbcAbsolute)
            Pos.Height = ret.Height.Value;
    }
    Pos.Height = std::max(Pos.Height, 0.0f);
    if (css.Rare().AspectRatio > 0 && css.Height.IsPredefined() && Pos.Width > 0)
        Pos.Height = SanitizePixels(Pos.Width / css.Rare().AspectRatio);
    if (ret.MaxHeight.ValueType != cbcNone)
        Pos.Height = std::min(Pos.Height, ret.MaxHeight.Value);
    if (ret.MinHeight.ValueType != cbcNone)
        Pos.Height = std::max(Pos.Height, ret.MinHeight.Value);
    Pos.X = x + ContentOffsetLeft();
    Pos.Y = y + ContentOffsetTop();
    if (css.Display == tdListItem && !css.Rare().ListStyleImage.empty() && Element != nullptr &&
        Element->GetDocument() != nullptr && Element->GetDocument()->Container != nullptr) {
        TTovikSize image{0, 0};
        Element->GetDocument()->Container->GetImageSize(css.Rare().ListStyleImage, css.Rare().ListStyleImageBaseUrl,
                                                        image);
        Pos.Height = std::max(Pos.Height, image.Height);
    }
    // The width the content asks is the same in any wider room when it met no limit of the room
    // and the outlines added to it are no percentages of the room.
    const auto fixed = [](const TTovikCssMargins& sides) {
        return !sides.Left.PercentRelative() && !sides.Right.PercentRelative() && !sides.Top.PercentRelative() &&
               !sides.Bottom.PercentRelative();
    };
    HoldsForWiderRoom = css.Width.IsPredefined() && !room.FollowedSince() && fixed(css.Margins) && fixed(css.Paddings);
    return contentWidth + ContentOffsetWidth();
}

void TTovikRenderBlock::PlaceAtStaticPosition(TTovikRenderItem* box, float x, float y,
                                              const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    const uint64_t answers = TTovikLayoutPass::Answers();
    const TTovikRoomCount room = TTovikRoomCount::Now();
    const float w = box->RenderFirstLayout(x, y, cb, fmt);
    if (w < box->MarginBoxWidth() && box->Css().Width.IsPredefined()) {
        const bool holds = box->HoldsForWiderRoom;
        const float offered = box->MarginBoxWidth();
        box->Render(x, y, cb.NewWidth(w, 0), fmt, false);
        if (holds) {
            room.TakeBackSince();
            TovikNoteRoomSlack(offered - w);
        }
    } else {
        box->FinishFirstLayout(x, y, cb, fmt, answers);
        TovikNoteRoomDecision();
    }
}

TTovikContainingBlockContext TTovikRenderBlock::ShrinkRoom(const TTovikContainingBlockContext& cb, float width,
                                                           uint32_t mode) {
    TTovikContainingBlockContext room = cb.NewWidth(width, mode);
    room.Width.ValueType = room.RenderWidth.ValueType = cbcAuto;
    room.MinWidth = room.MaxWidth = TTovikTypedPixel::Create(0, cbcNone);
    return room;
}

namespace {

// The width a max-content measure is taken at: wider than any content that has a width of its own.
constexpr float kUnlimitedWidth = 1e6f;
} // namespace

bool TTovikRenderBlock::LayOutToFit(TTovikRenderItem* box, float x, float y, const TTovikContainingBlockContext& room,
                                    float limitBase, TTovikFormattingContext* fmt, float& width) {
    using TCb = TTovikContainingBlockContext;
    constexpr uint32_t kFollows = TCb::kSizeModeWidthFollowsContent;
    constexpr uint32_t kMeasureWidths = TCb::kSizeModeContent | TCb::kSizeModeMeasure | TCb::kSizeModeWidthsOnly;
    const TTovikCssProperties& css = box->Css();
    const bool container = css.Display == tdInlineBlock || css.Display == tdBlock || css.Display == tdListItem ||
                           css.Display == tdFlowRoot;
    if (!container || dynamic_cast<TTovikRenderBlock*>(box) == nullptr || !css.Width.IsPredefined() ||
        css.Width.Predef() != skAuto)
        return false;
    const TTovikRoomCount before = TTovikRoomCount::Now();
    // The content measured in a containing block whose width waits on it, at one width whatever the
    // room: the box's own percentage min-width and max-width take no part (they apply below), and
    // the measure is remembered for the pass under one key. Answers the content-box width.
    // The box's width after the last measure, which leaves the box as a layout at that width would.
    float measured = 0;
    const auto measure = [&](float w) {
        TCb cb = room;
        cb.Width.Value = cb.RenderWidth.Value = w;
        cb.SizeMode = kMeasureWidths | kFollows;
        const float content = box->Render(x, y, cb, fmt, false) - box->ContentOffsetWidth();
        measured = box->Pos.Width;
        return content;
    };
    const uint64_t percentages = TovikRoomPercentages();
    float maxContent = measure(kUnlimitedWidth);
    // Percentages resolved inside may be of widths the content decided itself (a box of a width of
    // its own), which no unlimited width changes: measured again at twice that width, such content
    // keeps its width. Content that follows the width it is measured in (percentages of it, auto
    // margins, boxes that fill the line) has no max-content width of its own here.
    if (TovikRoomPercentages() != percentages && maxContent < kUnlimitedWidth / 2 &&
        measure(2 * kUnlimitedWidth) != maxContent)
        maxContent = kUnlimitedWidth;
    if (maxContent >= kUnlimitedWidth / 2) {
        before.TakeBackSince();
        return false;
    }
    box->CalcOutlines(room.Width.Value);
    const float available = std::max(room.Width.Value - box->ContentOffsetWidth(), 0.0f);
    const auto percentOutlines = [](const TTovikCssMargins& sides) {
        return sides.Left.PercentRelative() || sides.Right.PercentRelative();
    };
    // The room decides the width when the content wraps in it, or through percentages of it.
    bool followsRoom = available < maxContent || percentOutlines(css.Margins) || percentOutlines(css.Paddings);
    const bool cyclic = (room.SizeMode & kFollows) != 0;
    const float bp = css.BoxSizing == bxBorderBox
                         ? box->Borders.Left + box->Borders.Right + box->Paddings.Left + box->Paddings.Right
                         : 0;
    // A content width within the box's max-width and min-width (§10.4).
    const auto limited = [&](float content) {
        if (!css.MaxWidth.IsPredefined() && !(cyclic && css.MaxWidth.PercentRelative())) {
            content = std::min(content, box->ToPixels(css.MaxWidth, limitBase) - bp);
            followsRoom = followsRoom || css.MaxWidth.PercentRelative();
        }
        if (!css.MinWidth.IsPredefined() && !(cyclic && css.MinWidth.PercentRelative())) {
            content = std::max(content, box->ToPixels(css.MinWidth, limitBase) - bp);
            followsRoom = followsRoom || css.MinWidth.PercentRelative();
        }
        return std::max(content, 0.0f);
    };
    // A measure of widths alone reads no more of the box than the last measure left, when that was
    // at the width found and the outlines are the same in any room.
    const bool widthsOnly = (room.SizeMode & kMeasureWidths) == kMeasureWidths;
    const auto layOut = [&](float content) {
        if (widthsOnly && content == measured && !percentOutlines(css.Margins) && !percentOutlines(css.Paddings))
            return;
        // An exact width leaves the box's percentage limits unread, whatever its containing block:
        // the layout is remembered as one from every measure around it. Within a measure of content
        // the width found is the box's intrinsic width, which percentages inside cannot follow.
        TCb exact = ShrinkRoom(room, content + bp, TCb::kSizeModeExactWidth);
        exact.SizeMode &= ~kFollows;
        if ((room.SizeMode & TCb::kSizeModeContent) != 0)
            exact.SizeMode |= kFollows;
        box->Render(x, y, exact, fmt, false);
    };
    // The content that wraps in the room takes the room. Within a measure of content the box
    // contributes no less than its min-content (CSS 2.1 §10.3.5), unless a max-width below the
    // room limits it anyway. Laid out for good, a box whose min-content is wider than the room
    // keeps the room, and its content overflows it, as the engine has always drawn it (CSS 2.1
    // would widen the box to its min-content).
    float content = std::min(available, maxContent);
    if (content < maxContent && (room.SizeMode & TCb::kSizeModeContent) != 0 && limited(content) >= content)
        content = std::min(std::max(measure(0), available), maxContent);
    layOut(limited(content));
    // Nothing inside follows the room but the width chosen: the layouts since take back what they
    // counted, and the choice is counted alone.
    before.TakeBackSince();
    if (followsRoom)
        TovikNoteRoomDecision();
    else
        TovikNoteRoomSlack(available - maxContent);
    width = box->MarginBoxWidth();
    return true;
}

float TTovikRenderBlock::LayOutShrunk(TTovikRenderItem* box, float x, float y, const TTovikContainingBlockContext& cb,
                                      float asked, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = box->Css();
    const auto percentages = [](const TTovikCssMargins& sides) {
        return sides.Left.PercentRelative() || sides.Right.PercentRelative() || sides.Top.PercentRelative() ||
               sides.Bottom.PercentRelative();
    };
    // Without limits or percentage outlines, the width asked offered as the room lays the box out
    // alike.
    if (css.MaxWidth.IsPredefined() && css.MinWidth.IsPredefined() && !percentages(css.Margins) &&
        !percentages(css.Paddings))
        return box->Render(x, y, ShrinkRoom(cb, asked, 0), fmt, false);
    const float bp = css.BoxSizing == bxBorderBox
                         ? box->Borders.Left + box->Borders.Right + box->Paddings.Left + box->Paddings.Right
                         : 0;
    const float own = std::max(asked - box->ContentOffsetWidth(), 0.0f);
    float content = own;
    if (!css.MaxWidth.IsPredefined())
        content = std::min(content, box->ToPixels(css.MaxWidth, cb.RenderWidth.Value) - bp);
    if (!css.MinWidth.IsPredefined())
        content = std::max(content, box->ToPixels(css.MinWidth, cb.RenderWidth.Value) - bp);
    content = std::max(content, 0.0f);
    box->Render(x, y, ShrinkRoom(cb, content + bp, TTovikContainingBlockContext::kSizeModeExactWidth), fmt, false);
    // The width asked, when the limits leave it.
    return content == own ? asked : box->MarginBoxWidth();
}

float TTovikRenderBlock::PlaceFloat(TTovikRenderItem* box, float top, const TTovikContainingBlockContext& cb,
                                    TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = box->Css();
    const float renderWidth = cb.RenderWidth.Value;
    const float lineTop = fmt->GetClearedTop(css.Clear, css.Float, top);
    float lineLeft = 0;
    float lineRight = 0;
    fmt->GetLineLeftRight(lineTop, renderWidth, lineLeft, lineRight);
    const TTovikContainingBlockContext available = ShrinkRoom(cb, lineRight, 0);
    // A float that is no plain block container of auto width, or whose content has no width of
    // its own, takes the width its content asks in a first layout in the room.
    const auto firstLayout = [&] {
        const uint64_t answers = TTovikLayoutPass::Answers();
        const TTovikRoomCount room = TTovikRoomCount::Now();
        const float asked = box->RenderFirstLayout(lineLeft, lineTop, available, fmt);
        const bool shrinks = asked < box->MarginBoxWidth() && css.Width.IsPredefined();
        const bool holds = shrinks && box->HoldsForWiderRoom;
        const float offered = box->MarginBoxWidth();
        if (!shrinks) {
            box->FinishFirstLayout(lineLeft, lineTop, available, fmt, answers);
            TovikNoteRoomDecision();
            return asked;
        }
        const float bp = css.BoxSizing == bxBorderBox
                             ? box->Borders.Left + box->Borders.Right + box->Paddings.Left + box->Paddings.Right
                             : 0;
        float content = asked - box->ContentOffsetWidth();
        if (!css.MaxWidth.IsPredefined())
            content = std::min(content, box->ToPixels(css.MaxWidth, renderWidth) - bp);
        if (!css.MinWidth.IsPredefined())
            content = std::max(content, box->ToPixels(css.MinWidth, renderWidth) - bp);
        content = std::max(content, 0.0f);
        box->Render(lineLeft, lineTop, ShrinkRoom(cb, content + bp, TTovikContainingBlockContext::kSizeModeExactWidth),
                    fmt, false);
        // The float's width follows its content, unless its max-width or min-width of the room
        // limited it.
        if (holds && content == std::max(asked - box->ContentOffsetWidth(), 0.0f)) {
            room.TakeBackSince();
            TovikNoteRoomSlack(offered - asked);
        }
        return asked;
    };
    // Shrink to fit: the float takes its shrink-to-fit width within its limits.
    float minWidth = 0;
    if (!LayOutToFit(box, lineLeft, lineTop, available, renderWidth, fmt, minWidth))
        minWidth = firstLayout();
    const auto moveMarginBox = [box](float left, float marginTop) {
        box->Pos.X = left + box->ContentOffsetLeft();
        box->Pos.Y = marginTop + box->ContentOffsetTop();
    };
    const auto record = [&] {
        return TTovikFloatedBox{
            {box->MarginBoxLeft(), box->MarginBoxTop(), box->MarginBoxWidth(), box->MarginBoxHeight()},
            css.Float,
            css.Clear,
            box,
            cb.ContextIndex,
            minWidth};
    };
    float result = 0;
    if (css.Float == efLeft) {
        if (box->MarginBoxRight() <= lineRight)
            TovikNoteRoomSlack(lineRight - box->MarginBoxRight());
        if (box->MarginBoxRight() > lineRight) {
            TovikNoteRoomDecision();
            const float newTop = fmt->FindNextLineTop(box->MarginBoxTop(), box->MarginBoxWidth(), renderWidth);
            moveMarginBox(fmt->GetLineLeft(newTop), newTop);
        }
        fmt->AddFloat(record());
        FixLineWidth(efLeft, cb, fmt);
        result = fmt->FindMinLeft(lineTop, cb.ContextIndex);
    } else if (css.Float == efRight) {
        // The right edge of the room places the float.
        TovikNoteRoomDecision();
        const float width = box->MarginBoxWidth();
        if (lineLeft + width <= lineRight) {
            moveMarginBox(lineRight - width, box->MarginBoxTop());
        } else {
            const float newTop = fmt->FindNextLineTop(box->MarginBoxTop(), width, renderWidth);
            moveMarginBox(fmt->GetLineRight(newTop, renderWidth) - width, newTop);
        }
        fmt->AddFloat(record());
        FixLineWidth(efRight, cb, fmt);
        result = renderWidth - fmt->FindMinRight(lineTop, renderWidth, cb.ContextIndex);
    } else {
        return 0;
    }
    box->ApplyRelativeShift(cb);
    return result;
}

std::unique_ptr<TTovikRenderNode> TTovikRenderBlock::Init() {
    if (Element != nullptr && Element->Css().Display == tdListItem)
        NumberListItems(Element);

    // Inline boxes that hold a block are split around it. Before cannot split again (nothing before
    // the block held one), After can: it is examined next, until nothing is left to split.
    TTovikRenderNodeList children = TakeChildren();
    for (std::unique_ptr<TTovikRenderNode>& child : children) {
        std::unique_ptr<TTovikRenderNode> current = std::move(child);
        for (;;) {
            auto* item = static_cast<TTovikRenderItem*>(current.get());
            const bool splittable =
                item->Element != nullptr && item->Element->Css().Display == tdInline && item->ChildCount() > 0;
            TTovikSplitResult split = splittable ? item->SplitInlines() : TTovikSplitResult{};
            if (!split) {
                AddChild(std::move(current));
                break;
            }
            // current is empty now and is freed here.
            AddChild(std::move(split.Before));
            AddChild(std::move(split.Block));
            current = std::move(split.After);
        }
    }

    bool hasBlock = false;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikElement* element = ChildItem(i)->Element;
        if (element != nullptr && !element->IsFloat_() && element->IsBlockBox())
            hasBlock = true;
    }

    std::unique_ptr<TTovikRenderBlock> box;
    if (!hasBlock) {
        box = MakeOfClass(g_tovikRenderInlineContextClass, Element);
        box->Parent = Parent;
        for (std::unique_ptr<TTovikRenderNode>& child : TakeChildren())
            box->AddChild(std::move(child));
    } else {
        box = MakeOfClass(g_tovikRenderBlockContextClass, Element);
        box->Parent = Parent;
        std::vector<std::unique_ptr<TTovikRenderNode>> run;
        bool runHasContent = false;
        const auto flush = [&] {
            if (runHasContent && Element != nullptr && Element->GetDocument() != nullptr) {
                // Inline content between blocks goes into an anonymous block; white space alone is
                // dropped.
                TTovikElement* anonymous =
                    Element->GetDocument()->RegisterElement(TTovikHtmlTag::CreateAnonymous(Element, "display: block"));
                auto wrapper = std::make_unique<TTovikRenderBlock>(anonymous);
                for (std::unique_ptr<TTovikRenderNode>& item : run)
                    wrapper->AddChild(std::move(item));
                box->AddChild(std::move(wrapper));
            }
            run.clear();
            runHasContent = false;
        };
        for (std::unique_ptr<TTovikRenderNode>& child : TakeChildren()) {
            const TTovikElement* element = child->Element;
            // A float after inline content joins it, so that it floats beside that content's line
            // rather than below it.
            const bool joinsRun = element != nullptr && (element->IsFloat_() ? runHasContent : element->IsInline());
            if (joinsRun) {
                if (!element->IsWhiteSpace())
                    runHasContent = true;
                run.push_back(std::move(child));
                continue;
            }
            flush();
            box->AddChild(std::move(child));
        }
        flush();
    }
    // The new box registers with its element and initialises its children (the wrappers become
    // inline formatting contexts); its own classification has been done here.
    box->TTovikRenderNode::Init();
    return box;
}
