// Real-world input for the benchmarks: the files of one kind that Debian installs under
// /usr/share/doc (the manuals and references of the installed packages), read in path order so
// that the same machine always gives the same sample.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The texts of the regular files under /usr/share/doc whose extension is one of extensions, in
// path order, read until they hold at least maxBytes in all; empty when there are none.
inline std::vector<std::string> ReadDocFiles(std::initializer_list<std::string_view> extensions,
                                             std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string extension = it->path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    std::size_t total = 0;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        total += texts.back().size();
        if (total >= maxBytes)
            break;
    }
    return texts;
}
