/*
 * Answers the program's questions about the system and starts other programs, using Linux calls,
 * GLib, GTK and xdg-open. Free functions hold the logic that needs no object, such as the accent
 * lookup, the restart arguments and the date conversion, and the class methods feed them. Ordinary
 * failures come back as false or an empty value, while overflowing sizes, a probe file that cannot
 * be removed and a failed restart are thrown. OpenURL waits for its child; ShowInFolder and
 * RestartApplication go through SpawnDetached and do not. The sound context is the one piece of
 * state kept between calls.
 */
#include "OSUtil.Linux.h"

#include "Core.Platform.h"

#include <canberra.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <langinfo.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. ExpandEnvironment walks the list and OpenURL
// passes it to its child.
extern char** environ;

namespace {

using TGCharPtr = std::unique_ptr<gchar, decltype(&g_free)>;

[[noreturn]] void RaiseOverflow() {
    throw std::overflow_error("Arithmetic overflow");
}

// A wrapped product would look like a small but valid size, so the overflow is raised instead of
// returned.
uint64_t CheckedProduct(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        RaiseOverflow();
    return product;
}

// The control accent colour of the system the program was designed for; this system has none.
bool ReadControlAccent(TAccentColor&, TTraceList* trace) {
    TOSUtil::TraceLine(trace, TOSUtil::AccentSourceName(asMacAccent), "needs macOS 10.14");
    return false;
}

bool ReadAccentDefaults(const std::optional<TPreferenceValue>& value, TAccentColor& accent, TTraceList* trace) {
    static constexpr std::array<uint32_t, 8> kColors{0x989898, 0xE0383E, 0xF7821B, 0xFFC600,
                                                     0x62BA46, 0x007AFF, 0x953D96, 0xF74F9E};
    const std::string source = TOSUtil::AccentSourceName(asMacDefaults);
    int64_t number = 4;
    if (!value) {
        TOSUtil::TraceLine(trace, source, "AppleAccentColor not set");
    } else {
        const auto* stored = std::get_if<int64_t>(&*value);
        // stored is null when the preference holds a text. On this path accent is left untouched
        // and keeps the default its caller put there.
        if (stored == nullptr || *stored < -1 || *stored > 6) {
            TOSUtil::TraceLine(trace, source, "AppleAccentColor is not -1 to 6");
            return false;
        }
        number = *stored;
    }
    // The table begins with the colour for -1, hence the shift by one: an unset preference reads
    // as 4, takes index 5 and gives 0x007AFF.
    accent = TOSUtil::MakeAccent(kColors.at(static_cast<size_t>(number + 1)), asMacDefaults);
    TOSUtil::TraceLine(trace, source,
                       "AppleAccentColor " + std::to_string(number) + " " + TOSUtil::AccentHex(accent.Color));
    return true;
}

// The value of a key of the desktop's interface settings, when the schema and the key exist.
std::optional<std::string> DesktopSetting(const char* key) {
    // The default source belongs to GLib and is not released here, unlike the schema, settings and
    // value below.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return std::nullopt;
    std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
        g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE), &g_settings_schema_unref);
    // GSettings ends the program when asked for a schema or key that is not installed, so both are
    // checked before any value is read.
    if (!schema || !g_settings_schema_has_key(schema.get(), key))
        return std::nullopt;
    std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(g_settings_new_full(schema.get(), nullptr, nullptr),
                                                                   &g_object_unref);
    std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(g_settings_get_value(settings.get(), key),
                                                                &g_variant_unref);
    // Strings are returned bare because g_variant_print would put quotes around them, and the
    // comparison with prefer-dark would then fail.
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING))
        return std::string(g_variant_get_string(value.get(), nullptr));
    TGCharPtr printed(g_variant_print(value.get(), FALSE), &g_free);
    return std::string(printed.get());
}

