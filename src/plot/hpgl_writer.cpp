#include "plot/hpgl_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/raster.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// A preview colour held as a float, as a colour index.
int colourIndex(float c) {
    if (!std::isfinite(c)) return 0;
    return static_cast<int>(std::nearbyint(c)) & 15;
}

// Writes bytes to the plot file; the first failure is kept for the end of
// the run and what follows is dropped.
void writeToFile(PlotOutput& out, const char* bytes, std::size_t size) {
    if (out.writeFailed || out.fileDescriptor < 0) return;
    if (writeFaultHit()) {
        out.writeFailed = true;
        out.writeError = sinkName(out) + sjis(u8" に書き込めません: ") + systemErrorText(EIO);
        return;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(out.fileDescriptor, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.writeFailed = true;
            out.writeError = sinkName(out) + sjis(u8" に書き込めません: ") + systemErrorText(n < 0 ? errno : EIO);
            return;
        }
        done += static_cast<std::size_t>(n);
        out.bytesWritten += static_cast<std::uint64_t>(n);
    }
}

void sendPending(PlotOutput& out) {
    PlotOutput::FileBuffer& b = out.fileBuffer;
    if (b.used > 0) {
        writeToFile(out, b.bytes.get(), b.used);
        b.used = 0;
    }
    // Only the plotter's records wait in `pending`.
    if (out.pending.empty()) return;
    if (out.writeFailed) {
        out.pending.clear();
        return;
    }
    std::string error;
    if (!serialWrite(out.plotter, out.pending, error)) {
        out.writeFailed = true;
        out.writeError = error;
    }
    out.pending.clear();
}

[[gnu::noinline]] void allocateFileBuffer(PlotOutput::FileBuffer& b) {
    b.bytes = std::make_unique_for_overwrite<char[]>(PlotOutput::FileBuffer::kRoom);
}

// Room for `size` more bytes at the end of the file buffer, or nullptr when
// the sink is not a file (or the null device) or the bytes would not fit.
[[gnu::always_inline]] inline char* fileRoom(PlotOutput& out, std::size_t size) {
    if (out.sinkKind != SinkKind::File && out.sinkKind != SinkKind::Null) return nullptr;
    PlotOutput::FileBuffer& b = out.fileBuffer;
    if (size > PlotOutput::FileBuffer::kRoom - PlotOutput::FileBuffer::kBlock) return nullptr;
    if (!b.bytes) allocateFileBuffer(b);
    return b.bytes.get() + b.used;
}

// The bytes put at fileRoom() are records now; a full block goes out.
[[gnu::always_inline]] inline void fileFilled(PlotOutput& out, std::size_t size) {
    PlotOutput::FileBuffer& b = out.fileBuffer;
    b.used += size;
    if (b.used >= PlotOutput::FileBuffer::kBlock) sendPending(out);
}

void append(PlotOutput& out, std::string_view text) {
    switch (out.sinkKind) {
        case SinkKind::None:
            return;
        case SinkKind::Memory:
            out.records += text;
            return;
        case SinkKind::Plotter:
            out.pending += text;
            sendPending(out);
            return;
        case SinkKind::File:
        case SinkKind::Null:
            if (char* room = fileRoom(out, text.size())) {
                std::memcpy(room, text.data(), text.size());
                fileFilled(out, text.size());
            } else {
                sendPending(out);  // in order: what is buffered first
                writeToFile(out, text.data(), text.size());
            }
            return;
    }
}

// text + CR LF. The plotter is sent the two pieces as before; a file or the
// memory sink gets them in one append (the same bytes).
void appendRecord(PlotOutput& out, std::string_view text) {
    if (char* room = fileRoom(out, text.size() + 2)) {
        std::memcpy(room, text.data(), text.size());
        room[text.size()] = '\r';
        room[text.size() + 1] = '\n';
        fileFilled(out, text.size() + 2);
        return;
    }
    if (out.sinkKind == SinkKind::Plotter || out.sinkKind == SinkKind::None || text.size() > 1024) {
        append(out, text);
        append(out, "\r\n");
        return;
    }
    char record[1026];
    std::memcpy(record, text.data(), text.size());
    record[text.size()] = '\r';
    record[text.size() + 1] = '\n';
    append(out, std::string_view(record, text.size() + 2));
}

// A one-value record through the pattern engine, rendered again only when
// the value differs from the last one. Equal floats give the same text (0
// and -0 both print without a sign); a NaN never compares equal, so it is
// always rendered.
void writeMemoRecord(PlotOutput& out, PlotOutput::RecordMemo& memo, std::string_view pattern, float value) {
    if (!memo.known || memo.value != value) {
        memo.text = formatWithPattern(pattern, {value});
        memo.value = value;
        memo.known = true;
    }
    appendRecord(out, memo.text);
}

