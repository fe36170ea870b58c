// The property keyword table and the shorthand map, built from Tovik.Style.Tables.inc at engine
// start-up.
#include "Tovik.Style.h"

#include <memory>

namespace {

// Fills two lookup tables keyed by property id, one holding keyword lists and one the longhands of
// each shorthand, and answers queries from them. InitStyleTables has to run first: before it, and
// again after FinalizeStyleTables, lookups find nothing. The maps own their contents, so pointers
// handed out die with them.
std::unique_ptr<TTovikValidValuesMap> g_validValues;
std::unique_ptr<TTovikShorthandMap> g_shorthands;

void InitValidValues() {
    g_validValues = std::make_unique<TTovikValidValuesMap>();
// The list is included twice under different macros: here a keyword entry becomes a loop over its
// ids and shorthand entries expand to nothing; InitShorthands does the reverse.
#define TOVIK_KEYWORDS(name, list, ...)                                                                                \
    for (const int32_t id : {__VA_ARGS__})                                                                             \
        g_validValues->emplace(id, kTovik##name##Keywords);
#define TOVIK_SHORTHAND(...)
#include "Tovik.Style.Tables.inc"
#undef TOVIK_KEYWORDS
#undef TOVIK_SHORTHAND
}

void AddShorthand(int32_t id, std::initializer_list<int32_t> ids) {
    g_shorthands->emplace(id, std::vector<int32_t>(ids));
}

void InitShorthands() {
    g_shorthands = std::make_unique<TTovikShorthandMap>();
#define TOVIK_KEYWORDS(...)
#define TOVIK_SHORTHAND(id, ...) AddShorthand(id, {__VA_ARGS__});
#include "Tovik.Style.Tables.inc"
#undef TOVIK_KEYWORDS
#undef TOVIK_SHORTHAND
}

} // namespace

const TTovikValidValuesMap* ValidValuesMap() {
    return g_validValues.get();
}

const TTovikShorthandMap* ShorthandMap() {
    return g_shorthands.get();
}

std::string_view TovikGetValidValues(int32_t id) {
    if (!g_validValues)
        return {};
    const auto found = g_validValues->find(id);
    return found == g_validValues->end() ? std::string_view() : found->second;
}

// The result points into the map, so it must not be kept across InitStyleTables or
// FinalizeStyleTables.
const std::vector<int32_t>* TovikGetShorthandLonghands(int32_t id) {
    if (!g_shorthands)
        return nullptr;
    const auto found = g_shorthands->find(id);
    return found == g_shorthands->end() ? nullptr : &found->second;
}

void InitStyleTables() {
    InitValidValues();
    InitShorthands();
}

void FinalizeStyleTables() {
    g_validValues.reset();
    g_shorthands.reset();
}
