// The engine's SMIL animation for SVG: the animate, animateTransform and set elements that the SVG
// renderer collects are parsed into animations, checked, and sorted into groups (one per animated
// element and attribute). Evaluate computes, for a document time in seconds, the current text of
// every group, which the renderer reads back like an attribute written in the document
// (TryGetString) or a presentation property (MergeInto). A timeline, copied from the set once it is
// finished, tells the host's animation timer until when nothing will change.
//
// Elements are the renderer's XML elements; the set only compares their addresses and hands them
// back to the underlying-value source.
// Nothing here raises on bad input: an animation that fails to parse is dropped, every number is
// kept finite and within +-1e15, and times are seconds in double precision.
#pragma once

#include "Tovik.Matrix.h"
#include "Tovik.WebColor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDOMElement;

using TTovikSvgNumberArray = std::vector<double>;
using TTovikSvgStringArray = std::vector<std::string>;

enum TTovikSvgAnimValueKind : uint8_t { avkNumbers, avkColor, avkText };

// The element kind an animation came from.
enum TTovikSvgAnimKind : uint8_t { sakAnimate, sakAnimateTransform, sakSet };

enum TTovikSvgTransformType : uint8_t { sttTranslate, sttScale, sttRotate, sttSkewX, sttSkewY };

enum TTovikSvgCalcMode : uint8_t { scmDiscrete, scmLinear, scmPaced, scmSpline };

// One value of an animation: a list of numbers with one unit, a colour, or a text.
struct TTovikSvgAnimValue {
    TTovikSvgNumberArray Numbers;
    std::string Unit; // lower case, the same for every number; empty for plain numbers
    TTovikWebColor Color = TTovikWebColor::Black();
    std::string Text; // the value as written
};
using TTovikSvgAnimValueArray = std::vector<TTovikSvgAnimValue>;

// One keySplines entry: the control points of a cubic timing curve from (0, 0) to (1, 1).
struct TTovikSvgSpline {
    double X1;
    double Y1;
    double X2;
    double Y2;
};
using TTovikSvgSplineArray = std::vector<TTovikSvgSpline>;

// The attribute texts of one animation element as the renderer found them (empty when absent).
struct TTovikSvgAnimSource {
    TTovikSvgAnimKind Kind = sakAnimate;
    std::string AttributeName;
    std::string Type;
    std::string Values;
    std::string From;
    std::string To;
    std::string By;
    std::string Dur;
    std::string Begin;
    std::string End;
    std::string RepeatCount;
    std::string RepeatDur;
    std::string Fill;
    std::string CalcMode;
    std::string KeyTimes;
    std::string KeySplines;
    std::string Additive;
    std::string Accumulate;
};

// A span of the simple duration (fractions 0 to 1) in which an animation's value does not change.
struct TTovikSvgHold {
    double Start;
    double Stop;
    bool StartOpen; // the value exactly at Start is not yet the held value
};
using TTovikSvgHoldArray = std::vector<TTovikSvgHold>;

// The timing of one animation, copied out of it for the timeline.
struct TTovikSvgAnimTiming {
    TTovikSvgNumberArray Begins;
    TTovikSvgNumberArray Durations; // the interval duration of each begin
    double Dur = 0;                 // the simple duration
    TTovikSvgHoldArray Holds;
    bool Wraps = false; // a hold that reaches the end of the simple duration runs on into the next repeat

    // The Stop of the first hold that contains the fraction p; p itself when none does.
    double HoldEnd(double p) const;
    // The time until which the animation's value stays what it is at t.
    double StillUntil(double t) const;
};
using TTovikSvgAnimTimingArray = std::vector<TTovikSvgAnimTiming>;

// The timings of every grouped animation of a set. It holds copies only, so it stays valid after
// the set is freed.
class TTovikSvgAnimTimeline {
public:
    TTovikSvgAnimTimingArray Timings;

    // The time until which nothing changes, a microsecond early so that a timer fires just before
    // the change; t itself when something changes now, +infinity when nothing will ever change.
    double StillUntil(double t) const;
};

