/*
 * Copies argv into one static list that the later lookups read.
 */
#include "Console.Utf8.h"

#include <vector>

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> g_arguments;
    return g_arguments;
}

} // namespace

void InitArguments(int argc, char** argv) {
    Arguments().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

int ArgCount() {
    return static_cast<int>(Arguments().size());
}

std::string ArgText(int index) {
    // Index 0 becomes -1, wraps to a huge size_t, and at() throws.
    return Arguments().at(static_cast<size_t>(index - 1));
}
