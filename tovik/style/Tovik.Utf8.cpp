/*
 * Decodes, steps through, repairs and classifies UTF-8 text. ReadUtf8Char is the strict decoder
 * under the repair, the UTF-16 skipping and the cluster search; it turns an ill-formed part into
 * kTovikReplacementChar and moves past it. The stepping and counting functions look only at byte
 * patterns, so on ill-formed text their positions can differ from the decoder's. TovikSanitizeUtf8
 * scans for the first ill-formed part and rebuilds the text only when it finds one. The Hangul
 * parts serve both the break classes and the cluster joins.
 */
#include "Tovik.Utf8.h"

#include <algorithm>
#include <cstring>

namespace {

struct TCodeRange {
    uint32_t First;
    uint32_t Last;
};

// The code points that continue a grapheme cluster instead of starting one, generated from the
// Unicode Character Database by tools/gen-cluster-table.py. The Hangul jamo and the regional
// indicators are not in it: they have rules of their own.
constexpr TCodeRange kClusterExtend[] = {
#include "Tovik.Utf8.ClusterTable.inc"
};

constexpr uint32_t kZeroWidthJoiner = 0x200D;
constexpr std::string_view kEncodedReplacement = "\xEF\xBF\xBD";

// The part a code point plays in a Hangul syllable block.
enum THangulPart : uint8_t { hpNone, hpL, hpV, hpT, hpLV, hpLVT, hpToneMark };

bool InRange(uint32_t codePoint, uint32_t first, uint32_t last) {
    return codePoint >= first && codePoint <= last;
}

bool ExtendsCluster(uint32_t codePoint) {
    // Without this test a code point below the first range would make after - 1 point before the
    // table.
    if (codePoint < kClusterExtend[0].First)
        return false;
    // The search needs the ranges sorted and free of overlaps: it finds the first range that
    // starts beyond codePoint, so the range before it is the only one that can hold it.
    const auto* after = std::upper_bound(std::begin(kClusterExtend), std::end(kClusterExtend), codePoint,
                                         [](uint32_t value, const TCodeRange& range) { return value < range.First; });
    return codePoint <= (after - 1)->Last;
}

bool IsRegionalIndicator(uint32_t codePoint) {
    return InRange(codePoint, 0x1F1E6, 0x1F1FF);
}

THangulPart HangulPart(uint32_t codePoint) {
    if (InRange(codePoint, 0x1100, 0x115F) || InRange(codePoint, 0xA960, 0xA97C))
        return hpL;
    if (InRange(codePoint, 0x1160, 0x11A7) || InRange(codePoint, 0xD7B0, 0xD7C6))
        return hpV;
    if (InRange(codePoint, 0x11A8, 0x11FF) || InRange(codePoint, 0xD7CB, 0xD7FB))
        return hpT;
    if (InRange(codePoint, 0xAC00, 0xD7A3))
        return (codePoint - 0xAC00) % 28 == 0 ? hpLV : hpLVT;
    if (codePoint == 0x302E || codePoint == 0x302F)
        return hpToneMark;
    return hpNone;
}

// Whether the part of text from position holds eight bytes below 0x80.
bool NextEightAreAscii(std::string_view text, std::size_t position) {
    uint64_t word;
    // The caller must make sure that eight bytes remain. Copying avoids an unaligned read, and as
    // the mask is the same for each byte, byte order does not matter.
    std::memcpy(&word, text.data() + position, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Reads one part from position: whether it is well-formed. A literal EF BF BD is well-formed.
bool ReadPart(std::string_view text, std::size_t& position) {
    const std::size_t start = position;
    if (ReadUtf8Char(text, position) != kTovikReplacementChar)
        return true;
    // The decoder returns the same value for an ill-formed part and for a replacement character
    // really present in the text, so only the bytes read can tell them apart.
    return text.substr(start, position - start) == kEncodedReplacement;
}

// The offset of the first ill-formed part of text, or npos when the whole text is well-formed.
std::size_t FirstIllFormed(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        // Skips plain ASCII eight bytes at a time; a block holding a higher byte falls through to
        // the single steps below until that byte has been read.
        if (text.size() - position >= 8 && NextEightAreAscii(text, position)) {
            position += 8;
        } else if (static_cast<uint8_t>(text[position]) < 0x80) {
            ++position;
        } else {
            const std::size_t start = position;
            if (!ReadPart(text, position))
                return start;
        }
    }
    return std::string_view::npos;
}

// Copies text with its ill-formed parts replaced; firstBad is the offset of the first of them. The
// result is written into a buffer sized for the worst case (three bytes out for each byte in) and
// cut to length once.
std::string Repair(std::string_view text, std::size_t firstBad) {
    std::string result;
    // The sound prefix needs no extra room: 5 bytes with the first ill-formed part at offset 2
    // reserve 2 + 3 * 3 = 11.
    result.resize(firstBad + (text.size() - firstBad) * kEncodedReplacement.size());
    char* out = result.data();
    std::memcpy(out, text.data(), firstBad);
    out += firstBad;
    std::size_t position = firstBad;
    while (position < text.size()) {
        const std::size_t start = position;
        const bool wellFormed = ReadPart(text, position);
        const std::string_view part = wellFormed ? text.substr(start, position - start) : kEncodedReplacement;
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    result.shrink_to_fit();
    return result;
}

} // namespace

uint32_t ReadUtf8Char(std::string_view text, std::size_t& position) {
    // The end of the text gives 0 just as a NUL byte does, but leaves position where it is, so
    // loops must test position and not the result.
    if (position >= text.size())
        return 0;
    const auto lead = static_cast<uint8_t>(text[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    // The lead byte gives the number of continuation bytes and the range allowed for the first of
    // them; the narrower ranges exclude overlong forms, surrogates and values above U+10FFFF.
    int count;
    uint32_t codePoint;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // A stray continuation byte, or a lead that can start no valid form, is consumed alone,
        // which guarantees progress.
        ++position;
        return kTovikReplacementChar;
    }
    ++position;
    for (int i = 0; i < count; ++i) {
        if (position >= text.size())
            return kTovikReplacementChar;
        const auto byte = static_cast<uint8_t>(text[position]);
        // The offending byte is not consumed, so it starts the next part: E2 82 41 gives one
        // replacement character and then "A".
        if (byte < low || byte > high)
            return kTovikReplacementChar;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++position;
        // Only the first continuation byte has a narrowed range, so the full one is restored for
        // the rest.
        low = 0x80;
        high = 0xBF;
    }
    return codePoint;
}

void PrevUtf8Char(std::string_view text, std::size_t& position) {
    position = std::min(position, text.size());
    if (position == 0)
        return;
    --position;
    // Runs back over continuation bytes to a byte that can begin a character, however many there
    // are, and stops at offset 0 at the latest.
    while (position > 0 && (static_cast<uint8_t>(text[position]) & 0xC0) == 0x80)
        --position;
}

std::size_t Utf8NextCharPos(std::string_view text, std::size_t position) {
    if (position >= text.size())
        return position;
    const uint8_t lead = static_cast<uint8_t>(text[position]);
    // The lead byte alone decides the length and the bytes after it are not checked; a
    // continuation byte met here counts as a two-byte lead. The clamp below keeps a truncated
    // character from stepping past the end.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(position + length, text.size());
}

std::size_t Utf8PrevCharPos(std::string_view text, std::size_t position) {
    PrevUtf8Char(text, position);
    return position;
}

std::size_t Utf8CharCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); position = Utf8NextCharPos(text, position))
        ++count;
    return count;
}

