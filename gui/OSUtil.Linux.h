// The operating-system services on Linux. Each operation uses this system's own equivalent: the
// passwd database, uname, statvfs, statx, /proc/meminfo, the locale's first weekday, xdg-open,
// libcanberra, the desktop's GSettings and GTK. The accent colour keeps the lookup order of the
// system the program was designed for (the control accent colour, then the "AppleAccentColor"
// preference, then the default); this system has neither, so it reads as that preference unset.
#pragma once

#include "OSUtil.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class TPlatformOSUtil : public TOSUtil {
public:
    bool ReadAccentColor(TAccentColor& accent, TTraceList* trace) override;
    bool IsSystemDarkMode() override;
    bool IsUserAdmin() override;
    std::string GetUserName() override;
    std::string GetCompName() override;
    std::string GetDataPath() override;
    std::string GetCommonPath() override;
    TIconSize GetSmallIconSize() override;
    int32_t GetDefaultWeekStart() override;
    bool GetDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) override;
    bool IsPathWritable(const std::string& path) override;
    std::string ExpandEnvironment(std::string_view text) override;
    bool GetFileInfo(const std::string& path, TDateTime& created, TDateTime& modified, uint64_t& size) override;
    bool GetMemoryInfo(uint64_t& freeBytes, uint64_t& totalBytes) override;
    bool OpenURL(const std::string& url) override;
    bool ShowInFolder(const std::string& path) override;
    bool PlaySound(const std::string& fileName) override;
    void RestartApplication() override;
};

// A stored preference: a number or a text.
using TPreferenceValue = std::variant<int64_t, std::string>;

// ReadAccentColor with the value of the "AppleAccentColor" preference given (none when unset):
// the control accent colour is not there (traced "mac-accent: needs macOS 10.14"); an unset
// preference reads as 4; a number from -1 to 6 picks the accent from the system's table
// (source "mac-defaults", traced "AppleAccentColor <n> <#colour>"); anything else fails, and the
// result is the default $0078D4 (source "default") and false.
bool ReadAccentColorFrom(const std::optional<TPreferenceValue>& appleAccentColor, TAccentColor& accent,
                         TTraceList* trace);

// The arguments of a restart: "-restart", then args without those that read "-restart" in any
// letter case.
std::vector<std::string> RestartArguments(const std::vector<std::string>& args);

// A time as local date-time in whole seconds.
TDateTime LocalDateTime(int64_t unixSeconds);
