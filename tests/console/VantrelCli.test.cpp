// The console program run as a process with a temporary HOME: standard output, standard error and
// exit code compared byte for byte.
#include "Core.Platform.h"
#include "Core.Text.h"
#include "TTempHome.h"
#include "TestJson.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Code stays -1 when the process could not be started. Out and Err stay empty for a stream that
// was not set up as a file, whatever the program tried to write there.
struct TRun {
    int Code = -1;
    std::string Out;
    std::string Err;
};

// GoogleTest prints a TRun with this. Two tests also carry a run out of a child process as this
// text and compare it with testing::PrintToString of the expected run, so a field left out here
// would go unchecked there.
std::ostream& operator<<(std::ostream& out, const TRun& run) {
    return out << "exit " << run.Code << "\n--- stdout\n" << run.Out << "--- stderr\n" << run.Err;
}

bool operator==(const TRun& a, const TRun& b) {
    return a.Code == b.Code && a.Out == b.Out && a.Err == b.Err;
}

// A file that does not exist gives an empty string, the same as an empty one: inserting nothing
// merely sets the fail bit of text, and str() still returns what is there.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a standard stream of the program is set up: written to a file and read back afterwards, a
// pipe whose reading end is already closed, not open at all, or a device that is always full.
enum class TStream { File, ClosedPipe, Closed, Full };

// The defaults are worked out whenever a setup is made, so they belong to the home of the test
// that is running. Tests name the members they change, and C++ wants those names in the order of
// declaration.
struct TCliSetup {
    // An empty string is not the same as none: it passes "HOME=" to the program.
    std::optional<std::string> Home = TTempHome::Home(); // none: HOME is not set at all
    std::vector<std::string> Environment = {};           // further variables, "NAME=value"
    TStream Out = TStream::File;
    TStream Err = TStream::File;
    // The file names cli.out and cli.err are fixed, so two runs that overlap need a folder of
    // their own.
    std::string Folder = TTempHome::Root(); // where the streams written to files go
    std::string Program = VANTRELCLI_PATH;
};

// Sets up stream fd of the program as setup asks; path is its file. Returns the writing end of a
// pipe to close after the run, or -1.
int SetUpStream(posix_spawn_file_actions_t& actions, int fd, TStream stream, const std::string& path) {
    if (stream == TStream::Closed) {
        posix_spawn_file_actions_addclose(&actions, fd);
        return -1;
    }
    if (stream == TStream::File) {
        posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return -1;
    }
    if (stream == TStream::Full) {
        // /dev/full can be opened for writing, but a write to it fails with ENOSPC.
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0);
        return -1;
    }
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe(ends), 0);
    // Closed before the program starts, so the pipe has no reader from the first write on and that
    // write meets a broken pipe.
    close(ends[0]);
    posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
    // Must stay open here until the spawn, because the child duplicates it onto fd; StartCli
    // closes it afterwards.
    return ends[1];
}

// A run of vantrelcli started and not waited for yet.
struct TStartedCli {
    // Stays -1 when the start failed; FinishCli then waits for nothing.
    pid_t Pid = -1;
    std::vector<int> Pipes = {}; // writing ends to close once the program runs
    // A copy, because the caller's setup may be a temporary that is gone by the time FinishCli
    // looks up which streams went to files and in which folder.
    TCliSetup Setup;
};