void writeLineTypeDashed(PlotOutput& out, float lineType) {
    writeMemoRecord(out, out.dashedRecord, "LT-3,###.###;", lineType / 50.0f + 0.4f);
}

void writeLineTypeChain(PlotOutput& out, float lineType) {
    writeMemoRecord(out, out.chainRecord, "LT-5_,#####.###;", lineType / 10.0f + 5.0f);
}

// Whole-number part of a non-negative float for a loop count; far too large
// counts (a line thousands of screens long) are held at a bound.
long pieceCount(float v) {
    if (!(v > 0)) return 0;
    if (v > 2.0e6f) return 2000000;
    return static_cast<long>(std::floor(v));
}

void dashedPreview(PlotOutput& out, float xs1, float ys1, float xs2, float ys2, float lineType) {
    Raster& r = out.preview;
    int pen = colourIndex(out.penColour);
    float dxs = xs2 - xs1, dys = ys2 - ys1;
    float ls = std::sqrt(dxs * dxs + dys * dys);
    long n = 2 * pieceCount(ls / lineType);
    float pieces = static_cast<float>(n + 1);
    rasterPoint(r, xs1, ys1, pen);
    for (long k = 1; k <= n; k += 2) {
        float a = static_cast<float>(k) / pieces;
        float b = static_cast<float>(k + 1) / pieces;
        rasterLineTo(r, xs1 + dxs * a, ys1 + dys * a, pen);
        rasterLineTo(r, xs1 + dxs * b, ys1 + dys * b, 0);
    }
    rasterLineTo(r, xs2, ys2, pen);
}

void chainPreview(PlotOutput& out, float xs1, float ys1, float xs2, float ys2, float lineType) {
    Raster& r = out.preview;
    int pen = colourIndex(out.penColour);
    float dxs = xs2 - xs1, dys = ys2 - ys1;
    float ls = std::sqrt(dxs * dxs + dys * dys);
    // A chain unit below 1 (line types between -1 and 0) is taken as 1.
    float unit = std::floor(std::fabs(lineType));
    if (unit < 1) unit = 1;
    long m = 30 * pieceCount(ls / (unit * 10.0f));
    if (m < 20) m = 20;
    float fm = static_cast<float>(m);
    auto to = [&](long pos, int colour) {
        if (pos > m) pos = m;
        float f = static_cast<float>(pos) / fm;
        rasterLineTo(r, xs1 + dxs * f, ys1 + dys * f, colour);
    };
    rasterPoint(r, xs1, ys1, pen);
    for (long g = 1; g <= m; g += 20) {
        to(g + 9, pen);
        to(g + 10, 0);
        to(g + 11, pen);
        to(g + 12, 0);
        to(g + 20, pen);
    }
    rasterLineTo(r, xs2, ys2, pen);
}

// The move and draw records are most of a plot file: their coordinate
// fields take the engine's quick form where it applies.
constexpr std::size_t kFieldWidth = 8;
constexpr char kAbsMove[] = "PA;\r\nPU########_,########;";
constexpr char kDraw[] = "PD########_,########;\r\nPU;";
constexpr char kMove[] = "PU########_,########;";

// True when a record format is the standard one (compared in a few words).
template <std::size_t N>
bool isFormat(const std::string& format, const char (&standard)[N]) {
    return format.size() == N - 1 && std::memcmp(format.data(), standard, N - 1) == 0;
}

// prefix + x + "," + y + suffix when both fields have the direct form;
// false otherwise (nothing written then).
template <std::size_t P, std::size_t S>
bool writeCoordinateRecord(PlotOutput& out, const char (&prefix)[P], float x, float y, const char (&suffix)[S]) {
    static_assert(P - 1 + 2 * kFieldWidth + 1 + S - 1 <= 64);
    char local[64];
    char* room = fileRoom(out, sizeof local);
    char* record = room ? room : local;
    char* at = record;
    std::memcpy(at, prefix, P - 1);
    at += P - 1;
    if (!writeWholeNumberField<kFieldWidth>(at, x)) return false;
    at += kFieldWidth;
    *at++ = ',';
    if (!writeWholeNumberField<kFieldWidth>(at, y)) return false;
    at += kFieldWidth;
    std::memcpy(at, suffix, S - 1);
    at += S - 1;
    const auto size = static_cast<std::size_t>(at - record);
    if (room) fileFilled(out, size);
    else append(out, std::string_view(record, size));
    return true;
}

}  // namespace

void writeRecord(PlotOutput& out, std::string_view text) { appendRecord(out, text); }

void writeRecords(PlotOutput& out, std::string_view records) { append(out, records); }

