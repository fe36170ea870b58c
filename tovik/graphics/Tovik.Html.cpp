#include "Tovik.Html.h"

#include "Tovik.Utils.h"

#include <algorithm>

namespace {

// Image data is judged on its beginning only.
constexpr int32_t kSniffWindow = 4096;

// The offset just past the first occurrence of terminator at or after from, or the end of text.
std::size_t After(std::string_view text, std::size_t from, std::string_view terminator) {
    const std::size_t found = text.find(terminator, from);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// From the "<" of a declaration ("<!DOCTYPE ...>"): the offset just past its closing ">". Quoted
// parts and nested comments are skipped whole, and a ">" inside the brackets of an internal subset
// does not close it.
std::size_t AfterDeclaration(std::string_view text, std::size_t position) {
    std::size_t bracketDepth = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (c == '"' || c == '\'') {
            const std::size_t closing = text.find(c, position + 1);
            position = closing == std::string_view::npos ? text.size() : closing + 1;
        } else if (text.substr(position).starts_with("<!--")) {
            position = After(text, position + 4, "-->");
        } else {
            ++position;
            if (c == '[')
                ++bracketDepth;
            else if (c == ']' && bracketDepth > 0)
                --bracketDepth;
            else if (c == '>' && bracketDepth == 0)
                return position;
        }
    }
    return text.size();
}

bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Whether the declaration at the start of text is a DOCTYPE naming "html" (any letter case), as
// "<!DOCTYPE html>" and the XHTML doctypes do: such a document is HTML, whatever follows.
bool IsHtmlDoctype(std::string_view text) {
    constexpr std::string_view kDoctype = "<!doctype";
    if (text.size() < kDoctype.size() || !TovikStrEqualNoCase(text.substr(0, kDoctype.size()), kDoctype))
        return false;
    std::size_t position = kDoctype.size();
    while (position < text.size() && IsSpace(text[position]))
        ++position;
    const std::string_view name = text.substr(position, 4);
    if (name.size() < 4 || !TovikStrEqualNoCase(name, "html"))
        return false;
    return position + 4 == text.size() || IsSpace(text[position + 4]) || text[position + 4] == '>';
}

// Whether the svg element whose start tag begins at position is closed within text and something
// other than white space, comments and processing instructions follows its end tag: HTML that begins
// with an svg picture and goes on with a heading, say. Nested svg elements are counted so that the
// root's own end tag is the one that counts; comments, CDATA sections and quoted attribute values
// are skipped whole. An svg element left open is taken to run to the end.
bool HasContentAfterRoot(std::string_view text, std::size_t position) {
    std::size_t depth = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('<', position);
        if (open == std::string_view::npos)
            return false;
        const std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            position = After(text, open + 4, "-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            position = After(text, open + 9, "]]>");
            continue;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const std::size_t nameStart = closing ? 2 : 1;
        const bool isSvg = rest.size() >= nameStart + 3 && TovikStrEqualNoCase(rest.substr(nameStart, 3), "svg") &&
                           (rest.size() == nameStart + 3 || IsSpace(rest[nameStart + 3]) ||
                            rest[nameStart + 3] == '>' || rest[nameStart + 3] == '/');
        // The end of the tag, past quoted attribute values.
        std::size_t end = open + 1;
        char quote = 0;
        while (end < text.size() && (quote != 0 || text[end] != '>')) {
            if (quote == 0 && (text[end] == '"' || text[end] == '\''))
                quote = text[end];
            else if (text[end] == quote)
                quote = 0;
            ++end;
        }
        if (end >= text.size())
            return false;
        position = end + 1;
        if (!isSvg)
            continue;
        if (!closing && text[end - 1] != '/') {
            ++depth;
            continue;
        }
        // An end tag or a self-closed svg element ("<svg/>"): the root ends when none is left open.
        if (closing && depth > 0)
            --depth;
        if (depth == 0)
            break;
    }
    if (depth > 0)
        return false;
    // After the root: only white space, comments and processing instructions may follow.
    while (position < text.size()) {
        const std::string_view rest = text.substr(position);
        if (IsSpace(rest[0]))
            ++position;
        else if (rest.starts_with("<!--"))
            position = After(text, position + 4, "-->");
        else if (rest.starts_with("<?"))
            position = After(text, position + 2, "?>");
        else
            return true;
    }
    return false;
}

} // namespace

bool TovikIsLikelySvg(std::string_view text) {
    if (text.size() < 4)
        return false;
    std::size_t position = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (position < text.size()) {
        while (position < text.size() && IsSpace(text[position]))
            ++position;
        const std::string_view rest = text.substr(position);
        if (rest.size() >= 4 && rest[0] == '<' && TovikStrEqualNoCase(rest.substr(1, 3), "svg"))
            return !HasContentAfterRoot(text, position);
        if (rest.size() < 2 || rest[0] != '<')
            return false;
        if (rest[1] == '?')
            position = After(text, position + 2, "?>");
        else if (rest.starts_with("<!--"))
            position = After(text, position + 4, "-->");
        else if (rest[1] == '!' && !IsHtmlDoctype(rest))
            position = AfterDeclaration(text, position);
        else
            return false; // an HTML doctype, or any other tag (an HTML one, for instance)
    }
    return false;
}

bool TovikDataLooksLikeSvg(const void* data, int32_t size) {
    if (data == nullptr || size < 1)
        return false;
    return TovikIsLikelySvg(std::string_view(static_cast<const char*>(data), std::min(size, kSniffWindow)));
}
