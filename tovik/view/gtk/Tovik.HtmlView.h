// TTovikHtmlView is the HTML view that programs place in their windows: the view control with its
// source text as lines and a way to load a whole document with its base URL.
#pragma once

#include "Tovik.HtmlView.Base.h"

#include <string>
#include <string_view>
#include <vector>

class TTovikHtmlView : public TTovikHtmlViewBase {
public:
    // The source text, one string a line.
    const std::vector<std::string>& Lines() const { return Core->Source; }
    // Copies the lines in and rebuilds; raises ETovikBinaryContent for binary text.
    void SetLines(const std::vector<std::string>& lines) { Core->SetLines(lines); }
    // Loads the document (rebuilding even for the same text); raises ETovikBinaryContent for binary
    // text.
    void LoadFromString(std::string_view html, std::string_view baseUrl) { Core->LoadFromString(html, baseUrl); }
};
