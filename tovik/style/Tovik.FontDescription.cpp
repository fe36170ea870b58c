/*
 * Resets font requests, builds their cache key and picks a usable platform family from a CSS list.
 * TovikResolveFontFamily passes each name through MapGenericFamily before the caller's check, so
 * generic names are tested under their macOS names. TovikFontFamilyIsMonospace compares the first
 * name unmapped, so Menlo does not count.
 */
#include "Tovik.FontDescription.h"

#include "Tovik.Utils.h"

#include <charconv>

namespace {

struct TGenericFamily {
    std::string_view Name;
    std::string_view Platform;
};

constexpr TGenericFamily kGenericFamilies[] = {
    {"monospace", "Menlo"},
    {"sans-serif", "Helvetica"},
    {"serif", "Times"},
    {"cursive", "Apple Chancery"},
    {"fantasy", "Papyrus"},
    {"system-ui", ".AppleSystemUIFont"},
    {"-apple-system", ".AppleSystemUIFont"},
    {"blinkmacsystemfont", ".AppleSystemUIFont"},
};

constexpr std::string_view kFallbackFamily = "Helvetica";

bool IsQuote(char c) {
    return c == '\'' || c == '"';
}

} // namespace

void TTovikFontDescription::Init() {
    Family.clear();
    Size = 0;
    Style = 0;
    Variant = 0;
    Weight = 400;
    DecorationLine = 0;
    DecorationStyle = 0;
    DecorationColor = TTovikWebColor::CurrentColor();
    EmphasisStyle.clear();
    EmphasisColor = TTovikWebColor::CurrentColor();
    EmphasisPosition = 0;
}

std::string TTovikFontDescription::Hash() const {
    // Fixed notation, so that a whole size never turns into an exponent form; the shortest digits
    // that read back to the same float, so that different sizes give different texts.
    char size[64];
    // The longest fixed form of a finite float stays below 64 characters, so the conversion fits
    // and its error code is not examined.
    const auto written = std::to_chars(size, size + sizeof size, Size, std::chars_format::fixed);
    std::string hash;
    hash.reserve(Family.size() + EmphasisStyle.size() + 64);
    hash += Family;
    hash += ":sz=";
    hash.append(size, written.ptr);
    // The labels keep neighbouring numbers apart; std::to_string widens the uint8_t to int, so a
    // style of 1 is written as the digit 1.
    hash += ":st=" + std::to_string(Style);
    hash += ":va=" + std::to_string(Variant);
    hash += ":w=" + std::to_string(Weight);
    hash += ":ephs=" + EmphasisStyle;
    hash += ":ephc=" + EmphasisColor.ToString();
    hash += ":ephp=" + std::to_string(EmphasisPosition);
    return hash;
}

std::string MapGenericFamily(std::string_view name) {
    for (const TGenericFamily& generic : kGenericFamilies)
        if (TovikStrEqualNoCase(name, generic.Name))
            return std::string(generic.Platform);
    return std::string(name);
}

std::string TovikResolveFontFamily(std::string_view families, const TTovikFontCheckFunc& check) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = families.find(',', start);
        // Without a further comma the count is huge and substr stops at the end; after a trailing
        // comma start equals the size, which gives an empty piece.
        std::string_view piece = TovikTrimBlanks(families.substr(start, comma - start));
        if (piece.size() > 1 && IsQuote(piece.front()))
            piece = piece.substr(1, piece.size() - 2);
        const std::string family = MapGenericFamily(piece);
        if (!family.empty() && check(family))
            return family;
        // Tested only after the check, so the last name gets its turn; the fall-back itself is not
        // checked.
        if (comma == std::string_view::npos)
            return std::string(kFallbackFamily);
        start = comma + 1;
    }
}

bool TovikFontFamilyIsMonospace(std::string_view families) {
    const std::size_t begin = families.find_first_not_of(" \t'\"");
    if (begin == std::string_view::npos)
        return false;
    // For " 'Monospace', serif", begin is 2 and end is 11, the closing quote, which leaves
    // Monospace.
    const std::size_t end = families.find_first_of(",'\"", begin);
    return TovikStrEqualNoCase(TovikTrimBlanks(families.substr(begin, end - begin)), "monospace");
}
