// A save that fails at any one of its writes or renames leaves the data
// directory exactly as it was (every old member byte for byte, no new member,
// no temporary file) and says which file failed; the next save goes through.
// A load that fails at any one of its reads leaves the project as it was.
// Rules C1, C3 and C7 of the set commit (file_set_commit.cpp).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "console/console.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::fixture;
using test::snapshot;
using test::FileMap;

using test::lineOf;
using Scratch = test::ScratchDir;

struct StartingState {
    const char* name;
    FileMap files;
    // The members as they are spelled after a good save, in writing order.
    std::vector<std::string> members;
};

TEST(SaveFaultWalk, EveryWriteAndRenameOfASaveFailsCleanly) {
    const FileMap roundSet = {{"round.td", fixture("round.td")},
                              {"round.JG1", fixture("round.JG1")},
                              {"round.JG2", fixture("round.JG2")},
                              {"round.JK", fixture("round.JK")}};
    FileMap upperCase;
    for (const auto& [name, bytes] : roundSet) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upperCase[upper] = bytes;
    }
    FileMap withStale = roundSet;
    withStale["round.JG3"] = "     1.000     2.000\r\n";
    withStale["notes.txt"] = "not ours\r\n";
    const std::vector<std::string> lower = {"round.td", "round.JG1", "round.JG2", "round.JK"};
    const std::vector<StartingState> states = {
        {"no set yet", {{"notes.txt", "not ours\r\n"}}, lower},
        {"the set as saved before", roundSet, lower},
        {"the set spelled in upper case", upperCase, {"ROUND.TD", "ROUND.JG1", "ROUND.JG2", "ROUND.JK"}},
        {"a stale ground line and a stranger", withStale, lower},
    };

    Scratch dir;
    const ProfileProject project = test::editedRoundProject(dir.prefix());
    for (const StartingState& state : states) {
        for (const char* kind : {"write", "rename"}) {
            // One main file, two ground lines and the decorations: four of each.
            for (int n = 1; n <= 4; ++n) {
                SCOPED_TRACE(std::string(state.name) + ", failing " + kind + " " + std::to_string(n));
                dir.reset(state.files);
                resetFileFaults();
                (std::string(kind) == "write" ? fileFaults().failWriteAt : fileFaults().failRenameAt) = n;
                std::string message;
                const bool saved = saveProject(project, message);
                resetFileFaults();
                EXPECT_FALSE(saved);
                EXPECT_NE(message.find(state.members[static_cast<std::size_t>(n - 1)]), std::string::npos)
                    << toUtf8(message);
                EXPECT_EQ(snapshot(dir.root), state.files);
            }
        }

        // The last rename fails where the old members cannot be kept as
        // hard links (a FAT stick): they come back all the same.
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(std::string(state.name) + ", no hard link " + std::to_string(n) + ", failing rename 4");
            dir.reset(state.files);
            resetFileFaults();
            fileFaults().failLinkAt = n;
            fileFaults().failRenameAt = 4;
            std::string message;
            EXPECT_FALSE(saveProject(project, message));
            resetFileFaults();
            EXPECT_EQ(snapshot(dir.root), state.files);
        }

        SCOPED_TRACE(state.name);
        dir.reset(state.files);
        resetFileFaults();
        std::string message;
        ASSERT_TRUE(saveProject(project, message)) << toUtf8(message);
        EXPECT_EQ(fileFaults().writes, 4);
        EXPECT_EQ(fileFaults().renames, 4);
        FileMap after = snapshot(dir.root);
        FileMap expectedNames = state.files;
        for (const std::string& m : state.members) expectedNames[m];
        ASSERT_EQ(after.size(), expectedNames.size());
        for (const auto& [name, bytes] : expectedNames) ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_EQ(lineOf(after[state.members[0]], 4), "    100.000    500.000     12.500\r\n");
        EXPECT_EQ(lineOf(after[state.members[1]], 1), "     0.000    11.000\r\n");
        EXPECT_EQ(lineOf(after[state.members[2]], 1), "     0.000     8.000\r\n");
        EXPECT_EQ(lineOf(after[state.members[3]], 2), "    20.500     1.000     0.000  \"x\"\r\n");
        for (const char* untouched : {"round.JG3", "notes.txt"}) {
            if (state.files.count(untouched)) {
                EXPECT_EQ(after[untouched], state.files.at(untouched));
            }
        }
    }
}

// The project as its files would hold it: equal bytes, equal project.
std::string savedForm(const ProfileProject& p) {
    std::vector<ProjectFile> files;
    std::string message;
    EXPECT_TRUE(projectFileSet(p, files, message)) << toUtf8(message);
    std::string all;
    for (const ProjectFile& f : files) all += f.extension + "\n" + f.contents;
    return all;
}

TEST(SaveFaultWalk, EveryReadOfALoadFailsCleanly) {
    Scratch dir;
    dir.reset({{"ROUND.TD", fixture("round.td")},
               {"round.jg1", fixture("round.JG1")},
               {"Round.JG2", fixture("round.JG2")},
               {"ROUND.JK", fixture("round.JK")}});
    ProfileProject p = test::editedRoundProject(dir.prefix());
    p.currentFileName = "round";
    const std::string before = savedForm(p);
    // The main file, the two ground lines and the decorations, in that order.
    const char* members[] = {"ROUND.TD", "round.jg1", "Round.JG2", "ROUND.JK"};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("failing read " + std::to_string(n));
        HeadlessConsole backend;
        Console console(backend);
        resetFileFaults();
        fileFaults().failReadAt = n;
        std::string message;
        EXPECT_FALSE(loadProject(p, console, message));
        resetFileFaults();
        EXPECT_NE(message.find(members[n - 1]), std::string::npos) << toUtf8(message);
        EXPECT_EQ(p.currentFileName, "round");
        EXPECT_EQ(savedForm(p), before);
    }
    HeadlessConsole backend;
    Console console(backend);
    resetFileFaults();
    std::string message;
    ASSERT_TRUE(loadProject(p, console, message)) << toUtf8(message);
    EXPECT_EQ(fileFaults().reads, 4);
    EXPECT_EQ(p.currentFileName, "ROUND");  // the spelling on disk
    EXPECT_EQ(p.datumLevel(), 10.5f);       // the edits are gone: the files were read
    EXPECT_EQ(p.decorationTexts(1, 1), sjis(u8"１号人孔"));
}

}  // namespace
}  // namespace tavik
