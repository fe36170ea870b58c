/*
 * Checks how style sheets, style attributes, presentation attributes, animation and the parent's
 * state combine into the state of one SVG element. Most tests build a small document as text, load
 * it into a renderer and let InheritState resolve the element with id "e" or another named id,
 * then compare fields of the returned state. The style sheet parser, the declaration splitters and
 * the font shorthand parser are also called directly. Parents are given unusual values on purpose,
 * so that an inherited value, a reset value and a parsed value can be told apart. Apart from the
 * constants nothing is shared between tests, since each loads its own documents.
 */
#include "RecordingSvgRenderer.h"
#include "Tovik.SimpleXml.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using R = TTovikSvgRendererBase;

// The arguments are red, green, blue and alpha from 0 to 255, so these four are fully opaque.
constexpr TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(0, 0, 255, 255);
// This is the CSS colour lime. The CSS name green means (0, 128, 0), so a case with fill="green"
// can't match this constant by accident.
constexpr TTovikWebColor kLime = TTovikWebColor::Create(0, 255, 0, 255);
constexpr TTovikWebColor kYellow = TTovikWebColor::Create(255, 255, 0, 255);

// A renderer holding a document, with the state of an element under a parent.
class TLoaded : public TLoadedSvgRenderer {
public:
    using TLoadedSvgRenderer::TLoadedSvgRenderer;
    // The element is found by id in the loaded document. Without a parent argument it is resolved
    // under a default-constructed state, as a root element would be.
    TTovikSvgState Of(const std::string& id, const TTovikSvgState& parent = {}) { return InheritState(Id(id), parent); }
};

// The state of a rect with the given attributes, under parent.
TTovikSvgState StateOf(std::string_view attributes, const TTovikSvgState& parent = {}) {
    // The document also holds a gradient with id g, so url(#g) finds a target while url(#missing)
    // does not. The attributes are pasted in as raw markup, so a double quote inside a value has
    // to be written as an entity.
    TLoaded r("<svg><lineargradient id=\"g\"/><rect id=\"e\" " + std::string(attributes) + "/></svg>");
    return r.Of("e", parent);
}

// The style rules as "key=declarations" lines, sorted.
std::string Rules(std::string_view sheet) {
    // The sheet goes straight to ParseStyleElement and not through the XML parser, so characters
    // such as ">" and comments arrive exactly as the case spells them.
    TLoaded r("<svg/>");
    r.ParseStyleElement(sheet);
    std::vector<std::string> lines;
    for (const auto& [key, value] : r.StyleRules)
        lines.push_back(key + "=" + value);
    // Sorting makes the expected text independent of the order in which the map is iterated.
    std::sort(lines.begin(), lines.end());
    std::string result;
    for (const std::string& line : lines)
        result += (result.empty() ? "" : "|") + line;
    return result;
}

// ------------------------------------------------------------------------------------------
// Style elements

TEST(TovikSvgStyle, StyleRuleKeysAndJoining) {
    // In the expected keys "@" marks a type and "#" an id, while a class has no mark. The selector
    // is cut at white space and its last piece becomes the key: "g > rect" leaves "@rect", but
    // "g>rect" has no space to cut at and stays whole as "@g>rect".
    const std::pair<std::string_view, std::string_view> kCases[] = {
        // Type, id (case kept), class (lower-cased) and type-with-class keys.
        {"rect { fill: red }", "@rect=fill: red"},
        {"RECT{a:1}", "@rect=a:1"},
        {"#Ab{a:1}", "#Ab=a:1"},
        {".Big{a:1}", "big=a:1"},
        {"rect.Big{a:1}", "@rect.big=a:1"},
        {"#a.b{a:1}", "#a.b=a:1"},
        {".a.b{a:1}", "a.b=a:1"},
        // Only the last compound counts; combinators are ignored.
        {"svg .icon rect{a:1}", "@rect=a:1"},
        {"g > rect{a:1}", "@rect=a:1"},
        {"g\n  rect{a:1}", "@rect=a:1"},
        {"g>rect{a:1}", "@g>rect=a:1"},
        // Selector lists, with a comma inside double quotes protected.
        {"rect, circle { stroke: blue }", "@circle=stroke: blue|@rect=stroke: blue"},
        {"rect,,circle{a:1}", "@circle=a:1|@rect=a:1"},
        // Rules of one key are joined in document order.
        {"rect{a:1} .x{c:1} rect{b:2}", "@rect=a:1;b:2|x=c:1"},
        // Importance is dropped; empty blocks add nothing.
        {"rect { fill: red !IMPORTANT }", "@rect=fill: red"},
        {"rect{} circle{ } line{a:1}", "@line=a:1"},
        // Comments between rules and inside blocks and selectors.
        {"/* a { b } */ rect{a:1}", "@rect=a:1"},
        {"rect{a: 1; /* note */ b: 2}", "@rect=a: 1;  b: 2"},
        {"rect /* x */, circle{a:1}", "@circle=a:1|@rect=a:1"},
        {"rect{a:1} /* unterminated", "@rect=a:1"},
        // At-rules never contribute; a statement ends at its ";", a block at its matching "}".
        {"@media print { rect { fill: red } } circle{a:1}", "@circle=a:1"},
        {"@import url(x.css); rect{a:1}", "@rect=a:1"},
        {"@font-face { font-family: x; src: url(a) } rect{a:1}", "@rect=a:1"},
        {"@media print { rect { fill: red }", ""},
        // Unclosed and brace-less text.
        {"rect{a:1", ""},
        {"rect", ""},
        {"", ""},
    };
    // Rules loads a new renderer for each sheet, so rules can't leak from one case into the next.
    for (const auto& [sheet, expected] : kCases)
        EXPECT_EQ(Rules(sheet), expected) << sheet;
}

