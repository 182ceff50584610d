#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sjis.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"

namespace tavik {
namespace {

TEST(CommandLine, SplitsUpperCasesAndDropsTheExtension) {
    struct Case {
        const char* tail;
        const char* file;
        const char* option;
    };
    const Case cases[] = {
        {"abc.td y", "ABC", "Y"},
        {"abc s", "ABC", ""},
        {"abc n", "ABC", ""},
        {"abc S", "ABC", ""},
        {"abc", "ABC", ""},
        {"   abc    f", "ABC", "F"},
        {"abc sx", "ABC", "SX"},
        {"abc j extra", "ABC", "J EXTRA"},
        {"Abc.Td", "ABC", ""},
        {"a.tdx f", "A.TDX", "F"},  // ".TD" only counts at the end
        {"sub/abc.td", "SUB/ABC", ""},
    };
    for (const Case& c : cases) {
        CommandLine cl = parseCommandLine(c.tail);
        EXPECT_EQ(cl.fileName, c.file) << c.tail;
        EXPECT_EQ(cl.option, c.option) << c.tail;
    }
    // The trail byte of a double-byte character is left alone: "ゃ" is 83 E1.
    EXPECT_EQ(parseCommandLine(sjis(u8"ゃa")).fileName, sjis(u8"ゃA"));
}

TEST(CommandLine, CommandTailJoinsTheArguments) {
    char a0[] = "tavik", a1[] = "abc.td", a2[] = "y";
    char* argv[] = {a0, a1, a2};
    EXPECT_EQ(commandTail(3, argv), "abc.td y");
    EXPECT_EQ(commandTail(1, argv), "");
}

TEST(CommandLine, LooksTheFileUpInTheCurrentDirectory) {
    test::ScratchDirectory scratch;
    test::writeFile("abc.td", "");
    ShellState shell;
    std::string dir = "old/", message;
    ASSERT_TRUE(applyCommandLine(shell, dir, "abc.td y", message));
    EXPECT_EQ(shell.commandLineFile, "ABC");
    EXPECT_EQ(shell.commandLineOption, "Y");
    EXPECT_TRUE(shell.directStart);
    EXPECT_EQ(dir, "");
    EXPECT_TRUE(isBatchRun(shell));

    ShellState missing;
    EXPECT_FALSE(applyCommandLine(missing, dir, "nosuch y", message));
    EXPECT_EQ(message, "   NOSUCH" + sjis(u8" が見つかりません。 "));
    EXPECT_FALSE(missing.directStart);
    EXPECT_EQ(missing.commandLineFile, "");
}

TEST(CommandLine, NameWithADirectory) {
    test::ScratchDirectory scratch;
    std::filesystem::create_directory("Data");
    test::writeFile("Data/Abc.TD", "");
    ShellState shell;
    std::string dir, message;
    ASSERT_TRUE(applyCommandLine(shell, dir, "data/abc f", message)) << message;
    EXPECT_EQ(dir, "Data/");
    EXPECT_EQ(shell.commandLineFile, "ABC");
    EXPECT_EQ(shell.commandLineOption, "F");
}

}  // namespace
}  // namespace tavik
