/*
 * Turns a tokenized HP-GL program into the bytes of a JWC drawing in memory. A first pass counts
 * lines, arcs, texts and string bytes and fits the character sizes into the text type table. The
 * counts fix the buffer size, and four more passes then write line, arc, text and string records
 * one after the other through a shared write offset. The first pass must come before them, and the
 * text pass picks its types from the table it leaves.
 */
#include "hpgl/jwc_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "console/console.h"
#include "console/format_patterns.h"
#include "hpgl/hpgl_reader.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr std::size_t kHeaderLineLength = 199;

// The record area as bytes put at their offsets (the buffer has the file's
// size; a byte beyond it is not written, though the offset moves on).
struct ByteWriter {
    std::string& out;
    // Moves on past the end of `out` as well, so buildJwc can tell from it when more was written
    // than reserved.
    std::size_t at;

    void u8(unsigned v) {
        if (at < out.size()) out[at] = static_cast<char>(v & 0xFFu);
        ++at;
    }
    // `n` bytes of `v`.
    void fill(unsigned v, std::size_t n) {
        if (at < out.size()) std::memset(out.data() + at, static_cast<int>(v & 0xFFu), std::min(n, out.size() - at));
        at += n;
    }
    void i16(int v) {
        auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        u8(u & 0xFFu);
        u8(u >> 8);
    }
    void f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        if (at + 4 <= out.size()) {
            char* p = out.data() + at;
            for (int k = 0; k < 4; ++k) p[k] = static_cast<char>((u >> (8 * k)) & 0xFFu);
            at += 4;
            return;
        }
        for (int k = 0; k < 4; ++k) u8((u >> (8 * k)) & 0xFFu);
    }
    void zeros(std::size_t n) { at += n; }  // the buffer starts as zeros
    void text(std::string_view s) {
        if (at < out.size()) std::memcpy(out.data() + at, s.data(), std::min(s.size(), out.size() - at));
        at += s.size();
    }
};

// A whole number for a field of `lo`..`hi`, halves to even; values beyond are
// the nearest end of the field (and counted).
int fieldValue(double v, int lo, int hi, long& clamped) {
    double r = std::nearbyint(v);
    // The negated test also catches a NaN, which `r < lo` would let through to the integer cast.
    if (!(r >= lo)) {
        ++clamped;
        return lo;
    }
    if (r > hi) {
        ++clamped;
        return hi;
    }
    return static_cast<int>(r);
}

// A count as plain decimal digits, without blanks.
std::string decimal(long v) {
    std::string s = formatWithPattern("####################", {static_cast<double>(v)});
    return s.substr(s.find_first_not_of(' '));
}

// Upper-case hex of the low 16 bits, filled from the last digit back: 300 gives 012C. Higher
// digits would be lost.
std::string hex4(long v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int k = 3; k >= 0; --k) {
        s[static_cast<std::size_t>(k)] = digits[v & 0xF];
        v >>= 4;
    }
    return s;
}

// A header line: the text, a byte 0, spaces to 199 bytes, a line feed.
void headerLine(ByteWriter& w, std::string_view text) {
    std::size_t start = w.at;
    w.text(text);
    w.u8(0);
    if (w.at < start + kHeaderLineLength) w.fill(' ', start + kHeaderLineLength - w.at);
    w.u8('\n');
}

void progressText(Console* console, const char8_t* text) {
    if (console) printText(*console, sjis(text));
}

// "SI" seen by the header pass: count the size or give it a type.
void noteCharacterSize(JwcTextTypes& T, float height) {
    // Centimetres to the table's unit: 0.25 becomes 2.5. The match below is exact, so a size a
    // hair off counts as a new one.
    float h = height * 10.0f;
    for (int j = 1; j <= 10; ++j) {
        if (T.at(3, j) == h) {
            T.at(0, j) += 1;
            return;
        }
    }
    int freeType = 0;
    // Gives up the highest type not used so far, so sizes already met keep an entry. With all ten
    // in use the new size is not entered, and textPass has to choose among the others.
    for (int j = 10; j >= 1; --j) {
        if (T.at(0, j) == 0) {
            freeType = j;
            break;
        }
    }
    if (freeType == 0) return;
    // Closing the gap and then opening one at the new size's rank keeps row 3 ascending if it was
    // so before. With the built-in table still unused, 3.5 gives up type 10 (50) and becomes type
    // 4, while 4 to 30 move up one.
    for (int j = freeType; j < 10; ++j)
        for (int row = 0; row <= 4; ++row) T.at(row, j) = T.at(row, j + 1);
    int c = 10;
    for (int j = 1; j <= 9; ++j) {
        if (T.at(3, j) > h) {
            c = j;
            break;
        }
    }
    for (int j = 9; j >= c; --j)
        for (int row = 0; row <= 4; ++row) T.at(row, j + 1) = T.at(row, j);
    T.at(0, c) = 1;
    // Colour and spacing come from the next smaller type; for c = 1 that is column 0, where
    // buildJwc has set the colour to 1.
    T.at(1, c) = T.at(1, c - 1);
    T.at(4, c) = T.at(4, c - 1);
    T.at(2, c) = h;
    T.at(3, c) = h;
}

