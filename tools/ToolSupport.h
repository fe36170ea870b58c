// What the developer tools share: reading their input, the "--repeat N" option and the timed passes
// it asks for, whose time is printed as "seconds=<time>" with six decimals.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <string>
#include <string_view>

// Reads the rest of in into text; false when reading failed. The stream buffer reports a read
// error (a folder given as the file, say) by throwing, which is caught here.
inline bool ReadAll(std::istream& in, std::string& text) {
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    return !in.bad();
}

// Reads the file at path into text; false when it cannot be opened or read.
inline bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    return in && ReadAll(in, text);
}

// Reads the N of "--repeat N" into repeat; false, after saying so on standard error under the tool's
// name, when it is not a positive whole number.
inline bool ParseRepeat(const char* tool, std::string_view count, long& repeat) {
    const auto result = std::from_chars(count.data(), count.data() + count.size(), repeat);
    if (result.ec == std::errc() && result.ptr == count.data() + count.size() && repeat >= 1)
        return true;
    std::fprintf(stderr, "%s: --repeat needs a positive whole number\n", tool);
    return false;
}

// Runs pass once as a warm-up, then repeat times under the clock, and prints "seconds=<time of the
// timed passes>". The time is written by std::to_chars, never through the C locale.
template <typename TPass>
void PrintTimedPasses(long repeat, TPass&& pass) {
    pass();
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < repeat; ++i)
        pass();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, elapsed.count(), std::chars_format::fixed, 6);
    std::printf("seconds=%.*s\n", static_cast<int>(result.ptr - buffer), buffer);
}
