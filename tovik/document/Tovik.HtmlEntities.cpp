#include "Tovik.HtmlEntities.h"

#include "Tovik.Utf8.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

#include "Tovik.HtmlEntities.Table.inc"

// The lookup dictionaries, built by InitEntities. Their keys are views into the constant tables.
struct TEntityDictionaries {
    std::unordered_map<std::string_view, TTovikEntityData> Names;
    std::unordered_set<std::string_view> Legacy;
};

std::unique_ptr<TEntityDictionaries> g_dictionaries;

} // namespace

std::span<const TTovikEntityEntry> TovikEntityTable() {
    return kTovikEntityTable;
}

std::span<const std::string_view> TovikLegacyEntityNames() {
    return kTovikLegacyEntityNames;
}

bool TovikLookupEntity(std::string_view name, TTovikEntityData& data) {
    const auto found = g_dictionaries->Names.find(name);
    if (found == g_dictionaries->Names.end())
        return false;
    data = found->second;
    return true;
}

bool TovikIsLegacyEntity(std::string_view name) {
    return g_dictionaries->Legacy.contains(name);
}

uint32_t TovikDecodeNumericRef(uint32_t value) {
    if (value >= 0x80 && value <= 0x9F)
        return kTovikC1Replacements[value - 0x80];
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kTovikReplacementChar;
    return value;
}

void InitEntities() {
    auto dictionaries = std::make_unique<TEntityDictionaries>();
    dictionaries->Names.reserve(std::size(kTovikEntityTable));
    for (const TTovikEntityEntry& entry : kTovikEntityTable)
        dictionaries->Names.emplace(entry.Name, TTovikEntityData{entry.First, entry.Second});
    dictionaries->Legacy.reserve(std::size(kTovikLegacyEntityNames));
    dictionaries->Legacy.insert(std::begin(kTovikLegacyEntityNames), std::end(kTovikLegacyEntityNames));
    g_dictionaries = std::move(dictionaries);
}

void FinalizeEntities() {
    g_dictionaries.reset();
}