// Start angle of an arc from P about C, in degrees 0..360.
double startAngle(HpglPoint p, HpglPoint c) {
    double s;
    if (p.x == c.x) {
        s = p.y > c.y ? 90.0 : 270.0;
    } else if (p.y == c.y) {
        s = p.x > c.x ? 0.0 : 180.0;
    } else {
        double dx = static_cast<double>(p.x) - c.x;
        double dy = static_cast<double>(p.y) - c.y;
        s = std::atan(dy / dx) * 180.0 / 3.14159265358979323846;
        // atan covers only -90..90, so points left of the centre need half a turn: (-1, 1) about
        // (0, 0) gives -45, then 135, while (1, -1) stays at -45 and becomes 315 below.
        if (p.x < c.x) s += 180.0;
    }
    if (s < 0) s += 360.0;
    if (s > 360) s -= 360.0;
    // Angles that are whole degrees come out of the arithmetic a hair away
    // from them (45 as 44.99999999999999); they are taken as whole.
    double whole = std::nearbyint(s);
    // arcPass cuts the start angle with floor, so 44.99999999999999 would otherwise be written as
    // 44.
    if (std::fabs(s - whole) < 1e-9) s = whole;
    return s;
}

// End angle in whole degrees, 0..359 (a full turn, 360, is written as 0).
int endAngle(double s, float sweep) {
    // Rounds to the nearest degree. fmod keeps the sign, so a negative sweep may need a turn
    // added: start 30 with sweep -90 gives -60, then 300.
    double e = std::fmod(std::floor(s + static_cast<double>(sweep) + 0.5), 360.0);
    if (e < 0) e += 360.0;
    return static_cast<int>(e);
}

struct Counts {
    long lines = 0;
    long arcs = 0;
    long texts = 0;
    long stringBytes = 0;
};

// Changes T as well: row 0 collects the uses, and new sizes are merged in. After an early stop the
// counts are incomplete, so the caller must test `stringBytes` before using the others.
Counts headerPass(const HpglProgram& hpgl, JwcTextTypes& T) {
    Counts n;
    HpglReader r = startHpglPass(hpgl, HpglPass::Header);
    HpglEvent e;
    while (nextHpglEvent(r, e)) {
        switch (e.kind) {
            case HpglEventKind::Label:
                ++n.texts;
                n.stringBytes += static_cast<long>(e.text.size()) + 1;
                if (n.stringBytes > kJwcMaxStringBytes) return n;  // cannot be written
                break;
            case HpglEventKind::CharacterSize: noteCharacterSize(T, e.height); break;
            case HpglEventKind::Arc:
            case HpglEventKind::Circle: ++n.arcs; break;
            case HpglEventKind::Line: ++n.lines; break;
        }
    }
    return n;
}

