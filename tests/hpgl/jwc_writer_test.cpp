/*
 * Checks the JWC writer by feeding it short plot command strings and looking at the bytes it
 * returns. The simplest files are compared whole with an expected image assembled here by hand;
 * the others go through the independent reader and are checked field by field. Expected
 * coordinates are plotter units times one scale constant, so a test can state its numbers in the
 * units of its input. Tests stop at a failed build or parse before they index into records, since
 * the record lists may then be empty.
 */
#include "hpgl/jwc_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "hpgl/jwc_file_reader.h"
#include "platform/files.h"

namespace tavik {
namespace {

using jwctest::JwcContents;
using jwctest::readJwc;

// Drawing units per plotter unit at magnification 1; the tests multiply it by the magnification
// where that differs.
constexpr float k = 0.01539825f;

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. A file that can't be
// read is therefore reported, and the test goes on with whatever text there is.
std::string fixture(const std::string& name) {
    std::string text, error;
    EXPECT_TRUE(readWholeFile(std::string(TAVIK_TEST_DATA) + "/jwc/" + name, text, error)) << error;
    return text;
}

JwcFile build(const std::string& hpgl, float magnification = 1, bool span = true) {
    return buildJwc(hpgl, builtInTextTypes(), magnification, span);
}

// The braces build the string from two chars, so a zero byte is kept: 500 = 0x01F4 becomes F4 01,
// and 1 becomes 01 00.
std::string le16(int v) {
    auto u = static_cast<unsigned>(static_cast<std::uint16_t>(v));
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// A header line of the layout: text, byte 0, spaces to 199 bytes, line feed.
std::string headerLine(const std::string& text) {
    // Adding a char, not a literal, is what puts the byte 0 into the string; a "\0" literal would
    // add nothing. The resize then pads with spaces up to the line feed's place at 199.
    std::string s = text + '\0';
    s.resize(199, ' ');
    return s + '\n';
}

// Offsets 0..2388 for the built-in text types, written from the layout.
std::string expectedFixedPart(const std::string& counts, const std::string& stringHex) {
    std::string s = "jw_cad(c)data.......a...m...............";  // 40 characters
    s += "Sorvak  Ver 0.06\x82\xC5\x95\xCF\x8A\xB7";           // "で変換"
    // The zeros fill the rest of the 65-byte field, 40..104; the spaces after them reach to the
    // line feed at 199.
    s.resize(105, '\0');
    s.resize(199, ' ');
    s += '\n';
    s += headerLine(counts + ",0,0,10,2,1,1,100,1,1,1,1,1,1,5,10,1,0,0,0,1,2,3,5,5,0,0,0,518,0");
    s += headerLine(
        "0.5,0.0,3.0,15.0,1,1,0,0,0,1,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0,1000.000,1000.000,100.000,200.000,300.000,"
        "500.000,0,0,1");
    s += headerLine("0000:0000,0000:" + stringHex + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,36,-23.45,0,0,-1");
    s.resize(1709, '\0');
    // Four rows of eleven values, one column for each type 0..10: colours, then the sizes twice,
    // then the spacing. Sizes are in tenths of a millimetre, so 25 is 2.5 mm.
    for (int v : {1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3}) s += le16(v);
    for (int row = 0; row < 2; ++row)
        for (int v : {0, 20, 25, 30, 40, 50, 70, 100, 200, 300, 500}) s += le16(v);
    for (int v : {0, 0, 0, 0, 0, 5, 5, 10, 20, 30, 40}) s += le16(v);
    for (int n = 0; n < 16; ++n) s += le16(100);
    s += std::string(544, '\x01');
    for (int n = 0; n < 16; ++n) s += static_cast<char>(n * 16);
    return s;
}

// 3000 bytes in all, with the comma as the very last byte of the file.
std::string trailer() { return std::string(2999, '\0') + ","; }

// The input has a pen down without coordinates and an "NR" with no label before it. Neither may
// leave a record, so all three counts stay 0 and the whole file is known in advance.
TEST(JwcWriter, AFileWithoutEntitiesIsTheFixedPartAndTheTrailer) {
    JwcFile f = build("IN;\r\nIW        430.000        200.000      10430.000       7400.000;\r\nPD;\r\nSP 0;\r\nNR;\r\n");
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.bytes, expectedFixedPart("0,0,0", "0000") + trailer());
}

TEST(JwcWriter, OneLineByteForByte) {
    // Plotter (1000, 0) is 1000 x 0.01539825 = 15.39825, pen 1, solid.
    JwcFile f = build("PA;\r\nPU       0,       0;\r\nPD    1000,       0;\r\nPU;\r\n");
    ASSERT_TRUE(f.ok) << f.error;
    // The zero runs are separate strings because a literal would end at its first zero. The parts
    // make one 22-byte record: start point (8), x2 = 0x41765F3B, y2 = 0, then line type, pen, pen
    // again and three zeros.
    std::string record = std::string(8, '\0') + "\x3b\x5f\x76\x41" + std::string(4, '\0') + "\x01\x01\x01" +
                         std::string(3, '\0');
    EXPECT_EQ(f.bytes, expectedFixedPart("1,0,0", "0000") + record + trailer());
}

TEST(JwcWriter, ScaleFactorPerPlotterUnitAndMagnification) {
    JwcContents one = readJwc(build("PA;PU 0,0;PD 1,0;").bytes);
    ASSERT_TRUE(one.ok) << one.error;
    std::string x;
    x.resize(4);
    // memcpy shows the float in the machine's byte order, so the expected bytes are those of a
    // little-endian machine.
    std::memcpy(x.data(), &one.lineRecords.at(0).x2, 4);
    EXPECT_EQ(x, "\xf1\x48\x7c\x3c");  // 0.01539825 as a little-endian float
    JwcContents twice = readJwc(build("PA;PU 0,0;PD 1000,-500;", 2.0f).bytes);
    ASSERT_TRUE(twice.ok) << twice.error;
    EXPECT_FLOAT_EQ(twice.lineRecords.at(0).x2, 2 * k * 1000);
    // The negative y shows that magnification scales both axes and keeps the sign.
    EXPECT_FLOAT_EQ(twice.lineRecords.at(0).y2, 2 * k * -500);
}

TEST(JwcWriter, APlotFileReadBack) {
    JwcFile f = build(fixture("small_plot.hpl"));
    ASSERT_TRUE(f.ok) << f.error;
    JwcContents c = readJwc(f.bytes);
    ASSERT_TRUE(c.ok) << c.error;
    // ok only vouches for the structure; the fill bytes have flags of their own and need separate
    // checks.
    EXPECT_TRUE(c.headerPaddingOk);
    EXPECT_TRUE(c.fixedBlocksOk);
    EXPECT_TRUE(c.trailerOk);
    EXPECT_EQ(c.line2.substr(0, 6), "2,2,2,");
    EXPECT_EQ(c.stringBytes, 6);  // "A1" + one Kanji + 0, then an empty text + 0

    // Lines, origin P1 = (430, 200) taken off.
    ASSERT_EQ(c.lineRecords.size(), 2u);
    const auto& solid = c.lineRecords[0];
    EXPECT_EQ(solid.x1, 0);
    EXPECT_EQ(solid.y1, 0);
    EXPECT_FLOAT_EQ(solid.x2, k * 2000);
    EXPECT_EQ(solid.y2, 0);
    EXPECT_EQ(solid.lineType, 1);
    EXPECT_EQ(solid.pen, 2);
    EXPECT_EQ(solid.pen2, 2);
    EXPECT_TRUE(solid.tailZero);
    const auto& dashed = c.lineRecords[1];
    EXPECT_FLOAT_EQ(dashed.y1, k * 400);
    EXPECT_FLOAT_EQ(dashed.x2, k * 2000);
    EXPECT_FLOAT_EQ(dashed.y2, k * 1400);
    EXPECT_EQ(dashed.lineType, 3);

    // The quarter arc from (2000, 400) about (2000, 800), then the circle.
    ASSERT_EQ(c.arcRecords.size(), 2u);
    const auto& arc = c.arcRecords[0];
    EXPECT_FLOAT_EQ(arc.cx, k * 2000);
    EXPECT_FLOAT_EQ(arc.cy, k * 800);
    EXPECT_FLOAT_EQ(arc.radius, k * 400);
    EXPECT_EQ(arc.marker, 10000);
    EXPECT_EQ(arc.startHigh, 0);
    // Seen from the centre the start point is (0, -400), straight down, which is 270 degrees.
    EXPECT_EQ(arc.start, 270);
    EXPECT_EQ(arc.endHigh, 0);
    EXPECT_EQ(arc.end, 0);  // 270 + 90 is a full turn
    EXPECT_TRUE(arc.middleZero);
    EXPECT_EQ(arc.lineType, 5);
    EXPECT_EQ(arc.pen, 2);
    const auto& circle = c.arcRecords[1];
    EXPECT_FLOAT_EQ(circle.cx, k * 1000);
    EXPECT_FLOAT_EQ(circle.cy, k * 1000);
    EXPECT_FLOAT_EQ(circle.radius, k * 400);
    EXPECT_EQ(circle.marker, 10000);
    EXPECT_EQ(circle.start + circle.end + circle.startHigh + circle.endHigh, 0);
    EXPECT_TRUE(circle.middleZero);
    EXPECT_EQ(circle.lineType, 1);

    // The label: at (25, 25), 4 bytes along (100, 0) times the height 0.28.
    ASSERT_EQ(c.textRecords.size(), 2u);
    const auto& label = c.textRecords[0];
    EXPECT_FLOAT_EQ(label.x1, k * 25);
    EXPECT_FLOAT_EQ(label.y1, k * 25);
    // The width is 4 x 0.28 = 1.12 plotter units, so the end lies at 26.12. The Kanji counts as
    // two bytes, not as one character.
    EXPECT_FLOAT_EQ(label.x2, k * (25 + 4 * 0.28f));
    EXPECT_FLOAT_EQ(label.y2, k * 25);
    EXPECT_EQ(label.stringOffset, 0);
    EXPECT_EQ(label.textType, 3);  // the size 2.8 mm took type 3
    EXPECT_EQ(jwctest::stringAt(c, label.stringOffset), "A1\x88\x9F");
    // "NR" ends an empty label where the first one ended.
    const auto& after = c.textRecords[1];
    EXPECT_EQ(after.x1, label.x2);
    EXPECT_EQ(after.x2, label.x2);
    // The first string takes 4 bytes and its 0, so the next one starts at 5.
    EXPECT_EQ(after.stringOffset, 5);
    EXPECT_EQ(jwctest::stringAt(c, after.stringOffset), "");

    // Text types: 2.5 mm was counted, 2.8 mm replaced the unused 50 mm type.
    const int colours[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3};
    const int sizes[] = {0, 20, 25, 28, 30, 40, 50, 70, 100, 200, 300};
    const int spacing[] = {0, 0, 0, 0, 0, 0, 5, 5, 10, 20, 30};
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(c.table[0][t], colours[t]) << t;
        EXPECT_EQ(c.table[1][t], sizes[t]) << t;
        EXPECT_EQ(c.table[2][t], sizes[t]) << t;
        EXPECT_EQ(c.table[3][t], spacing[t]) << t;
    }
}

// The start is the direction from the centre to the pen, the end is the start plus the sweep,
// taken modulo 360: from (100, -100) it is 315 + 90 = 405, written as 45. The cases cover the four
// axes and the four diagonals, plus one angle that isn't whole.
TEST(JwcWriter, ArcAngles) {
    struct Case {
        int px, py;
        int sweep;
        int start, end;
    };
    const Case cases[] = {
        {0, -100, 90, 270, 0},  {100, 0, 90, 0, 90},     {0, 100, 90, 90, 180},  {-100, 0, 90, 180, 270},
        {100, 100, 90, 45, 135}, {-100, 100, 90, 135, 225}, {-100, -100, 90, 225, 315}, {100, -100, 90, 315, 45},
        {300, 400, 90, 53, 143},  // 53.13 degrees
    };
    for (const Case& t : cases) {
        std::string hpgl = "PA;PU " + std::to_string(t.px) + "," + std::to_string(t.py) + ";PD;AA 0,0," +
                           std::to_string(t.sweep) + ";";
        JwcContents c = readJwc(build(hpgl).bytes);
        ASSERT_TRUE(c.ok) << c.error;
        ASSERT_EQ(c.arcRecords.size(), 1u) << hpgl;
        EXPECT_EQ(c.arcRecords[0].start, t.start) << hpgl;
        EXPECT_EQ(c.arcRecords[0].end, t.end) << hpgl;
        EXPECT_FLOAT_EQ(c.arcRecords[0].radius, k * std::hypot(float(t.px), float(t.py))) << hpgl;
    }
}

// With no pen down beforehand, the position set by the pen up alone must serve as the centre.
TEST(JwcWriter, ACircleAfterAPenUpIsCentredThere) {
    JwcContents c = readJwc(build("PA;\r\nPU    1000,     500;\r\nCI  400 ;\r\n").bytes);
    ASSERT_TRUE(c.ok) << c.error;
    ASSERT_EQ(c.arcRecords.size(), 1u);
    EXPECT_FLOAT_EQ(c.arcRecords[0].cx, 1000 * k);
    EXPECT_FLOAT_EQ(c.arcRecords[0].cy, 500 * k);
}

TEST(JwcWriter, EveryPenUpAfterTheFirstLabelIsAText) {
    // The two labels follow each other without a pen move, so they join into one text "AB", which
    // the bare "PU" ends.
    std::string hpgl = "DI 100,0;\r\nSI 0.125,0.25;\r\nPA;\r\nPU 100,100;\r\nSS;\r\nLBA\x03\r\nLBB\x03\r\nPU;\r\n";
    for (int n = 0; n < 40; ++n) hpgl += "PA;\r\nPU " + std::to_string(200 + n) + ",300;\r\n";
    JwcContents c = readJwc(build(hpgl).bytes);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.texts, 41);
    // "AB" and its 0 take 3 bytes, and each of the 40 empty texts takes one more for its 0: 43,
    // which is 2B in hexadecimal.
    EXPECT_EQ(c.stringBytes, 3 + 40);
    EXPECT_EQ(c.line4.substr(15, 4), "002B");
    ASSERT_EQ(c.textRecords.size(), 41u);
    EXPECT_EQ(jwctest::stringAt(c, c.textRecords[0].stringOffset), "AB");
    EXPECT_EQ(c.textRecords[0].textType, 2);  // 0.25 cm: the first type of at least 2.5 mm
    for (int n = 1; n <= 40; ++n) {
        EXPECT_EQ(c.textRecords[n].stringOffset, 3 + (n - 1));
        // Record 1 belongs to the first move of the loop, to x = 200, and record 40 to the last,
        // to x = 239. An empty text has no length, so both its ends coincide.
        EXPECT_FLOAT_EQ(c.textRecords[n].x1, k * (200 + n - 1));
        EXPECT_EQ(c.textRecords[n].x1, c.textRecords[n].x2);
    }
}

TEST(JwcWriter, LabelDirections) {
    // The end point runs along the "DI" direction, whatever its sign.
    struct Case {
        std::string di;
        float dx, dy;  // unit direction
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{"DI 100,0;", 1, 0}, {"DI 0,100;", 0, 1}, {"DI 70.7,-70.7;", h, -h}, {"DI -70.7,70.7;", -h, h},
                          {"", 0, 1}};  // no direction yet: upwards
    // The text is two bytes of height 0.25, so its end lies 0.5 plotter units from the start. The
    // length of the "DI" vector must drop out: 100 and 70.7 both give a unit direction.
    for (const Case& t : cases) {
        std::string hpgl = t.di + "SI 0.125,0.25;PA;PU 0,0;SS;\r\nLBA\x03\r\nLBB\x03\r\nPU;\r\n";
        JwcContents c = readJwc(build(hpgl).bytes);
        ASSERT_TRUE(c.ok) << c.error;
        ASSERT_EQ(c.textRecords.size(), 1u);
        // An absolute tolerance, because some expected coordinates are 0, where a relative
        // comparison would reject the smallest rounding residue.
        EXPECT_NEAR(c.textRecords[0].x2, k * 2 * 0.25f * t.dx, 1e-6) << t.di;
        EXPECT_NEAR(c.textRecords[0].y2, k * 2 * 0.25f * t.dy, 1e-6) << t.di;
    }
}

TEST(JwcWriter, TextTypesForNewSizes) {
    // Sizes equal to a type's are counted; a new size needs a type whose
    // count is 0. Ten different sizes use all ten types; an eleventh changes
    // nothing.
    std::string hpgl;
    // These nine sizes equal built-in types, all but the 50 mm one, so just that type is left with
    // a count of 0.
    for (float cm : {0.2f, 0.25f, 0.3f, 0.4f, 0.5f, 0.7f, 1.0f, 2.0f, 3.0f})
        hpgl += "SI 0.1," + std::to_string(cm) + ";\r\n";
    // 3.5 mm takes over the free 50 mm type and is sorted in between 3.0 and 4.0 mm. When 6 mm
    // comes no type is free, so it must not appear in the table.
    hpgl += "SI 0.1,0.35;\r\nSI 0.1,0.6;\r\n";
    JwcContents c = readJwc(build(hpgl).bytes);
    ASSERT_TRUE(c.ok) << c.error;
    const int sizes[] = {0, 20, 25, 30, 35, 40, 50, 70, 100, 200, 300};
    const int colours[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3};
    const int spacing[] = {0, 0, 0, 0, 0, 0, 5, 5, 10, 20, 30};
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(c.table[1][t], sizes[t]) << t;
        EXPECT_EQ(c.table[2][t], sizes[t]) << t;
        EXPECT_EQ(c.table[0][t], colours[t]) << t;
        EXPECT_EQ(c.table[3][t], spacing[t]) << t;
    }
}

