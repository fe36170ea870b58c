/*
 * Checks how paint markup becomes the records that fills are drawn from: gradients with their
 * stops, patterns, and the image a pattern may hold. A test builds a small SVG string, loads it
 * into a renderer and looks a record up by id, either as parsed or after its href chain has been
 * merged in. Short text builders turn stop lists into comparable strings and generate long
 * reference chains. The lookups share maps and a cache inside the renderer, so the order of calls
 * within a test matters where it clears a map, repeats a lookup or reuses one output record.
 * Nothing is drawn here; the checks read fields directly.
 */
#include "RecordingSvgRenderer.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

// The parsed gradient "g" of a document whose defs hold the given markup.
TTovikSvgGradient Gradient(std::string_view defs) {
    // The markup goes inside defs, so a caller passes just the gradient elements and must give the
    // one it wants the id "g".
    TLoadedSvgRenderer r("<svg><defs>" + std::string(defs) + "</defs></svg>");
    TTovikSvgGradient* g = nullptr;
    // EXPECT rather than ASSERT, because a fatal googletest assertion can only be used in a
    // function that returns void. The null check below therefore has to cope with a failed lookup.
    EXPECT_TRUE(r.GradientById("g", g)) << defs;
    // Returned by value, since the renderer is destroyed at the end of this function. A failed
    // lookup gives a default record, so the caller's own checks still run without a null
    // dereference.
    return g == nullptr ? TTovikSvgGradient() : *g;
}