bool ContainsDark(const std::string& text) {
    // Lower-casing first lets both "Adwaita-dark" and "Adwaita:Dark" match.
    TGCharPtr lower(g_ascii_strdown(text.c_str(), -1), &g_free);
    return std::string_view(lower.get()).find("dark") != std::string_view::npos;
}

std::string ExecutablePath() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the string is built from the returned length. A failure
    // gives an empty path.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

// The running program's arguments after its name.
std::vector<std::string> ProgramArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    // The kernel separates the arguments with null bytes, so spaces and line breaks inside an
    // argument survive, and empty arguments are kept.
    while (std::getline(file, arg, '\0'))
        args.push_back(arg);
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

// Starts argv[0] (looked up in PATH) with argv, without a shell, not waiting: the child is reaped
// by GLib. Raises with the system's message when it cannot be started.
void SpawnDetached(const std::vector<std::string>& argv) {
    // The pointers borrow the strings of argv, which must stay alive during the call. GLib finds
    // the end of the list by its null entry.
    std::vector<gchar*> pointers;
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<gchar*>(arg.c_str()));
    pointers.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, pointers.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
        // The message is copied before g_clear_error frees the text it comes from.
        const std::string message = error != nullptr ? error->message : "The process cannot be started";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. For 1970-01-01 this gives year 1969, era 4, year of era 369, day of year
    // 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so negative years are moved down by 399 to land in
    // the era below.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

bool ReadAccentColorFrom(const std::optional<TPreferenceValue>& appleAccentColor, TAccentColor& accent,
                         TTraceList* trace) {
    // The default goes in first because the two readers leave accent alone when they fail; it is
    // then already complete with its shades.
    accent = TOSUtil::MakeAccent(0x0078D4, asDefault);
    const bool found = ReadControlAccent(accent, trace) || ReadAccentDefaults(appleAccentColor, accent, trace);
    if (!found)
        TOSUtil::TraceLine(trace, TOSUtil::AccentSourceName(asDefault), TOSUtil::AccentHex(0x0078D4));
    return found;
}

std::vector<std::string> RestartArguments(const std::vector<std::string>& args) {
    // Putting the switch in front and filtering old ones keeps repeated restarts from piling it
    // up: {"-Restart", "a"} becomes {"-restart", "a"}.
    std::vector<std::string> result{"-restart"};
    for (const std::string& arg : args)
        if (g_ascii_strcasecmp(arg.c_str(), "-restart") != 0)
            result.push_back(arg);
    return result;
}

TDateTime LocalDateTime(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm local{};
    // A time the C library cannot convert yields 0, which reads as midnight on 1899-12-30.
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. With UTC as local time, 0
    // seconds gives 25569.0 and 43200 seconds, noon, gives 25569.5.
    const int64_t days =
        DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) - DaysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

bool TPlatformOSUtil::ReadAccentColor(TAccentColor& accent, TTraceList* trace) {
    // With no preference to pass, the lookup takes the table colour for 4 and returns true, so
    // callers get that colour and not the default one.
    return ReadAccentColorFrom(std::nullopt, accent, trace);
}

bool TPlatformOSUtil::IsSystemDarkMode() {
    // A non-empty GTK_THEME decides alone, in either direction, and the desktop's settings are
    // then not consulted.
    if (const char* theme = std::getenv("GTK_THEME"); theme != nullptr && *theme != '\0')
        return ContainsDark(theme);
    // Only prefer-dark settles the question here. Other values, or a missing key, fall through to
    // the theme's name.
    if (const auto scheme = DesktopSetting("color-scheme"); scheme && *scheme == "prefer-dark")
        return true;
    const auto theme = DesktopSetting("gtk-theme");
    return theme && ContainsDark(*theme);
}

bool TPlatformOSUtil::IsUserAdmin() {
    return geteuid() == 0;
}

std::string TPlatformOSUtil::GetUserName() {
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is reported as success with a null result, so both are tested. The
    // strings of the entry live in buffer, which is why the name is copied before returning.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    TGCharPtr name(g_locale_to_utf8(found->pw_name, -1, nullptr, nullptr, nullptr), &g_free);
    return name ? std::string(name.get()) : std::string();
}

