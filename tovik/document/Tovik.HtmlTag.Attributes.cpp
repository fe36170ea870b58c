// The presentational-attribute helpers of the HTML element: the strict number readers and the
// mappings of attribute texts to declarations of the element's own style.
#include "Tovik.HtmlTag.h"

#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <charconv>
#include <string>

namespace {

// Adds a value text for the property as a declaration of the block would; never important.
void AddValue(TTovikStyle& style, int32_t property, std::string_view value) {
    style.AddProperty(property, value, "", false);
}

// "12px", or "12%" for a percentage, in the shortest form std::to_chars gives (never through the C
// locale, which GTK sets).
std::string DimensionText(float value, bool isPercent) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr) + (isPercent ? "%" : "px");
}

} // namespace

bool ParseNonNegativeInteger(std::string_view text, int32_t& value) {
    const std::string_view digits = TovikExtractInteger(TovikTrim(text, kTovikWhiteSpace));
    if (digits.empty())
        return false;
    int32_t parsed = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

bool ParseDimensionValue(std::string_view text, float& value, bool& isPercent) {
    std::string_view trimmed = TovikTrim(text, kTovikWhiteSpace);
    if (trimmed.empty())
        return false;
    isPercent = trimmed.back() == '%';
    if (isPercent)
        trimmed.remove_suffix(1);
    const std::string_view number = TovikExtractFloat(trimmed);
    if (number.empty())
        return false;
    // The whole run must be one number: "1.2.3" and "." are refused.
    float parsed = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() || parsed < 0)
        return false;
    value = parsed;
    return true;
}

bool ParseNonZeroDimensionValue(std::string_view text, float& value, bool& isPercent) {
    return ParseDimensionValue(text, value, isPercent) && value != 0;
}

void TTovikHtmlTag::MapToPixelLengthProperty(int32_t property, std::string_view text) {
    int32_t value = 0;
    if (ParseNonNegativeInteger(text, value))
        AddValue(OwnStyle, property, std::to_string(value) + "px");
}

void TTovikHtmlTag::MapToPixelLengthPropertyWithDefault(int32_t property, std::string_view text, int32_t defaultValue) {
    int32_t value = defaultValue;
    ParseNonNegativeInteger(text, value);
    AddValue(OwnStyle, property, std::to_string(value) + "px");
}

void TTovikHtmlTag::MapToDimensionProperty(int32_t property, std::string_view text) {
    float value = 0;
    bool isPercent = false;
    if (ParseDimensionValue(text, value, isPercent))
        AddValue(OwnStyle, property, DimensionText(value, isPercent));
}

void TTovikHtmlTag::MapToDimensionPropertyIgnoreZero(int32_t property, std::string_view text) {
    float value = 0;
    bool isPercent = false;
    if (ParseNonZeroDimensionValue(text, value, isPercent))
        AddValue(OwnStyle, property, DimensionText(value, isPercent));
}

void TTovikHtmlTag::MapAlignToTextAlign(std::string_view text) {
    for (const std::string_view keyword : {"center", "left", "right"})
        if (TovikEqualI(text, keyword)) {
            AddValue(OwnStyle, tsid_text_align, "-webkit-" + std::string(keyword));
            return;
        }
    AddValue(OwnStyle, tsid_text_align, text);
}
