// The computed style of one element: the record that layout, painting and the host read field by
// field. Every element owns one, created with the element; computing the style fills it from the
// element's own declaration block, the parent's computed style and the initial values.
//
// Keyword fields hold the index of their value in the property's keyword list (the lists of the
// style layer's tables, kTovik<Name>Keywords); the enumerations below name the values the document
// and layout test for. Lengths keep their unit until computing converts the font- and
// viewport-relative ones to pixels.
#pragma once

#include "Tovik.Background.h"
#include "Tovik.Borders.h"
#include "Tovik.CssLength.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The display values in the order of the display keyword list. Text and space elements get
// inline-text; style sheets never give it to a tag element.
enum TTovikDisplay : uint8_t {
    tdNone,
    tdBlock,
    tdInline,
    tdInlineBlock,
    tdInlineTable,
    tdListItem,
    tdTable,
    tdTableCaption,
    tdTableCell,
    tdTableColumn,
    tdTableColumnGroup,
    tdTableFooterGroup,
    tdTableHeaderGroup,
    tdTableRow,
    tdTableRowGroup,
    tdInlineText,
    tdFlex,
    tdInlineFlex,
    tdGrid,
    tdInlineGrid,
    tdFlowRoot,
};

// "static;relative;absolute;fixed;sticky"
enum TTovikElementPosition : uint8_t { epStatic, epRelative, epAbsolute, epFixed, epSticky };
// "visible;hidden;scroll;auto;no-display;no-content"
enum TTovikOverflow : uint8_t { ovVisible, ovHidden, ovScroll, ovAuto, ovNoDisplay, ovNoContent };
// "normal;nowrap;pre;pre-line;pre-wrap"
enum TTovikWhiteSpace : uint8_t { wsNormal, wsNowrap, wsPre, wsPreLine, wsPreWrap };
// The bits of the text-decoration-line field.
inline constexpr uint32_t kTovikDecorationUnderline = 1;
inline constexpr uint32_t kTovikDecorationOverline = 2;
inline constexpr uint32_t kTovikDecorationLineThrough = 4;

// Four computed lengths of the box sides, in the order of the margins and paddings.
struct TTovikCssMargins {
    TTovikCssLength Left;
    TTovikCssLength Right;
    TTovikCssLength Top;
    TTovikCssLength Bottom;
};

// The four insets of a positioned box, in their own order.
struct TTovikCssOffsets {
    TTovikCssLength Left;
    TTovikCssLength Top;
    TTovikCssLength Right;
    TTovikCssLength Bottom;
};

// One transform function: 0 translate (TranslateX, TranslateY), 1 scale (Values a and b the
// factors), 2 rotate (a the angle in degrees, clockwise), 3 skew (a and b the angles in degrees),
// 4 matrix (a to f). Values a kind does not use are 0.
struct TTovikTransformOp {
    uint8_t Kind;
    TTovikCssLength TranslateX;
    TTovikCssLength TranslateY;
    float Values[6];
};
using TTovikTransformOps = std::vector<TTovikTransformOp>;

// The sizes behind relative units while one element's style is computed.
struct TComputeContext;

class TTovikCssProperties {
public:
    TTovikCssProperties() = default;
    TTovikCssProperties(const TTovikCssProperties&) = delete;
    TTovikCssProperties& operator=(const TTovikCssProperties&) = delete;

    // The fields in their declared order, with the values a new element has before its style is
    // first computed.
    TTovikElementPosition Position = epStatic;
    TTovikDisplay Display = tdInline;
    uint8_t Visibility = 0;
    uint8_t UserSelect = 0;
    uint8_t TextAlign = 0;
    uint8_t Overflow = ovVisible;
    uint8_t OverflowX = ovVisible;
    uint8_t WhiteSpace = wsNormal;
    uint8_t Appearance = 0;
    uint8_t BoxSizing = 0;
    uint8_t VerticalAlign = 0;
    TTovikElementFloat Float = efNone;
    TTovikElementClear Clear = ecNone;
    uint8_t TextTransform = 0;
    uint8_t OverflowWrap = 0;
    uint8_t BorderCollapse = 1; // separate
    uint8_t TableLayout = 0;
    uint8_t CaptionSide = 0;
    uint8_t ListStyleType = 0;
    uint8_t ListStylePosition = 1; // outside
    uint8_t FontStyle = 0;
    uint8_t FontVariant = 0;
    uint8_t FlexDirection = 0;
    uint8_t FlexWrap = 0;
    uint8_t JustifyContent = 1; // flex-start
    uint8_t AlignItems = 2;     // stretch
    uint8_t AlignSelf = 0;
    uint8_t AlignContent = 7; // stretch
    uint8_t JustifyItems = 1; // normal
    uint8_t JustifySelf = 0;
    TTovikCssLength Width;
    TTovikCssLength Height;
    TTovikCssLength MinWidth;
    TTovikCssLength MinHeight;
    TTovikCssLength MaxWidth;
    TTovikCssLength MaxHeight;
    TTovikCssLength TextIndent;
    TTovikCssLength BorderSpacingX;
    TTovikCssLength BorderSpacingY;
    TTovikCssLength FontSize; // the size in pixels, without unit, once computed
    TTovikCssLength FontWeight;
    TTovikCssLength TextDecorationThickness;
    TTovikCssLength ZIndex;
    TTovikCssLength FlexBasis;
    TTovikCssLength RowGap;
    TTovikCssLength ColumnGap;
    // The track lists; null when none is declared.
    std::unique_ptr<std::vector<TTovikCssLength>> GridTemplateColumns;
    std::unique_ptr<std::vector<TTovikCssLength>> GridTemplateRows;
    TTovikCssLength GridColumnStart;
    TTovikCssLength GridColumnEnd;
    TTovikCssLength GridRowStart;
    TTovikCssLength GridRowEnd;
    TTovikCssMargins Margins;
    TTovikCssMargins Paddings;
    TTovikCssBorders Borders{};
    TTovikCssOffsets Offsets;
    float OutlineWidth = 0;
    uint8_t OutlineStyle = 0;
    TTovikWebColor OutlineColor{};
    TTovikWebColor Color{};
    TTovikWebColor TextDecorationColor{};
    TTovikWebColor TextEmphasisColor{};
    float Opacity = 1;
    float FlexGrow = 0;
    float FlexShrink = 1;
    float AspectRatio = 0; // 0: none
    uint32_t TextDecorationLine = 0;
    int32_t Order = 0;
    // The element's font, owned by the document's font cache; 0 for none.
    uint64_t Font = 0;
    std::string FontFamily;
    TTovikFontMetrics FontMetrics{};
    uint8_t TextDecorationStyle = 0;
    std::string TextEmphasisStyle;
    uint32_t TextEmphasisPosition = 0;
    std::unique_ptr<TTovikBackground> Background = std::make_unique<TTovikBackground>();
    std::string ListStyleImage;
    std::string ListStyleImageBaseUrl;
    std::string Content;
    std::string Cursor;
    std::string Transform;
    std::string TransformOrigin;
    TTovikTransformOps TransformOps;
    TTovikCssLength TransformOriginX;
    TTovikCssLength TransformOriginY;
    TTovikCssLength LineHeight;
    float LineHeightPx = 0;
    // Set only while the style is being computed.
    TComputeContext* ComputeContextRef = nullptr;
};
