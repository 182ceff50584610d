#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sjis.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetFileFaults();
    }
    void TearDown() override {
        resetFileFaults();
    }
    void put(const std::string& name, const std::string& contents) {
        std::ofstream(dir + name, std::ios::binary) << contents;
    }
    std::string get(const std::string& name) {
        std::string c, e;
        EXPECT_TRUE(readWholeFile(dir + name, c, e)) << e;
        return c;
    }
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
    test::ScratchDir scratch{"files"};
    const std::string dir = scratch.prefix();
};

TEST_F(FilesTest, NamesAreFoundWhateverTheirCase) {
    put("mini.td", "x");
    fs::create_directory(dir + "Data");
    put("Data/OLD.JG1", "y");
    EXPECT_EQ(findPathNoCase(dir + "MINI.TD"), dir + "mini.td");
    EXPECT_EQ(findPathNoCase(dir + "data\\old.jg1"), dir + "Data/OLD.JG1");
    EXPECT_TRUE(fileExistsNoCase(dir + "Mini.Td"));
    EXPECT_FALSE(fileExistsNoCase(dir + "Data"));  // a directory is not a file
    EXPECT_EQ(findPathNoCase(dir + "none.td"), "");
    EXPECT_EQ(pathForWriting(dir + "MINI.TD"), dir + "mini.td");
    EXPECT_EQ(pathForWriting(dir + "DATA/NEW.JK"), dir + "Data/NEW.JK");
    EXPECT_EQ(nativePath("a\\b\\c.td"), "a/b/c.td");
    // "表" ends in the byte "\": it is not a separator.
    std::string kanji = sjis(u8"表\\x");
    EXPECT_EQ(nativePath(kanji), sjis(u8"表/x"));
}

TEST_F(FilesTest, ShiftJisNamesMeetUtf8OnDisk) {
    put("縦断.td", "z");  // the file system holds UTF-8
    std::string name = sjis(u8"縦断.td");
    EXPECT_TRUE(fileExistsNoCase(dir + name));
    bool listed = false;
    for (const std::string& n : listDirectory(dir)) listed |= n == name;
    EXPECT_TRUE(listed);
}

TEST_F(FilesTest, AtomicReplaceKeepsTheSpellingOnDisk) {
    put("mini.td", "old");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(dir + "MINI.TD", "new", error)) << error;
    EXPECT_EQ(get("mini.td"), "new");
    EXPECT_EQ(entries(), 1u);  // no second copy, no temporary left
}

// A rebuilt file (the preview) is replaced whole in the same way, only not
// flushed first; a failed write leaves the old one (rule C11).
TEST_F(FilesTest, RebuiltFilesAreReplacedWhole) {
    put("plan.png", "old");
    std::string error;
    ASSERT_TRUE(replaceRebuiltFile(dir + "PLAN.PNG", "new", error)) << error;
    EXPECT_EQ(get("plan.png"), "new");
    EXPECT_EQ(entries(), 1u);
    resetFileFaults();
    fileFaults().failWriteAt = 1;
    EXPECT_FALSE(replaceRebuiltFile(dir + "plan.png", "newer", error));
    EXPECT_EQ(get("plan.png"), "new");
    EXPECT_EQ(entries(), 1u);
}

// Rules C1 and C7 of the set commit.
TEST_F(FilesTest, FailedWritesAndRenamesLeaveTheOldSet) {
    put("a.td", "A0");
    put("a.JG1", "G0");
    for (int kind = 0; kind < 2; ++kind) {
        for (int n = 1; n <= 3; ++n) {
            resetFileFaults();
            (kind == 0 ? fileFaults().failWriteAt : fileFaults().failRenameAt) = n;
            AtomicFileSet set;
            set.add(dir + "a.td", "A1");
            set.add(dir + "a.JG1", "G1");
            set.add(dir + "a.JK", "K1");  // a new member
            std::string error;
            EXPECT_FALSE(set.commit(error)) << kind << " " << n;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(get("a.td"), "A0");
            EXPECT_EQ(get("a.JG1"), "G0");
            EXPECT_FALSE(fileExistsNoCase(dir + "a.JK"));
            EXPECT_EQ(entries(), 2u) << "temporary files left behind";
        }
    }
    resetFileFaults();
    AtomicFileSet set;
    set.add(dir + "a.td", "A1");
    std::string error;
    EXPECT_TRUE(set.commit(error)) << error;
    EXPECT_EQ(get("a.td"), "A1");
}

// Rule C13: a commit's own check runs while it holds its directory's turn
// (no other commit can take it meanwhile) and, when it refuses, the set is
// as it was, its reason the commit's.
TEST_F(FilesTest, ACommitsOwnCheckRunsInItsTurnAndARefusalWritesNothing) {
    put("a.td", "A0");
    for (bool accept : {false, true}) {
        AtomicFileSet set;
        set.add(dir + "a.td", "A1");
        set.add(dir + "a.JK", "K1");
        set.journal = journalPathFor(dir + "a.td");
        bool turnHeld = false;
        set.beforeWriting = [&](std::string& why) {
            const int other = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            turnHeld = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (other >= 0) ::close(other);
            why = "changed meanwhile";
            return accept;
        };
        std::string error;
        EXPECT_EQ(set.commit(error), accept) << error;
        EXPECT_TRUE(turnHeld);
        if (accept) {
            EXPECT_EQ(get("a.td"), "A1");
            EXPECT_EQ(get("a.JK"), "K1");
        } else {
            EXPECT_EQ(error, "changed meanwhile");
            EXPECT_EQ(get("a.td"), "A0");
            EXPECT_EQ(entries(), 1u) << "nothing written beside it";
        }
    }
}

TEST_F(FilesTest, ReadFaultAndMissingFile) {
    put("w.mem", "data");
    fileFaults().failReadAt = 1;
    std::string c, e;
    EXPECT_FALSE(readWholeFile(dir + "w.mem", c, e));
    EXPECT_FALSE(e.empty());
    EXPECT_TRUE(readWholeFile(dir + "w.mem", c, e));
    EXPECT_EQ(c, "data");
    EXPECT_FALSE(readWholeFile(dir + "missing", c, e));
}

}  // namespace
}  // namespace tavik
