// printf-like formatting of a text with arguments ("%s", "%d", "%.0n", "%1:s", "%*d", ...) and the
// number and date conventions of the user's locale that the formatting uses. The windowed program
// fills every translated pattern through Format, so that a translation may reorder its arguments
// with "%N:" and numbers follow the user's separators.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// The separators Format writes and the default short date format. DefaultFormatSettings() holds
// the process's own, read from the locale at start-up.
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    // Day, month and year fields in the letters of date formats ("d", "dd", "mm", "yy", "yyyy").
    std::string ShortDateFormat = "mm/dd/yy";
};

// The process's format settings; the start-up code fills them from the locale (see General.Locale).
TFormatSettings& DefaultFormatSettings();

// A format does not fit its arguments: an unknown conversion, a missing argument, an argument of
// another kind than its conversion needs, or a specifier cut short.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of Format: a signed or unsigned integer, a floating-point number or a text.
class TFormatArg {
public:
    enum TKind : uint8_t { fkSigned, fkUnsigned, fkFloat, fkText };

    template <typename T>
    requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)&&(!std::is_same_v<T, char>)TFormatArg(T value) {
        if constexpr (std::is_signed_v<T>) {
            Kind = fkSigned;
            Signed = value;
        } else {
            Kind = fkUnsigned;
            Unsigned = value;
        }
    }
    TFormatArg(double value) : Kind(fkFloat), Float(value) {}
    TFormatArg(char value) : Kind(fkText), Text(1, value) {}
    TFormatArg(const char* value) : Kind(fkText), Text(value) {}
    TFormatArg(std::string_view value) : Kind(fkText), Text(value) {}
    TFormatArg(const std::string& value) : Kind(fkText), Text(value) {}

    TKind Kind = fkSigned;
    int64_t Signed = 0;
    uint64_t Unsigned = 0;
    double Float = 0;
    std::string Text;
};

// fmt with each specifier replaced by its argument:
//   "%" ["N:"] ["-"] [width] ["." precision] conversion, and "%%" for a percent sign.
// "N:" takes argument N (from 0) and the following specifiers go on from N + 1; width and precision
// may be "*", which takes the next argument (an integer). The text is padded with spaces to width
// (on the left, or on the right after "-"). Conversions, in either case:
//   d  integer; precision is the least number of digits (zeros in front)
//   u  integer as unsigned; x  the same in upper-case hexadecimal
//   s  text; precision is the most bytes taken (never cutting a UTF-8 character)
//   f  fixed-point number with precision decimals (2 when none is given)
//   n  as f, with the thousands separator between groups of three digits
//   e  scientific: one digit, the decimals, "E", sign and at least three exponent digits; precision
//      is the number of significant digits (15 when none is given)
//   g  the shorter of fixed and scientific for precision significant digits (15), trailing zeros off
// Numbers keep 15 significant digits (whole numbers below 2^64 every digit) and are rounded half
// away from zero. Extra arguments are ignored. Raises EConvertError when fmt and args do not fit.
std::string Format(std::string_view fmt, std::span<const TFormatArg> args, const TFormatSettings& settings);
std::string Format(std::string_view fmt, std::span<const TFormatArg> args);
std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args);
