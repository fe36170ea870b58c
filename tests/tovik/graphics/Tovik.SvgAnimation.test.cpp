/*
 * Checks the SVG animation engine from its text parsers up to its timeline. The first tests call
 * the parsing, formatting and interpolation helpers directly. The others go through TSetFixture:
 * Src turns a short spec into an animation source, Add stores it, Finish validates, parses and
 * groups what was added, and At evaluates the set at a time and reads one attribute back. Finish
 * must follow the last Add and come before At, since reading goes through the groups it builds.
 * The timeline tests then ask how long the values stay unchanged.
 */
#include "Tovik.SimpleXml.h"
#include "Tovik.SvgAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Infinity stands for "indefinite" in clock values and for "no further change" in the answers of
// the timeline.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Empty elements that serve only as targets, told apart by address. They carry no attributes
// because the fixture supplies the underlying values from its own table.
const TDOMElement kRect;
const TDOMElement kCircle;

// An animation source written as "<element> <attributeName> | name=value | ...", the names being
// the element's attribute names: Src("animate x | values=0;10 | dur=1s").
TTovikSvgAnimSource Src(std::string_view spec) {
    TTovikSvgAnimSource source;
    // Strips spaces only, so tabs and line breaks written in a spec reach the parsers under test.
    const auto trim = [](std::string_view text) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return text;
    };
    // Taking the minimum with the size turns "not found" into the end of the text: a spec without
    // a bar is all head, and the loop below does not run.
    const std::size_t head = std::min(spec.find('|'), spec.size());
    const std::string_view first = trim(spec.substr(0, head));
    const std::size_t space = std::min(first.find(' '), first.size());
    const std::string_view kind = first.substr(0, space);
    // Kinds other than set and animateTransform are read as animate, including a mistyped one.
    source.Kind = kind == "set" ? sakSet : kind == "animateTransform" ? sakAnimateTransform : sakAnimate;
    // With no space after the kind this is empty, which "animate | values=0;10" uses to test a
    // missing attribute name.
    source.AttributeName = std::string(trim(first.substr(space)));
    // Maps each attribute name to the member that stores it, so a further attribute needs only one
    // more row here.
    const std::unordered_map<std::string_view, std::string TTovikSvgAnimSource::*> fields = {
        {"type", &TTovikSvgAnimSource::Type},
        {"values", &TTovikSvgAnimSource::Values},
        {"from", &TTovikSvgAnimSource::From},
        {"to", &TTovikSvgAnimSource::To},
        {"by", &TTovikSvgAnimSource::By},
        {"dur", &TTovikSvgAnimSource::Dur},
        {"begin", &TTovikSvgAnimSource::Begin},
        {"end", &TTovikSvgAnimSource::End},
        {"repeatCount", &TTovikSvgAnimSource::RepeatCount},
        {"repeatDur", &TTovikSvgAnimSource::RepeatDur},
        {"fill", &TTovikSvgAnimSource::Fill},
        {"calcMode", &TTovikSvgAnimSource::CalcMode},
        {"keyTimes", &TTovikSvgAnimSource::KeyTimes},
        {"keySplines", &TTovikSvgAnimSource::KeySplines},
        {"additive", &TTovikSvgAnimSource::Additive},
        {"accumulate", &TTovikSvgAnimSource::Accumulate},
    };
    std::size_t start = head;
    // start is at a bar each time round, and the item runs to the next bar or the end. In "animate
    // x | dur=1s" the bar is at 10, the item is "dur=1s" and start becomes 18, the size, which
    // ends the loop.
    while (start < spec.size()) {
        const std::size_t end = std::min(spec.find('|', start + 1), spec.size());
        const std::string_view item = trim(spec.substr(start + 1, end - start - 1));
        const std::size_t equals = item.find('=');
        // Splits at the first "=", so a value may contain more of them. A name missing from the
        // table makes at() throw, so a misspelt spec fails its test and is not silently ignored.
        source.*fields.at(item.substr(0, equals)) = std::string(trim(item.substr(equals + 1)));
        start = end;
    }
    return source;
}

// A set filled with animation sources, finished with the engine's colour parser and a table of
// underlying attribute texts.
class TSetFixture {
public:
    // Public, because the tests also look straight into the groups and animations that Finish
    // leaves.
    TTovikSvgAnimationSet Set;
    std::unordered_map<std::string, std::string> Underlying;

    // The pointer refers to the animation inside the set. Tests keep it across Finish and then
    // read the parsed values through it.
    TTovikSvgAnimation* Add(std::string_view spec, const TDOMElement* node = &kRect) {
        return Set.Add(node, "", Src(spec));
    }
    void Finish() {
        // The lookup ignores the element, so both targets share one table of underlying texts, and
        // an attribute missing from it reads as empty. It captures this and reads Underlying, so
        // the table has to be filled before Finish is called.
        Set.Finish([](std::string_view text, TTovikWebColor& color) { return TovikParseColorString(text, color); },
                   [this](const TDOMElement*, std::string_view name) {
                       const auto found = Underlying.find(std::string(name));
                       return found == Underlying.end() ? std::string() : found->second;
                   });
    }
    // The animated text of the attribute at time t, or "-" when no animation contributes.
    std::string At(double t, std::string_view name, const TDOMElement* node = &kRect) {
        // Evaluates the whole set anew for each question, so times may be asked in any order. "-"
        // also comes back for an active animation whose text is empty.
        Set.Evaluate(t);
        std::string value;
        return Set.TryGetString(node, name, value) ? value : "-";
    }
    // Counts through the groups and not through Animations, because an animation that Finish
    // rejects is left out of the groups.
    std::size_t Grouped() const {
        std::size_t count = 0;
        for (const auto& group : Set.Groups)
            count += group->Animations.size();
        return count;
    }
};

// ------------------------------------------------------------------------------------------
// Syntax

// A text, whether it parses, and the number it gives (also when it does not).
struct TNumberCase {
    const char* text;
    bool ok;
    double value;
};

