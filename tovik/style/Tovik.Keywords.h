// The keyword lists of the keyword properties (kTovik<Name>Keywords) and, beside them, the
// enumerations that name their indexes. A keyword property stores the 0-based index of its keyword in
// its list, so every layer that reads a stored keyword compares it with these enumerations and never
// with a number of its own; the static_asserts below tie each enumerator to its keyword, so changing
// the order of a list without changing its enumeration fails the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The keyword lists, one constant per list (kTovikDisplayKeywords, kTovikBorderStyleKeywords, ...).
#define TOVIK_KEYWORDS(name, list, ...) inline constexpr std::string_view kTovik##name##Keywords = list;
// The included table is read as macro calls: here a TOVIK_KEYWORDS entry becomes one constant and
// its further arguments are dropped, while a TOVIK_SHORTHAND entry expands to nothing. Both macros
// are undefined right after the include, so the same table can be expanded again with other
// definitions.
#define TOVIK_SHORTHAND(...)
#include "Tovik.Style.Tables.inc"
#undef TOVIK_KEYWORDS
#undef TOVIK_SHORTHAND

// The index of word in a ";"-separated keyword list; -1 when the list does not hold it.
constexpr int32_t TovikKeywordIndex(std::string_view list, std::string_view word) {
    // Counts the separators passed so far. For "right" in "none;left;right" the words start at 0,
    // 5 and 10, and the third one matches with index 2. If a word stood in a list twice, the first
    // index would win.
    int32_t index = 0;
    for (std::size_t start = 0;; ++index) {
        const std::size_t end = list.find(';', start);
        // Whole words are compared, case-sensitively, so "pre" does not match "pre-line". For the
        // last word end is npos; the length is then larger than what is left, and substr cuts it
        // to the rest of the list.
        if (list.substr(start, end - start) == word)
            return index;
        // Tested only after the comparison, because the last word has no separator behind it and
        // would otherwise never be compared.
        if (end == std::string_view::npos)
            return -1;
        // At most the length of the list, when the list ends in a separator. substr accepts that
        // start and gives an empty word, so the loop still ends in the next round.
        start = end + 1;
    }
}

// The number of keywords in a keyword list.
constexpr std::size_t TovikKeywordCount(std::string_view list) {
    // Starts at 1 because there is one word more than there are separators: "none;left;right" has
    // two separators and three words. An empty list therefore counts as one empty word, which
    // agrees with the way TovikKeywordIndex reads it.
    std::size_t count = 1;
    for (const char c : list)
        count += c == ';' ? 1 : 0;
    return count;
}

// One enumerator with the keyword it stands for.
template <typename TEnum>
struct TTovikKeywordPin {
    // Value comes before Word because the pins are written as plain brace pairs such as {tdNone,
    // "none"}, which fill the members in declaration order.
    TEnum Value;
    // Refers to the text without owning it; the pins below use string literals, which live as long
    // as the program.
    std::string_view Word;
};

// Whether the pins name every keyword of the list exactly once, each enumerator at its keyword's
// index.
template <typename TEnum, std::size_t N>
consteval bool TovikKeywordsPinned(std::string_view list, const TTovikKeywordPin<TEnum> (&pins)[N]) {
    // The loop below looks only at the pins it is given, so a keyword appended to a list without
    // an enumerator would pass it unnoticed. The count makes that case fail as well.
    if (N != TovikKeywordCount(list))
        return false;
    // A word that the list does not hold gives -1, which no enumerator here equals since they all
    // count up from 0, so a misspelt pin fails just like a misplaced one.
    for (const TTovikKeywordPin<TEnum>& pin : pins)
        if (TovikKeywordIndex(list, pin.Word) != static_cast<int32_t>(pin.Value))
            return false;
    // Being consteval, the function runs only in the compiler. Callers name the enumeration
    // explicitly because it cannot be deduced from nested braces, while N follows from the number
    // of pins.
    return true;
}