std::string TPlatformOSUtil::GetCompName() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.nodename) : std::string();
}

std::string TPlatformOSUtil::GetDataPath() {
    const char* home = std::getenv("HOME");
    std::string path = home != nullptr ? home : "";
    // The separator is added only when absent: "/home/a" gives "/home/a/Library/Preferences", and
    // an unset HOME gives "/Library/Preferences".
    if (!path.ends_with('/'))
        path += '/';
    return path + "Library/Preferences";
}

std::string TPlatformOSUtil::GetCommonPath() {
    return "/Users/Shared/Library/Preferences";
}

TIconSize TPlatformOSUtil::GetSmallIconSize() {
    TIconSize size;
    // Both sides are replaced together when the lookup fails, so a half-filled size cannot be
    // returned.
    if (!gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size.Width, &size.Height))
        size = TIconSize{16, 16};
    return size;
}

int32_t TPlatformOSUtil::GetDefaultWeekStart() {
    // glibc numbers the locale's first weekday from the day its week-one reference date falls on:
    // 1997-11-30 is a Sunday, 1997-12-01 a Monday.
    union {
        const char* Text;
        uintptr_t Word;
    } reference{};
    // For this item glibc delivers a number in place of the pointer. The union reads those bits as
    // an integer; the pointer itself must not be followed.
    reference.Text = nl_langinfo(_NL_TIME_WEEK_1STDAY);
    const int origin = static_cast<uint32_t>(reference.Word) == 19971201 ? 1 : 0;
    const int first = static_cast<unsigned char>(nl_langinfo(_NL_TIME_FIRST_WEEKDAY)[0]);
    // Reduces to 0 for Sunday up to 6 for Saturday. With a Sunday origin, first 2 gives 1; with a
    // Monday origin, first 1 also gives 1. Both return 2, Monday. The second remainder keeps the
    // result from being negative when first is 0.
    const int sundayBased = ((origin + first - 1) % 7 + 7) % 7;
    return sundayBased + 1;
}

bool TPlatformOSUtil::GetDiskSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0)
        return false;
    // The block counts are in units of f_frsize: 4096 times 1000000 blocks is 4096000000 bytes.
    // Both products are computed before an output is written, so an overflow leaves the outputs
    // alone.
    const uint64_t available = CheckedProduct(info.f_frsize, info.f_bavail);
    const uint64_t total = CheckedProduct(info.f_frsize, info.f_blocks);
    freeBytes = available;
    totalBytes = total;
    return true;
}

bool TPlatformOSUtil::IsPathWritable(const std::string& path) {
    std::string name = PathFileName(ExecutablePath()).substr(0, 3);
    std::string probe = path.ends_with('/') ? path : path + "/";
    probe += name + ".XXXXXX";
    // mkstemp replaces the six X letters in place, so probe then holds the name to delete. It
    // creates the file exclusively and cannot overwrite an existing one.
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    if (close(fd) != 0 || unlink(probe.c_str()) != 0)
        throw EOSError(errno);
    return true;
}

std::string TPlatformOSUtil::ExpandEnvironment(std::string_view text) {
    std::string result(text);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const size_t equals = variable.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Each variable makes its own pass over the result so far, so a value may be expanded by a
        // later variable. With A=$B listed before B=x, "$A" becomes "$B" and then "x"; with B
        // listed first it stays "$B".
        const std::string reference = "$" + std::string(variable.substr(0, equals));
        const std::string_view value = variable.substr(equals + 1);
        std::string replaced;
        size_t from = 0;
        for (size_t at = result.find(reference); at != std::string::npos; at = result.find(reference, from)) {
            replaced.append(result, from, at - from);
            replaced += value;
            // The search resumes behind the reference in the old text, so an inserted value is not
            // searched in the same pass and A=$A cannot loop.
            from = at + reference.size();
        }
        replaced.append(result, from);
        result = std::move(replaced);
    }
    return result;
}

