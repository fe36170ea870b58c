// Texts both programs show the same way: the program's version, a byte count in units of 1024
// bytes, and the filling of message patterns with their arguments; and the text helpers the core
// and the console share (UTF-8 characters, case folding, ASCII lower case).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// The English unit names of FormatByteSize, single bytes first, each further one 1024 times more.
inline constexpr std::array<std::string_view, 5> SByteUnits{"bytes", "KB", "MB", "GB", "TB"};

// "major.minor" of the version record compiled into the program, such as "26.12".
std::string ProductVersion();

// size in the largest unit of units (bytes first, then steps of 1024) that keeps the number below
// 1000: "1023 bytes", "1.50 KB", "0.98 MB", "100.0 KB", "1024 TB". Two decimals below 10, one below
// 100, none above, rounded half away from zero, with decimalSeparator between the whole number and
// its decimals (the console keeps "."; the windowed program passes its locale's). Raises
// std::out_of_range when units has no name for the unit needed.
std::string FormatByteSize(uint64_t size, std::span<const std::string_view> units,
                           std::string_view decimalSeparator = ".");

// pattern with each "%s" or "%d" replaced by the next of args and "%%" by "%"; extra arguments are
// ignored, a missing one reads as empty.
std::string FormatPattern(std::string_view pattern, std::initializer_list<std::string_view> args);

// The character of text at offset at (below text.size()) as a code point, moving at past it. A byte
// that begins no well-formed UTF-8 character is taken alone and stands for itself above the Unicode
// range (0x110000 + the byte), so that texts compare equal only where their ill-formed bytes are the
// same.
char32_t NextCodePoint(std::string_view text, size_t& at);

// text with every byte that begins no well-formed UTF-8 character replaced by U+FFFD, one for each
// such byte, so that the result is always valid UTF-8.
std::string ValidUtf8(std::string_view text);

// Folds one code point by the simple case folding of the Unicode Character Database.
char32_t FoldCase(char32_t c);

// c, or its lower-case letter when it is an ASCII capital.
char AsciiLower(char c);
// text with its ASCII capitals lower-cased; other bytes stay.
std::string AsciiLower(std::string text);