// Text and space elements get inline-text; style sheets never give it to a tag element.
enum TTovikDisplay : uint8_t {
    // The enumerators carry no explicit values, so each one's position is its number: none is 0,
    // inline-block 3, flow-root 20. A new display goes at the same place in the list, here and in
    // the pins.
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
    // Index 15, between the table displays and the flex ones. The inline-level displays are thus
    // scattered over 2, 3, 4, 15, 17 and 19, so they have to be tested by name and not by a range.
    tdInlineText,
    tdFlex,
    tdInlineFlex,
    tdGrid,
    tdInlineGrid,
    tdFlowRoot,
};
// Inserting a keyword in the middle of the list moves all later ones up by one. A word put before
// "flex", for example, makes its index 17 while tdFlex is still 16, and the build stops here.
static_assert(TovikKeywordsPinned<TTovikDisplay>(kTovikDisplayKeywords, {
                                                                            {tdNone, "none"},
                                                                            {tdBlock, "block"},
                                                                            {tdInline, "inline"},
                                                                            {tdInlineBlock, "inline-block"},
                                                                            {tdInlineTable, "inline-table"},
                                                                            {tdListItem, "list-item"},
                                                                            {tdTable, "table"},
                                                                            {tdTableCaption, "table-caption"},
                                                                            {tdTableCell, "table-cell"},
                                                                            {tdTableColumn, "table-column"},
                                                                            {tdTableColumnGroup, "table-column-group"},
                                                                            {tdTableFooterGroup, "table-footer-group"},
                                                                            {tdTableHeaderGroup, "table-header-group"},
                                                                            {tdTableRow, "table-row"},
                                                                            {tdTableRowGroup, "table-row-group"},
                                                                            {tdInlineText, "inline-text"},
                                                                            {tdFlex, "flex"},
                                                                            {tdInlineFlex, "inline-flex"},
                                                                            {tdGrid, "grid"},
                                                                            {tdInlineGrid, "inline-grid"},
                                                                            {tdFlowRoot, "flow-root"},
                                                                        }));

// An atomic inline: an inline-level box that lays out its own content as one unit in its line
// (CSS Display §2.4).
constexpr bool TovikIsAtomicInline(TTovikDisplay display) {
    // Plain inline boxes and text runs are left out, since their content can be split over several
    // lines. A new inline-level container has to be added here, from where it also reaches
    // TovikIsInlineLevel.
    return display == tdInlineBlock || display == tdInlineTable || display == tdInlineFlex || display == tdInlineGrid;
}

// Inline-level: an inline box, a text run or an atomic inline.
constexpr bool TovikIsInlineLevel(TTovikDisplay display) {
    // Every atomic inline is inline-level but not the reverse. tdNone gives false, as do block,
    // flex, grid and the inner table displays such as tdTableCell.
    return display == tdInline || display == tdInlineText || TovikIsAtomicInline(display);
}

// These enumerations are unscoped: an enumerator compares directly with a stored integer index,
// but all names share one scope. The prefix is what keeps vsHidden apart from ovHidden and
// tbsHidden, whose numbers are 1 as well.
enum TTovikVisibility : uint8_t { vsVisible, vsHidden, vsCollapse };
static_assert(TovikKeywordsPinned<TTovikVisibility>(
    kTovikVisibilityKeywords, {{vsVisible, "visible"}, {vsHidden, "hidden"}, {vsCollapse, "collapse"}}));

// none has index 2 here, unlike in the lists that begin with it, so a test for zero finds auto and
// not none.
enum TTovikUserSelect : uint8_t { usAuto, usText, usNone, usAll };
static_assert(TovikKeywordsPinned<TTovikUserSelect>(
    kTovikUserSelectKeywords, {{usAuto, "auto"}, {usText, "text"}, {usNone, "none"}, {usAll, "all"}}));

