/*
 * Draws the end question on a screen that already holds text, then compares whole rows and two
 * colours, so both the big letters and the clearing of the old text are covered.
 */
#include "editors/end_question.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"

namespace tavik {
namespace {

// Rows are compared at their full 80 columns. The text must not be longer than that, as the
// unsigned subtraction would wrap.
std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

TEST(EndQuestion, DrawsTheLettersAndThePrompt) {
    HeadlessConsole keys;
    Console con(keys);
    printText(con, "left over");
    showEndQuestion(con);
    EXPECT_EQ(screenRowText(con, 1), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 6), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 7), padded("               EEEEEEEE      N       N     DDDDDD          ?????"));
    EXPECT_EQ(screenRowText(con, 10), padded("               EEEEEE        N   N   N     D       D          ? ?"));
    EXPECT_EQ(screenRowText(con, 13), padded("               EEEEEEEE      N       N     DDDDDD"));
    EXPECT_EQ(screenRowText(con, 14), padded("                                                             ?"));
    EXPECT_EQ(screenRowText(con, 15), std::string(80, ' '));
    EXPECT_EQ(screenRowText(con, 16), padded("                         RET : end         ESC : cancel"));
    // The cells count from 0 and screenRowText from 1: this is row 7, column 16, the first E.
    EXPECT_EQ(con.screen.cells[6][15].fg, kMagenta);
    EXPECT_EQ(con.screen.cells[15][25].fg, kMagenta);
    EXPECT_EQ(keys.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tavik
