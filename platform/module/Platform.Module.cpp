/*
 * Finds a shared module, loads it and hands out the address of one symbol in it, remembering each
 * answer for the life of the process. PlatformModuleEntry looks in a map guarded by a mutex and
 * calls LoadEntry only for a file name not met before. PlatformModuleFailed scans the same map for
 * null answers.
 */
#include "Platform.Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

// The folder of the running program, with a trailing slash; empty when it cannot be read.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink adds no terminator and cuts silently, so a result that fills all 4096 bytes may be
    // incomplete and is refused.
    if (length <= 0 || std::size_t(length) >= path.size())
        return {};
    path.resize(std::size_t(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The modules looked for so far, by file name, with the entry each answered (null for a failure).
struct TModules {
    std::mutex Lock;
    std::map<std::string, void*> Entries;
};

TModules& Modules() {
    static TModules g_modules;
    return g_modules;
}

void* LoadEntry(const char* fileName, const char* builtPath, const char* symbol) {
    const std::string folder = ProgramFolder();
    std::string path = folder + fileName;
    if (folder.empty() || access(path.c_str(), F_OK) != 0)
        path = builtPath;
    dlerror();
    // RTLD_NOW makes unresolved functions fail here, where the reason can be printed, rather than
    // at a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "%s: cannot load the module %s: %s\n", program_invocation_short_name, path.c_str(),
                     why != nullptr ? why : "unknown error");
        return nullptr;
    }
    void* entry = dlsym(module, symbol);
    if (entry == nullptr)
        std::fprintf(stderr, "%s: the module %s has no entry %s\n", program_invocation_short_name, path.c_str(),
                     symbol);
    return entry;
}

} // namespace

void* PlatformModuleEntry(const char* fileName, const char* builtPath, const char* symbol) {
    TModules& modules = Modules();
    const std::lock_guard<std::mutex> guard(modules.Lock);
    // The file name alone is the key: a later call with another path or symbol gets the first
    // answer.
    const auto found = modules.Entries.find(fileName);
    if (found != modules.Entries.end())
        return found->second;
    void* entry = LoadEntry(fileName, builtPath, symbol);
    // A null is stored too, so a failed load is neither retried nor reported again.
    modules.Entries.emplace(fileName, entry);
    return entry;
}

bool PlatformModuleFailed() {
    TModules& modules = Modules();
    const std::lock_guard<std::mutex> guard(modules.Lock);
    for (const auto& [name, entry] : modules.Entries)
        if (entry == nullptr)
            return true;
    return false;
}