// The function pointer lets the clock parser and the decimal parser share this check.
void ExpectNumbers(const std::vector<TNumberCase>& cases, bool (*parse)(std::string_view, double&)) {
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no row expects, so a parser that fails without writing its result is
        // caught: failing rows expect 0, not 99.
        double value = 99;
        EXPECT_EQ(parse(c.text, value), c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

// A bare number counts seconds, and fields between colons are weighted by 60 without a check of
// their range: "10:90" is 10 * 60 + 90 = 690. Only the last field may have a fraction, so "1.5:30"
// fails. Space is allowed around the value and after the sign, but not before the unit. Results
// are held within 1e7 seconds either way.
TEST(TovikSvgParseClock, ClockValuesAndTimecounts) {
    ExpectNumbers(
        {
            {"1:30", true, 90},       {"1:00:05.5", true, 3605.5},
            {"10:90", true, 690},     {"90min", true, 5400},
            {"1.5h", true, 5400},     {"500ms", true, 0.5},
            {"2MIN", true, 120},      {"0.5S", true, 0.5},
            {"3", true, 3},           {"+2s", true, 2},
            {"-2s", true, -2},        {"- 2s", true, -2},
            {" \t4s\n", true, 4},     {"1e3s", true, 1000},
            {"20000000s", true, 1e7}, {"-1:00:00:00", false, 0},
            {"1:2:3:4", false, 0},    {"1.5:30", false, 0},
            {"1:-5", false, 0},       {"1:", false, 0},
            {"--2s", false, 0},       {"2 s", false, 0},
            {"5m", false, 0},         {"ms", false, 0},
            {"s", false, 0},          {"h", false, 0},
            {"", false, 0},           {"+", false, 0},
            {"inf", false, 0},        {"-indefinite", false, 0},
        },
        TovikSvgParseClock);
    // "indefinite" is accepted in any letter case with space around it, but not with a sign, as
    // "-indefinite" above shows.
    double seconds = 0;
    EXPECT_TRUE(TovikSvgParseClock(" Indefinite ", seconds));
    EXPECT_EQ(seconds, kInf);
    EXPECT_TRUE(TovikSvgParseClock("-20000000s", seconds));
    EXPECT_EQ(seconds, -1e7);
}

// The result is the length of the longest number starting at the position, 0 if none starts there.
// An "e" belongs to it only when exponent digits follow, so "10em" gives 2 and leaves "em" to be
// read as a unit. A position at the end of the text is allowed and gives 0.
TEST(TovikSvgNumbers, PrefixesAndDecimals) {
    const struct {
        const char* text;
        std::size_t position;
        std::size_t length;
    } prefixes[] = {
        {"12", 0, 2}, {"-1.5e3x", 0, 6}, {"1e", 0, 1}, {"1e+", 0, 1}, {"10em", 0, 2}, {".5", 0, 2},
        {"5.", 0, 2}, {".", 0, 0},       {"+", 0, 0},  {"e5", 0, 0},  {"a12", 1, 2},  {"a12", 3, 0},
    };
    for (const auto& c : prefixes)
        EXPECT_EQ(NumberPrefixLength(c.text, c.position), c.length) << c.text << " at " << c.position;

    // ParseDecimal has to use up the whole text, so a leading space or a unit makes it fail. Large
    // values are not rejected but held at 1e15 either way.
    ExpectNumbers(
        {
            {"1.25", true, 1.25},
            {"+3", true, 3},
            {"-0.5", true, -0.5},
            {"5.", true, 5},
            {"1e300", true, 1e15},
            {"-1e300", true, -1e15},
            {"1e-400", true, 0},
            {"1e5000", true, 0},
            {"1e+5000", false, 0},
            {"", false, 0},
            {" 1", false, 0},
            {"1px", false, 0},
            {"inf", false, 0},
            {"nan", false, 0},
            {"0x10", false, 0},
        },
        ParseDecimal);
    double value = 0;
    // The limit is on the length of the text, not on the value: 64 digits pass, 65 do not.
    EXPECT_TRUE(ParseDecimal(std::string(64, '1'), value));
    EXPECT_FALSE(ParseDecimal(std::string(65, '1'), value));
}

// All numbers of a list share one unit, stored in lower case, so "10PX,-5px" passes while "10px
// 20" fails. A sign can start the next number without a separator: "1-2" is 1 and -2. An unknown
// unit or a list without numbers fails.
TEST(TovikSvgParseNumbers, ListsWithOneUnit) {
    const struct {
        const char* text;
        bool ok;
        std::vector<double> numbers;
        const char* unit;
    } cases[] = {
        {"10px 20px", true, {10, 20}, "px"},
        {"0 0, 10", true, {0, 0, 10}, ""},
        {"10PX,-5px", true, {10, -5}, "px"},
        {"50%", true, {50}, "%"},
        {"1-2", true, {1, -2}, ""},
        {"45deg", true, {45}, "deg"},
        {"10px 20", false, {}, ""},
        {"10foo", false, {}, ""},
        {"1e", false, {}, ""},
        {"a", false, {}, ""},
        {"", false, {}, ""},
        {" , ", false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTovikSvgAnimValue value;
        EXPECT_EQ(TovikSvgParseNumbers(c.text, value), c.ok);
        // The text is kept even when parsing fails, so the value can still be used as plain text.
        EXPECT_EQ(value.Text, c.text);
        if (c.ok) {
            EXPECT_EQ(value.Numbers, c.numbers);
            EXPECT_EQ(value.Unit, c.unit);
        }
    }
    // Each "1 " is one number, and the trailing space adds none, so this is exactly the largest
    // list accepted.
    std::string many;
    for (int i = 0; i < 4096; ++i)
        many += "1 ";
    TTovikSvgAnimValue value;
    EXPECT_TRUE(TovikSvgParseNumbers(many, value));
    EXPECT_FALSE(TovikSvgParseNumbers(many + "1", value)); // the 4,097th number
}

// Items are trimmed, and an empty one is kept in the middle but dropped at the very end: "a;;b"
// has three items, ";" has one empty item and "" has none.
TEST(TovikSvgLists, SplitAndClockLists) {
    const struct {
        const char* text;
        std::vector<std::string> items;
    } splits[] = {
        {"a; b ;c", {"a", "b", "c"}},
        {"a;;b", {"a", "", "b"}},
        {"a;b; ", {"a", "b"}},
        {";", {""}},
        {"", {}},
        {" x ", {"x"}},
    };
    for (const auto& c : splits) {
        // Filled beforehand to show that SplitList replaces what the array held and does not
        // append to it.
        TTovikSvgStringArray items{"stale"};
        SplitList(c.text, items, 1024);
        EXPECT_EQ(items, c.items) << c.text;
    }
    TTovikSvgStringArray items;
    SplitList("1;2;3", items, 2);
    EXPECT_TRUE(items.empty()); // more items than allowed give none
    // The empty piece after the last semicolon does not count towards the limit, so this still
    // fits two.
    SplitList("1;2;", items, 2);
    EXPECT_EQ(items.size(), 2u);

    TTovikSvgNumberArray times;
    // Entries that do not parse and "indefinite" are left out, and the rest are sorted. The result
    // says whether any time is left, so a list of nothing but "indefinite" is false.
    EXPECT_TRUE(ParseClockList("2s; 1s; indefinite", times));
    EXPECT_EQ(times, (TTovikSvgNumberArray{1, 2}));
    EXPECT_TRUE(ParseClockList("x; -1s; 0", times));
    EXPECT_EQ(times, (TTovikSvgNumberArray{-1, 0}));
    EXPECT_FALSE(ParseClockList("x; indefinite", times));
    // Written from 17 down to 1 to show that sorting comes before the cut to 16 times: the latest,
    // 17, is dropped. Cutting first would have lost the 1.
    std::string seventeen;
    for (int i = 17; i >= 1; --i)
        seventeen += std::to_string(i) + "s;";
    EXPECT_TRUE(ParseClockList(seventeen, times));
    ASSERT_EQ(times.size(), 16u);
    EXPECT_EQ(times.front(), 1);
    EXPECT_EQ(times.back(), 16);
    // Too long a list gives no times at all, not the first 16 of them.
    std::string tooMany;
    for (int i = 0; i < 1025; ++i)
        tooMany += "1s;";
    EXPECT_FALSE(ParseClockList(tooMany, times));
}

// Numbers are written with at most nine significant digits, so 0.1 + 0.2 comes out as 0.3. Values
// very close to 0 and those that are not finite become "0", without a minus sign, and large ones
// are held at 1e15.
TEST(TovikSvgText, FormatNumberAndValueToString) {
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {10, "10"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1e-10, "0"},
        {-1e-10, "0"},
        {1.0 / 3, "0.333333333"},
        {0.1 + 0.2, "0.3"},
        {kNaN, "0"},
        {kInf, "0"},
        {1e20, "1e+15"},
        {123456789012.0, "1.23456789e+11"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;

    // All fields are filled at once, so each line below shows that the kind alone chooses what is
    // written. The unit is repeated after every number, and the alpha byte becomes a fraction: 128
    // / 255 = 0.501960784.
    TTovikSvgAnimValue value;
    value.Numbers = {10, 20};
    value.Unit = "px";
    value.Color = TTovikWebColor::Create(255, 0, 10, 128);
    value.Text = "as written";
    EXPECT_EQ(ValueToString(value, avkNumbers), "10px 20px");
    EXPECT_EQ(ValueToString(value, avkColor), "rgba(255,0,10,0.501960784)");
    EXPECT_EQ(ValueToString(value, avkText), "as written");
}

TEST(TovikSvgValues, DistanceEqualityAndSplines) {
    TTovikSvgAnimValue a;
    TTovikSvgAnimValue b;
    a.Numbers = {0, 0, 7};
    b.Numbers = {3, 4};
    // Only the numbers both values have are compared, so the 7 is ignored: the root of 3 * 3 + 4 *
    // 4 is 5. With the flag set only the first pair counts, which gives 3.
    EXPECT_DOUBLE_EQ(Distance(a, b, avkNumbers, false), 5);
    EXPECT_DOUBLE_EQ(Distance(a, b, avkNumbers, true), 3);
    a.Color = TTovikWebColor::Create(0, 0, 0, 0);
    b.Color = TTovikWebColor::Create(3, 4, 0, 255);
    // Alpha takes no part in the distance: it differs by 255 here, and the result is still 5.
    EXPECT_DOUBLE_EQ(Distance(a, b, avkColor, false), 5);
    EXPECT_EQ(Distance(a, b, avkText, false), 0);

    // Equality is stricter than distance: the count of numbers and the unit have to match as well.
    // For the colour kind only the colours are compared.
    EXPECT_FALSE(ValuesEqual(a, b, avkNumbers));
    b.Numbers = a.Numbers;
    EXPECT_TRUE(ValuesEqual(a, b, avkNumbers));
    b.Unit = "px";
    EXPECT_FALSE(ValuesEqual(a, b, avkNumbers));
    EXPECT_FALSE(ValuesEqual(a, b, avkColor));

    TTovikSvgAnimValue r;
    a.Numbers = {0, 10};
    b.Numbers = {10, 20, 30};
    // A quarter of the way gives 0 + 0.25 * 10 = 2.5 and 10 + 0.25 * 10 = 12.5.
    Lerp(r, a, b, avkNumbers, 0.25);
    EXPECT_EQ(r.Numbers, (TTovikSvgNumberArray{2.5, 12.5, 30})); // B's extra numbers stay
    a.Text = "a";
    b.Text = "b";
    // Texts cannot be mixed, so the first one holds until the fraction reaches 1.
    Lerp(r, a, b, avkText, 0.99);
    EXPECT_EQ(r.Text, "a");
    Lerp(r, a, b, avkText, 1);
    EXPECT_EQ(r.Text, "b");

    // Each spline lists X1, Y1, X2, Y2. The solver finds the curve point whose x is the given
    // fraction and returns its y, hence the tolerances; input outside 0 ... 1 gives the nearer
    // end, and NaN gives 0.
    const TTovikSvgSpline linear{0, 0, 1, 1};
    const TTovikSvgSpline ease{0.25, 0.1, 0.25, 1};
    EXPECT_NEAR(TovikSvgSolveSpline(linear, 0.3), 0.3, 1e-6);
    EXPECT_NEAR(TovikSvgSolveSpline(ease, 0.5), 0.8024, 1e-3);
    EXPECT_EQ(TovikSvgSolveSpline(ease, -1), 0);
    EXPECT_EQ(TovikSvgSolveSpline(ease, kNaN), 0);
    EXPECT_EQ(TovikSvgSolveSpline(ease, 2), 1);

    // The index of the last begin not later than the time, -1 before the first one. Of equal
    // begins the later index wins, so 2 gives index 2 and not 1.
    EXPECT_EQ(BeginIndex({1, 2, 2, 5}, 0.5), -1);
    EXPECT_EQ(BeginIndex({1, 2, 2, 5}, 2), 2);
    EXPECT_EQ(BeginIndex({1, 2, 2, 5}, 9), 3);
    EXPECT_EQ(BeginIndex({1, 2}, kNaN), -1);
}

// ------------------------------------------------------------------------------------------
// Validation and parsing

TEST(TovikSvgAnimationSet, ValidationDropsInvalidAnimations) {
    // A duration that cannot be read counts as indefinite and passes, while one that reads as less
    // than a millisecond drops the animation. Key times need one entry per value, must start at 0,
    // must not decrease and must end at 1 unless the mode is discrete; paced ignores them
    // altogether. Splines need one entry of four plain numbers per interval, so two values take
    // one. Transform attributes accept animateTransform or set but not animate, and begin needs at
    // least one usable time.
    const struct {
        const char* spec;
        bool accepted;
    } cases[] = {
        {"animate x | values=0;10 | dur=1s", true},
        {"animate x | values=0;10 | dur=0s", false},
        {"animate x | values=0;10 | dur=-1s", false},
        {"animate x | values=0;10 | dur=0.5ms", false},
        {"animate x | values=0;10 | dur=soon", true}, // indefinite
        {"animate x | values=0;10", true},
        {"animate onclick | values=0;10 | dur=1s", false},
        {"animate OnLoad | values=0;10 | dur=1s", false},
        {"animate href | values=a;b | dur=1s", false},
        {"animate ID | values=a;b | dur=1s", false},
        {"animate class | values=a;b | dur=1s", false},
        {"animate style | values=a;b | dur=1s", false},
        {"animate | values=0;10 | dur=1s", false},
        {"animate transform | values=0;10 | dur=1s", false},
        {"set transform | to=scale(2)", true},
        {"animate x | values=0;10 | dur=1s | repeatCount=0", false},
        {"animate x | values=0;10 | dur=1s | repeatCount=-1", false},
        {"animate x | values=0;10 | dur=1s | repeatCount=often", true},
        {"animate x | values=0;10 | dur=1s | repeatCount=Indefinite", true},
        {"animate x | values=0;10 | dur=1s | repeatDur=0s", false},
        {"animate x | values=0;10 | dur=1s | repeatDur=indefinite", true},
        {"animate x | values=0;10 | dur=1s | begin=click; later", false},
        {"animate x | values=0;10 | dur=1s | begin=indefinite", false},
        {"animate x | values=0;10 | dur=1s | begin=click; 2s", true},
        {"animate x | values=0;10 | dur=1s | end=never", true},
        {"animate x | dur=1s", false},
        {"animate x | from=1 | dur=1s", false},
        {"animate x | values=0;5;10 | keyTimes=0; 0.5; 0.9 | dur=1s", false},
        {"animate x | values=0;5;10 | keyTimes=0; 0.5; 0.9 | calcMode=discrete | dur=1s", true},
        {"animate x | values=0;10 | keyTimes=0;0.5;1 | dur=1s", false},
        {"animate x | values=0;10 | keyTimes=0.1;1 | dur=1s", false},
        {"animate x | values=0;5;10 | keyTimes=0;0.6;0.5 | dur=1s", false},
        {"animate x | values=0;10 | keyTimes=0;1.5 | dur=1s", false},
        {"animate x | values=0;10 | keyTimes=0;x | dur=1s", false},
        {"animate x | values=0;10 | keyTimes=junk | calcMode=paced | dur=1s", true},
        {"animate x | values=0;10 | calcMode=spline | dur=1s", false},
        {"animate x | values=0;10 | calcMode=spline | keySplines=0 0 1 | dur=1s", false},
        {"animate x | values=0;10 | calcMode=spline | keySplines=0 0 1 1px | dur=1s", false},
        {"animate x | values=0;10 | calcMode=spline | keySplines=0 0 1 1; 0 0 1 1 | dur=1s", false},
        {"animate x | values=0;10 | calcMode=spline | keySplines=0,0,1,1 | dur=1s", true},
        {"animate fill | from=red | by=blue | dur=1s", false},
        {"animate x | from=1 | by=2 | dur=1s", true},
        {"animate x | by=wide | dur=1s", false},
        {"animate fill | by=red | dur=1s", true},
        {"animate x | to=10 | dur=1s", true},
        {"animateTransform transform | type=rotate | values=0;90 | dur=1s", true},
        {"animateTransform transform | values=0 0;10 0 | dur=1s", true},
        {"animateTransform patternTransform | type=SkewX | to=30 | dur=1s", true},
        {"animateTransform transform | type=matrix | values=0;1 | dur=1s", false},
        {"animateTransform x | type=scale | values=1;2 | dur=1s", false},
        {"animateTransform transform | type=scale | values=1;big | dur=1s", false},
        {"set visibility | to=hidden", true},
        {"set visibility", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        // A fresh fixture for each row, so that an accepted animation cannot hide a rejected one.
        TSetFixture f;
        f.Add(c.spec);
        f.Finish();
        EXPECT_EQ(f.Grouped(), c.accepted ? 1u : 0u);
        EXPECT_EQ(f.Set.Animates(&kRect), c.accepted);
    }
    // Add takes an animation without a target element and stores the id for later. Nothing sets
    // the element here, so Finish leaves the animation out.
    TTovikSvgAnimationSet set;
    TTovikSvgAnimation* unresolved = set.Add(nullptr, "later", Src("animate x | values=0;1 | dur=1s"));
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(unresolved->TargetId, "later");
    set.Finish(nullptr, nullptr);
    EXPECT_TRUE(set.Groups.empty()); // a target that was never resolved
}

// If one value of a list does not fit the others, the whole animation falls back to text and
// discrete mode, as "10px; 20" does for its units. Without key times, n discrete values start at i
// / n, so two start at 0 and 0.5; linear ones are spread from 0 to 1. Paced uses the distances: 0,
// 10, 30 has steps of 10 and 20, so the middle key time is 10 / 30; if all distances are 0 the
// spread is even.
TEST(TovikSvgAnimationSet, ParsedValues) {
    const struct {
        const char* spec;
        TTovikSvgAnimValueKind kind;
        TTovikSvgCalcMode mode;
        std::vector<TTovikSvgNumberArray> values;
        TTovikSvgNumberArray keyTimes;
        bool additive;
    } cases[] = {
        {"animate x | values=10px; 20 | dur=1s", avkText, scmDiscrete, {{}, {}}, {0, 0.5}, false},
        {"animate x | values=0 0; 10 10 | dur=1s", avkNumbers, scmLinear, {{0, 0}, {10, 10}}, {0, 1}, false},
        {"animate x | values=0; 10 | calcMode=Discrete | dur=1s",
         avkNumbers,
         scmDiscrete,
         {{0}, {10}},
         {0, 0.5},
         false},
        {"animate x | values=0; 10; 30 | calcMode=paced | dur=1s",
         avkNumbers,
         scmPaced,
         {{0}, {10}, {30}},
         {0, 1.0 / 3, 1},
         false},
        {"animate x | values=5; 5; 5 | calcMode=paced | dur=1s",
         avkNumbers,
         scmPaced,
         {{5}, {5}, {5}},
         {0, 0.5, 1},
         false},
        {"animate x | values=0; 10 | calcMode=bouncy | dur=1s", avkNumbers, scmLinear, {{0}, {10}}, {0, 1}, false},
        {"animate x | from=0 | by=10 | dur=1s", avkNumbers, scmLinear, {{0}, {10}}, {0, 1}, false},
        {"animate x | from=5 | by=10 | to=7 | dur=1s", avkNumbers, scmLinear, {{5}, {7}}, {0, 1}, false},
        {"animate x | by=10 | dur=1s", avkNumbers, scmLinear, {{0}, {10}}, {0, 1}, true},
        {"animate x | to=10 | additive=sum | accumulate=sum | dur=1s",
         avkNumbers,
         scmLinear,
         {{100}, {10}},
         {0, 1},
         false},
        {"animate width | to=10 | dur=1s", avkNumbers, scmLinear, {{0}, {10}}, {0, 1}, false}, // underlying "auto"
        {"animateTransform transform | type=rotate | values=45; 90 10 | dur=1s",
         avkNumbers,
         scmLinear,
         {{45, 0, 0}, {90, 10, 0}},
         {0, 1},
         false},
        {"animateTransform transform | type=scale | from=2 | to=3 4 5 | dur=1s",
         avkNumbers,
         scmLinear,
         {{2, 2}, {3, 4}},
         {0, 1},
         false},
        {"animateTransform transform | type=scale | to=3 | dur=1s",
         avkNumbers,
         scmLinear,
         {{1, 1}, {3, 3}},
         {0, 1},
         false},
        {"animateTransform transform | type=translate | by=3 | dur=1s",
         avkNumbers,
         scmLinear,
         {{0, 0}, {3, 0}},
         {0, 1},
         true},
        {"animateTransform transform | type=skewY | values=10deg | dur=1s",
         avkNumbers,
         scmDiscrete,
         {{10}},
         {0},
         false},
        {"set x | to=10 | additive=sum", avkText, scmDiscrete, {{}}, {0}, false},
        {"animate fill | values=red; #00f | dur=1s", avkColor, scmLinear, {{}, {}}, {0, 1}, false},
        {"animate fill | values=red; nope | dur=1s", avkText, scmDiscrete, {{}, {}}, {0, 0.5}, false},
        {"animate fill | to=blue | dur=1s", avkColor, scmLinear, {{}, {}}, {0, 1}, false},
        {"animate x | values=0;10;20 | keyTimes=0;0.2;1 | dur=1s",
         avkNumbers,
         scmLinear,
         {{0}, {10}, {20}},
         {0, 0.2, 1},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        TSetFixture f;
        // The start of a to-animation comes from here: x begins at 100, and width, whose "auto" is
        // no number, begins at 0. A by-animation begins at 0 and is marked additive instead.
        f.Underlying = {{"x", "100"}, {"width", "auto"}, {"fill", "green"}};
        const TTovikSvgAnimation* a = f.Add(c.spec);
        f.Finish();
        ASSERT_EQ(f.Grouped(), 1u);
        EXPECT_EQ(a->ValueKind, c.kind);
        EXPECT_EQ(a->CalcMode, c.mode);
        // Checked with ASSERT before the loop, because the loop indexes both arrays by the
        // expected size.
        ASSERT_EQ(a->Values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(a->Values[i].Numbers, c.values[i]) << "value " << i;
        ASSERT_EQ(a->KeyTimes.size(), c.keyTimes.size());
        for (std::size_t i = 0; i < c.keyTimes.size(); ++i)
            EXPECT_DOUBLE_EQ(a->KeyTimes[i], c.keyTimes[i]) << "key time " << i;
        EXPECT_EQ(a->AdditiveSum, c.additive);
    }
}

TEST(TovikSvgAnimationSet, ColoursSplinesAndTimesOfAnAnimation) {
    TSetFixture f;
    f.Underlying = {{"fill", "notacolour"}};
    // The pointers are taken before Finish, but what they point to is parsed only by Finish, so
    // the checks have to come after it.
    const TTovikSvgAnimation* toFill = f.Add("animate fill | to=blue | dur=1s");
    const TTovikSvgAnimation* spline =
        f.Add("animate x | values=0;1;2 | calcMode=spline | keySplines=-1 5 2 -5; 0.5 0 0.5 1 | dur=1s");
    const TTovikSvgAnimation* timed =
        f.Add("animate y | values=0;1 | dur=2s | begin=3s; 1s; 1s | end=5s; 2s | repeatCount=1e9 | fill=FREEZE");
    f.Finish();
    // An underlying value that is no colour starts a to-animation from transparent.
    EXPECT_EQ(toFill->Values[0].Color, TTovikWebColor::Transparent());
    EXPECT_EQ(toFill->Values[1].Color, TTovikWebColor::Create(0, 0, 255, 255));
    // Three values have two intervals, so there are two splines.
    ASSERT_EQ(spline->KeySplines.size(), 2u);
    EXPECT_EQ(spline->KeySplines[0].X1, 0); // x control points are held within 0 ... 1
    EXPECT_EQ(spline->KeySplines[0].Y1, 5);
    EXPECT_EQ(spline->KeySplines[0].X2, 1);
    EXPECT_EQ(spline->KeySplines[0].Y2, -5);
    // Times are sorted but repeated ones are kept, so 1 appears twice. The repeat count is held at
    // 1e7, and "FREEZE" shows that letter case does not matter for fill.
    EXPECT_EQ(timed->Begins, (TTovikSvgNumberArray{1, 1, 3}));
    EXPECT_EQ(timed->Ends, (TTovikSvgNumberArray{2, 5}));
    EXPECT_EQ(timed->RepeatCount, 1e7);
    EXPECT_TRUE(timed->FillFreeze);
}

TEST(TovikSvgAnimationSet, LimitsOnAnimationsAndNumbers) {
    TTovikSvgAnimationSet set;
    const TTovikSvgAnimSource source = Src("animate x | values=0;1 | dur=1s");
    // Every addition up to the limit has to succeed. Add does not validate, so animations that
    // Finish would drop count towards the limit as well.
    for (std::size_t i = 0; i < TTovikSvgAnimationSet::kMaxAnimations; ++i)
        ASSERT_NE(set.Add(&kRect, "", source), nullptr);
    EXPECT_EQ(set.Add(&kRect, "", source), nullptr); // the 4,097th
    // The refused animation is not stored.
    EXPECT_EQ(set.Animations.size(), TTovikSvgAnimationSet::kMaxAnimations);

    // Each animation below holds 1,024 values of 4 numbers; a million numbers fit 244 of them.
    std::string values;
    for (int i = 0; i < 1024; ++i)
        values += "1 2 3 4;";
    // One animation takes 1024 * 4 = 4,096 numbers, and 1,000,000 / 4,096 is a little over 244, so
    // the last 6 of the 250 are dropped. The budget is shared by the whole set and is below 0 once
    // it has been overrun.
    TSetFixture f;
    for (int i = 0; i < 250; ++i)
        f.Add("animate x | values=" + values + " | dur=1s");
    f.Finish();
    EXPECT_EQ(f.Grouped(), 244u);
    EXPECT_LT(f.Set.NumberBudget, 0);
}

// ------------------------------------------------------------------------------------------
// Timing and evaluation

TEST(TovikSvgAnimationSet, ValuesOverTime) {
    // The end of an animation is exclusive: with begin 1s and dur 2s there is a value at 1 but
    // none at 3 unless it freezes. Freezing after 2.5 repeats keeps the half-way 5, while after 2
    // full repeats it keeps the last value 10 and not the first. A second begin restarts a running
    // animation. Accumulating adds last minus first value for each finished repeat: 10;20 at 1.5
    // gives 15 + 10 = 25, and frozen after three repeats 20 + 2 * 10 = 40.
    const struct {
        const char* spec;
        std::vector<std::pair<double, const char*>> samples; // "-" for no value
    } cases[] = {
        {"animate x | values=0;10 | begin=1s | dur=2s", {{0.5, "-"}, {1, "0"}, {2, "5"}, {2.999, "9.995"}, {3, "-"}}},
        {"animate x | values=0;10 | begin=1s | dur=2s | fill=freeze", {{3, "10"}, {1000, "10"}}},
        {"animate x | values=0;10 | dur=1s | repeatCount=2.5 | fill=freeze",
         {{1.2, "2"}, {2.4, "4"}, {2.5, "5"}, {10, "5"}}},
        {"animate x | values=0;10 | dur=1s | repeatCount=2 | fill=freeze", {{1.5, "5"}, {2, "10"}, {7, "10"}}},
        {"animate x | values=0;10 | dur=1s | repeatDur=1.5s", {{1.25, "2.5"}, {1.5, "-"}}},
        {"animate x | values=0;10 | dur=1s | repeatDur=indefinite", {{1000.25, "2.5"}}},
        {"animate x | values=0;10 | begin=0s; 1s | dur=2s",
         {{0.5, "2.5"}, {0.9, "4.5"}, {1, "0"}, {2.9, "9.5"}, {3, "-"}}},
        {"animate x | values=0;10 | begin=-1s | dur=2s", {{0, "5"}}},
        {"animate x | values=0;10 | dur=2s | end=1.5s", {{1.4, "7"}, {1.5, "-"}}},
        {"animate x | values=0;10 | dur=2s | end=1.5s | fill=freeze", {{1.5, "7.5"}}},
        {"animate x | values=10;20 | dur=1s | repeatCount=3 | accumulate=sum", {{0.5, "15"}, {1.5, "25"}, {2.5, "35"}}},
        {"animate x | values=10;20 | dur=1s | repeatCount=3 | accumulate=sum | fill=freeze", {{5, "40"}}},
        {"animate x | values=0;10 | dur=indefinite", {{0, "0"}, {1e6, "0"}}},
        {"animate x | values=0;10 | dur=1s | repeatCount=indefinite", {{1e9 + 0.5, "5"}}},
        {"animate x | values=5;5 | dur=1ms | repeatCount=indefinite", {{1e12 + 0.3, "5"}}},
        {"animate x | values=a;b;c | dur=3s", {{0.5, "a"}, {1, "b"}, {2.5, "c"}}},
        {"animate x | values=0;10 | calcMode=discrete | dur=1s", {{0.4, "0"}, {0.5, "10"}}},
        {"animate x | values=0;10;20 | keyTimes=0;0.8;1 | dur=1s", {{0.4, "5"}, {0.9, "15"}}},
        {"animate x | values=0;10;30 | calcMode=paced | dur=3s", {{0.5, "5"}, {1, "10"}, {2, "20"}}},
        {"animate x | values=0;10 | calcMode=spline | keySplines=0 0 1 1 | dur=1s", {{0.5, "5"}}},
        {"animate x | values=0px 5px;10px 5px | dur=1s", {{0.5, "5px 5px"}}},
        {"animate x | from=1 | by=2 | dur=1s", {{0.5, "2"}}},
        {"animate x | by=10 | dur=1s", {{0.5, "105"}}},
        {"animate x | to=10 | dur=1s", {{0.5, "55"}}},
        {"animate width | to=10 | dur=1s", {{0.5, "5"}}},
        {"set x | to=7 | begin=1s", {{0.5, "-"}, {1, "7"}, {1e9, "7"}}},
        {"set x | to=7 | begin=1s | dur=1s", {{1.5, "7"}, {2, "-"}}},
        {"animate fill | from=red | to=blue | dur=1s", {{0, "rgba(255,0,0,1)"}, {0.5, "rgba(128,0,128,1)"}}},
        {"animate fill | from=#ff000080 | to=#ff000000 | dur=1s", {{0.5, "rgba(255,0,0,0.250980392)"}}},
        {"animate fill | by=#102030 | dur=1s", {{1, "-"}, {0.999, "rgba(16,160,48,1)"}}},
        {"animate fill | values=red; nope | dur=1s", {{0.5, "nope"}}},
        {"animateTransform transform | type=translate | from=0 0 | to=10 20 | dur=1s", {{0.5, "matrix(1 0 0 1 5 10)"}}},
        {"animateTransform transform | type=scale | to=3 | dur=1s", {{0.5, "matrix(2 0 0 2 0 0)"}}},
        {"animateTransform transform | type=scale | by=2 | dur=1s", {{0.5, "translate(5 6) matrix(1 0 0 1 0 0)"}}},
        {"animateTransform transform | type=skewX | values=0 | dur=1s", {{0.5, "matrix(1 0 0 1 0 0)"}}},
        {"animateTransform transform | type=rotate | values=0 5 5 | additive=sum | dur=1s",
         {{0.5, "translate(5 6) matrix(1 0 0 1 0 0)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        TSetFixture f;
        // These texts explain the mixed results: x by 10 gives 100 + 5 at half time, and x to 10
        // gives 55, half-way from 100. The fill is a green of 128 with alpha 0, so adding #102030
        // gives 16, 160, 48 shortly before the end.
        f.Underlying = {{"x", "100"}, {"width", "auto"}, {"fill", "#00800000"}, {"transform", "translate(5 6)"}};
        f.Add(c.spec);
        f.Finish();
        ASSERT_EQ(f.Grouped(), 1u);
        // Read from the group because the rows animate different attributes. The check above makes
        // sure there is a first group.
        const std::string name = f.Set.Groups[0]->AttributeName;
        for (const auto& [t, expected] : c.samples)
            EXPECT_EQ(f.At(t, name), expected) << "at " << t;
    }
}

// Several animations of one attribute form a group and apply in order of their begin times, each
// on top of the result before it.
TEST(TovikSvgAnimationSet, AnimationsOfOneAttributeCombine) {
    TSetFixture f;
    f.Underlying = {{"x", "100"}, {"transform", "rotate(0)"}};
    f.Add("animate x | from=0 | to=10 | additive=sum | fill=freeze | dur=1s");
    f.Add("animate x | from=0 | to=5 | additive=sum | fill=freeze | dur=2s");
    f.Add("animateTransform transform | type=translate | to=10 | additive=sum | fill=freeze | dur=1s");
    f.Add("animateTransform transform | type=scale | values=2 | additive=sum | fill=freeze | dur=1s");
    // A later begin comes later in the group even when it was written first, so it wins.
    f.Add("animate y | values=5 | begin=2s | fill=freeze | dur=1s");
    f.Add("animate y | values=1 | fill=freeze | dur=1s");
    // A replacing animation restarts from its own value; an additive one after it adds to that.
    f.Add("animate z | values=7 | dur=1s");
    f.Add("animate z | values=1 | additive=sum | dur=1s");
    // A transform after a set of the same attribute: the set came first, so the transform does not
    // take over the additivity and replaces the list.
    f.Add("set transform | to=scale(3)", &kCircle);
    f.Add("animateTransform transform | type=translate | values=10 | additive=sum | dur=1s", &kCircle);
    f.Finish();
    EXPECT_EQ(f.At(0.5, "transform", &kCircle), "matrix(1 0 0 1 10 0)");
    // Both are frozen at their ends: 100 + 10 + 5.
    EXPECT_EQ(f.At(3, "x"), "115");
    // Both are running: half of 10 and a quarter of 5 on top of 100, so 100 + 5 + 1.25.
    EXPECT_EQ(f.At(0.5, "x"), "106.25");
    // The scale is multiplied in after the translation, so the offset stays 10; the other way
    // round it would be 20. The underlying text stays in front of the combined matrix.
    EXPECT_EQ(f.At(3, "transform"), "rotate(0) matrix(2 0 0 2 10 0)");
    EXPECT_EQ(f.At(0.5, "y"), "1");
    EXPECT_EQ(f.At(3, "y"), "5");
    // The replacing animation gives 7 and the additive one adds 1.
    EXPECT_EQ(f.At(0.5, "z"), "8");
}

// Groups are kept per element and per attribute name with its letter case, so "fill" and "Fill" of
// the same element make two groups, and the circle has a third.
TEST(TovikSvgAnimationSet, GroupsPerElementAndAttribute) {
    TSetFixture f;
    f.Add("animate fill | values=red | dur=1s | begin=1s");
    f.Add("animate Fill | values=blue | dur=1s");
    f.Add("animate fill | values=#00ff00 | dur=1s", &kCircle);
    EXPECT_FALSE(f.Set.Animates(&kRect)); // asked before the groups exist
    f.Finish();
    ASSERT_EQ(f.Set.Groups.size(), 3u);
    EXPECT_TRUE(f.Set.Animates(&kRect));
    EXPECT_TRUE(f.Set.Animates(&kCircle));
    EXPECT_FALSE(f.Set.Animates(nullptr));
    ASSERT_NE(f.Set.NodeGroups(&kRect), nullptr);
    EXPECT_EQ(f.Set.NodeGroups(&kRect)->size(), 2u);

    f.Set.Evaluate(0.5);
    // Filled beforehand to show that a failed read empties the output and does not leave the old
    // text in it.
    std::string value = "stale";
    EXPECT_FALSE(f.Set.TryGetString(&kRect, "fill", value)); // not begun
    EXPECT_EQ(value, "");
    EXPECT_TRUE(f.Set.TryGetString(&kRect, "Fill", value));
    EXPECT_EQ(value, "rgba(0,0,255,1)");
    EXPECT_TRUE(f.Set.TryGetString(&kCircle, "fill", value));
    EXPECT_EQ(value, "rgba(0,255,0,1)");

    // Merging writes under the lowercase name: the group "fill" has not begun yet, so the blue
    // comes from "Fill" and replaces "black". Attributes without an animation, like stroke, are
    // left alone.
    std::unordered_map<std::string, std::string> map = {{"fill", "black"}, {"stroke", "red"}};
    f.Set.MergeInto(&kRect, map);
    EXPECT_EQ(map, (std::unordered_map<std::string, std::string>{{"fill", "rgba(0,0,255,1)"}, {"stroke", "red"}}));

    // An inactive group keeps its last text but is no longer read back.
    f.Set.Evaluate(5);
    EXPECT_FALSE(f.Set.TryGetString(&kCircle, "fill", value));
    EXPECT_EQ(f.Set.Groups[2]->CurrentText, "rgba(0,255,0,1)");

    // Finishing again rebuilds the groups rather than adding to them.
    f.Finish();
    EXPECT_EQ(f.Set.Groups.size(), 3u);
    EXPECT_EQ(f.Grouped(), 3u);
}

TEST(TovikSvgAnimationSet, EmptyTextsAndOddTimes) {
    TSetFixture f;
    // The list holds an empty text and "x", so it runs as discrete text: the empty value shows for
    // the first second and "x" for the next.
    f.Add("animate title | values=;x | dur=2s");
    f.Add("animate x | values=0;10 | dur=1s | fill=freeze");
    f.Finish();
    // An empty animated text is active but not read back.
    EXPECT_EQ(f.At(0.5, "title"), "-");
    EXPECT_TRUE(f.Set.Groups[0]->Active);
    EXPECT_EQ(f.At(1.5, "title"), "x");
    // A time that is not a number reads as 0; the infinities as the far past and future.
    EXPECT_EQ(f.At(kNaN, "x"), "0");
    // At the far future the frozen end value 10 shows; at the far past the animation has not
    // begun.
    EXPECT_EQ(f.At(kInf, "x"), "10");
    EXPECT_EQ(f.At(-kInf, "x"), "-");
}

// ------------------------------------------------------------------------------------------
// Timeline

TEST(TovikSvgAnimTimeline, StillUntilOfOneAnimation) {
    // The answer is the latest time up to which the value cannot change: the time itself while the
    // value is moving, infinity when nothing follows. A hold can run on into the next repeat if
    // the values match at the seam: with a;b;a repeated, the last a from 2 joins the first a of
    // the next round, so 2.5 gives 4. With 5;10;10 the seam jumps from 10 to 5, so 1.5 gives only
    // 2. A later begin ends a hold too, even a frozen one.
    const struct {
        const char* spec;
        std::vector<std::pair<double, double>> answers; // time, still until
    } cases[] = {
        {"animate x | values=a;b;a | dur=3s", {{0.5, 1}, {1.5, 2}, {2.5, 3}, {3.5, kInf}}},
        {"animate x | values=a;b;a | dur=3s | repeatCount=indefinite", {{2.5, 4}, {5.5, 7}}},
        {"animate x | values=a;a | dur=3s | repeatCount=2", {{0.5, 6}}},
        {"animate x | values=0;10 | dur=3s", {{0.5, 0.5}}},
        {"animate x | values=5;5;10 | dur=2s", {{0.5, 1}, {1.5, 1.5}}},
        {"animate x | values=5;10;10 | dur=2s | repeatCount=2", {{1.5, 2}, {2.5, 2.5}}},
        {"animate x | values=5;10;5 | calcMode=discrete | dur=3s | repeatCount=3 | accumulate=sum",
         {{2.5, 4}, {3.5, 4}}},
        {"animate x | values=0;10 | begin=1s | dur=2s", {{0, 1}, {2, 2}, {3.5, kInf}}},
        {"animate x | values=0;10 | begin=1s; 5s | dur=2s | fill=freeze", {{3.5, 5}, {5.5, 5.5}, {8, kInf}}},
        {"set x | to=1 | begin=2s", {{0, 2}, {3, kInf}}},
        {"set x | to=1 | begin=2s | dur=1s", {{2.5, 3}}},
        {"animate x | values=0;10 | dur=indefinite | end=4s", {{1, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        TSetFixture f;
        f.Add(c.spec);
        f.Finish();
        const std::unique_ptr<TTovikSvgAnimTimeline> timeline = f.Set.CreateTimeline();
        ASSERT_EQ(timeline->Timings.size(), 1u);
        for (const auto& [t, until] : c.answers) {
            EXPECT_DOUBLE_EQ(timeline->Timings[0].StillUntil(t), until) << "at " << t;
            // The timeline stops a microsecond short of the change, so a caller that trusts the
            // answer does not reach the new value. A moving value gives the time itself, and
            // infinity is unchanged by the subtraction.
            const double expected = until == t ? t : until - 1e-6;
            EXPECT_DOUBLE_EQ(timeline->StillUntil(t), expected) << "at " << t;
        }
    }
}

// The timeline answers with the earliest change among all its animations, whichever element or
// attribute they belong to.
TEST(TovikSvgAnimTimeline, EarliestChangeAndHolds) {
    TSetFixture f;
    f.Add("animate x | values=a;b | dur=4s");
    f.Add("set y | to=1 | begin=3s");
    f.Add("animate z | values=0;1 | dur=1s", &kCircle);
    f.Add("animate w | values=0;1 | dur=0s"); // dropped: not on the timeline
    f.Finish();
    std::unique_ptr<TTovikSvgAnimTimeline> timeline = f.Set.CreateTimeline();
    f.Set.Animations.clear(); // the timeline holds copies
    f.Set.Groups.clear();
    ASSERT_EQ(timeline->Timings.size(), 3u);
    // The circle is still moving at 0.5, so there is no hold even though x and y stand still.
    // After that the next changes are x switching to b at 2, y being set at 3 and x ending at 4.
    EXPECT_EQ(timeline->StillUntil(0.5), 0.5);
    EXPECT_DOUBLE_EQ(timeline->StillUntil(1.5), 2 - 1e-6);
    EXPECT_DOUBLE_EQ(timeline->StillUntil(2.5), 3 - 1e-6);
    EXPECT_DOUBLE_EQ(timeline->StillUntil(3.5), 4 - 1e-6);
    EXPECT_EQ(timeline->StillUntil(4.5), kInf);
    // NaN is read as time 0, where the circle is moving, so the answer is 0.
    EXPECT_EQ(timeline->StillUntil(kNaN), 0);

    // HoldEnd works in fractions of one repeat, not in seconds: a shows from 0 to 0.5 and b from
    // 0.5 to 1. At a hold's end the next hold takes over, and at 1 nothing is left.
    const TTovikSvgAnimTiming& discrete = timeline->Timings[0];
    ASSERT_EQ(discrete.Holds.size(), 2u);
    EXPECT_EQ(discrete.HoldEnd(0), 0.5);
    EXPECT_EQ(discrete.HoldEnd(0.5), 1);
    EXPECT_EQ(discrete.HoldEnd(1), 1);
    // Without animations nothing can change.
    EXPECT_TRUE(TTovikSvgAnimTimeline().StillUntil(3) == kInf);
}

TEST(TovikSvgAnimTimeline, HoldsOpenAtTheirStart) {
    TSetFixture f;
    // At 0.5 a linear animation 0;10;10 is already at 10, so its hold starts closed; a discrete
    // animation with key times 0;0.5;0.5 never shows its middle value; a jump from 0 to 5 at 0.5
    // still shows 0 at 0.5.
    const TTovikSvgAnimation* linear = f.Add("animate x | values=0;10;10 | dur=1s");
    const TTovikSvgAnimation* discrete =
        f.Add("animate y | values=a;b;a | keyTimes=0;0.5;0.5 | calcMode=discrete | dur=1s");
    const TTovikSvgAnimation* jump = f.Add("animate z | values=0;0;5;5 | keyTimes=0;0.5;0.5;1 | dur=1s");
    f.Finish();
    const TTovikSvgAnimTiming a = linear->Timing();
    ASSERT_EQ(a.Holds.size(), 1u);
    EXPECT_EQ(a.Holds[0].Start, 0.5);
    EXPECT_FALSE(a.Holds[0].StartOpen);
    // The last value 10 differs from the first value 0, so a hold at the end cannot run on into
    // the next repeat.
    EXPECT_FALSE(a.Wraps);
    const TTovikSvgAnimTiming b = discrete->Timing();
    // The middle b has no length, so the two a values merge into a single hold over the whole
    // repeat. First and last value are equal, hence Wraps.
    ASSERT_EQ(b.Holds.size(), 1u);
    EXPECT_EQ(b.Holds[0].Stop, 1);
    EXPECT_TRUE(b.Wraps);
    const TTovikSvgAnimTiming c = jump->Timing();
    ASSERT_EQ(c.Holds.size(), 2u);
    EXPECT_TRUE(c.Holds[1].StartOpen); // exactly at 0.5 the value is still 0
    EXPECT_EQ(c.HoldEnd(0.25), 0.5);
    // The first hold ends here and the second is open at its start, so at this very point there is
    // nothing left to hold; just after it, as at 0.75, the value is 5 up to the end.
    EXPECT_EQ(c.HoldEnd(0.5), 0.5);
    EXPECT_EQ(c.HoldEnd(0.75), 1);
}

} // namespace
