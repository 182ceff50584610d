#include "editors/decoration_screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "screen_test_util.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

// The labels every screen starts from, as the main menu sets them.
using test::setMenuLabels;
using test::pad80;
using test::spaces;

struct Decorations : ::testing::Test {
    HeadlessConsole keys;
    Console console{keys};
    std::unique_ptr<ProfileProject> project = std::make_unique<ProfileProject>();
    ProfileProject& p = *project;

    void SetUp() override {
        setMenuLabels(console);
        resetForStartup(p);
    }
    std::string row(int r) const { return screenRowText(console, r); }
    std::string& format(int s) { return p.textValues(0, ProfileProject::decorationFormatIndex(s)); }
    // Decoration s of kind 1 with n points: value 1.5 i, distance i, section 0.5.
    void numericPoints(int s, int n) {
        p.decorations(1, s) = static_cast<float>(n);
        p.decorations(2, s) = 1;
        for (int i = 1; i <= n && i <= 50; ++i) {
            p.decorationPoints(s, i, 1) = 1.5f * static_cast<float>(i);
            p.decorationPoints(s, i, 2) = static_cast<float>(i);
            p.decorationPoints(s, i, 3) = 0.5f;
        }
    }
};

TEST_F(Decorations, FirstDrawOfTheList) {
    p.decorationCount() = 2;
    p.decorations(1, 1) = 3;
    p.decorations(2, 1) = 1;
    p.decorations(6, 1) = 2.5f;
    p.decorations(7, 1) = 45;
    format(1) = "###.##";
    p.decorations(3, 2) = 4;
    p.decorations(4, 2) = 2;
    p.decorations(5, 2) = 150;
    keys.pushKey(keys::kEsc);
    openDecorationScreen(console, p, p.decorationCount());

    EXPECT_EQ(row(1), pad80(sjis(u8"    化粧データ種類数  =") + "   2"));
    EXPECT_EQ(row(2), pad80(sjis(u8"    DATA 区分 位置  Pen 文字％  高 さ  角 度   書  式")));
    // A zero position or pen becomes 1, a zero size 100.
    EXPECT_EQ(row(3), pad80("  1    3    1    1    1  100.0    2.5   45.0 ###.##"));
    EXPECT_EQ(row(4), pad80("  2    0    0    4    2  150.0    0.0    0.0"));
    EXPECT_EQ(p.decorations(3, 1), 1.0f);
    EXPECT_EQ(p.decorations(4, 1), 1.0f);
    EXPECT_EQ(p.decorations(5, 1), 100.0f);
    EXPECT_EQ(console.screen.cells[2][1].bg, 2);   // the number: black on red
    EXPECT_EQ(console.screen.cells[2][10].fg, 6);  // the values in yellow
    EXPECT_EQ(console.functionKeyLabels[10], sjis(u8" 次頁 "));
    EXPECT_EQ(console.functionKeyLabels[8], sjis(u8" PF8  "));
    EXPECT_EQ(console.screen.cells[23][71].bg, 6);  // f10 active
    EXPECT_EQ(console.screen.cells[23][57].fg, 1);  // f8 dimmed
}

TEST_F(Decorations, NoDecorationsNoScreenAndAtMostTwenty) {
    p.decorationCount() = 0;
    keys.pushKey(keys::kEsc);
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(keys.pendingKeys(), 1u);
    EXPECT_TRUE(keys.transcript.empty());

    p.decorationCount() = 25;
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(p.decorationCount(), 20.0f);
    EXPECT_EQ(row(22).substr(0, 3), " 20");
    EXPECT_EQ(row(23), pad80(""));
}

TEST_F(Decorations, PointCountAboveFiftyIsCutAndShownAgain) {
    p.decorationCount() = 1;
    keys.typeText("60");
    keys.pushKey(keys::kReturn);
    keys.pushKey(keys::kEsc);
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(p.decorations(1, 1), 50.0f);
    EXPECT_EQ(row(3).substr(3, 5), "   50");
}

TEST_F(Decorations, CursorMovesOnTheList) {
    p.decorationCount() = 3;
    for (int k = 0; k < 8; ++k) keys.pushKey(keys::kReturn);  // field 1 of decoration 2
    keys.typeText("7");
    keys.pushKey(keys::kLeft);  // field 8 of decoration 1
    keys.typeText("  #.#  ");
    keys.pushKey(keys::kUp);  // wraps to decoration 3, field 8
    keys.pushKey(keys::function(1));  // field 7
    keys.typeText("30");
    keys.pushKey(keys::kDown);  // wraps to decoration 1
    keys.pushKey(keys::function(4));  // decoration 2
    keys.typeText("-15");
    keys.pushKey(keys::kEsc);
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(p.decorations(1, 2), 7.0f);
    EXPECT_EQ(format(1), "#.#");  // blanks at both ends removed
    EXPECT_EQ(p.decorations(7, 3), 30.0f);
    EXPECT_EQ(p.decorations(7, 2), -15.0f);
}

