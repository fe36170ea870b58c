/*
 * Turns the stored values of a style block into text, built up in layers. TovikStyleDump collects
 * and sorts the entries and hands each value to TovikStyleDumpValue, which picks a format by the
 * value's kind and leaves lengths and colours to their own functions. Those work on plain numbers
 * and keyword lists and keep no state between calls, so equal values give equal text.
 */
#include "StyleDump.h"

#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Without a precision, std::to_chars writes the shortest digits that read back as the same float,
// whatever the locale. It adds no terminating zero, so the returned end pointer marks the string's
// length.
std::string Number(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string Term(float pixels, float percent) {
    return Number(pixels) + "px + " + Number(percent) + "%";
}

} // namespace

std::string TovikStyleDumpLength(const TTovikCssLength& length) {
    if (length.IsPredefined())
        return "kw(" + std::to_string(length.Predef()) + ")";
    if (length.IsMath()) {
        // Indexed by MathKind(), so the order here must follow that enumeration's values, with 1
        // for min.
        static constexpr const char* kNames[] = {"", "min", "max", "clamp"};
        std::string out = kNames[length.MathKind()];
        for (int32_t i = 0; i < length.MathArgCount(); ++i)
            out += (i == 0 ? "(" : ", ") + Term(length.MathPixels(i), length.MathPercent(i));
        return out + ")";
    }
    if (length.IsCalc())
        return "calc(" + Term(length.Val(), length.CalcPercentCoeff()) + ")";
    std::string unit;
    if (length.Units() != cssUnitsNone) {
        std::vector<std::string> units;
        TovikSplitString(kTovikCssUnitKeywords, units, ";", "", "");
        // Unit value 1 is the first keyword of the list, as cssUnitsNone has no entry there.
        unit = units[length.Units() - 1];
    }
    return Number(length.Val()) + unit;
}

std::string TovikStyleDumpColor(const TTovikWebColor& color) {
    if (color.IsCurrentColor)
        return "currentcolor";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    // Each byte gives its high, then its low four bits: 200 is 12 and 8, so "c8".
    for (const uint8_t byte : {color.Red, color.Green, color.Blue, color.Alpha}) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

namespace {

template <typename TItem, typename TFormat>
std::string List(const std::vector<TItem>& items, const TFormat& format) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + format(items[i]);
    return out + "]";
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Looks into the children of functions and blocks too, and stops at the first whitespace token
// found.
bool HasWhitespace(TTovikCssTokenSpan tokens) {
    return std::any_of(
        tokens.begin(), tokens.end(),
        [](const TTovikCssToken& token) {
            return token.Kind == kTovikCssWhitespace || (token.Children && HasWhitespace(*token.Children));
        });
}

} // namespace

std::string TovikStyleDumpValue(const TTovikPropertyValue& value) {
    std::string out;
    switch (value.Kind) {
    case pkInvalid:
        out = "invalid";
        break;
    case pkInherit:
        out = "inherit";
        break;
    case pkInt:
        out = std::to_string(value.IntVal);
        break;
    case pkIntVec:
        out = List(value.IntVec(), [](int32_t item) { return std::to_string(item); });
        break;
    case pkLength:
        out = TovikStyleDumpLength(value.LengthVal);
        break;
    case pkLengthVec:
        out = List(value.LengthVec(), TovikStyleDumpLength);
        break;
    case pkFloat:
        out = Number(value.FloatVal);
        break;
    case pkColor:
        out = TovikStyleDumpColor(value.ColorVal);
        break;
    case pkString:
        out = Quoted(value.StrVal);
        break;
    case pkStringVec:
        out = List(value.StringVec(), Quoted);
        break;
    case pkSizeVec:
        out = List(value.SizeVec(), [](const TTovikCssSize& size) {
            return TovikStyleDumpLength(size.Width) + " " + TovikStyleDumpLength(size.Height);
        });
        break;
    case pkTokenVec:
        // A single whitespace token at any depth turns off the added spaces for the whole list.
        out = "tokens(" + TovikCssGetRepr(value.TokenVec(), 0, -1, !HasWhitespace(value.TokenVec())) + ")";
        if (value.HasVar)
            out += " var";
        if (value.DeferredCalc)
            out += " calc";
        if (!value.StrVal.empty())
            out += " @" + value.StrVal;
        break;
    }
    // Stands after the switch so that it applies to every kind, "inherit !important" included.
    if (value.Important)
        out += " !important";
    return out;
}

std::string TovikStyleDump(const TTovikStyle& style, std::string_view separator) {
    // Each value with the order the block gave it (a value it refers to has another in its own
    // block), then its id.
    std::vector<std::tuple<int32_t, int32_t, const TTovikPropertyValue*>> entries;
    // The pointers outlive the callback, so they must refer to values held by the style, which
    // must not change until the text is built.
    style.ForEachProperty(
        [&](int32_t id, const TTovikPropertyValue& value) { entries.emplace_back(style.OrderOf(id), id, &value); });
    // Entries with order and id (2, 7), (1, 9), (1, 4) come out as 4, 9, 7. The pointer is not
    // compared, so addresses never affect the output.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    });
    std::string out;
    for (const auto& [order, id, value] : entries) {
        // Empty only before the first entry, since each one adds at least ": ".
        if (!out.empty())
            out += separator;
        out += TovikStr(id) + ": " + TovikStyleDumpValue(*value);
    }
    return out;
}
