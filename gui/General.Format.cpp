/*
 * Fills a pattern with typed arguments. Format builds a short-lived TFormatter; its Run copies the
 * plain text and, at a percent sign, hands over to Specifier, which reads index, width and
 * precision and lets Convert produce the text. Finite floating-point values become a TDecimal in
 * ToDecimal, are rounded on their decimal digits by RoundDigits and laid out by FixedText,
 * ScientificText or GeneralText. The reading methods share m_pos, m_argPos and m_index, so a
 * specifier has to be read from left to right, with "*" arguments taken before the value. A
 * mismatch throws EConvertError.
 */
#include "General.Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

TFormatSettings& DefaultFormatSettings() {
    // Built on the first call. The caller gets the shared object itself, so a change shows in
    // later Format calls that pass no settings.
    static TFormatSettings g_defaultFormatSettings;
    return g_defaultFormatSettings;
}

namespace {

// A finite number as decimal digits: the value is 0.Digits x 10^Exponent, Digits has no leading or
// trailing zeros and is empty for zero.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    // The place of the decimal point, counted from the front of Digits: 1234.5 is "12345" with 4,
    // and 0.05 is "5" with -1.
    int Exponent = 0;
};

void StripTrailingZeros(TDecimal& number) {
    while (!number.Digits.empty() && number.Digits.back() == '0')
        number.Digits.pop_back();
}

// 15 significant digits, the precision a double holds for certain; whole numbers below 2^64 keep
// all their digits so that counts print exactly.
TDecimal ToDecimal(double value) {
    TDecimal number;
    number.Negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0)
        return number;
    char buffer[64];
    if (magnitude < 18446744073709551616.0 && magnitude == std::trunc(magnitude)) {
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude, std::chars_format::fixed, 0);
        number.Digits.assign(buffer, result.ptr);
        // Taken before the zeros are stripped: 1500 has four digits, so it ends as "15" with
        // exponent 4.
        number.Exponent = static_cast<int>(number.Digits.size());
    } else {
        // "d.dddddddddddddde+XX"
        const auto result =
            std::to_chars(buffer, buffer + sizeof(buffer), magnitude, std::chars_format::scientific, 14);
        const std::string_view text(buffer, result.ptr);
        const size_t e = text.find('e');
        number.Digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
        int exponent = 0;
        const char* first = text.data() + e + 1;
        if (*first == '+')
            ++first;
        std::from_chars(first, text.data() + text.size(), exponent);
        // One more because the point moves in front of the first digit: 0.05 is written as
        // 5.00000000000000e-02 and gets exponent -1.
        number.Exponent = exponent + 1;
    }
    StripTrailingZeros(number);
    return number;
}

// Keeps count significant digits (none when count is 0 or less), rounding half away from zero.
void RoundDigits(TDecimal& number, int count) {
    // The value is below a tenth of the last place kept and rounds to zero: 0.004 with one decimal
    // is "4" with exponent -2, so count is -1.
    if (count < 0) {
        number.Digits.clear();
        return;
    }
    if (static_cast<int>(number.Digits.size()) <= count)
        return;
    const bool up = number.Digits[static_cast<size_t>(count)] >= '5';
    number.Digits.resize(static_cast<size_t>(count));
    if (up) {
        int i = count - 1;
        // Nines turn to zeros while the carry moves left. 9.96 with one decimal keeps "99", which
        // becomes "00" and then "100" with exponent 2, that is 10.
        while (i >= 0 && number.Digits[static_cast<size_t>(i)] == '9')
            number.Digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            number.Digits.insert(number.Digits.begin(), '1');
            ++number.Exponent;
        } else {
            ++number.Digits[static_cast<size_t>(i)];
        }
    }
    StripTrailingZeros(number);
}

// Positions outside Digits read as zero, which supplies both the zeros between the point and a
// small fraction and the trailing zeros that were stripped.
char DigitAt(const TDecimal& number, int position) {
    return position >= 0 && position < static_cast<int>(number.Digits.size())
               ? number.Digits[static_cast<size_t>(position)]
               : '0';
}

