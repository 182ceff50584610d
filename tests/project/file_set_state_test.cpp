// The editing lock between copies of the program, and the save-time check
// that the files on disk are still the ones this copy loaded.
#include "project/file_set_state.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::fixture;

using Scratch = test::ScratchDir;

TEST(ProjectLock, ASecondTakerIsToldWhoHoldsItUntilItIsReleased) {
    Scratch dir;
    FileLock first, second;
    LockHolder other;
    std::string error;
    ASSERT_EQ(lockProject(first, dir.prefix(), "ROAD", other, error), LockResult::Taken) << error;
    EXPECT_TRUE(fs::exists(dir.root / ".ROAD.td.lock"));
    // Another open of the lock file (as another process would have) is refused.
    ASSERT_EQ(lockProject(second, dir.prefix(), "ROAD", other, error), LockResult::HeldByOther);
    EXPECT_EQ(other.pid, static_cast<long>(::getpid()));
    EXPECT_EQ(other.user, thisProcessAsHolder().user);
    EXPECT_EQ(other.since.size(), 16u);  // "YYYY-MM-DD HH:MM"
    const std::string told = projectInUseMessage("ROAD", other);
    EXPECT_NE(told.find("ROAD " + sjis(u8"は ") + other.user + " ("), std::string::npos) << toUtf8(told);
    EXPECT_NE(told.find(other.since + sjis(u8" から編集中です。")), std::string::npos) << toUtf8(told);
    EXPECT_FALSE(second.held());

    // A lock of another project, or of the same in the file's own spelling, is separate / the same.
    std::ofstream(dir.root / "road.td") << "x";
    FileLock lower;
    EXPECT_EQ(lockProject(lower, dir.prefix(), "ROAD", other, error), LockResult::Taken)
        << "the lock follows the main file's spelling on disk";
    releaseFileLock(lower);

    releaseFileLock(first);
    EXPECT_FALSE(fs::exists(dir.root / ".ROAD.td.lock"));
    fs::remove(dir.root / "road.td");
    EXPECT_EQ(lockProject(second, dir.prefix(), "ROAD", other, error), LockResult::Taken) << error;

    // A holder's note from a hostile file is shown only as printable text.
    releaseFileLock(second);
    FileLock held;
    ASSERT_EQ(lockProject(held, dir.prefix(), "X", other, error), LockResult::Taken);
    std::ofstream(dir.root / ".X.td.lock", std::ios::binary) << "a\x1b[2Jb\tho\x07st\t12\t\x9b" "1m\n";
    FileLock again;
    ASSERT_EQ(lockProject(again, dir.prefix(), "X", other, error), LockResult::HeldByOther);
    EXPECT_EQ(other.user, "a?[2Jb");
    EXPECT_EQ(other.host, "ho?st");
    EXPECT_EQ(other.pid, 12);
    EXPECT_EQ(other.since, "?1m");

    // No lock to be had in a directory that cannot be written: not "held".
    fs::create_directory(dir.root / "ro");
    fs::permissions(dir.root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((dir.root / "ro").c_str(), W_OK) != 0) {
        FileLock none;
        EXPECT_EQ(lockProject(none, dir.prefix() + "ro/", "R", other, error), LockResult::Unavailable);
    }
    fs::permissions(dir.root / "ro", fs::perms::owner_all);
}

ProfileProject loaded(const std::string& directory) {
    ProfileProject p;
    resetForStartup(p);
    p.dataDirectory = directory;
    p.currentFileName = "round";
    HeadlessConsole backend;
    Console console(backend);
    std::string message;
    EXPECT_TRUE(loadProject(p, console, message)) << toUtf8(message);
    normaliseAfterLoad(p);
    return p;
}

TEST(SaveCheck, MembersChangedOnDiskSinceTheLoadAreNamed) {
    Scratch dir;
    for (const char* f : {"round.td", "round.JG1", "round.JG2", "round.JK"}) test::writeBytes(dir.root / f, fixture(f));
    ProfileProject p = loaded(dir.prefix());
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{});

    // The same bytes written again (another copy's save of a member it did
    // not change, a new modification time) are no change: overwriting them
    // loses nothing.
    test::writeBytes(dir.root / "round.JG1", fixture("round.JG1"));
    struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.root / "round.JG1").c_str(), later, 0), 0);
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{});

    // Other bytes of the same size under the old time are a change; so are a
    // removed member and a member the save would write that someone else made.
    struct stat st {};
    ASSERT_EQ(::stat((dir.root / "round.JG2").c_str(), &st), 0);
    std::string jg2 = fixture("round.JG2");
    jg2[jg2.find('1')] = '2';
    test::writeBytes(dir.root / "round.JG2", jg2);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.root / "round.JG2").c_str(), times, 0), 0);
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{"round.JG2"});

    fs::remove(dir.root / "round.JK");
    test::writeBytes(dir.root / "round.td", fixture("round.td") + "\r\n");
    EXPECT_EQ(membersChangedSinceLoad(p), (std::vector<std::string>{"round.td", "round.JG2", "round.JK"}));

    // After this copy's own save the set is its own again.
    std::string message;
    ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
    rememberSavedFiles(p);
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{});

    // A save under another name is not a save over what was loaded.
    test::writeBytes(dir.root / "round.td", "changed");
    ProfileProject other = p;
    other.currentFileName = "elsewhere";
    EXPECT_EQ(membersChangedSinceLoad(other), std::vector<std::string>{});
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{"round.td"});
}

}  // namespace
}  // namespace tavik
