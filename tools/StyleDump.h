// The stored values of a declaration block as canonical text, one "name: value" entry per property
// in the order the block stored them (cascade order, then id). Shared by the developer tool
// tovik-style-dump and the declaration tests, so that both show a block alike.
//
// Values: inherit; an integer; a length as 10px, 50%, 3 (a plain number), kw(2) (keyword 2),
// calc(10px + 50%) or min(...)/max(...)/clamp(...) with one "Ppx + Q%" per argument; a float in its
// shortest form; a colour as #rrggbbaa or currentcolor; a string in double quotes; lists in
// brackets, sizes as "width height"; a token list as tokens(...) with the tokens re-serialised (as
// written when the list keeps whitespace, as a custom property does, otherwise one space apart),
// followed by " var" or " calc" when it waits for substitution or a calc context and by " @url" when
// it carries a base URL. An important value ends in " !important".
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace StyleDumpDetail {

inline std::string Number(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

inline std::string Term(float pixels, float percent) {
    return Number(pixels) + "px + " + Number(percent) + "%";
}

inline std::string Length(const TTovikCssLength& length) {
    if (length.IsPredefined())
        return "kw(" + std::to_string(length.Predef()) + ")";
    if (length.IsMath()) {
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
        unit = units[length.Units() - 1];
    }
    return Number(length.Val()) + unit;
}

inline std::string Color(const TTovikWebColor& color) {
    if (color.IsCurrentColor)
        return "currentcolor";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (const uint8_t byte : {color.Red, color.Green, color.Blue, color.Alpha}) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

template <typename TItem, typename TFormat>
std::string List(const std::vector<TItem>& items, const TFormat& format) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + format(items[i]);
    return out + "]";
}

inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

inline bool HasWhitespace(TTovikCssTokenSpan tokens) {
    return std::any_of(
        tokens.begin(), tokens.end(),
        [](const TTovikCssToken& token) {
            return token.Kind == kTovikCssWhitespace || (token.Children && HasWhitespace(*token.Children));
        });
}

} // namespace StyleDumpDetail

// One stored value as text.
inline std::string TovikStyleDumpValue(const TTovikPropertyValue& value) {
    using namespace StyleDumpDetail;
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
        out = List(value.IntVec, [](int32_t item) { return std::to_string(item); });
        break;
    case pkLength:
        out = Length(value.LengthVal);
        break;
    case pkLengthVec:
        out = List(value.LengthVec, Length);
        break;
    case pkFloat:
        out = Number(value.FloatVal);
        break;
    case pkColor:
        out = Color(value.ColorVal);
        break;
    case pkString:
        out = Quoted(value.StrVal);
        break;
    case pkStringVec:
        out = List(value.StringVec, Quoted);
        break;
    case pkSizeVec:
        out = List(value.SizeVec,
                   [](const TTovikCssSize& size) { return Length(size.Width) + " " + Length(size.Height); });
        break;
    case pkTokenVec:
        out = "tokens(" + TovikCssGetRepr(value.TokenVec, 0, -1, !HasWhitespace(value.TokenVec)) + ")";
        if (value.HasVar)
            out += " var";
        if (value.DeferredCalc)
            out += " calc";
        if (!value.StrVal.empty())
            out += " @" + value.StrVal;
        break;
    }
    if (value.Important)
        out += " !important";
    return out;
}

// Every stored value of the block as "name: value", in the order the block stored them, joined by
// separator.
inline std::string TovikStyleDump(const TTovikStyle& style, std::string_view separator = "; ") {
    std::vector<std::pair<const TTovikPropertyValue*, int32_t>> entries;
    for (const auto& [id, value] : style.Properties)
        entries.emplace_back(&value, id);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->Order != b.first->Order ? a.first->Order < b.first->Order : a.second < b.second;
    });
    std::string out;
    for (const auto& [value, id] : entries) {
        if (!out.empty())
            out += separator;
        out += TovikStr(id) + ": " + TovikStyleDumpValue(*value);
    }
    return out;
}