// Starts vantrelcli with args, standard input empty, as setup says.
TStartedCli StartCli(const std::vector<std::string>& args, const TCliSetup& setup) {
    // The environment is built from nothing, so the HOME or TMPDIR of the test process cannot
    // reach the program by accident.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    if (setup.Home)
        environment.push_back("HOME=" + *setup.Home);
    environment.insert(environment.end(), setup.Environment.begin(), setup.Environment.end());
    // The sanitizer options are the part of the test's own environment that is handed on, so that
    // an instrumented program runs under the same options as the test.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    // envp points into the strings of environment, so that list must be complete before this loop:
    // a later push_back could move the strings and leave the pointers dangling. The same holds for
    // words and argv below.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    // posix_spawn finds the end of envp, and of argv, by a null pointer.
    envp.push_back(nullptr);
    // The program's argv[0] is this fixed word, even when setup.Program names a copy somewhere
    // else.
    std::vector<std::string> words = {"vantrelcli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    TStartedCli started{.Setup = setup};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child carries out the file actions in the order they were added: standard input, then
    // output, then error. The braces keep that order, since a braced list is evaluated from left
    // to right.
    started.Pipes = {SetUpStream(actions, STDOUT_FILENO, setup.Out, setup.Folder + "/cli.out"),
                     SetUpStream(actions, STDERR_FILENO, setup.Err, setup.Folder + "/cli.err")};
    // posix_spawn returns the error number itself. After a failure the value of Pid is not
    // specified, so it is put back to -1 for FinishCli to recognise.
    if (posix_spawn(&started.Pid, setup.Program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        started.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. The numbers stay in Pipes but are stale after this
    // loop, so they must not be closed a second time.
    for (const int end : started.Pipes)
        if (end >= 0)
            close(end);
    return started;
}

// Waits for a started run and reads what it wrote.
TRun FinishCli(const TStartedCli& started) {
    TRun run;
    // Without this check waitpid would get -1, which means "any child", and could collect a
    // different run.
    if (started.Pid >= 0) {
        int status = 0;
        waitpid(started.Pid, &status, 0);
        // Death by a signal counts as 128 plus the signal number, as in a shell. A program killed
        // by SIGPIPE (13) gives 141 and so cannot pass for a normal exit with 0.
        run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Read after the wait, when the program has written everything. For another kind of stream the
    // file is not read, because it may still hold the output of an earlier run in the same folder.
    if (started.Setup.Out == TStream::File)
        run.Out = ReadFile(started.Setup.Folder + "/cli.out");
    if (started.Setup.Err == TStream::File)
        run.Err = ReadFile(started.Setup.Folder + "/cli.err");
    return run;
}

// Runs vantrelcli with args, standard input empty, as setup says.
TRun RunCli(const std::vector<std::string>& args, const TCliSetup& setup = {}) {
    return FinishCli(StartCli(args, setup));
}

// Ends the message of the usage errors, those with exit code 3.
const std::string kHint = "Run \"vantrelcli --help\" for usage.\n";
// Goes to standard error after a dry run, while the description of what would happen goes to
// standard output.
const std::string kDryRun = "Run again with --yes to proceed.\n";

// The runs are compared with this text byte for byte, so a change to the program's usage text has
// to be made here too. The version comes from ProductVersion() and needs no edit.
std::string Usage() {
    return "Halvorn Vantrel " + ProductVersion() +
           "\n"
           "\n"
           "Usage: vantrelcli list [--size] [--json]\n"
           "       vantrelcli status <key> [--size] [--json]\n"
           "       vantrelcli move <key> <folder> [--yes]\n"
           "       vantrelcli restore <key> [--yes]\n"
           "       vantrelcli --help | --version\n"
           "\n"
           "  list      every cache found, with its key and where it is redirected\n"
           "  status    one cache\n"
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
           "            5 needs administrator rights\n";
}

// A home with the Google Chrome cache as a plain folder (1,536 bytes in two files) and the
// Telegram cache relocated to a folder outside (10 bytes in one file).
class ConsoleCli : public TTempHome {
protected:
    void SetUp() override {
        TTempHome::SetUp();
        // 1,000 and 536 bytes add up to 1,536, which the size tests expect as "1.50 KB in 2
        // files". The second file lies in a subfolder, so the count is right only if it goes down
        // into folders.
        WriteFile(Chrome() + "/index", std::string(1000, 'i'));
        WriteFile(Chrome() + "/data/block", std::string(536, 'd'));
        WriteFile(Outside() + "/Telegram/media", "0123456789");
        // The first path is the link and the second its target.
        MakeLink(Telegram(), Outside() + "/Telegram");
    }
    static std::string Chrome() { return Caches() + "/Google/Chrome"; }
    static std::string Telegram() { return AppSupport() + "/Telegram Desktop/tdata/user_data"; }
    // Puts indent before each line of the object: empty for status, two spaces for an element of
    // list. size holds further members as finished text with their own two spaces; indent goes
    // before its first line alone, so a size of two lines comes out right just with an empty
    // indent.
    static std::string ChromeJson(const std::string& indent, const std::string& size) {
        return indent + "{\n" + indent + "  \"key\" : \"chrome\",\n" + indent + "  \"name\" : \"Google Chrome\",\n" +
               indent + "  \"title\" : \"Google Chrome\",\n" + indent + "  \"profile\" : \"\",\n" + indent +
               "  \"process\" : \"Google Chrome\",\n" + indent + "  \"running\" : false,\n" + indent +
               "  \"location\" : \"" + Chrome() + "\",\n" + indent + "  \"state\" : \"folder\",\n" + indent +
               "  \"target\" : \"\"" + (size.empty() ? "" : ",\n" + indent + size) + "\n" + indent + "}";
    }
};

// Asking for help wins over the rest of the line: extra words, or even an unknown command as in
// "frobnicate -h", still give the usage with exit code 0. The bare word works in upper or lower
// case.
TEST_F(ConsoleCli, HelpAndVersionNeedNoScan) {
    const std::vector<std::vector<std::string>> usage = {
        {}, {"--help"}, {"-h"}, {"/?"}, {"list", "--help"}, {"HELP"}, {"Help", "extra"}, {"frobnicate", "-h"}};
    for (const auto& args : usage) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(RunCli(args), (TRun{0, Usage(), ""}));
    }
    const std::string version = "Halvorn Vantrel " + ProductVersion() + "\n";
    // "--version" also counts after a command, so "list --version" prints the version and lists
    // nothing.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"--version", "list"}, {"list", "--version"}, {"VERSION", "x"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(RunCli(args), (TRun{0, version, ""}));
    }
}

// Bad calls and refusals leave standard output empty. The cases share one home and run one after
// the other, so a case that changed the cache would spoil those behind it.
TEST_F(ConsoleCli, ErrorsGoToStandardErrorWithTheirExitCodes) {
    // A plain file at the place of a target folder, which makes creating that folder fail in the
    // last case.
    WriteFile(Outside() + "/file");
    struct TCase {
        std::vector<std::string> Args;
        TRun Expected;
    };
    // The message names the target without a trailing slash, so it also fits the case that passes
    // "/sub/".
    const std::string overlap = "The cache cannot be moved to " + Chrome() + "/sub, because that folder is " +
                                Chrome() + ", lies inside it or contains it.\n";
    // Commands are matched without regard to case ("LIST" is list), but options are not ("--Json"
    // is unknown). A bare "help" after a command is an ordinary argument, unlike "--help".
    // Restoring a plain folder and moving a cache into itself are refused with or without --yes.
    const TCase cases[] = {
        {{"--Json"}, {3, "", "Unknown option --Json\n" + kHint}},
        {{"list", "--yes", "-x"}, {3, "", "Unknown option -x\n" + kHint}},
        {{"frobnicate"}, {3, "", "Unknown command frobnicate\n" + kHint}},
        {{"LIST", "extra"}, {3, "", "list takes 0 argument(s)\n" + kHint}},
        {{"list", "help"}, {3, "", "list takes 0 argument(s)\n" + kHint}},
        {{"status"}, {3, "", "status takes 1 argument(s)\n" + kHint}},
        {{"move", "chrome"}, {3, "", "move takes 2 argument(s)\n" + kHint}},
        {{"restore", "chrome", "x"}, {3, "", "restore takes 1 argument(s)\n" + kHint}},
        {{"status", "nothing"}, {1, "", "No cache found for \"nothing\". Run \"vantrelcli list\" to see the keys.\n"}},
        {{"status", "discord"}, {1, "", "No cache found for \"discord\". Run \"vantrelcli list\" to see the keys.\n"}},
        {{"restore", "chrome"}, {1, "", "chrome is not redirected.\n"}},
        {{"restore", "chrome", "--yes"}, {1, "", "chrome is not redirected.\n"}},
        {{"move", "chrome", Chrome() + "/sub"}, {2, "", overlap}},
        {{"move", "--yes", "chrome", Chrome() + "/sub/"}, {2, "", overlap}},
        {{"move", "chrome", Outside() + "/file", "--yes"},
         {2, "", "Cannot create the folder " + Outside() + "/file.\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        EXPECT_EQ(RunCli(c.Args), c.Expected);
    }
    // The refused and failed moves, among them two with --yes, must not have deleted the cache.
    EXPECT_TRUE(IsFolder(Chrome() + "/data"));
}

TEST_F(ConsoleCli, ListShowsEveryCacheWithStateAndSize) {
    // A link whose target does not exist, which adds a third cache in the "target folder is
    // missing" state.
    MakeLink(Caches() + "/Firefox/Profiles", Outside() + "/gone");
    const std::string firefox = "firefox\n"
                                "  Title:  Mozilla Firefox\n"
                                "  Cache:  " +
                                Caches() + "/Firefox/Profiles\n" + "  State:  Redirected to " + Outside() +
                                "/gone (target folder is missing!)\n";
    const std::string chrome = "chrome\n"
                               "  Title:  Google Chrome\n"
                               "  Cache:  " +
                               Chrome() + "\n" + "  State:  regular folder\n";
    const std::string telegram = "telegram\n"
                                 "  Title:  Telegram\n"
                                 "  Cache:  " +
                                 Telegram() + "\n" + "  State:  Redirected to " + Outside() + "/Telegram\n";
    // The entries come in the order firefox, chrome, telegram, with a blank line between two of
    // them and none after the last.
    EXPECT_EQ(RunCli({"list"}), (TRun{0, firefox + "\n" + chrome + "\n" + telegram, ""}));
    // 1,536 / 1,024 gives 1.50 KB, while 10 bytes are shown as they are. Firefox gets no size
    // line, since its target is missing and there is nothing to count. An option may also stand
    // before the command.
    EXPECT_EQ(RunCli({"--size", "list"}), (TRun{0,
                                                firefox + "\n" + chrome + "  Size:   1.50 KB in 2 files\n\n" +
                                                    telegram + "  Size:   10 bytes in 1 files\n",
                                                ""}));
    // A key is found without regard to case, and --size on a missing target is not an error.
    EXPECT_EQ(RunCli({"status", "FIREFOX", "--size"}), (TRun{0, firefox, ""}));
}

TEST_F(ConsoleCli, JsonHasOneObjectPerCache) {
    EXPECT_EQ(RunCli({"status", "chrome", "--json"}), (TRun{0, ChromeJson("", "") + "\n", ""}));
    // JSON carries the plain byte count, 1536, where the text output shows 1.50 KB.
    EXPECT_EQ(RunCli({"status", "chrome", "--json", "--size"}),
              (TRun{0, ChromeJson("", "  \"size\" : 1536,\n  \"files\" : 2") + "\n", ""}));
    const std::string telegram = "  {\n"
                                 "    \"key\" : \"telegram\",\n"
                                 "    \"name\" : \"Telegram\",\n"
                                 "    \"title\" : \"Telegram\",\n"
                                 "    \"profile\" : \"\",\n"
                                 "    \"process\" : \"Telegram\",\n"
                                 "    \"running\" : false,\n"
                                 "    \"location\" : \"" +
                                 Telegram() +
                                 "\",\n"
                                 "    \"state\" : \"redirected\",\n"
                                 "    \"target\" : \"" +
                                 Outside() + "/Telegram\"\n  }";
    // list puts the same objects into an array, indented by two more spaces.
    EXPECT_EQ(RunCli({"list", "--json"}), (TRun{0, "[\n" + ChromeJson("  ", "") + ",\n" + telegram + "\n]\n", ""}));
    // Takes the target away but leaves the link, so the state turns from "redirected" to
    // "missing-target" and the size member is dropped even though --size asks for it.
    RemoveTree(Outside() + "/Telegram");
    const TRun dangling = RunCli({"status", "telegram", "--json", "--size"});
    EXPECT_NE(dangling.Out.find("\"state\" : \"missing-target\",\n"), std::string::npos) << dangling;
    EXPECT_EQ(dangling.Out.find("size"), std::string::npos) << dangling;
}

TEST_F(ConsoleCli, JsonEscapesControlCharactersQuotesAndBackslashes) {
    const std::string home = Outside() + "/q\"b\\s\x01\x1f\t\xC3\xA9/";
    MakeFolder(home + "Library/Caches/Google/Chrome");
    const TRun run = RunCli({"status", "chrome", "--json"}, {.Home = home});
    EXPECT_NE(run.Out.find("\"location\" : \"" + Outside() +
                           "/q\\\"b\\\\s\\u0001\\u001F\\t\xC3\xA9/Library/Caches/Google/Chrome\",\n"),
              std::string::npos)
        << run;
}

// The text output treats an empty result as declined: exit code 1 and a message on standard error.
// JSON gives an empty array and exit code 0, so a script can parse the answer in either case.
TEST_F(ConsoleCli, NothingFoundDeclinesInTextButNotInJson) {
    const std::string empty = Outside() + "/empty-home";
    MakeFolder(empty);
    EXPECT_EQ(RunCli({"list"}, {.Home = empty}), (TRun{1, "", "No supported program caches have been found.\n"}));
    EXPECT_EQ(RunCli({"list", "--json"}, {.Home = empty}), (TRun{0, "[\n]\n", ""}));
}

TEST_F(ConsoleCli, MoveAndRestoreDescribeUnlessConfirmed) {
    // Neither this folder nor its parent exists yet. The runs pass it with a trailing slash, which
    // the messages show removed.
    const std::string ram = Outside() + "/ram/Chrome";
    EXPECT_EQ(
        RunCli({"move", "chrome", ram + "/"}),
        (TRun{1, "Would delete " + Chrome() + " and everything in it, and put a link to " + ram + " in its place.\n",
              kDryRun}));
    // A dry run must not create the target either.
    EXPECT_FALSE(Exists(ram));
    EXPECT_EQ(RunCli({"move", "chrome", ram + "/", "--yes"}), (TRun{0, "chrome: redirected to " + ram + "\n", ""}));
    EXPECT_TRUE(GPlatform().IsLink(Chrome()));

    const std::string other = Outside() + "/other";
    // A hidden file is enough for the target to count as not empty.
    WriteFile(other + "/.hidden");
    const std::string warning =
        "Warning: " + other + " is not empty; Google Chrome will treat everything in it as cache.\n";
    // The cache is a link by now, so the dry run speaks of replacing a link instead of deleting a
    // folder. The warning comes before the hint on standard error.
    EXPECT_EQ(RunCli({"move", "chrome", other + "/"}),
              (TRun{1,
                    "Would replace the link " + Chrome() + " -> " + ram + " with a link to " + other +
                        ". The old target is left as it is.\n",
                    warning + kDryRun}));
    // The link still leads to ram, which shows that the dry run before it changed nothing.
    EXPECT_EQ(RunCli({"restore", "chrome"}), (TRun{1,
                                                   "Would remove the link " + Chrome() + " -> " + ram +
                                                       " and create an empty cache folder in its place. The target "
                                                       "is left as it is.\n",
                                                   kDryRun}));
    EXPECT_EQ(RunCli({"restore", "chrome", "--yes"}), (TRun{0, "chrome: restored to a regular folder\n", ""}));
    EXPECT_TRUE(IsFolder(Chrome()));
    EXPECT_FALSE(GPlatform().IsLink(Chrome()));
    // Restoring removes the link but leaves the folder it led to.
    EXPECT_TRUE(IsFolder(ram));
}

TEST_F(ConsoleCli, RunningProgramStopsOnlyTheRealChange) {
    const std::string cache = Caches() + "/Thunderbird/Profiles";
    MakeFolder(cache);
    TFakeProcess thunderbird("thunderbird");
    const std::string ram = Outside() + "/ram/Thunderbird";
    const std::string running = "The 'thunderbird' process is running. Please close Mozilla Thunderbird.\n";
    // The dry run still ends with 1 while the program runs; exit code 4 is for a change that would
    // really be made.
    EXPECT_EQ(RunCli({"move", "thunderbird", ram}).Code, 1);
    EXPECT_EQ(RunCli({"move", "thunderbird", ram, "--yes"}), (TRun{4, "", running}));
    // The refusal comes before any step of the move: the cache is still there and the target has
    // not been created.
    EXPECT_TRUE(IsFolder(cache));
    EXPECT_FALSE(Exists(ram));
    const TRun status = RunCli({"status", "thunderbird"});
    EXPECT_NE(status.Out.find("\n  Note:   thunderbird is running\n"), std::string::npos) << status;
    EXPECT_NE(RunCli({"status", "thunderbird", "--json"}).Out.find("\"running\" : true,"), std::string::npos);
    // restore needs a redirected cache, as it declines a plain folder with exit code 1, so the
    // folder is swapped for a link before the process check of restore is tried.
    RemoveTree(cache);
    MakeLink(cache, Outside());
    EXPECT_EQ(RunCli({"restore", "thunderbird", "--yes"}), (TRun{4, "", running}));
}

// A reader that goes away early, as in a pipe to head, is no error: exit code 0 and no message.
// Were the program killed by SIGPIPE, the code would be 141.
TEST_F(ConsoleCli, ClosedOutputEndsQuietly) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"list"}, {"list", "--json", "--size"}, {"--help"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = RunCli(args, {.Out = TStream::ClosedPipe});
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Err, "");
    }
    // The closed output must not hide a real failure, which keeps its exit code and its message on
    // standard error.
    const TRun notFound = RunCli({"status", "nothing"}, {.Out = TStream::ClosedPipe});
    EXPECT_EQ(notFound.Code, 1);
    EXPECT_NE(notFound.Err, "");
}

TEST_F(ConsoleCli, JsonIsValidUtf8WhateverBytesAPathHolds) {
    // 0xFF never stands in UTF-8; 0xE2 0x82 begins a character that "x" cuts short. Each such byte
    // shows as U+FFFD.
    const std::string home = Outside() + "/q\xFF\xE2\x82x/";
    MakeFolder(home + "Library/Caches/Google/Chrome");
    // The three bytes 0xFF, 0xE2 and 0x82 give three replacement characters, not one for the whole
    // run, and the "x" behind them survives.
    const std::string shown = Outside() + "/q\uFFFD\uFFFD\uFFFDx/Library/Caches/Google/Chrome";
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "status");
        const TRun run = RunCli(list ? std::vector<std::string>{"list", "--json"}
                                     : std::vector<std::string>{"status", "chrome", "--json"},
                                {.Home = home});
        TJsonNode json;
        std::string error;
        // Ends the test on bad JSON, because the lines below take an element out of the parsed
        // tree.
        ASSERT_TRUE(ParseJson(run.Out, json, error)) << error << "\n" << run;
        const TJsonNode& chrome = list ? json.Items.at(0) : json;
        // Has to be an ASSERT: the next line uses the pointer that Find returns.
        ASSERT_NE(chrome.Find("location"), nullptr) << run;
        EXPECT_EQ(chrome.Find("location")->StringValue, shown);
    }
}

