/*
 * Turns the text attributes of SVG animation elements into parsed animations and works out, for a
 * given time, the attribute text each animated node should show. Add collects the sources. Finish
 * then parses them and sorts the usable ones into groups, one per node and attribute. Evaluate
 * samples each group's animations in priority order and leaves the result in the group, where
 * TryGetString and MergeInto pick it up. CreateTimeline copies the timing out of the set, so that
 * a caller can ask how long the picture stands still without evaluating anything. Finish has to
 * run before Evaluate and CreateTimeline, because the groups do not exist until then.
 */
#include "Tovik.SvgAnimation.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Finite clock values are cut to this many seconds either side of 0, roughly 115 days.
constexpr double kMaxClockSeconds = 1e7;
constexpr double kMaxRepeatCount = 1e7;
// A shorter dur rejects the animation, so Dur is nonzero wherever it serves as a divisor.
constexpr double kMinDur = 0.001;
constexpr std::size_t kMaxListItems = 1024;
constexpr std::size_t kMaxNumbersPerValue = 4096;
// ParseClockList sorts before it cuts, so the earliest times are the ones that survive.
constexpr std::size_t kMaxTimesPerList = 16;
constexpr std::size_t kMaxDecimalLength = 64;
// Counts the characters after the e, a sign included: 1e-300 just fits and 1e+1000 is refused.
constexpr std::size_t kMaxExponentLength = 4;
// Margin by which the timeline answers before a change, so the timer fires just ahead of it.
constexpr double kTimelineMargin = 1e-6;

bool EndsWithI(std::string_view text, std::string_view lowerSuffix) {
    return text.size() >= lowerSuffix.size() &&
           TovikStrEqualNoCase(text.substr(text.size() - lowerSuffix.size()), lowerSuffix);
}

// NaN fails both comparisons and comes back unchanged.
double Clamp01(double x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// The number of values an animateTransform value of the type holds.
std::size_t TransformArity(TTovikSvgTransformType type) {
    // ParseValue pads or cuts every transform value to this length, so values of one animation can
    // be interpolated and summed index by index.
    switch (type) {
    case sttTranslate:
    case sttScale:
        return 2;
    case sttRotate:
        return 3;
    default:
        return 1;
    }
}

TTovikMatrix TransformMatrix(TTovikSvgTransformType type, const TTovikSvgNumberArray& numbers) {
    // An index past the end reads as 0, so a short array cannot be overrun.
    const auto at = [&numbers](std::size_t index) {
        return index < numbers.size() ? static_cast<float>(numbers[index]) : 0.0f;
    };
    switch (type) {
    case sttTranslate:
        return TTovikMatrix::CreateTranslate(at(0), at(1));
    case sttScale:
        return TTovikMatrix::CreateScale(at(0), at(1));
    case sttRotate:
        return TTovikMatrix::CreateRotateAt(at(0), at(1), at(2));
    case sttSkewX:
        return TTovikMatrix::CreateSkew(at(0), 0);
    case sttSkewY:
        return TTovikMatrix::CreateSkew(0, at(0));
    }
    return TTovikMatrix::Identity();
}

// The sum saturates: 200 + 100 gives 255, where plain uint8_t arithmetic would wrap to 44.
uint8_t AddChannel(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::min(255, int(a) + int(b)));
}

// The iteration and fraction of the simple duration at local seconds into an interval (finite
// dur). The iteration stays a double: a long interval over a tiny duration repeats beyond any
// integer type.
void SplitIteration(double local, double dur, double& iteration, double& rest) {
    // With dur 2, local 5 gives iteration 2 and rest 1. An infinite dur would make rest NaN (0
    // times infinity), which is why both callers test Dur with isfinite first.
    iteration = std::floor(local / dur);
    if (iteration < 0)
        iteration = 0;
    rest = local - iteration * dur;
}

// An underlying value whose text does not parse stays as its text, with no colour.
TTovikSvgAnimValue UnparsedUnderlying(std::string text) {
    TTovikSvgAnimValue value;
    value.Text = std::move(text);
    value.Color = TTovikWebColor::Transparent();
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Value helpers

double Sanitize(double x) {
    // Infinity becomes 0 instead of reaching the clamp, so a result that overflows drops out of
    // the picture. Parsing, interpolation, sums and formatting all pass their numbers through
    // here.
    return std::isinf(x) ? 0 : TovikClampSvgNumber(x);
}

// Returns how many characters from position on form a decimal number, 0 when none starts there.
// Both "5." and ".5" count. Reading stops at a second sign, so "1-2" yields "1" and then "-2"
// without a separator between them.
std::size_t NumberPrefixLength(std::string_view s, std::size_t position) {
    std::size_t i = position;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && TovikIsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && TovikIsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or point is not a number.
    if (digits == 0)
        return 0;
    // The exponent is taken only if digits follow the e. In "2em" the length stays 1 and "em" is
    // left over as the unit, while "2e3" is read whole.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && TovikIsDigit(s[j])) {
            while (j < s.size() && TovikIsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i - position;
}

// The length limits come before the conversion, so an overlong digit string is turned down without
// being converted. Every accepted value has been through Sanitize and is therefore finite or
// clamped.
bool ParseDecimal(std::string_view s, double& value) {
    value = 0;
    if (s.size() > kMaxDecimalLength)
        return false;
    const std::size_t exponent = s.find_first_of("eE");
    if (exponent != std::string_view::npos && s.size() - exponent - 1 > kMaxExponentLength)
        return false;
    // Beyond the double range an overflow reads as infinity and that as 0, an underflow as 0.
    if (!TovikParseStrictDecimal(s, value))
        return false;
    value = Sanitize(value);
    return true;
}

bool IsKnownUnit(std::string_view unit) {
    return unit.empty() || TovikValueInList(unit, "%;px;pt;pc;mm;cm;in;em;rem;deg");
}

// Reads a list separated by blanks or commas in which all numbers share one unit: "10px, 20PX"
// gives 10 and 20 with unit px. An empty list fails. On failure Numbers may still hold what was
// read before the bad item, so a caller that goes on using the value has to clear it. Text is set
// either way, and Color is reset to black.
bool TovikSvgParseNumbers(std::string_view s, TTovikSvgAnimValue& value) {
    value.Text = std::string(s);
    value.Color = TTovikWebColor::Black();
    value.Unit.clear();
    value.Numbers.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',') {
            ++i;
            continue;
        }
        const std::size_t length = NumberPrefixLength(s, i);
        double number;
        if (length == 0 || !ParseDecimal(s.substr(i, length), number))
            return false;
        i += length;
        const std::size_t unitStart = i;
        while (i < s.size() && (s[i] == '%' || TovikIsAsciiLetter(s[i])))
            ++i;
        // Every known unit has at most 3 letters; a longer one is refused before it is folded.
        if (i - unitStart > 3)
            return false;
        char folded[3];
        for (std::size_t k = unitStart; k < i; ++k)
            folded[k - unitStart] = static_cast<char>(TovikToLower(s[k]));
        const std::string_view unit(folded, i - unitStart);
        if (!IsKnownUnit(unit))
            return false;
        // The first number fixes the unit for the list, and a missing unit counts as one of its
        // own: "0 10px" is refused because the empty unit differs from px.
        if (value.Numbers.empty())
            value.Unit = unit;
        else if (unit != value.Unit)
            return false;
        if (value.Numbers.size() == kMaxNumbersPerValue)
            return false;
        value.Numbers.push_back(number);
    }
    return !value.Numbers.empty();
}

