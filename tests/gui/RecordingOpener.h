// A recording stand-in for the system's opener of links, for the tests of what the program opens.
#pragma once

#include "TScopedEnv.h"
#include "TTempHome.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// An "xdg-open" found first in PATH that writes its arguments, each ended by a NUL byte, to a
// record file and exits with the code in VANTREL_OPENER_EXIT.
class TRecordingOpener {
public:
    // The opener and its record live in folder.
    explicit TRecordingOpener(const std::string& folder) : m_folder(folder) {
        TTempHome::MakeFolder(folder);
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\0' \"$@\" > \"$VANTREL_OPENER_RECORD.part\"\n"
                                 "mv \"$VANTREL_OPENER_RECORD.part\" \"$VANTREL_OPENER_RECORD\"\n"
                                 "exit \"${VANTREL_OPENER_EXIT:-0}\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_env.Set("PATH", folder + ":" + (path ? path : "/usr/bin:/bin"));
        m_env.Set("VANTREL_OPENER_RECORD", Record());
    }

    std::string Record() const { return m_folder + "/record"; }
    void ExitWith(int code) { m_env.Set("VANTREL_OPENER_EXIT", std::to_string(code)); }

    // The arguments of the last run, waiting up to thirty seconds for an opener that was not waited
    // for.
    std::vector<std::string> Arguments() const {
        for (int i = 0; i < 3000 && !std::filesystem::exists(Record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream file(Record(), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(file, arg, '\0'))
            args.push_back(arg);
        std::filesystem::remove(Record());
        return args;
    }

private:
    std::string m_folder;
    TScopedEnv m_env;
};
