// Web fonts: @font-face rules turned into entries (family, weight, style and the font sources with
// their formats), the per-document registry that keeps them, and the family name stored in the
// name table of TrueType and OpenType font data. The host reads each entry, fetches and installs
// one of its sources and records the outcome in the entry's installation fields, using the family
// name read from the font data to know under which name the installed font is found.
#pragma once

#include "Tovik.CssTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TTovikFontFaceSrc {
    std::string Url;    // as written; resolved later against the entry's BaseUrl
    std::string Format; // the argument of format(), lower case; empty when none was given
};

class TTovikFontFaceEntry {
public:
    std::string Family;
    int32_t Weight = 400;
    bool Italic = false;
    std::vector<TTovikFontFaceSrc> Sources; // in source order
    std::string BaseUrl;                    // of the style text the rule came from

    // Kept by the host.
    bool Installed = false;  // one source was installed
    bool Failed = false;     // no source could be installed
    uint64_t FontHandle = 0; // the host's handle of the installed font data
    std::string InstalledFamily;
};

// The @font-face rules of one document.
class TTovikFontFaceRegistry {
public:
    std::vector<std::unique_ptr<TTovikFontFaceEntry>> Items;
};

// Reads the contents of an @font-face block (flat tokens or component values). The descriptors
// font-family (the first family; the words of an unquoted name joined by single spaces), src,
// font-weight (normal, bold or a number from 1 to 1000; only the first value of a range) and
// font-style (italic and oblique set Italic) are read, any other is ignored. Null when the rule
// names no family or no url() source.
std::unique_ptr<TTovikFontFaceEntry> TovikParseFontFaceRule(TTovikCssTokenSpan tokens, std::string_view baseUrl);

// Appends the url() sources of a src descriptor's value (component values) with the format() that
// follows each; local() sources and whatever follows a source up to the next comma (tech(), for
// instance) are skipped.
void ParseSrcDescriptor(TTovikCssTokenSpan tokens, std::vector<TTovikFontFaceSrc>& sources);

// Removes the apostrophes or double quotes that enclose a text longer than one byte; any other
// text is returned as it is.
std::string UnquoteStr(std::string_view text);

// The font family name (name id 1) from the name table of TrueType or OpenType data, in UTF-8: a
// Windows Unicode BMP record wins, else the first Macintosh Roman record. Never reads outside the
// data; truncated or inconsistent data gives the empty text (or the Macintosh name found before the
// damage).
std::string TovikGetTTFFamilyName(const uint8_t* data, std::size_t size);
