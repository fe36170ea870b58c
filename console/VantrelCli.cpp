// vantrelcli, the console front end over the cache relocation core: lists the caches found, shows
// one cache's status, and moves or restores a cache. Text or JSON goes to standard output, every
// error to standard error; move and restore only say what they would do unless --yes is given; the
// exit code tells the outcome.
#include "Console.Utf8.h"
#include "Core.Cache.h"
#include "Core.Text.h"
#include "Platform.Json.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgramName = "vantrelcli";

// The exit codes, as the help text lists them.
constexpr int kExitOk = 0;
constexpr int kExitDeclined = 1; // declined, nothing found, or the cache is not redirected
constexpr int kExitError = 2;
constexpr int kExitUsage = 3;
constexpr int kExitProgramRunning = 4;
constexpr int kExitNeedsPrivilege = 5;

// The command line is wrong.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing found, nothing to do, or not confirmed.
class EDeclined : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writing to a standard stream failed, with the stream's descriptor and the system's error number.
class EInOutError : public std::runtime_error {
public:
    EInOutError(int stream, int errorCode)
        : std::runtime_error(SystemErrorText(errorCode)), Stream(stream), ErrorCode(errorCode) {}
    int Stream;
    int ErrorCode;
};

struct TOptions {
    std::string Command; // the command word, lower-cased
    std::vector<std::string> Args;
    bool Json = false;
    bool Size = false;
    bool Yes = false;
};

TOptions g_options;
std::unique_ptr<TBrowserList> g_browsers;
// True while a relocation or restoration runs: a closed output then ends with an error code.
bool g_inProgress = false;

// Writes text whole to the file descriptor fd; a failure raises EInOutError.
void WriteText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(fd, errno);
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

void WriteLine(std::string_view line) {
    WriteText(STDOUT_FILENO, std::string(line) + "\n");
}

// Writes text to standard error; a failure to write is swallowed, so that a closed standard error
// never changes what the run does.
void Report(std::string_view text) {
    try {
        WriteText(STDERR_FILENO, std::string(text) + "\n");
    } catch (const EInOutError&) {
    }
}

std::string VersionLine() {
    return "Halvorn Vantrel " + ProductVersion();
}

void PrintUsage() {
    const std::string program = kProgramName;
    WriteText(STDOUT_FILENO,
              VersionLine() + "\n" + "\n" +                                                  //
                  "Usage: " + program + " list [--size] [--json]\n" +                        //
                  "       " + program + " status <key> [--size] [--json]\n" +                //
                  "       " + program + " move <key> <folder> [--yes]\n" +                   //
                  "       " + program + " restore <key> [--yes]\n" +                         //
                  "       " + program + " --help | --version\n" +                            //
                  "\n"                                                                       //
                  "  list      every cache found, with its key and where it is redirected\n" //
                  "  status    one cache\n"                                                  //
                  "  move      delete the cache folder and replace it with a link to <folder>\n"
                  "  restore   remove the link and create an empty cache folder in its place\n"
                  "\n"
                  "  --size    also count the files in each cache (can take a while)\n"
                  "  --json    print JSON instead of text\n"
                  "  --yes     carry out move or restore; without it they only say what they would do\n"
                  "\n"
                  "A key is shown by list, e.g. firefox or chrome/Default. A bare program name such\n"
                  "as chrome also works when it has a single cache. The program must be closed.\n"
                  "\n"
                  "Exit codes: 0 ok, 1 declined or not found, 2 error, 3 usage, 4 program running,\n"
                  "            5 needs administrator rights\n");
}

// Options may stand anywhere; the first other word is the command, the rest its arguments.
void ParseOptions() {
    g_options = TOptions();
    for (int i = 1; i <= ArgCount(); ++i) {
        const std::string word = ArgText(i);
        if (word == "--help" || word == "-h" || word == "/?")
            g_options.Command = "help";
        else if (word == "--version")
            g_options.Command = "version";
        else if (word == "--json")
            g_options.Json = true;
        else if (word == "--size")
            g_options.Size = true;
        else if (word == "--yes")
            g_options.Yes = true;
        else if (word.starts_with("-"))
            throw EUsage(FormatPattern("Unknown option %s", {word}));
        else if (g_options.Command.empty())
            g_options.Command = AsciiLower(word);
        else
            g_options.Args.push_back(word);
    }
}

void NeedArgs(size_t count) {
    if (g_options.Args.size() != count)
        throw EUsage(FormatPattern("%s takes %d argument(s)", {g_options.Command, std::to_string(count)}));
}