// Pseudo-classes, attribute selectors, the universal selector, a bare mark without a name and a
// name that starts with a digit all yield no key. Storing them under a shortened key would be
// worse: "rect:hover" kept as "@rect" would colour rectangles permanently.
TEST(TovikSvgStyle, SelectorKindsTheEngineDoesNotMatchAreDropped) {
    const std::string_view kDropped[] = {
        "rect:hover{a:1}", "rect[x]{a:1}", "rect::before{a:1}", "*{a:1}", ">{a:1}", "#{a:1}", ".{a:1}", "1x{a:1}",
    };
    // An empty string means that no rule at all was stored, since even a rule without declarations
    // would print its key and "=".
    for (const std::string_view sheet : kDropped)
        EXPECT_EQ(Rules(sheet), "") << sheet;
    // One dropped selector of a list leaves the others.
    EXPECT_EQ(Rules("rect:hover, circle{a:1}"), "@circle=a:1");
}

TEST(TovikSvgStyle, StyleElementsAreFoundAnywhereAndReadAsTheirText) {
    // The three style elements sit at different depths and one wraps its text in CDATA. The title
    // inside the second is not part of the sheet, which therefore reads "circle{b:2}".
    TLoaded r(R"(<svg><defs><style><![CDATA[rect{a:1}]]></style></defs>)"
              R"(<g><style>circle{<title>skipped</title>b:2}</style></g><style>  </style></svg>)");
    // Two rules from three style elements: the last one holds only spaces and adds nothing.
    EXPECT_EQ(r.StyleRules.size(), 2u);
    EXPECT_EQ(r.StyleRules.at("@rect"), "a:1");
    EXPECT_EQ(r.StyleRules.at("@circle"), "b:2");
    // The pieces are "a ", "b" and "c". The desc and metadata contents are skipped, and so is the
    // text of just a line break and a space between the tspan and the metadata, which gives "a
    // bc".
    TLoaded text("<svg><text id=\"t\">a <desc>d</desc><tspan>b</tspan>\n <metadata>m</metadata>c</text></svg>");
    EXPECT_EQ(text.CollectAllText(text.Id("t")), "a bc");
    // A null element is accepted and has no text.
    EXPECT_EQ(text.CollectAllText(nullptr), "");
}

// ------------------------------------------------------------------------------------------
// Declarations of an element

TEST(TovikSvgStyle, ResolveNodeStyleOrdersTypeClassIdAndStyleAttribute) {
    TLoaded r(R"(<svg><style>#i{i:1} .b{c:b} rect.a{c:ra} .a{c:a} rect{t:1} #I{x:1}</style>)"
              R"(<rect id="i" class=" a  B" style="s:1"/><rect id="tab" class="a&#9;b"/>)"
              R"(<circle id="c" class="a"/></svg>)");
    // Order decides the winner, because PopulateStyleMap lets a later declaration replace an
    // earlier one. The type comes first, then for each class in attribute order the plain class
    // followed by type-with-class, then the id, and last the style attribute. Here class a gives
    // c:a and c:ra before class b gives c:b.
    EXPECT_EQ(r.ResolveNodeStyle(r.Id("i")), "t:1;c:a;c:ra;c:b;i:1;s:1");
    // A tab does not separate classes.
    EXPECT_EQ(r.ResolveNodeStyle(r.Id("tab")), "t:1");
    // The circle shares class a but not the type, so "rect.a" and "rect" leave it alone.
    EXPECT_EQ(r.ResolveNodeStyle(r.Id("c")), "c:a");
    // Without a style element only the style attribute applies.
    TLoaded plain(R"(<svg><rect id="r" class="a" style="fill:red"/><rect id="n"/></svg>)");
    // The element has a class, but with no rules stored there is nothing to look up for it.
    EXPECT_EQ(plain.ResolveNodeStyle(plain.Id("r")), "fill:red");
    EXPECT_EQ(plain.ResolveNodeStyle(plain.Id("n")), "");
}