// The order does not separate boxes in the flow from those outside it: in CSS absolute (2) and
// fixed (3) leave the flow, while sticky (4) stays in it like relative. A test for epAbsolute and
// above would wrongly take in sticky.
enum TTovikElementPosition : uint8_t { epStatic, epRelative, epAbsolute, epFixed, epSticky };
static_assert(TovikKeywordsPinned<TTovikElementPosition>(kTovikPositioningKeywords, {{epStatic, "static"},
                                                                                     {epRelative, "relative"},
                                                                                     {epAbsolute, "absolute"},
                                                                                     {epFixed, "fixed"},
                                                                                     {epSticky, "sticky"}}));

// Left and right have the numbers 1 and 2, the same as in TTovikElementClear. The match comes from
// two separate lists, and each assertion checks only its own, so reordering one list and its
// enumeration would end it without a build error.
enum TTovikElementFloat : uint8_t { efNone, efLeft, efRight };
static_assert(TovikKeywordsPinned<TTovikElementFloat>(kTovikFloatKeywords,
                                                      {{efNone, "none"}, {efLeft, "left"}, {efRight, "right"}}));

// The value both is 3, which is also ecLeft | ecRight. That follows from the keyword order alone;
// code that treats the values as bits would depend on the order staying as it is.
enum TTovikElementClear : uint8_t { ecNone, ecLeft, ecRight, ecBoth };
static_assert(TovikKeywordsPinned<TTovikElementClear>(
    kTovikClearKeywords, {{ecNone, "none"}, {ecLeft, "left"}, {ecRight, "right"}, {ecBoth, "both"}}));

// overflow and overflow-x.
enum TTovikOverflow : uint8_t { ovVisible, ovHidden, ovScroll, ovAuto, ovNoDisplay, ovNoContent };
// no-display and no-content stand after the usual keywords, at 4 and 5. A test for anything other
// than ovVisible therefore includes them along with hidden, scroll and auto.
static_assert(TovikKeywordsPinned<TTovikOverflow>(kTovikOverflowKeywords, {{ovVisible, "visible"},
                                                                           {ovHidden, "hidden"},
                                                                           {ovScroll, "scroll"},
                                                                           {ovAuto, "auto"},
                                                                           {ovNoDisplay, "no-display"},
                                                                           {ovNoContent, "no-content"}}));

// content-box is 0 here but 2 in TTovikBackgroundBox, and border-box is 1 here but 0 there. The
// two enumerations share words and not numbers, so a value must not be carried from one to the
// other.
enum TTovikBoxSizing : uint8_t { bxContentBox, bxBorderBox };
static_assert(TovikKeywordsPinned<TTovikBoxSizing>(kTovikBoxSizingKeywords,
                                                   {{bxContentBox, "content-box"}, {bxBorderBox, "border-box"}}));

// The -webkit- forms run center, left, right, while the plain ones run left, right, center.
// Subtracting 4 does not lead from one to the other: taWebkitCenter is 4, and 4 - 4 gives taLeft.
enum TTovikTextAlign : uint8_t { taLeft, taRight, taCenter, taJustify, taWebkitCenter, taWebkitLeft, taWebkitRight };
static_assert(TovikKeywordsPinned<TTovikTextAlign>(kTovikTextAlignKeywords, {{taLeft, "left"},
                                                                             {taRight, "right"},
                                                                             {taCenter, "center"},
                                                                             {taJustify, "justify"},
                                                                             {taWebkitCenter, "-webkit-center"},
                                                                             {taWebkitLeft, "-webkit-left"},
                                                                             {taWebkitRight, "-webkit-right"}}));

// top and text-top, like bottom and text-bottom, are separate values because CSS aligns the first
// of each pair with the line box and the second with the parent's font.
enum TTovikVerticalAlign : uint8_t { vaBaseline, vaSub, vaSuper, vaTop, vaTextTop, vaMiddle, vaBottom, vaTextBottom };
static_assert(TovikKeywordsPinned<TTovikVerticalAlign>(kTovikVerticalAlignKeywords, {{vaBaseline, "baseline"},
                                                                                     {vaSub, "sub"},
                                                                                     {vaSuper, "super"},
                                                                                     {vaTop, "top"},
                                                                                     {vaTextTop, "text-top"},
                                                                                     {vaMiddle, "middle"},
                                                                                     {vaBottom, "bottom"},
                                                                                     {vaTextBottom, "text-bottom"}}));

