/*
 * Runs tables of format string, arguments and expected text through Format, which fills
 * Delphi-style specifiers from a typed argument list. One helper checks the tables that must
 * succeed, and a separate loop checks those that must raise EConvertError. Most calls pass their
 * settings explicitly; the last test goes through the process-wide defaults, which it has to put
 * back.
 */
#include "General.Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct TFormatCase {
    const char* Fmt;
    std::vector<TFormatArg> Args;
    const char* Expected;
};

// The fields are the decimal separator, the thousand separator and the short date format, in that
// order.
const TFormatSettings kEnglish{".", ",", "mm/dd/yy"};
const TFormatSettings kGerman{",", ".", "dd.mm.yyyy"};

void ExpectFormats(const std::vector<TFormatCase>& cases, const TFormatSettings& settings) {
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.Fmt);
        EXPECT_EQ(Format(c.Fmt, c.Args, settings), c.Expected);
    }
}

TEST(GeneralFormat, FillsEachSpecifierWithItsArgument) {
    // A precision means something different for each type. For integers it is the least number of
    // digits without the sign, so -7 under %.3d gives -007. For strings it is a limit in bytes:
    // two bytes of "a\xC3\xA9" would split the second character, so only "a" remains. A "*" takes
    // its number from the argument list before the value itself is taken.
    ExpectFormats(
        {
            {"%s and %s", {"one", "two"}, "one and two"},
            {"plain", {"extra"}, "plain"},
            {"100%% of %s", {"%d"}, "100% of %d"},
            {"%1:s %0:s", {"a", "b"}, "b a"},
            {"%1:s %s", {"a", "b", "c"}, "b c"}, // after "N:" the next specifier takes N + 1
            {"[%5d]", {42}, "[   42]"},
            {"[%-5d]", {42}, "[42   ]"},
            {"[%*d]", {4, 7}, "[   7]"},
            {"[%-*d]", {3, 7}, "[7  ]"},
            {"[%0:*d]", {3, 7}, "[  7]"},
            {"[%*d]", {-3, 7}, "[7  ]"}, // a negative width from an argument pads on the right
            {"%.3d", {-7}, "-007"},
            {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
            {"%u", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
            {"%u", {-1}, "18446744073709551615"},
            {"%x", {255}, "FF"},
            {"%.4x", {255}, "00FF"},
            {"%x", {-1}, "FFFFFFFFFFFFFFFF"},
            {"#%.2x%.2x%.2x", {10, 0, 255}, "#0A00FF"},
            {"%.3s", {"abcdef"}, "abc"},
            {"%.2s", {"a\xC3\xA9"}, "a"}, // never half a UTF-8 character
            {"%.*s", {3, "a\xC3\xA9z"}, "a\xC3\xA9"},
            {"[%6s]", {"ab"}, "[    ab]"},
            {"%s", {'c'}, "c"},
        },
        kEnglish);
}

TEST(GeneralFormat, WritesNumbersWithTheSettingsSeparators) {
    // Halves round away from zero: 0.25 gives 0.3 and 0.5 gives 1. The double nearest 2.675 lies
    // just below it, so rounding its exact value would give 2.67. For %e the precision counts
    // significant digits, not decimals, hence 1.23 under %.3e.
    const std::vector<TFormatCase> cases = {
        {"%.0n", {1234567.0}, "1,234,567"},
        {"%.0n", {999.0}, "999"},
        {"%.0n", {0.0}, "0"},
        {"%.0n", {0.5}, "1"},
        {"%.0n", {18446744073709549568.0}, "18,446,744,073,709,549,568"},
        {"%.0n", {9007199254740993.0}, "9,007,199,254,740,992"}, // every digit of a whole number
        {"%.2n", {-1234.5}, "-1,234.50"},
        {"%n", {1000000.0}, "1,000,000.00"},
        {"%f", {2.675}, "2.68"}, // rounded on the number's 15 significant digits
        {"%.1f", {0.25}, "0.3"},
        {"%.0f", {-0.4}, "0"},
        {"%.3f", {1e-9}, "0.000"},
        {"%.2f", {99.999}, "100.00"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.000123456}, "-1.23E-004"},
        {"%.1e", {0.0}, "0E+000"},
        {"%g", {0.5}, "0.5"},
        {"%g", {123456.0}, "123456"},
        {"%g", {1e-5}, "0.00001"},
        {"%g", {1e-6}, "1E-006"},
        {"%g", {1e20}, "1E+020"},
        {"%.3g", {1234.0}, "1.23E+003"},
        {"%f", {std::nan("")}, "Nan"},
        {"%n", {-INFINITY}, "-Inf"},
        {"[%6.1f]", {3.14159}, "[   3.1]"},
    };
    ExpectFormats(cases, kEnglish);
    ExpectFormats(
        {{"%.2n", {1234567.891}, "1.234.567,89"}, {"%g", {0.5}, "0,5"}, {"%e", {-2.5}, "-2,50000000000000E+000"}},
        kGerman);
    // This separator takes three bytes in UTF-8, so separators have to be handled as strings, not
    // as single characters.
    const TFormatSettings narrowSpace{",", "\u202F", ""};
    ExpectFormats({{"%.0n", {12345.0}, "12\u202F345"}}, narrowSpace);
}

TEST(GeneralFormat, RaisesWhenFormatAndArgumentsDoNotFit) {
    // Integers and floating-point values do not stand in for each other: %f refuses 1 and %x
    // refuses 1.5. Expected stays empty because no text comes back.
    const std::vector<TFormatCase> cases = {
        {"%d", {"x"}, ""},          {"%s", {1}, ""},       {"%f", {1}, ""},
        {"%x", {1.5}, ""},          {"%d", {}, ""},        {"%2:s", {"a"}, ""},
        {"abc%", {}, ""},           {"%5", {1}, ""},       {"%q", {1}, ""},
        {"%m", {1.0}, ""},          {"%*d", {"w", 1}, ""}, {"%s %s", {"a"}, ""},
        {"%99999999999d", {1}, ""},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.Fmt);
        EXPECT_THROW(Format(c.Fmt, c.Args, kEnglish), EConvertError);
    }
}

TEST(GeneralFormat, UsesTheProcessSettingsByDefault) {
    // The settings are shared by the whole process, so they are restored for the tests that run
    // afterwards.
    const TFormatSettings saved = DefaultFormatSettings();
    DefaultFormatSettings() = kGerman;
    EXPECT_EQ(Format("%.0n %s", {1234.0, "Dateien"}), "1.234 Dateien");
    DefaultFormatSettings() = saved;
}

} // namespace
