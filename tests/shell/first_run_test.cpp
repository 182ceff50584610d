// Making a home directory from the installed defaults, and the per-user
// home at the very end of the home search.
#include "shell/first_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sjis.h"
#include "shell/shell_test_support.h"
#include "support/default_home.h"
#include "support/file_bytes.h"
#include "shell/work_file.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::u8s;
using test::ScratchDirectory;
using test::TavikVariable;

// The installed defaults are taken straight from the source tree, so these tests run on the files
// that are packaged.
const fs::path kDefaults = fs::path(TAVIK_SOURCE_DIR) / "packaging" / "home";
const fs::path kData = fs::path(TAVIK_TEST_DATA) / "shell";

const std::string& kWaku = test::kDefaultWaku;
const std::string& kWork = test::kDefaultWork;
const std::string& kSorvak = test::kDefaultSorvak;

TEST(FirstRun, CreatesTheHomeFromTheDefaultsAndNeverOverwrites) {
    ScratchDirectory scratch;
    // Neither "conf" nor "tavik" has been made yet, so success also shows that the missing parent
    // directory is created.
    const std::string dir = (scratch.root / "conf" / "tavik").string();
    HomeCreation r = createHomeDirectory(kDefaults.string(), dir);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.created.size(), 3u);
    EXPECT_TRUE(r.kept.empty());
    EXPECT_EQ(test::readFile(fs::path(dir) / "waku.mem"), kWaku);
    EXPECT_EQ(test::readFile(fs::path(dir) / "work.mem"), kWork);
    EXPECT_EQ(test::readFile(fs::path(dir) / "sorvak.ini"), kSorvak);

    // Again, after the user changed a file and renamed another to upper case.
    test::writeFile(fs::path(dir) / "work.mem", "mine\r\n");
    // WAKU.MEM has to count as the existing waku.mem. If the lookup minded case, a second,
    // lower-case copy would appear beside it.
    fs::rename(fs::path(dir) / "waku.mem", fs::path(dir) / "WAKU.MEM");
    fs::remove(fs::path(dir) / "sorvak.ini");
    // The first call had no trailing slash and this one has; the created path must still hold a
    // single slash before the file name.
    r = createHomeDirectory(kDefaults.string(), dir + "/");
    ASSERT_TRUE(r.ok) << r.error;
    // Of the three defaults only sorvak.ini is gone, so one file is created and two are kept.
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created[0], dir + "/sorvak.ini");
    EXPECT_EQ(r.kept.size(), 2u);
    EXPECT_EQ(test::readFile(fs::path(dir) / "work.mem"), "mine\r\n");
    EXPECT_EQ(test::readFile(fs::path(dir) / "WAKU.MEM"), kWaku);
    EXPECT_FALSE(fs::exists(fs::path(dir) / "waku.mem"));
    EXPECT_EQ(test::readFile(fs::path(dir) / "sorvak.ini"), kSorvak);
}

TEST(FirstRun, FailuresAreOneLine) {
    ScratchDirectory scratch;
    // A plain file stands where the parent directory would be, so the directory cannot be made
    // whatever the user's permissions are.
    test::writeFile(scratch.root / "plain", "x");
    HomeCreation r = createHomeDirectory(kDefaults.string(), (scratch.root / "plain" / "tavik").string());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("plain/tavik"), std::string::npos) << r.error;
    // This time the source is missing: nothing may be listed as created, and the error must not
    // contain a line break.
    r = createHomeDirectory((scratch.root / "nodefaults").string(), (scratch.root / "h").string());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.created.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

// The same per-user home is offered in each successful read, and the blocks differ in what else
// can be found. It may be used only in the first, where neither TAVIK nor the current directory
// leads to a home.
TEST(FirstRun, ThePerUserHomeComesOnlyAfterTheWholeSearch) {
    ScratchDirectory scratch;
    const std::string user = (scratch.root / "user").string();
    ASSERT_TRUE(createHomeDirectory(kDefaults.string(), user).ok);
    WorkSettings w;
    std::string message;
    {
        // Nothing along TAVIK: the per-user home, and its defaults read back.
        TavikVariable tavik("/nonexistent");
        ASSERT_TRUE(readWorkSettings(w, message, user)) << toUtf8(message);
        // The home comes back with a slash added, although it was passed without one.
        EXPECT_EQ(w.homeDirectory, user + "/");
        EXPECT_EQ(w.dataDirectory, "");
        EXPECT_EQ(w.workFileName, "temp_fil.tmp");
        EXPECT_EQ(w.plotterDevice, "/dev/ttyUSB0");
        // Slot 0 only shifts the list so that pen i stands at expected[i]; the loop starts at 1.
        const int expected[10] = {0, 7, 2, 4, 1, 6, 5, 3, 10, 12};
        for (int i = 1; i <= 9; ++i) EXPECT_EQ(w.penColourTable[i], expected[i]) << "pen " << i;
        // Without a per-user home, the failure of today.
        EXPECT_FALSE(readWorkSettings(w, message, (scratch.root / "none").string()));
        EXPECT_EQ(message, noHomeMessage());
        EXPECT_EQ(message, sjis(u8"  waku.mem ファイルが見つかりません"));
    }
    {
        // A home along TAVIK wins over the per-user one.
        TavikVariable tavik("/nonexistent;" + (kData / "home").string());
        // TAVIK holds a list separated by semicolons. Its first entry does not exist, so the
        // search has to go on to the second.
        ASSERT_TRUE(readWorkSettings(w, message, user)) << toUtf8(message);
        EXPECT_EQ(w.homeDirectory, (kData / "home").string() + "/");
    }
    {
        // And so does a WAKU.MEM in the current directory.
        TavikVariable tavik("/nonexistent");
        // The copies stay in the current directory, so this block has to come last: the first one
        // relies on finding no WAKU.MEM there.
        fs::copy_file(kData / "home" / "WAKU.MEM", "WAKU.MEM");
        fs::copy_file(kData / "home" / "work.mem", "work.mem");
        ASSERT_TRUE(readWorkSettings(w, message, user)) << toUtf8(message);
        // A home in the current directory is the empty string, with no slash added.
        EXPECT_EQ(w.homeDirectory, "");
    }
}

TEST(FirstRun, TheHintNamesInitAndTheNoticeFitsTheMessageRow) {
    // In the screen's language, as the line before it.
    EXPECT_EQ(toUtf8(initHintLine("/home/u/.config/tavik")),
              u8s(u8"  tavik --init で /home/u/.config/tavik/ に既定値のホームディレクトリを作れます"));
    // Without a directory to name, the hint shows the placeholder DIR.
    EXPECT_NE(initHintLine("").find("tavik --init DIR"), std::string::npos);
    // The width is measured in screen columns, and the notice may take at most 65 of the 80.
    EXPECT_LE(displayWidth(createdHomeNotice()), 80u - 15u);
}

}  // namespace
}  // namespace tavik
