/*
 * Both folders come from compile-time macros; only the first is checked on disk, errors counting
 * as absent.
 */
#include "TestPaths.h"

#include <filesystem>

std::string TestDataDir() {
    std::error_code ec;
    return std::filesystem::is_directory(VANTREL_TESTDATA_DIR, ec) ? std::string(VANTREL_TESTDATA_DIR) : std::string();
}

std::string FixturesDir() {
    return VANTREL_FIXTURES_DIR;
}
