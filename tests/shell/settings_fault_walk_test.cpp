// The two settings files the program rewrites in the home directory, work.mem
// (f1 on the start-up screen) and waku.mem (the frame asked from the
// plotter): a rewrite that fails at any of its reads, writes or renames is
// reported and leaves the home directory byte for byte as it was; a good one
// changes only its own file, under the spelling found on disk.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/files.h"
#include "plot/plot_channels.h"
#include "shell/work_file.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::FileMap;
using test::snapshot;

struct Rewrite {
    const char* name;
    std::function<bool(const std::string& home, std::string& message)> run;
    std::string file;      // as spelled on disk
    std::string expected;  // its bytes after a good rewrite
    int reads, writes, renames;
};

TEST(SettingsFaultWalk, EveryReadWriteAndRenameOfARewriteFailsCleanly) {
    test::ScratchDirectory scratch;
    const fs::path home = scratch.root / "home";
    fs::create_directory(home);
    const std::string work14 = test::readFile(fs::path(TAVIK_TEST_DATA) / "shell" / "work14.mem");
    ASSERT_FALSE(work14.empty());
    const FileMap before = {
        {"WAKU.MEM", " 170 " + std::string(9, ' ') + " 602 " + std::string(9, ' ') + " 15370 " +
                         std::string(7, ' ') + " 10602 \r\n"},
        {"Work.Mem", work14},
    };

    const std::vector<Rewrite> rewrites = {
        {"work.mem",
         [](const std::string& h, std::string& message) {
             WorkSettings w;
             w.homeDirectory = h;
             w.dataDirectory = "D:\\";
             w.workFileName = "plot.tmp";
             w.plotterDevice = "/dev/ttyUSB1";
             return rewriteWorkFile(w, message);
         },
         "Work.Mem",
         "D:\\\r\nplot.tmp\r\n/dev/ttyUSB1\r\n"
         "PEN1 1\r\nPEN2 2\r\nPEN3 3\r\nPEN4 4\r\nPEN5 5\r\nPEN6 6\r\nPEN7 7\r\nPEN8 8\r\nPEN9 9\r\n"
         "extra line 13\r\n  extra line 14  \r\n",
         1, 1, 1},
        {"waku.mem",
         [](const std::string& h, std::string& message) {
             return writeFrameFile(h, PlotFrame{430, 200, 10430, 7400}, message);
         },
         "WAKU.MEM",
         // Each value a blank, its digits and a blank; the first three padded
         // to 14-character zones.
         " 430 " + std::string(9, ' ') + " 200 " + std::string(9, ' ') + " 10430 " + std::string(7, ' ') +
             " 7400 \r\n",
         0, 1, 1},
    };

    for (const Rewrite& r : rewrites) {
        for (const char* kind : {"read", "write", "rename"}) {
            const std::string k = kind;
            const int count = k == "read" ? r.reads : k == "write" ? r.writes : r.renames;
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(std::string(r.name) + ", failing " + kind + " " + std::to_string(n));
                for (const auto& [name, bytes] : before) test::writeFile(home / name, bytes);
                resetFileFaults();
                (k == "read" ? fileFaults().failReadAt : k == "write" ? fileFaults().failWriteAt
                                                                       : fileFaults().failRenameAt) = n;
                std::string message;
                const bool ok = r.run(home.string() + "/", message);
                resetFileFaults();
                EXPECT_FALSE(ok);
                EXPECT_NE(message.find(r.file), std::string::npos) << message;
                EXPECT_EQ(snapshot(home), before);
            }
        }

        SCOPED_TRACE(r.name);
        for (const auto& [name, bytes] : before) test::writeFile(home / name, bytes);
        resetFileFaults();
        std::string message;
        ASSERT_TRUE(r.run(home.string() + "/", message)) << message;
        EXPECT_EQ(fileFaults().reads, r.reads);
        EXPECT_EQ(fileFaults().writes, r.writes);
        EXPECT_EQ(fileFaults().renames, r.renames);
        FileMap expected = before;
        expected[r.file] = r.expected;
        EXPECT_EQ(snapshot(home), expected);
    }
}

}  // namespace
}  // namespace tavik
