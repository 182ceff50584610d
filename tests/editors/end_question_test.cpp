#include "editors/end_question.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"
#include "screen_test_util.h"

namespace tavik {
namespace {

using test::pad80;

TEST(EndQuestion, DrawsTheLettersAndThePrompt) {
    HeadlessConsole keys;
    Console con(keys);
    printText(con, "left over");
    showEndQuestion(con);
    EXPECT_EQ(screenRowText(con, 1), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 6), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 7), pad80("               EEEEEEEE      N       N     DDDDDD          ?????"));
    EXPECT_EQ(screenRowText(con, 10), pad80("               EEEEEE        N   N   N     D       D          ? ?"));
    EXPECT_EQ(screenRowText(con, 13), pad80("               EEEEEEEE      N       N     DDDDDD"));
    EXPECT_EQ(screenRowText(con, 14), pad80("                                                             ?"));
    EXPECT_EQ(screenRowText(con, 15), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 16), pad80("                         RET : end         ESC : cancel"));
    EXPECT_EQ(con.screen.cells[6][15].fg, kMagenta);
    EXPECT_EQ(con.screen.cells[15][25].fg, kMagenta);
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tavik
