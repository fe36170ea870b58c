/*
 * Resolves a sheet's URL to a normalised path, which is the key of a cache of file texts.
 */
#include "FileContainer.h"

#include <fstream>
#include <iterator>

void TFileContainer::ImportCss(std::string& text, std::string_view url, std::string& baseUrl) {
    text.clear();
    const std::string_view path = url.substr(0, url.find_first_of("?#"));
    if (path.empty() || path.find(':') != std::string_view::npos)
        return;
    const std::filesystem::path folder = baseUrl.empty() ? m_folder : std::filesystem::path(baseUrl).parent_path();
    // With base "/p/css/a.css", "../b.css?v=1" becomes "/p/b.css", so different spellings of one
    // path share an entry.
    const std::filesystem::path file = (folder / std::filesystem::path(path)).lexically_normal();
    auto cached = m_sheets.find(file);
    if (cached == m_sheets.end()) {
        std::string read;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad())
                read.clear();
        }
        // A failed read is kept as empty text and not tried again.
        cached = m_sheets.emplace(file, std::move(read)).first;
    }
    text = cached->second;
    // Without text the caller's base URL stays unchanged.
    if (!text.empty())
        baseUrl = file.string();
}
