// A new project from the command line, as a newcomer makes one: tavik --new,
// its stations from tavcsv import, a batch plot; and the command line's
// names with blanks.
#include <gtest/gtest.h>

#include <string>

#include "apps/e2e_support.h"

namespace {

using namespace tavik::e2e;

const fs::path kSource(TAVIK_SOURCE_DIR);
const fs::path kBin = fs::path(TAVIK_BINARY_DIR) / "bin";

struct Streams {
    int status = -1;
    std::string out, err;
};

// A command of the build tree in `dir`, with the example home.
Streams runIn(const fs::path& dir, const std::string& command) {
    Streams s;
    s.status = run("cd " + shellQuoted(dir) + " && TAVIK=" + shellQuoted(kSource / "examples" / "home") + " PATH=" +
                   shellQuoted(kBin) + ":/usr/bin:/bin " + command + " >out 2>err </dev/null")
                   .status;
    s.out = readFile(dir / "out");
    s.err = readFile(dir / "err");
    fs::remove(dir / "out");
    fs::remove(dir / "err");
    return s;
}

void copySample(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(kSource / "examples" / "data"))
        if (e.path().stem() == "SAMPLE") fs::copy_file(e.path(), dir / e.path().filename());
}

// SAMPLE in `dir` and its tables as CSV in dir/csv, as tavcsv writes them.
void sampleWithItsTables(const fs::path& dir) {
    copySample(dir);
    fs::create_directories(dir / "csv");
    ASSERT_EQ(runIn(dir, "tavcsv export SAMPLE -o csv").status, 0);
}

TEST(NewProjectEndToEnd, MadeFromTheSampleAndFilledByTavcsvItPlotsAsTheSample) {
    Scratch s("newproj-e2e");
    sampleWithItsTables(s.root);

    Streams made = runIn(s.root, "tavik --new line1 SAMPLE");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_TRUE(hasLine(made.out, "tavik: created LINE1.td")) << made.out;
    for (const char* f : {"LINE1.td", "LINE1.JG1", "LINE1.JG2", "LINE1.JG3", "LINE1.JK"})
        EXPECT_TRUE(fs::exists(s.root / f)) << f;

    Streams imported =
        runIn(s.root, "tavcsv import LINE1 csv/SAMPLE.csv csv/SAMPLE.JG1.csv csv/SAMPLE.JG2.csv csv/SAMPLE.JG3.csv");
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("26 added"), std::string::npos) << imported.out;
    ASSERT_EQ(runIn(s.root, "tavik SAMPLE F").status, 0);
    ASSERT_EQ(runIn(s.root, "tavik line1 F").status, 0);
    // The template's layout and the sample's tables make the sample again,
    // file for file and plot for plot.
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK", ".hpl"})
        EXPECT_EQ(readFile(s.root / ("LINE1" + std::string(ext))), readFile(s.root / ("SAMPLE" + std::string(ext))))
            << ext;
}

TEST(NewProjectEndToEnd, TheSewerTemplateByDefaultAndNothingOverwritten) {
    Scratch s("newproj-e2e");
    sampleWithItsTables(s.root);
    Streams made = runIn(s.root, "tavik --new NEW");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("examples/templates/SEWER.td"), std::string::npos) << made.out;
    // The sewer line's items take the sample's stations.
    ASSERT_EQ(runIn(s.root, "tavcsv import NEW csv/SAMPLE.csv").status, 0);
    Streams plotted = runIn(s.root, "tavik NEW F");
    ASSERT_EQ(plotted.status, 0) << plotted.out;
    const std::string hpl = readFile(s.root / "NEW.hpl");
    EXPECT_GT(hpl.size(), 10000u);
    EXPECT_NE(hpl.find("PD"), std::string::npos);

    const std::string before = readFile(s.root / "NEW.td");
    struct Case {
        const char* args;
        const char* line;
    };
    const Case cases[] = {
        {"--new NEW", "tavik: --new: NEW"},        // the project exists
        {"--new sample ROAD", "tavik: --new: SAMPLE"},  // in any case
        {"--new OTHER NOSUCH", "tavik: --new: no template NOSUCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Streams r = runIn(s.root, std::string("tavik ") + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one line
    }
    EXPECT_EQ(readFile(s.root / "NEW.td"), before);
    EXPECT_FALSE(fs::exists(s.root / "OTHER.td"));
    Streams road = runIn(s.root, "tavik --new R2 road");
    EXPECT_EQ(road.status, 0) << road.err;
    EXPECT_NE(road.out.find("examples/templates/ROAD.td"), std::string::npos) << road.out;
}

TEST(CommandLineEndToEnd, AQuotedNameWithBlanksIsOneProjectAndBadKeysAreRefused) {
    Scratch s("cmdline-e2e");
    copySample(s.root);
    for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
        fs::copy_file(s.root / ("SAMPLE" + std::string(ext)), s.root / ("道路 1号" + std::string(ext)));
    Streams plotted = runIn(s.root, "tavik '道路 1号' F");
    EXPECT_EQ(plotted.status, 0) << plotted.out << plotted.err;
    EXPECT_TRUE(fs::exists(s.root / "道路 1号.hpl"));
    EXPECT_EQ(plotted.out.find("が見つかりません"), std::string::npos) << plotted.out;

    // An unknown key is refused with the list, nothing plotted.
    Streams bad = runIn(s.root, "tavik SAMPLE Q");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err.rfind("tavik: unknown plot key Q (the keys are F, Y, J, D, H, P, V, or none)\nusage: tavik", 0), 0u)
        << bad.err;
    EXPECT_FALSE(fs::exists(s.root / "SAMPLE.png"));
    // S and N are none, as they always were: the preview alone.
    Streams none = runIn(s.root, "tavik SAMPLE s");
    EXPECT_EQ(none.status, 0) << none.out;
    EXPECT_TRUE(fs::exists(s.root / "SAMPLE.png"));
    EXPECT_FALSE(fs::exists(s.root / "SAMPLE.hpl"));
    // --quiet is an option, not a name.
    Streams quiet = runIn(s.root, "tavik --quiet SAMPLE F");
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_TRUE(fs::exists(s.root / "SAMPLE.hpl"));
}

}  // namespace
