/*
 * Checks how the C library's locale becomes the settings that Format uses. A strftime date pattern
 * is translated into date format letters, and its year fields are then widened to four digits.
 * ReadLocaleFormatSettings only reports what the locale says, while InitializeLocale also stores
 * the widened result in the process-wide defaults.
 */
#include "General.Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct TTextCase {
    const char* Input;
    const char* Expected;
};

TEST(GeneralLocale, WidensEveryYearFieldToFourDigits) {
    const TTextCase cases[] = {
        {"d/m/yy", "d/m/yyyy"}, {"yyyy-MM-dd", "yyyy-MM-dd"}, {"dd.MM.YY", "dd.MM.yyyy"},
        {"y", "yyyy"},          {"mm/dd", "mm/dd"},           {"yy/yyyy", "yyyy/yyyy"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(FourDigitYearFormat(c.Input), c.Expected);
    }
}

TEST(GeneralLocale, ReadsTheLocaleDateFormatInDateFormatLetters) {
    // Composite specifiers are expanded, so %D gives mm/dd/yy. The literal T is quoted to keep it
    // from being read as a format letter, and a lone "%" at the end is dropped.
    const TTextCase cases[] = {
        {"%m/%d/%y", "mm/dd/yy"},
        {"%d.%m.%Y", "dd.mm.yyyy"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "yyyy\xE5\xB9\xB4mm\xE6\x9C\x88"
                                                       "dd\xE6\x97\xA5"},
        {"%e %b %Y", "d mmm yyyy"},
        {"%A %D", "dddd mm/dd/yy"},
        {"%F", "yyyy-mm-dd"},
        {"%Ey.%Om", "yy.mm"},
        {"T%d%%", "\"T\"dd%"},
        {"%d%", "dd"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(ShortDateFormatOf(c.Input), c.Expected);
    }
}

TEST(GeneralLocale, TheCLocaleGivesPointCommaAndFourDigitYears) {
    // Copied into a string because later setlocale calls may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const TFormatSettings saved = DefaultFormatSettings();
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const TFormatSettings settings = ReadLocaleFormatSettings();
    EXPECT_EQ(settings.DecimalSeparator, ".");
    EXPECT_EQ(settings.ThousandSeparator, ","); // the C locale has none
    EXPECT_EQ(settings.ShortDateFormat, "mm/dd/yy");
    InitializeLocale();
    EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, "mm/dd/yyyy");
    EXPECT_EQ(Format("%.0n", {1234567.0}), "1,234,567");
    DefaultFormatSettings() = saved;
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