// The case changes start at 1, so a value of 0 means that the text is left as it is.
enum TTovikTextTransform : uint8_t { tttNone, tttCapitalize, tttUppercase, tttLowercase };
static_assert(TovikKeywordsPinned<TTovikTextTransform>(
    kTovikTextTransformKeywords,
    {{tttNone, "none"}, {tttCapitalize, "capitalize"}, {tttUppercase, "uppercase"}, {tttLowercase, "lowercase"}}));

// In CSS, line breaks in the source are kept by pre, pre-line and pre-wrap, which are the
// neighbours 2 to 4. Runs of spaces are kept only by pre and pre-wrap, 2 and 4, with the
// collapsing pre-line between them, so that question needs two comparisons and not a range.
enum TTovikWhiteSpace : uint8_t { wsNormal, wsNowrap, wsPre, wsPreLine, wsPreWrap };
static_assert(TovikKeywordsPinned<TTovikWhiteSpace>(
    kTovikWhiteSpaceKeywords,
    {{wsNormal, "normal"}, {wsNowrap, "nowrap"}, {wsPre, "pre"}, {wsPreLine, "pre-line"}, {wsPreWrap, "pre-wrap"}}));

// break-word and anywhere both let a long word break where it would overflow. In CSS they differ
// in the min-content width, which counts the extra break points only for anywhere, so the two
// cannot be merged.
enum TTovikOverflowWrap : uint8_t { owNormal, owBreakWord, owAnywhere };
static_assert(TovikKeywordsPinned<TTovikOverflowWrap>(
    kTovikOverflowWrapKeywords, {{owNormal, "normal"}, {owBreakWord, "break-word"}, {owAnywhere, "anywhere"}}));

// oblique is not in the list, so TovikKeywordIndex returns -1 for it and there is no enumerator to
// store.
enum TTovikFontStyle : uint8_t { fsNormal, fsItalic };
static_assert(TovikKeywordsPinned<TTovikFontStyle>(kTovikFontStyleKeywords,
                                                   {{fsNormal, "normal"}, {fsItalic, "italic"}}));

enum TTovikFontVariant : uint8_t {
    // Only the caps forms of the CSS property are listed. Index 0 stands for ordinary glyphs, and
    // the other six each ask for a different form of capitals.
    fvNormal,
    fvSmallCaps,
    fvAllSmallCaps,
    fvPetiteCaps,
    fvAllPetiteCaps,
    fvUnicase,
    fvTitlingCaps,
};
static_assert(TovikKeywordsPinned<TTovikFontVariant>(kTovikFontVariantKeywords, {{fvNormal, "normal"},
                                                                                 {fvSmallCaps, "small-caps"},
                                                                                 {fvAllSmallCaps, "all-small-caps"},
                                                                                 {fvPetiteCaps, "petite-caps"},
                                                                                 {fvAllPetiteCaps, "all-petite-caps"},
                                                                                 {fvUnicase, "unicase"},
                                                                                 {fvTitlingCaps, "titling-caps"}}));

// The words also occur in TTovikBorderStyle, but the numbers agree only in part: dotted and dashed
// are 2 and 3 in both, while solid is 0 here and 4 there, and double is 1 here and 5 there.
enum TTovikTextDecorationStyle : uint8_t { tdsSolid, tdsDouble, tdsDotted, tdsDashed, tdsWavy };
static_assert(TovikKeywordsPinned<TTovikTextDecorationStyle>(
    kTovikTextDecorationStyleKeywords,
    {{tdsSolid, "solid"}, {tdsDouble, "double"}, {tdsDotted, "dotted"}, {tdsDashed, "dashed"}, {tdsWavy, "wavy"}}));

