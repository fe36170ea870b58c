#include "Tovik.HtmlEntities.h"

#include "Tovik.Utf8.h"

#include <algorithm>

namespace {

#include "Tovik.HtmlEntities.Table.inc"

} // namespace

std::span<const TTovikEntityEntry> TovikEntityTable() {
    return kTovikEntityTable;
}

std::span<const std::string_view> TovikLegacyEntityNames() {
    return kTovikLegacyEntityNames;
}

// Both tables are in byte order, so a name is found by binary search in the constant data itself:
// nothing is built at start-up, and a program that reads no HTML pays nothing for them.
bool TovikLookupEntity(std::string_view name, TTovikEntityData& data) {
    const auto found =
        std::lower_bound(std::begin(kTovikEntityTable), std::end(kTovikEntityTable), name,
                         [](const TTovikEntityEntry& entry, std::string_view key) { return entry.Name() < key; });
    if (found == std::end(kTovikEntityTable) || found->Name() != name)
        return false;
    data = TTovikEntityData{found->First, found->Second};
    return true;
}

bool TovikIsLegacyEntity(std::string_view name) {
    return std::binary_search(std::begin(kTovikLegacyEntityNames), std::end(kTovikLegacyEntityNames), name);
}

uint32_t TovikDecodeNumericRef(uint32_t value) {
    if (value >= 0x80 && value <= 0x9F)
        return kTovikC1Replacements[value - 0x80];
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kTovikReplacementChar;
    return value;
}
