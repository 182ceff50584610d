// Pieces the benchmarks share: failure lines, a scratch directory, wall
// times and medians, a program run with its peak memory, and the data and
// home directories of the maximum-capacity project for a batch plot.
// Header-only: every benchmark is its own executable.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_max_project.h"
#include "platform/files.h"
#include "platform/sjis.h"

extern char** environ;

namespace tavik::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Prints "<benchmark>: <what>" on standard error; exit status 1.
struct Failure {
    const char* benchmark;
    int operator()(const std::string& what) const {
        std::fprintf(stderr, "%s: %s\n", benchmark, what.c_str());
        return 1;
    }
};

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value of the sorted times (the upper one of an even count).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A new directory "<stem>_XXXXXX" in the temporary directory.
inline bool makeScratchDirectory(const std::string& stem, fs::path& root) {
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return false;
    root = pattern;
    return true;
}

struct Run {
    bool ok = false;
    double milliseconds = 0;
    long peakKilobytes = 0;
    long minorFaults = 0;       // pages first touched
    double cpuMilliseconds = 0;  // user and system time
};

// Runs argv in `directory` with the extra environment entries first, all
// output to /dev/null; the wall time and the child's peak resident size.
inline Run timed(const std::vector<std::string>& argv, const std::string& directory,
                 const std::vector<std::string>& env) {
    Run run;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings = env;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.milliseconds = millisecondsSince(start);
    run.peakKilobytes = usage.ru_maxrss;
    run.minorFaults = usage.ru_minflt;
    run.cpuMilliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// root/data/ with the maximum-capacity project MAXPROJ and root/home/ with
// a waku.mem of the frame `wakuLine` and a work.mem plotting to /dev/null.
// On failure, `message` is the line to show.
inline bool prepareMaxPlot(const fs::path& root, const std::string& wakuLine, std::string& data,
                           std::string& home, std::string& message) {
    data = (root / "data").string() + "/";
    home = (root / "home").string() + "/";
    fs::create_directories(data);
    fs::create_directories(home);
    if (!writeMaxProject(data, "MAXPROJ", message)) {
        message = toUtf8(message);
        return false;
    }
    if (!writeFileAtomically(home + "waku.mem", wakuLine, message) ||
        !writeFileAtomically(home + "work.mem",
                             "\r\ntemp_fil.tmp\r\n/dev/null\r\nPEN1:7\r\nPEN2:2\r\nPEN3:4\r\nPEN4:1\r\n"
                             "PEN5:6\r\nPEN6:5\r\nPEN7:3\r\nPEN8:10\r\nPEN9:12\r\n",
                             message))
        return false;
    return true;
}

}  // namespace tavik::bench