TEST(JwcWriter, FieldLimits) {
    // The string area holds at most 65535 bytes.
    std::string full = "SS;\r\n";
    // Each "PU" after the label start is an empty text whose only byte is its 0, so 65535 of them
    // fill the area exactly, written as FFFF.
    for (int n = 0; n < 65535; ++n) full += "PU;\r\n";
    JwcFile fits = build(full);
    ASSERT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(readJwc(fits.bytes).line4.substr(15, 4), "FFFF");
    // One byte more must fail as a whole: no partial bytes come back, and the message names the
    // limit.
    JwcFile over = build(full + "PU;\r\n");
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.bytes.empty());
    EXPECT_NE(over.error.find("65535"), std::string::npos) << over.error;

    // Pens and line types beyond a byte are written as 255.
    JwcFile big = build("SP 300;LT 1000;PA;PU 0,0;PD 1,1;");
    ASSERT_TRUE(big.ok);
    // One pen and one line type were out of range, so the count is 2.
    EXPECT_EQ(big.clampedValues, 2);
    JwcContents c = readJwc(big.bytes);
    EXPECT_EQ(c.lineRecords.at(0).pen, 255);
    EXPECT_EQ(c.lineRecords.at(0).lineType, 255);
}

TEST(JwcWriter, NoiseStillMakesAConsistentFile) {
    // The fixed seed and the standard's exact definition of mt19937 make the same noise in every
    // run, so a failure can be repeated.
    std::mt19937 gen(11);
    std::string noise;
    for (int n = 0; n < 300000; ++n) {
        unsigned v = gen() % 48;
        // Half the draws pick from command letters and separators, so that real commands turn up
        // among the random bytes. The literal has 23 characters; index 23 is its closing 0, which
        // puts zero bytes into the input as well.
        noise.push_back(v < 24 ? "PUDALBSICIAWNRTSPA;,\x03\r\n"[v] : static_cast<char>(gen() & 0xFF));
    }
    JwcFile f = build(noise, 1, false);
    ASSERT_TRUE(f.ok) << f.error;
    JwcContents c = readJwc(f.bytes);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_TRUE(c.trailerOk);
    // The writer's own count is held against the records really found in the file.
    EXPECT_EQ(static_cast<long>(c.lineRecords.size()), f.lines);
    // Without at least one entity the checks above would pass on an empty drawing and prove
    // little.
    EXPECT_GT(f.lines + f.arcs + f.texts, 0);
}

}  // namespace
}  // namespace tavik
