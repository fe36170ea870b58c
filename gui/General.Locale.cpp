/*
 * Turns the C library's locale conventions into the program's format settings. Separators and the
 * date pattern are read from the current locale, converted to UTF-8, and the pattern is then
 * rewritten from strftime conversions into format letters. InitializeLocale runs this chain,
 * widens the years and stores the result in the shared DefaultFormatSettings().
 */
#include "General.Locale.h"

#include <glib.h>
#include <langinfo.h>
#include <locale.h>

#include <memory>

namespace {

// text from the locale's character set in UTF-8, or fallback when it is empty or cannot be converted.
std::string LocaleText(const char* text, std::string_view fallback) {
    if (text == nullptr || *text == '\0')
        return std::string(fallback);
    // GLib hands over a new string, or null on failure. The owner frees it after the copy is made.
    std::unique_ptr<gchar, decltype(&g_free)> converted(g_locale_to_utf8(text, -1, nullptr, nullptr, nullptr), &g_free);
    return converted ? std::string(converted.get()) : std::string(fallback);
}

// Every occurrence of what in text, found without regard to ASCII case, replaced by with.
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view what, std::string_view with) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        // The length test comes first because a string_view has no terminator to stop the
        // comparison at its end. what must not be empty, or i would never advance.
        if (text.size() - i >= what.size() && g_ascii_strncasecmp(text.data() + i, what.data(), what.size()) == 0) {
            result += with;
            i += what.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

} // namespace

TFormatSettings ReadLocaleFormatSettings() {
    TFormatSettings settings;
    // localeconv returns storage that later calls may overwrite, so both separators are copied out
    // at once.
    const lconv* conventions = localeconv();
    settings.DecimalSeparator = LocaleText(conventions->decimal_point, ".");
    settings.ThousandSeparator = LocaleText(conventions->thousands_sep, ",");
    settings.ShortDateFormat = ShortDateFormatOf(LocaleText(nl_langinfo(D_FMT), "%m/%d/%y"));
    return settings;
}

std::string ShortDateFormatOf(std::string_view strftimeFormat) {
    std::string result;
    for (size_t i = 0; i < strftimeFormat.size(); ++i) {
        const char c = strftimeFormat[i];
        if (c != '%') {
            // Letters are quoted one by one: "%d de %B" becomes dd "d""e" mmmm. Bytes of
            // multi-byte UTF-8 characters are not ASCII letters and pass unquoted.
            if (g_ascii_isalpha(c))
                result += std::string("\"") + c + "\"";
            else
                result += c;
            continue;
        }
        // A lone percent sign at the very end is dropped.
        if (++i >= strftimeFormat.size())
            break;
        // The alternative-digit and era modifiers change nothing here.
        if ((strftimeFormat[i] == 'E' || strftimeFormat[i] == 'O') && i + 1 < strftimeFormat.size())
            ++i;
        switch (strftimeFormat[i]) {
        case 'd':
            result += "dd";
            break;
        case 'e':
            result += "d";
            break;
        case 'm':
            result += "mm";
            break;
        case 'y':
            result += "yy";
            break;
        case 'Y':
            result += "yyyy";
            break;
        case 'b':
        case 'h':
            result += "mmm";
            break;
        case 'B':
            result += "mmmm";
            break;
        case 'a':
            result += "ddd";
            break;
        case 'A':
            result += "dddd";
            break;
        case 'D':
            result += "mm/dd/yy";
            break;
        case 'F':
            result += "yyyy-mm-dd";
            break;
        case '%':
            result += '%';
            break;
        default:
            break;
        }
    }
    return result;
}

std::string FourDigitYearFormat(std::string_view format) {
    // Long runs shrink to one letter before the widening; otherwise "yy" would grow to eight
    // letters.
    std::string result = ReplaceAllIgnoringCase(format, "yyyy", "y");
    result = ReplaceAllIgnoringCase(result, "yy", "y");
    return ReplaceAllIgnoringCase(result, "y", "yyyy");
}

void InitializeLocale() {
    // The settings are completed in a local object, so an exception on the way leaves the shared
    // ones as they were.
    TFormatSettings settings = ReadLocaleFormatSettings();
    settings.ShortDateFormat = FourDigitYearFormat(settings.ShortDateFormat);
    DefaultFormatSettings() = std::move(settings);
}