// Converts a clock value to seconds: "1:30" gives 90, "250ms" gives 0.25, "2min" gives 120 and a
// bare "3" gives 3. The word indefinite succeeds with infinity, so callers that need a finite time
// must test for it. On failure seconds is 0.
bool TovikSvgParseClock(std::string_view s, double& seconds) {
    seconds = 0;
    std::string_view text = TovikTrimBlanks(s);
    if (text.empty())
        return false;
    if (TovikStrEqualNoCase(text, "indefinite")) {
        seconds = kInfinity;
        return true;
    }
    bool negative = false;
    // The sign is taken off here and applied at the very end, so the parts below are read as
    // magnitudes and the cap works for both directions.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text = TovikTrimBlanks(text.substr(1));
        if (text.empty())
            return false;
    }
    double result = 0;
    if (text.find(':') != std::string_view::npos) {
        // A full or partial clock value: hours, minutes and seconds, or minutes and seconds.
        std::size_t parts = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t colon = text.find(':', start);
            const std::string_view part = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
            if (++parts > 3)
                return false;
            const bool last = colon == std::string_view::npos;
            double number;
            // Only the last part may carry a fraction: "1:30.5" is 90.5 seconds, "1.5:30" fails.
            // Parts above 59 are accepted, so "90:00" is 5400 seconds.
            if (!ParseDecimal(part, number) || number < 0 || (!last && part.find('.') != std::string_view::npos))
                return false;
            // Each further part shifts the sum by 60. For "1:02:03" it goes 1, 62, 3723, which
            // lets the same line serve both two and three parts.
            result = result * 60 + number;
            if (last)
                break;
            start = colon + 1;
        }
    } else {
        // A timecount with an optional metric suffix.
        double factor = 1;
        std::size_t suffix = 0;
        // The test for ms has to come before the one for s: "500ms" also ends in s, and taking
        // that off would leave the unreadable "500m". The size checks keep at least one character
        // for the number.
        if (text.size() >= 3 && EndsWithI(text, "ms")) {
            factor = 0.001;
            suffix = 2;
        } else if (text.size() > 3 && EndsWithI(text, "min")) {
            factor = 60;
            suffix = 3;
        } else if (text.size() > 1 && EndsWithI(text, "h")) {
            factor = 3600;
            suffix = 1;
        } else if (text.size() > 1 && EndsWithI(text, "s")) {
            suffix = 1;
        }
        const std::string_view number = text.substr(0, text.size() - suffix);
        double value;
        // A sign was already taken off above, so a second one, as in "+-5s", is an error.
        if (number.empty() || number.front() == '+' || number.front() == '-' || !ParseDecimal(number, value))
            return false;
        result = factor * value;
    }
    result = std::min(result, kMaxClockSeconds);
    seconds = negative ? -result : result;
    return true;
}

// Splits at semicolons and trims each item. One empty item at the end is dropped and empty items
// elsewhere are kept: "a;;b;" gives "a", "" and "b". A list with more than maxItems items comes
// back empty, the same as blank input, and callers treat both as a missing or wrong list.
void SplitList(std::string_view s, TTovikSvgStringArray& items, std::size_t maxItems) {
    items.clear();
    // Count first, so that an overlong list never builds its items.
    std::size_t count = std::count(s.begin(), s.end(), ';') + 1;
    const std::size_t lastSeparator = s.rfind(';');
    const std::string_view lastItem = lastSeparator == std::string_view::npos ? s : s.substr(lastSeparator + 1);
    if (TovikTrimBlanks(lastItem).empty())
        --count;
    if (count > maxItems)
        return;
    items.reserve(count);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The last item has no separator after it, so find returns npos and min turns that into
        // the end of the text.
        const std::size_t end = std::min(s.find(';', start), s.size());
        items.emplace_back(TovikTrimBlanks(s.substr(start, end - start)));
        start = end + 1;
    }
}

// Items that are unreadable or indefinite are left out without failing the list: "2s;foo;1s" gives
// 1 and 2. The result is false only when nothing usable remains.
bool ParseClockList(std::string_view s, TTovikSvgNumberArray& times) {
    times.clear();
    TTovikSvgStringArray items;
    SplitList(s, items, kMaxListItems);
    for (const std::string& item : items) {
        double seconds;
        if (TovikSvgParseClock(item, seconds) && std::isfinite(seconds))
            times.push_back(seconds);
    }
    // BeginIndex and IntervalDuration search these lists by bisection and need them ascending.
    // Duplicates stay in: the earlier of two equal begins gets an interval of length 0, and
    // BeginIndex picks the later one.
    std::stable_sort(times.begin(), times.end());
    if (times.size() > kMaxTimesPerList)
        times.resize(kMaxTimesPerList);
    return !times.empty();
}

