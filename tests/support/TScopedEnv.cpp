/*
 * Records each variable's earlier state before changing it and restores the records on
 * destruction.
 */
#include "TScopedEnv.h"

#include <cstdlib>

TScopedEnv::~TScopedEnv() {
    // Newest first, so a variable set twice ends with its first saved value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
}

void TScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}
