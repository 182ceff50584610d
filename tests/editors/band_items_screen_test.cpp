#include "editors/band_items_screen.h"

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

struct BandItems : ::testing::Test {
    HeadlessConsole keys;
    Console console{keys};
    std::unique_ptr<ProfileProject> project = std::make_unique<ProfileProject>();
    ProfileProject& p = *project;

    void bands(int n) {
        setMenuLabels(console);
        resetForStartup(p);
        p.bandCount() = static_cast<float>(n);
        for (int b = 1; b <= n; ++b) {
            p.bandGeometry(1, b) = 1.5f;
            p.bandGeometry(2, b) = 0.25f * static_cast<float>(b);
            p.bandStyle(1, b) = static_cast<std::int16_t>(b);
            p.bandStyle(2, b) = 80;
            p.bandStyle(3, b) = 2;
            p.bandStyle(4, b) = 120;
        }
    }
    std::string row(int r) const { return screenRowText(console, r); }
    std::string& caption(int b, int line) { return p.textValues(0, ProfileProject::bandCaptionIndex(b, line)); }
};

TEST_F(BandItems, FirstDrawListsTheHighestBandFirst) {
    bands(3);
    caption(3, 1) = sjis(u8"地盤高");
    caption(1, 3) = "DL";
    p.bandStyle(3, 2) = 0;  // a zero caption pen and a zero size take their defaults
    p.bandStyle(2, 2) = 0;
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);

    EXPECT_EQ(row(1), pad80(sjis(u8"縦断項目       帯の数=") + " 3"));
    EXPECT_EQ(row(2), pad80(sjis(u8"      帯幅   間隔    数字 項目文字 １段目         ２段目         ３段目")));
    // Band number at 1, then the fields at 6, 13, 19, 23, 27, 31, 36, 51, 66.
    EXPECT_EQ(row(3), pad80("  3   1.500  0.750   3  80   2 120 " + sjis(u8"地盤高")));
    EXPECT_EQ(row(4), pad80("  2   1.500  0.500   2 100   1 120"));
    EXPECT_EQ(row(5), pad80("  1   1.500  0.250   1  80   2 120" + std::string(31, ' ') + "DL"));
    EXPECT_EQ(p.bandStyle(3, 2), 1);
    EXPECT_EQ(p.bandStyle(2, 2), 100);
    EXPECT_EQ(console.screen.cells[2][0].bg, 2);  // the band number: black on red
    EXPECT_EQ(console.functionKeyLabels[10], sjis(u8" 改行 "));
    EXPECT_EQ(row(24).substr(71, 6), sjis(u8" 改行 "));
    EXPECT_EQ(console.screen.cells[23][71].bg, 6);  // f10 shown active
    EXPECT_EQ(console.screen.cells[23][32].fg, 1);  // f5 dimmed
}

TEST_F(BandItems, CursorMovesAndWhatIsStored) {
    bands(3);
    // Line 1 (band 3): field 1 takes 2.25, ret to field 2, f2 to field 3.
    keys.typeText("2.25");
    keys.pushKey(keys::kReturn);
    keys.pushKey(keys::function(2));
    keys.typeText("7.6");  // a pen is stored as a whole number
    keys.pushKey(keys::kDown);  // line 2 (band 2), field 3
    keys.pushKey(keys::kDown);  // line 3 (band 1)
    keys.pushKey(keys::kDown);  // wraps to line 1 (band 3)
    keys.pushKey(keys::kUp);    // wraps to line 3 (band 1)
    keys.typeText("5");
    keys.pushKey(keys::function(4));  // back to line 1
    keys.pushKey(keys::kLeft);        // field 2
    keys.pushKey(keys::function(1));  // field 1
    keys.pushKey(keys::kLeft);        // field 1 of line 1: nothing moves
    keys.typeText("3");
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);

    EXPECT_EQ(p.bandGeometry(1, 3), 3.0f);
    EXPECT_EQ(p.bandStyle(1, 3), 8);
    EXPECT_EQ(p.bandStyle(1, 1), 5);
    EXPECT_EQ(p.bandStyle(1, 2), 2);
}

TEST_F(BandItems, ReturnRunsThroughEveryFieldAndWrapsToTheFirstLine) {
    bands(2);
    // 9 fields on line 1 (band 2), 9 on line 2 (band 1), then line 1 again.
    for (int k = 0; k < 18; ++k) keys.pushKey(keys::kReturn);
    keys.typeText("9");
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);
    EXPECT_EQ(p.bandGeometry(1, 2), 9.0f);

    // From field 1 of line 2, ← goes to field 9 of line 1: caption 3 of band 2.
    keys.pushKey(keys::kDown);
    keys.pushKey(keys::kLeft);
    keys.typeText("C3");
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);
    EXPECT_EQ(caption(2, 3), "C3");
}

TEST_F(BandItems, CaptionsOfBlanksAreStoredEmpty) {
    bands(1);
    caption(1, 1) = "OLD";
    caption(1, 2) = "OLD";
    for (int k = 0; k < 6; ++k) keys.pushKey(keys::kReturn);
    keys.typeText("   ");
    keys.pushKey(keys::kReturn);
    keys.typeText(" A ");
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);
    EXPECT_EQ(caption(1, 1), "");
    EXPECT_EQ(caption(1, 2), " A ");
}

TEST_F(BandItems, CaptionThreeOfBandTwentyIsTextRow0Entry89) {
    bands(20);
    // Line 1 shows band 20; its caption line 3 is field 9.
    for (int k = 0; k < 8; ++k) keys.pushKey(keys::kRight);
    keys.typeText(sjis(u8"管底高"));
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);
    EXPECT_EQ(p.textValues(0, 89), sjis(u8"管底高"));
    EXPECT_EQ(row(3).substr(0, 3), " 20");
    EXPECT_EQ(row(22).substr(0, 3), "  1");
}

TEST_F(BandItems, NoBandsNoScreen) {
    bands(0);
    keys.pushKey(keys::kEsc);
    openBandItemsScreen(console, p);
    EXPECT_EQ(keys.pendingKeys(), 1u);  // nothing was read
    EXPECT_TRUE(keys.transcript.empty());
}

}  // namespace
}  // namespace tavik
