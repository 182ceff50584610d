#include "plot/plot_channels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "console/format_patterns.h"
#include "plot/hpgl_writer.h"
#include "platform/plain_console.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr std::size_t kZone = 14;

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; }

// A number token: optional sign, digits with at most one point, optional
// exponent (the general number form writes large values as 1E+07). "nan",
// "inf" and a value beyond the float range (1e999, 1e39) are not numbers.
bool parseNumber(std::string_view token, float& value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty()) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc() || ptr != token.data() + token.size()) return false;
    const float f = static_cast<float>(v);
    if (!std::isfinite(v) || !std::isfinite(f)) return false;
    value = f;
    return true;
}

// Up to `count` numbers of `text`; each found number's line is recorded.
std::vector<float> numbersOf(std::string_view text, std::size_t count, int& badLine, int& lastLine) {
    std::vector<float> values;
    int line = 1;
    badLine = 0;
    lastLine = 1;
    std::size_t i = 0;
    while (values.size() < count && i < text.size()) {
        if (isSeparator(text[i])) {
            if (text[i] == '\n') ++line;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) ++j;
        float v;
        if (!parseNumber(text.substr(i, j - i), v)) {
            badLine = line;
            break;
        }
        values.push_back(v);
        lastLine = line;
        i = j;
    }
    return values;
}

std::string lineText(int line) { return generalNumber(static_cast<double>(line)); }

// Where the plot file a plot replaced is kept for the next plot to write over.
std::string spareNameFor(const std::string& plotFile) {
    return directoryPart(plotFile) + "." + namePart(plotFile) + ".spare";
}

std::string framePath(std::string_view homeDirectory) { return std::string(homeDirectory) + "waku.mem"; }

}  // namespace

std::string frameFileText(const PlotFrame& frame) {
    std::string line;
    const float values[4] = {frame.p1x, frame.p1y, frame.p2x, frame.p2y};
    for (int k = 0; k < 4; ++k) {
        line += generalNumberItem(values[k]);
        if (k < 3 && line.size() % kZone != 0) line.append(kZone - line.size() % kZone, ' ');
    }
    return line + "\r\n";
}

bool parseFrameText(std::string_view text, std::string_view fileName, PlotFrame& frame, std::string& error) {
    int badLine = 0, lastLine = 1;
    std::vector<float> v = numbersOf(text, 4, badLine, lastLine);
    if (v.size() < 4) {
        int line = badLine ? badLine : lastLine;
        error = std::string(fileName) + sjis(u8" の") + lineText(line) +
                sjis(u8" 行目: 枠 P1x,P1y,P2x,P2y の 4 つの数値が読めません。");
        return false;
    }
    frame = PlotFrame{v[0], v[1], v[2], v[3]};
    return true;
}

bool readFrameFile(std::string_view homeDirectory, PlotFrame& frame, std::string& error) {
    std::string path = framePath(homeDirectory);
    std::string found = findPathNoCase(path);
    if (found.empty()) {
        error = path + sjis(u8" ファイルが見つかりません。");
        return false;
    }
    std::string contents;
    if (!readWholeFile(found, contents, error)) return false;
    return parseFrameText(contents, found, frame, error);
}

bool writeFrameFile(std::string_view homeDirectory, const PlotFrame& frame, std::string& error) {
    return writeFileAtomically(pathForWriting(framePath(homeDirectory)), frameFileText(frame), error);
}

bool measureFrame(PlotOutput& out, std::string_view homeDirectory, PlotFrame& frame, std::string& error) {
    if (out.sinkKind != SinkKind::Plotter) {
        error = sjis(u8"プロッタが開かれていません");
        return false;
    }
    writeRecord(out, "IN;");
    writeRecord(out, "OP;");
    flushRecords(out);
    if (out.writeFailed) {
        error = out.writeError;
        return false;
    }
    out.plotter.readTimeoutMs = out.plotterTimeoutMs;
    std::string answer;
    if (!serialReadUntil(out.plotter, '\r', answer, error)) return false;
    int badLine = 0, lastLine = 1;
    std::vector<float> v = numbersOf(answer, 4, badLine, lastLine);
    if (v.size() < 4) {
        error = sjis(u8"プロッタ ") + out.plotter.path + sjis(u8" の OP; への答えが読めません: ") + answer;
        return false;
    }
    frame = PlotFrame{v[0], v[1], v[2], v[3]};
    return writeFrameFile(homeDirectory, frame, error);
}

