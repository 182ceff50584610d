/*
 * Drives the whole shell loop with scripted keys, from the main menu through the drive change and
 * back, until Esc ends it with status 0. Results are read from the shared shell, work and project
 * objects and from what the console recorded.
 */
#include "shell/shell_run.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sjis.h"
#include "plot/work_settings.h"
#include "project/profile_project.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

struct ShellRun : ::testing::Test {
    test::ScriptConsole keys;
    Console con{keys};
    ShellState shell;
    WorkSettings work;
    ProfileProject project;
    ShellRun() { resetForStartup(project); }
    // Searches the transcript and not the screen, so text counts even after the end screen has
    // cleared it.
    bool shown(const char8_t* text) { return keys.transcript.find(sjis(text)) != std::string::npos; }
};

TEST_F(ShellRun, EscOnTheMenuEndsTheProgram) {
    keys.pushKey(keys::kEsc);
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_TRUE(shown(u8"作業選択"));
    // Exactly two mode changes: 0 from the menu, 88 from the end screen.
    ASSERT_EQ(keys.modes.size(), 2u);
    EXPECT_EQ(keys.modes[0], 0);
    EXPECT_EQ(keys.modes[1], 88);
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

TEST_F(ShellRun, DriveChangeThenEscOnTheSettingsScreenEnds) {
    // A value other than 0, so that the reset by the settings screen shows.
    shell.dialogCursor = 7;
    keys.pushKeys({keys::kHomeClr, keys::kEsc});
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_TRUE(shown(u8"データドライブ設定"));
    EXPECT_EQ(shell.dialogCursor, 0);
    EXPECT_EQ(keys.modes.back(), 88);
}

TEST_F(ShellRun, DriveChangeComesBackToTheMenuWithTheNewDirectory) {
    work.dataDirectory = "old\\";
    keys.pushKeys({keys::kHomeClr, "n", "e", "w", keys::kReturn, "x", keys::kEsc});
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    // The backslash is added to the typed "new", and the project's copy must follow.
    EXPECT_EQ(work.dataDirectory, "new\\");
    EXPECT_EQ(project.dataDirectory, "new\\");
    EXPECT_TRUE(shell.directStart);
    EXPECT_EQ(shell.menuChoice, 2);  // the "x" on the menu shown again
}

}  // namespace
}  // namespace tavik