// One animation element, parsed by TTovikSvgAnimationSet::Finish.
class TTovikSvgAnimation {
public:
    const TDOMElement* Target = nullptr; // the animated element; null until resolved
    std::string TargetId;                // the id of the href when the target is named that way
    std::string AttributeName;           // trimmed
    TTovikSvgAnimSource Source;
    TTovikSvgTransformType TransformType = sttTranslate; // animateTransform only
    TTovikSvgCalcMode CalcMode = scmLinear;
    TTovikSvgAnimValueKind ValueKind = avkNumbers;
    TTovikSvgAnimValueArray Values;
    TTovikSvgNumberArray KeyTimes;   // one per value, within 0 to 1
    TTovikSvgSplineArray KeySplines; // one per interval in spline mode
    TTovikSvgNumberArray Begins;     // seconds, ascending
    TTovikSvgNumberArray Ends;       // seconds, ascending
    double Dur = 0;                  // seconds; +infinity for indefinite
    double RepeatCount = 0;          // 0 = not given, +infinity = indefinite
    double RepeatDur = 0;            // seconds; 0 = not given, +infinity = indefinite
    bool FillFreeze = false;
    bool AdditiveSum = false;
    bool AccumulateSum = false;

    // The length of one play: the simple duration times the repeat count, cut by repeatDur.
    double ActiveDuration() const;
    // The length of the interval that starts at Begins[index]: the active duration, cut by the
    // next begin (which restarts the animation) and by the first end after the begin. 0 for an
    // index outside Begins.
    double IntervalDuration(std::size_t index) const;
    // The animation's value at the document time t; false when it contributes nothing at t. A time
    // beyond +-1e15 counts as +-1e15 and NaN as 0, here and in the timeline.
    bool Sample(double t, TTovikSvgAnimValue& value) const;
    // The value at the fraction p of the simple duration (without accumulation).
    TTovikSvgAnimValue ValueAt(double p) const;
    TTovikSvgAnimTiming Timing() const;
};

// All animations of one attribute of one element.
class TTovikSvgAnimGroup {
public:
    const TDOMElement* Node = nullptr;
    std::string AttributeName; // as written
    std::string LowerName;
    std::vector<TTovikSvgAnimation*> Animations; // not owned; by first begin time, then document order
    std::string BaseText;                        // the underlying value's text
    TTovikSvgAnimValue BaseValue;                // the underlying value parsed
    bool Active = false;                         // some animation contributed at the last evaluation
    std::string CurrentText;                     // the animated value as text
};

// Reads a colour text; false when it is not a colour.
using TTovikSvgColorParser = std::function<bool(std::string_view text, TTovikWebColor& color)>;
// The underlying (not animated) text of an attribute of an element.
using TTovikSvgUnderlyingSource = std::function<std::string(const TDOMElement* node, std::string_view attributeName)>;

// The SMIL animations of one document.
class TTovikSvgAnimationSet {
public:
    static constexpr std::size_t kMaxAnimations = 4096;
    static constexpr int32_t kNumberBudget = 1000000;

    std::vector<std::unique_ptr<TTovikSvgAnimation>> Animations; // in the order added
    std::vector<std::unique_ptr<TTovikSvgAnimGroup>> Groups;     // in the order made
    std::unordered_map<const TDOMElement*, std::vector<TTovikSvgAnimGroup*>> NodeGroupMap;
    int32_t NumberBudget = kNumberBudget;
    TTovikSvgColorParser ColorParser;
    TTovikSvgUnderlyingSource UnderlyingSource;

    // Appends an animation with a copy of source; null when the set already holds 4,096.
    TTovikSvgAnimation* Add(const TDOMElement* target, std::string_view targetId, const TTovikSvgAnimSource& source);
    // Parses every animation and builds the groups; animations that fail to parse belong to no
    // group. Either method may be empty. Calling it again rebuilds the groups from scratch.
    void Finish(TTovikSvgColorParser colorParser, TTovikSvgUnderlyingSource underlyingSource);
    // Reads the underlying values of the colour animations again (the group's base and the start
    // of a to-animation): the host's current colour may have changed since Finish. Every group is
    // inactive afterwards until the next Evaluate.
    void RefreshColorUnderlying();
    bool ParseAnimation(TTovikSvgAnimation& animation);
    bool ParseValue(const TTovikSvgAnimation& animation, std::string_view text, TTovikSvgAnimValueKind kind,
                    TTovikSvgAnimValue& value);
    // The group of the animation's target and attribute name, created on first use.
    TTovikSvgAnimGroup* GroupFor(const TTovikSvgAnimation& animation);
    // The element's groups, or null when nothing animates it.
    const std::vector<TTovikSvgAnimGroup*>* NodeGroups(const TDOMElement* node) const;
    bool Animates(const TDOMElement* node) const { return NodeGroups(node) != nullptr; }
    // The current text of the first active group of the element whose attribute name is name
    // (compared with case) and whose text is not empty.
    bool TryGetString(const TDOMElement* node, std::string_view name, std::string& value) const;
    // Writes the current text of every active group of the element with a non-empty text into map
    // under the group's lower-case name.
    void MergeInto(const TDOMElement* node, std::unordered_map<std::string, std::string>& map) const;

