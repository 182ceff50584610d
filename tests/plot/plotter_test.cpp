// The serial plotter destinations against a fake plotter on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include "platform/sjis.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "plot/plot_channels.h"
#include "platform/sjis.h"
#include "plot/plotting_menu.h"
#include "fake_plotter.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

using test::crlf;
using test::FakePlotter;

const char* kPlotterIw = "IW         170.000        602.000      15370.000      10602.000;\r\n";
const std::string kPlotterWaku = " 170           602           15370         10602 \r\n";

class SerialPlotter : public test::PlotRunFixture {};

TEST_F(SerialPlotter, YAsksTheFramePlotsAndAFileRunUsesTheFrameLater) {
    FakePlotter plotter(false);
    ASSERT_FALSE(plotter.path.empty());
    work.plotterDevice = plotter.path + ":9600";
    ASSERT_EQ(menuWith({"Y"}), PlotMenuResult::Draw);
    EXPECT_EQ(out.sinkKind, SinkKind::Plotter);
    EXPECT_EQ(frame.p1x, 170);
    EXPECT_EQ(frame.p2y, 10602);
    EXPECT_EQ(get(home + "waku.mem"), kPlotterWaku);
    endOfRun(console, work, menu, out, t);
    EXPECT_EQ(plotter.receivedAll(), crlf({"IN;", "IN;", "OP;"}) + kPlotterIw + crlf({"SP 0;", "NR;"}));

    // No plotter attached any more: the file run takes the stored frame.
    work.plotterDevice = "/nonexistent/ttyPLOT";
    ASSERT_EQ(menuWith({"F"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    EXPECT_EQ(get(data + "tempplot.hpl"), kPlotterIw + crlf({"SP 0;", "NR;"}));
}

TEST_F(SerialPlotter, PSetsUpThePaperAndPreviewsOnTheScreenOnly) {
    FakePlotter plotter(false);
    work.plotterDevice = plotter.path;
    ASSERT_EQ(menuWith({"p"}), PlotMenuResult::Draw);
    EXPECT_EQ(out.sinkKind, SinkKind::Null);
    EXPECT_EQ(get(home + "waku.mem"), kPlotterWaku);
    endOfRun(console, work, menu, out, t);
    // The plotter saw only the set-up; the drawing went to the null device.
    EXPECT_EQ(plotter.receivedAll(), crlf({"IN;", "IN;", "OP;"}));
    EXPECT_EQ(dataFiles(), 1u);  // the preview PNG only
}

TEST_F(SerialPlotter, WPlotsWithTheStoredFrameWithoutAsking) {
    FakePlotter plotter(true);  // would never answer
    work.plotterDevice = plotter.path;
    ASSERT_EQ(menuWith({"w"}), PlotMenuResult::Draw);
    EXPECT_EQ(frame.p1x, 430);
    endOfRun(console, work, menu, out, t);
    EXPECT_EQ(plotter.receivedAll(), crlf({"IN;"}) + test::kFixtureIw + crlf({"SP 0;", "NR;"}));
}

TEST_F(SerialPlotter, ASilentPlotterTimesOutWithAMessage) {
    FakePlotter plotter(true);
    work.plotterDevice = plotter.path;
    out.plotterTimeoutMs = 200;
    std::string before = get(home + "waku.mem");
    ASSERT_EQ(menuWith({"Y", "x"}), PlotMenuResult::Failed);
    EXPECT_NE(keys.transcript.find(sjis(u8"プロッタ ") + plotter.path + sjis(u8" が応答しません")), std::string::npos)
        << toUtf8(keys.transcript);
    EXPECT_EQ(get(home + "waku.mem"), before);
    EXPECT_EQ(out.sinkKind, SinkKind::None);

    menu.commandLineMode = true;
    menu.commandLineKey = "Y";
    ASSERT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
    EXPECT_EQ(endAfterFailedMenu(menu).exitStatus, 1);
}

// A plotter device that is no terminal: a named pipe (a spooler or a
// network bridge reading it). W plots to it as to a serial port.
TEST_F(SerialPlotter, ANamedPipeTakesThePlot) {
    const std::string fifo = root + "/plotter.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end, open before the plot: everything written waits in
    // the pipe once the writes have returned.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    work.plotterDevice = fifo;
    ASSERT_EQ(menuWith({"w"}), PlotMenuResult::Draw);
    EXPECT_EQ(out.sinkKind, SinkKind::Plotter);
    endOfRun(console, work, menu, out, t);
    std::string received;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(received, crlf({"IN;"}) + test::kFixtureIw + crlf({"SP 0;", "NR;"}));
}

TEST_F(SerialPlotter, ANamedPipeCannotAnswerTheFrameQuestion) {
    const std::string fifo = root + "/plotter.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    work.plotterDevice = fifo;
    out.plotterTimeoutMs = 200;
    const std::string before = get(home + "waku.mem");
    EXPECT_EQ(menuWith({"Y", "x"}), PlotMenuResult::Failed);
    // The pipe is written only: nothing answers (never our own records read
    // back as the answer), and the frame stays as it was.
    EXPECT_NE(keys.transcript.find(sjis(u8"プロッタ ") + fifo + sjis(u8" が応答しません")), std::string::npos)
        << toUtf8(keys.transcript);
    EXPECT_EQ(get(home + "waku.mem"), before);
    std::string received(64, '\0');
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, received.data(), received.size()))));
    EXPECT_EQ(received, crlf({"IN;", "IN;", "OP;"}));  // the question went out
    ::close(reader);
}

// Without a setting of its own the plotter gets 5 seconds to answer.
TEST_F(SerialPlotter, TheDefaultWaitForAnAnswerIsFiveSeconds) {
    EXPECT_EQ(PlotOutput{}.plotterTimeoutMs, 5000);
    FakePlotter plotter(true);
    work.plotterDevice = plotter.path;
    out.plotterTimeoutMs = PlotOutput{}.plotterTimeoutMs;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(menuWith({"Y", "x"}), PlotMenuResult::Failed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(5000));
    EXPECT_LT(waited, std::chrono::seconds(60));
    EXPECT_NE(keys.transcript.find(sjis(u8" が応答しません")), std::string::npos);
}

}  // namespace
}  // namespace tavik
