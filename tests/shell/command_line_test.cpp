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

// The arguments as a real command line hands them over, one string each.
Arguments parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "tavik");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parseArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(Arguments, EachArgumentIsOneThingAndOptionsAreNeverNames) {
    using A = CommandAction;
    struct Case {
        std::vector<std::string> args;
        A action;
        const char* file;   // Run: the project (UTF-8 here)
        const char* key;    // Run: the plotting-menu key
        const char* error;  // Usage: the line
    };
    const Case cases[] = {
        {{}, A::Run, "", "", ""},
        {{"abc.td", "y"}, A::Run, "ABC", "Y", ""},
        {{"abc", "f"}, A::Run, "ABC", "F", ""},
        {{"abc"}, A::Run, "ABC", "", ""},
        {{"abc", "s"}, A::Run, "ABC", "", ""},
        {{"abc", "N"}, A::Run, "ABC", "", ""},
        {{"abc", "v"}, A::Run, "ABC", "V", ""},
        {{"abc", "W"}, A::Run, "ABC", "W", ""},
        // A quoted name with blanks is one name; the key is the next argument.
        {{"道路 1号", "F"}, A::Run, "道路 1号", "F", ""},
        {{"road 1.td", "j"}, A::Run, "ROAD 1", "J", ""},
        {{"sub/abc", "d"}, A::Run, "SUB/ABC", "D", ""},
        {{"-h"}, A::Help, "", "", ""},
        {{"--help"}, A::Help, "", "", ""},
        {{"abc", "F", "--help"}, A::Help, "", "", ""},
        {{"--version"}, A::Version, "", "", ""},
        {{"--init"}, A::Init, "", "", ""},
        {{"--init", "home", "--paper", "A3"}, A::Init, "", "", ""},
        {{"--init", "--paper=a4"}, A::Init, "", "", ""},
        {{"--new", "abc"}, A::New, "", "", ""},
        {{"--new", "abc", "ROAD"}, A::New, "", "", ""},
        {{"--quiet", "abc", "F"}, A::Run, "ABC", "F", ""},
        {{"abc", "F", "--quiet"}, A::Run, "ABC", "F", ""},
        // After "--" a name may begin with "-".
        {{"--", "-abc", "F"}, A::Run, "-ABC", "F", ""},
        {{"-x"}, A::Usage, "", "", "tavik: unknown option -x"},
        {{"--frobnicate", "abc"}, A::Usage, "", "", "tavik: unknown option --frobnicate"},
        {{"-H"}, A::Usage, "", "", "tavik: unknown option -H"},
        {{"abc", "Q"}, A::Usage, "", "", "tavik: unknown plot key Q (the keys are F, Y, J, D, H, P, V, or none)"},
        {{"abc", "FF"}, A::Usage, "", "", "tavik: unknown plot key FF (the keys are F, Y, J, D, H, P, V, or none)"},
        {{"abc", "j", "extra"}, A::Usage, "", "", "tavik: unknown plot key J EXTRA (the keys are F, Y, J, D, H, P, V, or none)"},
        {{"--new"}, A::Usage, "", "", "tavik: --new needs the name of the new project"},
        {{"--new", "a", "b", "c"}, A::Usage, "", "", "tavik: --new takes a name and a template at most"},
        {{"--init", "a", "b"}, A::Usage, "", "", "tavik: --init takes one directory at most"},
        {{"--init", "--paper"}, A::Usage, "", "", "tavik: --paper needs a paper size (A0, A1, A2, A3 or A4)"},
        {{"--paper", "A3"}, A::Usage, "", "", "tavik: --paper goes with --init"},
        {{"--init", "--new", "a"}, A::Usage, "", "", "tavik: --init and --new cannot be given together"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        Arguments a = parsed(c.args);
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.error, c.error);
        if (c.action == A::Run) {
            EXPECT_EQ(toUtf8(a.commandLine.fileName), c.file);
            EXPECT_EQ(a.commandLine.option, c.key);
            EXPECT_EQ(a.batch, std::string(c.file) != "");
        }
    }
    EXPECT_TRUE(parsed({"--quiet", "abc", "F"}).commandLine.quiet);
    EXPECT_FALSE(parsed({"abc", "F"}).commandLine.quiet);
    Arguments init = parsed({"--init", "home", "--paper", "A3"});
    EXPECT_EQ(init.directory, "home");
    EXPECT_EQ(init.paper, "A3");
    Arguments made = parsed({"--new", "new 1", "ROAD"});
    EXPECT_EQ(made.newName, "new 1");
    EXPECT_EQ(made.newTemplate, "ROAD");
}

TEST(Arguments, AQuotedNameWithBlanksIsFoundAsOneName) {
    test::ScratchDirectory scratch;
    test::writeFile("道路 1号.td", "");  // named on disk in the locale's UTF-8
    ShellState shell;
    std::string dir = "old/", message;
    Arguments a = parsed({"道路 1号", "f"});
    ASSERT_TRUE(applyCommandLine(shell, dir, a.commandLine, message)) << toUtf8(message);
    EXPECT_EQ(shell.commandLineFile, sjis(u8"道路 1号"));
    EXPECT_EQ(shell.commandLineOption, "F");
}

}  // namespace
}  // namespace tavik