bool closeSink(PlotOutput& out, std::string& error) {
    flushRecords(out);
    if (out.sinkKind == SinkKind::Plotter) closeSerialPort(out.plotter);
    if (out.fileDescriptor >= 0) {
        if (out.cutAtClose && ::ftruncate(out.fileDescriptor, static_cast<off_t>(out.bytesWritten)) != 0 &&
            !out.writeFailed) {
            out.writeFailed = true;
            out.writeError = sinkName(out) + sjis(u8" に書き込めません: ") + systemErrorText(errno);
        }
        out.cutAtClose = false;
        if (::close(out.fileDescriptor) != 0 && !out.writeFailed) {
            out.writeFailed = true;
            out.writeError = sinkName(out) + sjis(u8" に書き込めません: ") + systemErrorText(errno);
        }
        out.fileDescriptor = -1;
    }
    if (!out.sinkTemporary.empty()) {
        // Complete: into place. Not complete: the previous file stays.
        std::string renameError;
        if (out.writeFailed) {
            ::unlink(systemPath(out.sinkTemporary).c_str());
        } else if (!moveRebuiltIntoPlace(out.sinkTemporary, out.sinkPath, renameError, spareNameFor(out.sinkPath))) {
            ::unlink(systemPath(out.sinkTemporary).c_str());
            out.writeFailed = true;
            out.writeError = renameError;
        }
        out.sinkTemporary.clear();
    }
    out.sinkKind = SinkKind::None;
    out.sinkShownPath.clear();
    bool ok = !out.writeFailed;
    if (!ok) error = out.writeError;
    out.writeFailed = false;
    out.writeError.clear();
    out.pending.clear();
    out.fileBuffer.used = 0;
    return ok;
}

bool openPlotterOutput(PlotOutput& out, std::string_view plotterDevice, std::string& error) {
    std::string ignored;
    closeSink(out, ignored);
    out.plotter.readTimeoutMs = out.plotterTimeoutMs;
    if (!openSerialPort(out.plotter, plotterDevice, error)) return false;
    out.sinkKind = SinkKind::Plotter;
    out.sinkPath = std::string(plotterDevice);
    writeRecord(out, "IN;");
    if (out.writeFailed) {
        error = out.writeError;
        closeSink(out, ignored);
        return false;
    }
    return true;
}

void openNullOutput(PlotOutput& out) {
    std::string ignored;
    closeSink(out, ignored);
    out.fileDescriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    out.sinkKind = SinkKind::Null;
    out.sinkPath = "/dev/null";
}

bool openFileOutput(PlotOutput& out, std::string_view path, std::string& error, std::string_view shownPath) {
    std::string ignored;
    closeSink(out, ignored);
    std::string target = pathForWriting(path);
    // A plot file is written to a temporary file beside it and renamed into
    // place when complete: two plots at once leave one whole plot, and a
    // reader never sees half of one. Anything but a plain file (a device) is
    // written as it is.
    struct stat st {};
    const bool inPlace = ::stat(systemPath(target).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    int fd = -1;
    bool reused = false;
    std::string temporary;
    if (inPlace) {
        fd = ::open(systemPath(target).c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) error = target + sjis(u8" を作成できません: ") + systemErrorText(errno);
    } else {
        // The file the last plot replaced is kept beside it and written over
        // from its start (and cut to the new length at the close): plotting
        // again reuses that file's space instead of giving it back and
        // taking new space each time.
        removeStaleTemporaries(target, kStaleTemporarySeconds);  // left by a plot that was killed
        fd = claimSpareBeside(target, spareNameFor(target), temporary);
        reused = fd >= 0;
        if (!reused) fd = createTemporaryBeside(target, temporary, error);
    }
    if (fd < 0) return false;
    out.cutAtClose = reused;
    out.bytesWritten = 0;
    out.fileDescriptor = fd;
    out.sinkKind = SinkKind::File;
    out.sinkPath = target;
    out.sinkShownPath = shownPath.empty() ? std::string() : pathForWriting(shownPath);
    out.sinkTemporary = temporary;
    return true;
}

void openMemoryOutput(PlotOutput& out) {
    std::string ignored;
    closeSink(out, ignored);
    out.sinkKind = SinkKind::Memory;
    out.sinkPath.clear();
    out.records.clear();
}

}  // namespace tavik
