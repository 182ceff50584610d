#include "plot/plotting_menu.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "console/console.h"
#include "console/help_page.h"
#include "console/format_patterns.h"
#include "hpgl/jwc_conversion.h"
#include "plot/hpgl_writer.h"
#include "plot/paper_frames.h"
#include "plot/plot_channels.h"
#include "plot/preview_display.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/plain_console.h"
#include "platform/process.h"
#include "platform/raster.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"

namespace tavik {
namespace {

const std::string& menuLine() {
    static const std::string line =
        sjis(u8" Plotting(S:ｽｹｰﾙ/P:図面set/Y:plot/N:戻る/F:file/J:JWC/D:DXF/H:HPGLP/ :画面)");
    return line;
}

const std::string& scalePrompt() {
    static const std::string prompt = sjis(u8"  倍率     画面,ｐｌｏｔ ");
    return prompt;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// One number of the magnification line: sign, digits, one point, an
// optional exponent; blanks around it.
bool magnificationValue(std::string_view field, float& value) {
    std::string t = trimmed(field);
    std::string_view s = t;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    // "nan", "inf" and values beyond the float range are not numbers.
    const float f = static_cast<float>(v);
    if (!std::isfinite(v) || !std::isfinite(f)) return false;
    value = f;
    return true;
}

// "screen,plot": exactly two numbers separated by one comma.
bool parseMagnifications(std::string_view line, float& screen, float& plot) {
    std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos) return false;
    return magnificationValue(line.substr(0, comma), screen) && magnificationValue(line.substr(comma + 1), plot);
}

// A line typed at the cursor: echoed, Backspace edits, Return ends it. ESC
// gives up (false).
bool readTypedLine(Console& console, std::string& line) {
    line.clear();
    constexpr std::size_t kLongest = 40;
    for (;;) {
        std::string key = waitKey(console);
        if (key == keys::kReturn) return true;
        if (key == keys::kEsc) return false;
        if (key == keys::kBackspace || key == "\x7f") {
            if (!line.empty()) {
                line.pop_back();
                moveCursorColumn(console, console.screen.column - 1);
                printText(console, " ");
                moveCursorColumn(console, console.screen.column - 1);
            }
            continue;
        }
        if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && key[0] != 0x7f &&
            line.size() < kLongest) {
            line += key;
            printText(console, key);
        }
    }
}

// The rows 2.. the S entry wrote on (its "Redo from start" and prompts
// again), blanked when it is given up; row 1 is the menu line's.
void eraseEntryRows(Console& console, int lastRow) {
    for (int row = 2; row <= std::min(lastRow, kScreenRows); ++row) {
        moveCursor(console, row, 1);
        printBlanks(console, kScreenColumns);
    }
}

// The S entry: two numbers, asked again after "Redo from start".
void askMagnifications(Console& console, PlotMenuState& menu) {
    moveCursor(console, 1, 1);
    setCursor(console, true);
    printText(console, scalePrompt());
    for (;;) {
        std::string line;
        if (!readTypedLine(console, line)) {
            eraseEntryRows(console, cursorRow(console));
            return;
        }
        float screen = 0, plot = 0;
        if (parseMagnifications(line, screen, plot)) {
            menu.screenMagnification = screen == 0 ? 1 : screen;
            menu.plotMagnification = plot;
            return;
        }
        printLine(console);
        printLine(console, "Redo from start");
        printText(console, scalePrompt());
    }
}

void copyPenColours(const WorkSettings& work, PlotOutput& out) {
    out.penColourTable.fill(0);
    for (int i = 1; i <= 9; ++i) out.penColourTable[static_cast<std::size_t>(i)] = static_cast<float>(work.penColourTable[static_cast<std::size_t>(i)]);
}

// What tells one version of a file from another: "" when there is none.
std::string fileVersion(const std::string& path) {
    struct stat st {};
    if (!fileExistsNoCase(path) || ::stat(systemPath(pathForWriting(path)).c_str(), &st) != 0) return "";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

const std::string& nothingWrittenLine() {
    static const std::string line = sjis(u8"ファイルは書き出していません。");
    return line;
}

PlotMenuResult fail(Console& console, PlotMenuState& menu, PlotOutput& out, const std::string& message) {
    std::string ignored;
    closeSink(out, ignored);
    if (!menu.privateDirectory.empty()) {
        removePrivateDirectory(menu.privateDirectory);
        menu.privateDirectory.clear();
    }
    if (menu.commandLineMode) {
        printNotice(console, message);
        printNotice(console, nothingWrittenLine());
        return PlotMenuResult::Failed;
    }
    moveCursor(console, 2, 1);
    setColour(console, 7);
    printLine(console, message);
    printLine(console, nothingWrittenLine());
    discardPendingKeys(console);
    printText(console, "Hit any key !!");
    waitKey(console);
    clearScreen(console);
    return PlotMenuResult::Failed;
}

// The refusal of a file run in a folder this user cannot write to (a CD, a
// colleague's share): names the file the key would have made and says why
// in plain words, before anything is created there.
std::string readOnlyFolderMessage(const WorkSettings& work, const std::string& file) {
    return absolutePath(pathForWriting(file)) + sjis(u8" を作成できません: フォルダ ") +
           absolutePath(work.dataDirectory) + sjis(u8" は読み取り専用です。");
}

}  // namespace

std::string plotFilePath(const WorkSettings& work, const PlotMenuState& menu, const std::string& extension) {
    return work.dataDirectory + (menu.plotFileName.empty() ? std::string("tempplot") : menu.plotFileName) + extension;
}

PlotMenuResult plottingMenu(Console& console, const WorkSettings& work, PlotMenuState& menu, PlotOutput& out,
                            PlotTransform& t, PlotFrame& frame) {
    out.console = &console;
    copyPenColours(work, out);
    if (menu.screenMagnification == 0) menu.screenMagnification = 1;
    std::string key;
    for (;;) {
        if (menu.plotMagnification == 0) menu.plotMagnification = 1;
        moveCursor(console, 1, 1);
        setCursor(console, true);
        printText(console, menuLine());
        key = menu.commandLineMode ? trimmed(menu.commandLineKey) : waitKeyWithHelpHint(console, "plotting");
        moveCursor(console, 1, 1);
        setCursor(console, false);
        printBlanks(console, 79);
        // A batch run never asks (the command line cannot carry S).
        if (!menu.commandLineMode && (key == "S" || key == "s")) {
            askMagnifications(console, menu);
            continue;
        }
        break;
    }

    std::string k = sjisToUpper(key);
    menu.chosenKey = k;
    std::string error;
    if (k == "N") {
        t.abortRequested = 1;
        return PlotMenuResult::Back;
    }
    if (k == "Y" || k == "P" || k == "W") {
        bool ok = openPlotterOutput(out, work.plotterDevice, error);
        if (ok)
            ok = k == "W" ? readFrameFile(work.homeDirectory, frame, error)
                          : measureFrame(out, work.homeDirectory, frame, error);
        // The paper set-up without a plotter: a paper is chosen instead.
        if (!ok && k == "P" && !menu.commandLineMode) {
            const std::string why = error;
            if (!choosePaper(console, work.homeDirectory, why, frame, error)) {
                if (error.empty()) error = why;
                return fail(console, menu, out, error);
            }
            ok = true;
        }
        if (!ok) return fail(console, menu, out, error);
        if (k == "P") openNullOutput(out);
    } else if (k == "F" || k == "D" || k == "J" || k == "H") {
        // The frame is read before the plot file is created, so a missing
        // waku.mem leaves an older plot file as it was.
        PlotFrame read;
        if (!readFrameFile(work.homeDirectory, read, error)) return fail(console, menu, out, error);
        if (!directoryWritable(work.dataDirectory)) {
            const char* made = k == "D" ? ".dxf" : k == "J" ? ".jwc" : ".hpl";
            PlotMenuState named = menu;
            if (named.plotFileName.empty()) named.plotFileName = "tempplot";
            return fail(console, menu, out, readOnlyFolderMessage(work, plotFilePath(work, named, made)));
        }
        std::string ignored;
        closeSink(out, ignored);
        if (menu.plotFileName.empty()) menu.plotFileName = "tempplot";
        std::string plotFile = plotFilePath(work, menu, ".hpl");
        const std::string usersPlotFile = plotFile;
        // The private directories of D and J runs that were killed.
        removeStalePrivateDirectories(plotFilePath(work, menu, ""), kStaleTemporarySeconds);
        if (k == "D" || k == "J") {
            // The conversion reads a plot file of this run's own, so it never
            // takes (or removes) a plot file another run has written.
            if (!makePrivateDirectory(plotFilePath(work, menu, ""), menu.privateDirectory, error))
                return fail(console, menu, out, error);
            plotFile = menu.privateDirectory + namePart(plotFile);
        }
        if (!openFileOutput(out, plotFile, error, usersPlotFile)) return fail(console, menu, out, error);
        frame = read;
        if (k == "D") menu.plotDestination = 1;
        if (k == "J") menu.plotDestination = 2;
        if (k == "H") menu.plotDestination = 3;
    } else {
        openNullOutput(out);
        if (!readFrameFile(work.homeDirectory, frame, error)) return fail(console, menu, out, error);
    }
    writeFormattedRecord(out, "IW  ##########.### ##########.### ##########.### ##########.###;",
                         {frame.p1x, frame.p1y, frame.p2x, frame.p2y});
    return PlotMenuResult::Draw;
}

PlotRunEnd endAfterFailedMenu(const PlotMenuState& menu) {
    PlotRunEnd end;
    end.endProgram = menu.commandLineMode;
    end.exitStatus = menu.commandLineMode ? 1 : 0;
    return end;
}

// The line that follows the preview's path where the terminal shows no
// images: how the picture can be seen on the screen.
static const std::string& inlineImageHint() {
    static const std::string line = sjis(u8"絵を画面に出せる端末: xterm -ti vt340, mlterm, foot, WezTerm, kitty");
    return line;
}

PlotRunEnd endOfRun(Console& console, const WorkSettings& work, PlotMenuState& menu, PlotOutput& out,
                    PlotTransform& t) {
    t.abortRequested = 0;
    writeRecord(out, "SP 0;");
    writeRecord(out, "NR;");
    std::vector<std::string> notes;  // one line each, shown under "Hit any key !!"
    bool failed = false;
    std::string error;
    bool wasFile = out.sinkKind == SinkKind::File;
    bool written = closeSink(out, error);
    if (!written) {
        notes.push_back(error);
        failed = true;
    }
    moveCursorColumn(console, 1);

    // The files the run wrote, each by its full path, after the notes.
    std::vector<std::string> made;
    auto wrote = [&](const char8_t* kind, const std::string& path) {
        made.push_back(sjis(kind) + absolutePath(pathForWriting(path)));
    };

    // The preview goes beside the plot files, or into the user's cache when
    // their folder cannot be written to (a CD, a colleague's share).
    std::string pngPath = plotFilePath(work, menu, ".png");
    std::string previewLine;
    if (!directoryWritable(work.dataDirectory)) {
        const std::string cache = userCacheDirectory();
        std::string cacheError;
        if (!cache.empty() && createDirectories(cache, cacheError)) {
            notes.push_back(sjis(u8"フォルダ ") + absolutePath(work.dataDirectory) +
                            sjis(u8" は読み取り専用のため、プレビューは ") + cache + sjis(u8" に置きます。"));
            pngPath = cache + namePart(pngPath);
        }
    }
    if (writePng(out.preview, pngPath, error)) {
        previewLine = sjis(u8"プレビュー: ") + absolutePath(pathForWriting(pngPath));
    } else {
        notes.push_back(error);
        failed = true;
    }

    std::string hpl = plotFilePath(work, menu, ".hpl");
    int destination = static_cast<int>(menu.plotDestination);
    if (destination >= 1 && destination <= 3) menu.plotDestination = 0;
    // D and J convert the run's own plot file; the results are renamed into
    // the data directory. A plot file that is kept goes there too.
    const std::string privateDirectory = menu.privateDirectory;
    menu.privateDirectory.clear();
    const std::string ownPlot = privateDirectory.empty() ? hpl : privateDirectory + namePart(hpl);
    bool plotKept = false;
    auto keepPlotFile = [&](const std::string& note) {
        std::string moveError;
        if (!privateDirectory.empty() && fileExistsNoCase(ownPlot) &&
            !moveRebuiltIntoPlace(ownPlot, pathForWriting(hpl), moveError)) {
            notes.push_back(moveError);
        }
        notes.push_back(note + " " + pathForWriting(hpl) + sjis(u8" は残します。"));
        plotKept = true;
        failed = true;
    };
    auto moveResult = [&](const std::string& extension) {
        if (privateDirectory.empty()) return true;
        std::string from = privateDirectory + namePart(plotFilePath(work, menu, extension));
        std::string moveError;
        // Over a regular file only, as every output the program makes again.
        if (moveRebuiltIntoPlace(from, pathForWriting(plotFilePath(work, menu, extension)), moveError)) return true;
        keepPlotFile(moveError);
        return false;
    };
    // Nothing to convert without a complete plot file; a file that could not
    // be written completely is kept for the user to look at.
    if (destination != 0 && (!wasFile || !written)) destination = 0;
    if (destination == 0 && wasFile && written) plotKept = true;
    if (destination == 1 || destination == 3) {
        // tavkdxf reads the run's own plot file and writes the DXF file in
        // its place beside the plot files (replaced only by a complete one).
        const std::string dxf = plotFilePath(work, menu, ".dxf");
        std::vector<std::string> argv =
            destination == 1 ? std::vector<std::string>{"tavkdxf", "-o", systemPath(pathForWriting(dxf)),
                                                        systemPath(pathForWriting(ownPlot))}
                             : std::vector<std::string>{"hpglp", "-printer=1", systemPath(pathForWriting(hpl))};
        // The command's own lines are shown on this program's screen (or
        // batch output), in order with its other lines.
        std::string said;
        const std::string pdf = plotFilePath(work, menu, ".pdf");
        const std::string pdfBefore = fileVersion(pdf);
        ProcessResult r = runProcess(argv, &said);
        for (std::size_t at = 0; at < said.size();) {
            std::size_t end = said.find('\n', at);
            if (end == std::string::npos) end = said.size();
            std::string line = said.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) notes.push_back(localeUsesShiftJis() ? line : utf8ToSjis(line).text);
            at = end + 1;
        }
        if (destination == 3) plotKept = true;
        if (!r.succeeded) {
            std::string line = r.message;
            if (r.started && r.exitStatus > 0)
                line += sjis(u8" (終了コード") + generalNumber(static_cast<double>(r.exitStatus)) + ")";
            keepPlotFile(line);
        } else if (destination == 1 && fileExistsNoCase(dxf)) {
            wrote(u8"DXF: ", dxf);
        } else if (destination == 3 && fileVersion(pdf) != pdfBefore && !fileVersion(pdf).empty()) {
            // No printer: the print command kept the pages as a PDF file.
            wrote(u8"PDF: ", pdf);
        }
    } else if (destination == 2) {
        JwcConversionResult r = convertHpglToJwc(console, privateDirectory.empty() ? plotFilePath(work, menu, "")
                                                                                   : ownPlot.substr(0, ownPlot.size() - 4),
                                                 1, work.homeDirectory, true, plotFilePath(work, menu, ""));
        if (!r.ok) {
            keepPlotFile(r.message);
        } else if (moveResult(".jwc")) {
            wrote(u8"JWC: ", plotFilePath(work, menu, ".jwc"));
        }
    }
    if (!privateDirectory.empty()) removePrivateDirectory(privateDirectory);
    if (plotKept && fileExistsNoCase(hpl)) wrote(u8"HP-GL: ", hpl);
    if (!previewLine.empty()) made.push_back(previewLine);
    if (made.empty()) made.push_back(nothingWrittenLine());

