#include "shell/new_project_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "platform/sjis.h"
#include "shell/main_menu.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

struct NewProjectScreen : ::testing::Test {
    test::ScratchDir dir{"newscreen"};
    test::ScriptConsole keys;
    Console con{keys};
    WorkSettings work;
    std::string name;

    void SetUp() override {
        fs::create_directories(dir.root / "data");
        work.dataDirectory = (dir.root / "data").string() + "/";
        work.homeDirectory = (dir.root / "home").string() + "/";  // no templates of its own
    }
    std::string row(int r) { return toUtf8(screenRowText(con, r)); }
    std::size_t files() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.root / "data"), {})); }
};

TEST_F(NewProjectScreen, ANameAndReturnMakeItFromTheSewerTemplate) {
    keys.pushKeys({"n", "o", "1", keys::kBackspace, "2", keys::kReturn});
    ASSERT_TRUE(newProjectScreen(con, work, name));
    EXPECT_EQ(name, "NO2");  // typed names are upper-cased, as in the save dialog
    EXPECT_TRUE(fs::exists(dir.root / "data" / "NO2.td"));
    EXPECT_TRUE(fs::exists(dir.root / "data" / "NO2.JK"));
    EXPECT_EQ(test::readFile(dir.root / "data" / "NO2.td"),
              test::readFile(fs::path(TAVIK_SOURCE_DIR) / "examples" / "templates" / "SEWER.td"));
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

TEST_F(NewProjectScreen, ShowsItsKeysAndTheTemplatesAndUpPicksTheRoad) {
    keys.pushKeys({keys::kUp, "r", keys::kReturn});  // ROAD is listed before SEWER
    ASSERT_TRUE(newProjectScreen(con, work, name));
    EXPECT_EQ(name, "R");
    EXPECT_EQ(test::readFile(dir.root / "data" / "R.td"),
              test::readFile(fs::path(TAVIK_SOURCE_DIR) / "examples" / "templates" / "ROAD.td"));
    // Looked at before the screen was left (the transcript keeps every text).
    const std::string said = toUtf8(keys.transcript);
    EXPECT_NE(said.find("新規データの作成"), std::string::npos);
    EXPECT_NE(said.find("[CR]作成する  [ESC]作成しない"), std::string::npos);
    EXPECT_NE(said.find("ROAD"), std::string::npos);
    EXPECT_NE(said.find("SEWER"), std::string::npos);
}

TEST_F(NewProjectScreen, AnExistingNameIsRefusedOnTheScreenAndEscGivesUp) {
    test::writeFile(dir.root / "data" / "old.td", "mine");
    keys.pushKeys({"O", "L", "D", keys::kReturn});
    keys.pushKey(keys::kEsc);
    EXPECT_FALSE(newProjectScreen(con, work, name));
    EXPECT_NE(toUtf8(keys.transcript).find("OLD は既に存在します"), std::string::npos) << toUtf8(keys.transcript);
    EXPECT_EQ(name, "");
    EXPECT_EQ(test::readFile(dir.root / "data" / "old.td"), "mine");
    EXPECT_EQ(files(), 1u);
    // An empty name is refused too.
    keys.pushKeys({keys::kReturn, keys::kEsc});
    EXPECT_FALSE(newProjectScreen(con, work, name));
    EXPECT_EQ(files(), 1u);
}

// The help key on this screen opens its own page, not the one of the screen
// it was reached from.
TEST_F(NewProjectScreen, ItsHelpPageIsItsOwn) {
    con.helpScreen = "main_menu";
    keys.pushKeys({keys::kEsc});
    EXPECT_FALSE(newProjectScreen(con, work, name));
    EXPECT_EQ(con.helpScreen, "new_project");
}

TEST(MainMenuNewProject, NIsShownAndAsksForANewProject) {
    test::ScriptConsole keys;
    Console con{keys};
    ShellState shell;
    keys.pushKeys({"a", "N"});
    EXPECT_EQ(mainMenu(con, shell), MenuAction::NewProject);
    EXPECT_EQ(screenRowText(con, 17).substr(49, 14), sjis(u8"N   : 新規作成"));
    keys.pushKey("n");
    EXPECT_EQ(mainMenu(con, shell), MenuAction::NewProject);
}

}  // namespace
}  // namespace tavik
