#include "shell/work_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/sjis.h"
#include "shell_test_support.h"
#include "support/locale_scope.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::ScratchDirectory;
using test::TavikVariable;

const fs::path kData = fs::path(TAVIK_TEST_DATA) / "shell";

TEST(WorkFile, ReadsTheSettingsFromTheHomeFoundByWakuMem) {
    ScratchDirectory scratch;  // holds no WAKU.MEM itself
    TavikVariable tavik("/nonexistent;" + (kData / "home").string());
    WorkSettings w;
    std::string message;
    ASSERT_TRUE(readWorkSettings(w, message)) << message;
    EXPECT_EQ(w.homeDirectory, (kData / "home").string() + "/");
    EXPECT_EQ(w.dataDirectory, "data\\");
    EXPECT_EQ(w.workFileName, "temp_fil.tmp");  // the stored line is empty
    EXPECT_EQ(w.plotterDevice, "/dev/ttyS0:19200");
    // Pen lines: "PEN1 12", "PEN2   3", "PEN003 5" (a long label spoils the
    // value), "PEN4" (no number), "PEN5 2.5", "PEN6 -4", "PEN7 99", a
    // five-byte label in kana, "PEN9 7".
    const int expected[10] = {0, 12, 3, 3, 0, 2, 0, 15, 6, 7};
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(w.penColourTable[i], expected[i]) << "pen " << i;
}

TEST(WorkFile, PenColourOfLine) {
    EXPECT_EQ(penColourOfLine("ABCDE12"), 12);
    EXPECT_EQ(penColourOfLine("ABCDE"), 0);
    EXPECT_EQ(penColourOfLine("ABCDEx3"), 0);
    EXPECT_EQ(penColourOfLine("ABCDE 3.5"), 4);
}

TEST(WorkFile, StartUpFailuresGiveTheirMessages) {
    ScratchDirectory scratch;
    WorkSettings w;
    std::string message;
    {
        TavikVariable tavik(scratch.root.string());
        EXPECT_FALSE(readWorkSettings(w, message));
        EXPECT_EQ(message, sjis(u8"  waku.mem ファイルが見つかりません"));
    }
    test::writeFile(scratch.root / "waku.mem", " 0\r\n");
    EXPECT_FALSE(readWorkSettings(w, message));
    EXPECT_EQ(message, sjis(u8"work.mem  ファイルが見つかりません。"));
    // Too short a work file: named with the missing line.
    TavikVariable tavik((kData / "short").string());
    fs::remove(scratch.root / "waku.mem");
    EXPECT_FALSE(readWorkSettings(w, message));
    EXPECT_NE(message.find(sjis(u8"work.mem 7行目がありません")), std::string::npos) << toUtf8(message);
}

TEST(WorkFile, CurrentDirectoryHomeIsEmpty) {
    ScratchDirectory scratch;
    fs::copy_file(kData / "home" / "WAKU.MEM", "WAKU.MEM");
    fs::copy_file(kData / "home" / "work.mem", "WORK.MEM");  // any case
    TavikVariable tavik((kData / "short").string());
    WorkSettings w;
    std::string message;
    ASSERT_TRUE(readWorkSettings(w, message)) << message;
    EXPECT_EQ(w.homeDirectory, "");
    EXPECT_EQ(w.plotterDevice, "/dev/ttyS0:19200");
}

TEST(WorkFile, RewriteReplacesTheFirstThreeLinesAndKeepsTheRest) {
    ScratchDirectory scratch;
    fs::create_directory("h");
    fs::copy_file(kData / "work14.mem", "h/Work.Mem");
    WorkSettings w;
    w.homeDirectory = "h/";
    w.dataDirectory = "D:\\";
    w.workFileName = "plot.tmp";
    w.plotterDevice = "/dev/ttyUSB1";
    std::string message;
    ASSERT_TRUE(rewriteWorkFile(w, message)) << message;
    EXPECT_EQ(test::readFile("h/Work.Mem"),
              "D:\\\r\nplot.tmp\r\n/dev/ttyUSB1\r\n"
              "PEN1 1\r\nPEN2 2\r\nPEN3 3\r\nPEN4 4\r\nPEN5 5\r\nPEN6 6\r\nPEN7 7\r\nPEN8 8\r\nPEN9 9\r\n"
              "extra line 13\r\n  extra line 14  \r\n");
    EXPECT_FALSE(fs::exists("h/work.mem"));  // no second copy under another spelling
}

TEST(WorkFile, FailedRewriteLeavesTheOldFile) {
    test::LocaleScope inLocale("ja_JP.UTF-8");  // the message wholly Japanese, the system's reason too
    ScratchDirectory scratch;
    fs::copy_file(kData / "work14.mem", "work.mem");
    const std::string before = test::readFile("work.mem");
    WorkSettings w;
    w.dataDirectory = "new\\";
    resetFileFaults();
    fileFaults().failWriteAt = 1;
    std::string message;
    EXPECT_FALSE(rewriteWorkFile(w, message));
    resetFileFaults();
    EXPECT_EQ(toUtf8(message), "work.mem に書き込めません: 入力/出力エラーです (work.mem は元のままです)");
    EXPECT_EQ(test::readFile("work.mem"), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(".")) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace tavik
