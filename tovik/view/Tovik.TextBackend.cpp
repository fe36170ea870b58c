/*
 * Loads the text module once per process, on the first call of TovikTextBackend, and publishes the
 * result for callers that must not trigger loading.
 */
#include "Tovik.TextBackend.h"

#include "Platform.Module.h"

#include <atomic>

namespace {

std::atomic<TTovikTextBackend*> g_loadedTextBackend{nullptr};

TTovikTextBackend* LoadTextBackend() {
    const auto entry = reinterpret_cast<TTovikTextBackendEntry>(
        PlatformModuleEntry(TOVIK_TEXT_MODULE_NAME, TOVIK_TEXT_MODULE_PATH, kTovikTextBackendEntry));
    TTovikTextBackend* backend = entry != nullptr ? entry() : nullptr;
    // A failed load stores null too, and no later call tries again.
    g_loadedTextBackend.store(backend);
    return backend;
}

} // namespace

TTovikTextBackend* TovikTextBackend() {
    static TTovikTextBackend* const g_textBackend = LoadTextBackend();
    return g_textBackend;
}

TTovikTextBackend* TovikLoadedTextBackend() {
    return g_loadedTextBackend.load();
}
