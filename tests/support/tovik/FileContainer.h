// A host that reads linked style sheets from files, for the developer tools and the benchmarks
// that build documents of real pages: a sheet's URL, without its query and fragment, is a path
// relative to the folder of the page (or of the sheet that links it); URLs with a scheme and paths
// that cannot be read give no sheet. A sheet is read once and kept, as a real host caches them.
// Everything else is the fixed-metric fake host.
#pragma once

#include "FakeContainer.h"

#include <filesystem>
#include <map>
#include <string>

class TFileContainer : public TFakeContainer {
public:
    // Sheets are looked up relative to folder.
    explicit TFileContainer(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    // Further pages are in folder.
    void SetFolder(std::filesystem::path folder) { m_folder = std::move(folder); }

    // The sheet's text and, as its base URL, the path it was read from.
    void ImportCss(std::string& text, std::string_view url, std::string& baseUrl) override;

private:
    std::filesystem::path m_folder;
    std::map<std::filesystem::path, std::string> m_sheets;
};
