#include "shell/shell_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "platform/sjis.h"
#include "plot/work_settings.h"
#include "project/data_files.h"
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

// A copy of SAMPLE in a scratch directory, loaded from the menu (DATA の修正,
// the dialog's first entry, yes), its band count changed to 4 on the
// settings screen, END? yes and the save dialog declined with ESC: the
// program is back on the menu with an edit that is in no file.
struct UnsavedEdits : ShellRun {
    test::ScratchDirectory dir;
    std::string data = dir.root.string() + "/";
    UnsavedEdits() {
        for (const char* ext : {".td", ".JG1", ".JG2", ".JG3", ".JK"})
            std::filesystem::copy_file(std::string(TAVIK_SOURCE_DIR) + "/examples/data/SAMPLE" + ext,
                                       data + "SAMPLE" + ext);
        work.dataDirectory = data;
        original = test::readFile(data + "SAMPLE.td");
    }
    void loadAndEdit() {
        keys.pushKeys({keys::kReturn, keys::kReturn, "y"});      // menu, dialog, "SAMPLE ?"
        keys.pushKeys({"4", keys::kReturn});                     // band count
        keys.pushKeys({keys::kEsc, "y", keys::kEsc});            // END? yes, no save
    }
    std::size_t questions() const {
        const std::string q = sjis(u8"保存されていない変更があります: SAMPLE");
        std::size_t n = 0;
        for (std::size_t at = keys.transcript.find(q); at != std::string::npos; at = keys.transcript.find(q, at + 1)) ++n;
        return n;
    }
    std::string original;
};

TEST_F(UnsavedEdits, LeavingAsksFirstAndNamesItsKeys) {
    loadAndEdit();
    keys.pushKeys({keys::kEsc, "n"});  // the question; any other key: back to the menu
    keys.pushKeys({keys::kEsc, "y"});  // asked again; y ends without saving
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(questions(), 2u);
    EXPECT_TRUE(shown(u8"終了すると、この変更は失われます。"));
    EXPECT_TRUE(shown(u8"y : 保存せずに終了      s : 保存してから終了      それ以外 : 戻る"));
    EXPECT_EQ(project.bandCount(), 4);
    EXPECT_EQ(test::readFile(data + "SAMPLE.td"), original);  // nothing written
    EXPECT_EQ(keys.modes.back(), 88);
}

TEST_F(UnsavedEdits, SavingFromTheQuestionWritesTheEditThenEnds) {
    loadAndEdit();
    // s: END? yes, the save dialog on SAMPLE (Return), yes to replacing it;
    // then nothing is left to lose and the program ends.
    keys.pushKeys({keys::kEsc, "s", "y", keys::kReturn, "y"});
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(questions(), 1u);
    EXPECT_NE(test::readFile(data + "SAMPLE.td"), original);
    ProfileProject reread;
    resetForStartup(reread);
    reread.dataDirectory = data;
    reread.currentFileName = "SAMPLE";
    std::string message;
    ASSERT_TRUE(loadProject(reread, con, message)) << message;
    EXPECT_EQ(reread.bandCount(), 4);
}

TEST_F(UnsavedEdits, LoadingOverTheEditsAsksAndBackKeepsThem) {
    loadAndEdit();
    keys.pushKeys({keys::kReturn, keys::kReturn, "y"});  // DATA の修正 again, SAMPLE
    keys.pushKey(keys::kEsc);                            // the question: back
    keys.pushKeys({keys::kEsc, "y"});                    // then leave without saving
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(questions(), 2u);
    EXPECT_TRUE(shown(u8"ほかのデータを読み込むと、この変更は失われます。"));
    EXPECT_TRUE(shown(u8"y : 保存せずに読み込む      s : 保存してから読み込む      それ以外 : 戻る"));
    EXPECT_EQ(project.bandCount(), 4);  // not loaded over
}

TEST_F(UnsavedEdits, NothingIsAskedWithoutAnEdit) {
    // Loaded and left as it was; a drive change in between changes nothing.
    keys.pushKeys({keys::kReturn, keys::kReturn, "y"});
    keys.pushKeys({keys::kEsc, "y", keys::kEsc});
    keys.pushKeys({keys::kHomeClr, keys::kReturn});
    keys.pushKeys({keys::kReturn, keys::kReturn, "y", keys::kEsc, "y", keys::kEsc});  // loaded again
    keys.pushKey(keys::kEsc);
    EXPECT_EQ(runShell(con, shell, work, project), 0);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(questions(), 0u);
}

}  // namespace
}  // namespace tavik
