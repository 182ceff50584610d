// A frame of "nan", "inf" or a number beyond the float range is not a frame:
// from waku.mem it is refused like any text that is not a number, and a
// plotter answering OP; with it is refused without waku.mem being rewritten.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "plot/plot_channels.h"
#include "plot/plotting_menu.h"
#include "platform/sjis.h"
#include "fake_plotter.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

const char* const kNotNumbers[] = {"nan", "inf", "-inf", "1e999", "1e39", "-1E+40", "NaN", "infinity"};

TEST(NonFiniteFrame, WakuMemWithANonFiniteValueIsRefused) {
    for (const char* v : kNotNumbers) {
        for (int at = 0; at < 4; ++at) {
            SCOPED_TRACE(std::string(v) + " as value " + std::to_string(at + 1));
            std::string values[4] = {"430", "200", "15200", "10800"};
            values[at] = v;
            const std::string text = values[0] + " " + values[1] + " " + values[2] + " " + values[3] + "\r\n";
            PlotFrame kept{1, 2, 3, 4};
            std::string error;
            EXPECT_FALSE(parseFrameText(text, "waku.mem", kept, error));
            EXPECT_EQ(kept.p1x, 1);
            EXPECT_EQ(kept.p2y, 4);
            // The same words as for "abc".
            EXPECT_NE(error.find(sjis(u8"4 つの数値が読めません")), std::string::npos) << toUtf8(error);
        }
    }
    // The largest float is still a number.
    PlotFrame f;
    std::string error;
    EXPECT_TRUE(parseFrameText("0 0 3.4E+38 -3.4E+38\r\n", "waku.mem", f, error)) << error;
    EXPECT_EQ(f.p2x, 3.4e38f);
}

class NonFinitePlotter : public test::PlotRunFixture {};

TEST_F(NonFinitePlotter, AnOpAnswerWithANonFiniteValueIsRefusedAndWakuMemKept) {
    const std::string before = get(home + "waku.mem");
    for (const char* v : {"nan", "inf", "-inf", "1e999"}) {
        for (const char* key : {"P", "Y"}) {
            SCOPED_TRACE(std::string(key) + " with " + v);
            test::FakePlotter plotter(false, std::string(v) + "," + v + "," + v + "," + v + "\r");
            ASSERT_FALSE(plotter.path.empty());
            work.plotterDevice = plotter.path;
            keys.transcript.clear();
            menu.commandLineMode = true;
            menu.commandLineKey = key;
            EXPECT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
            EXPECT_NE(keys.transcript.find(sjis(u8"の OP; への答えが読めません")), std::string::npos)
                << toUtf8(keys.transcript);
            EXPECT_EQ(get(home + "waku.mem"), before);
            EXPECT_EQ(out.sinkKind, SinkKind::None);
        }
    }
    // One good value among them is not enough either.
    test::FakePlotter plotter(false, "170,nan,15370,10602\r");
    work.plotterDevice = plotter.path;
    menu.commandLineKey = "P";
    EXPECT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
    EXPECT_EQ(get(home + "waku.mem"), before);
}

TEST_F(NonFinitePlotter, AFileRunWithANonFiniteWakuMemFailsAndWritesNoPlot) {
    put(home + "waku.mem", "nan nan nan nan\r\n");
    menu.commandLineMode = true;
    menu.commandLineKey = "F";
    EXPECT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
    EXPECT_NE(keys.transcript.find(sjis(u8"4 つの数値が読めません")), std::string::npos) << toUtf8(keys.transcript);
    EXPECT_EQ(get(home + "waku.mem"), "nan nan nan nan\r\n");
    EXPECT_EQ(dataFiles(), 0u);  // no plot file, no temporary
}

TEST(NonFiniteMagnification, TheScaleEntryAsksAgainForANonFiniteValue) {
    HeadlessConsole keys;
    Console console(keys);
    WorkSettings work;
    PlotMenuState menu;
    PlotOutput out;
    PlotTransform t;
    PlotFrame frame;
    // "inf,1" and "2,nan" are asked again; "2,3" is taken; N goes back.
    keys.pushKeys({"S"});
    for (const char* line : {"inf,1", "2,nan", "2,3"}) {
        keys.typeText(line);
        keys.pushKey(keys::kReturn);
    }
    keys.pushKey("N");
    EXPECT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Back);
    EXPECT_EQ(menu.screenMagnification, 2);
    EXPECT_EQ(menu.plotMagnification, 3);
    std::size_t redo = 0;
    for (std::size_t at = keys.transcript.find("Redo from start"); at != std::string::npos;
         at = keys.transcript.find("Redo from start", at + 1))
        ++redo;
    EXPECT_EQ(redo, 2u);
}

}  // namespace
}  // namespace tavik
