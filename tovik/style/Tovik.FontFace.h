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
#include <unordered_map>
#include <utility>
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

// The @font-face rules of one document, with an index of their families that is made when a face is
// first looked up and follows the entries appended since (Items replaced as a whole are indexed
// anew).
class TTovikFontFaceRegistry {
public:
    std::vector<std::unique_ptr<TTovikFontFaceEntry>> Items;

    // The face that the host should use (or try first) for a font of family (ASCII case-insensitive),
    // weight and style (a font-style keyword index, 1 for italic): of the faces that neither failed
    // nor were installed without a family name, the one nearest in weight, a face of the other style
    // counting 10,000 further; the earliest in source order among equally near ones. Null when there
    // is none. A face once passed over for failing is never looked at again, so a host that marks
    // each failed face and asks again goes through a family's faces once.
    TTovikFontFaceEntry* FindFace(std::string_view family, int32_t weight, int32_t style);
    // Removes every entry (and the index).
    void Clear();

private:
    // The faces of one family with one weight and style, in source order; First is the first one
    // that may still be chosen.
    struct TFaceGroup {
        int32_t Weight;
        bool Italic;
        std::vector<std::pair<std::size_t, TTovikFontFaceEntry*>> Faces; // (source position, face)
        std::size_t First = 0;
    };
    struct TFamily {
        std::vector<TFaceGroup> Groups;
        std::unordered_map<int64_t, std::size_t> GroupOf; // by weight * 2 + italic
    };
    void UpdateIndex();

    std::unordered_map<std::string, TFamily> m_families; // by family in ASCII lower case
    std::size_t m_indexed = 0;                           // the Items in m_families
    const TTovikFontFaceEntry* m_lastIndexed = nullptr;  // Items[m_indexed - 1] when it was indexed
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