TEST_F(ConsoleCli, AClosedStandardErrorDoesNotStopAMove) {
    // The target is not empty, so the run writes a warning to standard error first.
    const std::string target = Outside() + "/full";
    WriteFile(target + "/entry");
    // The two ways differ for the program: a write to a closed descriptor fails with EBADF, one to
    // a pipe without a reader meets a broken pipe.
    for (const TStream err : {TStream::Closed, TStream::ClosedPipe}) {
        SCOPED_TRACE(err == TStream::Closed ? "closed" : "closed pipe");
        // Err is empty because FinishCli reads no file for such a stream; it does not say that the
        // program wrote nothing.
        EXPECT_EQ(RunCli({"move", "chrome", target, "--yes"}, {.Err = err}),
                  (TRun{0, "chrome: redirected to " + target + "\n", ""}));
        EXPECT_TRUE(GPlatform().IsLink(Chrome()));
        // Also gives the second pass a plain folder to start from.
        EXPECT_EQ(RunCli({"restore", "chrome", "--yes"}).Code, 0);
    }
}

TEST_F(ConsoleCli, SizeFailsRatherThanCountingPartOfTheCache) {
    WriteFile(Chrome() + "/locked/inner", "hidden");
    // The program will run as an unprivileged user, who needs to reach the cache and to write
    // cli.out and cli.err in Outside().
    GiveToUnprivileged(Caches());
    GiveToUnprivileged(Outside());
    // Mode 0 keeps even the owner from listing the folder. Root would get in all the same, which
    // is why the run below gives up its privileges first.
    chmod((Chrome() + "/locked").c_str(), 0);
    // A copy of the program that the unprivileged user can surely run.
    const std::string program = Outside() + "/vantrelcli";
    std::filesystem::copy_file(VANTRELCLI_PATH, program);
    chmod(program.c_str(), 0755);
    const std::string error = "Cannot read " + Chrome() + "/locked: Permission denied\n";
    const std::string lines = "chrome\n  Title:  Google Chrome\n  Cache:  " + Chrome() + "\n  State:  regular folder\n";
    struct TCase {
        std::vector<std::string> Args;
        TRun Expected;
    };
    // Text output has already shown the cache when the count fails, so its lines stay without a
    // size. JSON prints nothing, so no half object reaches a parser. Both end with 2.
    const TCase cases[] = {
        {{"status", "chrome", "--size"}, {2, lines, error}},
        {{"status", "chrome", "--size", "--json"}, {2, "", error}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        // The run happens with other rights and comes back as text, written by the operator<< of
        // TRun.
        const std::string run = RunUnprivileged([&] {
            std::ostringstream text;
            text << RunCli(c.Args, {.Folder = Outside(), .Program = program});
            return text.str();
        });
        // PrintToString uses the same operator<<, so equal texts mean equal code, output and
        // error.
        EXPECT_EQ(run, testing::PrintToString(c.Expected));
    }
}

TEST_F(ConsoleCli, EveryCommandWorksOnTheFolderTheSystemFinds) {
    // Homes whose text a second expansion would change: "\\" read as a separator, and "lnk/.."
    // dropped as text although lnk is a link (so the system goes up from the link's target). A decoy
    // cache stands at the spelling that second expansion would give.
    MakeFolder(Outside() + "/f/g");
    // The system follows e/lnk to f/g and goes up from there, so e/lnk/../home is f/home. Dropping
    // "lnk/.." from the text would give e/home, where the decoy of the second case stands.
    MakeLink(Outside() + "/e/lnk", Outside() + "/f/g");
    struct TCase {
        const char* Name;
        std::string Home;
        std::string Real; // where the system finds that home
        std::string Decoy;
    };
    const TCase cases[] = {
        {"backslash", Outside() + "/ho\\me", Outside() + "/ho\\me", Outside() + "/ho/me"},
        {"link and ..", Outside() + "/e/lnk/../home", Outside() + "/f/home", Outside() + "/e/home"},
    };
    // Both cases move to this folder. Nothing may be written into it, or the second move would
    // find it not empty and print a warning that the expected run does not have.
    const std::string ram = Outside() + "/ram";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The program shows the home as HOME spells it, while the checks on disk use real, the
        // place to which that spelling leads.
        const std::string shown = c.Home + "/Library/Caches/Google/Chrome";
        const std::string real = c.Real + "/Library/Caches/Google/Chrome";
        const std::string decoy = c.Decoy + "/Library/Caches/Google/Chrome";
        WriteFile(real + "/index", "cache");
        WriteFile(decoy + "/keep", "keep");
        const TCliSetup setup{.Home = c.Home};
        const std::string lines = "chrome\n  Title:  Google Chrome\n  Cache:  " + shown + "\n  State:  ";
        EXPECT_EQ(RunCli({"list"}, setup), (TRun{0, lines + "regular folder\n", ""}));
        EXPECT_EQ(RunCli({"status", "chrome"}, setup), (TRun{0, lines + "regular folder\n", ""}));
        EXPECT_EQ(RunCli({"move", "chrome", ram, "--yes"}, setup),
                  (TRun{0, "chrome: redirected to " + ram + "\n", ""}));
        EXPECT_EQ(RunCli({"status", "chrome"}, setup), (TRun{0, lines + "Redirected to " + ram + "\n", ""}));
        EXPECT_TRUE(GPlatform().IsLink(real));
        EXPECT_EQ(RunCli({"restore", "chrome", "--yes"}, setup),
                  (TRun{0, "chrome: restored to a regular folder\n", ""}));
        EXPECT_TRUE(IsFolder(real) && !GPlatform().IsLink(real));
        // The move deleted the old contents, and restore makes an empty folder without bringing
        // them back.
        EXPECT_FALSE(Exists(real + "/index"));
        // Typed targets: "~" stands for the home as it was read, and only the typed rest is cleaned.
        WriteFile(real + "/index", "cache");
        const std::string overlap = "The cache cannot be moved to " + shown + ", because that folder is " + shown +
                                    ", lies inside it or contains it.\n";
        // "~" is replaced before the overlap check, so the cache's own folder is recognised behind
        // it.
        EXPECT_EQ(RunCli({"move", "chrome", "~/Library/Caches/Google/Chrome", "--yes"}, setup), (TRun{2, "", overlap}));
        EXPECT_EQ(RunCli({"move", "chrome", "", "--yes"}, setup), (TRun{2, "", "No target folder given.\n"}));
        // Both refused moves had --yes, and still the cache file must be there.
        EXPECT_TRUE(Exists(real + "/index"));
        // In the typed part the backslash becomes a separator and the last slash goes, so
        // "~/ram\x/" ends as ram/x under the home. A backslash in the home itself, as in the first
        // case, stays.
        EXPECT_EQ(RunCli({"move", "chrome", "~/ram\\x/", "--yes"}, setup),
                  (TRun{0, "chrome: redirected to " + c.Home + "/ram/x\n", ""}));
        EXPECT_TRUE(IsFolder(c.Real + "/ram/x"));
        EXPECT_EQ(RunCli({"restore", "chrome", "--yes"}, setup).Code, 0);
        // Had the home been cleaned along with the typed part, the target or the link would have
        // landed in the decoy.
        EXPECT_FALSE(Exists(c.Decoy + "/ram"));
        EXPECT_TRUE(Exists(decoy + "/keep"));
        EXPECT_FALSE(GPlatform().IsLink(decoy));
    }
}

