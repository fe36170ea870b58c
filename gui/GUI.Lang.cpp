/*
 * Keeps the one translator behind a function-local static pointer; references from Lang end with
 * FinalizeLang or a second InitializeLang, which destroys the old object.
 */
#include "GUI.Lang.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<TLanguage>& Instance() {
    static std::unique_ptr<TLanguage> g_language;
    return g_language;
}

} // namespace

void InitializeLang() {
    Instance() = std::make_unique<TLanguage>();
}

void FinalizeLang() {
    Instance().reset();
}

TLanguage& Lang() {
    if (!Instance())
        throw std::logic_error("The translator is used before it was created");
    return *Instance();
}
