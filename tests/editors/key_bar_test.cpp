#include "editors/key_bar.h"

#include <gtest/gtest.h>

#include "editors/screen_test_util.h"

namespace tavik {
namespace {

using test::rowMarks;
using test::rowText;

void setDefaultLabels(Console& c) { test::setMenuLabels(c); }

const char* const kDefaultRow =
    "      ←     →     ↑     ↓    PF5        PF6    PF7    化粧   項目   次頁";

struct BarCase {
    const char* state;
    const char* marks;  // row 24
};

// Active labels are black on yellow over all six cells; dimmed ones blue
// text on black.
const BarCase kBarCases[] = {
    {"22221222220202",
     "    YYYYYY YYYYYY YYYYYY YYYYYY YYYYYY      111   YYYYYY  1111  YYYYYY YYYYYY"},
    {"22110022200000",
     "    YYYYYY YYYYYY   11   YYYYYY  111        111    111    1111   1111  YYYYYY"},
    {"22110222200022",
     "    YYYYYY YYYYYY YYYYYY YYYYYY  111        111    111   YYYYYY YYYYYY YYYYYY"},
    {"22110222200000",
     "    YYYYYY YYYYYY YYYYYY YYYYYY  111        111    111    1111   1111  YYYYYY"},
};

const std::string kKeyNamesRow = "      F1     F2     F3     F4     F5  " + toUtf8(sjis(u8"ﾍﾙﾌﾟ^G")) +
                                 " F6     F7     F8     F9     F10";
const std::string kKeyNamesMarks = "      77     77     77     77     77  555555 77     77     77     77     777";

TEST(KeyBar, StatesMarkLabelsActiveOrDimmed) {
    for (const BarCase& bc : kBarCases) {
        HeadlessConsole backend;
        Console c(backend);
        setDefaultLabels(c);
        drawKeyBar(c, bc.state);
        EXPECT_EQ(rowText(c, 24), kDefaultRow) << bc.state;
        EXPECT_EQ(rowMarks(c, 24), bc.marks) << bc.state;
        // Under the bar the keyboard's name of each key, and the help key.
        EXPECT_EQ(rowText(c, 25), kKeyNamesRow) << bc.state;
        EXPECT_EQ(rowMarks(c, 25), kKeyNamesMarks) << bc.state;
        for (int row = 1; row <= 23; ++row) {
            EXPECT_EQ(rowText(c, row), "") << "row " << row;
        }
    }
}

TEST(KeyBar, LeavesTheColourOfTheLastLabel) {
    HeadlessConsole backend;
    Console c(backend);
    setDefaultLabels(c);
    drawKeyBar(c, "22110222200022");  // f10 active
    EXPECT_EQ(c.screen.fg, 0);
    EXPECT_EQ(c.screen.bg, 6);
    drawKeyBar(c, "20110222200022");  // f10 dimmed
    EXPECT_EQ(c.screen.fg, 1);
    EXPECT_EQ(c.screen.bg, 0);
}

TEST(KeyBar, LabelsArePrintedAsStoredAndMayOverlap) {
    HeadlessConsole backend;
    Console c(backend);
    std::array<std::string, 11> labels{};
    labels[1] = "ABCDEFGHIJ";  // four characters too long: runs into f2's place
    labels[2] = "xy";          // too short: nothing is padded
    drawKeyBar(c, "00000000000000", labels);
    EXPECT_EQ(rowText(c, 24), "    ABCDEFGxyJ");
    EXPECT_EQ(rowMarks(c, 24), "    1111111111");
    // The console's own table is used by the short form.
    c.functionKeyLabels[10] = "END";
    drawKeyBar(c, "02000000000000");
    EXPECT_EQ(test::cellsText(c.screen, 24, 72, 3), "END");
    EXPECT_EQ(test::cellsMarks(c.screen, 24, 72, 3), "YYY");
}

}  // namespace
}  // namespace tavik