void writeFormattedRecord(PlotOutput& out, std::string_view pattern, std::initializer_list<FormatArg> values) {
    writeRecord(out, formatWithPattern(pattern, values));
}

void writeAbsMove(PlotOutput& out, const PlotTransform& t, float xp, float yp) {
    if (isFormat(t.absMoveFormat, kAbsMove) && writeCoordinateRecord(out, "PA;\r\nPU", xp, yp, ";\r\n")) return;
    writeFormattedRecord(out, t.absMoveFormat, {xp, yp});
}

void writeDraw(PlotOutput& out, const PlotTransform& t, float xp, float yp) {
    if (isFormat(t.drawFormat, kDraw) && writeCoordinateRecord(out, "PD", xp, yp, ";\r\nPU;\r\n")) return;
    writeFormattedRecord(out, t.drawFormat, {xp, yp});
}

void writeMove(PlotOutput& out, const PlotTransform& t, float xp, float yp) {
    if (isFormat(t.moveFormat, kMove) && writeCoordinateRecord(out, "PU", xp, yp, ";\r\n")) return;
    writeFormattedRecord(out, t.moveFormat, {xp, yp});
}

void writeLineType(PlotOutput& out, float lineType) {
    if (lineType > 0) writeLineTypeDashed(out, lineType);
    else if (lineType < 0) writeLineTypeChain(out, lineType);
    else writeRecord(out, "LT;");
}

void flushRecords(PlotOutput& out) { sendPending(out); }

char* recordRoom(PlotOutput& out, std::size_t size) { return fileRoom(out, size); }

void recordsWritten(PlotOutput& out, std::size_t size) { fileFilled(out, size); }

void resetTransform(PlotTransform& t) {
    t.pixelsPerCm = 10;
    t.unitsPerCm = 400;
}

void setUpTransform(PlotOutput& out, PlotTransform& t, const PlotFrame& frame, float screenMagnification,
                    float plotMagnification) {
    if (screenMagnification == 0) screenMagnification = 1;
    if (plotMagnification == 0) plotMagnification = 1;
    t.unitsPerCm = 400.0f * plotMagnification;
    t.pixelsPerCm = t.unitsPerCm / (frame.p2y - frame.p1y) * screenMagnification * 390.0f;
    float k = t.pixelsPerCm / t.unitsPerCm;
    rasterRectangle(out.preview, 4, 396, 6 + (frame.p2x - frame.p1x) * k, 394 - (frame.p2y - frame.p1y) * k, 5);
    t.charSize = t.unitsPerCm / 1600.0f;
    t.charHalfSize = t.charSize * 0.5f;
    t.pi = 4.0f * std::atan(1.0f);
    t.absMoveFormat = kAbsMove;
    t.drawFormat = kDraw;
    t.moveFormat = kMove;
}

void setUpOrigin(PlotTransform& t, const PlotFrame& frame, OriginMode mode, float ox, float oy) {
    if (mode == OriginMode::FrameRelative) {
        t.screenOriginX = ox * t.pixelsPerCm + 5;
        t.screenOriginY = 395 - oy * t.pixelsPerCm;
        t.plotOriginX = ox * t.unitsPerCm + frame.p1x;
        t.plotOriginY = oy * t.unitsPerCm + frame.p1y;
    } else {
        float k = t.pixelsPerCm / t.unitsPerCm;
        t.screenOriginX = ox * t.pixelsPerCm - frame.p1x * k + 10;
        t.screenOriginY = 394 - oy * t.pixelsPerCm + frame.p1y * k;
        t.plotOriginX = ox * t.unitsPerCm;
        t.plotOriginY = oy * t.unitsPerCm;
    }
}

void pollKeyboard(PlotOutput& out, PlotTransform& t) {
    if (!out.console || !out.console->keysWithoutWaiting) return;
    std::string key = readKeyNow(*out.console);
    if (key.empty()) return;
    if (key == keys::kEsc) {
        t.abortRequested = 1;
    } else if (key == "S" || key == "s") {
        waitKey(*out.console);
    }
}