    PlotRunEnd end;
    if (menu.commandLineMode) {
        for (const std::string& n : notes) printNotice(console, n);
        for (const std::string& n : made) printNotice(console, n);
        clearScreen(console);
        clearRaster(out.preview);
        end.endProgram = true;
        end.exitStatus = failed ? 1 : 0;
        return end;
    }

    discardPendingKeys(console);
    for (int i = 0; i < 25; ++i) printLine(console);
    setColour(console, 7);
    // The text first, the picture after it in the rows the lines leave free;
    // nothing is drawn after the picture until the key.
    const bool image = previewCanBeShown(console);
    std::vector<std::string> lines = notes;
    lines.insert(lines.end(), made.begin(), made.end());
    if (!image && !previewLine.empty() && console.backend->interactive()) lines.push_back(inlineImageHint());
    int row = image ? 2 : 3;
    for (const std::string& n : lines) {
        if (row >= kScreenRows) break;
        moveCursor(console, row, 1);
        printText(console, n);  // a long path runs on over the next row
        row = cursorRow(console) + 1;
    }
    moveCursor(console, 1, 1);
    printText(console, "Hit any key !!");
    bool shown = image && !previewLine.empty() && showPreview(console, out.preview, row);
    waitKey(console);
    if (shown) hidePreview(console);
    clearScreen(console);
    clearRaster(out.preview);
    if (!work.workFileName.empty() && fileExistsNoCase(work.workFileName)) removeFileNoCase(work.workFileName);
    return end;
}

}  // namespace tavik