// The stops of a gradient as "percent:RRGGBBAA" joined with spaces.
std::string Stops(const TTovikSvgGradient& g) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const TTovikSvgGradientStop& stop : g.Stops) {
        if (!text.empty())
            text += ' ';
        // Adding 0.5 before the cast rounds to the nearest percent, so an offset that floating
        // point leaves just below a whole percent is not printed one too low. This holds for
        // offsets that are not negative.
        text += std::to_string(static_cast<int>(stop.Offset * 100 + 0.5f)) + ":";
        for (const uint8_t byte : {stop.Color.Red, stop.Color.Green, stop.Color.Blue, stop.Color.Alpha}) {
            // High half first, then low half: 128 is 0x80, so it gives 8 and then 0.
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

// Elements <tag id='<prefix>first'> to <prefix>11, each referring to the next; the last one has
// lastAttributes and lastContent, the others otherContent.
std::string Chain(std::string_view tag, std::string_view prefix, int first, std::string_view lastContent,
                  std::string_view lastAttributes = "", std::string_view otherContent = "") {
    std::string text;
    // The end is fixed at 11, so the start sets the length: from 0 there are twelve elements
    // joined by eleven references, from 1 eleven elements joined by ten.
    for (int i = first; i <= 11; ++i) {
        text += "<" + std::string(tag) + " id='" + std::string(prefix) + std::to_string(i) + "'";
        // Both branches also close the start tag. The last element's attributes follow the id's
        // closing quote directly, so lastAttributes must begin with a space.
        if (i < 11)
            text += " href='#" + std::string(prefix) + std::to_string(i + 1) + "'>" + std::string(otherContent);
        else
            text += std::string(lastAttributes) + ">" + std::string(lastContent);
        text += "</" + std::string(tag) + ">";
    }
    return text;
}

// ------------------------------------------------------------------------------------------
// Gradient elements

TEST(TovikSvgPaint, GradientAttributes) {
    const TTovikSvgGradient plain = Gradient("<linearGradient id='g'/>");
    EXPECT_FALSE(plain.IsRadial);
    // The Has flags record whether an attribute was given, apart from its value. Merging along
    // href needs that difference: a default may be replaced by an inherited value, a given one may
    // not.
    EXPECT_FALSE(plain.HasGeometry || plain.HasUnits || plain.HasTransform || plain.HasSpread);
    EXPECT_EQ(std::make_tuple(plain.X1, plain.Y1, plain.X2, plain.Y2), std::make_tuple(0.f, 0.f, 1.f, 0.f));
    EXPECT_EQ(plain.Href, "");

    // Mixes given and omitted coordinates: 50% is stored as 0.5 and 2 as it stands, while y1 and
    // x2 keep their defaults 0 and 1. The odd capitals show that the unit and spread keywords are
    // matched without regard to case.
    const TTovikSvgGradient linear =
        Gradient("<linearGradient id='g' x1='50%' y2='2' gradientUnits='USERSPACEONUSE' spreadMethod='Reflect' "
                 "gradientTransform='rotate(45)' href='#base'/>");
    EXPECT_TRUE(linear.HasGeometry);
    EXPECT_EQ(std::make_tuple(linear.X1, linear.Y1, linear.X2, linear.Y2), std::make_tuple(0.5f, 0.f, 1.f, 2.f));
    EXPECT_TRUE(linear.HasUnits && linear.UserSpaceUnits);
    EXPECT_TRUE(linear.HasSpread);
    // Spread is stored as a number: 0 pads, 1 repeats and 2 reflects.
    EXPECT_EQ(linear.Spread, 2);
    EXPECT_TRUE(linear.HasTransform);
    // The transform is kept as text in this record, and the href below without its leading "#".
    EXPECT_EQ(linear.TransformText, "rotate(45)");
    EXPECT_EQ(linear.Href, "base");

    // Only the focal point given: the geometry counts as not given.
    const TTovikSvgGradient focal = Gradient("<radialGradient id='g' fx='0.25' href='base'/>");
    EXPECT_TRUE(focal.IsRadial);
    EXPECT_FALSE(focal.HasGeometry);
    // Cx, Cy and R show their defaults of 0.5. Fy is -1, the mark of a focal coordinate that was
    // not given, whereas Fx holds the given 0.25.
    EXPECT_EQ(std::make_tuple(focal.Cx, focal.Cy, focal.R, focal.Fx, focal.Fy),
              std::make_tuple(0.5f, 0.5f, 0.5f, 0.25f, -1.f));
    EXPECT_EQ(focal.Href, "") << "only local references are followed";

    const TTovikSvgGradient radial = Gradient("<radialGradient id='g' r='20%' gradientUnits='objectBoundingBox' "
                                              "spreadMethod='repeat'/>");
    // HasUnits is set although objectBoundingBox is also SVG's default: the flag follows the
    // attribute's presence, not whether its value changes anything.
    EXPECT_TRUE(radial.HasGeometry && radial.HasUnits && !radial.UserSpaceUnits);
    EXPECT_FLOAT_EQ(radial.R, 0.2f);
    EXPECT_EQ(radial.Spread, 1);
    // A spread keyword that is not known is given but pads.
    const TTovikSvgGradient unknown = Gradient("<linearGradient id='g' spreadMethod='mirror'/>");
    EXPECT_TRUE(unknown.HasSpread);
    EXPECT_EQ(unknown.Spread, 0);
}

TEST(TovikSvgPaint, StopOffsetsAndColours) {
    // In the first row 1.5 is clamped to 1; -2 and the missing offset would be 0 but are raised to
    // the 1 before them, giving 100 three times. For opacity, 0x80 is 128, and half of it is 64 or
    // 0x40. Lime at 25% gives 63.75, which also becomes 0x40 because it is rounded; cutting it off
    // would give 3F.
    const std::pair<std::string_view, std::string_view> kCases[] = {
        // Offsets: percentages, clamping, unreadable and NaN text; an offset below the one before
        // takes that one.
        {"<stop offset='50%'/><stop offset='1.5'/><stop offset='-2'/><stop/>",
         "50:000000FF 100:000000FF 100:000000FF 100:000000FF"},
        {"<stop offset='0.8'/><stop offset='0.2'/><stop offset='0.9'/>", "80:000000FF 80:000000FF 90:000000FF"},
        {"<stop offset='nan'/><stop offset='x'/>", "0:000000FF 0:000000FF"},
        // Colour from the attribute, else the style attribute; unreadable colours are opaque black.
        {"<stop style='stop-color: blue'/>", "0:0000FFFF"},
        {"<stop stop-color='red' style='stop-color: blue'/>", "0:FF0000FF"},
        {"<stop stop-color='nonsense'/>", "0:000000FF"},
        // Opacity multiplies the colour's alpha, rounded; clamped to 0 to 1.
        {"<stop stop-color='#ff000080' stop-opacity='0.5'/>", "0:FF000040"},
        {"<stop stop-color='lime' style='stop-opacity:25%'/>", "0:00FF0040"},
        {"<stop stop-opacity='2'/><stop stop-opacity='-1'/>", "0:000000FF 0:00000000"},
        // Only stop children count.
        {"<desc/><stop offset='1'/><g><stop/></g>", "100:000000FF"},
    };
    for (const auto& [stops, expected] : kCases)
        EXPECT_EQ(Stops(Gradient("<linearGradient id='g'>" + std::string(stops) + "</linearGradient>")), expected)
            << stops;
}

TEST(TovikSvgPaint, FirstGradientOfAnIdWinsAndLateGradientsAreFound) {
    // Two elements share the id "g" and differ in type, so IsRadial tells which one was kept. The
    // gradient "late" stands outside defs and must be found as well.
    TLoadedSvgRenderer r("<svg><defs><linearGradient id='g' x1='1'/><radialGradient id='g'/></defs>"
                         "<g><linearGradient id='late' x2='5'/></g><rect id='r'/></svg>");
    TTovikSvgGradient* g = nullptr;
    ASSERT_TRUE(r.GradientById("g", g));
    EXPECT_FALSE(g->IsRadial);
    EXPECT_EQ(g->X1, 1);

    // A gradient that the walk has not parsed yet is parsed from IdMap on first use.
    r.Gradients.clear();
    ASSERT_TRUE(r.GradientById("late", g));
    EXPECT_EQ(g->X2, 5);
    // IdMap keeps the first element of an id too: the linear one.
    r.Gradients.clear();
    ASSERT_TRUE(r.GradientById("g", g));
    EXPECT_FALSE(g->IsRadial);

    // The id exists but belongs to a rect. The pointer still holds the gradient found before, so
    // the null check after this proves that a failed lookup resets the output.
    EXPECT_FALSE(r.GradientById("r", g));
    EXPECT_EQ(g, nullptr);
    EXPECT_FALSE(r.GradientById("missing", g));
    EXPECT_FALSE(r.GradientById("", g));
}

TEST(TovikSvgPaint, CurrentColorStopsTakeTheInheritedColour) {
    // Each stop takes the nearest color on its way up. In "g" the first stop gets the gradient's
    // lime and the second its own style's red; "h" and "host" have none of their own and reach the
    // root's blue. The second stop also spells the keyword in lower case.
    TParsedSvgRenderer r("<svg color='blue'><defs><linearGradient id='g' color='lime'>"
                         "<stop stop-color='currentColor'/><stop stop-color='currentcolor' style='color: red'/>"
                         "</linearGradient><linearGradient id='h'><stop style='stop-color: currentColor'/>"
                         "</linearGradient></defs><linearGradient id='host'><stop stop-color='currentColor'/>"
                         "</linearGradient></svg>");
    ASSERT_TRUE(r.Parsed);
    const TTovikSvgGradient* g = r.ResolveGradientStops("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stops(*g), "0:00FF00FF 0:FF0000FF");
    g = r.ResolveGradientStops("h");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stops(*g), "0:0000FFFF");
    g = r.ResolveGradientStops("host");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stops(*g), "0:0000FFFF") << "the root's colour";
    // Without a color on the way up, the host's colour: the gradients are read again when it changes.
    TParsedSvgRenderer bare("<svg><linearGradient id='host'><stop stop-color='currentColor'/></linearGradient></svg>");
    // Set after parsing and before resolving, so the stop must not keep a colour fixed at load
    // time. In hexadecimal 10, 20 and 30 are 0A, 14 and 1E.
    bare.SetCurrentColor(TTovikWebColor::Create(10, 20, 30, 255));
    g = bare.ResolveGradientStops("host");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stops(*g), "0:0A141EFF");
}

