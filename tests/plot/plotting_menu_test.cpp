#include "plot/plotting_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sys/time.h>

#include "platform/files.h"
#include "platform/sjis.h"
#include "plot/hpgl_writer.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

using test::crlf;
using test::kFixtureIw;

// Held as Shift-JIS bytes, like the transcript it is compared with, so size() and find count
// bytes, not characters.
const std::string kMenuLine = sjis(u8" Plotting(S:ｽｹｰﾙ/P:図面set/Y:plot/N:戻る/F:file/J:JWC/D:DXF/H:HPGLP/ :画面)");

// The search resumes one byte after each hit, so overlapping hits count: "aa" in "aaa" gives 2. An
// empty part would match at each position and give size() + 1.
std::size_t occurrences(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
    return n;
}

// PATH belongs to the whole process, so a test that changes it would affect later tests in the
// same process; TearDown puts it back.
class PlottingMenu : public test::PlotRunFixture {
protected:
    // PATH with the stand-in converters first; their arguments go to `log`.
    void useStandIns(int status) {
        log = root + "/args";
        setenv("PATH", (std::string(TAVIK_TEST_DATA) + "/plot/bin:" + savedPath).c_str(), 1);
        setenv("TAVIK_TEST_LOG", log.c_str(), 1);
        setenv("TAVIK_TEST_STATUS", std::to_string(status).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        PlotRunFixture::TearDown();
    }
    // Read when the fixture object is made, before a test body can change PATH. getenv gives null
    // for an unset variable, which std::string must not be built from, hence the fallback.
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::string log;
};

TEST_F(PlottingMenu, MenuLineIsShownAndClearedAfterTheKey) {
    ASSERT_EQ(menuWith({"n"}), PlotMenuResult::Back);
    EXPECT_EQ(keys.transcript.substr(0, kMenuLine.size()), kMenuLine);
    EXPECT_EQ(screenRowText(console, 1), std::string(80, ' '));
    EXPECT_FALSE(console.screen.cursorVisible);
}

TEST_F(PlottingMenu, NWritesNothingAnywhere) {
    ASSERT_EQ(menuWith({"N"}), PlotMenuResult::Back);
    EXPECT_EQ(t.abortRequested, 1);
    // None means that no sink was opened; a screen-only run has Null instead.
    EXPECT_EQ(out.sinkKind, SinkKind::None);
    EXPECT_EQ(dataFiles(), 0u);
}

TEST_F(PlottingMenu, FileKeysCreateThePlotFileAndSetTheDestination) {
    struct Case {
        const char* key;
        float destination;
    };
    for (Case c : {Case{"f", 0}, Case{"D", 1}, Case{"j", 2}, Case{"H", 3}}) {
        // Each key starts from a fresh state, or the file name and destination set by the key
        // before would hide a key that sets neither.
        menu = PlotMenuState{};
        ASSERT_EQ(menuWith({c.key}), PlotMenuResult::Draw) << c.key;
        EXPECT_EQ(menu.plotFileName, "tempplot");
        EXPECT_EQ(menu.plotDestination, c.destination) << c.key;
        EXPECT_EQ(out.sinkKind, SinkKind::File);
        std::string error;
        // Records wait in a buffer until the close, so the file can be compared only after it.
        ASSERT_TRUE(closeSink(out, error)) << error;
        EXPECT_EQ(get(data + "tempplot.hpl"), kFixtureIw) << c.key;
        EXPECT_EQ(frame.p1x, 430);
        EXPECT_EQ(frame.p2y, 10800);
    }
}

TEST_F(PlottingMenu, ScaleEntrySetsTheMagnificationsAndShowsTheMenuAgain) {
    keys.pushKey("S");
    keys.typeText("2,0");
    // The queue already holds S and 2,0. The Return here ends that entry, and N leaves the menu
    // when it shows the second time.
    ASSERT_EQ(menuWith({keys::kReturn, "N"}), PlotMenuResult::Back);
    EXPECT_EQ(menu.screenMagnification, 2);
    EXPECT_EQ(menu.plotMagnification, 1);  // 0 is taken as 1 when the menu shows again
    EXPECT_EQ(occurrences(keys.transcript, kMenuLine), 2u);
    EXPECT_NE(keys.transcript.find(sjis(u8"  倍率     画面,ｐｌｏｔ 2,0")), std::string::npos);
}

TEST_F(PlottingMenu, ScaleEntryAsksAgainUntilItHoldsTwoNumbers) {
    keys.pushKey("s");
    keys.typeText("abc");
    keys.pushKey(keys::kReturn);
    keys.typeText("1,2,3");
    keys.pushKey(keys::kReturn);
    // Backspace rubs out the x before Return, so this entry becomes 0,4 and is accepted. Only abc
    // (no number) and 1,2,3 (three fields) are refused, which makes two messages.
    keys.typeText("0,x");
    keys.pushKeys({keys::kBackspace, "4", keys::kReturn, "n"});
    ASSERT_EQ(menuWith({}), PlotMenuResult::Back);
    EXPECT_EQ(screenRowText(console, 2).substr(0, 15), "Redo from start");
    EXPECT_EQ(occurrences(keys.transcript, "Redo from start"), 2u);
    EXPECT_EQ(menu.screenMagnification, 1);  // 0 becomes 1
    EXPECT_EQ(menu.plotMagnification, 4);
}

TEST_F(PlottingMenu, EscAtTheScaleEntryLeavesNoOldTextBehind) {
    // Two tries that do not hold two numbers, then ESC: the magnifications
    // stay, and neither "Redo from start" nor a prompt is left on the screen.
    menu.screenMagnification = 3;
    menu.plotMagnification = 2;
    keys.pushKey("s");
    keys.typeText("abc");
    keys.pushKey(keys::kReturn);
    keys.typeText("7");
    keys.pushKey(keys::kReturn);
    keys.typeText("1,");
    keys.pushKeys({keys::kEsc, "n"});
    ASSERT_EQ(menuWith({}), PlotMenuResult::Back);
    EXPECT_EQ(occurrences(keys.transcript, "Redo from start"), 2u);
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(screenRowText(console, row), std::string(80, ' ')) << row;
    EXPECT_EQ(menu.screenMagnification, 3);
    EXPECT_EQ(menu.plotMagnification, 2);
}

TEST_F(PlottingMenu, OtherKeysPlotToTheScreenOnlyWithTheStoredFrame) {
    for (const char* key : {" ", "Q", "9"}) {
        ASSERT_EQ(menuWith({key}), PlotMenuResult::Draw) << key;
        EXPECT_EQ(out.sinkKind, SinkKind::Null);
        EXPECT_EQ(frame.p1x, 430);
        EXPECT_EQ(menu.plotDestination, 0);
    }
    // Not even a preview exists, because these runs stop short of endOfRun, which writes it.
    EXPECT_EQ(dataFiles(), 0u);
}

TEST_F(PlottingMenu, FileRunEndsWithClosingRecordsAndTheWorkFileDeleted) {
    put(work.workFileName, "work");
    menu.plotFileName = "SAMPLE";
    ASSERT_EQ(menuWith({"F"}), PlotMenuResult::Draw);
    setUpTransform(out, t, frame, menu.screenMagnification, menu.plotMagnification);
    setUpOrigin(t, frame, OriginMode::FrameRelative);
    drawLine(out, t, 0, 0, 1, 1, 0);
    keys.pushKeys({"a", "b"});  // typed during the plot: discarded before the wait
    PlotRunEnd end = endOfRun(console, work, menu, out, t);
    EXPECT_FALSE(end.endProgram);
    EXPECT_EQ(get(data + "SAMPLE.hpl"),
              kFixtureIw + crlf({"PA;", "PU     430,     200;", "PD     830,     600;", "PU;", "SP 0;", "NR;"}));
    EXPECT_NE(keys.transcript.find("Hit any key !!"), std::string::npos);
    EXPECT_EQ(keys.exhaustedWaits, 1);  // the wait found no key left
    EXPECT_FALSE(exists(work.workFileName));
    EXPECT_TRUE(exists(data + "SAMPLE.png"));
    EXPECT_NE(keys.transcript.find(sjis(u8"プレビュー: ") + data + "SAMPLE.png"), std::string::npos);
    EXPECT_NE(keys.transcript.find("HP-GL: " + data + "SAMPLE.hpl"), std::string::npos);
    EXPECT_EQ(screenRowText(console, 1), std::string(80, ' '));  // cleared after the key
}

// A menu that could not open its sink or read its frame says that nothing
// was written, on the screen and in a batch run alike.
TEST_F(PlottingMenu, AFailedMenuSaysNothingWasWritten) {
    std::filesystem::remove(home + "waku.mem");
    for (bool batch : {false, true}) {
        keys.transcript.clear();
        menu = PlotMenuState{};
        menu.commandLineMode = batch;
        menu.commandLineKey = "F";
        ASSERT_EQ(batch ? menuWith({}) : menuWith({"F", " "}), PlotMenuResult::Failed);
        EXPECT_NE(keys.transcript.find(sjis(u8"ファイルは書き出していません。")), std::string::npos) << batch;
        EXPECT_EQ(dataFiles(), 0u);
    }
}

TEST_F(PlottingMenu, DxfRunRemovesThePlotFileOnlyWhenTheConverterSucceeds) {
    useStandIns(0);
    ASSERT_EQ(menuWith({"D"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    // The converter reads the run's own plot file (in a directory of its
    // own beside the plot files, gone after the run) and writes the DXF
    // file beside the plot files.
    const std::string args = get(log);
    const std::string head = "-o\n" + data + "tempplot.dxf\n" + data + ".tempplot.";
    EXPECT_EQ(args.substr(0, head.size()), head);
    // The tail "/tempplot.hpl" and its newline make 14 bytes. Between head and tail stand just the
    // 6 characters that make the directory name unique, so the total is head + 6 + 14, and cutting
    // 14 bytes off ownPlot leaves the directory.
    EXPECT_EQ(args.substr(args.size() - 14), "/tempplot.hpl\n");
    EXPECT_EQ(args.size(), head.size() + 6 + 14);
    const std::string ownPlot = args.substr(args.find(data + ".tempplot."), std::string::npos);
    EXPECT_FALSE(exists(ownPlot.substr(0, ownPlot.size() - 14)));  // its directory
    EXPECT_FALSE(exists(data + "tempplot.hpl"));
    EXPECT_EQ(dataFiles(), 1u);  // the preview only: the stand-in wrote no DXF
    EXPECT_EQ(menu.plotDestination, 0);

    // Only the exit status differs from the first run: with 3 instead of 0 the plot file must
    // stay, and the message must carry the 3.
    useStandIns(3);
    ASSERT_EQ(menuWith({"D", "x"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    EXPECT_TRUE(exists(data + "tempplot.hpl"));
    EXPECT_NE(keys.transcript.find(sjis(u8"tavkdxf が失敗しました。 (終了コード 3) ") + data +
                                   sjis(u8"tempplot.hpl は残します。")),
              std::string::npos)
        << toUtf8(keys.transcript);
}

TEST_F(PlottingMenu, MissingConverterIsReportedAndThePlotFileKept) {
    // PATH holds this one directory alone, so a converter installed on the machine cannot be found
    // by chance.
    setenv("PATH", (root + "/nowhere").c_str(), 1);
    ASSERT_EQ(menuWith({"D"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    EXPECT_TRUE(exists(data + "tempplot.hpl"));
    EXPECT_NE(keys.transcript.find(sjis(u8"tavkdxf が見つかりません。 ") + data + "tempplot.hpl"), std::string::npos);
}

TEST_F(PlottingMenu, PrinterRunKeepsThePlotFile) {
    useStandIns(0);
    ASSERT_EQ(menuWith({"h"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    // The log has one argument per line. Unlike the D run, H passes the user's own plot file, not
    // a copy in a private directory.
    EXPECT_EQ(get(log), "-printer=1\n" + data + "tempplot.hpl\n");
    EXPECT_TRUE(exists(data + "tempplot.hpl"));
    EXPECT_EQ(menu.plotDestination, 0);
}

TEST_F(PlottingMenu, JwcRunConvertsAndRemovesThePlotFile) {
    ASSERT_EQ(menuWith({"J"}), PlotMenuResult::Draw);
    endOfRun(console, work, menu, out, t);
    EXPECT_TRUE(exists(data + "tempplot.jwc"));
    EXPECT_FALSE(exists(data + "tempplot.hpl"));
    EXPECT_EQ(menu.plotDestination, 0);
    // The run converts a plot file of its own, but names the user's.
    EXPECT_NE(keys.transcript.find("[" + data + "tempplot.hpl]" + sjis(u8"  を [ 1 ]倍で 変換中")), std::string::npos)
        << toUtf8(keys.transcript);
    EXPECT_EQ(keys.transcript.find("/.tempplot."), std::string::npos) << toUtf8(keys.transcript);
}

// A D or J run that was killed leaves its private directory (".NAME.XXXXXX"
// holding its plot file) behind; the next plot of the project removes it once
// it is older than any running plot's, and nothing else.
TEST_F(PlottingMenu, APlotRemovesPrivateDirectoriesThatKilledRunsLeft) {
    const std::time_t old = std::time(nullptr) - kStaleTemporarySeconds - 60;
    // A directory (and its files) as a run killed 11 minutes ago leaves it.
    auto leave = [&](const std::string& dir, bool aged, bool agedFile = true) {
        std::filesystem::create_directory(data + dir);
        put(data + dir + "/tempplot.hpl", "IN;\r\n");
        struct timeval times[2] = {{old, 0}, {old, 0}};
        if (aged && agedFile) {
            ASSERT_EQ(::utimes((data + dir + "/tempplot.hpl").c_str(), times), 0);
        }
        // The directory is aged last: creating the plot file inside it sets its modification time
        // to now, which would undo an earlier change. A failed ASSERT in here leaves only the
        // lambda, not the test.
        if (aged) {
            ASSERT_EQ(::utimes((data + dir).c_str(), times), 0);
        }
    };
    struct Case {
        const char* dir;
        bool aged, agedFile, removed;
    };
    // To be removed, a directory needs a leading dot, the plot file's name, a dot and six letters
    // or digits, and both it and its file must be old. Each row marked false misses at least one
    // of these: abcdefg has seven letters, ab-def a hyphen, and the last row lacks the leading
    // dot.
    const Case cases[] = {
        {".tempplot.aB3xQ9", true, true, true},     // left by a killed run
        {".tempplot.Zz0000", true, true, true},
        {".tempplot.fResh1", false, false, false},  // a run at work now
        {".tempplot.Busy22", true, false, false},   // an old directory, a file written just now
        {".tempplot.abcdefg", true, true, false},   // not the program's pattern
        {".tempplot.ab-def", true, true, false},
        {".other.aB3xQ9", true, true, false},       // another plot file's
        {"tempplot.aB3xQ9", true, true, false},
    };
    for (const Case& c : cases) leave(c.dir, c.aged, c.agedFile);
    // Plain1 fits the name pattern and is aged below, so its being a plain file is the one thing
    // that keeps it.
    put(data + ".tempplot.Plain1", "not a directory");
    struct timeval times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(::utimes((data + ".tempplot.Plain1").c_str(), times), 0);

    // The directories are set up once, before both runs. The second pass therefore shows that the
    // kept ones survive another plot too.
    for (const char* key : {"f", "J"}) {
        menu = PlotMenuState{};
        ASSERT_EQ(menuWith({key}), PlotMenuResult::Draw) << key;
        endOfRun(console, work, menu, out, t);
        for (const Case& c : cases) {
            EXPECT_EQ(exists(data + c.dir), !c.removed) << key << " " << c.dir;
            if (!c.removed) {
                EXPECT_TRUE(exists(data + c.dir + "/tempplot.hpl")) << key << " " << c.dir;
            }
        }
        EXPECT_TRUE(exists(data + ".tempplot.Plain1")) << key;
    }
    // The J run's own directory went with it: no other directory is left.
    std::size_t directories = 0;
    for (const auto& e : std::filesystem::directory_iterator(data)) directories += e.is_directory();
    EXPECT_EQ(directories, 6u);  // fResh1, Busy22, abcdefg, ab-def, .other.aB3xQ9, tempplot.aB3xQ9
}

// A plot file whose writing failed is kept for the user to look at and never
// handed to a converter: D, J and H run nothing on it.
TEST_F(PlottingMenu, APlotWhoseWriteFailedIsNotConverted) {
    for (const char* key : {"D", "J", "H"}) {
        SCOPED_TRACE(key);
        useStandIns(0);
        // The log's absence is the proof that no converter ran, so one left by an earlier key must
        // go first. useStandIns has to come before this, since it sets the path.
        std::filesystem::remove(log);
        ASSERT_EQ(menuWith({key, "x"}), PlotMenuResult::Draw);
        // The faults are armed only after the menu has returned, so that the count of writes
        // starts with endOfRun and not with what the menu itself writes.
        resetFileFaults();
        fileFaults().failWriteAt = 1;  // the plot file's first write (its records wait in a buffer until the close)
        PlotRunEnd end = endOfRun(console, work, menu, out, t);
        resetFileFaults();
        EXPECT_EQ(end.exitStatus, 0);
        EXPECT_FALSE(exists(log)) << "a converter ran";
        EXPECT_FALSE(exists(data + "tempplot.hpl"));
        EXPECT_FALSE(exists(data + "tempplot.jwc"));
        EXPECT_NE(keys.transcript.find(data + "tempplot.hpl" + sjis(u8" に書き込めません: ")), std::string::npos)
            << toUtf8(keys.transcript);
        EXPECT_EQ(menu.plotDestination, 0);
        std::filesystem::remove(data + "tempplot.hpl");
    }
}

TEST_F(PlottingMenu, BatchFileRunWaitsForNoKeyAndEndsTheProgram) {
    menu.commandLineMode = true;
    menu.commandLineKey = "F";
    ASSERT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Draw);
    PlotRunEnd end = endOfRun(console, work, menu, out, t);
    EXPECT_TRUE(end.endProgram);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(keys.transcript.substr(0, kMenuLine.size()), kMenuLine);
    EXPECT_EQ(keys.transcript.find("Hit any key !!"), std::string::npos);
    EXPECT_EQ(keys.exhaustedWaits, 0);
    // Nothing was drawn, so the closing records follow the frame directly, without the PA; and PU;
    // that a run with a line has.
    EXPECT_EQ(get(data + "tempplot.hpl"), kFixtureIw + crlf({"SP 0;", "NR;"}));
}

TEST_F(PlottingMenu, BatchRunWithoutAKeyIsScreenOnly) {
    menu.commandLineMode = true;
    ASSERT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Draw);
    EXPECT_EQ(out.sinkKind, SinkKind::Null);
    PlotRunEnd end = endOfRun(console, work, menu, out, t);
    EXPECT_TRUE(end.endProgram);
    EXPECT_EQ(keys.exhaustedWaits, 0);
    EXPECT_TRUE(exists(data + "tempplot.png"));  // the preview, even for the screen
    EXPECT_EQ(dataFiles(), 1u);
}

TEST_F(PlottingMenu, MissingFrameFileKeepsAnOlderPlotFile) {
    std::filesystem::remove(home + "waku.mem");
    // The old contents show the order of work: the menu must find the frame file missing before it
    // opens, and so empties, the plot file.
    put(data + "tempplot.hpl", "old");
    menu.commandLineMode = true;
    menu.commandLineKey = "F";
    ASSERT_EQ(plottingMenu(console, work, menu, out, t, frame), PlotMenuResult::Failed);
    EXPECT_EQ(get(data + "tempplot.hpl"), "old");
    EXPECT_NE(keys.transcript.find(home + "waku.mem"), std::string::npos);
    // A failed menu ends the program with status 1 in command-line mode; with a user at the keys,
    // as in the next test, the program goes on.
    PlotRunEnd end = endAfterFailedMenu(menu);
    EXPECT_TRUE(end.endProgram);
    EXPECT_EQ(end.exitStatus, 1);
}

TEST_F(PlottingMenu, PlotterThatCannotBeOpenedGoesBackToTheMenu) {
    ASSERT_EQ(menuWith({"Y", "x"}), PlotMenuResult::Failed);
    EXPECT_NE(keys.transcript.find("/nonexistent/ttyPLOT"), std::string::npos);
    EXPECT_NE(keys.transcript.find("Hit any key !!"), std::string::npos);
    // The x was taken by the wait after the error message, so it cannot reach the menu as a
    // choice.
    EXPECT_EQ(keys.pendingKeys(), 0u);
    EXPECT_EQ(out.sinkKind, SinkKind::None);
    PlotRunEnd end = endAfterFailedMenu(menu);
    EXPECT_FALSE(end.endProgram);
}

}  // namespace
}  // namespace tavik
