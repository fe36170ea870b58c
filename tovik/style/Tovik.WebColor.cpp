/*
 * Turns colour texts, HSL values and pairs of colours into red, green, blue and alpha. A text is
 * trimmed, compared with the current-colour keyword, then tried as hexadecimal digits and last as
 * a name; a name is only a key to a hexadecimal text, which goes through the same digit parser.
 * The name table is constant and must stay sorted, because the lookup is a binary search. HSL
 * conversion and blending work in float and bring NaN and out-of-range input into range before
 * calculating.
 */
#include "Tovik.WebColor.h"

#include "Tovik.Types.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cmath>

namespace {

struct TNamedColorRow {
    std::string_view Name;
    // Without "#", which the digit parser does not need. Six digits give an opaque colour; the
    // eight of "transparent" set alpha to 0.
    std::string_view Hex;
};

// The named colours of CSS Color Level 4 and "transparent", as hexadecimal texts, in byte order of
// their names: a name is found by binary search in the constant table, which nothing has to build.
constexpr TNamedColorRow kNamedColors[] = {
    {"aliceblue", "f0f8ff"},
    {"antiquewhite", "faebd7"},
    {"aqua", "00ffff"},
    {"aquamarine", "7fffd4"},
    {"azure", "f0ffff"},
    {"beige", "f5f5dc"},
    {"bisque", "ffe4c4"},
    {"black", "000000"},
    {"blanchedalmond", "ffebcd"},
    {"blue", "0000ff"},
    {"blueviolet", "8a2be2"},
    {"brown", "a52a2a"},
    {"burlywood", "deb887"},
    {"cadetblue", "5f9ea0"},
    {"chartreuse", "7fff00"},
    {"chocolate", "d2691e"},
    {"coral", "ff7f50"},
    {"cornflowerblue", "6495ed"},
    {"cornsilk", "fff8dc"},
    {"crimson", "dc143c"},
    {"cyan", "00ffff"},
    {"darkblue", "00008b"},
    {"darkcyan", "008b8b"},
    {"darkgoldenrod", "b8860b"},
    {"darkgray", "a9a9a9"},
    {"darkgreen", "006400"},
    {"darkgrey", "a9a9a9"},
    {"darkkhaki", "bdb76b"},
    {"darkmagenta", "8b008b"},
    {"darkolivegreen", "556b2f"},
    {"darkorange", "ff8c00"},
    {"darkorchid", "9932cc"},
    {"darkred", "8b0000"},
    {"darksalmon", "e9967a"},
    {"darkseagreen", "8fbc8f"},
    {"darkslateblue", "483d8b"},
    {"darkslategray", "2f4f4f"},
    {"darkslategrey", "2f4f4f"},
    {"darkturquoise", "00ced1"},
    {"darkviolet", "9400d3"},
    {"deeppink", "ff1493"},
    {"deepskyblue", "00bfff"},
    {"dimgray", "696969"},
    {"dimgrey", "696969"},
    {"dodgerblue", "1e90ff"},
    {"firebrick", "b22222"},
    {"floralwhite", "fffaf0"},
    {"forestgreen", "228b22"},
    {"fuchsia", "ff00ff"},
    {"gainsboro", "dcdcdc"},
    {"ghostwhite", "f8f8ff"},
    {"gold", "ffd700"},
    {"goldenrod", "daa520"},
    {"gray", "808080"},
    {"green", "008000"},
    {"greenyellow", "adff2f"},
    {"grey", "808080"},
    {"honeydew", "f0fff0"},
    {"hotpink", "ff69b4"},
    {"indianred", "cd5c5c"},
    {"indigo", "4b0082"},
    {"ivory", "fffff0"},
    {"khaki", "f0e68c"},
    {"lavender", "e6e6fa"},
    {"lavenderblush", "fff0f5"},
    {"lawngreen", "7cfc00"},
    {"lemonchiffon", "fffacd"},
    {"lightblue", "add8e6"},
    {"lightcoral", "f08080"},
    {"lightcyan", "e0ffff"},
    {"lightgoldenrodyellow", "fafad2"},
    {"lightgray", "d3d3d3"},
    {"lightgreen", "90ee90"},
    {"lightgrey", "d3d3d3"},
    {"lightpink", "ffb6c1"},
    {"lightsalmon", "ffa07a"},
    {"lightseagreen", "20b2aa"},
    {"lightskyblue", "87cefa"},
    {"lightslategray", "778899"},
    {"lightslategrey", "778899"},
    {"lightsteelblue", "b0c4de"},
    {"lightyellow", "ffffe0"},
    {"lime", "00ff00"},
    {"limegreen", "32cd32"},
    {"linen", "faf0e6"},
    {"magenta", "ff00ff"},
    {"maroon", "800000"},
    {"mediumaquamarine", "66cdaa"},
    {"mediumblue", "0000cd"},
    {"mediumorchid", "ba55d3"},
    {"mediumpurple", "9370db"},
    {"mediumseagreen", "3cb371"},
    {"mediumslateblue", "7b68ee"},
    {"mediumspringgreen", "00fa9a"},
    {"mediumturquoise", "48d1cc"},
    {"mediumvioletred", "c71585"},
    {"midnightblue", "191970"},
    {"mintcream", "f5fffa"},
    {"mistyrose", "ffe4e1"},
    {"moccasin", "ffe4b5"},
    {"navajowhite", "ffdead"},
    {"navy", "000080"},
    {"oldlace", "fdf5e6"},
    {"olive", "808000"},
    {"olivedrab", "6b8e23"},
    {"orange", "ffa500"},
    {"orangered", "ff4500"},
    {"orchid", "da70d6"},
    {"palegoldenrod", "eee8aa"},
    {"palegreen", "98fb98"},
    {"paleturquoise", "afeeee"},
    {"palevioletred", "db7093"},
    {"papayawhip", "ffefd5"},
    {"peachpuff", "ffdab9"},
    {"peru", "cd853f"},
    {"pink", "ffc0cb"},
    {"plum", "dda0dd"},
    {"powderblue", "b0e0e6"},
    {"purple", "800080"},
    {"rebeccapurple", "663399"},
    {"red", "ff0000"},
    {"rosybrown", "bc8f8f"},
    {"royalblue", "4169e1"},
    {"saddlebrown", "8b4513"},
    {"salmon", "fa8072"},
    {"sandybrown", "f4a460"},
    {"seagreen", "2e8b57"},
    {"seashell", "fff5ee"},
    {"sienna", "a0522d"},
    {"silver", "c0c0c0"},
    {"skyblue", "87ceeb"},
    {"slateblue", "6a5acd"},
    {"slategray", "708090"},
    {"slategrey", "708090"},
    {"snow", "fffafa"},
    {"springgreen", "00ff7f"},
    {"steelblue", "4682b4"},
    {"tan", "d2b48c"},
    {"teal", "008080"},
    {"thistle", "d8bfd8"},
    {"tomato", "ff6347"},
    {"transparent", "00000000"},
    {"turquoise", "40e0d0"},
    {"violet", "ee82ee"},
    {"wheat", "f5deb3"},
    {"white", "ffffff"},
    {"whitesmoke", "f5f5f5"},
    {"yellow", "ffff00"},
    {"yellowgreen", "9acd32"},
};

// The longest name of the table ("lightgoldenrodyellow"); longer texts are never colour names.
constexpr std::size_t kMaxNameLength = 20;

// The binary search in TovikParseNamedColor relies on this order; a row added in the wrong place
// stops the build instead of making some names impossible to find.
static_assert(std::ranges::is_sorted(kNamedColors, {}, &TNamedColorRow::Name));

// x reduced into [0, period) by floor division.
float Reduce(float x, float period) {
    float result = x - std::floor(x / period) * period;
    // Rounding in x / period can lift the quotient to the next whole number, which leaves a result
    // just below 0.
    if (result < 0)
        result += period;
    return result;
}

// value / 100 clamped to [0, 1]; NaN gives 0.
float UnitFraction(float percent) {
    // NaN needs its own test because std::clamp would return it unchanged; infinities clamp to 0
    // or 1 like other values.
    const float fraction = percent / 100;
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0f, 1.0f);
}

} // namespace

