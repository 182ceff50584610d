// The plot command as the shell starts it: the plotting menu gets the plot
// file name, and in a batch run the command line's key; its state is the
// shell's, so it is kept from one plot to the next.
#include "shell/plot_entry.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"
#include "plot/work_settings.h"
#include "project/profile_project.h"
#include "shell/shell_state.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

struct PlotEntry : ::testing::Test {
    test::ScratchDir dir{"plot-entry"};
    HeadlessConsole keys;
    Console console{keys};
    ShellState shell;
    WorkSettings work;
    ProfileProject project;
    PlotEntry() {
        dir.write("waku.mem", " 0 0 10000 7800\r\n");
        work.homeDirectory = dir.prefix();
        work.dataDirectory = dir.prefix();
        work.workFileName = dir.prefix() + "temp_fil.tmp";
        work.plotterDevice = "/nonexistent/ttyPLOT";
        resetForStartup(project);
        project.itemCount() = 5;
        assignRowsByKind(project);
        project.horizontalScale() = 100;
        project.verticalScale() = 100;
        project.penCountPairs(2) = 2;
        project.numericValues(project.itemRow(4), 2) = 10;
        shell.plotFileName = "ROAD";
    }
};

TEST_F(PlotEntry, ABatchRunPlotsWithTheCommandLineKeyAndEnds) {
    shell.commandLineFile = "ROAD";
    shell.commandLineOption = "F";
    ShellPlotResult r = plotFromShell(console, shell, project, work);
    EXPECT_TRUE(r.endProgram);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(shell.plotMenu.commandLineMode);
    EXPECT_EQ(shell.plotMenu.plotFileName, "ROAD");
    const std::string hpl = dir.read("ROAD.hpl");
    ASSERT_GE(hpl.size(), 12u);
    EXPECT_EQ(hpl.substr(0, 2), "IW");
    EXPECT_EQ(hpl.substr(hpl.size() - 12), "SP 0;\r\nNR;\r\n");
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

TEST_F(PlotEntry, ABatchRunWhoseMenuFailsEndsWithStatusOne) {
    shell.commandLineFile = "ROAD";
    shell.commandLineOption = "Y";  // the plotter, which is not there
    ShellPlotResult r = plotFromShell(console, shell, project, work);
    EXPECT_TRUE(r.endProgram);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_FALSE(dir.exists("ROAD.hpl"));
}

TEST_F(PlotEntry, AnInteractivePlotComesBackAndTheMenuStateIsKept) {
    shell.plotMenu.plotMagnification = 2;
    keys.pushKeys({"n"});  // N in the menu: nothing is drawn
    ShellPlotResult r = plotFromShell(console, shell, project, work);
    EXPECT_FALSE(r.endProgram);
    EXPECT_FALSE(shell.plotMenu.commandLineMode);
    EXPECT_EQ(shell.plotMenu.plotMagnification, 2);
    EXPECT_FALSE(dir.exists("ROAD.hpl"));
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tavik