TEST(TovikSvgStyle, DeclarationTextsSplitIntoNamesAndValues) {
    // The entry present beforehand must survive: the function adds to the map and does not clear
    // it, so a caller that wants a fresh map has to empty it first.
    std::unordered_map<std::string, std::string> map = {{"old", "kept"}};
    R::PopulateStyleMap(map, " FILL : red ; stroke:blue;fill:green;junk;  ;font: 12px a:b;empty:");
    // Names are trimmed and lower-cased, and the second fill replaces the first. "junk" has no
    // colon and is skipped, "font" is split at its first colon only and so keeps "a:b", and
    // "empty:" is stored with an empty value.
    EXPECT_EQ(map, (std::unordered_map<std::string, std::string>{
                       {"old", "kept"}, {"fill", "green"}, {"stroke", "blue"}, {"font", "12px a:b"}, {"empty", ""}}));
    // A missing name and a name with an empty value both read as an empty string, so StyleVal
    // alone can't tell them apart.
    EXPECT_EQ(R::StyleVal(map, "fill"), "green");
    EXPECT_EQ(R::StyleVal(map, "missing"), "");

    // ParseStyleAttribute reads one property without building a map but follows the same rules:
    // names match in any case, the last of several declarations wins and the value is trimmed.
    const std::tuple<std::string_view, std::string_view, std::string_view> kCases[] = {
        {"fill:red; Fill : blue ;stroke:x", "FILL", "blue"},
        {"stop-color: #fff", "stop-color", "#fff"},
        {"fill:red", "stroke", ""},
        {"fill red;", "fill", ""},
        {"", "fill", ""},
        {"mask:url(#m) ", "mask", "url(#m)"},
    };
    for (const auto& [style, name, expected] : kCases)
        EXPECT_EQ(R::ParseStyleAttribute(style, name), expected) << style << " / " << name;
}

// ------------------------------------------------------------------------------------------
// Source order

TEST(TovikSvgStyle, RulesAndStyleAttributeOverridePresentationAttributes) {
    TLoaded r(R"(<svg><style>rect { fill: red } .a { fill: blue } #s { stroke: blue }</style>)"
              R"(<rect id="r" class="a" fill="green"/><rect id="y" class="a" fill="green" style="fill: yellow"/>)"
              R"(<circle id="c" fill="lime"/><rect id="s" stroke="red" class="a"/></svg>)");
    // For r both rules match, and the class rule's blue comes after the type rule's red. The
    // attribute's green loses to either.
    EXPECT_EQ(r.Of("r").FillColor, kBlue);
    EXPECT_EQ(r.Of("y").FillColor, kYellow);
    EXPECT_EQ(r.Of("c").FillColor, kLime);
    // The id rule replaces the stroke attribute although the class rule on the same element sets
    // only the fill.
    EXPECT_EQ(r.Of("s").StrokeColor, kBlue);
    // An empty declaration falls back to the attribute.
    EXPECT_EQ(StateOf(R"(fill="lime" style="fill:")").FillColor, kLime);
}

TEST(TovikSvgStyle, ImportanceIsNotHonoured) {
    // The parser removes the importance mark when it stores a rule, so the rule for r is a plain
    // "fill: red" that any later declaration can replace.
    TLoaded r(R"(<svg><style>rect { fill: red !important }</style><rect id="r" style="fill: lime"/>)"
              R"(<rect id="i" fill="lime" style="fill: red !important"/></svg>)");
    // The style attribute still wins over a rule marked important.
    EXPECT_EQ(r.Of("r").FillColor, kLime);
    // Blue appears in none of the element's own sources, so seeing it in the result proves that
    // the value was inherited.
    TTovikSvgState parent;
    parent.FillColor = kBlue;
    // In a style attribute the value keeps "!important" and does not parse; the attribute beneath is
    // not consulted either.
    EXPECT_EQ(r.Of("i", parent).FillColor, kBlue);
}