// ------------------------------------------------------------------------------------------
// Gradient href chains

TEST(TovikSvgPaint, GeometryIsInheritedAttributeByAttribute) {
    TLoadedSvgRenderer r("<svg><defs>"
                         "<linearGradient id='g' x1='0.5' href='#b'/>"
                         "<linearGradient id='b' y1='0.2' x2='30%' href='#c'/>"
                         "<linearGradient id='c' y2='4' x1='9'><stop/></linearGradient>"
                         "<radialGradient id='r' r='2' href='#s'/>"
                         "<radialGradient id='s' cx='7' fx='0.1'><stop/></radialGradient>"
                         "</defs></svg>");
    const TTovikSvgGradient* g = r.ResolveGradientStops("g");
    ASSERT_NE(g, nullptr);
    // The nearest gradient that gives a coordinate wins: x1 is g's own 0.5, y1 and x2 come from b,
    // and only y2 comes from c. The 9 that c gives for x1 must not show up.
    EXPECT_EQ(std::make_tuple(g->X1, g->Y1, g->X2, g->Y2), std::make_tuple(0.5f, 0.2f, 0.3f, 4.f));
    // Each coordinate keeps whether it is a fraction: the inherited 30 % is one, the 4 is not.
    EXPECT_NE(g->Fractions & sgaX2, 0);
    // The bit comes from the percent sign, not from a value below 1, so x1 at 0.5 and y1 at 0.2
    // leave theirs clear. In user space units SVG takes 30% relative to the viewport but 0.3 as a
    // plain length, so the number alone would not be enough.
    EXPECT_EQ(g->Fractions & (sgaX1 | sgaY1 | sgaY2), 0);
    g = r.ResolveGradientStops("r");
    ASSERT_NE(g, nullptr);
    // Cy is given by neither gradient and stays at the default 0.5.
    EXPECT_EQ(std::make_tuple(g->Cx, g->Cy, g->R, g->Fx), std::make_tuple(7.f, 0.5f, 2.f, 0.1f));
}

