// tavcsv export and import of the maximum-capacity project against cp of
// its file set, the three measured as programs in the same run. Prints one
// line; the target is a ratio of at most 3 for each. The import of the
// exported tables must leave every file of the set as it was.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "gen_max_project.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "project/csv_tables.h"
#include "project/profile_project.h"

namespace fs = std::filesystem;
using tavik::bench::Run;
using tavik::bench::timed;

namespace {

const tavik::bench::Failure fail{"csv_tables_bench"};

std::map<std::string, std::string> projectFiles(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("MAXPROJ.", 0) != 0 || e.path().extension() == ".csv") continue;
        std::string bytes, error;
        tavik::readWholeFile(e.path().string(), bytes, error);
        m[name] = bytes;
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // tavcsv lies beside this binary.
    const fs::path bin = fs::canonical(fs::path(argc > 0 ? argv[0] : "csv_tables_bench")).parent_path();
    const std::string tavcsv = (bin / "tavcsv").string();
    if (!fs::exists(tavcsv)) return fail(tavcsv + " is missing");

    fs::path root;
    if (!tavik::bench::makeScratchDirectory("tavik_csv_bench", root)) return fail("cannot make a temporary directory");
    const std::string data = (root / "data").string() + "/";
    const std::string copied = (root / "copied").string() + "/";
    fs::create_directories(data);
    fs::create_directories(copied);
    std::string message;
    if (!tavik::writeMaxProject(data, "MAXPROJ", message)) return fail(tavik::toUtf8(message));
    const std::map<std::string, std::string> generated = projectFiles(data);

    std::vector<std::string> cpArgs = {"cp"};
    std::uintmax_t bytes = 0;
    for (const auto& [name, contents] : generated) {
        cpArgs.push_back(name);
        bytes += contents.size();
    }
    cpArgs.push_back(copied);
    std::vector<std::string> importArgs = {tavcsv, "import", "MAXPROJ", tavik::stationTableCsvName("MAXPROJ")};
    for (int g = 1; g <= tavik::kMaxGroundLines; ++g) importArgs.push_back(tavik::groundLineCsvName("MAXPROJ", g));

    const int rounds = 15;
    std::vector<double> exports, imports, cps;
    // Each run starts with nothing waiting to be written, so that the
    // import's flush of the file system (the save's) pays for its own files
    // only, not for those the export and cp wrote before it.
    for (int r = 0; r < rounds; ++r) {
        ::sync();
        Run e = timed({tavcsv, "export", "MAXPROJ"}, data, {});
        if (!e.ok) return fail("tavcsv export failed");
        ::sync();
        Run i = timed(importArgs, data, {});
        if (!i.ok) return fail("tavcsv import failed");
        ::sync();
        Run c = timed(cpArgs, data, {});
        if (!c.ok) return fail("cp failed");
        exports.push_back(e.milliseconds);
        imports.push_back(i.milliseconds);
        cps.push_back(c.milliseconds);
    }
    if (projectFiles(data) != generated) return fail("the import changed the file set");
    std::uintmax_t csvBytes = fs::file_size(data + tavik::stationTableCsvName("MAXPROJ"));
    fs::remove_all(root);

    double e = tavik::bench::median(exports), i = tavik::bench::median(imports), c = tavik::bench::median(cps);
    std::printf("csv_tables: tavcsv export %.2f ms, import %.2f ms of the maximum project (%zu files, %ju bytes; "
                "station table %ju bytes of CSV), cp %.2f ms, ratios %.2f and %.2f (target <= 3, median of %d)\n",
                e, i, generated.size(), bytes, csvBytes, c, e / c, i / c, rounds);
    return 0;
}