TEST(TovikSvgStyle, AnimatedValuesOverrideEverySource) {
    TLoaded r(R"(<svg><style>rect { fill: red }</style><rect id="r" fill="green" style="fill: yellow"/></svg>)");
    // The animation set has to be filled with Add, closed with Finish and evaluated for a time
    // before the state is read. The renderer owns the set through its unique_ptr.
    r.Animations = std::make_unique<TTovikSvgAnimationSet>();
    TTovikSvgAnimSource source;
    source.Kind = sakSet;
    source.AttributeName = "fill";
    source.To = "blue";
    r.Animations->Add(r.Id("r"), "", source);
    r.Animations->Finish([](std::string_view text, TTovikWebColor& color) { return R::ParseSvgColor(text, color); },
                         [](const TDOMElement*, std::string_view) { return std::string(); });
    // After evaluation at time 1 the set animation supplies blue, which beats the rule's red, the
    // style attribute's yellow and the attribute's green.
    r.Animations->Evaluate(1);
    EXPECT_EQ(r.Of("r").FillColor, kBlue);
}

// ------------------------------------------------------------------------------------------
// Properties

TEST(TovikSvgStyle, PaintValues) {
    // Yellow, "p" and red stand for the parent's fill colour, fill reference and current colour.
    // Because they differ, each expected result shows which of the three was used.
    TTovikSvgState parent;
    parent.FillColor = kYellow;
    parent.FillRef = "p";
    parent.Color = kRed;
    struct TCase {
        std::string_view Value;
        bool HasFill;
        std::string_view FillRef;
        TTovikWebColor FillColor;
    };
    // A reference that exists is kept and its fallback ignored. One that doesn't exist gives way
    // to a readable fallback colour, switches the fill off if the fallback is none or unreadable,
    // and stays in place if there is no fallback. Switching off leaves the colour as inherited,
    // and an unreadable value such as "bogus" changes none of the three fields. The keywords
    // differ in case handling: "CURRENTCOLOR" works, "None" does not.
    const TCase kCases[] = {
        {"none", false, "", kYellow},
        {"url(#missing) blue", true, "", kBlue},
        {"url(#missing)", true, "missing", kYellow},
        {"url(#g) nonsense", true, "g", kYellow},
        {"URL('#g')", true, "g", kYellow},
        {"url(#missing) nonsense", false, "", kYellow},
        {"url(#missing) none", false, "", kYellow},
        {"currentColor", true, "", kRed},
        {"CURRENTCOLOR", true, "", kRed},
        // currentColor as a fallback or inside var() is the state's colour too, not black.
        {"url(#missing) currentColor", true, "", kRed},
        {"var(--x, currentcolor)", true, "", kRed},
        {"inherit", true, "p", kYellow},
        {"lime", true, "", kLime},
        {"bogus", true, "p", kYellow},
        {"None", true, "p", kYellow},
        // Context colours exist only while a marker is drawn; without them the values mean none.
        {"context-stroke", false, "", kYellow},
        {"Context-Fill", false, "", kYellow},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Value);
        // Reference and colour are separate fields, so all three are checked. A colour that
        // replaced an inherited reference without clearing it would still leave "p" behind.
        const TTovikSvgState s = StateOf("fill=\"" + std::string(c.Value) + "\"", parent);
        EXPECT_EQ(s.HasFill, c.HasFill);
        EXPECT_EQ(s.FillRef, c.FillRef);
        EXPECT_EQ(s.FillColor, c.FillColor);
    }
    // The stroke follows the same steps on its own fields.
    const TTovikSvgState stroke = StateOf(R"x(stroke="url(#g)" fill="none")x");
    EXPECT_TRUE(stroke.HasStroke);
    EXPECT_EQ(stroke.StrokeRef, "g");
    EXPECT_FALSE(stroke.HasFill);
    // color is resolved first, so currentColor on the same element takes it.
    const TTovikSvgState current = StateOf(R"(fill="currentColor" stroke="currentcolor" color="red")");
    // The color attribute is written last in the tag, so red here also shows that the order of the
    // attributes does not matter.
    EXPECT_EQ(current.FillColor, kRed);
    EXPECT_EQ(current.StrokeColor, kRed);
    EXPECT_TRUE(current.HasStroke);
}

TEST(TovikSvgStyle, ContextPaintWhileAMarkerIsDrawn) {
    // The two values are crossed, fill from the context stroke and stroke from the context fill,
    // and the two context colours differ, so mixing them up would show.
    TLoaded r(R"(<svg><path id="p" fill="context-stroke" stroke="Context-Fill"/></svg>)");
    r.HasContextFill = true;
    r.ContextFill = kLime;
    r.HasContextStroke = true;
    r.ContextStroke = kBlue;
    const TTovikSvgState s = r.Of("p");
    // The fill takes the context stroke, blue, and the stroke takes the context fill, lime.
    EXPECT_EQ(s.FillColor, kBlue);
    EXPECT_EQ(s.StrokeColor, kLime);
    EXPECT_TRUE(s.HasStroke);
    // A decorated element filled with a paint server (or not filled) gives no context fill: the
    // value means none, whatever the parent's stroke.
    r.HasContextFill = false;
    // The parent has a stroke, so the element's missing stroke can only come from the context
    // value and not from inheritance.
    TTovikSvgState stroked;
    stroked.HasStroke = true;
    EXPECT_FALSE(r.Of("p", stroked).HasStroke);
    // The context stroke is still set, so the fill, which refers to it, is unaffected.
    EXPECT_TRUE(r.Of("p", stroked).HasFill);
}

TEST(TovikSvgStyle, ColorKeepsTheInheritedValueUnlessAColourIsGiven) {
    TTovikSvgState parent;
    // currentColor on the color property itself has nothing to refer to but the inherited value,
    // so it ends as the parent's blue.
    parent.Color = kBlue;
    EXPECT_EQ(StateOf(R"(color="red")", parent).Color, kRed);
    for (const std::string_view value : {"inherit", "bogus", "currentColor", "none"}) {
        const TTovikSvgState s = StateOf("color=\"" + std::string(value) + "\"", parent);
        EXPECT_EQ(s.Color, kBlue) << value;
        // ParseSvgColor reports currentColor by a flag on the colour. Were that flag stored in the
        // state, later uses of the current colour would refer to themselves instead of to a real
        // colour.
        EXPECT_FALSE(s.Color.IsCurrentColor) << value;
    }
}

TEST(TovikSvgStyle, StrokeGeometry) {
    // The parent's numbers are picked to show whether unreadable widths, joins and offsets fall
    // back to inherited values.
    TTovikSvgState parent;
    parent.StrokeWidth = 3;
    parent.LineCap = 1;
    parent.LineJoin = 2;
    parent.DashArray = {4, 2};
    parent.DashOffset = 7;
    const TTovikSvgState kept =
        StateOf(R"(stroke-width="thick" stroke-linecap="ROUND" stroke-linejoin="x" stroke-dashoffset="auto")", parent);
    EXPECT_EQ(kept.StrokeWidth, 3);
    EXPECT_EQ(kept.LineCap, 1);
    EXPECT_EQ(kept.LineJoin, 2);
    EXPECT_EQ(kept.DashArray, (TTovikSingleArray{4, 2}));
    EXPECT_EQ(kept.DashOffset, 7);

    // Each property gets a readable value here. "50%" becomes the plain number 0.5 and is not
    // measured against the viewport, and the offset may be negative.
    const TTovikSvgState set = StateOf(
        R"(stroke-width="50%" stroke-linecap="square" stroke-linejoin="bevel" stroke-dasharray="5 3 2" stroke-dashoffset="-2px")",
        parent);
    EXPECT_FLOAT_EQ(set.StrokeWidth, 0.5f);
    EXPECT_EQ(set.LineCap, 2);
    EXPECT_EQ(set.LineJoin, 2);
    // Three lengths are an odd count, so the list is written out twice. That gives six entries in
    // which each dash has its gap.
    EXPECT_EQ(set.DashArray, (TTovikSingleArray{5, 3, 2, 5, 3, 2}));
    EXPECT_EQ(set.DashOffset, -2);
    // The cap codes seen here are 0 for butt and 2 for square; the join codes are 1 for round and
    // 2 for bevel.
    EXPECT_EQ(StateOf(R"(stroke-linecap="butt" stroke-linejoin="miter")", parent).LineCap, 0);
    EXPECT_EQ(StateOf(R"(stroke-linejoin="round")", parent).LineJoin, 1);
    // inherit and none both give a solid stroke, even under a dashed parent.
    for (const std::string_view value : {"inherit", " none ", "5,-1"})
        EXPECT_TRUE(StateOf("stroke-dasharray=\"" + std::string(value) + "\"", parent).DashArray.empty()) << value;
}

TEST(TovikSvgStyle, OpacityAndBlendingAreNotInherited) {
    // Group opacity and blend mode apply to the parent's finished drawing. Copying them to the
    // child would apply them twice, for example 0.5 times 0.5, whereas fill and stroke opacity are
    // ordinary inherited properties.
    TTovikSvgState parent;
    parent.Opacity = 0.5f;
    parent.FillOpacity = 0.5f;
    parent.StrokeOpacity = 0.25f;
    parent.BlendMode = 2;
    // With no attributes of its own, the element shows exactly what is inherited and what is
    // reset.
    const TTovikSvgState child = StateOf("", parent);
    EXPECT_EQ(child.Opacity, 1);
    EXPECT_EQ(child.FillOpacity, 0.5f);
    EXPECT_EQ(child.StrokeOpacity, 0.25f);
    EXPECT_EQ(child.BlendMode, 0);
    // An unreadable opacity leaves the reset value, not the parent's.
    EXPECT_EQ(StateOf(R"(opacity="half" fill-opacity="x")", parent).Opacity, 1);
    // The same kind of unreadable text gives 0.5 here, because fill-opacity starts from the
    // inherited value and not from a reset one.
    EXPECT_EQ(StateOf(R"(opacity="half" fill-opacity="x")", parent).FillOpacity, 0.5f);
    // Opacities are limited to the range 0 to 1, so 2 becomes 1 and -1 becomes 0. A percentage is
    // read as a fraction, 40% as 0.4.
    const TTovikSvgState clamped = StateOf(R"(opacity="2" fill-opacity="-1" stroke-opacity="40%")", parent);
    EXPECT_EQ(clamped.Opacity, 1);
    EXPECT_EQ(clamped.FillOpacity, 0);
    EXPECT_FLOAT_EQ(clamped.StrokeOpacity, 0.4f);
    EXPECT_FLOAT_EQ(StateOf(R"(opacity="0.3")", parent).Opacity, 0.3f);
    // Blend keywords are case-sensitive, and an unknown one gives 0, the code of normal. The
    // parent's 2 never shows through.
    const std::pair<std::string_view, int> kBlend[] = {{"multiply", 1}, {"Multiply", 0}, {"luminosity", 15}, {"x", 0}};
    for (const auto& [value, code] : kBlend)
        EXPECT_EQ(StateOf("mix-blend-mode=\"" + std::string(value) + "\"", parent).BlendMode, code) << value;
}

TEST(TovikSvgStyle, KeywordProperties) {
    // The parent's flags are on and its codes are not zero, so a keyword that is supposed to reset
    // a property has something to change.
    TTovikSvgState parent;
    parent.Hidden = true;
    parent.TextAnchor = 2;
    parent.EvenOddFill = true;
    parent.Italic = true;
    parent.TextDecoration = 4;
    parent.DominantBaseline = 3;
    parent.PreserveSpace = true;
    struct TCase {
        std::string_view Attributes;
        // A plain function pointer is enough because the lambdas below capture nothing. A case
        // that needed a local variable would not convert to it.
        bool (*Check)(const TTovikSvgState&);
    };
    // Unknown keywords are not handled alike. "Visible", "Start" and xml:space="other" leave the
    // inherited value, while "Italic" gives upright and "blink" gives no decoration. Decorations
    // add up as bits, so underline with line-through is 5 and overline alone is 2. A style
    // declaration named "space" does not stand in for xml:space.
    const TCase kCases[] = {
        {R"(visibility="visible")", [](const TTovikSvgState& s) { return !s.Hidden; }},
        {R"(visibility="Visible")", [](const TTovikSvgState& s) { return s.Hidden; }},
        {R"(visibility="collapse")", [](const TTovikSvgState& s) { return s.Hidden; }},
        {R"(text-anchor="end")", [](const TTovikSvgState& s) { return s.TextAnchor == 1; }},
        {R"(text-anchor="start")", [](const TTovikSvgState& s) { return s.TextAnchor == 0; }},
        {R"(text-anchor="Start")", [](const TTovikSvgState& s) { return s.TextAnchor == 2; }},
        {R"(fill-rule="nonzero")", [](const TTovikSvgState& s) { return !s.EvenOddFill; }},
        {R"(fill-rule="EVENODD")", [](const TTovikSvgState& s) { return s.EvenOddFill; }},
        {R"(font-style="normal")", [](const TTovikSvgState& s) { return !s.Italic; }},
        {R"(font-style="oblique")", [](const TTovikSvgState& s) { return s.Italic; }},
        {R"(font-style="Italic")", [](const TTovikSvgState& s) { return !s.Italic; }},
        {R"(text-decoration="none")", [](const TTovikSvgState& s) { return s.TextDecoration == 0; }},
        {R"(text-decoration="Underline line-through")", [](const TTovikSvgState& s) { return s.TextDecoration == 5; }},
        {R"(text-decoration="overline")", [](const TTovikSvgState& s) { return s.TextDecoration == 2; }},
        {R"(text-decoration="blink")", [](const TTovikSvgState& s) { return s.TextDecoration == 0; }},
        {R"(dominant-baseline="Middle")", [](const TTovikSvgState& s) { return s.DominantBaseline == 2; }},
        {R"(dominant-baseline="auto")", [](const TTovikSvgState& s) { return s.DominantBaseline == 0; }},
        {R"(xml:space="default")", [](const TTovikSvgState& s) { return !s.PreserveSpace; }},
        {R"(xml:space="other")", [](const TTovikSvgState& s) { return s.PreserveSpace; }},
        {R"(style="space: default")", [](const TTovikSvgState& s) { return s.PreserveSpace; }},
    };
    for (const TCase& c : kCases)
        EXPECT_TRUE(c.Check(StateOf(c.Attributes, parent))) << c.Attributes;
    // These two use a default parent, so the result can't be inherited from the state above.
    EXPECT_TRUE(StateOf(R"(xml:space="preserve")").PreserveSpace);
    EXPECT_TRUE(StateOf(R"(visibility="hidden")").Hidden);
}

TEST(TovikSvgStyle, PaintOrder) {
    // The stroke goes first when it is named before the fill, and a fill that isn't named counts
    // as coming later, as in "markers stroke". Without any mention of the stroke the fill goes
    // first.
    const std::pair<std::string_view, bool> kCases[] = {
        {"stroke fill", true},  {"stroke", true},   {" STROKE markers ", true}, {"markers stroke", true},
        {"fill stroke", false}, {"markers", false}, {"normal", false},          {"fill", false},
    };
    TTovikSvgState parent;
    // The inherited value is true, so the cases that expect false show that the element's own
    // value replaces it.
    parent.StrokeFirst = true;
    for (const auto& [value, strokeFirst] : kCases)
        EXPECT_EQ(StateOf("paint-order=\"" + std::string(value) + "\"", parent).StrokeFirst, strokeFirst) << value;
    EXPECT_TRUE(StateOf("", parent).StrokeFirst);
}

TEST(TovikSvgStyle, Markers) {
    TTovikSvgState parent;
    // The three markers share one value in the parent, so whatever still reads "url(#p)"
    // afterwards was inherited.
    parent.MarkerStart = parent.MarkerMid = parent.MarkerEnd = "url(#p)";
    // The raw string needs its own delimiter x, because the text contains a closing parenthesis
    // followed by a quote, which would end a plain raw string. The shorthand sets all three
    // markers and marker-end then replaces its own.
    const TTovikSvgState all = StateOf(R"x(marker="url(#a)" marker-end="url(#e)")x", parent);
    EXPECT_EQ(all.MarkerStart, "url(#a)");
    EXPECT_EQ(all.MarkerMid, "url(#a)");
    EXPECT_EQ(all.MarkerEnd, "url(#e)");
    // none is stored as an empty string, which also removes the parent's marker. The longhand for
    // the middle marker still applies over the shorthand.
    const TTovikSvgState none = StateOf(R"x(style="marker: none; marker-mid: url(#m)")x", parent);
    EXPECT_EQ(none.MarkerStart, "");
    EXPECT_EQ(none.MarkerMid, "url(#m)");
    EXPECT_EQ(none.MarkerEnd, "");
    EXPECT_EQ(StateOf(R"(marker-start="none")", parent).MarkerStart, "");
    EXPECT_EQ(StateOf(R"(marker-start="none")", parent).MarkerEnd, "url(#p)");
}

TEST(TovikSvgStyle, FontProperties) {
    TTovikSvgState parent;
    // Size 20 is the base for relative units: 150% gives 30 and 2em gives 40. A rem is measured
    // against the same inherited size and not the root's, so 1.5rem gives 30.
    parent.FontSize = 20;
    parent.FontWeight = 600;
    parent.LetterSpacing = 3;
    const std::pair<std::string_view, float> kSizes[] = {
        {"150%", 30},
        {"2em", 40},
        {"1.5rem", 30},
        {"12px", 12},
        {"10", 10},
        {"1in", 96},
        // Keywords and negative sizes leave the inherited size.
        {"medium", 20},
        {"larger", 20},
        {"inherit", 20},
        {"-4", 20},
    };
    for (const auto& [value, size] : kSizes)
        EXPECT_FLOAT_EQ(StateOf("font-size=\"" + std::string(value) + "\"", parent).FontSize, size) << value;
    // Numbers lose their fraction and are limited to 100 to 900, so 650.5 gives 650 and -1 gives
    // 100. 1e30 doesn't fit an int, so the limit has to be applied before the conversion. "bolder"
    // and "lighter" leave the inherited 600 here.
    const std::pair<std::string_view, int> kWeights[] = {
        {"bold", 700},    {"normal", 400}, {"300", 300},  {"650.5", 650}, {"bolder", 600},
        {"lighter", 600}, {"Bold", 600},   {"5000", 900}, {"-1", 100},    {"1e30", 900},
    };
    for (const auto& [value, weight] : kWeights)
        EXPECT_EQ(StateOf("font-weight=\"" + std::string(value) + "\"", parent).FontWeight, weight) << value;
    // normal sets the spacing to 0, while an unreadable word keeps the parent's 3. One point is
    // 96/72 of a pixel, hence 4/3.
    const std::pair<std::string_view, float> kSpacing[] = {
        {"normal", 0}, {"2.5", 2.5f}, {"wide", 3}, {"1pt", 4.0f / 3}};
    for (const auto& [value, spacing] : kSpacing)
        EXPECT_FLOAT_EQ(StateOf("letter-spacing=\"" + std::string(value) + "\"", parent).LetterSpacing, spacing)
            << value;
    // Only the first family of a list is kept, without its quotes. The entities in the last case
    // are turned into double quotes by the XML parser before the family is read.
    const std::pair<std::string_view, std::string_view> kFamilies[] = {
        {"'Open Sans', serif", "Open Sans"}, {"Times New Roman", "Times New Roman"}, {"&quot;A&quot;", "A"}};
    for (const auto& [value, family] : kFamilies)
        EXPECT_EQ(StateOf("font-family=\"" + std::string(value) + "\"", parent).FontFamily, family) << value;
    // A name without a comma is returned as it is, spaces included; trimming happens when a list
    // is cut at its comma.
    EXPECT_EQ(R::NormalizeFontFamily(" a b "), " a b ");
    EXPECT_EQ(R::NormalizeFontFamily(" a , b"), "a");
}

TEST(TovikSvgStyle, FontShorthand) {
    // The fields are the four the shorthand can set here. A line height after the size, as in
    // "12px/1.5", has no field.
    struct TCase {
        std::string_view Text;
        bool Italic;
        int Weight;
        float Size;
        std::string_view Family;
    };
    // The starting state: upright, weight 400, size 16, sans-serif.
    const TCase kCases[] = {
        {"italic bold 12px/1.5 'Open Sans', serif", true, 700, 12, "Open Sans"},
        {"bold Arial", false, 700, 16, "sans-serif"},
        {"oblique lighter 2em Times New Roman", true, 300, 32, "Times New Roman"},
        {"small-caps 300 .5em x", false, 300, 8, "x"},
        {"normal 10pt  Courier  ", false, 400, 10 * 1.3333334f, "Courier"},
        {"12px", false, 400, 12, "sans-serif"},
        {"150% serif", false, 400, 24, "serif"},
        {"semi-condensed 12px Arial", false, 400, 12, "Arial"},
        {"condensed medium", false, 400, 16, "sans-serif"},
    };
    // The size is the pivot: what follows it is the family, so "bold Arial" without a size sets
    // the weight and keeps the old family. Relative sizes use the starting 16, so 2em gives 32 and
    // .5em gives 8. "lighter" means 300 in the shorthand, unlike in the font-weight property.
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Text);
        // The parser writes into the state it is given and leaves what the text doesn't mention,
        // so each case needs a fresh one.
        TTovikSvgState s;
        R::ParseFontShorthand(c.Text, s);
        EXPECT_EQ(s.Italic, c.Italic);
        EXPECT_EQ(s.FontWeight, c.Weight);
        EXPECT_FLOAT_EQ(s.FontSize, c.Size);
        EXPECT_EQ(s.FontFamily, c.Family);
    }
    // The shorthand is read from style declarations only, and the longhands after it win.
    EXPECT_EQ(StateOf(R"(font="bold 12px x")").FontWeight, 400);
    // The family and weight come from the longhands, one in the same style attribute and one a
    // presentation attribute, while the slant and size set by the shorthand remain.
    const TTovikSvgState s = StateOf(R"(style="font: italic 12px x; font-family: y" font-weight="900")");
    EXPECT_TRUE(s.Italic);
    EXPECT_EQ(s.FontSize, 12);
    EXPECT_EQ(s.FontFamily, "y");
    EXPECT_EQ(s.FontWeight, 900);
}

TEST(TovikSvgStyle, BaselineShiftUsesTheElementsOwnFontSize) {
    // With font size 20, super is -0.4 times 20, or -8, and sub is 0.2 times 20, or 4. The sign is
    // turned because y grows downwards: a positive "3" raises the text and is stored as -3.
    // "baseline" keeps the inherited 5, but an unreadable value gives 0.
    TTovikSvgState parent;
    parent.FontSize = 20;
    parent.BaselineShift = 5;
    const std::pair<std::string_view, float> kCases[] = {
        {"super", -8}, {"SUPER", -8}, {"sub", 4}, {"50%", -10}, {"3", -3}, {"2px", -2}, {"baseline", 5}, {"x", 0},
    };
    for (const auto& [value, shift] : kCases)
        EXPECT_FLOAT_EQ(StateOf("baseline-shift=\"" + std::string(value) + "\"", parent).BaselineShift, shift) << value;
    // With its own size of 10 the shift is -4 and not -8, so the font size has to be resolved
    // before the shift.
    EXPECT_FLOAT_EQ(StateOf(R"(font-size="10" baseline-shift="super")", parent).BaselineShift, -4);
    EXPECT_EQ(StateOf("", parent).BaselineShift, 5);
}

} // namespace