std::string FormatNumber(double x) {
    x = Sanitize(x);
    if (std::fabs(x) < 1e-9)
        x = 0; // also turns -0 into 0
    char buffer[32];
    // Nine significant digits in general format fit the buffer with room for sign, point and
    // exponent. to_chars ignores the locale, so the decimal separator is a point everywhere.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 9);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Writes a value back as attribute text. Numbers are joined with a space and each carries the
// unit, so 10 and 20 with px give "10px 20px". Alpha is written as a fraction, so 128 becomes
// 0.501960784.
std::string ValueToString(const TTovikSvgAnimValue& value, TTovikSvgAnimValueKind kind) {
    std::string text;
    switch (kind) {
    case avkNumbers:
        for (std::size_t i = 0; i < value.Numbers.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += FormatNumber(value.Numbers[i]);
            text += value.Unit;
        }
        return text;
    case avkColor:
        return "rgba(" + std::to_string(value.Color.Red) + "," + std::to_string(value.Color.Green) + "," +
               std::to_string(value.Color.Blue) + "," + FormatNumber(value.Color.Alpha / 255.0) + ")";
    case avkText:
        break;
    }
    return value.Text;
}

bool IsColorAttribute(std::string_view name) {
    return TovikValueInList(name, "fill;stroke;stop-color;color;flood-color;lighting-color");
}

// The distance that paced animations spread their time by: from (0, 0) to (3, 4) it is 5. With
// rotateOnly just the first number, the angle, counts and the centre is left out. Colours are
// measured without alpha, and text has distance 0.
double Distance(const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b, TTovikSvgAnimValueKind kind,
                bool rotateOnly) {
    double sum = 0;
    if (kind == avkNumbers) {
        const std::size_t count = rotateOnly ? std::min<std::size_t>(1, std::min(a.Numbers.size(), b.Numbers.size()))
                                             : std::min(a.Numbers.size(), b.Numbers.size());
        for (std::size_t i = 0; i < count; ++i) {
            const double d = a.Numbers[i] - b.Numbers[i];
            sum += d * d;
        }
    } else if (kind == avkColor) {
        const double dr = double(a.Color.Red) - b.Color.Red;
        const double dg = double(a.Color.Green) - b.Color.Green;
        const double db = double(a.Color.Blue) - b.Color.Blue;
        sum = dr * dr + dg * dg + db * db;
    }
    return Sanitize(std::sqrt(sum));
}

int32_t BeginIndex(const TTovikSvgNumberArray& begins, double t) {
    // NaN compares false with every begin, so the search would run to the end and report the last
    // interval.
    if (std::isnan(t))
        return -1;
    const auto after = std::upper_bound(begins.begin(), begins.end(), t);
    return static_cast<int32_t>(after - begins.begin()) - 1;
}

// Computes the value at fraction p between a and b. result is overwritten with b first, so it must
// not be the same object as a. Numbers follow p outside 0 to 1, which lets a spline overshoot,
// whereas colours clamp it.
void Lerp(TTovikSvgAnimValue& result, const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b,
          TTovikSvgAnimValueKind kind, double p) {
    result = b;
    switch (kind) {
    case avkNumbers: {
        // Copying b gave result the length of b.Numbers, so the shorter count stays in range for
        // all three arrays. Surplus numbers of b remain as they are.
        const std::size_t count = std::min(a.Numbers.size(), b.Numbers.size());
        for (std::size_t i = 0; i < count; ++i)
            result.Numbers[i] = Sanitize(a.Numbers[i] + (b.Numbers[i] - a.Numbers[i]) * p);
        break;
    }
    case avkColor:
        result.Color = TovikColorBlend(a.Color, b.Color, static_cast<float>(Clamp01(p)));
        break;
    case avkText:
        // Text cannot be mixed, so a holds until p reaches 1.
        if (p < 1)
            result = a;
        break;
    }
}

// Compares exactly and only by what the kind uses: two number values whose texts are "1,2" and "1
// 2" are equal. Timing relies on this to find the spans in which nothing changes.
bool ValuesEqual(const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b, TTovikSvgAnimValueKind kind) {
    switch (kind) {
    case avkNumbers:
        return a.Numbers == b.Numbers && a.Unit == b.Unit;
    case avkColor:
        return a.Color == b.Color;
    case avkText:
        break;
    }
    return a.Text == b.Text;
}

// Maps linear progress x to eased progress: it looks for the curve parameter t whose x coordinate
// is x and returns the y coordinate there. For the spline 0.5 0 0.5 0 and x = 0.5, t is 0.5 and
// the result 0.125. The result may lie outside 0 to 1, because the y control values are not
// limited.
double TovikSvgSolveSpline(const TTovikSvgSpline& spline, double x) {
    // Written as a negation so that NaN also ends here with 0.
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    const auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The x curve rises from 0 to 1 (its control points lie within 0 ... 1), so bisection finds t.
    double low = 0;
    double high = 1;
    double t = x;
    // Forty halvings shrink the bracket to about 1e-12, so the loop is bounded even where the
    // tolerance is not met. The first try is x itself, which is exact when the x curve is a
    // straight line.
    for (int step = 0; step < 40; ++step) {
        const double bx = bezier(t, spline.X1, spline.X2);
        if (std::fabs(bx - x) < 1e-7)
            break;
        if (bx < x)
            low = t;
        else
            high = t;
        t = (low + high) / 2;
    }
    return Sanitize(bezier(t, spline.Y1, spline.Y2));
}

// ---------------------------------------------------------------------------------------------
// Set: adding, parsing and grouping

TTovikSvgAnimation* TTovikSvgAnimationSet::Add(const TDOMElement* target, std::string_view targetId,
                                               const TTovikSvgAnimSource& source) {
    // Past the limit nothing is stored and the caller gets null.
    if (Animations.size() >= kMaxAnimations)
        return nullptr;
    // Each animation is allocated on its own, so the returned pointer and those held by the groups
    // stay valid while Animations grows.
    auto animation = std::make_unique<TTovikSvgAnimation>();
    animation->Target = target;
    animation->TargetId = std::string(targetId);
    animation->Source = source;
    Animations.push_back(std::move(animation));
    return Animations.back().get();
}

// May be called again: groups, node map and number budget start afresh. Both callbacks are stored
// before the loop because ParseAnimation already uses them. A rejected animation stays in
// Animations but enters no group, so it has no effect.
void TTovikSvgAnimationSet::Finish(TTovikSvgColorParser colorParser, TTovikSvgUnderlyingSource underlyingSource) {
    ColorParser = std::move(colorParser);
    UnderlyingSource = std::move(underlyingSource);
    NumberBudget = kNumberBudget;
    Groups.clear();
    NodeGroupMap.clear();
    // The cached lookup points into NodeGroupMap, which has just been emptied.
    m_lastValid = false;

    for (const std::unique_ptr<TTovikSvgAnimation>& animation : Animations) {
        if (!ParseAnimation(*animation))
            continue;
        std::vector<TTovikSvgAnimation*>& list = GroupFor(*animation)->Animations;
        const double begin = animation->Begins.front();
        // Sorts by first begin, which sets the priority: in EvaluateGroup a later entry replaces
        // or adds to the earlier ones. upper_bound puts equal begins behind each other in the
        // order they were added, so begins 0, 2, 0 end up as first, third, second.
        const auto position =
            std::upper_bound(list.begin(), list.end(), begin,
                             [](double b, const TTovikSvgAnimation* a) { return b < a->Begins.front(); });
        list.insert(position, animation.get());
    }

    // Waits until all groups are filled, since ReadGroupBase looks at every animation of a group
    // to decide whether the base is needed.
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Groups)
        ReadGroupBase(*group);
}

// Reads the underlying value that additive animations build on. Groups without an additive or
// transform animation skip this and spare the callback.
void TTovikSvgAnimationSet::ReadGroupBase(TTovikSvgAnimGroup& group) {
    const bool needsBase = std::any_of(group.Animations.begin(), group.Animations.end(), [](const auto* a) {
        return a->AdditiveSum || a->Source.Kind == sakAnimateTransform;
    });
    if (!needsBase)
        return;
    group.BaseText = UnderlyingSource ? UnderlyingSource(group.Node, group.AttributeName) : std::string();
    // A failed parse can leave the numbers before the bad item. They are cleared so that no sum
    // starts from half a list.
    if (!TovikSvgParseNumbers(group.BaseText, group.BaseValue))
        group.BaseValue.Numbers.clear();
    TTovikWebColor color;
    // Comes after the number parse, which sets Color to black. A base that is no colour counts as
    // transparent.
    group.BaseValue.Color = ColorParser && ColorParser(group.BaseText, color) ? color : TTovikWebColor::Transparent();
}

