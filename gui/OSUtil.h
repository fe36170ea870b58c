// Operating-system services of the windowed program behind one abstract class: accent colour and
// dark mode, user and computer names, standard folders, disk and memory figures, file dates,
// opening a link, revealing a file, playing a sound and restarting the program. TOSUtil also
// holds the colour helpers every implementation shares; GOSUtil() is the one instance. Of these
// services the program itself opens links only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where an accent colour came from.
enum TAccentSource : uint8_t {
    asHighContrast,
    asWindowsPalette,
    asWindowsDwm,
    asMacAccent,
    asMacDefaults,
    asPortal,
    asGnomeSettings,
    asKdeGlobals,
    asGtkTheme,
    asWidgetset,
    asDefault,
};

// An accent colour ($RRGGBB, upper byte clear) with its shades that read on a light and on a dark
// face, and where it came from.
struct TAccentColor {
    uint32_t Color = 0;
    uint32_t OnLight = 0;
    uint32_t OnDark = 0;
    TAccentSource Source = asDefault;
};

// Lines "name: value" telling how a value was found.
using TTraceList = std::vector<std::string>;

struct TIconSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// A point in time as days since 1899-12-30 00:00 local time, the fraction being the time of day.
using TDateTime = double;

class TOSUtil {
public:
    virtual ~TOSUtil() = default;

    // The user's accent colour; true when the system gave one, false when Accent holds the default
    // $0078D4. Accent is always complete. Trace, when given, receives how the colour was found.
    virtual bool ReadAccentColor(TAccentColor& accent, TTraceList* trace) = 0;
    // The desktop asks for a dark appearance.
    virtual bool IsSystemDarkMode() = 0;
    // The window colour of the widget set is dark: (0.2126 R + 0.7152 G + 0.0722 B) / 255 below 0.5.
    virtual bool IsAppDarkMode();
    // The process runs with the effective user id 0.
    virtual bool IsUserAdmin() = 0;
    // The login name; empty when the system cannot tell.
    virtual std::string GetUserName() = 0;
    // The machine's node name; empty when the system cannot tell.
    virtual std::string GetCompName() = 0;
    // $HOME with one separator, followed by "Library/Preferences".
    virtual std::string GetDataPath() = 0;
    // The preferences folder shared by all users.
    virtual std::string GetCommonPath() = 0;
    // The size of small icons in menus and status areas.
    virtual TIconSize GetSmallIconSize() = 0;
    // The first day of the week in the user's locale: 1 Sunday to 7 Saturday.
    virtual int32_t GetDefaultWeekStart() = 0;
    // Free bytes (those an unprivileged user may use) and total bytes of the file system holding
    // path; false, with the outputs untouched, when it cannot be read. Raises std::overflow_error
    // when a figure does not fit 64 bits.
    virtual bool GetDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) = 0;
    // A new file can be made in the folder path (made and deleted again to find out); raises
    // EOSError when that file cannot be closed or deleted.
    virtual bool IsPathWritable(const std::string& path) = 0;
    // text with every "$NAME" of an environment variable replaced by its value, variable after
    // variable in the environment's order; case counts, and a longer name that begins with NAME has
    // that part replaced.
    virtual std::string ExpandEnvironment(std::string_view text) = 0;
    // The creation and modification times (whole seconds, local time) and the size in bytes of the
    // file at path; false when it cannot be read.
    virtual bool GetFileInfo(const std::string& path, TDateTime& created, TDateTime& modified, uint64_t& size) = 0;
    // Free and total physical memory in bytes, both 0 when they cannot be read (and false). Raises
    // std::overflow_error when the figures are inconsistent.
    virtual bool GetMemoryInfo(uint64_t& freeBytes, uint64_t& totalBytes) = 0;
    // Runs the system's opener of links with url as its only argument and waits for it to end;
    // true when it ends with exit code 0, false otherwise or when it cannot be started.
    virtual bool OpenURL(const std::string& url) = 0;
    // Shows the file at path in the file manager without waiting; false when that cannot be started.
    virtual bool ShowInFolder(const std::string& path) = 0;
    // Starts playing the sound file without waiting; true when the sound could be started.
    virtual bool PlaySound(const std::string& fileName) = 0;
    // Starts the program again with "-restart" and its other arguments, then ends this process at
    // once with exit code 0. Raises when the new process cannot be started.
    virtual void RestartApplication() = 0;

    // "high-contrast", "windows-palette", ..., "default".
    static std::string AccentSourceName(TAccentSource source);
    // "#" and the six lower-case hexadecimal digits of color's lower 24 bits.
    static std::string AccentHex(uint32_t color);
    // The WCAG 2 contrast ratio of two $RRGGBB colours, from 1 to 21.
    static double ContrastRatio(uint32_t a, uint32_t b);
    // color made lighter (dark face) or darker (light face) in steps of 0.04 lightness until its
    // contrast with the face ($2B2B2B or $F0F0F0) is at least 3, at most 20 steps.
    static uint32_t ShadeForFace(uint32_t color, bool darkFace);
    // An accent of color from source, with its two shades.
    static TAccentColor MakeAccent(uint32_t color, TAccentSource source);
    // Shades OnLight for a light face and OnDark for a dark one.
    static void CompleteAccent(TAccentColor& accent);
    // Adds "name: value" to list when there is a list.
    static void TraceLine(TTraceList* list, std::string_view name, std::string_view value);
};

// The one instance, made on first use (from the main thread).
TOSUtil& GOSUtil();
