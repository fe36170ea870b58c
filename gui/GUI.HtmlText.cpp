/*
 * Turns program text into HTML in layers: HtmlText escapes what DisplayText made well-formed,
 * PlainHtml rewrites white space in that result, and PathHtml adds break points to PlainHtml's
 * output. The pattern functions cut a format string into fixed text and specifiers, format each
 * specifier on its own and join the escaped pieces. Text must go through once only, as a second
 * pass would escape the ampersands of the first.
 */
#include "GUI.HtmlText.h"

#include "Tovik.Utf8.h"

#include <algorithm>
#include <cstdint>

std::string DisplayText(std::string_view s) {
    return TovikSanitizeUtf8(s);
}

std::string HtmlText(std::string_view s) {
    const std::string shown = DisplayText(s);
    std::string result;
    result.reserve(shown.size());
    for (const char c : shown) {
        // Unsigned, because a plain char can be negative: the bytes of a multi-byte character
        // would then count as below 9 and be replaced.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            // The view refuses a document with these bytes near its start as binary content.
            if (byte < 9 || (byte >= 14 && byte < 32))
                result += "\xEF\xBF\xBD";
            else
                result += c;
        }
    }
    return result;
}

std::string PlainHtml(std::string_view s) {
    const std::string escaped = HtmlText(s);
    std::string lines;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\r') {
            lines += '\n';
            if (i + 1 < escaped.size() && escaped[i + 1] == '\n')
                ++i;
        } else if (escaped[i] == '\t') {
            lines += "    ";
        } else {
            lines += escaped[i];
        }
    }
    // A second pass, so that the spaces made from tabs are paired too: one tab becomes " &nbsp;
    // &nbsp;", and three spaces become " &nbsp;" and a plain space.
    std::string result;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == ' ' && i + 1 < lines.size() && lines[i + 1] == ' ') {
            result += " &nbsp;";
            ++i;
        } else if (lines[i] == '\n') {
            result += "<br>";
        } else {
            result += lines[i];
        }
    }
    return result;
}

std::string PathHtml(std::string_view s) {
    const std::string plain = PlainHtml(s);
    std::string result;
    result.reserve(plain.size());
    // Looking at single characters is enough: the entities and "<br>" that PlainHtml writes hold
    // no slash, so no markup is split.
    for (const char c : plain) {
        result += c;
        if (c == '/')
            result += "<wbr>";
    }
    return result;
}

namespace {

// FormatHtml with each formatted argument written as argumentHtml gives it.
std::string FormatHtmlWith(std::string_view fmt, std::span<const TFormatArg> args,
                           std::string (*argumentHtml)(std::string_view)) {
    static constexpr std::string_view kConversions = "defgmnpsuxDEFGMNPSUX";
    std::string result;
    std::string literal;
    size_t argIndex = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] != '%') {
            literal += fmt[i++];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            literal += '%';
            i += 2;
            continue;
        }
        size_t bodyStart = i + 1;
        size_t digitsEnd = bodyStart;
        while (digitsEnd < fmt.size() && fmt[digitsEnd] >= '0' && fmt[digitsEnd] <= '9')
            ++digitsEnd;
        // Digits are an argument index only before a colon; in "%10d" they are a width and stay in
        // the body.
        if (digitsEnd > bodyStart && digitsEnd < fmt.size() && fmt[digitsEnd] == ':') {
            argIndex = 0;
            for (size_t d = bodyStart; d < digitsEnd; ++d) {
                argIndex = argIndex * 10 + static_cast<size_t>(fmt[d] - '0');
                if (argIndex > INT32_MAX)
                    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
            }
            bodyStart = digitsEnd + 1;
        }
        const size_t conversion = fmt.find_first_of(kConversions, bodyStart);
        // Without a conversion letter the whole rest of the pattern goes to Format, and the loop
        // ends.
        const size_t bodyEnd = conversion == std::string_view::npos ? fmt.size() : conversion + 1;
        const std::string_view body = fmt.substr(bodyStart, bodyEnd - bodyStart);
        // Each specifier gets an explicit index, since Format sees it alone and cannot know how
        // many came before: the second one in "%s of %s" is passed as "%1:s".
        const std::string spec = "%" + std::to_string(argIndex) + ":" + std::string(body);
        result += PlainHtml(literal) + "<b>" + argumentHtml(Format(spec, args)) + "</b>";
        literal.clear();
        // A "*" takes an argument of its own: "%*d" at index 0 uses arguments 0 and 1, so the next
        // specifier starts at 2.
        argIndex += 1 + static_cast<size_t>(std::count(body.begin(), body.end(), '*'));
        i = bodyEnd;
    }
    return result + PlainHtml(literal);
}

} // namespace

std::string FormatHtml(std::string_view fmt, std::span<const TFormatArg> args) {
    return FormatHtmlWith(fmt, args, PlainHtml);
}

std::string FormatHtml(std::string_view fmt, std::initializer_list<TFormatArg> args) {
    return FormatHtml(fmt, std::span<const TFormatArg>(args.begin(), args.size()));
}

std::string FormatPathHtml(std::string_view fmt, std::initializer_list<TFormatArg> args) {
    // Only the arguments get break points; a slash in the fixed text gets none.
    return FormatHtmlWith(fmt, std::span<const TFormatArg>(args.begin(), args.size()), PathHtml);
}

std::string LinkHtml(std::string_view url, std::string_view text) {
    return "<a href=\"" + HtmlText(url) + "\">" + HtmlText(text) + "</a>";
}
