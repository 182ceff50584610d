// Load + save of the maximum-capacity project against cp of the same files,
// measured in the same run. Prints one line; the target is a ratio of at
// most 3.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "gen_max_project.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int fail(const std::string& what) {
    std::fprintf(stderr, "data_files_bench: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "tavik_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot make a temporary directory");
    const fs::path root = pattern;
    const std::string source = (root / "src").string() + "/";
    const std::string saved = (root / "saved").string() + "/";
    const std::string copied = (root / "copied").string() + "/";
    fs::create_directories(source);
    fs::create_directories(saved);
    fs::create_directories(copied);

    std::string message;
    if (!tavik::writeMaxProject(source, "MAXPROJ", message)) return fail(tavik::toUtf8(message));
    std::vector<std::string> cpArgs = {"cp"};
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(root / "src")) {
        cpArgs.push_back(e.path().string());
        bytes += fs::file_size(e.path());
    }
    std::size_t files = cpArgs.size() - 1;
    cpArgs.push_back(copied);

    const int rounds = 15;
    std::vector<double> loadSave, cp;
    for (int r = 0; r < rounds; ++r) {
        {
            tavik::HeadlessConsole backend;
            tavik::Console console(backend);
            tavik::ProfileProject p;
            tavik::resetForStartup(p);
            p.dataDirectory = source;
            p.currentFileName = "MAXPROJ";
            Clock::time_point start = Clock::now();
            if (!tavik::loadProject(p, console, message)) return fail(tavik::toUtf8(message));
            tavik::normaliseAfterLoad(p);
            p.dataDirectory = saved;
            if (!tavik::saveProject(p, message)) return fail(tavik::toUtf8(message));
            loadSave.push_back(millisecondsSince(start));
        }
        Clock::time_point start = Clock::now();
        tavik::ProcessResult result = tavik::runProcess(cpArgs);
        if (!result.succeeded) return fail("cp: " + tavik::toUtf8(result.message));
        cp.push_back(millisecondsSince(start));
    }
    for (const auto& e : fs::directory_iterator(root / "src")) {
        std::string name = e.path().filename().string();
        std::string a, b, error;
        tavik::readWholeFile(e.path().string(), a, error);
        tavik::readWholeFile(saved + name, b, error);
        if (a != b) return fail("the saved " + name + " differs from the generated one");
    }
    fs::remove_all(root);

    std::sort(loadSave.begin(), loadSave.end());
    std::sort(cp.begin(), cp.end());
    double ls = loadSave[rounds / 2], c = cp[rounds / 2];
    std::printf("data_files: load+save of the maximum project (%zu files, %ju bytes) %.2f ms, cp %.2f ms, "
                "ratio %.2f (target <= 3, median of %d)\n",
                files, bytes, ls, c, ls / c, rounds);
    return 0;
}