TEST_F(ConsoleCli, TwoMovesOfOneCacheStartedTogetherEndAsOne) {
    // Started together (a script run twice, or both programs at once), each run would otherwise take
    // away the other's test link, or find a folder gone that the other deleted. Each run ends as if
    // it ran alone, or says that another one runs.
    constexpr int kRounds = 20;
    const std::string ram = Outside() + "/ram";
    // A folder beside the cache that neither run has any business with; its file is checked after
    // the last round.
    WriteFile(Outside() + "/decoy/keep");
    const TRun moved{0, "chrome: redirected to " + ram + "\n", ""};
    const TRun busy{2, "", "Another move or restore of this cache is running.\n"};
    // Whether the two runs collide depends on timing, so one round would prove little.
    for (int round = 0; round < kRounds; ++round) {
        // From the second round on, the link left by the round before stands here and has to go
        // first.
        RemoveTree(Chrome());
        // A hundred files spread over ten subfolders (file 37 is d7/37) give the move something to
        // delete, and so give the two runs time to overlap.
        for (int i = 0; i < 100; ++i)
            WriteFile(Chrome() + "/d" + std::to_string(i % 10) + "/" + std::to_string(i));
        std::vector<TStartedCli> runs;
        // A folder for each run, because both would otherwise write to the same cli.out and
        // cli.err.
        for (const char* folder : {"/first", "/second"}) {
            MakeFolder(Outside() + folder);
            // StartCli returns without waiting, so the second run starts while the first may still
            // be at work.
            runs.push_back(StartCli({"move", "chrome", ram, "--yes"}, {.Folder = Outside() + folder}));
        }
        int done = 0;
        for (const TStartedCli& started : runs) {
            const TRun run = FinishCli(started);
            EXPECT_TRUE(run == moved || run == busy) << "round " << round << "\n" << run;
            done += run == moved ? 1 : 0;
        }
        // Both may succeed: a run that starts its work after the other has finished finds the link
        // and sets it to the same target. Both being turned away would leave the cache where it
        // was.
        EXPECT_GE(done, 1) << "round " << round;
        // With an error code a missing link gives an empty path and a failed check, where the
        // other overload would throw and end the test.
        std::error_code noLink;
        EXPECT_EQ(std::filesystem::read_symlink(Chrome(), noLink), ram) << "round " << round;
        // Neither the test link nor the lock may stay behind, whichever run won.
        EXPECT_FALSE(Exists(Chrome() + ".vantrel-probe"));
        EXPECT_FALSE(Exists(Chrome() + ".vantrel-lock"));
    }
    EXPECT_TRUE(Exists(Outside() + "/decoy/keep"));
}

