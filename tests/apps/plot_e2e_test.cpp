// The batch plot of the example project with the real binary: `tavik SAMPLE F`
// writes SAMPLE.hpl and its preview SAMPLE.png; hp2xx reads the plot file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/e2e_support.h"
#include "console/console.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/raster.h"
#include "plot/work_settings.h"
#include "project/profile_project.h"
#include "shell/shell_run.h"
#include "shell/shell_state.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;
using tavik::test::PngImage;

const std::string kBinary = std::string(TAVIK_BINARY_DIR) + "/bin/tavik";
const fs::path kExamples = fs::path(TAVIK_SOURCE_DIR) / "examples";
// A home with an A3 frame, so that the expected pixels below stay put
// whatever frame the bundled example home carries.
const fs::path kHome = fs::path(TAVIK_TEST_DATA) / "drawing" / "home";

class SamplePlot : public ::testing::Test {
protected:
    Scratch scratch{"plot-e2e"};
    const fs::path dir = scratch.root;
    std::string output;
    int status = -1;

    void SetUp() override {
        for (const auto& e : fs::directory_iterator(kExamples / "data"))
            if (e.path().stem() == "SAMPLE") fs::copy_file(e.path(), dir / e.path().filename());
        std::string command = "cd '" + dir.string() + "' && TAVIK='" + kHome.string() + "' '" +
                              kBinary + "' sample f < /dev/null 2>&1";
        status = run(command, output);
    }
};

TEST_F(SamplePlot, BatchRunWritesAPlotFileThatHp2xxReadsWithoutUnexpectedEvents) {
    ASSERT_EQ(status, 0) << output;
    std::string hpl = readFile(dir / "SAMPLE.hpl");
    ASSERT_GT(hpl.size(), 1000u) << output;
    // Frame of the test home's waku.mem: P1 (0, 0), P2 (16158, 11040).
    EXPECT_EQ(hpl.substr(0, hpl.find("\r\n") + 2),
              "IW           0.000          0.000      16158.000      11040.000;\r\n");
    EXPECT_EQ(hpl.substr(hpl.size() - 12), "SP 0;\r\nNR;\r\n");
    for (std::size_t i = hpl.find('\n'); i != std::string::npos; i = hpl.find('\n', i + 1))
        ASSERT_EQ(hpl[i - 1], '\r') << "line end without CR at byte " << i;
    // The first station's line from the datum line (y = 3 + 14.2 cm) up to
    // 12.350 m (5.35 cm above DL 7.000) at x = 5 + 4 + 0.3 + 2 cm.
    EXPECT_NE(hpl.find("SP 1;\r\nPA;\r\nPU    4520,    6880;\r\nPD    4520,    9020;\r\nPU;\r\n"), std::string::npos);

    std::string log;
    std::string command = "hp2xx -m hpgl -f /dev/null '" + (dir / "SAMPLE.hpl").string() + "' 2>&1";
    ASSERT_EQ(run(command, log), 0) << log;
    EXPECT_NE(log.find("Unexpected event(s):  0"), std::string::npos) << log;
    EXPECT_NE(log.find("HPGL command(s) ignored: 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

TEST_F(SamplePlot, PreviewShowsFrameProfileAndGroundLine) {
    ASSERT_EQ(status, 0) << output;
    PngImage image;
    ASSERT_TRUE(readPng(dir / "SAMPLE.png", image)) << output;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    // 14.13 pixels per cm (the frame height fills 390 pixels); drawing (0,0)
    // at pixel (5, 395). Frame outline in colour 5 from (4, 396) to (577, 4).
    EXPECT_TRUE(image.near(4, 200, 5));
    EXPECT_TRUE(image.near(300, 395, 5));
    // Profile (pen 1: colour 7) halfway between No.0 (164.7, 76.4) and No.1 (249.5, 79.9).
    EXPECT_TRUE(image.near(207, 78, 7));
    // Ground line 3 (pen 6: colour 5, dashed with a 3-pixel period) from
    // (164.7, 135.0) at 0 m, 8.200 m to (376.6, 137.1) at 75 m, 8.050 m: about
    // a third of its pixels are drawn; none of that colour 15 rows above.
    int drawn = 0, above = 0;
    for (int x = 170; x < 210; ++x) {
        drawn += image.near(x, 135, 5);
        above += image.near(x, 120, 5);
    }
    EXPECT_GE(drawn, 10);
    EXPECT_EQ(above, 0);
    // Background between the bands' name boxes and the profile.
    EXPECT_TRUE(image.near(207, 130, 0));
    EXPECT_FALSE(image.near(207, 130, 7));
}

// Keys that arrive only while a screen waits for one (none is pending for
// the plot's keyboard check or the discard before "Hit any key !!").
struct TypedWhileWaiting : tavik::HeadlessConsole {
    std::string readKey(bool wait) override { return wait ? HeadlessConsole::readKey(true) : ""; }
};

// From the main menu: PLOTTING, F, the key after "Hit any key !!", the menu
// again.
TEST(MenuPlot, PlottingFromTheMainMenuWritesThePlotFileAndComesBack) {
    Scratch scratch("menu-plot");
    const fs::path dir = scratch.root;
    std::string error;
    tavik::writeFileAtomically((dir / "waku.mem").string(), " 0 0 10000 7800\r\n", error);
    tavik::writeFileAtomically((dir / "temp_fil.tmp").string(), "scratch", error);
    TypedWhileWaiting keys;
    tavik::Console console(keys);
    tavik::ShellState shell;
    shell.plotFileName = "MENU";
    tavik::WorkSettings work;
    work.homeDirectory = dir.string() + "/";
    work.dataDirectory = dir.string() + "/";
    work.workFileName = (dir / "temp_fil.tmp").string();
    tavik::ProfileProject project;
    tavik::resetForStartup(project);
    project.itemCount() = 5;
    tavik::assignRowsByKind(project);
    project.horizontalScale() = 100;
    project.verticalScale() = 100;
    project.penCountPairs(2) = 2;
    project.numericValues(project.itemRow(4), 2) = 10;
    project.textValues(project.itemRow(1), 1) = "A";
    project.textValues(project.itemRow(1), 2) = "B";
    keys.pushKeys({"x", tavik::keys::kReturn, "F", " ", tavik::keys::kEsc});
    EXPECT_EQ(tavik::runShell(console, shell, work, project), 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_NE(keys.transcript.find("Hit any key !!"), std::string::npos);
    std::string hpl = readFile(dir / "MENU.hpl");
    EXPECT_EQ(hpl.substr(0, 2), "IW");
    ASSERT_GE(hpl.size(), 12u);
    EXPECT_EQ(hpl.substr(hpl.size() - 12), "SP 0;\r\nNR;\r\n");
    // The profile line from station 1 to station 2 (10 m = 10 cm further).
    EXPECT_NE(hpl.find("PD    4000,       0;"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "temp_fil.tmp"));  // the work file is deleted after the run
}

}  // namespace
