/*
 * Follows a plot from its layout numbers to the finished files on disk. The layout tests check
 * what computeLayout derives from a project. The stage tests hand that layout to drawStages on a
 * memory sink, and the last group runs the whole of runPlot in a scratch directory with keys
 * queued beforehand. Most projects come from layoutProject, whose mode argument decides both the
 * origin and whether the frame is drawn. drawStages works from run->layout, so the stage tests
 * assign computeLayout's result before calling it.
 */
#include "drawing/plot_sequence.h"

#include <gtest/gtest.h>

#include "support/project_compare.h"
#include "support/scratch_dir.h"
#include <stdlib.h>

#include <filesystem>

#include "console/console.h"
#include "drawing_test_support.h"
#include "platform/files.h"
#include "platform/headless_console.h"

namespace tavik {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The code is read digit by digit after its fraction is cut off: a units digit of 1 sets
// scMarkOff, a tens digit of 1 sets stationLinesOff. Hence 21 sets only the first, and 111 ignores
// its hundreds. 11.9 counts as 11; rounded to 12 it would leave scMarkOff at 0.
TEST(Layout, ScBarEraseDigitsSwitchTheTriangleAndTheStationLines) {
    struct Case {
        float code;
        int scMarkOff, stationLinesOff;
    } cases[] = {{11, 1, 1}, {10, 0, 1}, {21, 1, 0}, {1, 1, 0}, {0, 0, 0}, {111, 1, 1}, {11.9f, 1, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        ProfileProject p = baseProject();
        p.scBarErase() = c.code;
        PlotLayout l = computeLayout(p);
        EXPECT_EQ(l.scMarkOff, c.scMarkOff) << c.code;
        EXPECT_EQ(l.stationLinesOff, c.stationLinesOff) << c.code;
    }
}

// Mode 0 gives the frame-relative origin, 1 the absolute one and 2 the automatic one. The other
// values are chosen so that each sum differs: the two bands add up to 1.5 + 0.25 + 1 + 0.25 = 3,
// and the stations start at 250 to show that distances are taken relative to the first.
ProfileProject layoutProject(float mode) {
    ProfileProject p = baseProject();
    p.commandMode() = mode;
    p.barToLeft() = 3;
    p.nameBoxHeight() = 2;
    p.bandInterval() = 0.5f;
    p.startOffset() = 2;
    p.drawingOffsetX() = 5;
    p.drawingOffsetY() = 4;
    p.bandCount() = 2;
    p.bandGeometry(1, 1) = 1.5f;
    p.bandGeometry(2, 1) = 0.25f;
    p.bandGeometry(1, 2) = 1;
    p.bandGeometry(2, 2) = 0.25f;
    setStation(p, 1, "No.0", 250, 12);
    setStation(p, 2, "No.1", 280, 12);
    return p;
}

TEST(Layout, AnchorsFromTheSettingsOrTheAutomaticOrigin) {
    {
        // The anchors build on each other: nameBoxRight = 5 + 3, bandLeft = 8 + 0.5 and
        // profileBaseY = 4 + 3, the table height.
        PlotLayout l = computeLayout(layoutProject(1));
        EXPECT_FLOAT_EQ(l.tableHeight, 3);
        EXPECT_FLOAT_EQ(l.originX, 5);
        EXPECT_FLOAT_EQ(l.originY, 4);
        EXPECT_FLOAT_EQ(l.nameBoxRight, 8);
        EXPECT_FLOAT_EQ(l.bandLeft, 8.5f);
        EXPECT_FLOAT_EQ(l.profileBaseY, 7);
        EXPECT_FLOAT_EQ(l.relDistance[1], 0);
        EXPECT_FLOAT_EQ(l.relDistance[2], 30);
    }
    // Automatic origin: the first station at x = 0, the datum level at y = 0.
    ProfileProject p = layoutProject(2);
    PlotOutput out;
    PlotTransform t;
    // stationX and heightY take a run, so the layout is wrapped in one with an output that is
    // never opened; nothing is drawn here.
    DrawingRun run{p, out, t, computeLayout(p)};
    // The drawing offsets 5 and 4 play no part here. The origin is minus what lies between it and
    // the first station, 3 + 0.5 + 2, and minus the table height.
    EXPECT_FLOAT_EQ(run.layout.originX, -5.5f);
    EXPECT_FLOAT_EQ(run.layout.originY, -3);
    EXPECT_FLOAT_EQ(stationX(run, run.layout.bandLeft, 1), 0);
    EXPECT_FLOAT_EQ(heightY(run, p.datumLevel()), 0);
    EXPECT_EQ(originModeOf(layoutProject(0)), OriginMode::FrameRelative);
    // The mode is not rounded before the test for 0: rounding half to even would turn 0.5 into
    // FrameRelative.
    EXPECT_EQ(originModeOf(layoutProject(0.5f)), OriginMode::Absolute);
}

// 2.5 still draws both parts, so the mode is compared as it stands and not rounded to 3 first.
TEST(Stages, BandFrameAndDatumBarOnlyBelowCommandModeThree) {
    for (float mode : {0.0f, 2.0f, 2.5f, 3.0f, 4.0f}) {
        TestRun r(layoutProject(mode));
        r.run->layout = computeLayout(r.project);
        drawStages(*r);
        // Labels are written one character per LB record, so a search for "DL" would find nothing.
        // D and L share a size class, which is why no size records stand between them.
        bool datumLabel = r.out.records.find("LBD\x03\r\nLBL\x03") != std::string::npos;
        EXPECT_EQ(datumLabel, mode < 3) << mode;
        // This project has no other labels than the scale texts and the DL bar's.
        bool labels = r.out.records.find("DI") != std::string::npos;
        EXPECT_EQ(labels, mode < 3) << mode;
    }
}

using test::expectSameProject;

TEST(Stages, OnlyStructurePensDecorationPensAndFixedTextsAreWrittenBack) {
    ProfileProject p = layoutProject(0);
    p.boldPen() = 14;  // pens above 8 everywhere: only the two kinds of pen are stored capped
    p.textPen() = 12;
    p.bandStyle(1, 1) = 11;
    p.bandStyle(2, 1) = 100;
    p.bandStyle(3, 1) = 13;
    p.bandStyle(4, 1) = 100;
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 1)) = "NAME  ";
    p.itemPlacement(1) = 1;
    p.itemPlacement(2) = 1;
    // With all three pitches at 1, each tick is long and labelled, so the bar uses the bold pen 14
    // and the text pen 12. Neither may come back capped in the project.
    p.dlBarPitch() = 1;
    p.dlLongBarPitch() = 1;
    p.dlTextPitch() = 1;
    p.riseHeight() = 3;
    p.manholeNumberItem() = 3;
    p.sectionDistanceText() = 1;
    p.sectionDistanceItem() = 4;
    p.pipeNumberItem() = 0.5f;
    p.penCountPairs(1) = 19;
    setStation(p, 3, "INR", 280, 11);
    setValue(p, 6, 3, 1);
    setValue(p, 8, 3, 0);  // becomes 2
    setStation(p, 4, "BOX", 280, 11);
    setValue(p, 8, 4, 12);  // becomes 8
    setStation(p, 5, "  No.2  ", 300, 11.5f);
    p.planCount() = 1;
    p.planItems(1, 1) = 6;
    p.planItems(2, 1) = 6;
    p.itemKind(6) = 15;
    p.groundLineCount() = 1;
    p.penCountPairs(3) = 19;
    p.penCountPairs(4) = 2;
    p.groundDistance(1, 2) = 300;
    p.decorationCount() = 2;
    p.decorations(2, 1) = 0;
    p.decorations(4, 1) = 9;  // becomes 8
    p.decorations(5, 1) = 100;
    p.textValues(0, ProfileProject::decorationFormatIndex(1)) = " TITLE ";  // stored trimmed
    p.decorations(1, 2) = 1;
    p.decorations(2, 2) = 2;
    p.decorations(4, 2) = 10;  // becomes 8
    p.decorations(5, 2) = 100;
    p.textValues(0, ProfileProject::decorationFormatIndex(2)) = "&  &";
    p.decorationTexts(2, 1) = "  T ";

