// The working records of flex layout: one TTovikFlexItem per in-flow child box of a flex container,
// which finds the item's flex base size, its min and max main sizes and places it on both axes
// (TTovikFlexItemRow and TTovikFlexItemColumn for the two orientations of the main axis), and one
// TTovikFlexLine per flex line, which resolves the flexible lengths of its items (CSS Flexbox §9.7,
// "resolving flexible lengths"), lays them out at their resolved sizes, measures its cross
// size and baseline and positions its items.
//
// Sizes are outer sizes (margins, borders and paddings included) unless said otherwise. The item's
// main outline is its margins on the two main-axis sides plus, for box-sizing content-box, its
// borders and paddings on those sides; the cross outline likewise on the cross axis. These are not
// the outlines of the box itself (CalcOutlines), which always hold margins, borders and paddings.
#pragma once

#include "Tovik.RenderItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class TTovikFlexLine;

class TTovikFlexItem {
public:
    explicit TTovikFlexItem(TTovikRenderItem* box);
    virtual ~TTovikFlexItem();
    TTovikFlexItem(const TTovikFlexItem&) = delete;
    TTovikFlexItem& operator=(const TTovikFlexItem&) = delete;

    // The child box; not owned.
    TTovikRenderItem* Box;
    // The flex base size.
    float BaseSize = 0;
    // The main min size.
    float MinSize = 0;
    // The main max size; default (unset) means none.
    TTovikDefValue MaxSize{};
    // The hypothetical main size, then the resolved target size.
    float MainSize = 0;
    // flex-grow and flex-shrink times 1000, rounded. They and their sums are 64-bit: the style admits
    // factors up to 10^9.
    int64_t Grow = 0;
    int64_t Shrink = 0;
    // shrink x (base size - main outline): the weight of the item when the line shrinks.
    float ScaledShrink = 0;
    bool Frozen = false;
    // 0 none, 1 inflexible, 2 clamped to its min, 3 clamped to its max.
    uint8_t Violation = 0;
    int32_t Order = 0;
    // The item's position among the container's items in document order.
    int32_t Index = 0;
    // Set (0, later the share of free space) when the margin on that main-axis side is auto.
    TTovikDefValue AutoMarginMainStart{};
    TTovikDefValue AutoMarginMainEnd{};
    bool AutoMarginCrossStart = false;
    bool AutoMarginCrossEnd = false;
    // align-self, or the container's align-items when align-self is auto (TTovikFlexAlign).
    int32_t Align = faAuto;

    // Reads the factors and the order, computes the box's outlines against cb's render width, the
    // base, min and max sizes, the alignment and the hypothetical main size (CSS Flexbox §9.2,
    // step 3).
    void Init(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt, int32_t alignItems);
    // -1 or 1 by order, then by index; 0 when both are equal.
    int CompareTo(const TTovikFlexItem& other) const;
    // Places the item at the main position p within the line, aligned on the cross axis.
    void Place(float p, TTovikFlexLine& line, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);

    virtual void ApplyMainAutoMargins() = 0;
    // Shares the free cross space among the auto cross margins; false when there are none.
    virtual bool ApplyCrossAutoMargins(float crossStart, float crossSize) = 0;
    // Places the margin box's main-axis (cross-axis) start at position.
    virtual void SetMainPosition(float position) = 0;
    virtual void SetCrossPosition(float position) = 0;
    // The outer main (cross) size of the laid-out box.
    virtual float GetElMainSize() const = 0;
    virtual float GetElCrossSize() const = 0;
    virtual void DirectionSpecificInit(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) = 0;
    virtual void AlignStretch(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                              TTovikFormattingContext* fmt) = 0;
    virtual void AlignBaseline(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                               TTovikFormattingContext* fmt) = 0;
    // Lays the box out again before its cross alignment; nothing in rows.
    virtual void RenderCrossFromCss(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                                    TTovikFormattingContext* fmt);
    // Whether AlignStretch (RenderCrossFromCss) lays the box out again.
    virtual bool StretchLaysOutAgain() const = 0;
    virtual bool CrossFromCssLaysOutAgain() const { return false; }
    // Whether Place lays the box out again, so that the line's layout of the item before it only
    // measures the item.
    bool PlaceLaysOutAgain() const;

    // A measuring layout of the box in content mode; answers the width it reports. Such a layout
    // resolves the box's percentage margins and paddings against 0: the item keeps them resolved
    // against the flex container, and the answer counts them so.
    float Measure(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    // The item outlines: margins, plus borders and paddings for box-sizing content-box.
    float ItemOutlineWidth() const;
    float ItemOutlineHeight() const;
    bool BorderBox() const;
};

// Main axis horizontal (flex-direction row and row-reverse).
class TTovikFlexItemRow : public TTovikFlexItem {
public:
    using TTovikFlexItem::TTovikFlexItem;

