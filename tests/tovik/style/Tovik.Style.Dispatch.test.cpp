// Declarations in, stored values out: one table over every row of the property dispatch and every
// shorthand, in the canonical notation of tools/support/StyleDump.h. Each case is a declaration list, as in
// a style attribute, added to an empty block with the base URL "b/".
#include "Tovik.Style.h"

#include "StyleDump.h"
#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

namespace {

// Runs declaration text through TTovikStyle and checks what the block holds afterwards, so a
// change in parsing, in the dispatch or in the way a shorthand expands shows up as a changed line
// of text. Rows of this type feed one parameterised test, which adds the declarations to a new
// block, dumps the block and compares strings. The tests after it cover what a row does not
// express: a value added by property id, the caps on track lists, and the flags and tokens of
// waiting values. The table test opens no calculation context, so calc(1em + 2px) stays as tokens
// there.
struct TDeclarationCase {
    // May hold several declarations, applied from left to right to the same block. The last rows
    // of the table use this to check that a rejected declaration leaves earlier ones alone:
    // "margin-top: 7px; margin: 1px bogus" still gives "margin-top: 7px", so a shorthand must be
    // found valid as a whole before its first side is written. Rows such as "grid-row: bogus" and
    // "text-decoration: dotted bogus" are exceptions, as these shorthands keep the parts that are
    // valid.
    const char* Declarations;
    // Some numbers here are sums, not plain list indexes. Decoration lines add up as bits:
    // underline is 1 and line-through 4, so both together give 5, and overline with line-through
    // gives 6. Alignment adds a modifier to the keyword: baseline 3 with last 512 is 515, and
    // center 4 with safe 2048 is 2052. A grid span is stored negated, "span 2" as -2, and the line
    // number -1 is kept apart from a span by its fr unit. The text kw(n) marks a keyword in a
    // property that can also hold a length or a number.
    const char* Stored; // "" when nothing is stored
};

// clang-format off
const TDeclarationCase kDeclarationCases[] = {
    // Keyword properties: the index of the keyword in the property's list, in any letter case.
    {"display: flow-root", "display: 20"},
    {"display: INLINE", "display: 2"},
    {"display: initial", "display: 2"},
    {"visibility: initial", "visibility: 0"},
    {"float: initial", ""},
    {"display: bogus", ""},
    {"display: block block", ""},
    {"visibility: collapse", "visibility: 2"},
    {"position: sticky", "position: 4"},
    {"float: right", "float: 2"},
    {"clear: both", "clear: 3"},
    {"appearance: textarea", "appearance: 15"},
    {"box-sizing: border-box", "box-sizing: 1"},
    {"text-align: -webkit-center", "text-align: 4"},
    {"vertical-align: text-bottom", "vertical-align: 7"},
    {"text-transform: lowercase", "text-transform: 3"},
    {"white-space: pre-wrap", "white-space: 4"},
    {"font-style: italic", "font-style: 1"},
    {"font-style: oblique", "font-style: 1"},
    {"font-variant: small-caps", "font-variant: 1"},
    {"font-variant: all-small-caps", "font-variant: 1"},
    {"font-variant-caps: titling-caps", "font-variant: 1"},
    {"text-decoration-style: wavy", "text-decoration-style: 4"},
    {"list-style-type: upper-roman", "list-style-type: 20"},
    {"list-style-position: inside", "list-style-position: 0"},
    {"border-top-style: dashed; border-right-style: groove; border-bottom-style: outset; border-left-style: hidden",
     "border-top-style: 3; border-right-style: 6; border-bottom-style: 9; border-left-style: 1"},
    {"border-collapse: separate", "border-collapse: 1"},
    {"table-layout: fixed", "table-layout: 1"},
    {"flex-direction: column-reverse", "flex-direction: 3"},
    {"flex-wrap: wrap", "flex-wrap: 1"},
    {"justify-content: space-evenly", "justify-content: 10"},
    {"align-content: stretch", "align-content: 7"},
    {"caption-side: bottom", "caption-side: 1"},
    {"overflow-wrap: anywhere", "overflow-wrap: 2"},
    {"word-wrap: break-word", "overflow-wrap: 1"},
    {"user-select: all", "user-select: 3"},
    {"-WEBKIT-User-Select: none", "user-select: 2"},
    {"-moz-user-select: text; -ms-user-select: auto", "user-select: 0"},

    // Overflow: overflow sets both axes, overflow-y only the vertical one (held by overflow).
    {"overflow: hidden", "overflow-x: 1; overflow: 1"},
    {"overflow: hidden scroll", "overflow-x: 1; overflow: 2"},
    {"overflow: hidden bogus", ""},
    {"overflow: no-content", "overflow-x: 5; overflow: 5"},
    {"overflow-x: scroll", "overflow-x: 2"},
    {"overflow-y: auto", "overflow: 3"},
    {"overflow-y: auto hidden", ""},

    // "inherit" spreads over a shorthand's longhands and is stored under the id as declared.
    {"margin: inherit", "margin-top: inherit; margin-right: inherit; margin-bottom: inherit; margin-left: inherit"},
    {"border: inherit !important",
     "border-top-width: inherit !important; border-right-width: inherit !important; "
     "border-bottom-width: inherit !important; border-left-width: inherit !important; "
     "border-top-style: inherit !important; border-right-style: inherit !important; "
     "border-bottom-style: inherit !important; border-left-style: inherit !important; "
     "border-top-color: inherit !important; border-right-color: inherit !important; "
     "border-bottom-color: inherit !important; border-left-color: inherit !important"},
    {"border-radius: inherit", "border-radius: inherit"},
    {"word-wrap: inherit", "word-wrap: inherit"},
    {"--Tone: inherit", "--Tone: inherit"},

    // Lengths.
    {"z-index: 5", "z-index: 5"},
    {"z-index: auto", "z-index: kw(0)"},
    {"z-index: 1.5", ""},
    {"z-index: 99999999999", "z-index: 1e+09"},
    {"text-indent: -10px", "text-indent: -10px"},
    {"padding-left: 5%", "padding-left: 5%"},
    {"padding-top: -1px", ""},
    {"top: auto; right: 1px; bottom: -2%; left: 0", "top: kw(0); right: 1px; bottom: -2%; left: 0px"},
    {"margin-left: -5px", "margin-left: -5px"},
    {"margin-top: auto", "margin-top: kw(0)"},
    {"width: 0", "width: 0px"},
    {"width: 10px 20px", ""},
    {"width: -5px", ""},
    {"height: fit-content; min-width: max-content; min-height: calc(10px + 50%)",
     "height: kw(1); min-width: kw(3); min-height: calc(10px + 50%)"},
    {"max-width: none; max-height: min-content", "max-width: kw(0); max-height: kw(2)"},
    {"line-height: 1.5", "line-height: 1.5"},
    {"line-height: normal", "line-height: kw(0)"},
    {"line-height: -1", ""},
    {"font-size: larger", "font-size: kw(8)"},
    {"font-size: 1.2EM", "font-size: 1.2em"},
    {"font-size: -1px", ""},
    {"flex-basis: content", "flex-basis: kw(1)"},
    {"row-gap: normal; column-gap: 4px", "row-gap: kw(0); column-gap: 4px"},
    {"text-decoration-thickness: from-font", "text-decoration-thickness: kw(1)"},

    // The four sides.
    {"margin: 1px 2px 3px", "margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 2px"},
    {"margin: auto", "margin-top: kw(0); margin-right: kw(0); margin-bottom: kw(0); margin-left: kw(0)"},
    {"margin: 1px 2px 3px 4px 5px", ""},
    {"padding: 1px 2px", "padding-top: 1px; padding-right: 2px; padding-bottom: 1px; padding-left: 2px"},
    {"padding: 1px -1px", ""},
    {"border-width: thin medium thick 2px",
     "border-top-width: 1px; border-right-width: 3px; border-bottom-width: 5px; border-left-width: 2px"},
    {"border-width: 10%", ""},
    {"border-style: solid none",
     "border-top-style: 4; border-right-style: 0; border-bottom-style: 4; border-left-style: 0"},
    {"border-color: red green blue",
     "border-top-color: #ff0000ff; border-right-color: #008000ff; border-bottom-color: #0000ffff; "
     "border-left-color: #008000ff"},
    {"border-color: red bogus", ""},
    {"border-radius-x: 1px 2px",
     "border-top-left-radius-x: 1px; border-top-right-radius-x: 2px; border-bottom-right-radius-x: 1px; "
     "border-bottom-left-radius-x: 2px"},
    {"border-radius-y: 1px 2px 3px 4px",
     "border-top-left-radius-y: 1px; border-top-right-radius-y: 2px; border-bottom-right-radius-y: 3px; "
     "border-bottom-left-radius-y: 4px"},

    // Single border and corner values.
    {"border-left-width: thick", "border-left-width: 5px"},
    {"border-top-width: 10%", ""},
    {"outline-width: 2px; outline-style: dotted; outline-color: currentColor",
     "outline-width: 2px; outline-style: 2; outline-color: currentcolor"},
    {"border-top-color: #0f08; border-right-color: transparent; border-bottom-color: rgb(0 0 255 / 50%); "
     "border-left-color: hsl(120, 100%, 50%)",
     "border-top-color: #00ff0088; border-right-color: #00000000; border-bottom-color: #0000ff80; "
     "border-left-color: #00ff00ff"},
    {"border-top-left-radius: 4px 2px", "border-top-left-radius-x: 4px; border-top-left-radius-y: 2px"},
    {"border-bottom-left-radius: 5%", "border-bottom-left-radius-x: 5%; border-bottom-left-radius-y: 5%"},
    {"border-top-right-radius: 1px 2px 3px", ""},
    {"border-bottom-right-radius: -1px", ""},
    {"border-spacing: 2px 4px", "-tovik-border-spacing-x: 2px; -tovik-border-spacing-y: 4px"},
    {"border-spacing: 3px", "-tovik-border-spacing-x: 3px; -tovik-border-spacing-y: 3px"},
    {"border-spacing: 10%", ""},

    // Colours.
    {"color: red", "color: #ff0000ff"},
    {"color: currentcolor", "color: inherit"},
    {"color: red blue", ""},
    {"background-color: rgba(255, 0, 0, 0.5)", "background-color: #ff000080"},
    {"text-decoration-color: auto; text-emphasis-color: red",
     "text-decoration-color: currentcolor; text-emphasis-color: #ff0000ff"},

    // Fonts.
    {"font-family: \"Helvetica Neue\", Arial Black, serif", "font-family: \"Helvetica Neue,Arial Black,serif\""},
    {"font-family: serif, inherit", ""},
    {"font-family: \"A,B\", 'say \"hi\"', \"'q'\"", "font-family: \"\"A,B\",\"say \"hi\"\",\"'q'\"\""},
    {"font-weight: 700", "font-weight: 700"},
    {"font-weight: bold", "font-weight: kw(1)"},
    {"font-weight: 0", ""},

    // Numbers and ratios.
    {"flex-grow: 2; flex-shrink: 0.5", "flex-grow: 2; flex-shrink: 0.5"},
    {"flex-shrink: -1", ""},
    {"opacity: 0.5", "opacity: 0.5"},
    {"opacity: 150%", "opacity: 1"},
    {"opacity: -2", "opacity: 0"},
    {"aspect-ratio: 16 / 9", "aspect-ratio: 1.7777778"},
    {"aspect-ratio: auto 4 / 3", "aspect-ratio: 1.3333334"},
    {"aspect-ratio: 2 auto", "aspect-ratio: 2"},
    {"aspect-ratio: 0 / 1", ""},
    {"aspect-ratio: auto", ""},
    {"order: -3", "order: -3"},
    {"order: 99999999999", "order: 1000000000"},
    {"order: 1.5", ""},

    // Grid lines.
    {"grid-row-start: span 2", "grid-row-start: -2"},
    {"grid-row-start: -1", "grid-row-start: -1fr"},
    {"grid-row-start: 0", ""},
    {"grid-row-end: auto; grid-column-start: 3; grid-column-end: span 0",
     "grid-row-end: kw(0); grid-column-start: 3"},
    {"grid-column: 2", "grid-column-start: 2; grid-column-end: kw(0)"},
    {"grid-column: 1 / span 2", "grid-column-start: 1; grid-column-end: -2"},
    {"grid-column: / 3", ""},
    {"grid-column: 3 /", ""},
    // The line shorthands are validated line by line.
    {"grid-row: bogus", "grid-row-end: kw(0)"},
    {"grid-row: 1 / 0", "grid-row-start: 1"},

    // Gaps.
    {"gap: 5px", "row-gap: 5px; column-gap: 5px"},
    {"gap: 1px normal 3px", "row-gap: 1px; column-gap: kw(0)"},
    {"gap: 1px -2px", ""},
    {"grid-gap: 3px", "row-gap: 3px; column-gap: 3px"},
    {"grid-row-gap: 4px; grid-column-gap: 6%", "row-gap: 4px; column-gap: 6%"},

    // Values kept as text: tokens joined by spaces, also inside functions.
    {"counter-reset: a 1 b; counter-increment: item", "counter-reset: [\"a\", \"1\", \"b\"]; counter-increment: [\"item\"]"},
    {"content: \"x\" attr(title)", "content: \"\"x\" attr(title)\""},
    {"cursor: pointer", "cursor: \"pointer\""},
    {"transform: rotate(45deg) translate(1px,2px)", "transform: \"rotate(45deg) translate(1px , 2px)\""},
    {"transform-origin: 0 0", "transform-origin: \"0 0\""},
    {"fill: rgb(0 0 0)", "fill: \"rgb(0 0 0)\""},
    {"stroke: none; stroke-width: 2; fill-opacity: .5; stroke-opacity: 1; fill-rule: evenodd",
     "stroke: \"none\"; stroke-width: \"2\"; fill-opacity: \".5\"; stroke-opacity: \"1\"; fill-rule: \"evenodd\""},
    {"text-emphasis-style: filled 'x y'", "text-emphasis-style: \"filled 'x y'\""},

    // List-style images: only a URL or none; the declaration's base URL goes with it.
    {"list-style-image: url(a.png)", "list-style-image: \"a.png\"; list-style-image-baseurl: \"b/\""},
    {"list-style-image: none", "list-style-image: \"\"; list-style-image-baseurl: \"b/\""},
    {"list-style-image: linear-gradient(red, blue)", ""},

    // Custom properties, and values that wait for var() or a calc() context.
    {"--Main: 10px  20px", "--Main: tokens(10px  20px) @b/"},
    {"--main: 1px; --Main: 2px", "--main: tokens(1px) @b/; --Main: tokens(2px) @b/"},
    {"--empty:", "--empty: tokens() @b/"},
    {"--: 1", ""},
    {"--x: [a)]", ""},
    {"width: var(--w)", "width: tokens(var(--w)) var @b/"},
    {"margin: calc(1em + 2px)", "margin: tokens(calc(1em + 2px)) calc @b/"},
    {"width: calc(10% + 2px)", "width: calc(2px + 10%)"},
    {"width: max(1vw, 2px)", "width: tokens(max(1vw , 2px)) calc @b/"},
    {"width: calc(1ex + 1px)", "width: tokens(calc(1ex + 1px)) calc @b/"},
    {"--x: calc(1em + 1deg)", "--x: tokens(calc(1em + 1deg)) calc @b/"},
    // A calc() that would not parse even with the sizes known is dropped at once, as any invalid
    // value is, and leaves the earlier value in place.
    {"width: 100px; width: calc(1em + 1deg)", "width: 100px"},
    {"margin: calc(1em) 1deg", ""},
    {"bogus-property: 1px", ""},
    {"width:", ""},

    // Backgrounds.
    {"background: red",
     "background-color: #ff0000ff; background-image: tokens(none); background-image-baseurl: \"b/\"; "
     "background-position-x: [0%]; background-position-y: [0%]; background-size: [kw(0) kw(0)]; "
     "background-repeat: [0]; background-attachment: [0]; background-origin: [1]; background-clip: [0]"},
    {"background: url(a.png), red",
     "background-color: #ff0000ff; background-image: tokens(url(a.png) none); background-image-baseurl: \"b/\"; "
     "background-position-x: [0%, 0%]; background-position-y: [0%, 0%]; "
     "background-size: [kw(0) kw(0), kw(0) kw(0)]; background-repeat: [0, 0]; background-attachment: [0, 0]; "
     "background-origin: [1, 1]; background-clip: [0, 0]"},
    {"background: red, url(a.png)", ""},
    {"background: content-box",
     "background-color: #00000000; background-image: tokens(none); background-image-baseurl: \"b/\"; "
     "background-position-x: [0%]; background-position-y: [0%]; background-size: [kw(0) kw(0)]; "
     "background-repeat: [0]; background-attachment: [0]; background-origin: [2]; background-clip: [2]"},
    {"background: padding-box content-box",
     "background-color: #00000000; background-image: tokens(none); background-image-baseurl: \"b/\"; "
     "background-position-x: [0%]; background-position-y: [0%]; background-size: [kw(0) kw(0)]; "
     "background-repeat: [0]; background-attachment: [0]; background-origin: [1]; background-clip: [2]"},
    {"background: padding-box content-box border-box", ""},
    {"background: repeat repeat-x", ""},
    {"background: no-repeat center / cover fixed linear-gradient(red, blue) #00f",
     "background-color: #0000ffff; background-image: tokens(linear-gradient(red , blue)); "
     "background-image-baseurl: \"b/\"; background-position-x: [50%]; background-position-y: [50%]; "
     "background-size: [kw(1) kw(1)]; background-repeat: [3]; background-attachment: [1]; "
     "background-origin: [1]; background-clip: [0]"},
    {"background: 0 / bogus", ""},
    {"background-image: url(a.png), none",
     "background-image: tokens(url(a.png) none); background-image-baseurl: \"b/\""},
    {"background-image: url(a) url(b)", ""},
    {"background-repeat: no-repeat, repeat-x", "background-repeat: [3, 1]"},
    {"background-repeat: no-repeat, bogus", ""},
    {"background-attachment: fixed; background-origin: content-box; background-clip: padding-box, border-box",
     "background-attachment: [1]; background-origin: [2]; background-clip: [1, 0]"},
    {"background-position: center", "background-position-x: [50%]; background-position-y: [50%]"},
    {"background-position: right bottom, 10px top",
     "background-position-x: [100%, 10px]; background-position-y: [100%, 0%]"},
    {"background-position: top 10px", ""},
    {"background-position: 1px 2px 3px", ""},
    {"background-size: cover", "background-size: [kw(1) kw(1)]"},
    {"background-size: 50%, 10px auto", "background-size: [50% kw(0), 10px kw(0)]"},
    {"background-size: -10px", ""},
    {"background-size: cover 10px", ""},

    // Borders and outlines.
    {"border: 2px solid",
     "border-left-width: 2px; border-right-width: 2px; border-top-width: 2px; border-bottom-width: 2px; "
     "border-left-style: 4; border-right-style: 4; border-top-style: 4; border-bottom-style: 4; "
     "border-left-color: currentcolor; border-right-color: currentcolor; border-top-color: currentcolor; "
     "border-bottom-color: currentcolor"},
    {"border: solid solid", ""},
    {"border: red 1px blue", ""},
    {"border-top: 1px dashed red", "border-top-width: 1px; border-top-style: 3; border-top-color: #ff0000ff"},
    {"border-left: thick", "border-left-width: 5px; border-left-style: 0; border-left-color: currentcolor"},
    {"outline: red", "outline-width: 3px; outline-style: 0; outline-color: #ff0000ff"},
    {"outline: 1px 2px", ""},
    {"border-radius: 4px",
     "border-top-left-radius-x: 4px; border-top-right-radius-x: 4px; border-bottom-right-radius-x: 4px; "
     "border-bottom-left-radius-x: 4px; border-top-left-radius-y: 4px; border-top-right-radius-y: 4px; "
     "border-bottom-right-radius-y: 4px; border-bottom-left-radius-y: 4px"},
    {"border-radius: 1px 2px / 3px",
     "border-top-left-radius-x: 1px; border-top-right-radius-x: 2px; border-bottom-right-radius-x: 1px; "
     "border-bottom-left-radius-x: 2px; border-top-left-radius-y: 3px; border-top-right-radius-y: 3px; "
     "border-bottom-right-radius-y: 3px; border-bottom-left-radius-y: 3px"},
    {"border-radius: 1px /", ""},
    {"border-radius: 1px / 2px / 3px", ""},

    // List-style.
    {"list-style: none",
     "list-style-type: 0; list-style-position: 1; list-style-image: \"\"; list-style-image-baseurl: \"b/\""},
    {"list-style: square none",
     "list-style-type: 3; list-style-position: 1; list-style-image: \"\"; list-style-image-baseurl: \"b/\""},
    {"list-style: none none",
     "list-style-type: 0; list-style-position: 1; list-style-image: \"\"; list-style-image-baseurl: \"b/\""},
    {"list-style: square url(x.png) none", ""},
    {"list-style: none none none", ""},
    {"list-style: inside url(x.png)",
     "list-style-type: 2; list-style-position: 0; list-style-image: \"x.png\"; list-style-image-baseurl: \"b/\""},
    {"list-style: none url(x.png)",
     "list-style-type: 0; list-style-position: 1; list-style-image: \"x.png\"; list-style-image-baseurl: \"b/\""},
    {"list-style: circle square", ""},

    // The font shorthand.
    {"font: italic bold 12px/1.5 Georgia, serif",
     "font-style: 1; font-variant: 0; font-weight: kw(1); font-size: 12px; line-height: 1.5; "
     "font-family: \"Georgia,serif\""},
    {"font: 12px serif",
     "font-style: 0; font-variant: 0; font-weight: kw(0); font-size: 12px; line-height: kw(0); "
     "font-family: \"serif\""},
    {"font: small-caps 700 oblique 1em/-2px 'A B'",
     "font-style: 1; font-variant: 1; font-weight: 700; font-size: 1em; line-height: -2px; "
     "font-family: \"A B\""},
    {"font: normal normal normal large/normal monospace",
     "font-style: 0; font-variant: 0; font-weight: kw(0); font-size: kw(4); line-height: kw(0); "
     "font-family: \"monospace\""},
    {"font: menu",
     "font-style: 0; font-variant: 0; font-weight: kw(0); font-size: kw(3); line-height: kw(0); "
     "font-family: \"menu\""},
    {"font: 'status-bar'",
     "font-style: 0; font-variant: 0; font-weight: kw(0); font-size: kw(3); line-height: kw(0); "
     "font-family: \"status-bar\""},
    {"font: MENU", ""},
    {"font: 12px", ""},
    {"font: 12px/ serif", ""},
    {"font: italic italic 12px serif", ""},
    {"font: -1px serif", ""},

    // Text decoration and emphasis.
    {"text-decoration: underline red",
     "text-decoration-color: #ff0000ff; text-decoration-line: 1; text-decoration-thickness: kw(0); "
     "text-decoration-style: 0"},
    {"text-decoration: none",
     "text-decoration-line: 0; text-decoration-color: inherit; text-decoration-thickness: inherit; "
     "text-decoration-style: inherit"},
    {"text-decoration: underline auto",
     "text-decoration-color: currentcolor; text-decoration-line: 1; text-decoration-thickness: kw(0); "
     "text-decoration-style: 0"},
    {"text-decoration: overline wavy 2px blue line-through 3px",
     "text-decoration-style: 4; text-decoration-color: #0000ffff; text-decoration-thickness: 3px; "
     "text-decoration-line: 6"},
    {"text-decoration: dotted bogus",
     "text-decoration-style: 2; text-decoration-line: 0; text-decoration-color: inherit; "
     "text-decoration-thickness: inherit"},
    {"text-decoration-line: underline line-through", "text-decoration-line: 5"},
    {"text-decoration-line: none", "text-decoration-line: 0"},
    {"text-emphasis: filled red", "text-emphasis-color: #ff0000ff; text-emphasis-style: \"filled\""},
    {"text-emphasis: 'x y' 'a\"b'", "text-emphasis-style: \"\"x y\" \"a\"\"b\"\""},
    {"text-emphasis: blue", "text-emphasis-color: #0000ffff"},
    {"text-emphasis-position: over right", "text-emphasis-position: -2147483644"},
    {"text-emphasis-position: under left", "text-emphasis-position: 3"},
    {"text-emphasis-position: sideways", "text-emphasis-position: 0"},

    // Flex and alignment.
    {"flex: 1", "flex-grow: 1; flex-shrink: 1; flex-basis: 0%"},
    {"flex: none", "flex-grow: 0; flex-shrink: 0; flex-basis: kw(0)"},
    {"flex: initial", "flex-grow: 0; flex-shrink: 1; flex-basis: kw(0)"},
    {"flex: auto", "flex-grow: 1; flex-shrink: 1; flex-basis: kw(0)"},
    {"flex: 30%", "flex-grow: 1; flex-shrink: 1; flex-basis: 30%"},
    {"flex: 2 3", "flex-grow: 2; flex-shrink: 3; flex-basis: 0%"},
    {"flex: 1 content", "flex-grow: 1; flex-shrink: 1; flex-basis: kw(1)"},
    {"flex: 10px 2", "flex-grow: 2; flex-shrink: 1; flex-basis: 10px"},
    {"flex: 1 1 0", "flex-grow: 1; flex-shrink: 1; flex-basis: 0px"},
    {"flex: auto 2 3", "flex-grow: 2; flex-shrink: 3; flex-basis: kw(0)"},
    {"flex: 1 2 3 4", ""},
    {"flex: 1 auto 2", ""},
    {"flex: -1", ""},
    {"flex-flow: column wrap", "flex-direction: 2; flex-wrap: 1"},
    {"flex-flow: wrap-reverse", "flex-direction: 0; flex-wrap: 2"},
    {"flex-flow: wrap row", "flex-direction: 0; flex-wrap: 1"},
    {"flex-flow: row column", ""},
    {"align-items: auto", ""},
    {"align-items: center", "align-items: 4"},
    {"align-self: auto", "align-self: 0"},
    {"align-self: last baseline", "align-self: 515"},
    {"align-items: baseline first", "align-items: 259"},
    {"justify-self: safe center", "justify-self: 2052"},
    {"justify-items: unsafe flex-end", "justify-items: 1034"},
    {"align-self: safe stretch", ""},
    {"align-self: middle baseline", ""},
    {"align-self: center center", ""},

    // Grid track lists.
    {"grid-template-columns: repeat(3, 1fr)", "grid-template-columns: [1fr, 1fr, 1fr]"},
    {"grid-template-columns: repeat(2, 10px minmax(20px, 1fr))",
     "grid-template-columns: [10px, kw(32766), 20px, 1fr, 10px, kw(32766), 20px, 1fr]"},
    {"grid-template-rows: auto 100px min-content 25% max-content",
     "grid-template-rows: [kw(0), 100px, kw(1), 25%, kw(2)]"},
    {"grid-template-rows: none", "grid-template-rows: kw(0)"},
    {"grid-template-columns: repeat(0, 1fr)", ""},
    {"grid-template-columns: repeat(x, 1fr)", ""},
    {"grid-template-columns: repeat(2 3, 1fr)", ""},
    {"grid-template-columns: repeat(2, 1fr,)", ""},
    {"grid-template-columns: repeat(auto-fill, 10px)", ""},
    {"grid-template-columns: 1fr [a] 1fr", ""},
    {"grid-template-columns: minmax(10px 1fr)", ""},
    {"grid-template-columns: -1px", ""},
    {"grid-template-columns: none 1fr", ""},

    // An invalid shorthand leaves what was stored before unchanged.
    {"margin-top: 7px; margin: 1px bogus", "margin-top: 7px"},
    {"border-top-color: blue; border: 1px 2px", "border-top-color: #0000ffff"},
    {"background-color: red; background: red, blue", "background-color: #ff0000ff"},
    {"font-size: 9px; font: 12px", "font-size: 9px"},
    {"flex-grow: 3; flex: 1 2 3 4", "flex-grow: 3"},
    {"list-style-type: square; list-style: none none none", "list-style-type: 3"},
    {"outline-style: solid; outline: solid dotted", "outline-style: 4"},
    {"border-top-left-radius: 1px; border-radius: 2px / bogus",
     "border-top-left-radius-x: 1px; border-top-left-radius-y: 1px"},
    {"flex-direction: column; flex-flow: row row", "flex-direction: 2"},
    {"grid-template-rows: 1px; grid-template-rows: repeat(0, 2px)", "grid-template-rows: [1px]"},
    {"width: 1px; width: bogus", "width: 1px"},
};
// clang-format on

class DeclarationDump : public testing::TestWithParam<TDeclarationCase> {};

// Runs once for each row of the table. As no TCalcContextScope is opened, values split into two
// groups: calc(10% + 2px) needs no font or viewport size and is stored at once as calc(2px + 10%),
// while max(1vw, 2px) is stored as tokens with the calc mark. Opening a context here would change
// the expected text of the rows in the second group.
TEST_P(DeclarationDump, StoresTheValuesOfTheGrammar) {
    // A new block for each row keeps the rows independent. A value stored by one row would
    // otherwise stay in place when a later row is rejected, and rows that expect "" would then see
    // the leftovers.
    TTovikStyle style;
    // The base URL is a short text that can be recognised in the dump, which shows where it is
    // kept. It appears as "@b/" behind stored tokens and as a separate property next to an image,
    // as in background-image-baseurl, while a plain length such as "width: 0" is dumped without
    // it.
    style.Add(GetParam().Declarations, "b/");
    // The whole dump is compared, so a property stored in addition to the expected ones fails the
    // row just as a missing one does. The order of the properties counts too: "border: 2px solid"
    // lists left, right, top, bottom, while "border: inherit !important" lists top, right, bottom,
    // left. When a shorthand changes the sequence in which it stores its longhands, its rows have
    // to change with it. Stored must point to a string, "" included, because a std::string cannot
    // be compared with a null pointer.
    EXPECT_EQ(TovikStyleDump(style), GetParam().Stored);
}

// ValuesIn takes the length from the array itself, so a new row needs no further registration.
// Without a name generator the tests are numbered by position from 0: the test ending in /0 is
// "display: flow-root" and /1 is "display: INLINE". Inserting a row therefore renumbers the rows
// after it, which matters to a test filter that selects by number.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationDump, testing::ValuesIn(kDeclarationCases));

// Declarations for one property, given as text, in both letter cases of their keywords.
TEST(TTovikStyleAddProperty, TextValueGoesThroughTheDispatch) {
    // Enters the dispatch through AddProperty, where the caller passes the property id, the value,
    // the base URL and the importance separately. No property name and no "!important" text is
    // parsed on this path, unlike with Add in the table test.
    TTovikStyle style;
    // The value has upper-case letters in both the unit and the keyword, and two spaces between
    // its parts, so it passes only if case is folded and whitespace separates without adding a
    // part. Importance comes from the last argument and has to reach each of the four longhands.
    style.AddProperty(tsid_margin, "1PX  AUTO", "", true);
    // With two values, the first goes to top and bottom and the second to right and left: 1PX
    // becomes 1px on the vertical sides, and AUTO becomes kw(0), the first keyword of the margin
    // list, on the horizontal ones. The shorthand itself does not appear in the dump.
    EXPECT_EQ(TovikStyleDump(style),
              "margin-top: 1px !important; margin-right: kw(0) !important; margin-bottom: 1px !important; "
              "margin-left: kw(0) !important");
}

// Many repeat() functions cannot grow a track list without bound: it keeps at most 10,000 entries
// (whole tracks and repetitions), while one repeat() of 5000 stays within 1000 repetitions.
TEST(TTovikStyleGrid, RepeatCountsAndTrackTotalsAreCapped) {
    // One block serves the whole test, so each declaration for the same property meets the value
    // stored before it. The columns check the cap on a single repeat(), the rows check the cap on
    // the total of a list.
    TTovikStyle style;
    // The count 5000 is cut to 1000 and not rejected. This differs from repeat(0, 1fr) in the
    // table, where an invalid count drops the whole declaration.
    style.Add("grid-template-columns: repeat(5000, 1px)", "");
    // One track in each of 1000 repetitions gives 1000 entries. The cap applies to repetitions, so
    // a repeat() with several tracks can give more: 1000 repetitions of five entries are 5000.
    EXPECT_EQ(style.GetProperty(tsid_grid_template_columns).LengthVec().size(), 1000u);
    // This count is far above 2147483647, the largest 32-bit signed integer. It has to be limited
    // before or during conversion, as a wrapped number could come out negative or small and give a
    // different list length.
    style.Add("grid-template-columns: repeat(99999999999999, 2px)", "");
    EXPECT_EQ(style.GetProperty(tsid_grid_template_columns).LengthVec().size(), 1000u);

    // The text begins with the property name and has no closing semicolon, so the declarations
    // further down can be made by appending one more track to it.
    std::string value = "grid-template-rows:";
    // Each pass appends a repeat() with a leading space to separate it from the one before. A
    // repetition takes five entries: 1px, the marker kw(32766) that opens a minmax(), its two
    // bounds 1px and 2fr, and 3px. Thirty functions of 1000 repetitions would come to 150,000
    // entries without the cap on the total.
    for (int i = 0; i < 30; ++i)
        value += " repeat(1000, 1px minmax(1px, 2fr) 3px)";
    // No single repeat() here exceeds 1000 repetitions, so the cap on one function does not take
    // effect and the result shows the cap on the total alone.
    style.Add(value, "");
    // This refers to the list inside the stored value and is not a copy. The next Add for the same
    // property replaces that value, so the reference is for use before it, and the checks after it
    // fetch the property again.
    const std::vector<TTovikCssLength>& rows = style.GetProperty(tsid_grid_template_rows).LengthVec();
    // The first two functions fill the list exactly: 2 x 1000 repetitions x 5 entries = 10,000.
    // The last repetition therefore occupies indexes 9995 to 9999 as 1px, marker, 1px, 2fr, 3px,
    // which puts the marker at 9996, four from the end. Cutting in the middle of a repetition
    // could leave a marker without its two bounds, and a reader of the list would then take other
    // tracks for them.
    EXPECT_EQ(rows.size(), 10000u);
    // Only whole repetitions are copied, so every minmax() keeps its three entries.
    EXPECT_EQ(rows[rows.size() - 4].Predef(), 32766);

    // What passes the cap is left out, but still has to be valid.
    style.Add(value + " 7px", "");
    // The appended 7px is valid but comes when the list is already full, so it adds no entry. The
    // declaration as a whole is still accepted.
    EXPECT_EQ(style.GetProperty(tsid_grid_template_rows).LengthVec().size(), 10000u);
    // The length is 10,000 before and after, so it cannot tell the new value from the old one. The
    // order can: a stored value takes the next number of the block's counter, so equality with the
    // counter shows that this property was the last one written.
    EXPECT_EQ(style.GetProperty(tsid_grid_template_rows).Order, style.OrderCounter);
    // Taken before the invalid declaration, because the counter rises with each stored value and
    // so reveals a store that leaves the list length unchanged.
    const int32_t before = style.OrderCounter;
    // A negative track is invalid, as "grid-template-columns: -1px" in the table shows. Here it
    // stands behind the point where the list is full, so parsing has to go on checking tracks
    // after it has stopped adding them. Stopping at the cap would accept this text.
    style.Add(value + " -7px", "");
    // An unchanged counter means that nothing was stored, so the value from the 7px declaration is
    // still the current one.
    EXPECT_EQ(style.OrderCounter, before);
}

// Compares three kinds of value that are kept as tokens: one waiting for var(), one waiting for
// sizes, and a custom property that waits for neither. The second half repeats the calc() with the
// sizes supplied.
TEST(TTovikStyleDeferred, WaitingValuesFlagTheBlockAndKeepTheirTokens) {
    TTovikStyle style;
    // Each declaration has its own part: the color raises HasVars, with VAR in capitals to show
    // that function names fold their case, the font size raises HasDeferredCalcs because rem needs
    // a font size, and --pad should raise neither.
    style.Add("color: VAR(--c); font-size: calc(2rem - 1px); --pad: 4px", "base/");
    // The flag belongs to the block, so a caller can see that substitution may be needed without
    // going through the properties. Which property waits is told by HasVar on the value itself.
    EXPECT_TRUE(style.HasVars);
    // This comes from the font size alone. The color waits for var() and contains no calculation,
    // so the two flags are independent of each other.
    EXPECT_TRUE(style.HasDeferredCalcs);
    // References into the block stay usable here because the block is only read from this point
    // on. An Add between taking them and checking them could replace the values they refer to.
    const TTovikPropertyValue& color = style.GetProperty(tsid_color);
    EXPECT_EQ(color.Kind, pkTokenVec);
    EXPECT_TRUE(color.HasVar);
    // For a value kept as tokens, StrVal holds the base URL passed to Add. It has to travel with
    // the tokens, since they are parsed later, when the Add call and its argument are gone.
    EXPECT_EQ(color.StrVal, "base/");
    const TTovikPropertyValue& custom = style.GetProperty(TovikId("--pad"));
    // A custom property has the same kind as a waiting value, so pkTokenVec alone does not mean
    // that something is left to resolve. Code that looks for waiting values has to test HasVar and
    // DeferredCalc, both false for 4px.
    EXPECT_EQ(custom.Kind, pkTokenVec);
    EXPECT_FALSE(custom.HasVar);
    EXPECT_FALSE(custom.DeferredCalc);

    // With the sizes known the calc() is evaluated.
    TTovikStyle evaluated;
    {
        // The context is not an argument of Add, so it has to be active while Add runs. The block
        // under test is declared outside these braces and outlives the scope, which shows that the
        // result no longer depends on the context. The first two sizes differ on purpose of the
        // check: rem reads the second one, 10, while using 16 would give 31px.
        const TCalcContextScope scope({16, 10, 8, 8, 800, 600});
        // The same text as in the first half, now evaluated during Add and stored as a finished
        // length instead of tokens.
        evaluated.Add("font-size: calc(2rem - 1px)", "");
    }
    // 2rem is 2 x 10 = 20, and 20 - 1 = 19.
    EXPECT_EQ(TovikStyleDump(evaluated), "font-size: 19px");
    // With the calculation done there is nothing left for ResolveCalc, so the block must not be
    // flagged. A flag raised for any calc() at all, whether or not it could be evaluated, would
    // fail here.
    EXPECT_FALSE(evaluated.HasDeferredCalcs);
}

// Tests the three searches directly on token lists, without a block. They decide whether a value
// can be parsed now, so a missed match would send var() or a font-relative calculation to a parser
// that cannot finish it.
TEST(TTovikStyleDeferred, FindsVarAndContextUnitsAtAnyDepth) {
    // The var() sits two functions deep and behind a plain length, so neither a look at the first
    // token nor a scan of the top level would find it.
    const TTovikCssTokenList varInside = TovikCssNormalizeStr("1px foo(bar(var(--x)))", kTovikCssNormalizeComponentize);
    EXPECT_TRUE(HasVarFunction(varInside));
    // Two near misses: variable() merely begins with the same letters, and --var is a name without
    // being a function call. A search by substring would wrongly match both.
    EXPECT_FALSE(HasVarFunction(TovikCssNormalizeStr("variable(--x) --var", kTovikCssNormalizeComponentize)));

    // The unit is found in any function, here one that does no calculation, and in any letter
    // case. Whether a calculation surrounds it is a separate question, answered by
    // HasDeferredCalc.
    EXPECT_TRUE(HasCalcContextUnit(TovikCssNormalizeStr("f(1VMIN)", kTovikCssNormalizeComponentize)));
    // Pixels, percentages and plain numbers need no context. A percentage can stay in the stored
    // result, as in calc(2px + 10%) in the table, so it is no reason to wait.
    EXPECT_FALSE(HasCalcContextUnit(TovikCssNormalizeStr("1px 2% 3", kTovikCssNormalizeComponentize)));

    // Only inside calc(), min(), max() or clamp(): a bare 1em is parsed at once.
    EXPECT_TRUE(HasDeferredCalc(TovikCssNormalizeStr("x(Clamp(1px, (2EX), 3px))", kTovikCssNormalizeComponentize)));
    // Both ingredients are present but not together: 1em stands outside the calculation, and the
    // calc() holds just a pixel length and a percentage. Combining separate answers for "has a
    // calc()" and "has a context unit" would give true here and hold back a value that can be
    // parsed at once.
    EXPECT_FALSE(HasDeferredCalc(TovikCssNormalizeStr("1em calc(1px + 2%)", kTovikCssNormalizeComponentize)));
}

} // namespace