enum TTovikListStyleType : uint8_t {
    // Index 0 means no marker. The initial value in CSS is disc, which is 2 here, so a zeroed
    // value does not stand for the CSS default.
    lstNone,
    // From here to lstSquare, 1 to 3, the marker is a symbol that looks the same for each item.
    // From lstArmenian on, the marker is text worked out from the item's number.
    lstCircle,
    lstDisc,
    lstSquare,
    lstArmenian,
    lstCjkIdeographic,
    lstDecimal,
    lstDecimalLeadingZero,
    lstGeorgian,
    lstHebrew,
    lstHiragana,
    lstHiraganaIroha,
    lstKatakana,
    lstKatakanaIroha,
    // lower-alpha (14) and lower-latin (16) give the same markers in CSS, as do upper-alpha (18)
    // and upper-latin (19). They keep separate indexes because each keyword has its own place in
    // the list, so code that formats markers has to handle both names.
    lstLowerAlpha,
    lstLowerGreek,
    lstLowerLatin,
    lstLowerRoman,
    lstUpperAlpha,
    lstUpperLatin,
    lstUpperRoman,
};
static_assert(TovikKeywordsPinned<TTovikListStyleType>(kTovikListStyleTypeKeywords,
                                                       {{lstNone, "none"},
                                                        {lstCircle, "circle"},
                                                        {lstDisc, "disc"},
                                                        {lstSquare, "square"},
                                                        {lstArmenian, "armenian"},
                                                        {lstCjkIdeographic, "cjk-ideographic"},
                                                        {lstDecimal, "decimal"},
                                                        {lstDecimalLeadingZero, "decimal-leading-zero"},
                                                        {lstGeorgian, "georgian"},
                                                        {lstHebrew, "hebrew"},
                                                        {lstHiragana, "hiragana"},
                                                        {lstHiraganaIroha, "hiragana-iroha"},
                                                        {lstKatakana, "katakana"},
                                                        {lstKatakanaIroha, "katakana-iroha"},
                                                        {lstLowerAlpha, "lower-alpha"},
                                                        {lstLowerGreek, "lower-greek"},
                                                        {lstLowerLatin, "lower-latin"},
                                                        {lstLowerRoman, "lower-roman"},
                                                        {lstUpperAlpha, "upper-alpha"},
                                                        {lstUpperLatin, "upper-latin"},
                                                        {lstUpperRoman, "upper-roman"}}));

// inside is 0 although the CSS initial value is outside, so a zeroed value does not stand for the
// default.
enum TTovikListStylePosition : uint8_t { lspInside, lspOutside };
static_assert(TovikKeywordsPinned<TTovikListStylePosition>(kTovikListStylePositionKeywords,
                                                           {{lspInside, "inside"}, {lspOutside, "outside"}}));

// border-*-style and outline-style.
enum TTovikBorderStyle : uint8_t {
    tbsNone,
    // none and hidden both draw no line, but they cannot share a value: where collapsed table
    // borders meet, CSS lets hidden win over all other styles and none lose to them. The styles
    // that draw something are those above tbsHidden, 2 to 9.
    tbsHidden,
    tbsDotted,
    tbsDashed,
    tbsSolid,
    tbsDouble,
    // The last four, 6 to 9, are the styles that CSS draws with a carved or raised look. groove is
    // the opposite of ridge, and inset the opposite of outset.
    tbsGroove,
    tbsRidge,
    tbsInset,
    tbsOutset,
};
static_assert(TovikKeywordsPinned<TTovikBorderStyle>(kTovikBorderStyleKeywords, {{tbsNone, "none"},
                                                                                 {tbsHidden, "hidden"},
                                                                                 {tbsDotted, "dotted"},
                                                                                 {tbsDashed, "dashed"},
                                                                                 {tbsSolid, "solid"},
                                                                                 {tbsDouble, "double"},
                                                                                 {tbsGroove, "groove"},
                                                                                 {tbsRidge, "ridge"},
                                                                                 {tbsInset, "inset"},
                                                                                 {tbsOutset, "outset"}}));

