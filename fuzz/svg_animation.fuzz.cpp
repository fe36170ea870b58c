// Fuzzes the SMIL animation set with arbitrary animation elements: each line of the input is one
// element, its fields separated by "|": a selector byte (element kind and one of three targets),
// then the attribute texts attributeName, type, values, from, to, by, dur, begin, end,
// repeatCount, repeatDur, fill, calcMode, keyTimes, keySplines, additive and accumulate. The set is
// finished, evaluated at fixed times (including NaN, the infinities and huge times) and its
// timeline asked when the next change is due.
//
// It defends against crashes, hangs and runaway memory on hostile values, lists, clock values and
// huge repeat counts, against NaN and infinities in animated texts, and checks the timeline's
// promise: where it says nothing changes until some later time, an evaluation half-way there gives
// the same texts. Exact results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.SimpleXml.h"
#include "Tovik.SvgAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The three elements the animations may target.
const TDOMElement* Node(unsigned index) {
    static const TDOMElement nodes[3];
    return &nodes[index % 3];
}

constexpr std::string_view kUnderlying[] = {"", "10", "1 2 3", "red", "rotate(45)", "5px 6px", "#00800080"};

std::string Underlying(const TDOMElement*, std::string_view name) {
    return std::string(kUnderlying[name.size() % std::size(kUnderlying)]);
}

TTovikSvgAnimSource ReadSource(std::string_view line, const TDOMElement*& node) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 18) {
        const std::size_t end = std::min(line.find('|', start), line.size());
        fields.push_back(line.substr(start, end - start));
        if (end == line.size())
            break;
        start = end + 1;
    }
    fields.resize(18);
    const unsigned selector = fields[0].empty() ? 0 : static_cast<unsigned char>(fields[0][0]);
    node = Node(selector / 3);
    TTovikSvgAnimSource source;
    source.Kind = static_cast<TTovikSvgAnimKind>(selector % 3);
    std::string* texts[] = {&source.AttributeName, &source.Type,      &source.Values,
                            &source.From,          &source.To,        &source.By,
                            &source.Dur,           &source.Begin,     &source.End,
                            &source.RepeatCount,   &source.RepeatDur, &source.Fill,
                            &source.CalcMode,      &source.KeyTimes,  &source.KeySplines,
                            &source.Additive,      &source.Accumulate};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        *texts[i] = std::string(fields[i + 1]);
    return source;
}

struct TGroupState {
    bool active;
    std::string text;
    bool operator==(const TGroupState&) const = default;
};

std::vector<TGroupState> EvaluateAt(TTovikSvgAnimationSet& set, double t) {
    set.Evaluate(t);
    std::vector<TGroupState> states;
    for (const auto& group : set.Groups) {
        states.push_back({group->Active, group->Active ? group->CurrentText : std::string()});
        const bool numeric = std::all_of(group->Animations.begin(), group->Animations.end(), [](const auto* a) {
            return a->ValueKind != avkText && a->Source.Kind == sakAnimate;
        });
        if (group->Active && numeric)
            Check(group->CurrentText.find("nan") == std::string::npos &&
                  group->CurrentText.find("inf") == std::string::npos);
    }
    return states;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A document's animations are a few short elements; long inputs only repeat what short ones reach.
    if (size > 16384)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TTovikSvgAnimationSet set;
    std::size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 64; ++lines) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const TDOMElement* node = nullptr;
        const TTovikSvgAnimSource source = ReadSource(text.substr(start, end - start), node);
        set.Add(node, "", source);
        start = end + 1;
    }
    set.Finish([](std::string_view s, TTovikWebColor& color) { return TovikParseColorString(s, color); }, Underlying);

    for (const auto& group : set.Groups)
        for (const TTovikSvgAnimation* a : group->Animations) {
            Check(!a->Begins.empty() && a->Begins.size() <= 16 && a->Dur >= 0.001);
            Check(!a->Values.empty() && a->Values.size() == a->KeyTimes.size());
            Check(a->CalcMode != scmSpline || a->KeySplines.size() + 1 == a->Values.size());
        }

    const std::unique_ptr<TTovikSvgAnimTimeline> timeline = set.CreateTimeline();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double times[] = {-1,   0,     0.25, 0.5,   1,
                            1.5,  2.5,   3.7,  10,    1e4,
                            1e15, 1e300, kInf, -kInf, std::numeric_limits<double>::quiet_NaN()};
    for (const double t : times) {
        const std::vector<TGroupState> now = EvaluateAt(set, t);
        const double until = timeline->StillUntil(t);
        Check(!std::isnan(until));
        if (std::isnan(t) || std::fabs(t) > 1e6)
            continue;
        Check(until >= t);
        if (until > t + 1e-3)
            Check(EvaluateAt(set, std::isinf(until) ? t + 1000 : t + (until - t) / 2) == now);
    }
    return 0;
}