void writeHeader(ByteWriter& w, const Counts& n) {
    w.text(std::string_view("jw_cad(c)data.......a...m.....................").substr(0, 40));
    std::size_t field = w.at;
    w.text("Sorvak  Ver 0.06" + sjis(u8"で変換"));
    // Skips to offset 105 (40 + 65); the bytes between the text and there keep the buffer's zeros.
    w.at = field + 65;
    if (w.at < 199) w.fill(' ', 199 - w.at);
    w.u8('\n');
    headerLine(w, decimal(n.lines) + "," + decimal(n.arcs) + "," + decimal(n.texts) +
                      ",0,0,10,2,1,1,100,1,1,1,1,1,1,5,10,1,0,0,0,1,2,3,5,5,0,0,0,518,0");
    headerLine(w,
               "0.5,0.0,3.0,15.0,1,1,0,0,0,1,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0,1000.000,1000.000,100.000,200.000,"
               "300.000,500.000,0,0,1");
    headerLine(w, "0000:0000,0000:" + hex4(n.stringBytes) +
                      ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,36,-23.45,0,0,-1");
    w.at = kJwcTextTypeTableAt;  // 800..1708 stay 0
}

// Writes 680 bytes: 4 rows of 11 two-byte values, then 32, 544 and 16 bytes. linePass goes on from
// the offset left here, so a change in length would shift the records. Rows 2 to 4 are stored in
// tenths, 2.5 as 25.
void writeTextTypeTable(ByteWriter& w, const JwcTextTypes& T, long& clamped) {
    for (int row = 1; row <= 4; ++row) {
        for (int type = 0; type <= 10; ++type) {
            double v = row == 1 ? static_cast<double>(T.at(row, type)) : static_cast<double>(T.at(row, type)) * 10.0;
            w.i16(fieldValue(v, -32768, 32767, clamped));
        }
    }
    for (int k = 0; k < 16; ++k) w.i16(100);
    w.fill(1, 544);
    for (unsigned k = 0; k < 16; ++k) w.u8(k * 16);
}

struct PenFields {
    int lineType;
    int pen;
};

// The sign of the line type is dropped: -3 is written as 3. Each value gets one byte, hence the
// limit of 255.
PenFields penFields(float pen, float lineType, long& clamped) {
    return {fieldValue(std::fabs(static_cast<double>(lineType)), 0, 255, clamped),
            fieldValue(static_cast<double>(pen), 0, 255, clamped)};
}

void writePens(ByteWriter& w, PenFields p) {
    w.u8(static_cast<unsigned>(p.lineType));
    w.u8(static_cast<unsigned>(p.pen));
    w.u8(static_cast<unsigned>(p.pen));
    w.zeros(3);
}

long linePass(ByteWriter& w, const HpglProgram& hpgl, float k, long& clamped) {
    long written = 0;
    HpglReader r = startHpglPass(hpgl, HpglPass::Line);
    HpglEvent e;
    while (nextHpglEvent(r, e)) {
        if (e.kind != HpglEventKind::Line) continue;
        w.f32(k * e.from.x);
        w.f32(k * e.from.y);
        w.f32(k * e.to.x);
        w.f32(k * e.to.y);
        writePens(w, penFields(e.pen, e.lineType, clamped));
        ++written;
    }
    return written;
}

// Circles and arcs share one 32-byte record, so the header counts them together. Both branches
// must fill 26 bytes before the pens; a circle's 12 zeros cover the angle fields of an arc.
long arcPass(ByteWriter& w, const HpglProgram& hpgl, float k, long& clamped) {
    long written = 0;
    HpglReader r = startHpglPass(hpgl, HpglPass::Arc);
    HpglEvent e;
    while (nextHpglEvent(r, e)) {
        if (e.kind == HpglEventKind::Circle) {
            w.f32(k * e.to.x);
            w.f32(k * e.to.y);
            w.f32(k * e.radius);
            w.i16(10000);
            w.zeros(12);
        } else if (e.kind == HpglEventKind::Arc) {
            float dx = e.from.x - e.to.x;
            float dy = e.from.y - e.to.y;
            float radius = std::sqrt(dx * dx + dy * dy);
            double s = startAngle(e.from, e.to);
            w.f32(k * e.to.x);
            w.f32(k * e.to.y);
            w.f32(k * radius);
            w.i16(10000);
            w.i16(0);
            w.i16(static_cast<int>(std::floor(s)));
            w.i16(0);
            w.i16(endAngle(s, e.sweep));
            w.zeros(4);
        } else {
            continue;
        }
        writePens(w, penFields(e.pen, e.lineType, clamped));
        ++written;
    }
    return written;
}

// Each record holds its label's offset in the string area, counting the 0 after each text: labels
// of 3 and 5 bytes start at 0 and 4, a third at 10. stringPass must write the same labels in the
// same order.
long textPass(ByteWriter& w, const HpglProgram& hpgl, float k, const JwcTextTypes& T) {
    long written = 0;
    long offset = 0;
    HpglReader r = startHpglPass(hpgl, HpglPass::Text);
    HpglEvent e;
    while (nextHpglEvent(r, e)) {
        if (e.kind != HpglEventKind::Label) continue;
        float run = e.run;
        float rise = e.rise;
        // No direction given yet: the length below would divide by zero.
        if (run == 0 && rise == 0) rise = 1;
        float height = e.height;
        // Dividing by the direction's length leaves only its angle: the end lies text bytes times
        // height from the start, whatever the scale of run and rise.
        float along = static_cast<float>(e.text.size()) / std::sqrt(run * run + rise * rise);
        HpglPoint end{e.from.x + along * run * height, e.from.y + along * rise * height};
        int type = 10;
        // The first type that reaches the height is the smallest fitting one as long as the sizes
        // ascend. With the built-in sizes 0.35 gets type 4 (4 / 10 = 0.4); larger heights than
        // type 9 fall to 10.
        for (int j = 1; j <= 9; ++j) {
            if (T.at(2, j) / 10.0f >= height) {
                type = j;
                break;
            }
        }
        w.f32(k * e.from.x);
        w.f32(k * e.from.y);
        w.f32(k * end.x);
        w.f32(k * end.y);
        w.u8(static_cast<unsigned>(offset & 0xFF));
        w.u8(static_cast<unsigned>((offset >> 8) & 0xFF));
        w.zeros(2);
        w.u8(static_cast<unsigned>(type));
        w.zeros(3);
        offset += static_cast<long>(e.text.size()) + 1;
        // Has to be set before the next event is asked for, since the reader does not move the
        // point past a label itself.
        r.state.current = end;
        ++written;
    }
    return written;
}

long stringPass(ByteWriter& w, const HpglProgram& hpgl) {
    long written = 0;
    HpglReader r = startHpglPass(hpgl, HpglPass::String);
    HpglEvent e;
    while (nextHpglEvent(r, e)) {
        if (e.kind != HpglEventKind::Label) continue;
        w.text(e.text);
        w.u8(0);
        written += static_cast<long>(e.text.size()) + 1;
    }
    return written;
}

}  // namespace