TEST(TovikSvgPaint, ResolveInheritsWhatIsMissing) {
    TLoadedSvgRenderer r(
        "<svg><defs>"
        "<linearGradient id='base' x1='0.1' y1='0.2' x2='0.3' y2='0.4' gradientUnits='userSpaceOnUse' "
        "gradientTransform='scale(2)' spreadMethod='repeat'><stop stop-color='red'/><stop offset='1'/>"
        "</linearGradient>"
        "<linearGradient id='empty' href='#base'/>"
        "<linearGradient id='own' href='#base' spreadMethod='reflect'><stop stop-color='blue'/></linearGradient>"
        "<radialGradient id='focal' fx='0.9' href='#circle'/>"
        "<radialGradient id='circle' cx='0.1' cy='0.2' r='0.3'><stop/></radialGradient>"
        "</defs></svg>");
    const TTovikSvgGradient* g = r.ResolveGradientStops("empty");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Stops(*g), "0:FF0000FF 100:000000FF");
    EXPECT_EQ(std::make_tuple(g->X1, g->Y1, g->X2, g->Y2), std::make_tuple(0.1f, 0.2f, 0.3f, 0.4f));
    // The flags are inherited together with the values, so a merged record reads as if it had
    // given them itself.
    EXPECT_TRUE(g->HasGeometry && g->HasUnits && g->UserSpaceUnits && g->HasTransform && g->HasSpread);
    EXPECT_EQ(g->TransformText, "scale(2)");
    EXPECT_EQ(g->Spread, 1);
    // The merge is stored; resolving again gives the same record.
    EXPECT_EQ(r.ResolveGradientStops("empty"), g);
    // Two stops, not four: resolving a second time must not append the inherited stops again.
    EXPECT_EQ(r.Gradients.at("empty")->Stops.size(), 2u);

    // Own stops and own spread stay; the rest is inherited.
    g = r.ResolveGradientStops("own");
    ASSERT_NE(g, nullptr);
    // Stops are inherited as a whole list or not at all. One stop of its own keeps out both stops
    // of the base.
    EXPECT_EQ(Stops(*g), "0:0000FFFF");
    EXPECT_EQ(g->Spread, 2);
    EXPECT_EQ(g->X2, 0.3f);

    // A radial gradient with only a focal point inherits the circle (with all the geometry).
    g = r.ResolveGradientStops("focal");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::make_tuple(g->Cx, g->Cy, g->R), std::make_tuple(0.1f, 0.2f, 0.3f));
    // The flag was false while only fx was given, and turns true once the circle has been merged
    // in.
    EXPECT_TRUE(g->HasGeometry);
}

