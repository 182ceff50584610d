#include "plot/paper_frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/sjis.h"
#include "plot/plot_channels.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

// ISO 216, landscape, in millimetres; the frame is the sheet less 5 mm on
// every side at 40 plotter units to the millimetre.
TEST(PaperFrames, EachSheetGivesItsSizeAndProportions) {
    struct Case {
        const char* name;
        float p2x, p2y;
    };
    const Case cases[] = {
        {"A0", 47160, 33240}, {"A1", 33240, 23360}, {"A2", 23360, 16400}, {"A3", 16400, 11480}, {"A4", 11480, 8000},
    };
    ASSERT_EQ(paperSizes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(paperSizes()[i].name, c.name);
        PlotFrame f;
        ASSERT_TRUE(paperFrameNamed(c.name, f));
        EXPECT_EQ(f.p1x, 0);
        EXPECT_EQ(f.p1y, 0);
        EXPECT_EQ(f.p2x, c.p2x);
        EXPECT_EQ(f.p2y, c.p2y);
        // Landscape, and the drawable area keeps the sheet's proportions to
        // within the margin: the sides of an A sheet are as 1 to the root of 2.
        EXPECT_GT(f.p2x, f.p2y);
        EXPECT_NEAR((f.p2x / 40 + 10) / (f.p2y / 40 + 10), std::sqrt(2.0), 0.005);
        // Each sheet is half the one before it.
        if (i > 0) {
            PlotFrame bigger = paperFrame(paperSizes()[i - 1]);
            EXPECT_NEAR(bigger.p2y / 40 + 10, f.p2x / 40 + 10, 1.0);
        }
    }
    PlotFrame f;
    EXPECT_TRUE(paperFrameNamed("a3", f));
    EXPECT_EQ(f.p2x, 16400);
    for (const char* bad : {"", "A5", "B4", "A", "A33", "3"}) EXPECT_FALSE(paperFrameNamed(bad, f)) << bad;
}

class PaperChoice : public test::PlotRunFixture {};

TEST_F(PaperChoice, PWithoutAPlotterTakesTheChosenPaperAndWritesWakuMem) {
    // No plotter at /nonexistent/ttyPLOT: P asks for a paper; 3 is A3.
    ASSERT_EQ(menuWith({"P", "9", "3"}), PlotMenuResult::Draw);
    EXPECT_EQ(out.sinkKind, SinkKind::Null);
    EXPECT_EQ(frame.p1x, 0);
    EXPECT_EQ(frame.p2x, 16400);
    EXPECT_EQ(frame.p2y, 11480);
    // waku.mem as the program writes a plotter's answer: each number in the
    // general number form followed by its blank, the first three padded to
    // 14-column zones, CR LF.
    EXPECT_EQ(get(home + "waku.mem"), " 0             0             16400         11480 \r\n");
    // The question and the reason are gone from the screen again.
    for (int row = 2; row <= 4; ++row) EXPECT_EQ(screenRowText(console, row), std::string(80, ' ')) << row;
    EXPECT_NE(keys.transcript.find("/nonexistent/ttyPLOT"), std::string::npos);
    EXPECT_NE(keys.transcript.find(sjis(u8"3:A3")), std::string::npos);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    // The next file run takes the paper without a plotter.
    endOfRun(console, work, menu, out, t);
    keys.pushKey(" ");
    ASSERT_EQ(menuWith({"F"}), PlotMenuResult::Draw);
    EXPECT_EQ(frame.p2x, 16400);
}

TEST_F(PaperChoice, EscLeavesWakuMemAndABatchRunIsNeverAsked) {
    const std::string before = get(home + "waku.mem");
    ASSERT_EQ(menuWith({"P", keys::kEsc, "x"}), PlotMenuResult::Failed);
    EXPECT_EQ(get(home + "waku.mem"), before);
    EXPECT_EQ(keys.pendingKeys(), 0u);
    // Y plots on the plotter: with none there is nothing to choose.
    keys.transcript.clear();
    ASSERT_EQ(menuWith({"Y", "x"}), PlotMenuResult::Failed);
    EXPECT_EQ(keys.transcript.find(sjis(u8"3:A3")), std::string::npos);
    menu.commandLineMode = true;
    menu.commandLineKey = "P";
    EXPECT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
    EXPECT_EQ(keys.transcript.find(sjis(u8"3:A3")), std::string::npos);
    EXPECT_EQ(get(home + "waku.mem"), before);
}

}  // namespace
}  // namespace tavik
