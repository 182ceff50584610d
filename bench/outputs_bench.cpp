// The DXF and printer outputs on the plot of the maximum-capacity project:
// tavkdxf against hp2xx -m dxf on the same file, and hpglp writing the PDF,
// with their peak memory, measured in the same run. Prints one line. Targets:
// tavkdxf at most as long as hp2xx, hpglp at most 1 s, each at most 64 MB.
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
    std::fprintf(stderr, "outputs_bench: %s\n", what.c_str());
    return 1;
}

struct Run {
    bool ok = false;
    double milliseconds = 0;
    long peakKilobytes = 0;
};

// Runs argv in `directory` with the extra environment entries first, all
// output to /dev/null; the wall time and the child's peak resident size.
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
    // tavik, tavkdxf and hpglp lie beside this binary.
    const fs::path bin = fs::canonical(fs::path(argc > 0 ? argv[0] : "outputs_bench")).parent_path();
    for (const char* name : {"tavik", "tavkdxf", "hpglp"})
        if (!fs::exists(bin / name)) return fail((bin / name).string() + " is missing");

    std::string pattern = (fs::temp_directory_path() / "tavik_outputs_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot make a temporary directory");
    const fs::path root = pattern;
    const std::string data = (root / "data").string() + "/";
    const std::string home = (root / "home").string() + "/";
    fs::create_directories(data);
    fs::create_directories(home);

    std::string message;
    if (!tavik::writeMaxProject(data, "MAXPROJ", message)) return fail(tavik::toUtf8(message));
    std::string error;
    if (!tavik::writeFileAtomically(home + "waku.mem", " 0             0             33640         23760\r\n", error) ||
        !tavik::writeFileAtomically(home + "work.mem",
                                    "\r\ntemp_fil.tmp\r\n/dev/null\r\nPEN1:7\r\nPEN2:2\r\nPEN3:4\r\nPEN4:1\r\n"
                                    "PEN5:6\r\nPEN6:5\r\nPEN7:3\r\nPEN8:10\r\nPEN9:12\r\n",
                                    error))
        return fail(error);
    if (!timed({(bin / "tavik").string(), "MAXPROJ", "F"}, data, {"TAVIK=" + home}).ok)
        return fail("tavik MAXPROJ F failed");
    const std::uintmax_t bytes = fs::file_size(data + "MAXPROJ.hpl");

    const int rounds = 5;
    std::vector<double> dxf, hp2xx, pdf;
    long peakDxf = 0, peakPdf = 0;
    for (int r = 0; r < rounds; ++r) {
        Run d = timed({(bin / "tavkdxf").string(), "MAXPROJ.hpl"}, data, {});
        if (!d.ok) return fail("tavkdxf failed");
        dxf.push_back(d.milliseconds);
        peakDxf = std::max(peakDxf, d.peakKilobytes);

        Run h = timed({"hp2xx", "-q", "-m", "dxf", "-f", "hp2xx.dxf", "MAXPROJ.hpl"}, data, {});
        if (!h.ok) return fail("hp2xx failed (is it installed?)");
        hp2xx.push_back(h.milliseconds);

        Run p = timed({(bin / "hpglp").string(), "-o", "MAXPROJ.pdf", "MAXPROJ.hpl"}, data, {"HOME=" + root.string()});
        if (!p.ok) return fail("hpglp failed");
        pdf.push_back(p.milliseconds);
        peakPdf = std::max(peakPdf, p.peakKilobytes);
    }
    const std::uintmax_t dxfBytes = fs::file_size(data + "MAXPROJ.dxf");
    const std::uintmax_t pdfBytes = fs::file_size(data + "MAXPROJ.pdf");
    fs::remove_all(root);

    double td = median(dxf), th = median(hp2xx), tp = median(pdf);
    std::printf("outputs: maximum project's plot (%ju bytes of HP-GL): tavkdxf %.1f ms (%ju bytes of DXF), "
                "hp2xx -m dxf %.1f ms, ratio %.2f (target <= 1), peak %.1f MB; hpglp %.1f ms (target <= 1000, "
                "%ju bytes of PDF), peak %.1f MB (targets <= 64), median of %d\n",
                bytes, td, dxfBytes, th, td / th, static_cast<double>(peakDxf) / 1024.0, tp, pdfBytes,
                static_cast<double>(peakPdf) / 1024.0, rounds);
    return 0;
}