    // Computes every group's current text for the document time t (seconds).
    void Evaluate(double t);
    void EvaluateGroup(TTovikSvgAnimGroup& group, double t) const;
    // A timeline with the timing of every grouped animation; the caller owns it.
    std::unique_ptr<TTovikSvgAnimTimeline> CreateTimeline() const;

private:
    // The group's underlying value, for groups whose animations add to it.
    void ReadGroupBase(TTovikSvgAnimGroup& group);
    // A one-entry cache of NodeGroupMap; cleared whenever the map changes.
    mutable const TDOMElement* m_lastNode = nullptr;
    mutable const std::vector<TTovikSvgAnimGroup*>* m_lastGroups = nullptr;
    mutable bool m_lastValid = false;
};

// The bound of every SVG number, in the renderer and in animations.
inline constexpr double kTovikSvgMaxNumber = 1e15;

// NaN gives 0; everything else, the infinities included, is clamped to -1e15 ... 1e15.
template <typename TNumber>
TNumber TovikClampSvgNumber(TNumber x) {
    const auto bound = static_cast<TNumber>(kTovikSvgMaxNumber);
    return std::isnan(x) ? TNumber(0) : std::clamp(x, -bound, bound);
}

// NaN and the infinities give 0; everything else is clamped to -1e15 ... 1e15.
double Sanitize(double x);
// The length of the number that starts at the byte offset position: an optional sign, digits, an
// optional "." with digits (at least one digit in all, else 0), and an exponent only when it is
// complete ("e" or "E", an optional sign, at least one digit).
std::size_t NumberPrefixLength(std::string_view s, std::size_t position);
// value := 0 first. True when s is one number from start to end (at most 64 characters, at most 4
// characters after the "e" of an exponent); value is then the number through Sanitize.
bool ParseDecimal(std::string_view s, double& value);
// The empty unit, "%", "px", "pt", "pc", "mm", "cm", "in", "em", "rem" and "deg".
bool IsKnownUnit(std::string_view unit);
// A list of numbers separated by white space or commas, each with the same known unit; at most
// 4,096 numbers. True when at least one number was read.
bool TovikSvgParseNumbers(std::string_view s, TTovikSvgAnimValue& value);
// A SMIL clock value: "indefinite" (+infinity), a full or partial clock value (1:30, 1:00:05.5) or
// a timecount with the suffix h, min, s or ms; an optional sign. At most 10,000,000 seconds.
bool TovikSvgParseClock(std::string_view s, double& seconds);
// The items of a ";"-separated list, trimmed; empty items stay except one at the end. More than
// maxItems items give the empty list.
void SplitList(std::string_view s, TTovikSvgStringArray& items, std::size_t maxItems);
// A begin or end list: the finite clock values of the list in ascending order, at most 16. True
// when at least one remains.
bool ParseClockList(std::string_view s, TTovikSvgNumberArray& times);
// At most 9 significant digits with "." as decimal separator; magnitudes below 1e-9 give "0".
std::string FormatNumber(double x);
// Numbers as "10px 20px", colours as "rgba(255,0,0,0.5)", texts as they are.
std::string ValueToString(const TTovikSvgAnimValue& value, TTovikSvgAnimValueKind kind);
// fill, stroke, stop-color, color, flood-color and lighting-color (name in lower case).
bool IsColorAttribute(std::string_view name);
// The Euclidean distance of two values (of the first number only when rotateOnly; of the red, green
// and blue bytes for colours; 0 for texts).
double Distance(const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b, TTovikSvgAnimValueKind kind, bool rotateOnly);

// The index of the last begin time not after t; -1 when t is before the first (or is NaN).
int32_t BeginIndex(const TTovikSvgNumberArray& begins, double t);
// result := b, then moved from a towards b by p (numbers present in both, colours, or texts that
// switch at p = 1).
void Lerp(TTovikSvgAnimValue& result, const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b,
          TTovikSvgAnimValueKind kind, double p);
bool ValuesEqual(const TTovikSvgAnimValue& a, const TTovikSvgAnimValue& b, TTovikSvgAnimValueKind kind);
// The y of the timing curve at x (0 below and 1 above the range; NaN gives 0).
double TovikSvgSolveSpline(const TTovikSvgSpline& spline, double x);