void TTovikSvgAnimationSet::RefreshColorUnderlying() {
    // The underlying values are those of the document as written: no animated value may stand in
    // for one while they are read. The next evaluation makes the groups active again.
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Groups) {
        group->Active = false;
        group->CurrentText.clear();
    }
    // A second loop, so that every group has been switched off before the first underlying value
    // is read. In a single loop, reading one attribute could still meet the animated value of a
    // group further on.
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Groups) {
        if (std::none_of(group->Animations.begin(), group->Animations.end(),
                         [](const auto* a) { return a->ValueKind == avkColor; }))
            continue;
        ReadGroupBase(*group);
        // A to-animation starts from the underlying value.
        for (TTovikSvgAnimation* a : group->Animations) {
            const TTovikSvgAnimSource& source = a->Source;
            // The same condition by which CollectValueTexts recognises a to-only animate. The two
            // have to stay in step, or the wrong first value would be overwritten here.
            const bool toOnly = source.Kind == sakAnimate && TovikTrimBlanks(source.Values).empty() &&
                                source.From.empty() && !source.To.empty();
            if (!toOnly || a->ValueKind != avkColor || a->Values.empty())
                continue;
            const std::string text = UnderlyingSource ? UnderlyingSource(a->Target, a->AttributeName) : std::string();
            // The key times need no update: a to-only animation has two values, and its key times
            // come out the same whatever the distance between them.
            if (!ParseValue(*a, text, avkColor, a->Values[0]))
                a->Values[0] = UnparsedUnderlying(text);
        }
    }
}

// Returns the group of the animation's node and attribute and creates it on first use. Names are
// compared with their case. Groups owns the objects while NodeGroupMap only points to them, so the
// two must be cleared together.
TTovikSvgAnimGroup* TTovikSvgAnimationSet::GroupFor(const TTovikSvgAnimation& animation) {
    // The indexing below may add an entry for a node that NodeGroups has cached as having none.
    m_lastValid = false;
    std::vector<TTovikSvgAnimGroup*>& list = NodeGroupMap[animation.Target];
    for (TTovikSvgAnimGroup* group : list)
        if (group->AttributeName == animation.AttributeName)
            return group;
    auto group = std::make_unique<TTovikSvgAnimGroup>();
    group->Node = animation.Target;
    group->AttributeName = animation.AttributeName;
    group->LowerName = TovikLowerCase(animation.AttributeName);
    list.push_back(group.get());
    Groups.push_back(std::move(group));
    return Groups.back().get();
}

// Remembers the last node asked for, also when it has no groups, so reading several attributes of
// one node costs a single map lookup. The method is const but writes that cache, so parallel calls
// on one set need a lock outside.
const std::vector<TTovikSvgAnimGroup*>* TTovikSvgAnimationSet::NodeGroups(const TDOMElement* node) const {
    if (!m_lastValid || node != m_lastNode) {
        const auto found = NodeGroupMap.find(node);
        m_lastNode = node;
        m_lastGroups = found == NodeGroupMap.end() ? nullptr : &found->second;
        m_lastValid = true;
    }
    return m_lastGroups;
}

// Looks for the animated text of one attribute, matching the name with its case. An empty animated
// text counts as none. On false, value is empty and the caller is left with the written attribute.
bool TTovikSvgAnimationSet::TryGetString(const TDOMElement* node, std::string_view name, std::string& value) const {
    value.clear();
    if (const auto* groups = NodeGroups(node))
        for (const TTovikSvgAnimGroup* group : *groups)
            if (group->Active && group->AttributeName == name && !group->CurrentText.empty()) {
                value = group->CurrentText;
                return true;
            }
    return false;
}

// Overwrites entries of map with the animated texts under their lower-case names and leaves all
// other entries alone.
void TTovikSvgAnimationSet::MergeInto(const TDOMElement* node,
                                      std::unordered_map<std::string, std::string>& map) const {
    if (const auto* groups = NodeGroups(node))
        for (const TTovikSvgAnimGroup* group : *groups)
            if (group->Active && !group->CurrentText.empty())
                map[group->LowerName] = group->CurrentText;
}

// Parses one entry of the value list as the given kind. For animateTransform it also brings the
// numbers to the fixed length of the type: translate "10" becomes 10 0 and rotate "45" becomes 45
// 0 0. Surplus numbers are dropped. On failure value can be partly filled.
bool TTovikSvgAnimationSet::ParseValue(const TTovikSvgAnimation& animation, std::string_view text,
                                       TTovikSvgAnimValueKind kind, TTovikSvgAnimValue& value) {
    value = TTovikSvgAnimValue();
    value.Text = std::string(text);
    switch (kind) {
    case avkNumbers:
        if (!TovikSvgParseNumbers(text, value))
            return false;
        break;
    case avkColor:
        if (!ColorParser || !ColorParser(text, value.Color))
            return false;
        break;
    case avkText:
        break;
    }
    if (animation.Source.Kind == sakAnimateTransform) {
        // Has to precede the resize, which pads with 0: scale "2" means 2 2, and padding alone
        // would flatten the shape to 2 0.
        if (animation.TransformType == sttScale && value.Numbers.size() == 1)
            value.Numbers.push_back(value.Numbers[0]);
        value.Numbers.resize(TransformArity(animation.TransformType), 0);
        value.Unit.clear();
    }
    // Counted after padding, so the budget is charged for what is really stored. It is shared by
    // all animations of the set and bounds their memory together.
    const int32_t count = static_cast<int32_t>(value.Numbers.size());
    if (count > NumberBudget) {
        NumberBudget = -1; // spent: every later value fails too
        return false;
    }
    NumberBudget -= count;
    return true;
}

