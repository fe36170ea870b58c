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
    if (text.empty() || text.size() >= bufferSize)
        return 0;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int>(text.size());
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
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    char path[4096];
    const ssize_t length = readlink((folder + "exe").c_str(), path, sizeof(path));
    if (length > 0 && static_cast<size_t>(length) < sizeof(path)) {
        std::string_view text(path, static_cast<size_t>(length));
        // An executable replaced or removed while it runs (an update in place) still is that program.
        constexpr std::string_view kDeleted = " (deleted)";
        if (text.ends_with(kDeleted))
            text.remove_suffix(kDeleted.size());
        return CopyOut(text, buffer, bufferSize);
    }
    const int fd = open((folder + "comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t read = ::read(fd, path, sizeof(path));
    close(fd);
    if (read <= 0)
        return 0;
    std::string_view text(path, static_cast<size_t>(read));
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return CopyOut(text, buffer, bufferSize);
}
