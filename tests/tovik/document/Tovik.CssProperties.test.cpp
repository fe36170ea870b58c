/*
 * Checks the values that an element ends up with once its declarations, its parent's values and
 * the fixed font metrics have been worked together. A test builds a small tree with styles in the
 * style attributes, computes it from the root down and then reads the results through Css().
 * Elements and declarations must be in place before the computation, and a test that adds or
 * changes any afterwards computes again before it reads. Many tests run a table of cases, usually
 * with a fresh tree for each case, so that no cached font or inherited value passes from one to
 * the next. The viewport in these cases works out as 800 by 600 px: 10vw gives 80 and 10vh gives
 * 60.
 */
#include "Tovik.CssProperties.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using C = TTovikCssProperties;

// The fixed-metric container with a default font size of the test's choice.
class TSizedContainer : public TFakeContainer {
public:
    // Read through the virtual getter, so a test must set it before styles are computed for the
    // size to take part in them.
    float DefaultSize = kDefaultFontSize;
    float GetDefaultFontSize() override { return DefaultSize; }
};

// An element that is replaced content, as images and form controls are.
class TReplacedTag : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;
    // The answer comes from the class of the element, so a test that needs replaced content must
    // create this type. An inline element then computes to inline-block, where a plain tag stays
    // inline.
    bool IsReplaced() const override { return true; }
};

// A document over the fixed-metric container (fonts as tall as their size, x-height and "0" half
// of it) whose elements are styled by their style attributes.
class TStyledTree {
public:
    // The members are initialised before this body runs, so the tree and its root are created
    // while the container still reports the default size. The chosen size is in place by the time
    // Compute() is called.
    explicit TStyledTree(float defaultSize = TFakeContainer::kDefaultFontSize) { Container.DefaultSize = defaultSize; }

    // Declared before Tree, which is given its address: the container is constructed first and
    // destroyed last.
    TSizedContainer Container;
    TElementTree Tree{&Container};
    TTovikHtmlTag* Root = Tree.Root("html");

    // The new element becomes a child of the given parent, and calls can be nested to build a
    // chain: Add(Add(Root, outer), inner) makes the parent first and then the element inside it.
    // An empty style is still set as an attribute but declares nothing.
    TTovikHtmlTag* Add(TTovikElement* parent, std::string_view style, std::string_view tag = "span") {
        return Tree.Tag(parent, tag, {{"style", style}});
    }
    // Starts at the root because em, percentages and inherited values need the parent's results
    // first. It can be called again after the tree has changed.
    void Compute() { Root->ComputeStyles(true); }
};

TEST(TTovikCssProperties, AnElementWithoutDeclarationsGetsTheInitialValues) {
    TStyledTree styled;
    TTovikHtmlTag* span = styled.Add(styled.Root, "");
    styled.Compute();
    const C& css = span->Css();
    EXPECT_EQ(css.Display, tdInline);
    EXPECT_EQ(css.Position, epStatic);
    EXPECT_EQ(css.Color, TTovikWebColor::Black());
    EXPECT_EQ(css.Rare().Cursor, "auto");
    // Fields compared with bare integers hold the position of a keyword in its property's list, so
    // reordering such a list changes what these numbers mean.
    EXPECT_EQ(css.Opacity, 1);
    EXPECT_EQ(css.ListStyleType, 2); // disc
    EXPECT_EQ(css.ListStylePosition, 1);
    EXPECT_EQ(css.BorderCollapse, 1);
    EXPECT_TRUE(css.Width.IsPredefined());
    EXPECT_TRUE(css.Rare().ZIndex.IsPredefined());
    EXPECT_EQ(css.Borders().Left.Width.Val(), 0); // no style, no width
    EXPECT_EQ(css.FontFamily, "serif");
    // No element declares a size, so this is the container's default size, and the font metrics
    // below follow from it.
    EXPECT_EQ(css.GetFontSize(), 16);
    EXPECT_EQ(css.FontWeight.Val(), 400);
    // Zero is the handle of "no font"; an element with a font size of 0 gets it.
    EXPECT_NE(css.Font, 0u);
    EXPECT_EQ(css.FontMetrics.FontSize, 16);
    EXPECT_TRUE(css.Rare().TransformOrigin.empty());
    // No pointer to a computation context may remain in the values after the computation has
    // ended.
    EXPECT_EQ(css.ComputeContextRef, nullptr);
    // The root is block-level.
    EXPECT_EQ(styled.Root->Css().Display, tdBlock);
}

