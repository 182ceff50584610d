// The recovery set: where it is kept (beside the project, else the user's
// state directory), what it records of the set its edits were made on, and
// how a damaged or an older one is read.
#include "project/recovery_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/locked_update.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using Scratch = test::ScratchDir;

// XDG_STATE_HOME set for the test's time, as it was afterwards.
struct StateHome {
    std::string was;
    bool had = false;
    explicit StateHome(const std::string& dir) {
        if (const char* v = ::getenv("XDG_STATE_HOME")) {
            was = v;
            had = true;
        }
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    }
    ~StateHome() {
        if (had) {
            ::setenv("XDG_STATE_HOME", was.c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
    }
};

// The fixture set on disk in `dir`, loaded, with the datum level edited.
ProfileProject editedOnDisk(const Scratch& dir) {
    for (const char* f : {"round.td", "round.JG1", "round.JG2", "round.JK"}) test::writeBytes(dir.root / "data" / f, fixture(f));
    ProfileProject p;
    std::string message;
    EXPECT_TRUE(loadProjectQuietly(p, dir.prefix() + "data/round.td", message)) << toUtf8(message);
    p.datumLevel() = 12.5f;
    return p;
}

class RecoverySetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.root / "data");
        resetFileFaults();
    }
    void TearDown() override { resetFileFaults(); }
    Scratch dir;
    StateHome state{dir.prefix() + "state"};
    std::string data = dir.prefix() + "data/";
};

TEST_F(RecoverySetTest, KeptBesideTheProjectWithTheStateOfItsFiles) {
    ProfileProject p = editedOnDisk(dir);
    std::string message;
    ASSERT_TRUE(writeRecoverySet(p, message)) << toUtf8(message);
    EXPECT_TRUE(fs::exists(dir.root / "data" / ".round.td.recover"));
    RecoverySet set;
    std::string damage;
    ASSERT_EQ(findRecoverySet(data, "round", set, damage), RecoveryFound::Whole) << toUtf8(damage);
    EXPECT_TRUE(set.hasBase);
    EXPECT_EQ(changesSinceRecoverySet(set, data, "round"), std::vector<LaterChange>{});

    // A later change of one member (another program's save) is named with
    // its time; the others are not.
    test::writeBytes(dir.root / "data" / "round.JG2", fixture("round.JG2") + " 1 2\r\n");
    const std::vector<LaterChange> later = changesSinceRecoverySet(set, data, "round");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name, "round.JG2");
    EXPECT_EQ(later[0].when.size(), 19u) << later[0].when;  // YYYY-MM-DD HH:MM:SS
    fs::remove(dir.root / "data" / "round.JK");
    ASSERT_EQ(changesSinceRecoverySet(set, data, "round").size(), 2u);
    EXPECT_EQ(changesSinceRecoverySet(set, data, "round")[1].when, "");  // removed
}

// Beside the project it cannot be written (the write fails as on a full
// disk): it goes to the state directory and is found there.
TEST_F(RecoverySetTest, ADiskThatTakesNothingSendsItToTheStateDirectory) {
    ProfileProject p = editedOnDisk(dir);
    fileFaults().failWriteAt = 1;
    std::string message;
    ASSERT_TRUE(writeRecoverySet(p, message)) << toUtf8(message);
    resetFileFaults();
    EXPECT_FALSE(fs::exists(dir.root / "data" / ".round.td.recover"));
    const std::string kept = stateRecoveryPath(data, "round");
    ASSERT_EQ(kept.rfind(dir.prefix() + "state/tavik/round.td.", 0), 0u) << kept;
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::status(dir.root / "state" / "tavik").permissions() & fs::perms::all, fs::perms::owner_all);
    RecoverySet set;
    std::string damage;
    ASSERT_EQ(findRecoverySet(data, "round", set, damage), RecoveryFound::Whole) << toUtf8(damage);
    EXPECT_EQ(set.path, kept);
    // Another project of the same name elsewhere has a recovery set of its own.
    fs::create_directories(dir.root / "other");
    EXPECT_NE(stateRecoveryPath(dir.prefix() + "other/", "round"), kept);
    EXPECT_EQ(findRecoverySet(dir.prefix() + "other/", "round", set, damage), RecoveryFound::None);
    // Removed from there too once the project is saved.
    removeRecoverySet(data, "round");
    EXPECT_FALSE(fs::exists(kept));
}

// Nowhere to keep it: false, and the message names both places.
TEST_F(RecoverySetTest, KeptNowhereSaysWhyForBothPlaces) {
    ProfileProject p = editedOnDisk(dir);
    test::writeBytes(dir.root / "state", "a file where the state directory would be");
    fileFaults().failWriteAt = 1;
    std::string message;
    EXPECT_FALSE(writeRecoverySet(p, message));
    resetFileFaults();
    EXPECT_NE(message.find(".round.td.recover"), std::string::npos) << toUtf8(message);
    EXPECT_NE(message.find("state"), std::string::npos) << toUtf8(message);
    RecoverySet set;
    std::string damage;
    EXPECT_EQ(findRecoverySet(data, "round", set, damage), RecoveryFound::None);
}

// A damaged recovery set is reported as such (with what is wrong), never
// taken as none; one written before the record existed is read as before.
TEST_F(RecoverySetTest, DamagedSetsAreNamedAndOlderOnesStillRead) {
    ProfileProject p = editedOnDisk(dir);
    std::string message;
    ASSERT_TRUE(writeRecoverySet(p, message)) << toUtf8(message);
    const fs::path file = dir.root / "data" / ".round.td.recover";
    const std::string whole = test::readBytes(file);
    struct Case {
        const char* what;
        std::string bytes;
        const char8_t* damage;
    };
    for (const Case& c : {Case{"empty", "", u8"空です"},
                          Case{"cut", whole.substr(0, whole.size() / 2), u8"途中で切れているか、壊れています"},
                          Case{"no end", whole.substr(0, whole.size() - 4), u8"途中で切れているか、壊れています"},
                          Case{"garbage", "\x01\x02 not a recovery set\n", u8"途中で切れているか、壊れています"}}) {
        SCOPED_TRACE(c.what);
        test::writeBytes(file, c.bytes);
        RecoverySet set;
        std::string damage;
        EXPECT_EQ(findRecoverySet(data, "round", set, damage), RecoveryFound::Damaged);
        EXPECT_EQ(damage, sjis(c.damage));
        EXPECT_EQ(set.path, file.string());
    }
    // The older form: header 1, the time, the members.
    std::string older = "tavik recovery set 1\n2026-12-21 09:14:03\n.td " + std::to_string(fixture("round.td").size()) +
                        "\n" + fixture("round.td") + "\nend\n";
    test::writeBytes(file, older);
    RecoverySet set;
    std::string damage;
    ASSERT_EQ(findRecoverySet(data, "round", set, damage), RecoveryFound::Whole) << toUtf8(damage);
    EXPECT_FALSE(set.hasBase);
    EXPECT_EQ(set.writtenAt, "2026-12-21 09:14:03");
    EXPECT_EQ(set.files.mainFile, fixture("round.td"));
    test::writeBytes(dir.root / "data" / "round.td", fixture("round.td") + " ");
    EXPECT_EQ(changesSinceRecoverySet(set, data, "round"), std::vector<LaterChange>{});  // nothing to compare with
}

}  // namespace
}  // namespace tavik
