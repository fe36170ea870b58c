// The windowed program's ways of turning program text into HTML for its views: escaping, plain
// text with its line breaks and runs of spaces, translated patterns with their arguments in bold,
// and links. Every text is made well-formed UTF-8 on the way, and the control characters that the
// view refuses as binary content are replaced, so that a folder name can never stop a document.
#pragma once

#include "General.Format.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// s as it can be shown: each ill-formed UTF-8 sequence replaced by U+FFFD. File and folder names
// are bytes; the program keeps them as they are and shows them through this.
std::string DisplayText(std::string_view s);

// s escaped for HTML text and attribute values: "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" and
// the double quote as "&quot;". The text is shown with DisplayText first, and the bytes below 32
// other than tab, line feed, vertical tab, form feed and carriage return become U+FFFD.
std::string HtmlText(std::string_view s);

// HtmlText(s) with CR LF and CR as line feeds, each tab as four spaces, each pair of spaces as a
// space and "&nbsp;" (left to right, without overlap) and each line feed as "<br>".
std::string PlainHtml(std::string_view s);

// PlainHtml(s) with a break opportunity ("<wbr>") after each "/": a folder path then wraps after a
// separator, and inside a name only where the name alone is wider than the line.
std::string PathHtml(std::string_view s);

// Format(fmt, args) as HTML: the fixed text as PlainHtml, and each specifier formatted on its own
// with all of args, written as PlainHtml in "<b>" and "</b>". Raises EConvertError as Format does.
std::string FormatHtml(std::string_view fmt, std::span<const TFormatArg> args);
std::string FormatHtml(std::string_view fmt, std::initializer_list<TFormatArg> args);
// FormatHtml for arguments that are folder paths: each is written as PathHtml in "<b>" and "</b>".
std::string FormatPathHtml(std::string_view fmt, std::initializer_list<TFormatArg> args);

// An a element: href holds HtmlText(url) in double quotes, the content is HtmlText(text).
std::string LinkHtml(std::string_view url, std::string_view text);