namespace {

// What may be animated: the attribute, and for animateTransform the kind of transform. Event
// handlers, ids, classes, styles and links are never animated; animateTransform animates transform
// lists only, and animate never the transform attribute. Sets AttributeName and TransformType.
bool ParseAnimatedAttribute(TTovikSvgAnimation& a) {
    const TTovikSvgAnimSource& source = a.Source;
    a.AttributeName = std::string(TovikTrimBlanks(source.AttributeName));
    const std::string name = TovikLowerCase(a.AttributeName);
    if (a.Target == nullptr || name.empty() || TovikValueInList(name, "id;class;style;href") || name.starts_with("on"))
        return false;
    if (source.Kind == sakAnimateTransform) {
        if (!TovikValueInList(name, "transform;gradienttransform;patterntransform"))
            return false;
        const std::string type = TovikLowerCase(TovikTrimBlanks(source.Type));
        // An absent type means translate. The position in the list is cast to the enum below, so
        // the list must keep the enum's order.
        const int32_t index = type.empty() ? 0 : TovikValueIndex(type, "translate;scale;rotate;skewx;skewy");
        if (index < 0)
            return false;
        a.TransformType = static_cast<TTovikSvgTransformType>(index);
        return true;
    }
    return source.Kind == sakSet || name != "transform";
}

// The durations (an absent or unreadable dur is indefinite), the repeat count and duration, and the
// begin and end lists (no begin means a begin at 0).
bool ParseTiming(TTovikSvgAnimation& a) {
    const TTovikSvgAnimSource& source = a.Source;
    if (!TovikSvgParseClock(source.Dur, a.Dur))
        a.Dur = kInfinity;
    // Turns away zero and negative durations along with the tiny ones.
    if (a.Dur < kMinDur)
        return false;
    // A RepeatCount or RepeatDur of 0 means not given. ActiveDuration depends on that, which works
    // because a written value of 0 or less rejects the animation.
    a.RepeatCount = 0;
    const std::string_view repeatCount = TovikTrimBlanks(source.RepeatCount);
    double number;
    if (TovikStrEqualNoCase(repeatCount, "indefinite")) {
        a.RepeatCount = kInfinity;
    } else if (ParseDecimal(repeatCount, number)) {
        if (number <= 0)
            return false;
        a.RepeatCount = std::min(number, kMaxRepeatCount);
    }
    a.RepeatDur = 0;
    if (TovikSvgParseClock(source.RepeatDur, number)) {
        if (number <= 0)
            return false;
        a.RepeatDur = number;
    }
    // A missing begin differs from one with nothing usable in it: begin="click" or "indefinite"
    // leaves no time, so the animation is rejected instead of starting at 0.
    if (TovikTrimBlanks(source.Begin).empty())
        a.Begins = {0};
    else if (!ParseClockList(source.Begin, a.Begins))
        return false;
    // The result is ignored on purpose of the format: with no readable end, Ends stays empty and
    // cuts nothing short.
    ParseClockList(source.End, a.Ends);
    return true;
}

// The value texts of an animation and how its attributes gave them.
struct TValueTexts {
    TTovikSvgStringArray Texts;
    bool FromBy = false;
    bool ByOnly = false;
    bool ToOnly = false;
    // The first entry is a placeholder for the zero value (by-only animations and to-only
    // animateTransform), or the underlying value (to-only animate).
    bool Placeholder = false;
    bool UnderlyingEntry = false;
    // The first entry whose text decides the value kind: neither a placeholder nor the underlying value.
    std::size_t FirstChecked() const { return Placeholder || UnderlyingEntry ? 1 : 0; }
};

// The value texts from to (set), values, or from, to and by. A to-only animate starts from the
// underlying value, which underlying gives. Clears the additive and accumulate flags where the
// kind of animation rules them out and sets additive for a by-only animation.
bool CollectValueTexts(TTovikSvgAnimation& a, const TTovikSvgUnderlyingSource& underlying, TValueTexts& values) {
    const TTovikSvgAnimSource& source = a.Source;
    const bool isTransform = source.Kind == sakAnimateTransform;
    TTovikSvgStringArray& texts = values.Texts;
    if (source.Kind == sakSet) {
        if (source.To.empty())
            return false;
        texts = {source.To};
        a.AdditiveSum = false;
        a.AccumulateSum = false;
        return true;
    }
    // A values list takes precedence, and from, to and by are then not looked at.
    if (!TovikTrimBlanks(source.Values).empty()) {
        SplitList(source.Values, texts, kMaxListItems);
        return !texts.empty();
    }
    // When both are given, to wins over by.
    const std::string& second = source.To.empty() ? source.By : source.To;
    if (source.From.empty() && second.empty())
        return false;
    // There are always two entries here, the first one empty without a from. A from on its own
    // passes as from-by with an empty by, and ParseAnimation rejects it because the empty text
    // holds no number.
    texts = {source.From, second};
    if (source.To.empty()) {
        values.FromBy = !source.From.empty();
        values.ByOnly = source.From.empty();
        if (values.ByOnly)
            a.AdditiveSum = true;
    } else if (source.From.empty()) {
        values.ToOnly = true;
        // A to-animation of animate runs from the underlying value and neither adds to it nor
        // accumulates (SMIL); one of animateTransform runs from the zero transform and keeps its
        // additive and accumulate attributes.
        if (!isTransform) {
            texts[0] = underlying ? underlying(a.Target, a.AttributeName) : std::string();
            a.AdditiveSum = false;
            a.AccumulateSum = false;
        }
    }
    values.Placeholder = values.ByOnly || (values.ToOnly && isTransform);
    values.UnderlyingEntry = values.ToOnly && !isTransform;
    return true;
}

// The value kind: text for set; numbers for animateTransform; otherwise colours when every
// deciding entry of a colour attribute is a colour, numbers when each is a list of as many numbers
// with the same unit, and text for anything else.
TTovikSvgAnimValueKind ValueKindOf(const TTovikSvgAnimation& a, const TValueTexts& values,
                                   const TTovikSvgColorParser& colorParser) {
    if (a.Source.Kind == sakSet)
        return avkText;
    if (a.Source.Kind == sakAnimateTransform)
        return avkNumbers;
    const TTovikSvgStringArray& texts = values.Texts;
    // The underlying text has no say in the kind. Otherwise to="red" on an element whose current
    // value cannot be parsed would fall back to text and jump instead of fade.
    const std::size_t firstChecked = values.FirstChecked();
    TTovikWebColor color;
    const bool colors = IsColorAttribute(TovikLowerCase(a.AttributeName)) && colorParser &&
                        std::all_of(texts.begin() + firstChecked, texts.end(),
                                    [&](const std::string& text) { return colorParser(text, color); });
    if (colors)
        return avkColor;
    TTovikSvgAnimValue first;
    TTovikSvgAnimValue value;
    // "10;20" makes numbers, but "10px;20" has two different units and becomes text, which
    // switches from one value to the next without steps between.
    bool numbers = TovikSvgParseNumbers(texts[firstChecked], first);
    for (std::size_t i = firstChecked + 1; i < texts.size() && numbers; ++i)
        numbers = TovikSvgParseNumbers(texts[i], value) && value.Numbers.size() == first.Numbers.size() &&
                  value.Unit == first.Unit;
    return numbers ? avkNumbers : avkText;
}

// The zero value in the placeholder entry (the identity scale for a to-only scale), also for an
// underlying value with another count of numbers; and the end value of a from-by animation, the
// sum of its from and by values.
void CompleteValues(TTovikSvgAnimation& a, const TValueTexts& values) {
    const bool isTransform = a.Source.Kind == sakAnimateTransform;
    if (values.Placeholder || (values.UnderlyingEntry && a.ValueKind == avkNumbers &&
                               a.Values[0].Numbers.size() != a.Values[1].Numbers.size())) {
        const double zero = values.ToOnly && isTransform && a.TransformType == sttScale ? 1 : 0;
        // Copying the end value supplies the right count and unit, after which only the numbers
        // are replaced: by="10px" runs from 0px to 10px.
        a.Values[0] = a.Values[1];
        std::fill(a.Values[0].Numbers.begin(), a.Values[0].Numbers.end(), zero);
        a.Values[0].Color = TTovikWebColor::Transparent();
    }
    // From 10 by 5 runs from 10 to 15. Only Numbers is changed, which is enough because
    // ParseAnimation lets from-by through for numbers alone.
    if (values.FromBy) {
        const std::size_t count = std::min(a.Values[0].Numbers.size(), a.Values[1].Numbers.size());
        for (std::size_t k = 0; k < count; ++k)
            a.Values[1].Numbers[k] = Sanitize(a.Values[0].Numbers[k] + a.Values[1].Numbers[k]);
    }
}

// The calculation mode: discrete for text and for a single value, else as calcMode says (linear
// by default).
TTovikSvgCalcMode CalcModeOf(const TTovikSvgAnimation& a) {
    const std::string calcMode = TovikLowerCase(TovikTrimBlanks(a.Source.CalcMode));
    // Every other mode therefore has at least two values, and ParseKeyTimes and ParseKeySplines
    // count on that when they use the number of values minus one.
    if (a.ValueKind == avkText || a.Values.size() == 1 || calcMode == "discrete")
        return scmDiscrete;
    if (calcMode == "paced")
        return scmPaced;
    if (calcMode == "spline")
        return scmSpline;
    return scmLinear;
}

// The key times: by distance when paced, evenly spread when keyTimes is absent, else one per value,
// ascending within 0 to 1, starting at 0 and (except for discrete) ending at 1.
bool ParseKeyTimes(TTovikSvgAnimation& a) {
    const std::size_t n = a.Values.size();
    a.KeyTimes.assign(n, 0);
    if (a.CalcMode == scmPaced) {
        const bool rotateOnly = a.Source.Kind == sakAnimateTransform && a.TransformType == sttRotate;
        for (std::size_t i = 1; i < n; ++i)
            a.KeyTimes[i] = a.KeyTimes[i - 1] + Distance(a.Values[i - 1], a.Values[i], a.ValueKind, rotateOnly);
        const double total = a.KeyTimes[n - 1];
        // The running sums become fractions of the whole path: values 0, 10, 40 give sums 0, 10,
        // 40 and key times 0, 0.25, 1. If all values are equal the total is 0 and the times are
        // spread evenly instead.
        for (std::size_t i = 1; i < n; ++i)
            a.KeyTimes[i] = total > 0 ? a.KeyTimes[i] / total : double(i) / double(n - 1);
        return true;
    }
    if (TovikTrimBlanks(a.Source.KeyTimes).empty()) {
        // Discrete values each get an equal share of the time, so four of them start at 0, 0.25,
        // 0.5 and 0.75. The other modes need the last value at 1, so three of them sit at 0, 0.5
        // and 1.
        const double divisor = a.CalcMode == scmDiscrete ? double(n) : double(n - 1);
        for (std::size_t i = 1; i < n; ++i)
            a.KeyTimes[i] = double(i) / divisor;
        return true;
    }
    TTovikSvgStringArray items;
    SplitList(a.Source.KeyTimes, items, kMaxListItems);
    if (items.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        double time;
        // Equal neighbouring times are allowed and produce a jump. ValueAt relies on the ascending
        // order checked here.
        if (!ParseDecimal(items[i], time) || time < 0 || time > 1 || (i > 0 && time < a.KeyTimes[i - 1]))
            return false;
        a.KeyTimes[i] = time;
    }
    return a.KeyTimes[0] == 0 && (a.CalcMode == scmDiscrete || a.KeyTimes[n - 1] == 1);
}

// The key splines of spline mode: one per interval, four unitless numbers each, the x values
// clamped to 0 ... 1.
bool ParseKeySplines(TTovikSvgAnimation& a) {
    a.KeySplines.clear();
    if (a.CalcMode != scmSpline)
        return true;
    TTovikSvgStringArray items;
    SplitList(a.Source.KeySplines, items, kMaxListItems);
    if (items.size() != a.Values.size() - 1)
        return false;
    for (const std::string& item : items) {
        TTovikSvgAnimValue spline;
        if (!TovikSvgParseNumbers(item, spline) || spline.Numbers.size() != 4 || !spline.Unit.empty())
            return false;
        const TTovikSvgNumberArray& v = spline.Numbers;
        // Limiting x to 0 to 1 keeps the x curve rising, which the bisection in
        // TovikSvgSolveSpline needs. y is left free so that the motion can overshoot.
        a.KeySplines.push_back({Clamp01(v[0]), v[1], Clamp01(v[2]), v[3]});
    }
    return true;
}

} // namespace