std::string SignOf(const TDecimal& number) {
    return number.Negative && !number.Digits.empty() ? "-" : "";
}

// The whole part with groups of three digits separated by thousands (when not empty).
std::string WholeDigits(const TDecimal& number, std::string_view thousands) {
    const int count = std::max(number.Exponent, 1);
    std::string result;
    for (int i = 0; i < count; ++i) {
        // A separator goes before a digit when the digits still to come, itself included, are a
        // multiple of three: 1234567 gets one at i = 1 and i = 4.
        if (i > 0 && (count - i) % 3 == 0)
            result += thousands;
        result += DigitAt(number, number.Exponent - count + i);
    }
    return result;
}

std::string FixedText(TDecimal number, int decimals, std::string_view thousands, const TFormatSettings& settings) {
    // Rounding comes before the whole part is written because a carry can lengthen it. 1234.567
    // with two decimals keeps 4 + 2 digits and gives 1234.57.
    RoundDigits(number, number.Exponent + decimals);
    std::string result = SignOf(number) + WholeDigits(number, thousands);
    if (decimals > 0) {
        result += settings.DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            result += DigitAt(number, number.Exponent + i);
    }
    return result;
}

std::string ExponentText(int exponent) {
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return std::string("E") + (exponent < 0 ? "-" : "+") + digits;
}

// Scientific notation with exactly `significant` digits, or with trailing zeros removed.
std::string ScientificText(const TDecimal& number, int significant, bool trimZeros, const TFormatSettings& settings) {
    const int count = trimZeros ? std::max<int>(static_cast<int>(number.Digits.size()), 1) : significant;
    std::string result = SignOf(number) + DigitAt(number, 0);
    if (count > 1) {
        result += settings.DecimalSeparator;
        for (int i = 1; i < count; ++i)
            result += DigitAt(number, i);
    }
    // One digit stands before the point here, so the exponent is one less than in TDecimal; zero
    // is shown with exponent 0 instead of -1.
    return result + ExponentText(number.Digits.empty() ? 0 : number.Exponent - 1);
}

std::string GeneralText(TDecimal number, int significant, const TFormatSettings& settings) {
    RoundDigits(number, significant);
    if (number.Digits.empty())
        return "0";
    // With three digits 123456 has exponent 6 and becomes 1.23E+005. On the small side 0.00001 has
    // exponent -4 and stays fixed, while 0.000001 becomes 1E-006.
    if (number.Exponent > significant || number.Exponent < -4)
        return ScientificText(number, significant, true, settings);
    // The digits right of the point: 12.5 gives 3 - 2 = 1, and 1200 gives 2 - 4, raised to 0.
    const int decimals = std::max(static_cast<int>(number.Digits.size()) - number.Exponent, 0);
    return FixedText(number, decimals, "", settings);
}

// The text of a floating-point conversion, or an empty optional for a number that is not finite.
std::optional<std::string> NonFiniteText(double value) {
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "+Inf";
    return std::nullopt;
}

// Zeros after the sign until there are at least least digits.
void PadWithZeros(std::string& digits, int64_t least) {
    const bool negative = digits.starts_with('-');
    const int64_t count = static_cast<int64_t>(digits.size()) - (negative ? 1 : 0);
    if (least > count)
        digits.insert(negative ? 1 : 0, static_cast<size_t>(least - count), '0');
}

std::string HexDigits(uint64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, 16);
    std::string digits(buffer, result.ptr);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    return digits;
}

// Works on one pattern and holds only views and a reference, so pattern, arguments and settings
// must outlive it.
class TFormatter {
public:
    TFormatter(std::string_view fmt, std::span<const TFormatArg> args, const TFormatSettings& settings)
        : m_fmt(fmt), m_args(args), m_settings(settings) {}

