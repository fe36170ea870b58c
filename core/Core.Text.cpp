#include "Core.Text.h"

#include "VantrelVersion.h"

#include <charconv>
#include <stdexcept>

std::string ProductVersion() {
    return std::to_string(kVantrelVersion.Major) + "." + std::to_string(kVantrelVersion.Minor);
}

namespace {

// value with the given number of decimals, rounded half away from zero. The fixed notation with
// sixty decimals is exact for every value FormatByteSize makes (at most 2^64 divided by powers of
// two), so the rounding looks at the true digits.
std::string FormatDecimals(double value, int decimals) {
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 60);
    std::string digits(buffer, error == std::errc() ? end : buffer);
    const size_t point = digits.find('.');
    const bool roundUp = digits.at(point + 1 + static_cast<size_t>(decimals)) >= '5';
    digits.resize(point + 1 + static_cast<size_t>(decimals));
    if (roundUp) {
        size_t i = digits.size();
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
    while (value >= 1000 && index + 1 < units.size()) {
        value /= 1024;
        ++index;
    }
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
