// Load + save of the maximum-capacity project against cp of the same files,
// measured in the same run. Prints one line; the target is a ratio of at
// most 3.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "gen_max_project.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace fs = std::filesystem;
using tavik::bench::Clock;
using tavik::bench::millisecondsSince;

namespace {

const tavik::bench::Failure fail{"data_files_bench"};

}  // namespace

int main() {
    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_bench", root)) return fail("cannot make a temporary directory");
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

    double ls = tavik::bench::median(loadSave), c = tavik::bench::median(cp);
    std::printf("data_files: load+save of the maximum project (%zu files, %ju bytes) %.2f ms, cp %.2f ms, "
                "ratio %.2f (target <= 3, median of %d)\n",
                files, bytes, ls, c, ls / c, rounds);
    return 0;
}