// Display, position and float are settled together. Absolute or fixed position and display: none
// cancel the float. Floating, positioned and root elements become blocks, except that inline-table
// becomes table, while inline-flex and inline-grid are kept as they are. So "position: absolute;
// float: left" on a span ends as a block with no float.
TEST(TTovikCssProperties, DisplayFixUp) {
    struct TCase {
        bool root;
        bool replaced;
        const char* style;
        TTovikDisplay display;
        TTovikElementFloat floating;
    };
    // The two flags pick the element under test: the root itself, a replaced child or a plain
    // child. The plain, unpositioned cases are the controls: list-item stays a list item on a
    // child but becomes block on the root.
    const TCase cases[] = {
        {false, false, "float: left", tdBlock, efLeft},
        {false, false, "display: inline-table; float: left", tdTable, efLeft},
        {false, false, "display: table-row; float: right", tdBlock, efRight},
        {false, false, "display: inline-flex; float: right", tdInlineFlex, efRight},
        {false, false, "position: absolute; float: left", tdBlock, efNone},
        {false, false, "position: fixed; display: inline-table", tdTable, efNone},
        {false, false, "position: absolute; display: table-cell", tdBlock, efNone},
        {false, false, "position: absolute; display: inline-grid", tdInlineGrid, efNone},
        {false, false, "display: none; float: left", tdNone, efNone},
        {false, false, "display: list-item", tdListItem, efNone},
        {false, false, "display: table-cell", tdTableCell, efNone},
        {false, false, "display: flow-root", tdFlowRoot, efNone},
        // A style sheet never gives an element the display of text.
        {false, false, "display: inline-text", tdInline, efNone},
        {false, true, "", tdInlineBlock, efNone},
        {false, true, "float: left", tdBlock, efLeft},
        {false, true, "position: absolute", tdBlock, efNone},
        {false, true, "display: block", tdBlock, efNone},
        {true, false, "", tdBlock, efNone},
        {true, false, "display: list-item", tdBlock, efNone},
        {true, false, "display: inline-table", tdTable, efNone},
        {true, false, "display: table-row-group", tdBlock, efNone},
        {true, false, "display: inline-flex", tdInlineFlex, efNone},
    };
    for (const TCase& c : cases) {
        // All cases share the same assertions, so the trace is what tells which style failed.
        SCOPED_TRACE(c.style);
        TStyledTree styled;
        TTovikHtmlTag* element = styled.Root;
        // The root exists already and can only be given an attribute, whereas a replaced element
        // has to be constructed as its own class and handed to the tree.
        if (c.root)
            element->SetAttr("style", c.style);
        else if (c.replaced)
            element = styled.Tree.Add(styled.Root, std::make_unique<TReplacedTag>(&styled.Tree.Doc), "img",
                                      {{"style", c.style}});
        else
            element = styled.Add(styled.Root, c.style);
        styled.Compute();
        EXPECT_EQ(element->Css().Display, c.display);
        EXPECT_EQ(element->Css().Float, c.floating);
    }
}

