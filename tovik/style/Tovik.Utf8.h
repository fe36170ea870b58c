// UTF-8 reading, writing and repair, and the units of text that a line must not break: grapheme
// clusters, Hangul syllable blocks and the line-break classes of CJK text.
//
// Positions are 0-based byte offsets into the text; text.size() stands just after the last byte.
// Ill-formed UTF-8 decodes to U+FFFD one maximal subpart at a time, the practice the Unicode
// Standard recommends (chapter 3, "U+FFFD Substitution of Maximal Subparts").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kTovikReplacementChar = 0xFFFD;

// The line-break class of a code point.
enum TTovikBreakClass : uint8_t {
    tbcOther,
    tbcIdeographic, // a line may break before and after each such character
    tbcHangul,      // a line may break between Hangul syllable blocks but not inside one
};

// Decodes the code point at position and moves position past it. An ill-formed sequence gives
// U+FFFD: a byte that cannot start a sequence is consumed alone; a sequence cut short by a byte
// outside its range (or by the end of the text) is consumed up to that byte, and position then
// stands on the offending byte. A position at or beyond the end gives 0 and stays.
uint32_t ReadUtf8Char(std::string_view text, std::size_t& position);

// Moves position back to the first byte of the code point before it: steps back over bytes
// 0x80-0xBF and stops on the first other byte, or at 0. A position of 0 stays; a position beyond
// the end is taken as text.size().
void PrevUtf8Char(std::string_view text, std::size_t& position);

// Stepping by lead bytes, for text that is known to be well-formed (the value of a text control):
// the offset after the character that starts at position, by its lead byte alone (below 0x80 one
// byte, below 0xE0 two, below 0xF0 three, else four), never beyond the end. A position at or past
// the end is returned unchanged.
std::size_t Utf8NextCharPos(std::string_view text, std::size_t position);
// The offset of the lead byte of the character before position (PrevUtf8Char as a function).
std::size_t Utf8PrevCharPos(std::string_view text, std::size_t position);
// The number of Utf8NextCharPos steps from 0 to the end.
std::size_t Utf8CharCount(std::string_view text);

// Appends the 1- to 4-byte UTF-8 form of codePoint; surrogates U+D800-U+DFFF and values above
// U+10FFFF append nothing.
void AppendUtf8Char(std::string& text, uint32_t codePoint);

// The text with each ill-formed part (what one ReadUtf8Char call consumes when it gives U+FFFD for
// bytes other than EF BF BD) replaced by EF BF BD. The rvalue overload returns a well-formed text
// without a copy.
std::string TovikSanitizeUtf8(std::string_view text);
std::string TovikSanitizeUtf8(std::string&& text);
std::string TovikSanitizeUtf8(const char* text);

// Moves from position over whole code points until count UTF-16 code units are used up or the text
// ends, and returns the new position: a code point above U+FFFF uses 2 units, every other one 1 (an
// ill-formed part counts as one code point). Turns the platform's UTF-16 offsets into byte offsets.
std::size_t TovikSkipUtf16(std::string_view text, std::size_t position, std::size_t count);

// Code points up to U+10FF are other; CJK ideographs, kana and full-width forms are ideographic;
// Hangul syllables, jamo, compatibility jamo and half-width Hangul letters are Hangul.
TTovikBreakClass TovikBreakClass(uint32_t codePoint);

// The class kept for the first and last code point of a text piece, to decide whether a line may
// break between two pieces: TovikBreakClass when that is not other; otherwise ideographic for
// U+200B, U+3000, U+F900-U+FAFF, U+FF66-U+FF9F and U+20000-U+3FFFF, and other for the rest.
TTovikBreakClass TovikEdgeBreakClass(uint32_t codePoint);

// Whether second continues the Hangul syllable block that first belongs to (Unicode Standard
// Annex #29, rules GB6-GB8, with the tone marks U+302E and U+302F treated as trailing).
bool TovikHangulJoins(uint32_t first, uint32_t second);

// The position just after the grapheme cluster that starts at position. A position at or beyond
// the end is returned unchanged. A cluster is one code point followed by the code points that
// extend it (marks, spacing marks, joiners, variation selectors, emoji modifiers, tags), anything
// after a zero width joiner, Hangul jamo that join by the syllable rules, the line feed of a
// CR LF pair and, for a cluster that begins with a regional indicator, the indicator that pairs
// with it.
std::size_t TovikNextCluster(std::string_view text, std::size_t position);