TBrowser& FindBrowser(const std::string& key) {
    const TBrowserArray found = g_browsers->Find(key);
    if (found.size() == 1)
        return *found.front();
    if (found.empty()) {
        throw EDeclined(
            FormatPattern("No cache found for \"%s\". Run \"%s list\" to see the keys.", {key, kProgramName}));
    }
    std::string keys;
    for (const TBrowser* browser : found)
        keys += "\n  " + browser->Key();
    throw EUsage(FormatPattern("\"%s\" has %d caches; name one of:%s", {key, std::to_string(found.size()), keys}));
}

std::string StateText(const TCacheStatus& status) {
    switch (status.State) {
    case csAbsent:
        return "absent";
    case csFolder:
        return "regular folder";
    default:
        return FormatPattern(RedirectionPattern(status), {status.Target});
    }
}

std::string StateWord(TCacheState state) {
    static constexpr const char* kStateWords[] = {"absent", "folder", "redirected", "missing-target"};
    return kStateWords[state];
}

// --size measures plain folders and links whose target is a folder, at the target.
bool HasSize(const TCacheStatus& status) {
    return g_options.Size && InSizeableStates(status.State);
}

// Size and file count of the cache of status. A count that had to leave something out would be too
// small, and one beyond 64 bits would have wrapped, so it fails instead, naming the first entry it
// could not read, or the cache.
uint64_t Measure(const TCacheStatus& status, uint64_t& files) {
    TUnreadEntry unread;
    const uint64_t size = GPlatform().TreeSize(status.Location, files, nullptr, &unread);
    if (unread.ErrorCode == EOVERFLOW) {
        throw std::runtime_error(
            FormatPattern("Cannot count the size of %s: %s", {unread.Path, SystemErrorText(unread.ErrorCode)}));
    }
    if (unread.ErrorCode != 0)
        throw std::runtime_error(FormatPattern("Cannot read %s: %s", {unread.Path, SystemErrorText(unread.ErrorCode)}));
    return size;
}

// JSON text as written: paths may hold bytes that are not UTF-8, which JSON cannot carry; each such
// byte is written as U+FFFD.
std::string JsonText(const TJsonValue& value) {
    return ValidUtf8(value.FormatJSON());
}

TJsonValue BrowserJSON(const TBrowser& browser) {
    const TCacheStatus status = GetStatus(browser);
    TJsonValue object = TJsonValue::Object();
    object.Add("key", browser.Key())
        .Add("name", browser.Spec.Name)
        .Add("title", browser.Title())
        .Add("profile", browser.Profile)
        .Add("process", browser.Location.Processes.at(0))
        .Add("running", !browser.RunningProcess().empty())
        .Add("location", status.Location)
        .Add("state", StateWord(status.State))
        .Add("target", status.Target);
    if (HasSize(status)) {
        uint64_t files = 0;
        const uint64_t size = Measure(status, files);
        object.Add("size", size).Add("files", files);
    }
    return object;
}

void PrintBrowser(const TBrowser& browser) {
    const TCacheStatus status = GetStatus(browser);
    WriteLine(browser.Key());
    WriteLine("  Title:  " + browser.Title());
    WriteLine("  Cache:  " + status.Location);
    WriteLine("  State:  " + StateText(status));
    if (HasSize(status)) {
        uint64_t files = 0;
        const uint64_t size = Measure(status, files);
        WriteLine("  Size:   " + FormatByteSize(size, SByteUnits) + " in " + std::to_string(files) + " files");
    }
    const std::string running = browser.RunningProcess();
    if (!running.empty())
        WriteLine("  Note:   " + running + " is running");
}

void DoList() {
    NeedArgs(0);
    if (g_options.Json) {
        TJsonValue array = TJsonValue::Array();
        for (size_t i = 0; i < g_browsers->Count(); ++i)
            array.Add(BrowserJSON(g_browsers->At(i)));
        WriteLine(JsonText(array));
        return;
    }
    if (g_browsers->Empty())
        throw EDeclined("No supported program caches have been found.");
    for (size_t i = 0; i < g_browsers->Count(); ++i) {
        if (i > 0)
            WriteLine("");
        PrintBrowser(g_browsers->At(i));
    }
}

void DoStatus() {
    NeedArgs(1);
    const TBrowser& browser = FindBrowser(g_options.Args.at(0));
    if (g_options.Json)
        WriteLine(JsonText(BrowserJSON(browser)));
    else
        PrintBrowser(browser);
}

