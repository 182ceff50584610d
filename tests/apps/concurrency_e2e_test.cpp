// Two copies of tavik at once on one project, as the real binaries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../bench/gen_max_project.h"
#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kSource(TAVIK_SOURCE_DIR);
const std::string kBin = std::string(TAVIK_BINARY_DIR) + "/bin";

// SAMPLE in root/data; two homes whose frames differ, so that their plots
// differ everywhere.
class TwoPlots : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data);
        for (const auto& e : fs::directory_iterator(kSource / "examples" / "data"))
            if (e.path().stem() == "SAMPLE" && e.path().extension() != ".hpl" && e.path().extension() != ".png")
                fs::copy_file(e.path(), data / e.path().filename());
        for (const char* h : {"homeA", "homeB"}) {
            fs::create_directories(root / h);
            fs::copy_file(kSource / "examples" / "home" / "work.mem", root / h / "work.mem");
        }
        std::ofstream(root / "homeA" / "waku.mem", std::ios::binary) << " 0             0             16158         11040\r\n";
        std::ofstream(root / "homeB" / "waku.mem", std::ios::binary) << " 430           200           15200         10800\r\n";
    }
    // The command line of one batch run from `home`, its status into `statusFile`.
    std::string plotCommand(const char* home, const std::string& key, const char* statusFile) const {
        return "(env LC_ALL=C.UTF-8 PATH=" + shellQuoted(kBin + ":/usr/bin:/bin") + " TAVIK=" +
               shellQuoted(root / home) + " tavik " + project + " " + key + " </dev/null >/dev/null 2>&1; echo $? > " +
               shellQuoted(root / statusFile) + ")";
    }
    // Runs the two plots at once (or one after the other) and checks that both succeeded.
    void plotTwo(const std::string& keyA, const std::string& keyB, bool together = true) {
        std::string out;
        run("cd " + shellQuoted(data) + " && { " + plotCommand("homeA", keyA, "a.status") + (together ? " & " : "; ") +
                plotCommand("homeB", keyB, "b.status") + "; wait; }",
            out);
        EXPECT_EQ(readFile(root / "a.status"), "0\n");
        EXPECT_EQ(readFile(root / "b.status"), "0\n");
    }
    void plotOne(const char* home, const std::string& key) {
        std::string out;
        run("cd " + shellQuoted(data) + " && " + plotCommand(home, key, "a.status"), out);
        ASSERT_EQ(readFile(root / "a.status"), "0\n");
    }
    // Names in the data directory that are not the project's own files.
    std::vector<std::string> leftOver() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data)) {
            std::string n = e.path().filename().string();
            // (The plot file a plot replaced is kept as .NAME.hpl.spare for
            // the next plot to write over.)
            if (n[0] == '.' && n != "." + project + ".hpl.spare") names.push_back(n);
        }
        return names;
    }
    std::string project = "SAMPLE";
    Scratch scratch{"two-plots"};
    const fs::path root = scratch.root;
    const fs::path data = root / "data";
};

// The largest project, whose plot takes long enough (5 MB) for two runs to
// overlap.
TEST_F(TwoPlots, TwoFilePlotsAtOnceLeaveOneWholePlotEveryTime) {
    std::string message;
    ASSERT_TRUE(tavik::writeMaxProject(data.string() + "/", "MAXPROJ", message)) << message;
    project = "MAXPROJ";
    plotOne("homeA", "F");
    const std::string hplA = readFile(data / "MAXPROJ.hpl"), pngA = readFile(data / "MAXPROJ.png");
    plotOne("homeB", "F");
    const std::string hplB = readFile(data / "MAXPROJ.hpl"), pngB = readFile(data / "MAXPROJ.png");
    ASSERT_GT(hplA.size(), 1000000u);
    ASSERT_NE(hplA, hplB);
    ASSERT_NE(pngA, pngB);
    int a = 0, b = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        plotTwo("F", "F");
        const std::string hpl = readFile(data / "MAXPROJ.hpl"), png = readFile(data / "MAXPROJ.png");
        EXPECT_TRUE(hpl == hplA || hpl == hplB) << "a mixed plot file of " << hpl.size() << " bytes";
        EXPECT_TRUE(png == pngA || png == pngB) << "a mixed preview of " << png.size() << " bytes";
        a += hpl == hplA;
        b += hpl == hplB;
        EXPECT_EQ(leftOver(), std::vector<std::string>{});
    }
    EXPECT_EQ(a + b, 40);
}

// A J or D run next to an F run never takes or removes F's plot file.
TEST_F(TwoPlots, AJwcOrDxfRunNextToAFileRunKeepsTheFileRunsPlot) {
    plotOne("homeA", "F");
    const std::string hplA = readFile(data / "SAMPLE.hpl");
    plotOne("homeB", "J");
    ASSERT_EQ(readFile(data / "SAMPLE.hpl"), hplA);  // the J run left the older plot file alone
    const std::string jwcB = readFile(data / "SAMPLE.jwc");
    plotOne("homeB", "D");
    ASSERT_EQ(readFile(data / "SAMPLE.hpl"), hplA);
    const std::string dxfB = readFile(data / "SAMPLE.dxf");
    ASSERT_GT(jwcB.size(), 1000u);
    ASSERT_GT(dxfB.size(), 1000u);
    for (const char* key : {"J", "D"}) {
        for (int i = 0; i < 15; ++i) {
            SCOPED_TRACE(std::string("F next to ") + key + ", pair " + std::to_string(i));
            fs::remove(data / "SAMPLE.hpl");
            fs::remove(data / "SAMPLE.jwc");
            fs::remove(data / "SAMPLE.dxf");
            plotTwo("F", key);
            EXPECT_EQ(readFile(data / "SAMPLE.hpl"), hplA);
            if (key[0] == 'J') {
                EXPECT_EQ(readFile(data / "SAMPLE.jwc"), jwcB);
            } else {
                EXPECT_EQ(readFile(data / "SAMPLE.dxf"), dxfB);
            }
            EXPECT_EQ(leftOver(), std::vector<std::string>{});
        }
    }
}

}  // namespace