    void ApplyMainAutoMargins() override;
    bool ApplyCrossAutoMargins(float crossStart, float crossSize) override;
    void SetMainPosition(float position) override;
    void SetCrossPosition(float position) override;
    float GetElMainSize() const override;
    float GetElCrossSize() const override;
    void DirectionSpecificInit(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) override;
    void AlignStretch(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                      TTovikFormattingContext* fmt) override;
    void AlignBaseline(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                       TTovikFormattingContext* fmt) override;
    bool StretchLaysOutAgain() const override;
};

// Main axis vertical (flex-direction column and column-reverse).
class TTovikFlexItemColumn : public TTovikFlexItem {
public:
    using TTovikFlexItem::TTovikFlexItem;

    void ApplyMainAutoMargins() override;
    bool ApplyCrossAutoMargins(float crossStart, float crossSize) override;
    void SetMainPosition(float position) override;
    void SetCrossPosition(float position) override;
    float GetElMainSize() const override;
    float GetElCrossSize() const override;
    void DirectionSpecificInit(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) override;
    void AlignStretch(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                      TTovikFormattingContext* fmt) override;
    void AlignBaseline(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                       TTovikFormattingContext* fmt) override;
    void RenderCrossFromCss(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                            TTovikFormattingContext* fmt) override;
    bool StretchLaysOutAgain() const override { return true; }
    bool CrossFromCssLaysOutAgain() const override;

    // The item keeps the width it asks in its line (an item of auto width that is not stretched).
    bool KeepsTheWidthItAsks() const;

private:
    // The exact width the line lays the box out at for the width asked (an outer width).
    float ExactWidth(float asked) const;
    // The item will be stretched to the cross size of the one line of its column, the width of
    // cb (an item of auto width and cross margins, aligned by stretch).
    bool StretchedToTheRoom(const TTovikContainingBlockContext& cb) const;
    // The exact width and height AlignStretch lays the box out with.
    float StretchWidth(const TTovikFlexLine& line) const;
    float StretchHeight() const;
};

// The outer width a column's line lays box, one of its items, out at (TTovikFlexLine::Init): the
// width the box's measure in cb asks, as the box takes that width.
float TovikColumnItemWidth(TTovikRenderItem& box, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);

class TTovikFlexLine {
public:
    TTovikFlexLine(bool reverseMain, bool wrapReverse);
    ~TTovikFlexLine();
    TTovikFlexLine(const TTovikFlexLine&) = delete;
    TTovikFlexLine& operator=(const TTovikFlexLine&) = delete;

    // The line's items in placement order; the line owns them.
    std::vector<std::unique_ptr<TTovikFlexItem>> Items;
    // The offset of the line from the cross-start edge of the container's content box.
    float CrossStart = 0;
    // While the lines are built, the items' hypothetical main sizes plus gaps; after Init the sum of
    // the items' laid-out outer main sizes.
    float MainSize = 0;
    float CrossSize = 0;
    // The items' base sizes plus gaps.
    float BaseSize = 0;
    // Items with an auto margin on the main-start (main-end) side.
    int32_t NumAutoMarginMainStart = 0;
    int32_t NumAutoMarginMainEnd = 0;
    // tbtFirst: an offset from the line's top; tbtLast: from its bottom (wrap-reverse).
    TTovikBaseline FirstBaseline{0, tbtNone};
    TTovikBaseline LastBaseline{0, tbtNone};
    bool ReverseMain;
    bool WrapReverse;
    // The main-axis gap between neighbouring items.
    float Gap = 0;

    // Resolves the flexible lengths against the main size m (unless skipDistribution), lays the
    // items out at their sizes and measures the line's main and cross size and its baseline.
    void Init(float m, bool skipDistribution, bool isRow, const TTovikContainingBlockContext& cb,
              TTovikFormattingContext* fmt);
    // (items - 1) x gap with a positive gap and at least two items, else 0.
    float TotalMainGap() const;
    // CSS Flexbox §9.7: the line grows when its items' hypothetical sizes leave free space, else
    // shrinks (step 1); the items that cannot flex are frozen and the initial free space taken
    // (steps 2 and 3); then each round shares the remaining free space by the grow or the scaled
    // shrink factors (step 4 b and c) until every item is frozen.
    void DistributeFreeSpace(float freeSpace);
    void DistributeFreeSpaceGrow(float freeSpace);
    void DistributeFreeSpaceShrink(float freeSpace);
    // Clamps the unfrozen items to their min and max sizes and freezes the violators of the kind
    // that dominates (CSS Flexbox §9.7, step 4 d and e); true when no unfrozen item remains.
    bool FixMinMaxViolations();
    // Shares positive free space among the auto main margins (CSS Flexbox §9.5, step 12); false
    // when nothing was shared.
    bool DistributeMainAutoMargins(float freeSpace);
    // Positions the items along the main axis by justify-content (CSS Flexbox §9.5, step 12) and
    // aligns them on the cross axis by align-self (§9.6, steps 13 and 14); answers the lowest
    // margin-box bottom among the items.
    float CalculateItemsPosition(float m, int32_t justifyContent, bool isRow, const TTovikContainingBlockContext& cb,
                                 TTovikFormattingContext* fmt);
};
