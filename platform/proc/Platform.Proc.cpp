#include "Platform.Proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The process id that a /proc entry names, or 0 for the entries that are not processes.
pid_t PidOfEntry(const char* name) {
    pid_t pid = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// Copies text into buffer as a zero-terminated string; 0 when it does not fit or is empty.
int CopyOut(std::string_view text, char* buffer, uint32_t bufferSize) {
    if (buffer == nullptr || text.empty() || text.size() >= bufferSize)
        return 0;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
}

// At most limit bytes of the file name in the /proc folder of process pid; empty when it cannot be
// read.
std::string ReadProcFile(pid_t pid, const char* name, size_t limit) {
    std::string text(limit, '\0');
    const int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t length = fd >= 0 ? read(fd, text.data(), limit) : -1;
    if (fd >= 0)
        close(fd);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

} // namespace

int ProcListAllPids(pid_t* buffer, int bufferBytes) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    const int capacity = buffer == nullptr ? 0 : bufferBytes / static_cast<int>(sizeof(pid_t));
    int count = 0;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = PidOfEntry(entry->d_name);
        if (pid <= 0)
            continue;
        if (buffer != nullptr) {
            if (count >= capacity)
                break;
            buffer[count] = pid;
        }
        ++count;
    }
    closedir(proc);
    return count;
}

int ProcPidPath(pid_t pid, char* buffer, uint32_t bufferSize) {
    char path[4096];
    const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof(path));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(path))
        return 0;
    std::string_view text(path, static_cast<size_t>(length));
    // An executable replaced or removed while it runs (an update in place) still is that program.
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.ends_with(kDeleted))
        text.remove_suffix(kDeleted.size());
    return CopyOut(text, buffer, bufferSize);
}

int ProcName(pid_t pid, char* buffer, uint32_t bufferSize) {
    // "<pid> (<name>) <state> ...": the name may hold any byte, ")" too, so the state follows the
    // last ")".
    const std::string text = ReadProcFile(pid, "stat", 1024);
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size())
        return 0;
    const char state = text[close + 2];
    if (state == 'Z' || state == 'X' || state == 'x')
        return 0;
    return CopyOut(std::string_view(text).substr(open + 1, close - open - 1), buffer, bufferSize);
}

int ProcPidArgument0(pid_t pid, char* buffer, uint32_t bufferSize) {
    const std::string text = ReadProcFile(pid, "cmdline", 4096);
    return CopyOut(std::string_view(text).substr(0, text.find('\0')), buffer, bufferSize);
}