// collapse comes first, although the CSS initial value is separate; 0 is therefore not the default
// here either.
enum TTovikBorderCollapse : uint8_t { bcCollapse, bcSeparate };
static_assert(TovikKeywordsPinned<TTovikBorderCollapse>(kTovikBorderCollapseKeywords,
                                                        {{bcCollapse, "collapse"}, {bcSeparate, "separate"}}));

// With fixed, CSS takes the column widths from the columns and the first row; with auto, the
// content of all cells counts.
enum TTovikTableLayout : uint8_t { tblAuto, tblFixed };
static_assert(TovikKeywordsPinned<TTovikTableLayout>(kTovikTableLayoutKeywords,
                                                     {{tblAuto, "auto"}, {tblFixed, "fixed"}}));

enum TTovikCaptionSide : uint8_t { capTop, capBottom };
static_assert(TovikKeywordsPinned<TTovikCaptionSide>(kTovikCaptionSideKeywords,
                                                     {{capTop, "top"}, {capBottom, "bottom"}}));

// local, the third keyword in CSS, is not in the list, so looking it up gives -1.
enum TTovikBackgroundAttachment : uint8_t { baScroll, baFixed };
static_assert(TovikKeywordsPinned<TTovikBackgroundAttachment>(kTovikBackgroundAttachmentKeywords,
                                                              {{baScroll, "scroll"}, {baFixed, "fixed"}}));

// The numbers are list positions and not one flag for each axis: brRepeatX | brRepeatY is 1 | 2 =
// 3, which is brNoRepeat, the opposite of what the expression suggests. Repeating on both axes is
// brRepeat, 0.
enum TTovikBackgroundRepeat : uint8_t { brRepeat, brRepeatX, brRepeatY, brNoRepeat };
static_assert(TovikKeywordsPinned<TTovikBackgroundRepeat>(
    kTovikBackgroundRepeatKeywords,
    {{brRepeat, "repeat"}, {brRepeatX, "repeat-x"}, {brRepeatY, "repeat-y"}, {brNoRepeat, "no-repeat"}}));

// background-origin and background-clip.
enum TTovikBackgroundBox : uint8_t { bbBorderBox, bbPaddingBox, bbContentBox };
// One list serves two properties with different CSS defaults: border-box (0) for background-clip
// and padding-box (1) for background-origin. A value of 0 is the default for the first only.
static_assert(TovikKeywordsPinned<TTovikBackgroundBox>(kTovikBackgroundBoxKeywords, {{bbBorderBox, "border-box"},
                                                                                     {bbPaddingBox, "padding-box"},
                                                                                     {bbContentBox, "content-box"}}));

// Each reversed direction directly follows its plain one: row and row-reverse are 0 and 1, column
// and column-reverse 2 and 3. The main axis is vertical for the last two.
enum TTovikFlexDirection : uint8_t { fdRow, fdRowReverse, fdColumn, fdColumnReverse };
static_assert(TovikKeywordsPinned<TTovikFlexDirection>(
    kTovikFlexDirectionKeywords,
    {{fdRow, "row"}, {fdRowReverse, "row-reverse"}, {fdColumn, "column"}, {fdColumnReverse, "column-reverse"}}));

// The two values above fwNowrap both allow several lines; wrap-reverse differs from wrap in
// stacking them from the opposite side.
enum TTovikFlexWrap : uint8_t { fwNowrap, fwWrap, fwWrapReverse };
static_assert(TovikKeywordsPinned<TTovikFlexWrap>(
    kTovikFlexWrapKeywords, {{fwNowrap, "nowrap"}, {fwWrap, "wrap"}, {fwWrapReverse, "wrap-reverse"}}));