// The sizes ascend from type 1 to 10, an order noteCharacterSize and textPass rely on when they
// take the first type that is large enough.
JwcTextTypes builtInTextTypes() {
    static constexpr float colour[10] = {1, 1, 1, 1, 1, 1, 2, 2, 3, 3};
    static constexpr float size[10] = {2, 2.5f, 3, 4, 5, 7, 10, 20, 30, 50};
    static constexpr float spacing[10] = {0, 0, 0, 0, 0.5f, 0.5f, 1, 2, 3, 4};
    JwcTextTypes T;
    for (int j = 1; j <= 10; ++j) {
        T.at(1, j) = colour[j - 1];
        T.at(2, j) = size[j - 1];
        T.at(3, j) = size[j - 1];
        T.at(4, j) = spacing[j - 1];
    }
    T.at(1, 0) = 1;
    return T;
}

// Announces the header before tokenizing, which may take place before the other overload starts;
// `false` keeps the text from appearing twice.
JwcFile buildJwc(std::string_view hpgl, const JwcTextTypes& settings, float magnification, bool labelsSpanLines,
                 Console* progress) {
    progressText(progress, u8"ヘッダー情報････");
    return buildJwc(compileHpgl(hpgl, labelsSpanLines), settings, magnification, progress, false);
}

JwcFile buildJwc(const HpglProgram& file, const JwcTextTypes& settings, float magnification, Console* progress,
                 bool announceHeader) {
    JwcFile f;
    JwcTextTypes& T = f.table;
    // Row 0 is left out: it holds the use counts, which belong to this plot and not to the
    // settings.
    for (int row = 1; row <= 4; ++row)
        for (int type = 1; type <= 10; ++type) T.at(row, type) = settings.at(row, type);
    T.at(1, 0) = 1;
    const float k = magnification * kJwcUnitsPerPlotterUnit;

    if (announceHeader) progressText(progress, u8"ヘッダー情報････");
    Counts n = headerPass(file, T);
    f.lines = n.lines;
    f.arcs = n.arcs;
    f.texts = n.texts;
    f.stringBytes = n.stringBytes;
    // Must be tested before the buffer is sized, because headerPass stopped early in this case and
    // its counts are too low.
    if (n.stringBytes > kJwcMaxStringBytes) {
        if (progress) printLine(*progress);
        f.error = sjis(u8"文字列が 65535 バイトを超え、JWC の文字列領域に入りません。");
        return f;
    }

    const std::size_t size = kJwcRecordsAt + kJwcLineRecordSize * static_cast<std::size_t>(n.lines) +
                             kJwcArcRecordSize * static_cast<std::size_t>(n.arcs) +
                             kJwcTextRecordSize * static_cast<std::size_t>(n.texts) +
                             static_cast<std::size_t>(n.stringBytes) + kJwcTrailerSize;
    // ByteWriter does not grow the buffer, and the fields it skips rely on these zeros.
    f.bytes.assign(size, '\0');
    ByteWriter w{f.bytes, 0};
    writeHeader(w, n);
    writeTextTypeTable(w, T, f.clampedValues);

    progressText(progress, u8"線データ････");
    long lines = linePass(w, file, k, f.clampedValues);
    progressText(progress, u8"円弧データ････");
    long arcs = arcPass(w, file, k, f.clampedValues);
    progressText(progress, u8"文字座標････");
    long texts = textPass(w, file, k, T);
    progressText(progress, u8"文字列････");
    long strings = stringPass(w, file);
    progressText(progress, u8"Nulls････");
    if (progress) printLine(*progress);
    w.zeros(kJwcTrailerSize - 1);
    w.u8(',');

    // Every pass reads the same instructions with the same rules, so the
    // records always match the header; a mismatch would be a fault here.
    if (lines != n.lines || arcs != n.arcs || texts != n.texts || strings != n.stringBytes || w.at != size) {
        // The offset test also catches a record whose length differs from its size constant, which
        // equal counts would not show.
        f.bytes.clear();
        f.error = "internal error: the JWC passes disagree with the header counts";
        return f;
    }
    f.ok = true;
    return f;
}

}  // namespace tavik