    std::string Run() {
        std::string result;
        size_t pos = 0;
        while (pos < m_fmt.size()) {
            const size_t percent = m_fmt.find('%', pos);
            // Without a further percent sign the length is huge, and substr cuts it to the rest of
            // the pattern.
            result += m_fmt.substr(pos, percent - pos);
            if (percent == std::string_view::npos)
                break;
            m_pos = percent + 1;
            if (m_pos < m_fmt.size() && m_fmt[m_pos] == '%') {
                result += '%';
                pos = m_pos + 1;
                continue;
            }
            result += Specifier();
            pos = m_pos;
        }
        return result;
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError("Format '" + std::string(m_fmt) + "' invalid or incompatible with argument");
    }

    const TFormatArg& Arg(int64_t index) const {
        if (index < 0 || static_cast<uint64_t>(index) >= m_args.size())
            throw EConvertError("No argument for format '" + std::string(m_fmt) + "'");
        return m_args[static_cast<size_t>(index)];
    }

    // Reading through here makes a specifier that stops early, such as "%5", raise an error
    // instead of running past the end.
    char Current() const {
        if (m_pos >= m_fmt.size())
            Invalid();
        return m_fmt[m_pos];
    }

    // The argument that a conversion or a "*" takes: the one named by "N:" (and the next one after
    // that), else the next in turn.
    const TFormatArg& TakeArg() {
        // Moving m_index keeps one specifier in step: "%1:*d" takes its width from argument 1 and
        // its value from 2, and the next plain specifier takes 3.
        const int64_t index = m_index >= 0 ? m_index++ : m_argPos;
        m_argPos = index + 1;
        return Arg(index);
    }

    // A run of digits, or "*" taking an integer argument; nothing when there is neither.
    std::optional<int64_t> ReadNumber() {
        const size_t start = m_pos;
        int64_t value = 0;
        while (Current() >= '0' && Current() <= '9') {
            value = value * 10 + (Current() - '0');
            // Tested at each digit, so value cannot overflow however long the run is.
            if (value > INT32_MAX)
                Invalid();
            ++m_pos;
        }
        if (m_pos > start)
            return value;
        if (Current() != '*')
            return std::nullopt;
        ++m_pos;
        const TFormatArg& arg = TakeArg();
        // An unsigned value above the limit becomes INT64_MAX so that the range test below rejects
        // it; a plain cast could make it negative.
        if (arg.Kind == TFormatArg::fkSigned)
            value = arg.Signed;
        else if (arg.Kind == TFormatArg::fkUnsigned)
            value = arg.Unsigned > INT32_MAX ? INT64_MAX : static_cast<int64_t>(arg.Unsigned);
        else
            Invalid();
        if (value > INT32_MAX || value < -INT32_MAX)
            Invalid();
        return value;
    }

    std::string Specifier() {
        m_index = -1;
        bool left = false;
        // This number is an index when a colon follows, else the width; "%2:8d" means argument 2
        // in width 8, read by the second ReadNumber.
        std::optional<int64_t> width = ReadNumber();
        if (Current() == ':') {
            if (!width || *width < 0)
                Invalid();
            m_index = *width;
            width.reset();
            ++m_pos;
        }
        if (Current() == '-') {
            left = true;
            ++m_pos;
        }
        if (!width)
            width = ReadNumber();
        std::optional<int64_t> precision;
        if (Current() == '.') {
            ++m_pos;
            precision = ReadNumber().value_or(0);
            if (*precision < 0)
                precision.reset();
        }
        const char conversion = Current();
        ++m_pos;
        std::string text = Convert(conversion, precision);
        // A negative width comes from "*" and asks for padding on the right: -6 pads to 6 like
        // "-6".
        if (width && *width < 0) {
            left = true;
            width = -*width;
        }
        // Width is measured in bytes, so a two-byte UTF-8 character uses up two; a longer text is
        // not cut.
        if (width && static_cast<int64_t>(text.size()) < *width) {
            const std::string padding(static_cast<size_t>(*width) - text.size(), ' ');
            text = left ? text + padding : padding + text;
        }
        return text;
    }