// The change told has been made: writes line to standard output. When that cannot be written, the
// run still fails, but the error says that the change was made (shortly as done). A reader that has
// gone (a closed pipe) ends the run quietly as ever.
void ReportDone(const std::string& line, const std::string& done = {}) {
    try {
        WriteLine(line);
    } catch (const EInOutError& e) {
        if (e.ErrorCode == EPIPE)
            throw;
        throw std::runtime_error((done.empty() ? line : done) + ", but standard output cannot be written: " + e.what());
    }
}

void DoMove() {
    NeedArgs(2);
    CheckHome();
    // Normalised once; every later step takes this text as it is.
    const std::string target = NormaliseTarget(g_options.Args.at(1));
    const TBrowser& browser = FindBrowser(g_options.Args.at(0));
    CheckTarget(browser, target);
    if (TargetHasContent(target))
        Report("Warning: " + target + " is not empty; " + browser.Spec.Name + " will treat everything in it as cache.");
    if (!g_options.Yes) {
        const TCacheStatus status = GetStatus(browser);
        if (InRedirectedStates(status.State)) {
            WriteLine("Would replace the link " + status.Location + " -> " + status.Target + " with a link to " +
                      target + ". The old target is left as it is.");
        } else {
            WriteLine("Would delete " + status.Location + " and everything in it, and put a link to " + target +
                      " in its place.");
        }
        throw EDeclined("Run again with --yes to proceed.");
    }
    g_inProgress = true;
    Relocate(browser, target);
    g_inProgress = false;
    ReportDone(browser.Key() + ": redirected to " + target);
}

void DoRestore() {
    NeedArgs(1);
    CheckHome();
    const TBrowser& browser = FindBrowser(g_options.Args.at(0));
    const TCacheStatus status = GetStatus(browser);
    if (!InRedirectedStates(status.State))
        throw EDeclined(FormatPattern("%s is not redirected.", {browser.Key()}));
    if (!g_options.Yes) {
        WriteLine("Would remove the link " + status.Location + " -> " + status.Target +
                  " and create an empty cache folder in its place. The target is left as it is.");
        throw EDeclined("Run again with --yes to proceed.");
    }
    g_inProgress = true;
    Restore(browser);
    g_inProgress = false;
    ReportDone(browser.Key() + ": restored to a regular folder", browser.Key() + ": restored");
}

void Run() {
    ParseOptions();
    if (g_options.Command.empty() || g_options.Command == "help") {
        PrintUsage();
        return;
    }
    if (g_options.Command == "version") {
        WriteLine(VersionLine());
        return;
    }
    g_browsers = std::make_unique<TBrowserList>(TBrowserList::Scan());
    if (g_options.Command == "list")
        DoList();
    else if (g_options.Command == "status")
        DoStatus();
    else if (g_options.Command == "move")
        DoMove();
    else if (g_options.Command == "restore")
        DoRestore();
    else
        throw EUsage(FormatPattern("Unknown command %s", {g_options.Command}));
}

// A write to standard output failed because the reader has gone (broken pipe). Standard error is
// never written by a step that can fail (see Report).
bool IsOutputClosed(const std::exception& e) {
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    return io != nullptr && io->Stream == STDOUT_FILENO && io->ErrorCode == EPIPE;
}

int ExitCodeOf(const std::exception& e) {
    if (IsOutputClosed(e))
        return g_inProgress ? kExitError : kExitOk;
    if (dynamic_cast<const EUsage*>(&e) != nullptr)
        return kExitUsage;
    if (dynamic_cast<const EDeclined*>(&e) != nullptr || dynamic_cast<const ECacheNotRedirected*>(&e) != nullptr)
        return kExitDeclined;
    if (dynamic_cast<const ECacheBrowserRunning*>(&e) != nullptr)
        return kExitProgramRunning;
    if (dynamic_cast<const ECacheNeedsPrivilege*>(&e) != nullptr)
        return kExitNeedsPrivilege;
    return kExitError;
}

} // namespace

int main(int argc, char** argv) {
    InitArguments(argc, argv);
    // A write to a closed pipe must fail with EPIPE (and be handled) instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    int exitCode = kExitOk;
    try {
        Run();
    } catch (const std::exception& e) {
        exitCode = ExitCodeOf(e);
        if (!IsOutputClosed(e)) {
            Report(e.what());
            if (exitCode == kExitUsage)
                Report(FormatPattern("Run \"%s --help\" for usage.", {kProgramName}));
        }
    }
    g_browsers.reset();
    return exitCode;
}
