// The command-line pieces the three plot converters share, as units.
#include "common/command_args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/e2e_support.h"
#include "platform/plain_console.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

TEST(CommandArgs, TheOutputNameBesideTheInput) {
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"plot.hpl", ".dxf", "plot.dxf"},
        {"dir/PLOT.HPL", ".pdf", "dir/PLOT.pdf"},
        {"plot", ".jwc", "plot.jwc"},
        {"a.b/plot", ".dxf", "a.b/plot.dxf"},      // a "." in a directory is no extension
        {"v1.2.hpl", ".dxf", "v1.2.dxf"},          // only the last extension goes
        {".hidden", ".dxf", ".hidden.dxf"},        // a leading "." is part of the name
    };
    for (const Case& c : cases) EXPECT_EQ(withExtension(c.path, c.extension), c.result) << c.path;
}

TEST(CommandArgs, ThePlotFileIsFoundWhateverItsCase) {
    e2e::Scratch scratch("command-args");
    const std::string dir = scratch.root.string() + "/";
    std::ofstream(dir + "ROAD.HPL") << "IN;";
    std::ofstream(dir + "notes") << "x";
    EXPECT_EQ(findPlotFile(dir + "ROAD.HPL"), dir + "ROAD.HPL");
    EXPECT_EQ(findPlotFile(dir + "road.hpl"), dir + "ROAD.HPL");
    EXPECT_EQ(findPlotFile(dir + "road"), dir + "ROAD.HPL");  // ".hpl" added
    EXPECT_EQ(findPlotFile(dir + "notes"), dir + "notes");   // a file as named is taken
    EXPECT_EQ(findPlotFile(dir + "missing"), "");
    EXPECT_EQ(findPlotFile(dir + "road.hpl.hpl"), "");       // no second ".hpl"
    fs::create_directory(dir + "folder.hpl");
    EXPECT_EQ(findPlotFile(dir + "folder"), "");             // a directory is no plot
}

TEST(CommandArgs, ArgumentsBecomeShiftJisAndBadOnesExitTwo) {
    std::string out;
    if (!localeUsesShiftJis()) {
        ASSERT_TRUE(argumentToInternal("\xE7\xB8\xA6\xE6\x96\xAD.hpl", out));  // 縦断.hpl in UTF-8
        EXPECT_EQ(out, "\x8F\x63\x92\x66.hpl");
        EXPECT_EQ(shownOnTerminal(out), "\xE7\xB8\xA6\xE6\x96\xAD.hpl");
        EXPECT_FALSE(argumentToInternal("\xF0\x9F\x98\x80.hpl", out));  // an emoji has no Shift-JIS form
    }
    ASSERT_TRUE(argumentToInternal("plain.hpl", out));
    EXPECT_EQ(out, "plain.hpl");
    auto usage = [](std::FILE* to) { std::fputs("usage: test\n", to); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(badArgumentsExit("conv", usage, "unknown option ", "-x"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "conv: unknown option -x\nusage: test\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(failureExit("conv", "plain.hpl: no such plot file"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "conv: plain.hpl: no such plot file\n");
}

}  // namespace
}  // namespace tavik
