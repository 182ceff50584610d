#include "plot/labels.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/format_patterns.h"
#include "plot/hpgl_writer.h"
#include "platform/raster.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr float kMargin = 25;  // plotter units between the anchor point and the text

enum LabelState { kNone = 0, kDoubleByte = 1, kPunctuation = 2, kSingleByte = 3 };

// The anchor as a whole number 1..9, or 0 for "no move".
int anchorNumber(float a) {
    if (a >= 1 && a <= 9 && a == std::floor(a)) return static_cast<int>(a);
    return 0;
}

std::array<std::string, 2> sizeRecords(float esWidth, float esHeight, float siWidth, float siHeight) {
    return {formatWithPattern("ES######.#####,#####.#####;", {esWidth, esHeight}),
            formatWithPattern("SI######.#####,#####.#####;", {siWidth, siHeight})};
}

// The "ES" and "SI" records of each character class for the height h (half
// is h / 2); a run mostly repeats one size, so they are rendered once per size.
const std::array<std::array<std::string, 2>, 4>& sizesFor(PlotOutput& out, float h, float half) {
    PlotOutput::LabelRecords& memo = out.labelRecords;
    if (!memo.sizesKnown || memo.height != h) {
        memo.sizes[kDoubleByte] = sizeRecords(half * 1.1f, h * 1.2f, half * 2, h * 1.12f);
        memo.sizes[kPunctuation] = sizeRecords(half * 0.6f, h, half * 2 / 3, h);
        memo.sizes[kSingleByte] = sizeRecords(half, h, half, h);
        memo.sizesKnown = !std::isnan(h);
        memo.height = h;
        memo.sizeBytes = 0;
        for (const auto& sz : memo.sizes) memo.sizeBytes = std::max(memo.sizeBytes, sz[0].size() + sz[1].size() + 4);
    }
    return memo.sizes;
}

void writeDirection(PlotOutput& out, float angle, float ca, float sa) {
    PlotOutput::LabelRecords& memo = out.labelRecords;
    if (!memo.directionKnown || memo.angle != angle) {
        memo.direction = formatWithPattern("DI #####.#,#####.#;", {ca * 100, sa * 100});
        memo.directionKnown = !std::isnan(angle);
        memo.angle = angle;
    }
    writeRecord(out, memo.direction);
}

// Writes the records of a label into memory reserved beforehand.
struct RecordWriter {
    char* at;
    void put(std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    }
    // One record and its CR LF.
    void record(std::string_view text) {
        put(text);
        *at++ = '\r';
        *at++ = '\n';
    }
};

void enterState(RecordWriter& w, const std::array<std::array<std::string, 2>, 4>& sizes, LabelState from,
                LabelState to) {
    if (to == kNone) return;
    if (to == kDoubleByte) w.record("SA;");
    else if (from == kNone || from == kDoubleByte) w.record("SS;");
    w.record(sizes[to][0]);
    w.record(sizes[to][1]);
}

}  // namespace

std::pair<unsigned char, unsigned char> sjisToJis(unsigned char lead, unsigned char trail) {
    const std::pair<unsigned char, unsigned char> geta{0x22, 0x2E};
    if (!isSjisLeadByte(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC) return geta;
    int s1 = lead >= 0xE0 ? lead - 0x40 : lead;
    int row = (s1 - 0x81) * 2 + 1;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9E;
    } else {
        cell = trail - 0x40 + 1;
        if (trail > 0x7F) --cell;
    }
    if (row < 1 || row > 94 || cell < 1 || cell > 94) return geta;
    return {static_cast<unsigned char>(row + 0x20), static_cast<unsigned char>(cell + 0x20)};
}

