#include "console/console.h"

#include <gtest/gtest.h>

#include "platform/headless_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

struct ConsoleModel : ::testing::Test {
    HeadlessConsole keys;
    Console con{keys};
    const ScreenCell& cell(int row, int column) { return con.screen.cells[row - 1][column - 1]; }
};

TEST_F(ConsoleModel, PrintingWrapsAtColumnEightyAndScrollsAtTheBottom) {
    setColour(con, kYellow, kBlue);
    moveCursor(con, 3, 79);
    printText(con, "abc");
    EXPECT_EQ(cell(3, 79).byte, 'a');
    EXPECT_EQ(cell(3, 80).byte, 'b');
    EXPECT_EQ(cell(4, 1).byte, 'c');
    EXPECT_EQ(cell(4, 1).fg, kYellow);
    EXPECT_EQ(cell(4, 1).bg, kBlue);
    EXPECT_EQ(cursorRow(con), 4);

    // A double-byte character never straddles two rows.
    moveCursor(con, 5, 80);
    printText(con, sjis(u8"管"));
    EXPECT_EQ(cell(5, 80).byte, ' ');
    EXPECT_EQ(cell(6, 1).byte, '\x8a');
    EXPECT_TRUE(cell(6, 2).trail);

    // A line end on row 25 scrolls everything up by one row.
    moveCursor(con, 25, 1);
    printLine(con, "last");
    EXPECT_EQ(cell(24, 1).byte, 'l');
    EXPECT_EQ(cell(5, 1).byte, '\x8a');  // row 6 moved to row 5
    EXPECT_EQ(cursorRow(con), 25);
    EXPECT_EQ(keys.transcript, "abc" + sjis(u8"管") + "last\n");
}

TEST_F(ConsoleModel, OverwritingHalfADoubleByteCharacterBlanksTheOtherHalf) {
    moveCursor(con, 1, 1);
    printText(con, sjis(u8"漢字"));
    moveCursor(con, 1, 2);  // the second half of 漢
    printText(con, "x");
    EXPECT_EQ(cell(1, 1).byte, ' ');
    EXPECT_EQ(cell(1, 2).byte, 'x');
    EXPECT_FALSE(cell(1, 2).trail);
    moveCursor(con, 1, 3);  // the first half of 字
    printText(con, "y");
    EXPECT_EQ(cell(1, 3).byte, 'y');
    EXPECT_EQ(cell(1, 4).byte, ' ');
    EXPECT_FALSE(cell(1, 4).trail);
}

// A batch backend: the console follows only the cursor, not the cells.
struct BatchBackend : HeadlessConsole {
    bool keepsScreen() const override { return false; }
};

TEST(BatchConsole, FollowsTheCursorAsTheCellModelDoes) {
    HeadlessConsole cellsBackend;
    BatchBackend batchBackend;
    Console cells{cellsBackend}, batch{batchBackend};
    ASSERT_FALSE(batch.keepCells);
    const std::string texts[] = {std::string(79, 'x'), "ab", std::string(200, ' '), sjis(u8"管1"),
                                 "a\r\nb\nc", std::string(80, 'y') + sjis(u8"管"), "z" + sjis(u8"管").substr(0, 1),
                                 // long runs with a line end, a control byte or a Kanji inside
                                 std::string(21, 'a') + "\r\n" + std::string(30, 'b'),
                                 std::string(13, 'c') + "\x01" + std::string(9, 'd') + "\n",
                                 std::string(9, 'e') + sjis(u8"管径") + std::string(17, 'f')};
    for (int start : {1, 40, 79, 80}) {
        for (const std::string& text : texts) {
            for (Console* c : {&cells, &batch}) {
                moveCursor(*c, 24, start);
                printText(*c, text);
                printText(*c, text);
            }
            EXPECT_EQ(batch.screen.row, cells.screen.row) << start << " " << text.size();
            EXPECT_EQ(batch.screen.column, cells.screen.column) << start << " " << text.size();
            for (Console* c : {&cells, &batch}) printLine(*c, text);
            EXPECT_EQ(batch.screen.row, cells.screen.row);
            EXPECT_EQ(batch.screen.column, cells.screen.column);
            for (Console* c : {&cells, &batch}) printBlanks(*c, static_cast<int>(text.size()) + start);
            EXPECT_EQ(batch.screen.row, cells.screen.row);
            EXPECT_EQ(batch.screen.column, cells.screen.column);
        }
    }
}

TEST_F(ConsoleModel, KeysComeFromTheBackend) {
    EXPECT_EQ(readKeyNow(con), "");  // nothing pending: at once
    keys.pushKeys({keys::kUp, "a", sjis(u8"漢")});
    EXPECT_EQ(waitKey(con), std::string("\0H", 2));
    discardPendingKeys(con);
    EXPECT_EQ(readKeyNow(con), "");
    keys.typeText(sjis(u8"字b"));
    EXPECT_EQ(waitKey(con), sjis(u8"字"));  // one key of two bytes
    EXPECT_EQ(waitKey(con), "b");
}

}  // namespace
}  // namespace tavik