TEST_F(ConsoleCli, MoveAndRestoreNeedAHome) {
    // Without HOME the caches are looked for in the temporary folder, which any user can write.
    const std::string temporary = Outside() + "/tmp";
    const std::string decoy = temporary + "/Library/Caches/Google/Chrome";
    const std::string linked = temporary + "/Library/Application Support/Telegram Desktop/tdata/user_data";
    WriteFile(decoy + "/keep");
    MakeLink(linked, Outside() + "/Telegram");
    const std::string refused = "The cache cannot be moved or restored, because HOME is unset or empty.\n";
    // The first value leaves HOME out of the environment, the second passes it empty; both must be
    // refused alike.
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(home ? "empty" : "unset");
        // TMPDIR leads the program to the prepared folder, where a cache and a link are waiting
        // that it must not touch.
        const TCliSetup setup{.Home = home, .Environment = {"TMPDIR=" + temporary}};
        EXPECT_EQ(RunCli({"move", "chrome", Outside() + "/ram", "--yes"}, setup), (TRun{2, "", refused}));
        // The dry run is refused too, with exit code 2 instead of the usual 1, so it does not
        // promise a move that --yes would refuse.
        EXPECT_EQ(RunCli({"move", "chrome", Outside() + "/ram"}, setup), (TRun{2, "", refused}));
        EXPECT_EQ(RunCli({"restore", "telegram", "--yes"}, setup), (TRun{2, "", refused}));
        // status and list go on, and name the folder they read.
        EXPECT_EQ(
            RunCli({"status", "chrome"}, setup),
            (TRun{0, "chrome\n  Title:  Google Chrome\n  Cache:  " + decoy + "\n  State:  regular folder\n", ""}));
    }
    // The cache, the absent target and the link are as they were before the refused runs.
    EXPECT_TRUE(Exists(decoy + "/keep"));
    EXPECT_FALSE(Exists(Outside() + "/ram"));
    EXPECT_TRUE(GPlatform().IsLink(linked));
}