void drawLabel(PlotOutput& out, PlotTransform& t, float x, float y, float angle, std::string_view text) {
    pollKeyboard(out, t);
    if (text.empty()) return;

    const float h = t.charSize;
    const float ca = std::cos(angle), sa = std::sin(angle);
    writeDirection(out, angle, ca, sa);

    const float bytes = static_cast<float>(text.size());
    const float lp = bytes * h * 300;
    const float ls = lp * t.pixelsPerCm / t.unitsPerCm;
    const float hp = h * t.unitsPerCm;
    const float hs = h * t.pixelsPerCm;
    const float xp = toPlotterX(t, x), yp = toPlotterY(t, y);
    float bx = toScreenX(t, x), by = toScreenY(t, y);

    int anchor = anchorNumber(t.textAnchor);
    if (anchor != 0) {
        int column = (anchor - 1) / 3;  // left, centre, right
        int row = (anchor - 1) % 3;     // bottom, middle, top
        const float along[3] = {kMargin, -(lp / 2), -(kMargin + lp)};
        const float across[3] = {kMargin, -(hp / 2), -(kMargin + hp)};
        float a = along[column], c = across[row];
        writeAbsMove(out, t, xp + a * ca - c * sa, yp + a * sa + c * ca);
        // The same corner on the screen, without the margins (y downwards).
        const float alongS[3] = {0, -(ls / 2), -ls};
        const float acrossS[3] = {0, -(hs / 2), -hs};
        float as = alongS[column], cs = acrossS[row];
        bx += as * ca - cs * sa;
        by += -as * sa - cs * ca;
    }

    // The box of the text on the preview, corner to corner from (bx, by).
    Raster& r = out.preview;
    const double x1 = bx, y1 = by;
    const double x2 = x1 + ls * ca, y2 = y1 - ls * sa;
    const double x3 = x2 - sa * hs, y3 = y2 - ca * hs;
    const double x4 = x3 - ls * ca, y4 = y3 + ls * sa;
    const double x5 = x4 + sa * hs, y5 = y4 + ca * hs;
    const bool finiteBox = std::isfinite(x1 + x2 + x3 + x4 + x5) && std::isfinite(y1 + y2 + y3 + y4 + y5);
    if (finiteBox && rasterMisses(std::min({x1, x2, x3, x4}), std::min({y1, y2, y3, y4}), std::max({x1, x2, x3, x4}),
                     std::max({y1, y2, y3, y4})) &&
        rasterMisses(x4, y4, x5, y5)) {
        // Wholly off the raster (most labels of a long line): nothing to draw.
        r.currentX = x5;
        r.currentY = y5;
    } else {
        int pen = static_cast<int>(std::nearbyint(out.penColour)) & 15;
        rasterPoint(r, x1, y1, pen);
        rasterLineTo(r, x2, y2, pen);
        rasterLineTo(r, x3, y3, pen);
        rasterLineTo(r, x4, y4, pen);
        rasterLineTo(r, x5, y5, pen);
    }

    if (out.console) {
        int n = static_cast<int>(text.size()) + 1;
        if (n < 13) n = 13;
        printBlanks(*out.console, 80 - n);
        printLine(*out.console, text);
    }

    // The character records go to the sink in one piece: the same bytes as
    // one record at a time. Every character needs at most its "LB" record
    // (7 bytes, stored 8 at a time: the last record, "PU;", covers the
    // overhang) and, where its class changes, "SA;"/"SS;" and the two size
    // records.
    t.charHalfSize = h / 2;
    const float half = t.charHalfSize;
    const std::array<std::array<std::string, 2>, 4>& sizes = sizesFor(out, h, half);
    const std::size_t sizeBytes = out.labelRecords.sizeBytes;
    const std::size_t bound = 16 + 5 + text.size() * (7 + 5 + sizeBytes);
    char* room = recordRoom(out, bound);  // straight into the plot file's buffer where it fits
    std::string& buffer = out.labelRecords.buffer;
    if (!room && buffer.size() < bound) buffer.resize(bound);
    char* const start = room ? room : buffer.data();
    RecordWriter w{start};
    w.record("CS0;CA101;DV0;");
    LabelState state = kNone;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        std::size_t len = isSjisLeadByte(b) && i + 1 < text.size() ? 2 : 1;
        LabelState cls = len == 2 ? kDoubleByte : (b == ',' || b == '.') ? kPunctuation : kSingleByte;
        if (cls != state) {
            enterState(w, sizes, state, cls);
            state = cls;
        }
        if (len == 2) {
            auto [j1, j2] = sjisToJis(b, static_cast<unsigned char>(text[i + 1]));
            const char record[8] = {'L', 'B', static_cast<char>(j1), static_cast<char>(j2), '\x03', '\r', '\n', 0};
            std::memcpy(w.at, record, 8);  // one store; the eighth byte is overwritten next
            w.at += 7;
        } else {
            const char record[8] = {'L', 'B', text[i], '\x03', '\r', '\n', 0, 0};
            std::memcpy(w.at, record, 8);
            w.at += 6;
        }
        i += len;
    }
    w.record("PU;");
    const auto size = static_cast<std::size_t>(w.at - start);
    if (room) recordsWritten(out, size);
    else writeRecords(out, std::string_view(start, size));
}

}  // namespace tavik