TEST(TovikSvgPaint, ResolveEndsOnLoopsMissingIdsAndLongChains) {
    // c0 refers to c1, ... c11; only c11 has a stop, eleven references away from c0.
    const std::string chain = Chain("linearGradient", "c", 0, "<stop/>");
    TLoadedSvgRenderer r("<svg><defs>"
                         "<linearGradient id='a' href='#b' x1='3'/><linearGradient id='b' href='#a'/>"
                         "<linearGradient id='self' href='#self'><stop/></linearGradient>"
                         "<linearGradient id='lost' href='#missing' x2='7'><stop/></linearGradient>"
                         "<linearGradient id='rect' href='#r'><stop/></linearGradient>" +
                         chain + "</defs><rect id='r'/></svg>");
    // The loop a, b, a has to end, and without a stop in it there is nothing to paint, which is
    // reported as null.
    EXPECT_EQ(r.ResolveGradientStops("a"), nullptr) << "no stops anywhere in the loop";
    EXPECT_EQ(r.ResolveGradientStops("b"), nullptr);
    // Geometry is merged even when the result is null, so a failed resolve can still change the
    // stored records.
    EXPECT_EQ(r.Gradients.at("b")->X1, 3) << "b took a's geometry on the way";
    EXPECT_NE(r.ResolveGradientStops("self"), nullptr);
    const TTovikSvgGradient* lost = r.ResolveGradientStops("lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->X2, 7);
    // A reference to an element that is not a gradient acts like a missing one: the chain ends
    // there and the gradient's own stops still count.
    EXPECT_NE(r.ResolveGradientStops("rect"), nullptr);
    EXPECT_EQ(r.ResolveGradientStops("r"), nullptr);
    EXPECT_EQ(r.ResolveGradientStops("missing"), nullptr);

    EXPECT_EQ(r.ResolveGradientStops("c0"), nullptr) << "the stop lies beyond ten references";
    // From c1 the stop is exactly ten references away, the furthest that is followed. Asking after
    // c0 has failed also shows that the failed walk through c1 did not leave it marked as having
    // no stops.
    const TTovikSvgGradient* c1 = r.ResolveGradientStops("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->Stops.size(), 1u);
}

// ------------------------------------------------------------------------------------------
// Patterns

TEST(TovikSvgPaint, IsPatternFill) {
    TLoadedSvgRenderer r("<svg><pattern id='p'/><rect id='r'/></svg>");
    // This pattern has neither size nor content, and still counts. The check only asks whether the
    // id names a pattern; whether it can be painted is left to GetPatternInfo.
    EXPECT_TRUE(r.IsPatternFill("p"));
    EXPECT_FALSE(r.IsPatternFill("r"));
    EXPECT_FALSE(r.IsPatternFill("missing"));
    EXPECT_FALSE(r.IsPatternFill(""));
}

TEST(TovikSvgPaint, PatternAttributesAndCache) {
    TLoadedSvgRenderer r(
        "<svg><defs>"
        "<pattern id='full' x='1' y='2' width='10%' height='4' viewBox='0 0 8 9' patternUnits='USERSPACEONUSE' "
        "patternContentUnits='objectboundingbox' patternTransform='translate(5 6)'><rect/></pattern>"
        "<pattern id='flat' width='0' height='4'><rect/></pattern>"
        "<pattern id='empty' width='3' height='4'/>"
        "<pattern id='badbox' width='3' height='4' viewBox='0 0 -1 5' patternUnits='userSpaceOnUse2'><g/></pattern>"
        "</defs><rect id='r'/></svg>");
    // One record is reused for the calls below on purpose, so values left over from an earlier
    // call would show up in the later checks.
    TTovikSvgPatternInfo info;
    ASSERT_TRUE(r.GetPatternInfo("full", info));
    // As with gradients, 10% is stored as the fraction 0.1 and the plain numbers stay as they are.
    EXPECT_EQ(std::make_tuple(info.X, info.Y, info.Width, info.Height), std::make_tuple(1.f, 2.f, 0.1f, 4.f));
    EXPECT_TRUE(info.HasViewBox);
    EXPECT_EQ(std::make_tuple(info.ViewBoxWidth, info.ViewBoxHeight), std::make_tuple(8.f, 9.f));
    EXPECT_TRUE(info.UserSpaceUnits);
    EXPECT_TRUE(info.ContentBoundingBoxUnits);
    EXPECT_TRUE(info.HasTransform);
    // E and F are the translation part of the matrix.
    EXPECT_EQ(std::make_tuple(info.Transform.E, info.Transform.F), std::make_tuple(5.f, 6.f));
    EXPECT_EQ(info.ContentNode, r.Id("full"));
    EXPECT_TRUE(info.HasContent);

    // Zero size fails and is cached; asking again answers from the cache.
    EXPECT_FALSE(r.GetPatternInfo("flat", info));
    EXPECT_TRUE(r.PatternCache.contains("flat"));
    EXPECT_FALSE(r.GetPatternInfo("flat", info));
    // The size is filled in even though the call failed, and also when the answer comes from the
    // cache.
    EXPECT_EQ(info.Height, 4);

    EXPECT_FALSE(r.GetPatternInfo("empty", info)) << "no content and no image";
    // The test leaves open whether this pattern is accepted and demands only that a view box of
    // negative width is not taken over. The call is the left operand, so it always runs and fills
    // the record for the two checks that follow.
    EXPECT_FALSE(r.GetPatternInfo("badbox", info) && info.HasViewBox);
    EXPECT_FALSE(info.HasViewBox);
    // The keyword has to match as a whole: "userSpaceOnUse2" is not taken for userSpaceOnUse.
    EXPECT_FALSE(info.UserSpaceUnits);

    // Ids that name no pattern: false, a cleared record and nothing cached.
    info.Width = 9;
    EXPECT_FALSE(r.GetPatternInfo("r", info));
    EXPECT_EQ(info.Width, 0);
    EXPECT_FALSE(r.GetPatternInfo("missing", info));
    EXPECT_FALSE(r.PatternCache.contains("r") || r.PatternCache.contains("missing"));
}

TEST(TovikSvgPaint, PatternHrefChains) {
    // q1 refers to q2, ... q11; only q11 gives a size.
    const std::string chain = Chain("pattern", "q", 1, "", " width='1' height='1'", "<rect/>");
    TLoadedSvgRenderer r("<svg><defs>"
                         "<pattern id='p1' width='10' height='20' x='1' patternUnits='userSpaceOnUse'><rect/></pattern>"
                         "<pattern id='p2' href='#p1' x='5' patternUnits='bogus'/>"
                         "<pattern id='p3' href='#p1'><circle/></pattern>"
                         "<pattern id='loopA' href='#loopB' width='1' height='1'><rect/></pattern>"
                         "<pattern id='loopB' href='#loopA'/>"
                         "<pattern id='toRect' href='#r' width='2' height='2'><rect/></pattern>" +
                         chain + "</defs><rect id='r' width='9'/></svg>");
    TTovikSvgPatternInfo info;
    ASSERT_TRUE(r.GetPatternInfo("p2", info));
    // x is p2's own 5, not the 1 of p1, while width and height come from p1.
    EXPECT_EQ(std::make_tuple(info.X, info.Width, info.Height), std::make_tuple(5.f, 10.f, 20.f));
    // The unknown keyword "bogus" still counts as given, so it falls back to bounding box units
    // and does not let p1's user space units through.
    EXPECT_FALSE(info.UserSpaceUnits) << "a given value overrides the inherited one";
    EXPECT_EQ(info.ContentNode, r.Id("p1"));

    ASSERT_TRUE(r.GetPatternInfo("p3", info));
    // A child of its own makes p3 its own content node, while p1 still supplies the size and the
    // units.
    EXPECT_EQ(info.ContentNode, r.Id("p3"));
    EXPECT_TRUE(info.UserSpaceUnits);

    EXPECT_TRUE(r.GetPatternInfo("loopA", info));
    // loopB has neither size nor content, so it succeeds only by taking both from loopA before the
    // loop is cut off.
    EXPECT_TRUE(r.GetPatternInfo("loopB", info));
    ASSERT_TRUE(r.GetPatternInfo("toRect", info));
    EXPECT_EQ(info.Width, 2) << "a reference to a non-pattern ends the chain";

    // A chain holds at most ten patterns: q1 to q10 for q1, q2 to q11 for q2.
    EXPECT_FALSE(r.GetPatternInfo("q1", info)) << "the size lies beyond ten patterns";
    // The limit differs from that of gradients by one step: ten patterns are nine references,
    // whereas a gradient chain may follow ten references and so span eleven gradients.
    EXPECT_TRUE(r.GetPatternInfo("q2", info));
}

TEST(TovikSvgPaint, PatternImages) {
    TLoadedSvgRenderer r("<svg><defs><image id='pic' href='a.png' x='10%' y='50%' width='4' height='5'/>"
                         "<g id='wrap'><use id='u' href='#wrap'/></g></defs>"
                         "<pattern id='direct' width='1' height='1'><g><image href='b.png'/></g></pattern>"
                         "<pattern id='viaUse' width='1' height='1'><use href='#pic'/></pattern>"
                         "<pattern id='inherits' href='#viaUse'/>"
                         "<pattern id='loop' width='1' height='1'><use href='#wrap'/></pattern>"
                         "</svg>");
    // Set before the lookups, because percentages on the image are resolved while the pattern is
    // read: 10% of 200 gives x = 20 and 50% of 100 gives y = 50.
    r.ViewportWidth = 200;
    r.ViewportHeight = 100;
    TTovikSvgPatternInfo info;
    ASSERT_TRUE(r.GetPatternInfo("direct", info));
    // The image is found inside a group, not just as a direct child. It has no position or size,
    // so those fields are 0.
    EXPECT_EQ(info.ImageHref, "b.png");
    EXPECT_EQ(std::make_tuple(info.ImageX, info.ImageY, info.ImageWidth, info.ImageHeight),
              std::make_tuple(0.f, 0.f, 0.f, 0.f));

    ASSERT_TRUE(r.GetPatternInfo("viaUse", info));
    EXPECT_EQ(info.ImageHref, "a.png");
    EXPECT_EQ(std::make_tuple(info.ImageX, info.ImageY, info.ImageWidth, info.ImageHeight),
              std::make_tuple(20.f, 50.f, 4.f, 5.f));
    // This pattern has no children, so the image is reached in two steps: along href to viaUse,
    // then through its use element.
    ASSERT_TRUE(r.GetPatternInfo("inherits", info));
    EXPECT_EQ(info.ImageHref, "a.png");

    // A use that contains itself: the search ends at its depth limit.
    ASSERT_TRUE(r.GetPatternInfo("loop", info));
    EXPECT_EQ(info.ImageHref, "");
    EXPECT_EQ(r.FindImageElement(r.Id("wrap"), 0), nullptr);
}

TEST(TovikSvgPaint, ImageSearchLimits) {
    // Nine levels below the start is within reach; ten is not.
    const auto nested = [](int levels) {
        std::string text = "<svg><g id='top'>";
        // Starts at 1 because the group "top" and the image are written separately. For nine
        // levels that makes eight inner groups, with the image as the ninth level below "top".
        for (int i = 1; i < levels; ++i)
            text += "<g>";
        text += "<image/>";
        for (int i = 1; i < levels; ++i)
            text += "</g>";
        return text + "</g></svg>";
    };
    TLoadedSvgRenderer nine(nested(9));
    EXPECT_NE(nine.FindImageElement(nine.Id("top"), 0), nullptr);
    TLoadedSvgRenderer ten(nested(10));
    EXPECT_EQ(ten.FindImageElement(ten.Id("top"), 0), nullptr);

    // The search visits at most 10,000 elements; each search starts with a fresh budget.
    std::string wide;
    // The start element counts too: "top", 9,998 groups and the image make exactly 10,000 visits.
    // One more group before the image makes it number 10,001, which is out of reach.
    for (int i = 0; i < 9998; ++i)
        wide += "<g/>";
    TLoadedSvgRenderer reached("<svg><g id='top'>" + wide + "<image/></g></svg>");
    EXPECT_NE(reached.FindImageElement(reached.Id("top"), 0), nullptr);
    // If the count carried over from the search above, the budget would already be used up and
    // this one would find nothing.
    EXPECT_NE(reached.FindImageElement(reached.Id("top"), 0), nullptr);
    TLoadedSvgRenderer beyond("<svg><g id='top'>" + wide + "<g/><image/></g></svg>");
    EXPECT_EQ(beyond.FindImageElement(beyond.Id("top"), 0), nullptr);
    // A null start element is allowed and finds nothing.
    EXPECT_EQ(beyond.FindImageElement(nullptr, 0), nullptr);
}

} // namespace