// justify-content, for flex and grid containers.
enum TTovikFlexJustify : int32_t {
    fjNormal,
    // flex-start and flex-end follow the direction of the flex container, so row-reverse swaps
    // their sides. start and end, at 6 and 7, follow the writing direction instead, which is why
    // both pairs exist.
    fjFlexStart,
    fjFlexEnd,
    fjCenter,
    fjSpaceBetween,
    fjSpaceAround,
    fjStart,
    fjEnd,
    fjLeft,
    fjRight,
    // The values that spread free space are not next to each other: space-between is 4,
    // space-around 5, space-evenly 10 and stretch 11. Each has to be compared by name.
    fjSpaceEvenly,
    fjStretch,
};
static_assert(TovikKeywordsPinned<TTovikFlexJustify>(kTovikJustifyContentKeywords, {{fjNormal, "normal"},
                                                                                    {fjFlexStart, "flex-start"},
                                                                                    {fjFlexEnd, "flex-end"},
                                                                                    {fjCenter, "center"},
                                                                                    {fjSpaceBetween, "space-between"},
                                                                                    {fjSpaceAround, "space-around"},
                                                                                    {fjStart, "start"},
                                                                                    {fjEnd, "end"},
                                                                                    {fjLeft, "left"},
                                                                                    {fjRight, "right"},
                                                                                    {fjSpaceEvenly, "space-evenly"},
                                                                                    {fjStretch, "stretch"}}));

// align-items, align-self, justify-items and justify-self.
enum TTovikFlexAlign : int32_t {
    // In CSS, auto on align-self or justify-self refers to the container's align-items or
    // justify-items, so it has to be resolved to another value before a box is placed.
    faAuto,
    faNormal,
    faStretch,
    faBaseline,
    faCenter,
    faStart,
    faEnd,
    faSelfStart,
    faSelfEnd,
    faFlexStart,
    faFlexEnd,
};
// Words shared with justify-content have other numbers here: center is 3 there and 4 here, stretch
// is 11 there and 2 here. A value of one enumeration has to be translated by name before it is
// used as the other.
static_assert(TovikKeywordsPinned<TTovikFlexAlign>(kTovikAlignmentKeywords, {{faAuto, "auto"},
                                                                             {faNormal, "normal"},
                                                                             {faStretch, "stretch"},
                                                                             {faBaseline, "baseline"},
                                                                             {faCenter, "center"},
                                                                             {faStart, "start"},
                                                                             {faEnd, "end"},
                                                                             {faSelfStart, "self-start"},
                                                                             {faSelfEnd, "self-end"},
                                                                             {faFlexStart, "flex-start"},
                                                                             {faFlexEnd, "flex-end"}}));

// A third numbering of similar words: start is 1 here, 6 in TTovikFlexJustify and 5 in
// TTovikFlexAlign. normal is not in this list, so its lookup gives -1, and 0 means flex-start.
enum TTovikAlignContent : uint8_t {
    acFlexStart,
    acStart,
    acFlexEnd,
    acEnd,
    acCenter,
    acSpaceBetween,
    acSpaceAround,
    acStretch,
    acSpaceEvenly,
};
static_assert(TovikKeywordsPinned<TTovikAlignContent>(kTovikAlignContentKeywords, {{acFlexStart, "flex-start"},
                                                                                   {acStart, "start"},
                                                                                   {acFlexEnd, "flex-end"},
                                                                                   {acEnd, "end"},
                                                                                   {acCenter, "center"},
                                                                                   {acSpaceBetween, "space-between"},
                                                                                   {acSpaceAround, "space-around"},
                                                                                   {acStretch, "stretch"},
                                                                                   {acSpaceEvenly, "space-evenly"}}));

// ---- Keywords of length values ----
// A length property that also takes keywords stores a keyword as TTovikCssLength::PredefValue of its
// index in the property's list.

// font-weight: the keyword forms beside the numbers 1 to 1000.
enum TTovikFontWeightKeyword : uint8_t { fwkNormal, fwkBold, fwkBolder, fwkLighter };
// The index is not a weight: bold is keyword 1, while 1 is also a valid numeric weight. A reader
// has to ask whether the length is predefined before it takes the number as either.
static_assert(TovikKeywordsPinned<TTovikFontWeightKeyword>(
    kTovikFontWeightKeywords,
    {{fwkNormal, "normal"}, {fwkBold, "bold"}, {fwkBolder, "bolder"}, {fwkLighter, "lighter"}}));