void selectPen(PlotOutput& out, float boldPen, float& pen) {
    if (boldPen == 0) {
        out.penColour = 6;
        writeRecord(out, "SP 1;");
    } else {
        if (pen > 8) pen = 8;
        // A negative number (-99 marks a missing value) is no pen: it would
        // make the record "SP%-99;", which no plotter reads. Pen 1 is taken.
        if (pen < 0) pen = 1;
        float index = std::nearbyint(pen);
        if (!(index >= 0)) index = 0;  // never a negative index
        out.penColour = out.penColourTable[static_cast<std::size_t>(index)];
        // A drawing switches back and forth between a few whole pens: each
        // one's record is rendered once.
        if (pen >= 0 && pen <= 8 && static_cast<float>(static_cast<int>(pen)) == pen) {
            std::string& record = out.penRecords[static_cast<std::size_t>(pen)];
            if (record.empty()) record = formatWithPattern("SP##;", {pen});
            appendRecord(out, record);
        } else {
            writeMemoRecord(out, out.penRecord, "SP##;", pen);
        }
    }
    // The text screen has eight colours: a light preview colour shows in its
    // base colour, grey (8) as white.
    if (out.console) {
        int c = colourIndex(out.penColour);
        setColour(*out.console, c == 8 ? 7 : c & 7);
    }
}

void drawRectangle(PlotOutput& out, PlotTransform& t, float x1, float y1, float x2, float y2) {
    pollKeyboard(out, t);
    rasterRectangle(out.preview, toScreenX(t, x1), toScreenY(t, y1), toScreenX(t, x2), toScreenY(t, y2),
                    colourIndex(out.penColour));
    writeAbsMove(out, t, toPlotterX(t, x1), toPlotterY(t, y1));
    writeDraw(out, t, toPlotterX(t, x1), toPlotterY(t, y2));
    writeDraw(out, t, toPlotterX(t, x2), toPlotterY(t, y2));
    writeDraw(out, t, toPlotterX(t, x2), toPlotterY(t, y1));
    writeDraw(out, t, toPlotterX(t, x1), toPlotterY(t, y1));
}

void drawLine(PlotOutput& out, PlotTransform& t, float x1, float y1, float x2, float y2, float lineType) {
    pollKeyboard(out, t);
    float xs1 = toScreenX(t, x1), ys1 = toScreenY(t, y1);
    float xs2 = toScreenX(t, x2), ys2 = toScreenY(t, y2);
    if (lineType == 0) {
        writeAbsMove(out, t, toPlotterX(t, x1), toPlotterY(t, y1));
        writeDraw(out, t, toPlotterX(t, x2), toPlotterY(t, y2));
        rasterLine(out.preview, xs1, ys1, xs2, ys2, colourIndex(out.penColour));
        return;
    }
    if (rasterMisses(xs1, ys1, xs2, ys2)) {
        // Wholly off the preview: every piece would miss too.
        out.preview.currentX = xs2;
        out.preview.currentY = ys2;
    } else if (lineType > 0) {
        dashedPreview(out, xs1, ys1, xs2, ys2, lineType);
    } else {
        chainPreview(out, xs1, ys1, xs2, ys2, lineType);
    }
    if (lineType > 0) writeLineTypeDashed(out, lineType);
    else writeLineTypeChain(out, lineType);
    writeAbsMove(out, t, toPlotterX(t, x1), toPlotterY(t, y1));
    writeDraw(out, t, toPlotterX(t, x2), toPlotterY(t, y2));
    writeRecord(out, "LT;");
}

void drawQuarterArc(PlotOutput& out, PlotTransform& t, float x, float y, float dx, float dy, float lineType) {
    pollKeyboard(out, t);
    const float pi = t.pi;
    float cx = x - dy / 2 + dx / 2;
    float cy = y + dy / 2 + dx / 2;
    float radius = std::pow((dx * dx + dy * dy) / 2, 0.5f);
    float theta;
    if (dx != 0) {
        theta = std::atan(dy / dx);
        if (dx > 0) theta += pi;
    } else {
        theta = dy < 0 ? pi / 2 : -pi / 2;
    }
    float s = theta + pi / 4;
    float e = theta + 3 * pi / 4;

    writeRecord(out, "CT0;");
    writeLineType(out, lineType);
    writeAbsMove(out, t, toPlotterX(t, x), toPlotterY(t, y));
    writeRecord(out, "PD;");
    writeFormattedRecord(out, "AA########_,########_,########;", {toPlotterX(t, cx), toPlotterY(t, cy), 90});
    writeRecord(out, "LT;");

    float sx = toScreenX(t, cx), sy = toScreenY(t, cy), sr = radius * t.pixelsPerCm;
    int pen = colourIndex(out.penColour);
    const float twoPi = 2 * pi;
    if (s < 0) {
        rasterArc(out.preview, sx, sy, sr, s + twoPi, twoPi, pen);
        rasterArc(out.preview, sx, sy, sr, 0, e, pen);
    } else if (e > twoPi) {
        rasterArc(out.preview, sx, sy, sr, s, twoPi, pen);
        rasterArc(out.preview, sx, sy, sr, 0, e - twoPi, pen);
    } else {
        rasterArc(out.preview, sx, sy, sr, s, e, pen);
    }
}

}  // namespace tavik
