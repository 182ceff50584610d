/*
 * Starts real commands and checks what comes back: whether they started, how they ended, the
 * Shift-JIS message for the user and, on request, their output. The commands are ordinary Unix
 * tools found through the search path, so the tests need a system that has them.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sjis.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

TEST(Process, ReportsSuccessFailureAndAMissingCommand) {
    ProcessResult ok = runProcess({"true"});
    EXPECT_TRUE(ok.started);
    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.exitStatus, 0);
    EXPECT_TRUE(ok.message.empty());

    ProcessResult failed = runProcess({"sh", "-c", "exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.exitStatus, 3);
    // The message names the program alone, without its arguments or status.
    EXPECT_EQ(failed.message, sjis(u8"sh が失敗しました。"));

    ProcessResult missing = runProcess({"tavik-no-such-command"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.message, sjis(u8"tavik-no-such-command が見つかりません。"));
}

TEST(Process, ArgumentsAreNeverSeenByAShell) {
    test::ScratchDir scratch("proc");
    const std::string dir = scratch.root.string();
    // A shell would run a second command, expand $HOME and substitute `...`.
    std::string name = dir + "/a;touch b $HOME `echo x` |c";
    ProcessResult r = runProcess({"touch", name});
    ASSERT_TRUE(r.succeeded) << r.message;
    EXPECT_TRUE(std::filesystem::exists(name));
    // One entry means that the whole name arrived as a single argument.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(Process, StandardInputIsEmpty) {
    // cat would wait for the keyboard if it inherited the terminal.
    ProcessResult r = runProcess({"sh", "-c", "test -z \"$(cat)\""});
    // $(cat) is empty only if cat meets the end of its input at once.
    EXPECT_TRUE(r.succeeded) << r.message;
}


TEST(Process, OutputIsCollectedWhenAskedFor) {
    std::string said;
    ProcessResult r = runProcess({"sh", "-c", "echo out; echo err >&2; exit 2"}, &said);
    EXPECT_EQ(r.exitStatus, 2);
    // Both streams land in one string, in the order written.
    EXPECT_EQ(said, "out\nerr\n");
    // A lot of output neither blocks the command nor grows without bound.
    std::string lots;
    ProcessResult big = runProcess({"sh", "-c", "yes 0123456789 | head -c 200000"}, &lots);
    EXPECT_TRUE(big.succeeded);
    // Only the first 65536 of 200000 bytes are kept, yet the rest must still be read, or head
    // could not finish with success.
    EXPECT_EQ(lots.size(), 65536u);
    std::string none;
    EXPECT_FALSE(runProcess({"tavik-no-such-command"}, &none).started);
    EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace tavik
