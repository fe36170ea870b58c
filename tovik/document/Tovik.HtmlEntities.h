// The HTML Standard's named character references and the decoding of numeric references, used by
// the HTML tokenizer to turn "&amp;", "&notin;", "&#65;" and the like into code points.
//
// The tables are generated data (Tovik.HtmlEntities.Table.inc, see tools/gen-entity-table.mjs),
// constant and searched in place, so any number of tokenizers may use them at once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One named reference: its name without the ";" and the one or two code points it stands for.
// The name is held in the entry itself rather than pointed to, so that the table needs no
// relocation when a program starts: its pages are not touched until a reference is looked up.
struct TTovikEntityEntry {
    char Text[32]; // the name, its unused bytes zero (the longest name has 31 bytes)
    uint32_t First;
    uint32_t Second; // 0 when the reference stands for one code point

    constexpr std::string_view Name() const { return std::string_view(Text); }
};

// The code points of a named reference.
struct TTovikEntityData {
    uint32_t First;
    uint32_t Second; // 0 when the reference stands for one code point
};

// The generated tables: every named reference once, without ";", in byte order; and the names
// that are also recognised without ";", in byte order.
std::span<const TTovikEntityEntry> TovikEntityTable();
std::span<const std::string_view> TovikLegacyEntityNames();

// Whether name (without ";") is a named reference; names compare exactly, so "amp" and "AMP" are
// both references and "Amp" is none.
bool TovikLookupEntity(std::string_view name, TTovikEntityData& data);

// Whether name is one of the references the standard also recognises without a ";" ("amp", "not").
bool TovikIsLegacyEntity(std::string_view name);

// The code point of a numeric reference: 0x80-0x9F are read as Windows-1252 by the standard's
// replacement table (0x81, 0x8D, 0x8F, 0x90 and 0x9D stay themselves); 0, surrogates and values
// above U+10FFFF give U+FFFD; everything else, noncharacters and other controls included, stays.
uint32_t TovikDecodeNumericRef(uint32_t value);
