#include "project/locked_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "project/new_project.h"
#include "project/profile_project.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

const std::string kTemplate = std::string(TAVIK_SOURCE_DIR) + "/examples/templates/SEWER.td";

// A new project NEW of the sewer template, in memory, to be saved in `dir`.
void makeNew(ProjectUpdate& u, const test::ScratchDir& dir) {
    std::string message;
    resetForStartup(u.project);
    ASSERT_TRUE(makeProjectFromTemplate(u.project, kTemplate, message)) << message;
    u.project.dataDirectory = dir.prefix();
    u.project.currentFileName = "NEW";
}

TEST(NewProjectUpdate, IsSavedWhenItsNameIsStillFree) {
    test::ScratchDir dir("new-update");
    ProjectUpdate u;
    makeNew(u, dir);
    std::string message;
    ASSERT_EQ(beginNewProjectUpdate(u, message), UpdateResult::Done) << message;
    EXPECT_EQ(finishProjectUpdate(u, message), UpdateResult::Done) << message;
    EXPECT_TRUE(dir.exists("NEW.td"));
    EXPECT_FALSE(dir.exists(".NEW.td.lock"));
}

// A member that is there already (in any case) refuses the name at once; one
// that another program makes while the new project is being filled in is
// found before the save and left as it is.
TEST(NewProjectUpdate, NeverWritesOverFilesOfItsName) {
    test::ScratchDir dir("new-update");
    dir.write("new.JK", "someone's decorations\r\n");
    ProjectUpdate first;
    makeNew(first, dir);
    std::string message;
    EXPECT_EQ(beginNewProjectUpdate(first, message), UpdateResult::Failed);
    EXPECT_NE(message.find("new.JK"), std::string::npos) << message;
    EXPECT_FALSE(dir.exists("NEW.td"));

    std::filesystem::remove(dir / "new.JK");
    ProjectUpdate second;
    makeNew(second, dir);
    ASSERT_EQ(beginNewProjectUpdate(second, message), UpdateResult::Done) << message;
    dir.write("NEW.td", "made meanwhile\r\n");
    EXPECT_EQ(finishProjectUpdate(second, message), UpdateResult::Changed);
    EXPECT_NE(message.find("NEW.td"), std::string::npos) << message;
    EXPECT_EQ(dir.read("NEW.td"), "made meanwhile\r\n");
    EXPECT_FALSE(dir.exists("NEW.JG1"));
}

}  // namespace
}  // namespace tavik
