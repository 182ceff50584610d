// The power fails at any one file call of a save of the largest project:
// the disk keeps only what was flushed (a file's bytes with that file's
// fsync, the folder's names with the folder's fsync; the file layer's
// power-loss record throws away everything else), and the next load reads
// the whole old set or the whole new one, never a mixture, and leaves
// nothing of the program's own behind. Rules C2, C4, C6 and C8 of the set
// commit (file_set_commit.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../bench/gen_max_project.h"
#include "console/console.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

using test::FileMap;
using test::hasJournal;
using test::loadNamed;
using test::snapshot;
using Scratch = test::ScratchDir;

// Runs `work` in a child whose power fails at file call n in `dir`.
// True when the power failed there; false when the work made fewer calls.
template <class Work>
bool powerLostAt(const std::string& dir, int n, Work work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        resetFileFaults();
        planPowerLoss(dir, n);
        ::_exit(work() ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the work failed without a power loss";
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}

// What each file holds, in short: "old", "new", its size otherwise.
std::string shape(const FileMap& m, const FileMap& oldSet, const FileMap& newSet) {
    std::string s;
    for (const auto& [name, bytes] : m) {
        auto o = oldSet.find(name), n = newSet.find(name);
        s += name + (o != oldSet.end() && o->second == bytes   ? " old"
                     : n != newSet.end() && n->second == bytes ? " new"
                                                               : " " + std::to_string(bytes.size()) + " bytes") +
             "; ";
    }
    return s;
}

// The record itself: a file replaced with its flush survives the power
// loss, one rebuilt without a flush (an exchange) is back to its old bytes,
// a new file never flushed is gone or empty.
TEST(PowerLossWalk, TheDiskKeepsOnlyWhatWasFlushed) {
    Scratch dir;
    dir.reset({{"kept.mem", "old kept"}, {"plan.png", "old image"}});
    ASSERT_TRUE(powerLostAt(dir.prefix(), 100, [&] {
        std::string error, bytes;
        bool ok = writeFileAtomically(dir.prefix() + "kept.mem", "new kept", error) &&
                  replaceRebuiltFile(dir.prefix() + "plan.png", "new image", error) &&
                  replaceRebuiltFile(dir.prefix() + "fresh.png", "never flushed", error);
        for (int i = 0; ok && i < 100; ++i) readWholeFile(dir.prefix() + "kept.mem", bytes, error);  // file calls
        return ok;
    }));
    EXPECT_EQ(snapshot(dir.root), (FileMap{{"kept.mem", "new kept"}, {"plan.png", "old image"}}));

    // Counted: the rebuilt files make no flush at all, a kept file two (its
    // own and its folder's).
    resetFileFaults();
    std::string error;
    ASSERT_TRUE(replaceRebuiltFile(dir.prefix() + "plan.png", "newer image", error)) << error;
    EXPECT_EQ(fileFaults().flushes, 0);
    ASSERT_TRUE(writeFileAtomically(dir.prefix() + "kept.mem", "newer kept", error)) << error;
    EXPECT_EQ(fileFaults().flushes, 2);
}

TEST(PowerLossWalk, APowerLossAtEveryFileCallOfAMaximumSaveLeavesTheWholeOldOrTheWholeNewSet) {
    Scratch dir;
    std::string message;
    ASSERT_TRUE(writeMaxProject(dir.prefix(), "MAXPROJ", message)) << toUtf8(message);
    FileMap oldSet = snapshot(dir.root);
    ASSERT_EQ(oldSet.size(), 16u);
    ProfileProject project;
    ASSERT_TRUE(loadNamed(dir.prefix(), "MAXPROJ", project, message)) << toUtf8(message);
    // An edit in every member, so that a mixture cannot pass for either set.
    project.datumLevel() += 1;
    for (int g = 1; g <= kMaxGroundLines; ++g) project.groundHeight(g, 1) += 1;
    project.decorationTexts(1, 1) = "changed";
    ASSERT_TRUE(saveProject(project, message)) << toUtf8(message);
    const FileMap newSet = snapshot(dir.root);
    ASSERT_EQ(newSet.size(), 16u);
    for (const auto& [name, bytes] : newSet) ASSERT_NE(oldSet[name], bytes) << name << " is not changed by the edit";

    oldSet["notes.txt"] = "not ours\r\n";
    FileMap whole = newSet;
    whole["notes.txt"] = "not ours\r\n";
    const FileMap nothing = {{"notes.txt", "not ours\r\n"}};
    for (const FileMap* start : std::vector<const FileMap*>{&oldSet, &nothing}) {
        const std::string startName = start == &oldSet ? "the old set" : "no set yet";
        int n = 1, seenOld = 0, seenNew = 0, journalOnDisk = 0;
        for (;; ++n) {
            SCOPED_TRACE(startName + ", the power lost at file call " + std::to_string(n));
            dir.reset(*start);
            if (!powerLostAt(dir.prefix(), n, [&] {
                    std::string m;
                    return saveProject(project, m);
                }))
                break;
            if (hasJournal(snapshot(dir.root))) ++journalOnDisk;
            ProfileProject p;
            std::string m;
            const bool loaded = loadNamed(dir.prefix(), "MAXPROJ", p, m);
            const FileMap after = snapshot(dir.root);
            if (after == whole) {
                ++seenNew;
                EXPECT_TRUE(loaded) << toUtf8(m);
            } else {
                ASSERT_TRUE(after == *start) << "neither the whole old set nor the whole new one: "
                                             << shape(after, oldSet, whole);
                ++seenOld;
            }
            // The next save goes through and leaves only the set.
            ASSERT_TRUE(saveProject(project, m)) << toUtf8(m);
            EXPECT_TRUE(snapshot(dir.root) == whole) << shape(snapshot(dir.root), oldSet, whole);
        }
        EXPECT_GT(n, 16 * 4) << "a maximum save makes more file calls than that";
        EXPECT_GT(seenOld, 0);
        EXPECT_GT(seenNew, 0);
        EXPECT_GT(journalOnDisk, 0) << "the walk never lost the power in the renames";
    }
}

}  // namespace
}  // namespace tavik