TEST_F(ConsoleCli, AChangeMadeIsReportedWhenStandardOutputCannotBeWritten) {
    const std::string ram = Outside() + "/ram";
    const std::string cannot = ", but standard output cannot be written: ";
    // A closed descriptor makes a write fail with EBADF, and the full device makes it fail with
    // ENOSPC; the texts are the system's messages for these.
    for (const auto& [out, error] :
         {std::pair{TStream::Closed, "Bad file descriptor"}, std::pair{TStream::Full, "No space left on device"}}) {
        SCOPED_TRACE(error);
        // The change is made before its report can fail. The run therefore ends with 2, but
        // standard error says that the cache was redirected, and the link is there.
        EXPECT_EQ(RunCli({"move", "chrome", ram, "--yes"}, {.Out = out}),
                  (TRun{2, "", "chrome: redirected to " + ram + cannot + error + "\n"}));
        EXPECT_TRUE(GPlatform().IsLink(Chrome()));
        EXPECT_EQ(RunCli({"restore", "chrome", "--yes"}, {.Out = out}),
                  (TRun{2, "", "chrome: restored" + cannot + error + "\n"}));
        // Restored for real as well, which gives the second pass its plain folder.
        EXPECT_TRUE(IsFolder(Chrome()) && !GPlatform().IsLink(Chrome()));
    }
}