TEST_F(Decorations, ReturnStopsOnTheLastFieldOfTheLastDecoration) {
    p.decorationCount() = 1;
    for (int k = 0; k < 9; ++k) keys.pushKey(keys::kReturn);
    keys.typeText("END");
    keys.pushKey(keys::kEsc);
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(format(1), "END");
}

TEST_F(Decorations, PageKeyOnATextDecorationOpensOnePoint) {
    p.decorationCount() = 2;
    p.decorations(1, 2) = 5;  // kind 0: one fixed text
    keys.pushKey(keys::kDown);
    keys.pushKey(keys::function(10));
    // On the points page: text of point 1, then its two distances.
    keys.typeText(sjis(u8"起点"));
    keys.pushKey(keys::kRight);
    keys.typeText("12.5");
    keys.pushKey(keys::kDown);  // one point only: wraps onto itself
    keys.pushKey(keys::kEsc);   // leaves the points page
    keys.pushKey(keys::kEsc);   // leaves the list
    openDecorationScreen(console, p, p.decorationCount());
    EXPECT_EQ(p.decorations(1, 2), 1.0f);
    EXPECT_EQ(p.decorationTexts(2, 1), sjis(u8"起点"));
    EXPECT_EQ(p.decorationPoints(2, 1, 2), 12.5f);
    // Back on the list, drawn anew.
    EXPECT_EQ(row(4), pad80("  2    1    0    1    1  100.0    0.0    0.0"));
}

TEST_F(Decorations, PointsPageLayoutForTextAndNumbers) {
    p.decorations(1, 3) = 2;
    p.decorations(2, 3) = 2;
    p.decorationTexts(3, 1) = "AB";
    p.decorationPoints(3, 1, 2) = 10;
    p.decorationPoints(3, 1, 3) = 2.5f;
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 3);
    EXPECT_EQ(row(1), pad80(spaces(4) + sjis(u8"DATA数 =") + "    2"));
    EXPECT_EQ(row(2), pad80(sjis(u8"        表示data           　追加距離　区間距離")));
    EXPECT_EQ(row(3), pad80("     1  AB                     10.000     2.500"));
    EXPECT_EQ(row(4), pad80("     2                          0.000     0.000"));
    EXPECT_EQ(row(5), pad80(""));
    EXPECT_EQ(console.screen.cells[2][4].bg, 2);

    numericPoints(4, 1);
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 4);
    EXPECT_EQ(row(3), pad80("     1                1.500     1.000     0.500"));
}

TEST_F(Decorations, PointsPagesTwentyAtATime) {
    numericPoints(1, 45);
    for (int k = 0; k < 20; ++k) keys.pushKey(keys::kDown);  // point 21
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(row(3), pad80("    21               31.500    21.000     0.500"));
    EXPECT_EQ(row(22).substr(0, 6), "    40");

    // ↑ on point 1 goes to point 45 on the page 41..45; the old lines are gone.
    keys.pushKey(keys::kUp);
    keys.typeText("4.25");
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(p.decorationPoints(1, 45, 1), 4.25f);
    EXPECT_EQ(row(3).substr(0, 6), "    41");
    EXPECT_EQ(row(7), pad80("    45                4.250    45.000     0.500"));
    EXPECT_EQ(row(8), pad80(""));
    EXPECT_EQ(row(22), pad80(""));

    // Field 3 of point 40 with ret goes to field 1 of point 41 (next page);
    // ← from there goes back to field 3 of point 40.
    for (int k = 0; k < 39; ++k) keys.pushKey(keys::kDown);  // point 40
    keys.pushKey(keys::kRight);
    keys.pushKey(keys::kRight);
    keys.pushKey(keys::kReturn);
    keys.typeText("9");
    keys.pushKey(keys::kLeft);
    keys.typeText("8");
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(p.decorationPoints(1, 41, 1), 9.0f);
    EXPECT_EQ(p.decorationPoints(1, 40, 3), 8.0f);
    EXPECT_EQ(row(3).substr(0, 6), "    21");
}

TEST_F(Decorations, UpOnTheFirstOfTwentyOnePoints) {
    numericPoints(1, 21);
    keys.pushKey(keys::kUp);
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(row(3).substr(0, 6), "    21");
    EXPECT_EQ(row(4), pad80(""));
}

TEST_F(Decorations, ACountFromElsewhereNeverReachesPastFiftyPoints) {
    numericPoints(1, 80);
    keys.pushKey(keys::kUp);  // the last point is 50
    keys.typeText("1");
    keys.pushKey(keys::kDown);  // and from it back to point 1
    keys.typeText("2");
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(p.decorationPoints(1, 50, 1), 1.0f);
    EXPECT_EQ(p.decorationPoints(1, 1, 1), 2.0f);
    EXPECT_EQ(row(3).substr(0, 6), "     1");
}

TEST_F(Decorations, NoPointsNoPage) {
    p.decorations(1, 1) = 0;
    p.decorations(2, 1) = 1;
    keys.pushKey(keys::kEsc);
    openDecorationPointsScreen(console, p, 1);
    EXPECT_EQ(keys.pendingKeys(), 1u);
}

}  // namespace
}  // namespace tavik