bool TTovikSvgAnimationSet::ParseAnimation(TTovikSvgAnimation& a) {
    // A rejected animation keeps nothing of an earlier parse, so it can never contribute.
    a.Values.clear();
    a.Begins.clear();
    a.Ends.clear();
    if (!ParseAnimatedAttribute(a) || !ParseTiming(a))
        return false;
    const TTovikSvgAnimSource& source = a.Source;
    a.FillFreeze = TovikStrEqualNoCase(TovikTrimBlanks(source.Fill), "freeze");
    // The flags are read before CollectValueTexts, which overrules them for set, by-only and
    // to-only animations.
    a.AdditiveSum = TovikStrEqualNoCase(TovikTrimBlanks(source.Additive), "sum");
    a.AccumulateSum = TovikStrEqualNoCase(TovikTrimBlanks(source.Accumulate), "sum");

    TValueTexts values;
    if (!CollectValueTexts(a, UnderlyingSource, values))
        return false;
    a.ValueKind = ValueKindOf(a, values, ColorParser);
    // A from-by end value is a sum that exists only for numbers. A by-only animation adds to the
    // base in EvaluateGroup, which works for numbers and colours but not for text.
    if ((values.FromBy && a.ValueKind != avkNumbers) || (values.ByOnly && a.ValueKind == avkText))
        return false;
    const TTovikSvgStringArray& texts = values.Texts;
    a.Values.assign(texts.size(), TTovikSvgAnimValue());
    // The placeholder entry has no text to parse and is filled by CompleteValues.
    for (std::size_t i = values.Placeholder ? 1 : 0; i < texts.size(); ++i) {
        if (ParseValue(a, texts[i], a.ValueKind, a.Values[i]))
            continue;
        if (!(values.UnderlyingEntry && i == 0))
            return false;
        // An unreadable underlying value does not reject the animation. For numbers it has an
        // empty list, the counts differ, and CompleteValues starts from zero: to="10" over "auto"
        // runs from 0 to 10.
        a.Values[0] = UnparsedUnderlying(texts[0]);
    }
    // The steps build on each other: the mode depends on the kind and the number of values, paced
    // key times measure the completed values, and the splines are checked against the mode.
    CompleteValues(a, values);
    a.CalcMode = CalcModeOf(a);
    return ParseKeyTimes(a) && ParseKeySplines(a);
}