std::string TTovikWebColor::ToString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : {Red, Green, Blue, Alpha}) {
        // The high half of the byte comes first: 0x1F gives "1" and then "F".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    if (Alpha == 0)
        text.resize(6);
    return text;
}

bool TovikParseHashColorString(std::string_view text, TTovikWebColor& color) {
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '#')
        digits.remove_prefix(1);
    const std::size_t count = digits.size();
    // These four lengths stand for three or four channels of one or two digits each, so the loop
    // below writes at most four entries of bytes.
    if (count != 3 && count != 4 && count != 6 && count != 8)
        return false;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return TovikDigitValue(c, 16) >= 0; }))
        return false;
    // Alpha starts at 255, so the forms with 3 and 6 digits, which never reach the fourth entry,
    // are opaque.
    uint8_t bytes[4] = {0, 0, 0, 255};
    const std::size_t width = count <= 4 ? 1 : 2;
    for (std::size_t i = 0; i * width < count; ++i) {
        const int32_t high = TovikDigitValue(digits[i * width], 16);
        // With width 1 this is the same digit as high, so a single digit is doubled: "f80" gives
        // 255, 136 and 0. TovikLegacyColor differs, as it puts a 0 before each digit.
        const int32_t low = TovikDigitValue(digits[i * width + width - 1], 16);
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    color = TTovikWebColor::Create(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

bool TovikParseNamedColor(std::string_view text, TTovikWebColor& color) {
    // Set before the lookup, so a failed call leaves color transparent and does not keep the
    // caller's value.
    color = TTovikWebColor::Transparent();
    // Also protects the fixed buffer below, which has room for exactly this many bytes. A longer
    // name added to the table needs a larger kMaxNameLength, or it is never found.
    if (text.size() > kMaxNameLength)
        return false;
    char lower[kMaxNameLength];
    std::transform(text.begin(), text.end(), lower, [](char c) { return static_cast<char>(TovikToLower(c)); });
    // The length is passed explicitly because the buffer has no terminating zero.
    const std::string_view name(lower, text.size());
    const auto found = std::ranges::lower_bound(kNamedColors, name, {}, &TNamedColorRow::Name);
    // lower_bound gives the first name that is not less than the text, which may be a different
    // one: "blu" lands on "blue". A text that sorts after the last name gives the end of the
    // table, which must not be read.
    if (found == std::end(kNamedColors) || found->Name != name)
        return false;
    return TovikParseHashColorString(found->Hex, color);
}

bool TovikParseColorString(std::string_view text, TTovikWebColor& color) {
    const std::string_view trimmed = TovikTrim(text, kTovikWhiteSpace);
    // A blank text returns here with color untouched, whereas other text that fails ends up
    // transparent through TovikParseNamedColor.
    if (trimmed.empty())
        return false;
    // The keyword is not in the name table, so it has to be recognised before the two parsers run.
    if (TovikStrEqualNoCase(trimmed, "currentcolor")) {
        color = TTovikWebColor::CurrentColor();
        return true;
    }
    // The name parser overwrites color at once, so it runs only after the digit parser has refused
    // the text. Digits are accepted without "#" here too: "fff" is white.
    return TovikParseHashColorString(trimmed, color) || TovikParseNamedColor(trimmed, color);
}

void TovikHslToRgb(float hue, float saturation, float lightness, float& red, float& green, float& blue) {
    // An infinite hue would turn into NaN in Reduce, and a float beyond this size is too coarse to
    // hold a meaningful angle; both count as 0.
    if (std::isnan(hue) || std::fabs(hue) > 1e9f)
        hue = 0;
    // Whole turns drop out: -90 and 630 both become 270.
    hue = Reduce(hue, 360);
    const float s = UnitFraction(saturation);
    const float l = UnitFraction(lightness);
    // The farthest a channel may lie from the lightness. Taking the smaller of l and 1 - l keeps l
    // - a and l + a within [0, 1].
    const float a = s * std::min(l, 1 - l);
    // Hue 120, saturation 100 and lightness 50 give l = 0.5 and a = 0.5. For red k is 4 and the
    // inner minimum 1, so the result is 0; for green k is 0, the minimum -3 is raised to -1, and
    // the result is 1; for blue k is 8 and the result is 0.
    const auto channel = [&](float n) {
        const float k = Reduce(n + hue / 30, 12);
        return l - a * std::max(-1.0f, std::min({k - 3, 9 - k, 1.0f}));
    };
    // The offsets 0, 8 and 4 place the channels a third of the 12-step circle apart. The results
    // are fractions from 0 to 1, not bytes.
    red = channel(0);
    green = channel(8);
    blue = channel(4);
}

TTovikWebColor TovikColorBlend(const TTovikWebColor& from, const TTovikWebColor& to, float factor) {
    // With factor held in [0, 1] each mixed value lies between its two inputs, so it fits the cast
    // to a byte. NaN gives from unchanged.
    factor = std::isnan(factor) ? 0 : std::clamp(factor, 0.0f, 1.0f);
    const auto mix = [factor](uint8_t a, uint8_t b) {
        // Going from 100 to 200 with factor 0.25 gives 100 * 0.25 + 100 = 125. The difference is
        // signed, so a falling channel works the same way.
        return static_cast<uint8_t>(TovikRound((static_cast<float>(b) - static_cast<float>(a)) * factor + a));
    };
    // Alpha is mixed like the other channels and does not weight them, so blending towards a
    // transparent colour also moves red, green and blue towards that colour's own values.
    return TTovikWebColor::Create(mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue),
                                  mix(from.Alpha, to.Alpha));
}