TEST(TTovikCssProperties, FieldsAfterComputing) {
    struct TCase {
        const char* style;
        // One function type serves the whole table, so enumerations, integers and flags are read
        // as float too. Lambdas over such fields spell out "-> float", because a lambda converts
        // to this pointer only if its return type matches exactly.
        float (*field)(const C&);
        float expected;
    };
    // With a 20 px font 2em is 40, 2ex is 2 * 10 = 20 and 3ch is 3 * 10 = 30, while 2rem is 32
    // from the root's 16 px. A calc() with a percentage stays open until a base is given: 1em +
    // 10% of 100 is 20 + 10 = 30. An outline without a style has width 0 whatever width is
    // declared. Aspect ratios are held between 0.001 and 1000, and a negative one counts as 0,
    // which is outside that range.
    const TCase cases[] = {
        {"overflow: hidden", [](const C& c) -> float { return c.OverflowX; }, ovHidden},
        {"overflow: hidden; overflow-x: scroll", [](const C& c) -> float { return c.OverflowX; }, ovScroll},
        {"font-size: 20px; margin-left: 2em", [](const C& c) { return c.Margins.Left.Val(); }, 40},
        {"margin-left: 10%", [](const C& c) { return c.Margins.Left.Val(); }, 10},
        {"margin: auto", [](const C& c) -> float { return c.Margins.Right.IsPredefined(); }, 1},
        {"padding-top: 0.5in", [](const C& c) { return c.Paddings.Top.Val(); }, 48},
        // em, ex and ch are those of the element's own font.
        {"font-size: 20px; border-spacing: 0.5em", [](const C& c) { return c.Rare().BorderSpacingY.Val(); }, 10},
        {"font-size: 20px; margin-bottom: 2ex", [](const C& c) { return c.Margins.Bottom.Val(); }, 20},
        {"font-size: 20px; left: 3ch", [](const C& c) { return c.Offsets.Left.Val(); }, 30},
        {"top: 10vh", [](const C& c) { return c.Offsets.Top.Val(); }, 60},
        {"width: 2rem", [](const C& c) { return c.Width.Val(); }, 32},
        {"max-width: none", [](const C& c) -> float { return c.MaxWidth.IsPredefined(); }, 1},
        {"font-size: 20px; text-indent: calc(1em + 5px)", [](const C& c) { return c.TextIndent.Val(); }, 25},
        {"font-size: 20px; height: calc(1em + 10%)", [](const C& c) { return c.Height.CalcPercent(100); }, 30},
        {"outline: 2px solid", [](const C& c) { return c.Rare().OutlineWidth; }, 2},
        {"outline-width: 5px", [](const C& c) { return c.Rare().OutlineWidth; }, 0},
        {"font-size: 20px; outline: dotted 0.5em", [](const C& c) { return c.Rare().OutlineWidth; }, 10},
        {"aspect-ratio: 0.0001", [](const C& c) { return c.Rare().AspectRatio; }, 0.001f},
        {"aspect-ratio: 5000", [](const C& c) { return c.Rare().AspectRatio; }, 1000},
        {"aspect-ratio: 16 / 8", [](const C& c) { return c.Rare().AspectRatio; }, 2},
        {"aspect-ratio: -1", [](const C& c) { return c.Rare().AspectRatio; }, 0},
        {"opacity: 0.25", [](const C& c) { return c.Opacity; }, 0.25f},
        {"order: -3", [](const C& c) -> float { return c.Rare().Order; }, -3},
        {"z-index: 7", [](const C& c) -> float { return c.GetZIndex(); }, 7},
        {"list-style-type: upper-roman", [](const C& c) -> float { return c.ListStyleType; }, 20},
        {"border-collapse: collapse", [](const C& c) -> float { return c.BorderCollapse; }, 0},
        {"visibility: hidden", [](const C& c) -> float { return c.Visibility; }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TStyledTree styled;
        TTovikHtmlTag* element = styled.Add(styled.Root, c.style);
        styled.Compute();
        // Compares within a few units in the last place, as the unit conversions are done in
        // float.
        EXPECT_FLOAT_EQ(c.field(element->Css()), c.expected);
    }
}

// Absolute and font-relative units become pixels during the computation, when the element's font
// is known. A percentage keeps its unit, since the size it refers to belongs to layout.
TEST(TTovikCssProperties, LengthsKeepOnlyRelativeUnits) {
    TStyledTree styled;
    TTovikHtmlTag* element =
        styled.Add(styled.Root, "width: 50%; height: 2em; margin-left: 12pt; min-width: 100px; padding-left: 1cm");
    styled.Compute();
    const C& css = element->Css();
    EXPECT_EQ(css.Width.Units(), cssUnitsPercentage);
    EXPECT_EQ(css.Height.Units(), cssUnitsPx);
    EXPECT_EQ(css.Margins.Left.Units(), cssUnitsPx);
    // A point is 1/72 of an inch and an inch is 96 px, so 12pt is 12 * 96 / 72 = 16 px.
    EXPECT_FLOAT_EQ(css.Margins.Left.Val(), 16);
    EXPECT_EQ(css.MinWidth.Units(), cssUnitsPx);
    // A centimetre is 1/2.54 of an inch, about 37.8 px. The fraction is kept: only border widths
    // are cut to whole pixels.
    EXPECT_FLOAT_EQ(css.Paddings.Left.Val(), 96 / 2.54f);
}

// A border width is rounded down, but a visible border never vanishes: 2.7 px becomes 2 and 0.1in,
// which is 9.6 px, becomes 9, while 0.4 px is raised to 1. A declared 0 stays 0, and the styles
// none and hidden give 0 whatever the width.
TEST(TTovikCssProperties, BordersAreSnappedToWholePixels) {
    struct TCase {
        const char* style;
        float width;
    };
    const TCase cases[] = {
        {"border-left: 5px none", 0},    {"border-left: 4px hidden", 0},
        {"border-left: solid 0.4px", 1}, {"border-left: solid 2.7px", 2},
        {"border-left-style: solid", 3}, // the medium width
        {"border-left: solid thin", 1},  {"border-left: solid thick", 5},
        {"border-left: solid 0.1in", 9}, {"font-size: 20px; border-left: solid 0.15em", 3},
        {"border-left: solid 0", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TStyledTree styled;
        TTovikHtmlTag* element = styled.Add(styled.Root, c.style);
        styled.Compute();
        EXPECT_EQ(element->Css().Borders().Left.Width.Val(), c.width);
        // The unit is pixels even where the width came out as 0, so readers need no special case
        // for borders without a style.
        EXPECT_EQ(element->Css().Borders().Left.Width.Units(), cssUnitsPx);
    }

    // Percentages and keywords are left to their readers.
    TStyledTree styled;
    TTovikHtmlTag* element = styled.Add(styled.Root, "");
    styled.Compute();
    TTovikCssLength percent = TTovikCssLength::Create(10, cssUnitsPercentage);
    // The length is changed in place. A local one is passed here, so the element's own borders are
    // not touched by the call.
    element->Css().SnapBorderWidth(percent, element);
    EXPECT_EQ(percent.Units(), cssUnitsPercentage);
    EXPECT_EQ(percent.Val(), 10);
}

// Four values run clockwise from the top for sides and from the top left for corners. In the
// radius, the values before the slash are horizontal and those after it vertical. All the numbers
// within a group differ, so a value that lands in a neighbouring field is noticed.
TEST(TTovikCssProperties, BorderSidesAndCornersLandInTheirFields) {
    TStyledTree styled;
    TTovikHtmlTag* element = styled.Add(styled.Root, "border-style: solid; border-width: 1px 2px 3px 4px; "
                                                     "border-color: red green blue yellow; "
                                                     "border-radius: 5px 6px 7px 8px / 9px 10px 11px 12px");
    styled.Compute();
    const TTovikCssBorders& borders = element->Css().Borders();
    EXPECT_EQ(borders.Top.Width.Val(), 1);
    EXPECT_EQ(borders.Right.Width.Val(), 2);
    EXPECT_EQ(borders.Bottom.Width.Val(), 3);
    EXPECT_EQ(borders.Left.Width.Val(), 4);
    EXPECT_EQ(borders.Top.Color, TTovikWebColor::Create(255, 0, 0, 255));
    // The CSS keyword green is half-bright, 0, 128, 0; the full channel is called lime.
    EXPECT_EQ(borders.Right.Color, TTovikWebColor::Create(0, 128, 0, 255));
    EXPECT_EQ(borders.Bottom.Color, TTovikWebColor::Create(0, 0, 255, 255));
    EXPECT_EQ(borders.Left.Color, TTovikWebColor::Create(255, 255, 0, 255));
    const TTovikCssBorderRadius& r = borders.Radius;
    EXPECT_EQ(r.TopLeftX.Val(), 5);
    EXPECT_EQ(r.TopRightX.Val(), 6);
    EXPECT_EQ(r.BottomRightX.Val(), 7);
    EXPECT_EQ(r.BottomLeftX.Val(), 8);
    EXPECT_EQ(r.TopLeftY.Val(), 9);
    EXPECT_EQ(r.TopRightY.Val(), 10);
    EXPECT_EQ(r.BottomRightY.Val(), 11);
    EXPECT_EQ(r.BottomLeftY.Val(), 12);

    // currentColor resolves to the element's colour; an undeclared border colour is that colour.
    TTovikHtmlTag* coloured = styled.Add(styled.Root, "color: blue; border-top-color: currentColor; "
                                                      "outline-color: currentColor");
    // The second element was added after the first computation, so the tree has to be computed
    // again before its values can be read.
    styled.Compute();
    EXPECT_EQ(coloured->Css().Borders().Top.Color, TTovikWebColor::Create(0, 0, 255, 255));
    // The flag must be gone as well as the channels filled in: a border that still said "current
    // colour" would be open to being resolved again against another element.
    EXPECT_FALSE(coloured->Css().Borders().Top.Color.IsCurrentColor);
    EXPECT_EQ(coloured->Css().Borders().Left.Color, TTovikWebColor::Create(0, 0, 255, 255));
    EXPECT_EQ(coloured->Css().Rare().OutlineColor, TTovikWebColor::Create(0, 0, 255, 255));
}

TEST(TTovikCssProperties, TheTransformAndItsOriginAreReadFromTheirTexts) {
    // Checks the unit along with the number, since 50 px and 50% would otherwise look alike.
    const auto expectLength = [](const TTovikCssLength& length, float value, TTovikCssUnits units) {
        EXPECT_FLOAT_EQ(length.Val(), value);
        EXPECT_EQ(length.Units(), units);
    };
    TStyledTree styled;
    TTovikHtmlTag* element =
        styled.Add(styled.Root, "transform: translate(10px, 5%) rotate(45deg); transform-origin: right 20px");
    TTovikHtmlTag* child = styled.Add(element, "");
    styled.Compute();
    const C& css = element->Css();
    EXPECT_TRUE(css.HasTransform());
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(css.Rare().TransformOps.size(), 2u);
    EXPECT_EQ(css.Rare().TransformOps[0].Kind, 0); // translate
    expectLength(css.Rare().TransformOps[0].TranslateX, 10, cssUnitsPx);
    expectLength(css.Rare().TransformOps[0].TranslateY, 5, cssUnitsPercentage);
    EXPECT_EQ(css.Rare().TransformOps[1].Kind, 2); // rotate
    EXPECT_FLOAT_EQ(css.Rare().TransformOps[1].Values[0], 45);
    // The keyword right is stored as 100% of the width, so it can follow the size of the box,
    // while the 20px given for the vertical axis stays in pixels.
    expectLength(css.Rare().TransformOriginX, 100, cssUnitsPercentage);
    expectLength(css.Rare().TransformOriginY, 20, cssUnitsPx);

    // Neither is inherited: the child has no transform and the centre as its origin.
    EXPECT_FALSE(child->Css().HasTransform());
    expectLength(child->Css().Rare().TransformOriginX, 50, cssUnitsPercentage);
    expectLength(child->Css().Rare().TransformOriginY, 50, cssUnitsPercentage);

    // A restyle without the declarations drops the parsed list and the origin.
    element->SetAttr("style", "");
    element->OwnStyle.Clear();
    // Both the attribute and the declarations held in OwnStyle have been emptied, so this pass
    // finds no transform. It must reset what the earlier pass parsed and not just skip the
    // property.
    styled.Compute();
    EXPECT_FALSE(element->Css().HasTransform());
    expectLength(element->Css().Rare().TransformOriginX, 50, cssUnitsPercentage);
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is symmetric:
// -2147483648 becomes -2147483647. NaN gives 0 and infinity the upper limit. Converting such
// values directly to an integer is undefined in C++, so they have to be dealt with before the
// conversion.
TEST(TTovikCssProperties, ZIndexRoundsHalvesToEvenWithinTheIntegerRange) {
    struct TCase {
        float value;
        int32_t expected;
    };
    // 2147483520 is the largest float below 2^31, where neighbouring floats are 128 apart. It must
    // come through unchanged, while the next float up is cut to the limit.
    const TCase cases[] = {
        {3.5f, 4},
        {2.5f, 2},
        {-2.5f, -2},
        {1e10f, 2147483647},
        {2147483648.0f, 2147483647},
        {2147483520.0f, 2147483520},
        {-1e10f, -2147483647},
        {-2147483648.0f, -2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 2147483647},
    };
    // No element or tree is needed, as GetZIndex() works from the stored length alone. Each case
    // overwrites that length, so one object serves them all.
    TTovikCssProperties css;
    EXPECT_EQ(css.GetZIndex(), 0); // auto
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        css.RareW().ZIndex = TTovikCssLength::Create(c.value, cssUnitsNone);
        EXPECT_EQ(css.GetZIndex(), c.expected);
    }
}

// Keywords depend on the container's default size, while em, ex, ch and percentages count from the
// parent's size and rem from the root's. Results are kept between 0 and 10000 px: calc(10px - 50%)
// under a 40 px parent is 10 - 20 = -10, which becomes 0.
TEST(TTovikCssProperties, FontSizes) {
    struct TCase {
        float defaultSize;
        const char* outer; // the element's parent, a child of the root
        const char* inner; // the element
        float size;
    };
    // A default of 10.5 gives row 1.5, rounded to 2, the row for 11 px; 11.5 gives 2.5, which also
    // rounds to 2, hence 11 again. A default of 20 gets multiples of itself: 8/9 for small, 1.5
    // for x-large. A keyword or default size is worked out again when the family changes, so
    // sans-serif inside monospace returns from 13 to 16, while 20px stays 20. In the clamp() case
    // 5vw is 40, cut to the upper bound of 30.
    const TCase cases[] = {
        {16, "", "", 16},
        {16, "", "font-size: medium", 16},
        {16, "", "font-size: small", 13},
        {16, "", "font-size: xx-large", 32},
        {16, "font-size: 20px", "font-size: larger", 24},
        {16, "font-size: 20px", "font-size: smaller", 20 / 1.2f},
        {20, "", "", 20},
        {20, "", "font-size: small", 20.0f * 8 / 9},
        {20, "", "font-size: x-large", 30},
        {20, "", "font-size: xx-small", 12},
        // The row of the keyword table is the default size less 9, rounded with halves to even.
        {10.5f, "", "font-size: medium", 11},
        {11.5f, "", "font-size: medium", 11},
        {8.6f, "", "font-size: large", 11},
        // Monospace families count from 13 px.
        {16, "", "font-family: monospace; font-size: medium", 13},
        {16, "", "font-family: monospace; font-size: large", 16},
        {16, "font-family: monospace", "", 13},
        {16, "font-family: monospace", "font-family: sans-serif", 16},
        {16, "font-family: monospace", "font-family: sans-serif; font-size: 20px", 20},
        {16, "font-size: 12px", "font-size: 150%", 18},
        {16, "font-size: 12px", "font-size: 2em", 24},
        {16, "font-size: 12px", "font-size: 1.5rem", 24},
        {16, "", "font-size: 10vw", 80},
        {16, "", "font-size: 12pt", 16},
        {16, "", "font-size: 1e6px", 10000},
        // The percentage part of calc() and the math functions is of the parent's size.
        {16, "font-size: 20px", "font-size: calc(50% + 2px)", 12},
        {16, "font-size: 40px", "font-size: calc(10px - 50%)", 0},
        {16, "", "font-size: clamp(10px, 5vw, 30px)", 30},
        {16, "", "font-size: min(10px, 50%)", 8},
        {16, "", "font-size: calc(2em + 1vw)", 40},
        // Container units: the nearest ancestor with a pixel width, or the viewport.
        {16, "width: 300px", "font-size: 10cqw", 30},
        {16, "max-width: 200px", "font-size: 10cqi", 20},
        {16, "", "font-size: 10cqw", 80},
        {16, "", "font-size: 10cqh", 60},
        // ex and ch are those of the parent's font.
        {16, "", "font-size: 2ex", 16},
        {16, "", "font-size: 3ch", 24},
        {16, "font-size: 20px", "font-size: calc(1ex + 1ch)", 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " | " + c.inner);
        // The default size has to differ from case to case, so a new container is needed each
        // time.
        TStyledTree styled(c.defaultSize);
        TTovikHtmlTag* element = styled.Add(styled.Add(styled.Root, c.outer), c.inner);
        styled.Compute();
        EXPECT_FLOAT_EQ(element->Css().GetFontSize(), c.size);
        // The font is asked for at the whole size.
        EXPECT_EQ(element->Css().FontMetrics.FontSize, TovikRound(c.size));
    }
}

// A calc() in font-size with ex or ch passes the style layer's check, so it must resolve; it did
// not while ex and ch counted 0 there, and the element then fell back to its parent's size.
TEST(TTovikCssProperties, AFontSizeWithExOrChInCalcResolves) {
    TStyledTree styled;
    // Half of the parent's 20 px plus 1 is 11. The 16px declared first and the parent's 20 are
    // both different from that, so either kind of fallback shows up.
    TTovikHtmlTag* element =
        styled.Add(styled.Add(styled.Root, "font-size: 20px"), "font-size: 16px; font-size: calc(1ex + 1px)");
    // The "0" of the 11 px parent is 5.5 wide, so 2ch is 11 again. If the half were cut to a whole
    // pixel, the result would be 10.
    TTovikHtmlTag* ch = styled.Add(element, "font-size: calc(2ch)");
    styled.Compute();
    EXPECT_FLOAT_EQ(element->Css().GetFontSize(), 11);
    EXPECT_FLOAT_EQ(ch->Css().GetFontSize(), 11);

    // Without a container the parent's font has no metrics: ex and ch are half its size. A parent
    // of size 0 still lets the declaration resolve.
    TElementTree bare;
    // This tree is built without a container, so no font can be created for the root and its ex
    // has to be estimated: 10 / 2 + 1 = 6 for the child.
    TTovikHtmlTag* root = bare.Root("html", {{"style", "font-size: 10px"}});
    TTovikHtmlTag* child = bare.Tag(root, "span", {{"style", "font-size: calc(1ex + 1px)"}});
    TTovikHtmlTag* zero = bare.Tag(root, "span", {{"style", "font-size: 0"}});
    // The name refers to its place beneath the zero-sized element. Its ex is 0, so only the 3px
    // remain, and a result of 0 would mean that the declaration had been dropped for the inherited
    // size.
    TTovikHtmlTag* belowZero = bare.Tag(zero, "span", {{"style", "font-size: calc(1ex + 3px)"}});
    root->ComputeStyles(true);
    EXPECT_FLOAT_EQ(child->Css().GetFontSize(), 6);
    EXPECT_FLOAT_EQ(belowZero->Css().GetFontSize(), 3);
}

// A font shorthand whose size needs a calc context waits as a whole; it is resolved before the
// font longhands are read, so that the font takes every part of it.
TEST(TTovikCssProperties, AFontShorthandWithCalcTakesEffect) {
    TStyledTree styled;
    // The em is that of the parent, 16 px, so the size is 16 + 2 = 18. The line height factor
    // applies to the new size: 1.5 * 18 = 27.
    TTovikHtmlTag* element = styled.Add(styled.Root, "font: italic bold calc(1em + 2px)/1.5 monospace");
    styled.Compute();
    const C& css = element->Css();
    EXPECT_FLOAT_EQ(css.GetFontSize(), 18);
    EXPECT_EQ(css.FontWeight.Val(), 700);
    EXPECT_EQ(css.FontStyle, 1);
    EXPECT_EQ(css.FontFamily, "monospace");
    EXPECT_FLOAT_EQ(css.LineHeightPx, 27);

    // A waiting decoration thickness resolves against the element's own size.
    struct TCase {
        const char* style;
        uint32_t line;
        float thickness;
    };
    // Unlike font-size, a thickness takes its em from the element itself: 0.5 * 20 + 1 = 11 and
    // 0.1 * 20 + 1 = 3. The line is a set of bits, 1 for underline and 2 for overline.
    const TCase cases[] = {
        {"font-size: 20px; text-decoration: underline; text-decoration-thickness: calc(0.5em + 1px)", 1, 11},
        {"font-size: 20px; text-decoration: overline calc(0.1em + 1px)", 2, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TTovikHtmlTag* decorated = styled.Add(styled.Root, c.style, "div");
        // The tree is shared by the cases here and grows by one element each time, so it is
        // computed again for the new one.
        styled.Compute();
        EXPECT_EQ(decorated->Css().TextDecorationLine, c.line);
        EXPECT_FLOAT_EQ(decorated->Css().Rare().TextDecorationThickness.Val(), c.thickness);
    }
}

// The relative keywords step from the parent's weight to a fixed level and do not add or take off
// a set amount: bolder leads from 300 to 400, from 400 or 500 to 700 and from 700 to 900; lighter
// leads from 900 to 700, from 700 to 400 and from 400 to 100. An empty outer style means the
// initial 400.
TEST(TTovikCssProperties, FontWeights) {
    struct TCase {
        const char* outer;
        const char* inner;
        float weight;
    };
    const TCase cases[] = {
        {"", "font-weight: bolder", 700},
        {"font-weight: 700", "font-weight: bolder", 900},
        {"font-weight: 300", "font-weight: bolder", 400},
        {"font-weight: 500", "font-weight: bolder", 700},
        {"font-weight: 700", "font-weight: lighter", 400},
        {"", "font-weight: lighter", 100},
        {"font-weight: 900", "font-weight: lighter", 700},
        {"font-weight: bold", "", 700},
        {"", "font-weight: 550", 550},
        {"font-weight: bold", "font-weight: normal", 400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " | " + c.inner);
        TStyledTree styled;
        TTovikHtmlTag* element = styled.Add(styled.Add(styled.Root, c.outer), c.inner);
        styled.Compute();
        EXPECT_EQ(element->Css().FontWeight.Val(), c.weight);
        // Keywords must have been replaced by a plain number, because a child's bolder or lighter
        // is worked out from it.
        EXPECT_EQ(element->Css().FontWeight.Units(), cssUnitsNone);
    }
}

// What a child inherits depends on how the height was written. A bare factor is applied again to
// the child's font, 1.5 * 10 = 15, and so is normal. A percentage, a length or a calc() is turned
// into pixels on the declaring element and passed down as such: 150% of 20 is 30 for the child
// too.
TEST(TTovikCssProperties, LineHeightsAndWhatChildrenInherit) {
    struct TCase {
        const char* outer;
        float outerPx;
        float innerPx; // a child with a 10 px font
    };
    const TCase cases[] = {
        {"font-size: 20px; line-height: 1.5", 30, 15},  // the factor is inherited
        {"font-size: 20px; line-height: 150%", 30, 30}, // the pixels are inherited
        {"font-size: 20px", 20, 10},                    // normal: the font's height
        {"font-size: 20px; line-height: 2em", 40, 40},
        {"font-size: 20px; line-height: 0.25in", 24, 24},
        {"font-size: 20px; line-height: calc(100% + 2px)", 22, 22},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.outer);
        TStyledTree styled;
        TTovikHtmlTag* outer = styled.Add(styled.Root, c.outer);
        TTovikHtmlTag* inner = styled.Add(outer, "font-size: 10px");
        styled.Compute();
        EXPECT_FLOAT_EQ(outer->Css().LineHeightPx, c.outerPx);
        EXPECT_FLOAT_EQ(inner->Css().LineHeightPx, c.innerPx);
    }
    TStyledTree styled;
    TTovikHtmlTag* tight = styled.Add(styled.Root, "font-size: 20px; line-height: 0.5");
    styled.Compute();
    // The factor would give 0.5 * 20 = 10 px, but the intrinsic height does not fall below the
    // font's own height of 20.
    EXPECT_FLOAT_EQ(tight->Css().IntrinsicLineHeight(), 20);
}

// Decorations are carried down by the computation and combined with the element's own. Floats,
// absolutely positioned elements and inline-level boxes with their own inner layout, such as
// inline-block, are cut off from them. Relative position leaves the element in the flow, so the
// line still reaches it.
TEST(TTovikCssProperties, DecorationsReachInFlowInlineContentOnly) {
    struct TCase {
        const char* inner;
        uint32_t line;
    };
    // The lines are bits that add up: the outer underline is 1 and line-through is 4, which makes
    // 5.
    const TCase cases[] = {
        {"", 1},
        {"text-decoration: line-through", 5},
        {"float: left", 0},
        {"display: inline-block", 0},
        {"display: inline-flex", 0},
        {"display: inline-grid", 0},
        {"display: inline-table", 0},
        {"position: absolute", 0},
        {"position: relative", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.inner);
        TStyledTree styled;
        TTovikHtmlTag* outer = styled.Add(styled.Root, "display: block; color: red; text-decoration: underline dotted");
        TTovikHtmlTag* inner = styled.Add(outer, c.inner);
        styled.Compute();
        EXPECT_EQ(inner->Css().TextDecorationLine, c.line);
        // Where nothing is passed on, the thickness must be back at its keyword too. The colour is
        // not compared in that case, as there is no line to draw with it.
        if (c.line == 0) {
            EXPECT_TRUE(inner->Css().Rare().TextDecorationThickness.IsPredefined());
            continue;
        }
        // The decoration keeps the decorating element's colour (currentColor resolved there).
        EXPECT_EQ(inner->Css().TextDecorationColor, TTovikWebColor::Create(255, 0, 0, 255));
    }
}

TEST(TTovikCssProperties, EmphasisMarksAreInheritedAndCombined) {
    TStyledTree styled;
    TTovikHtmlTag* outer = styled.Add(styled.Root, "text-emphasis: dot red; text-emphasis-position: over right");
    TTovikHtmlTag* inner = styled.Add(outer, "text-emphasis-position: under left");
    styled.Compute();
    EXPECT_EQ(inner->Css().Rare().TextEmphasisStyle, outer->Css().Rare().TextEmphasisStyle);
    // Without this check, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(inner->Css().Rare().TextEmphasisStyle.empty());
    // over and right from the parent, under and left of the element's own (the style layer's bits).
    EXPECT_EQ(inner->Css().Rare().TextEmphasisPosition, 0x80000007u);
    // The child declares only a position, so the red can only have come from its parent.
    EXPECT_EQ(inner->Css().Rare().TextEmphasisColor, TTovikWebColor::Create(255, 0, 0, 255));
}

// Elements with equal font properties share one handle. Colour is not part of what tells fonts
// apart, and the size counts as a whole number, so 20.4 px shares the font of 20 px while the
// computed size stays 20.4.
TEST(TTovikCssProperties, FontsComeFromTheDocumentsCache) {
    TStyledTree styled;
    TTovikHtmlTag* a = styled.Add(styled.Root, "font-size: 20px");
    TTovikHtmlTag* b = styled.Add(styled.Root, "font-size: 20px; color: red");
    TTovikHtmlTag* c = styled.Add(styled.Root, "font-size: 20.4px");
    TTovikHtmlTag* none = styled.Add(styled.Root, "font-size: 0");
    styled.Compute();
    EXPECT_NE(a->Css().Font, 0u);
    EXPECT_EQ(a->Css().Font, b->Css().Font);
    EXPECT_EQ(a->Css().Font, c->Css().Font); // asked for at the whole size
    EXPECT_FLOAT_EQ(c->Css().GetFontSize(), 20.4f);
    EXPECT_EQ(none->Css().Font, 0u);
    EXPECT_EQ(none->Css().FontMetrics.Height, 0);
    // Every font the container holds has one entry in the cache. The two counts are compared with
    // each other because the root has a font of its own as well.
    EXPECT_EQ(styled.Container.FontCount(), styled.Tree.Doc.FontCache.size());

    // Without a document the metrics are estimated from the size.
    TTovikHtmlTag loose(nullptr);
    // The declaration is put straight into the element's own style, as this element belongs to no
    // tree or document. The estimate gives a height equal to the size and an x-height of half of
    // it, 30 and 15.
    loose.OwnStyle.Add("font-size: 30px", "");
    loose.ComputeStyles(false);
    EXPECT_EQ(loose.Css().Font, 0u);
    EXPECT_EQ(loose.Css().FontMetrics.Height, 30);
    EXPECT_EQ(loose.Css().FontMetrics.XHeight, 15);
}

// The parent's display decides whether a child is an item, so the parent has to be computed first.
// Inline and inline-block items become block and inline-table becomes table.
TEST(TTovikCssProperties, FlexAndGridItemsAreBlockified) {
    struct TCase {
        const char* container;
        const char* item;
        TTovikDisplay display;
    };
    // Nested containers depend on the kind of parent: a flex container turns inline-flex into flex
    // but keeps inline-grid, while a grid container turns inline-grid into grid. A table cell in a
    // grid keeps its display. The last case is the control, a block parent whose child stays
    // inline.
    const TCase cases[] = {
        {"display: flex", "", tdBlock},
        {"display: inline-flex", "display: inline-block", tdBlock},
        {"display: flex", "display: inline-table", tdTable},
        {"display: flex", "display: inline-flex", tdFlex},
        {"display: flex", "display: inline-grid", tdInlineGrid},
        {"display: grid", "display: inline-grid", tdGrid},
        {"display: inline-grid", "", tdBlock},
        {"display: grid", "display: table-cell", tdTableCell},
        {"display: block", "", tdInline},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " | " + c.item);
        TStyledTree styled;
        TTovikHtmlTag* item = styled.Add(styled.Add(styled.Root, c.container, "div"), c.item);
        styled.Compute();
        EXPECT_EQ(item->Css().Display, c.display);
    }
}

TEST(TTovikCssProperties, FlexValues) {
    struct TCase {
        const char* item;
        TTovikCssLength basis; // given here as the value the parser would store, when set
        // Tells "no value given" from a given length, which the length alone cannot do, since a
        // zero basis is one of the cases.
        bool setBasis;
        float value;
        TTovikCssUnits unit;
        bool keyword;
    };
    // A stored 1 without a unit is no valid basis and becomes auto, but a stored 0 without a unit
    // is a real zero length and keeps its missing unit. A zero written in the style text arrives
    // in pixels. The em is that of the item: 2 * 10 = 20.
    const TCase cases[] = {
        {"", {}, false, 0, cssUnitsNone, true},
        {"", TTovikCssLength::Create(1, cssUnitsNone), true, 0, cssUnitsNone, true}, // a bare number: auto
        {"", TTovikCssLength::Create(0, cssUnitsNone), true, 0, cssUnitsNone, false},
        {"flex-basis: 0", {}, false, 0, cssUnitsPx, false},
        {"font-size: 10px; flex-basis: 2em", {}, false, 20, cssUnitsPx, false},
        {"flex-basis: 50%", {}, false, 50, cssUnitsPercentage, false},
        {"flex-basis: content", {}, false, 0, cssUnitsNone, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        TStyledTree styled;
        TTovikHtmlTag* item = styled.Add(styled.Add(styled.Root, "display: flex", "div"), c.item);
        // Stored past the parser, because the style text "flex-basis: 0" would arrive with pixels
        // as its unit. It has to be done before the computation reads the item's style.
        if (c.setBasis)
            item->OwnStyle.AddParsedProperty(tsid_flex_basis, TTovikPropertyValue::FromLength(c.basis, false));
        styled.Compute();
        const TTovikCssLength& basis = item->Css().Rare().FlexBasis;
        EXPECT_EQ(basis.IsPredefined(), c.keyword);
        // A keyword has no number or unit worth comparing.
        if (c.keyword)
            continue;
        EXPECT_EQ(basis.Val(), c.value);
        EXPECT_EQ(basis.Units(), c.unit);
    }

    TStyledTree styled;
    TTovikHtmlTag* flex = styled.Add(styled.Root,
                                     "display: flex; flex-flow: column wrap; row-gap: 1em; column-gap: 2px; "
                                     "align-items: last baseline; justify-content: space-between",
                                     "div");
    TTovikHtmlTag* item = styled.Add(flex, "flex: 2 3 10px; align-self: safe center; order: 2");
    // A child of the root, which is a block, and so not a flex item although it declares
    // flex-grow.
    TTovikHtmlTag* outside = styled.Add(styled.Root, "flex-grow: 4; align-self: end");
    styled.Compute();
    const C& container = flex->Css();
    EXPECT_EQ(container.FlexDirection, 2);
    EXPECT_EQ(container.FlexWrap, 1);
    // The container sets no font size, so 1em is the inherited 16 px.
    EXPECT_EQ(container.Rare().RowGap.Val(), 16);
    EXPECT_EQ(container.Rare().RowGap.Units(), cssUnitsPx);
    EXPECT_EQ(container.Rare().ColumnGap.Val(), 2);
    EXPECT_EQ(container.AlignItems, 3); // baseline, without its "last" flag
    EXPECT_EQ(container.JustifyContent, 4);
    EXPECT_EQ(item->Css().Rare().FlexGrow, 2);
    EXPECT_EQ(item->Css().Rare().FlexShrink, 3);
    EXPECT_EQ(item->Css().Rare().FlexBasis.Val(), 10);
    EXPECT_EQ(item->Css().AlignSelf, 4); // center, without its "safe" flag
    EXPECT_EQ(item->Css().Rare().Order, 2);
    // Item values are read only for flex items; align-self for every element.
    EXPECT_EQ(outside->Css().Rare().FlexGrow, 0);
    EXPECT_EQ(outside->Css().AlignSelf, 6);
}

// Track sizes are resolved like other lengths, 2em of a 10 px font being 20 px, but fr stays as it
// is because it is a share of space that layout has yet to hand out. The lists are held by
// pointer.
TEST(TTovikCssProperties, GridTemplatesAndLines) {
    TStyledTree styled;
    TTovikHtmlTag* grid = styled.Add(styled.Root,
                                     "display: grid; font-size: 10px; grid-template-columns: 2em 1fr; "
                                     "grid-template-rows: minmax(10px, auto); justify-items: end",
                                     "div");
    TTovikHtmlTag* item = styled.Add(grid, "grid-row-start: 2; grid-column: 1 / span 2; justify-self: start");
    styled.Compute();
    ASSERT_NE(grid->Css().Rare().GridTemplateColumns, nullptr);
    // The pointer has been checked above, and the size is checked below before the entries are
    // indexed.
    const std::vector<TTovikCssLength>& columns = *grid->Css().Rare().GridTemplateColumns;
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Val(), 20);
    EXPECT_EQ(columns[0].Units(), cssUnitsPx);
    EXPECT_EQ(columns[1].Units(), cssUnitsFr);
    ASSERT_NE(grid->Css().Rare().GridTemplateRows, nullptr);
    // A single minmax() track takes three entries, so the length of the list is not the number of
    // tracks.
    EXPECT_EQ(grid->Css().Rare().GridTemplateRows->size(), 3u);
    EXPECT_EQ(grid->Css().JustifyItems, 6);
    EXPECT_EQ(item->Css().Rare().GridRowStart.Val(), 2);
    EXPECT_EQ(item->Css().Rare().GridRowStart.Units(), cssUnitsNone);
    EXPECT_EQ(item->Css().Rare().GridColumnEnd.Val(), -2); // span 2, as the parser stores it
    EXPECT_EQ(item->Css().JustifySelf, 5);
    EXPECT_EQ(item->Css().Display, tdBlock);

    // An element that stops being a grid container keeps its lists, and so does a grid container
    // whose templates are no longer declared.
    const std::vector<TTovikCssLength>* kept = grid->Css().Rare().GridTemplateColumns.get();
    grid->OwnStyle.Clear();
    grid->SetAttr("style", "display: block");
    styled.Compute();
    // The same list object must still be there, not an equal copy, which is why the addresses are
    // compared.
    EXPECT_EQ(grid->Css().Rare().GridTemplateColumns.get(), kept);
    grid->SetAttr("style", "display: grid");
    styled.Compute();
    EXPECT_EQ(grid->Css().Rare().GridTemplateColumns.get(), kept);
    // The address alone would not show that the list had been emptied in place.
    EXPECT_EQ(grid->Css().Rare().GridTemplateColumns->size(), 2u);
}

} // namespace
