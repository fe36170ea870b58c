/*
 * Formats sizes and message patterns and handles UTF-8 text at the level of code points.
 * FormatByteSize scales a size and leaves the rounding to FormatDecimals, which works on decimal
 * digits as text. NextCodePoint is the decoder under ValidUtf8 and reports a malformed byte as a
 * value above 0x10FFFF instead of failing, so a caller can go on through any input. The functions
 * keep no state between calls.
 */
#include "Core.Text.h"

#include "VantrelVersion.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

std::string ProductVersion() {
    return std::to_string(kVantrelVersion.Major) + "." + std::to_string(kVantrelVersion.Minor);
}

namespace {

struct TFoldPair {
    char32_t From;
    char32_t To;
};

// FoldCase searches this table by halving, so the pairs must stay in ascending order of From.
constexpr TFoldPair kCaseFolding[] = {
#include "Core.Text.CaseFolding.inc"
};

// value with the given number of decimals, rounded half away from zero. The fixed notation with
// sixty decimals is exact for every value FormatByteSize makes (at most 2^64 divided by powers of
// two), so the rounding looks at the true digits.
std::string FormatDecimals(double value, int decimals) {
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 60);
    std::string digits(buffer, error == std::errc() ? end : buffer);
    const size_t point = digits.find('.');
    // The first dropped digit alone decides: '5' or more rounds up.
    const bool roundUp = digits.at(point + 1 + static_cast<size_t>(decimals)) >= '5';
    digits.resize(point + 1 + static_cast<size_t>(decimals));
    if (roundUp) {
        size_t i = digits.size();
        // The carry runs leftwards over the point, turning each 9 into 0: "9.99" becomes "0.00"
        // and then gets a leading 1, "10.00".
        for (;;) {
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                break;
            }
            --i;
            if (digits[i] == '.')
                continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
        }
    }
    // Without decimals the text still ends in the point, which goes here.
    if (decimals == 0)
        digits.pop_back();
    return digits;
}

std::string_view UnitAt(std::span<const std::string_view> units, size_t index) {
    if (index >= units.size())
        throw std::out_of_range("FormatByteSize: no unit name at index " + std::to_string(index));
    return units[index];
}

} // namespace

std::string FormatByteSize(uint64_t size, std::span<const std::string_view> units, std::string_view decimalSeparator) {
    if (size <= 1023)
        return std::to_string(size) + " " + std::string(UnitAt(units, 0));
    double value = static_cast<double>(size) / 1024;
    size_t index = 1;
    // The step to the next unit comes at 1000, not 1024, which keeps the whole part to three
    // digits before rounding: 1024000 bytes are 1000 at index 1, so they become 0.9765625 at index
    // 2 and print as "0.98". The last unit takes any larger value.
    while (value >= 1000 && index + 1 < units.size()) {
        value /= 1024;
        ++index;
    }
    // The choice is made before rounding, so 10235 bytes, 9.9951 at index 1, keep two decimals and
    // print as "10.00".
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    std::string number = FormatDecimals(value, decimals);
    if (const size_t point = number.find('.'); point != std::string::npos)
        number.replace(point, 1, decimalSeparator);
    return number + " " + std::string(UnitAt(units, index));
}

std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string result;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char kind = pattern[i + 1];
            if (kind == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (kind == 's' || kind == 'd') {
                // "%s" and "%d" both take the next argument as text. A placeholder without one
                // yields nothing, surplus arguments are ignored, and a "%" inside an argument is
                // not expanded.
                if (next != args.end())
                    result += *next++;
                ++i;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

// The caller must pass at below text.size(). It moves forward by at least one byte, so loops over
// a text end.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    auto invalid = [&]() {
        ++at;
        // Each malformed byte gets its own value outside Unicode, 0xFF for instance 0x1100FF, so
        // different bad bytes stay distinct.
        return static_cast<char32_t>(0x110000 + lead);
    };
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Sequence length, payload bits of the lead byte, and the smallest code point that needs it.
    size_t length;
    char32_t c;
    char32_t minimum;
    // 0xC0 and 0xC1 could only start overlong forms, and a lone continuation byte starts nothing,
    // so these go to the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return invalid();
    }
    if (text.size() - at < length)
        return invalid();
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return invalid();
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past Unicode.
    // Since at has not moved yet, only the lead byte is skipped and the next call looks at the
    // following byte afresh.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return invalid();
    at += length;
    return c;
}

std::string ValidUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        // Each malformed byte becomes one U+FFFD, so a sequence cut off after E2 82 gives two of
        // them.
        if (NextCodePoint(text, at) > 0x10FFFF)
            result += "\xEF\xBF\xBD";
        else
            result.append(text.substr(start, at - start));
    }
    return result;
}

char32_t FoldCase(char32_t c) {
    const auto found = std::lower_bound(std::begin(kCaseFolding), std::end(kCaseFolding), c,
                                        [](const TFoldPair& pair, char32_t value) { return pair.From < value; });
    // The search stops at the first From not below c, which may belong to another character;
    // without an exact hit c comes back unchanged.
    return found != std::end(kCaseFolding) && found->From == c ? found->To : c;
}

char AsciiLower(char c) {
    // Bytes from 0x80 up are left alone, so UTF-8 sequences survive, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}