    std::string Convert(char conversion, std::optional<int64_t> precision) {
        switch (conversion) {
        case 'd':
        case 'D':
        case 'u':
        case 'U':
        case 'x':
        case 'X': {
            const TFormatArg& arg = TakeArg();
            const bool isSigned = arg.Kind == TFormatArg::fkSigned;
            if (!isSigned && arg.Kind != TFormatArg::fkUnsigned)
                Invalid();
            // The conversion wraps modulo 2^64: -1 prints as 18446744073709551615 with u and as
            // sixteen F with x.
            const uint64_t bits = isSigned ? static_cast<uint64_t>(arg.Signed) : arg.Unsigned;
            std::string digits;
            if (conversion == 'x' || conversion == 'X')
                digits = HexDigits(bits);
            else if ((conversion == 'd' || conversion == 'D') && isSigned)
                digits = std::to_string(arg.Signed);
            else
                digits = std::to_string(bits);
            PadWithZeros(digits, precision.value_or(0));
            return digits;
        }
        case 's':
        case 'S': {
            const TFormatArg& arg = TakeArg();
            if (arg.Kind != TFormatArg::fkText)
                Invalid();
            if (!precision || static_cast<uint64_t>(*precision) >= arg.Text.size())
                return arg.Text;
            size_t cut = static_cast<size_t>(*precision);
            // Steps back while the first byte left out continues a character, so a two-byte letter
            // with precision 1 gives an empty text.
            while (cut > 0 && (static_cast<unsigned char>(arg.Text[cut]) & 0xC0) == 0x80)
                --cut;
            return arg.Text.substr(0, cut);
        }
        case 'f':
        case 'F':
        case 'n':
        case 'N':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const TFormatArg& arg = TakeArg();
            // Integers are not converted: "%.0n" needs a double, even for a count.
            if (arg.Kind != TFormatArg::fkFloat)
                Invalid();
            if (auto text = NonFiniteText(arg.Float))
                return *text;
            const TDecimal number = ToDecimal(arg.Float);
            switch (conversion) {
            case 'f':
            case 'F':
                return FixedText(number, static_cast<int>(std::min<int64_t>(precision.value_or(2), 18)), "",
                                 m_settings);
            case 'n':
            case 'N':
                return FixedText(number, static_cast<int>(std::min<int64_t>(precision.value_or(2), 18)),
                                 m_settings.ThousandSeparator, m_settings);
            case 'e':
            case 'E': {
                // One digit at least, as rounding to none could leave nothing to show. 1234.5 with
                // precision 3 gives 1.23E+003.
                const int significant = static_cast<int>(std::clamp<int64_t>(precision.value_or(15), 1, 15));
                TDecimal rounded = number;
                RoundDigits(rounded, significant);
                return ScientificText(rounded, significant, false, m_settings);
            }
            default:
                return GeneralText(number, static_cast<int>(std::clamp<int64_t>(precision.value_or(15), 1, 15)),
                                   m_settings);
            }
        }
        default:
            // Pointers and currency have no argument kind here; any other letter is no conversion.
            Invalid();
        }
    }

    std::string_view m_fmt;
    std::span<const TFormatArg> m_args;
    const TFormatSettings& m_settings;
    size_t m_pos = 0;
    int64_t m_argPos = 0;
    int64_t m_index = -1;
};

} // namespace

std::string Format(std::string_view fmt, std::span<const TFormatArg> args, const TFormatSettings& settings) {
    return TFormatter(fmt, args, settings).Run();
}

std::string Format(std::string_view fmt, std::span<const TFormatArg> args) {
    return Format(fmt, args, DefaultFormatSettings());
}

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args) {
    // The list's array lives until the call has returned, long enough for a span on it.
    return Format(fmt, std::span<const TFormatArg>(args.begin(), args.size()), DefaultFormatSettings());
}