    // Copied before drawing and changed only where a write-back is wanted, so a stage that stores
    // anything else fails the comparison. The blanks in "NAME  ", "  No.2  " and "  T " must
    // survive.
    ProfileProject expected = p;
    expected.numericValues(expected.itemRow(8), 3) = 2;
    expected.numericValues(expected.itemRow(8), 4) = 8;
    expected.decorations(4, 1) = 8;
    expected.decorations(4, 2) = 8;
    expected.textValues(0, ProfileProject::decorationFormatIndex(1)) = "TITLE";

    TestRun r(p);
    r.run->layout = computeLayout(r.project);
    drawStages(*r);
    expectSameProject(r.project, expected);
    // Of the texts set above, only the decorations contain a T, so this also shows that drawing
    // got as far as them.
    EXPECT_NE(r.out.records.find("LBT\x03"), std::string::npos);  // the stages did draw
}

// ---- the whole plot command -----------------------------------------------------

struct PlotDir {
    test::ScratchDir scratch{"plot"};
    const fs::path root = scratch.root;
    WorkSettings work;
    PlotDir() {
        // The trailing slash is needed because file names are appended to the directory directly.
        work.homeDirectory = root.string() + "/";
        work.dataDirectory = root.string() + "/";
        std::string error;
        writeFileAtomically(work.homeDirectory + "waku.mem", " 430           200           10430         7200\r\n",
                            error);
    }
    std::string read(const std::string& name) {
        std::string contents, error;
        readWholeFile(work.dataDirectory + name, contents, error);
        return contents;
    }
};

