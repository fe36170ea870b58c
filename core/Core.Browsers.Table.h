// The built-in catalogue of the 34 programs whose caches can be relocated: for each its key, logo,
// display name, and for each operating system the executable names of its processes, the base
// folder and folder patterns of its cache, and whether its caches live per profile. The catalogue
// is data compiled into both programs; this build reads the macOS column.
#pragma once

#include "Core.Platform.h"

#include <array>
#include <string>
#include <vector>

// One operating system's description of where a program keeps its cache. No process names means
// the program is not supported on that system; the other fields are then empty.
struct TOSLocation {
    std::vector<std::string> Processes; // executable file names, compared exactly
    TBaseFolder Base = bfCaches;        // what the patterns are relative to
    std::vector<std::string> Folders;   // relative patterns, tried in order; "*" or "?" in a component is a wildcard
    bool HasProfiles = false;           // the folder holds one sub-folder per profile, each with its "Cache"
};

// One catalogue row.
struct TBrowserSpec {
    std::string Key;                      // lower case, unique; the console program's name of the program
    std::string IconName;                 // resource name of the logo, shared by related rows
    std::string Name;                     // display name
    std::array<TOSLocation, 3> Locations; // indexed by TPlatformOS
};

using TBrowserSpecArray = std::vector<TBrowserSpec>;

// The catalogue in row order, which is the order of discovery. Built on the first call (from the
// main thread) and shared read-only afterwards.
const TBrowserSpecArray& BrowserSpecs();