void AppendUtf8Char(std::string& text, uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // Surrogates have no UTF-8 form, so they append nothing, as do values above 0x10FFFF.
        if (InRange(codePoint, 0xD800, 0xDFFF))
            return;
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x10FFFF) {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string TovikSanitizeUtf8(std::string_view text) {
    const std::size_t firstBad = FirstIllFormed(text);
    return firstBad == std::string_view::npos ? std::string(text) : Repair(text, firstBad);
}

std::string TovikSanitizeUtf8(std::string&& text) {
    const std::size_t firstBad = FirstIllFormed(text);
    // Well-formed text hands over its buffer without a copy; Repair builds a new string and only
    // reads the old one.
    return firstBad == std::string_view::npos ? std::move(text) : Repair(text, firstBad);
}

std::string TovikSanitizeUtf8(const char* text) {
    // The explicit view selects the string_view overload; passing text itself would call this
    // function again. text must be a non-null, NUL-terminated string.
    return TovikSanitizeUtf8(std::string_view(text));
}

std::size_t TovikSkipUtf16(std::string_view text, std::size_t position, std::size_t count) {
    while (count > 0 && position < text.size()) {
        const std::size_t units = ReadUtf8Char(text, position) > 0xFFFF ? 2 : 1;
        // A surrogate pair is never split: a count of 1 in front of one skips both units. The
        // comparison also keeps the unsigned count from wrapping below zero.
        count = units >= count ? 0 : count - units;
    }
    return position;
}

TTovikBreakClass TovikBreakClass(uint32_t codePoint) {
    // A quick exit for the commonest scripts; the ranges tested below all start at 0x1100 or
    // higher.
    if (codePoint <= 0x10FF)
        return tbcOther;
    if (InRange(codePoint, 0x4E00, 0x9FFF) || InRange(codePoint, 0x3400, 0x4DBF) ||
        InRange(codePoint, 0x3040, 0x30FF) || InRange(codePoint, 0xFF01, 0xFF60) || InRange(codePoint, 0xFFE0, 0xFFE6))
        return tbcIdeographic;
    if (HangulPart(codePoint) != hpNone || InRange(codePoint, 0x3130, 0x318F) || InRange(codePoint, 0xFFA0, 0xFFDC))
        return tbcHangul;
    return tbcOther;
}

TTovikBreakClass TovikEdgeBreakClass(uint32_t codePoint) {
    const TTovikBreakClass breakClass = TovikBreakClass(codePoint);
    if (breakClass != tbcOther)
        return breakClass;
    // These count as ideographic only here; TovikBreakClass reports them as tbcOther, so the two
    // functions are not interchangeable.
    if (codePoint == 0x200B || codePoint == 0x3000 || InRange(codePoint, 0xF900, 0xFAFF) ||
        InRange(codePoint, 0xFF66, 0xFF9F) || InRange(codePoint, 0x20000, 0x3FFFF))
        return tbcIdeographic;
    return tbcOther;
}

// The order of the arguments matters: a leading consonant joins a following vowel, but a vowel
// does not join a following leading consonant, which starts a new syllable.
bool TovikHangulJoins(uint32_t first, uint32_t second) {
    const THangulPart next = HangulPart(second);
    switch (HangulPart(first)) {
    case hpL:
        return next == hpL || next == hpV || next == hpLV || next == hpLVT;
    case hpV:
    case hpLV:
        return next == hpV || next == hpT || next == hpToneMark;
    case hpT:
    case hpLVT:
        return next == hpT || next == hpToneMark;
    default:
        return false;
    }
}

std::size_t TovikNextCluster(std::string_view text, std::size_t position) {
    if (position >= text.size())
        return position;
    uint32_t previous = ReadUtf8Char(text, position);
    bool unpairedIndicator = IsRegionalIndicator(previous);
    while (position < text.size()) {
        // Reads ahead on a copy, so that position still marks the cluster's end when the code
        // point turns out not to join.
        std::size_t next = position;
        const uint32_t codePoint = ReadUtf8Char(text, next);
        bool joins;
        if (IsRegionalIndicator(codePoint)) {
            joins = unpairedIndicator;
            // Indicators pair up from the cluster's start: of four in a row the second joins and
            // clears the flag, so the third begins the next cluster.
            unpairedIndicator = false;
        } else {
            // Only the code point directly before is looked at, so a joiner binds just the one
            // after it. Indicators are handled above and do not join through this rule.
            joins = ExtendsCluster(codePoint) || previous == kZeroWidthJoiner ||
                    TovikHangulJoins(previous, codePoint) || (previous == '\r' && codePoint == '\n');
        }
        if (!joins)
            break;
        previous = codePoint;
        position = next;
    }
    return position;
}