// The four numbers of waku.mem come back in the same order, each 15 wide with three decimals and
// no commas between them.
const std::string kWindow = rec("IW " + fixed(430, 15, 3) + fixed(200, 15, 3) + fixed(10430, 15, 3) +
                                fixed(7200, 15, 3) + ";");
const std::string kClosing = rec("SP 0;") + rec("NR;");

// One call of the whole plot command: a scratch home and data directory
// (PlotDir), a headless console, and the menu in command-line mode with `key`
// (interactive without one), plotting to T.
struct RunPlotCall : PlotDir {
    // Declared before console, which is built on it; members are initialised in declaration order.
    HeadlessConsole keys;
    Console console{keys};
    PlotMenuState menu;
    PlotOutput out;
    PlotTransform t;
    PlotFrame frame;
    explicit RunPlotCall(const char* key = nullptr) {
        menu.commandLineMode = key != nullptr;
        if (key) menu.commandLineKey = key;
        menu.plotFileName = "T";
    }
    PlotRunEnd run(ProfileProject& p) { return runPlot(console, p, work, menu, out, t, frame); }
};

TEST(RunPlot, EscDuringTheBandFrameStillWritesTheClosingRecords) {
    RunPlotCall call("F");
    // In command-line mode the menu takes its key from commandLineKey, so the queued Esc is left
    // for the drawing.
    call.keys.pushKey(keys::kEsc);  // read by the keyboard check of the first line
    ProfileProject p = layoutProject(1);
    PlotRunEnd end = call.run(p);
    EXPECT_TRUE(end.endProgram);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(call.t.abortRequested, 0);
    // Absolute origin: the lower name box line of band 1 from (6, 4) to (8, 4).
    EXPECT_EQ(records(call.read("T.hpl")), records(kWindow + sp(1) + sp(1) + line(2400, 1600, 3200, 1600) + kClosing));
    EXPECT_TRUE(fs::exists(call.root / "T.png"));
}

TEST(RunPlot, AStoppedPlotIsStillConvertedToJwc) {
    RunPlotCall call("J");
    // Esc again ends the drawing early, so the converter gets a file holding only part of the
    // plot.
    call.keys.pushKey(keys::kEsc);
    ProfileProject p = layoutProject(1);
    PlotRunEnd end = call.run(p);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_TRUE(fs::exists(call.root / "T.jwc"));
    EXPECT_FALSE(fs::exists(call.root / "T.hpl"));  // consumed by the converter
    EXPECT_EQ(call.menu.plotDestination, 0);
}

TEST(RunPlot, OriginModesPlaceTheFirstStation) {
    struct Case {
        float mode;
        std::string stationLine;
    } cases[] = {
        // automatic origin: the first station at plotter 0, the datum level at 0
        {2, line(0, 0, 0, 800)},
        // frame-relative: drawing (0, 0) is P1 = (430, 200); the station at
        // x = 5 + 3 + 0.5 + 2 = 10.5, the datum line at y = 4 + 3 = 7
        {0, line(430 + 4200, 200 + 2800, 430 + 4200, 200 + 3600)},
        // absolute with the drawing offsets: plotter 0 is drawing 0
        {1, line(4200, 2800, 4200, 3600)},
    };
    // Station 1 is 2 above the datum level at 1:100, so its line is 2 x 400 = 800 plotter units
    // long in each mode; only its foot moves.
    for (const Case& c : cases) {
        RunPlotCall call("F");
        ProfileProject p = layoutProject(c.mode);
        call.run(p);
        std::string hpl = call.read("T.hpl");
        EXPECT_NE(hpl.find(sp(1) + c.stationLine), std::string::npos) << c.mode;
        EXPECT_EQ(hpl.substr(hpl.size() - kClosing.size()), kClosing) << c.mode;
    }
}

TEST(RunPlot, NInTheMenuDrawsNothing) {
    RunPlotCall call;
    // Without a command-line key the menu is interactive and reads this key itself. No key may be
    // left over afterwards, and endProgram stays false, unlike in the command-line run above.
    call.keys.pushKey("n");
    ProfileProject p = layoutProject(0);
    PlotRunEnd end = call.run(p);
    EXPECT_FALSE(end.endProgram);
    EXPECT_EQ(call.t.abortRequested, 0);
    EXPECT_FALSE(fs::exists(call.root / "T.hpl"));
    EXPECT_EQ(call.keys.pendingKeys(), 0u);
}

}  // namespace
}  // namespace tavik
