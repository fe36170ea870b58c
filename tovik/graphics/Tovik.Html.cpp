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

} // namespace

bool TovikIsLikelySvg(std::string_view text) {
    if (text.size() < 4)
        return false;
    std::size_t position = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (position < text.size()) {
        while (position < text.size() && static_cast<unsigned char>(text[position]) <= 0x20)
            ++position;
        const std::string_view rest = text.substr(position);
        if (rest.size() >= 4 && rest[0] == '<' && TovikStrEqualNoCase(rest.substr(1, 3), "svg"))
            return true;
        if (rest.size() < 2 || rest[0] != '<')
            return false;
        if (rest[1] == '?')
            position = After(text, position + 2, "?>");
        else if (rest.starts_with("<!--"))
            position = After(text, position + 4, "-->");
        else if (rest[1] == '!')
            position = AfterDeclaration(text, position);
        else
            return false; // any other tag, an HTML one for instance
    }
    return false;
}

bool TovikDataLooksLikeSvg(const void* data, int32_t size) {
    if (data == nullptr || size < 1)
        return false;
    return TovikIsLikelySvg(std::string_view(static_cast<const char*>(data), std::min(size, kSniffWindow)));
}
