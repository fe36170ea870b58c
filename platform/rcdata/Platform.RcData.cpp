/*
 * Keeps the named byte blocks in one map, shared without a lock by the functions that add, remove
 * and find them.
 */
#include "Platform.RcData.h"

#include <map>

namespace {

// Built on the first call, so a block registered during another file's static initialisation finds
// it ready.
std::map<std::string, std::vector<uint8_t>, std::less<>>& Blocks() {
    static std::map<std::string, std::vector<uint8_t>, std::less<>> g_blocks;
    return g_blocks;
}

} // namespace

void RegisterRcData(std::string_view name, std::vector<uint8_t> bytes) {
    Blocks().insert_or_assign(std::string(name), std::move(bytes));
}

void UnregisterRcData(std::string_view name) {
    auto found = Blocks().find(name);
    if (found != Blocks().end())
        Blocks().erase(found);
}

const std::vector<uint8_t>* FindRcData(std::string_view name) {
    auto found = Blocks().find(name);
    return found == Blocks().end() ? nullptr : &found->second;
}
