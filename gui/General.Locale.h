// The windowed program's locale conventions: the decimal and thousands separators and the short
// date format of the user's locale, read once at start-up after the toolkit has set the process
// locale, with every year field of the date format widened to four digits.
#pragma once

#include "General.Format.h"

#include <string>
#include <string_view>

// Fills DefaultFormatSettings() from the process's current locale and widens the years of its
// short date format (FourDigitYearFormat). Called once by the start-up code after the locale is set.
void InitializeLocale();

// The separators and short date format of the process's current locale, as UTF-8: an empty decimal
// separator reads as "." and an empty thousands separator as ","; a separator that cannot be
// converted from the locale's character set keeps its default.
TFormatSettings ReadLocaleFormatSettings();

// A strftime date format (the locale's "%m/%d/%y") in the letters of short date formats
// ("mm/dd/yy"): %d dd, %e d, %m mm, %y yy, %Y yyyy, %b and %h mmm, %B mmmm, %a ddd, %A dddd,
// %D mm/dd/yy, %F yyyy-mm-dd, %% a percent sign; other conversions are dropped, other text is kept
// with letters quoted so that they stay text.
std::string ShortDateFormatOf(std::string_view strftimeFormat);

// format with every year field four digits long: every "yyyy", then every "yy", becomes "y", then
// every "y" becomes "yyyy", each without regard to case. "d/m/yy" becomes "d/m/yyyy".
std::string FourDigitYearFormat(std::string_view format);