// font-size; smaller and larger are relative to the parent's size.
inline constexpr std::string_view kTovikFontSizeKeywords =
    "xx-small;x-small;small;medium;large;x-large;xx-large;smaller;larger";
// The first seven, 0 to 6, are absolute sizes in rising order with medium at 3. A value of
// fskSmaller or above needs the parent's size first.
enum TTovikFontSizeKeyword : uint8_t {
    fskXxSmall,
    fskXSmall,
    fskSmall,
    fskMedium,
    fskLarge,
    fskXLarge,
    fskXxLarge,
    fskSmaller,
    fskLarger,
};
static_assert(TovikKeywordsPinned<TTovikFontSizeKeyword>(kTovikFontSizeKeywords, {{fskXxSmall, "xx-small"},
                                                                                  {fskXSmall, "x-small"},
                                                                                  {fskSmall, "small"},
                                                                                  {fskMedium, "medium"},
                                                                                  {fskLarge, "large"},
                                                                                  {fskXLarge, "x-large"},
                                                                                  {fskXxLarge, "xx-large"},
                                                                                  {fskSmaller, "smaller"},
                                                                                  {fskLarger, "larger"}}));

// The first value of a background size; the second value accepts only auto, at the same index.
inline constexpr std::string_view kTovikBgSizeKeywords = "auto;cover;contain";
// cover and contain scale the image as a whole and keep its proportions, so they settle both axes,
// whereas auto speaks for one axis only.
enum TTovikBgSizeKeyword : uint8_t { bgsAuto, bgsCover, bgsContain };
static_assert(TovikKeywordsPinned<TTovikBgSizeKeyword>(
    kTovikBgSizeKeywords, {{bgsAuto, "auto"}, {bgsCover, "cover"}, {bgsContain, "contain"}}));

// width, height and their minimums; the maximums take none in place of auto, at the same index.
inline constexpr std::string_view kTovikSizeKeywords = "auto;fit-content;min-content;max-content";
inline constexpr std::string_view kTovikMaxSizeKeywords = "none;fit-content;min-content;max-content";
enum TTovikSizeKeyword : uint8_t { skAuto, skFitContent, skMinContent, skMaxContent };
static_assert(TovikKeywordsPinned<TTovikSizeKeyword>(
    kTovikSizeKeywords,
    {{skAuto, "auto"}, {skFitContent, "fit-content"}, {skMinContent, "min-content"}, {skMaxContent, "max-content"}}));
// The same enumeration is pinned to a second list, so skAuto has two readings: 0 stands for auto
// on width or height and for none, that is no limit, on a maximum. The property being read decides
// which one applies.
static_assert(TovikKeywordsPinned<TTovikSizeKeyword>(
    kTovikMaxSizeKeywords,
    {{skAuto, "none"}, {skFitContent, "fit-content"}, {skMinContent, "min-content"}, {skMaxContent, "max-content"}}));

// content sits at index 1 and pushes the sizing keywords up by one against kTovikSizeKeywords:
// fit-content is 1 there and 2 here. A width keyword copied unchanged into a flex basis would turn
// fit-content into content.
inline constexpr std::string_view kTovikFlexBasisKeywords = "auto;content;fit-content;min-content;max-content";
enum TTovikFlexBasisKeyword : uint8_t { fbAuto, fbContent, fbFitContent, fbMinContent, fbMaxContent };
static_assert(TovikKeywordsPinned<TTovikFlexBasisKeyword>(kTovikFlexBasisKeywords, {{fbAuto, "auto"},
                                                                                    {fbContent, "content"},
                                                                                    {fbFitContent, "fit-content"},
                                                                                    {fbMinContent, "min-content"},
                                                                                    {fbMaxContent, "max-content"}}));
