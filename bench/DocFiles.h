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

// One file read for a benchmark.
struct TDocFile {
    std::filesystem::path Path;
    std::string Text;
};

// The regular files under folder whose extension is one of extensions, in path order, read until
// they hold at least maxBytes in all or maxFiles have been read; empty when there are none.
inline std::vector<TDocFile> ReadDocFilesUnder(const std::filesystem::path& folder,
                                               std::initializer_list<std::string_view> extensions,
                                               std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                                               std::size_t maxFiles = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string extension = it->path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() && it->is_regular_file(ec))
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<TDocFile> files;
    std::size_t total = 0;
    for (const std::filesystem::path& path : paths) {
        if (files.size() >= maxFiles)
            break;
        std::ifstream in(path, std::ios::binary);
        files.push_back({path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        total += files.back().Text.size();
        if (total >= maxBytes)
            break;
    }
    return files;
}

// The texts of the regular files under /usr/share/doc whose extension is one of extensions, in
// path order, read until they hold at least maxBytes in all; empty when there are none.
inline std::vector<std::string> ReadDocFiles(std::initializer_list<std::string_view> extensions,
                                             std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::string> texts;
    for (TDocFile& file : ReadDocFilesUnder("/usr/share/doc", extensions, maxBytes))
        texts.push_back(std::move(file.Text));
    return texts;
}