// ---------------------------------------------------------------------------------------------
// Timing and sampling

double TTovikSvgAnimation::ActiveDuration() const {
    // The length with repeats, before begins and ends cut it. With Dur 2, a RepeatCount of 3 gives
    // 6, and a RepeatDur of 5 beside it cuts that to 5. A RepeatDur alone repeats until it runs
    // out, hence the infinity in between.
    double d = Dur;
    if (RepeatCount > 0)
        d = RepeatCount * Dur;
    else if (RepeatDur > 0)
        d = kInfinity;
    if (RepeatDur > 0 && RepeatDur < d)
        d = RepeatDur;
    return d;
}

// An interval stops at the next begin, which restarts the animation, or at the first end after its
// own begin. With begins 0 and 4, an end at 3 and an active duration of 6, the first interval
// lasts 3 and the second 6.
double TTovikSvgAnimation::IntervalDuration(std::size_t index) const {
    if (index >= Begins.size())
        return 0;
    const double begin = Begins[index];
    double d = ActiveDuration();
    if (index + 1 < Begins.size())
        d = std::min(d, Begins[index + 1] - begin);
    const auto end = std::upper_bound(Ends.begin(), Ends.end(), begin);
    if (end != Ends.end())
        d = std::min(d, *end - begin);
    return d;
}

// Gives the animation's value at time t. False means that it contributes nothing then: before its
// first begin, in an empty interval, or after its end without freeze.
bool TTovikSvgAnimation::Sample(double t, TTovikSvgAnimValue& value) const {
    t = TovikClampSvgNumber(t); // NaN is no time and reads as 0
    const int32_t index = BeginIndex(Begins, t);
    if (index < 0 || Values.empty())
        return false;
    const double d = IntervalDuration(index);
    if (!(d > 0))
        return false;
    double local = t - Begins[index];
    const bool over = local >= d;
    if (over) {
        if (!FillFreeze)
            return false;
        local = d;
    }
    double iteration = 0;
    // With an indefinite Dur this stays 0, so the first value shows for the whole interval.
    double p = 0;
    if (std::isfinite(Dur)) {
        double rest;
        SplitIteration(local, Dur, iteration, rest);
        // An interval that ends exactly on a repeat boundary freezes on the end of the last repeat,
        // not on the start of one that never plays.
        if (over && rest < 1e-9 && iteration > 0) {
            iteration -= 1;
            rest = Dur;
        }
        p = Clamp01(rest / Dur);
    }
    value = ValueAt(p);
    // Each finished repeat adds the distance from first to last value: for 0 to 10, halfway
    // through the second repeat, 5 + 10 * 1 gives 15.
    if (AccumulateSum && iteration > 0 && ValueKind == avkNumbers) {
        const TTovikSvgNumberArray& first = Values.front().Numbers;
        const TTovikSvgNumberArray& last = Values.back().Numbers;
        const std::size_t count = std::min({value.Numbers.size(), first.size(), last.size()});
        for (std::size_t k = 0; k < count; ++k)
            value.Numbers[k] = Sanitize(value.Numbers[k] + (last[k] - first[k]) * iteration);
    }
    return true;
}

TTovikSvgAnimValue TTovikSvgAnimation::ValueAt(double p) const {
    const std::size_t n = std::min(Values.size(), KeyTimes.size());
    if (n == 0)
        return TTovikSvgAnimValue();
    if (CalcMode == scmDiscrete || n == 1) {
        // Takes the last value whose key time has been reached, so among equal key times the later
        // one wins.
        std::size_t index = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (KeyTimes[i] <= p)
                index = i;
        return Values[index];
    }
    // The last segment is the fallback for a p beyond the final key time. Otherwise the first
    // segment whose end is not before p is chosen, so a shared key time belongs to the segment
    // that ends there.
    std::size_t segment = n - 2;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (p <= KeyTimes[i + 1]) {
            segment = i;
            break;
        }
    const double length = KeyTimes[segment + 1] - KeyTimes[segment];
    // A segment without length counts as finished: with key times 0, 0, 1 and p = 0, the second
    // value shows.
    double local = length > 0 ? Clamp01((p - KeyTimes[segment]) / length) : 1;
    if (CalcMode == scmSpline && segment < KeySplines.size())
        local = TovikSvgSolveSpline(KeySplines[segment], local);
    TTovikSvgAnimValue result;
    Lerp(result, Values[segment], Values[segment + 1], ValueKind, local);
    return result;
}

// Describes when the animation changes, without its values, for use apart from the set. Holds
// depends on Values, so a timing taken before RefreshColorUnderlying may no longer fit afterwards.
TTovikSvgAnimTiming TTovikSvgAnimation::Timing() const {
    TTovikSvgAnimTiming timing;
    timing.Begins = Begins;
    timing.Durations.resize(Begins.size());
    for (std::size_t i = 0; i < Begins.size(); ++i)
        timing.Durations[i] = IntervalDuration(i);
    timing.Dur = Dur;

    const std::size_t n = std::min(Values.size(), KeyTimes.size());
    const bool discrete = CalcMode == scmDiscrete || n == 1;
    // The spans in which the value stands still: each value of a discrete animation, and each
    // segment between two equal values otherwise. Adjacent spans of the same value merge; a
    // span of no length is skipped (its value never shows).
    const std::size_t spans = discrete ? n : (n > 0 ? n - 1 : 0);
    const TTovikSvgAnimValue* held = nullptr; // the value of the run being built; null when none
    for (std::size_t i = 0; i < spans; ++i) {
        const double start = KeyTimes[i];
        const double stop = discrete ? (i + 1 < n ? KeyTimes[i + 1] : 1) : KeyTimes[i + 1];
        const bool holding = discrete || ValuesEqual(Values[i], Values[i + 1], ValueKind);
        if (!holding) {
            held = nullptr;
            continue;
        }
        if (!(stop > start))
            continue;
        if (held != nullptr && ValuesEqual(*held, Values[i], ValueKind)) {
            timing.Holds.back().Stop = stop;
            continue;
        }
        held = &Values[i];
        // The start is open when the value shown exactly there is still the previous one. With
        // linear key times 0, 0.5, 0.5, 1 the second value shows at 0.5 and the third only just
        // after, so a hold from the third to an equal fourth does not include 0.5.
        timing.Holds.push_back({start, stop, !ValuesEqual(ValueAt(start), *held, ValueKind)});
    }
    // Tells whether the final hold continues into the next repeat: it must reach 1 and match the
    // value at 0. With accumulation the next repeat is shifted by last minus first, so these must
    // be equal too.
    timing.Wraps = held != nullptr && !timing.Holds.empty() && timing.Holds.back().Stop >= 1 &&
                   ValuesEqual(*held, ValueAt(0), ValueKind) &&
                   (!AccumulateSum || ValuesEqual(Values.front(), Values.back(), ValueKind));
    return timing;
}