bool TPlatformOSUtil::GetFileInfo(const std::string& path, TDateTime& created, TDateTime& modified, uint64_t& size) {
    struct statx info {};
    // Without flags statx follows symbolic links, so the figures are those of the target. The
    // answered mask, tested below, tells whether a birth time was really supplied.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    // A file system that keeps no birth time gives the modification time for both.
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    created = LocalDateTime(born ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec);
    modified = LocalDateTime(info.stx_mtime.tv_sec);
    size = info.stx_size;
    return true;
}

bool TPlatformOSUtil::GetMemoryInfo(uint64_t& freeBytes, uint64_t& totalBytes) {
    // Clearing the outputs first makes them 0 on the false return and when an overflow is raised.
    freeBytes = 0;
    totalBytes = 0;
    std::ifstream file("/proc/meminfo");
    std::optional<uint64_t> total, available;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        uint64_t kibibytes = 0;
        // Takes the label and the number and ignores the unit: "MemTotal: 16384 kB" gives 16384,
        // later 16777216 bytes. Lines without a number in second place are skipped.
        if (!(fields >> name >> kibibytes))
            continue;
        if (name == "MemTotal:")
            total = kibibytes;
        else if (name == "MemAvailable:")
            available = kibibytes;
    }
    if (!total || !available)
        return false;
    const uint64_t totalSize = CheckedProduct(*total, 1024);
    const uint64_t availableSize = CheckedProduct(*available, 1024);
    // What is in use cannot exceed the memory there is.
    if (availableSize > totalSize)
        RaiseOverflow();
    totalBytes = totalSize;
    freeBytes = availableSize;
    return true;
}

bool TPlatformOSUtil::OpenURL(const std::string& url) {
    try {
        // No shell is involved, so characters such as & or spaces in the address reach xdg-open
        // unchanged.
        const char* argv[] = {"xdg-open", url.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return false;
        int status = 0;
        // A signal can interrupt the wait while the child still runs. Only that case is retried;
        // other errors count as failure.
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return false;
        // The exit code has a meaning only after a normal exit, so a child killed by a signal
        // counts as failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } catch (...) {
        return false;
    }
}

bool TPlatformOSUtil::ShowInFolder(const std::string& path) {
    try {
        // The file manager opens the folder that holds the file.
        std::string folder = PathFolderPart(RemoveTrailingSeparator(path));
        // An empty folder part becomes ".", the current folder, so that xdg-open still gets
        // something to open.
        SpawnDetached({"xdg-open", folder.empty() ? "." : folder});
        return true;
    } catch (...) {
        return false;
    }
}

bool TPlatformOSUtil::PlaySound(const std::string& fileName) {
    // Playback runs after the call has returned, so an unreadable file is caught here, where it
    // can still be reported.
    if (access(fileName.c_str(), R_OK) != 0)
        return false;
    // One context for the process: the sound goes on playing after the call returns.
    static ca_context* g_soundContext = [] {
        ca_context* made = nullptr;
        return ca_context_create(&made) == CA_SUCCESS ? made : nullptr;
    }();
    return g_soundContext != nullptr &&
           ca_context_play(g_soundContext, 0, CA_PROP_MEDIA_FILENAME, fileName.c_str(), nullptr) == CA_SUCCESS;
}

void TPlatformOSUtil::RestartApplication() {
    std::vector<std::string> argv = RestartArguments(ProgramArguments());
    // SpawnDetached runs the first element, so the program's path must go in front of "-restart".
    argv.insert(argv.begin(), ExecutablePath());
    SpawnDetached(argv);
    // Reached only when the new process has started, since a failure throws. _exit skips
    // destructors, exit handlers and stream flushing, so anything to be kept must be written
    // before this call.
    _exit(0);
}
