// The batch plot of the maximum-capacity project (`tavik MAXPROJ F`: load,
// draw, plot file and preview PNG) against cp of the plot file it wrote and
// hp2xx merely reading that file, measured in the same run, with the peak
// memory of the plot. Prints one line. Targets: at most 3 x cp, at most half
// of hp2xx, at most 16 MB.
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "plot_bench: %s\n", what.c_str());
    return 1;
}

struct Run {
    bool ok = false;
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// Runs argv in `directory` with the extra environment entries, output to
// /dev/null; the wall time and the child's peak resident size.
Run timed(const std::vector<std::string>& argv, const std::string& directory, const std::vector<std::string>& env) {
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
    run.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The tavik binary lies beside this one.
    std::string self = fs::canonical(fs::path(argc > 0 ? argv[0] : "plot_bench")).string();
    const std::string tavikBinary = (fs::path(self).parent_path() / "tavik").string();
    if (!fs::exists(tavikBinary)) return fail(tavikBinary + " is missing");

    std::string pattern = (fs::temp_directory_path() / "tavik_plot_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot make a temporary directory");
    const fs::path root = pattern;
    const std::string data = (root / "data").string() + "/";
    const std::string home = (root / "home").string() + "/";
    fs::create_directories(data);
    fs::create_directories(home);

    std::string message;
    if (!tavik::writeMaxProject(data, "MAXPROJ", message)) return fail(tavik::toUtf8(message));
    std::string error;
    if (!tavik::writeFileAtomically(home + "waku.mem", " 0             0             16158         11040\r\n", error) ||
        !tavik::writeFileAtomically(home + "work.mem",
                                    "\r\ntemp_fil.tmp\r\n/dev/null\r\nPEN1:7\r\nPEN2:2\r\nPEN3:4\r\nPEN4:1\r\n"
                                    "PEN5:6\r\nPEN6:5\r\nPEN7:3\r\nPEN8:10\r\nPEN9:12\r\n",
                                    error))
        return fail(error);
    const std::vector<std::string> env = {"TAVIK=" + home};

    const int rounds = 7;
    std::vector<double> plot, cp, hp2xx;
    long peak = 0;
    std::uintmax_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        Run p = timed({tavikBinary, "MAXPROJ", "F"}, data, env);
        if (!p.ok) return fail("tavik MAXPROJ F failed");
        plot.push_back(p.milliseconds);
        peak = std::max(peak, p.peakKilobytes);
        bytes = fs::file_size(data + "MAXPROJ.hpl");

        Run c = timed({"cp", "MAXPROJ.hpl", "copy.hpl"}, data, {});
        if (!c.ok) return fail("cp failed");
        cp.push_back(c.milliseconds);

        Run h = timed({"hp2xx", "-q", "-m", "hpgl", "-f", "/dev/null", "MAXPROJ.hpl"}, data, {});
        if (!h.ok) return fail("hp2xx failed (is it installed?)");
        hp2xx.push_back(h.milliseconds);
    }
    fs::remove_all(root);

    double tp = median(plot), tc = median(cp), th = median(hp2xx);
    std::printf("plot: batch plot of the maximum project (%ju bytes of HP-GL) %.1f ms, cp %.1f ms, ratio %.2f "
                "(target <= 3), hp2xx reading it %.1f ms, ratio %.2f (target <= 0.5), peak %.1f MB "
                "(target <= 16), median of %d\n",
                bytes, tp, tc, tp / tc, th, tp / th, static_cast<double>(peak) / 1024.0, rounds);
    return 0;
}