// Returns where the hold around p ends, or p itself when the value is moving there. A hold does
// not include its stop.
double TTovikSvgAnimTiming::HoldEnd(double p) const {
    for (const TTovikSvgHold& hold : Holds)
        if ((hold.Start < p || (p == hold.Start && !hold.StartOpen)) && p < hold.Stop)
            return hold.Stop;
    return p;
}

// Returns a time up to which the value does not change after t, or t itself when it is changing.
double TTovikSvgAnimTiming::StillUntil(double t) const {
    t = TovikClampSvgNumber(t); // NaN is no time and reads as 0
    const int32_t index = BeginIndex(Begins, t);
    if (index < 0)
        return Begins.empty() ? kInfinity : Begins.front();
    const std::size_t i = static_cast<std::size_t>(index);
    const double nextBegin = i + 1 < Begins.size() ? Begins[i + 1] : kInfinity;
    const double duration = i < Durations.size() ? Durations[i] : 0;
    const double local = t - Begins[i];
    if (!(duration > 0) || local >= duration)
        return nextBegin; // frozen or gone until the next begin
    const double intervalEnd = Begins[i] + duration;
    // An indefinite Dur shows the first value throughout, so only the end of the interval can
    // change it.
    if (!std::isfinite(Dur))
        return intervalEnd;
    double iteration;
    double rest;
    SplitIteration(local, Dur, iteration, rest);
    const double p = Clamp01(rest / Dur);
    double h = HoldEnd(p);
    if (h == p)
        return t; // the value is changing now
    // With Dur 2 and discrete values A;B;A, t = 1.5 gives p = 0.75 in the last hold. It runs on
    // into the next repeat, where A ends at 1/3, so the answer is (1/3 + 1) * 2, about 2.67
    // seconds after the begin.
    if (h >= 1 && Wraps) {
        iteration += 1;
        h = HoldEnd(0);
        // The value holds through a whole repeat, and so through all that follow.
        if (h >= 1)
            return intervalEnd;
    }
    return std::min(intervalEnd, Begins[i] + (h + iteration) * Dur);
}

// The earliest change among all timings, less the margin. One timing that is changing now, or
// within the margin, settles the answer as t, so the loop ends early. Without timings the answer
// is infinity.
double TTovikSvgAnimTimeline::StillUntil(double t) const {
    t = TovikClampSvgNumber(t); // NaN is no time and reads as 0
    double answer = kInfinity;
    for (const TTovikSvgAnimTiming& timing : Timings) {
        answer = std::min(answer, timing.StillUntil(t) - kTimelineMargin);
        if (!(answer > t))
            return t;
    }
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void TTovikSvgAnimationSet::Evaluate(double t) {
    // Each call computes from t and the parsed data alone, so times may go backwards or skip.
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Groups)
        EvaluateGroup(*group, t);
}

// Combines the animations of one attribute from lowest to highest priority. An additive one builds
// on what is there, any other replaces it, and those that Sample turns down are passed over.
void TTovikSvgAnimationSet::EvaluateGroup(TTovikSvgAnimGroup& group, double t) const {
    bool contributed = false;
    bool transformed = false;
    bool transformAdditive = false;
    TTovikMatrix matrix = TTovikMatrix::Identity();
    TTovikSvgAnimValue accumulated;
    TTovikSvgAnimValueKind lastKind = avkText;
    TTovikSvgAnimValue value;
    for (const TTovikSvgAnimation* a : group.Animations) {
        if (!a->Sample(t, value))
            continue;
        if (a->Source.Kind == sakAnimateTransform) {
            const TTovikMatrix m = TransformMatrix(a->TransformType, value.Numbers);
            if (!contributed || !a->AdditiveSum) {
                // A replacing transform discards the earlier ones together with their additive
                // flag, because that flag decides at the end whether the written transform stays
                // in front.
                matrix = m;
                transformAdditive = a->AdditiveSum;
            } else {
                matrix = matrix.Multiply(m);
            }
            transformed = true;
        } else if (a->AdditiveSum && a->ValueKind != avkText) {
            // The base enters once, with the first additive contribution: base 5 with additions of
            // 10 and 20 goes to 15 and then 35. After a replacing animation of the same kind the
            // sum continues from that value and the base plays no part.
            if (!contributed || lastKind != a->ValueKind)
                accumulated = group.BaseValue;
            if (a->ValueKind == avkColor) {
                const TTovikWebColor& c = value.Color;
                accumulated.Color = TTovikWebColor::Create(
                    AddChannel(accumulated.Color.Red, c.Red), AddChannel(accumulated.Color.Green, c.Green),
                    AddChannel(accumulated.Color.Blue, c.Blue), AddChannel(accumulated.Color.Alpha, c.Alpha));
            } else if (accumulated.Numbers.size() == value.Numbers.size()) {
                for (std::size_t k = 0; k < value.Numbers.size(); ++k)
                    accumulated.Numbers[k] = Sanitize(accumulated.Numbers[k] + value.Numbers[k]);
            } else {
                // Lists of different length have no sum, and neither has a base without numbers,
                // so the animated value stands alone.
                accumulated.Numbers = value.Numbers;
            }
            accumulated.Unit = value.Unit;
        } else {
            accumulated = value;
        }
        lastKind = a->ValueKind;
        contributed = true;
    }
    // An inactive group keeps its old CurrentText, so readers have to test Active first.
    group.Active = contributed;
    if (!contributed)
        return;
    if (transformed) {
        std::string text = "matrix(";
        text += FormatNumber(matrix.A);
        for (const float number : {matrix.B, matrix.C, matrix.D, matrix.E, matrix.F}) {
            text += ' ';
            text += FormatNumber(number);
        }
        text += ')';
        // Two transforms written side by side form a transform list, so an additive result is
        // appended to the written text instead of being multiplied into it.
        group.CurrentText = transformAdditive && !group.BaseText.empty() ? group.BaseText + " " + text : text;
    } else {
        group.CurrentText = ValueToString(accumulated, lastKind);
    }
}

// Call it after Finish. Rejected animations belong to no group and are left out. The timeline
// holds copies and stays usable when the set changes, but it then describes the earlier state.
std::unique_ptr<TTovikSvgAnimTimeline> TTovikSvgAnimationSet::CreateTimeline() const {
    auto timeline = std::make_unique<TTovikSvgAnimTimeline>();
    for (const std::unique_ptr<TTovikSvgAnimGroup>& group : Groups)
        for (const TTovikSvgAnimation* animation : group->Animations)
            timeline->Timings.push_back(animation->Timing());
    return timeline;
}
