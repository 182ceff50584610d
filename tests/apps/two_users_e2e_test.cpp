// Two real users of one group folder (umask 022) on one project: the lock
// one takes holds for the other, in the editor and in tavcsv, and a lock
// file the first left behind does not keep the second out. Made with
// useradd and groupadd and run with setpriv, so only as root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "apps/tavik_copy.h"

namespace fs = std::filesystem;

namespace {

using namespace tavik::e2e;

const std::string kTavcsv = std::string(TAVIK_BINARY_DIR) + "/bin/tavcsv";

// A group and two users in it, made for the test and removed after it.
struct GroupOfTwo {
    std::string group = "tvkg" + std::to_string(::getpid());
    std::string first = "tvka" + std::to_string(::getpid());
    std::string second = "tvkb" + std::to_string(::getpid());
    bool made = false;
    GroupOfTwo() {
        std::string out;
        made = run("groupadd " + group + " && useradd -M -N -g " + group + " " + first + " && useradd -M -N -g " +
                       group + " " + second + " 2>&1",
                   out) == 0;
    }
    ~GroupOfTwo() {
        std::string out;
        run("userdel " + first + "; userdel " + second + "; groupdel " + group + " 2>&1", out);
    }
    // Makes the project's data directory the group's folder: the group's,
    // group-writable with its group kept by new files; the project's files
    // writable by the group. The exit status of the commands.
    int share(const SampleProject& project, std::string& out) const {
        return run("chmod 755 " + shellQuoted(project.root) + " && chmod -R a+rX " + shellQuoted(project.home) +
                       " && chgrp -R " + group + " " + shellQuoted(project.data) + " && chmod 2775 " +
                       shellQuoted(project.data) + " && chmod 664 " + shellQuoted(project.data) + "/* 2>&1",
                   out);
    }
    // The words that run a program as `user` with umask 022.
    std::string as(const std::string& user) const {
        return "env USER=" + user + " setpriv --reuid=" + user + " --regid=" + group +
               " --init-groups -- sh -c 'umask 022; exec \"$0\" \"$@\"' ";
    }
};

}  // namespace

TEST(TwoUsersEndToEnd, TheLockOfOneUserHoldsForTheOther) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make two users (useradd, setpriv)";
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    GroupOfTwo users;
    ASSERT_TRUE(users.made);
    SampleProject project("two-users");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    std::string out;
    ASSERT_EQ(users.share(project, out), 0) << out;
    const fs::path lockFile = data / ".SAMPLE.td.lock";
    ASSERT_EQ(run("cd " + shellQuoted(data) + " && " + users.as(users.first) + shellQuoted(kTavcsv) +
                      " export SAMPLE 2>&1",
                  out),
              0)
        << out;
    {
        Copy a("userA", root, home, users.as(users.first));
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        ASSERT_TRUE(waitForFile(lockFile));
        const std::string td = readFile(data / "SAMPLE.td");

        // The second user's import is refused, naming the first.
        EXPECT_EQ(run("cd " + shellQuoted(data) + " && " + users.as(users.second) + shellQuoted(kTavcsv) +
                          " import SAMPLE SAMPLE.csv 2>&1 >/dev/null",
                      out),
                  1)
            << out;
        EXPECT_NE(out.find("SAMPLE " + std::string(reinterpret_cast<const char*>(u8"は ")) + users.first + " ("),
                  std::string::npos)
            << out;
        EXPECT_EQ(readFile(data / "SAMPLE.td"), td);

        // The second user's editor is told who has it.
        Copy b("userB", root, home, users.as(users.second));
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"から編集中です。")) << b.t.screen();
        EXPECT_NE(b.t.screen().find(users.first + " ("), std::string::npos) << b.t.screen();
        b.t.keys("n");
        b.end();

        a.leaveWithoutSaving();
        a.end();
    }
    EXPECT_FALSE(fs::exists(lockFile));

    // A lock file the first user left (0644, as a umask of 022 makes it):
    // the second takes the lock all the same, and gives it up at its end.
    ASSERT_EQ(run(users.as(users.first) + "touch " + shellQuoted(lockFile) + " && chmod 644 " +
                      shellQuoted(lockFile) + " 2>&1",
                  out),
              0)
        << out;
    EXPECT_EQ(run("cd " + shellQuoted(data) + " && " + users.as(users.second) + shellQuoted(kTavcsv) +
                      " import SAMPLE SAMPLE.csv 2>&1 >/dev/null",
                  out),
              0)
        << out;
    EXPECT_FALSE(fs::exists(lockFile));
}

// Edits the first user left at a hang-up, offered to the second at the next
// open: the offer says whose they are, before n would throw them away, and y
// takes them over.
TEST(TwoUsersEndToEnd, AnotherUsersUnsavedEditsAreOfferedAsTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make two users (useradd, setpriv)";
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    GroupOfTwo users;
    ASSERT_TRUE(users.made);
    SampleProject project("two-users-recovery");
    const fs::path &root = project.root, &home = project.home, &data = project.data;
    std::string out;
    ASSERT_EQ(users.share(project, out), 0) << out;
    const fs::path recovery = data / ".SAMPLE.td.recover";
    {
        Copy a("userA", root, home, users.as(users.first));
        a.openSample();
        ASSERT_TRUE(a.t.waitFor(u8"縦断図作成data  :SAMPLE")) << a.t.screen();
        a.setScale("250");
        a.t.keys("Down");
        a.hangUp(data);  // the first user's terminal goes
    }
    {
        Copy b("userB", root, home, users.as(users.second));
        b.openSample();
        ASSERT_TRUE(b.t.waitFor(u8"保存されていない修正が残っています")) << b.t.screen();
        EXPECT_TRUE(b.t.waitFor(reinterpret_cast<const char*>(u8"これは ") + users.first +
                                reinterpret_cast<const char*>(u8" の修正です。n で捨てると失われます。")))
            << b.t.screen();
        b.t.keys("y");
        ASSERT_TRUE(b.t.waitFor("   250.000")) << b.t.screen();
        b.save();
        b.end();
    }
    EXPECT_EQ(scaleLine(readFile(data / "SAMPLE.td")), "    250.000    500.000      7.000");
    EXPECT_FALSE(fs::exists(recovery));
}

// A symbolic link planted at the lock's name is never followed: the editor
// says the lock cannot be had, and the file it points to stays as it was.
TEST(TwoUsersEndToEnd, ALinkAtTheLocksNameIsNotFollowed) {
    SampleProject project("lock-link");
    const fs::path &data = project.data;
    writeFile(project.root / "victim", "keep me\n");
    fs::create_symlink(project.root / "victim", data / ".SAMPLE.td.lock");
    std::string out;
    EXPECT_EQ(run("cd " + shellQuoted(data) + " && " + shellQuoted(kTavcsv) + " export SAMPLE && " +
                      shellQuoted(kTavcsv) + " import SAMPLE SAMPLE.csv 2>&1 >/dev/null",
                  out),
              1)
        << out;
    EXPECT_NE(out.find(".SAMPLE.td.lock"), std::string::npos) << out;
    EXPECT_EQ(readFile(project.root / "victim"), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(data / ".SAMPLE.td.lock"));
}