TEST_F(ConsoleCli, SizeFailsRatherThanPrintAnOverflowedCount) {
    // Three sparse files of the largest size a file may have add up to more than 64 bits hold.
    const std::string result = RunInChild([&] {
        // The tmpfs covers the fixture's Chrome folder, so the two files made by SetUp are out of
        // sight and just the three below are counted. The mount lives in the child's own namespace
        // and goes away with it. Where mounting is not allowed the child answers "skip".
        if (!EnterOwnMountNamespace() || mount("none", Chrome().c_str(), "tmpfs", 0, nullptr) != 0)
            return std::string("skip");
        // Two files of 2^63 - 1 bytes add up to 2^64 - 2, which an unsigned 64-bit number still
        // holds; the third takes the sum beyond it.
        for (const char* name : {"/a", "/b", "/c"}) {
            const int fd = open((Chrome() + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            // ftruncate sets the length without writing data, so the files take up next to no
            // memory.
            const bool made = fd >= 0 && ftruncate(fd, INT64_MAX) == 0;
            close(fd);
            if (!made)
                return std::string("skip");
        }
        return testing::PrintToString(RunCli({"status", "chrome", "--size"}));
    });
    // The child can hand back nothing but text, so the decision to skip is made here, in the test
    // process.
    if (result == "skip")
        GTEST_SKIP() << "needs a file system of the test's own that holds files of 2^63 - 1 bytes";
    // As with a folder that cannot be read, the lines of the cache come out first and the size
    // line is replaced by the error.
    const std::string lines = "chrome\n  Title:  Google Chrome\n  Cache:  " + Chrome() + "\n  State:  regular folder\n";
    EXPECT_EQ(result,
              testing::PrintToString(TRun{
                  2, lines, "Cannot count the size of " + Chrome() + ": Value too large for defined data type\n"}));
}

} // namespace
