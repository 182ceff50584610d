/*
 * Checks the plotter records and the screen preview that one drawLabel call produces, then the
 * Shift-JIS to JIS conversion that double-byte labels rely on. A PlotBench supplies a memory sink
 * and a transform with round numbers, so expected coordinates can be worked out by hand. Its
 * take() empties the sink, so each comparison covers only what was written since the previous one.
 * Tests that need the keyboard or the text echo attach a headless console to the output first.
 */
#include "plot/labels.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

using test::crlf;
using test::PlotBench;

// Width and height for ordinary single-byte characters at the bench's charSize of 0.25: half the
// size, then the full size.
const std::string kSingleSizes[] = {"ES     0.12500,    0.25000;", "SI     0.12500,    0.25000;"};

TEST(DrawLabel, SingleByteTextAtAnchorOne) {
    PlotBench b;
    drawLabel(b.out, b.t, 0, 0, 0, "ABC");
    // Anchor 1 starts one margin of 25 units from P on both axes: 430 + 25 = 455 and 200 + 25 =
    // 225.
    EXPECT_EQ(b.take(), crlf({"DI   100.0,    0.0;", "PA;", "PU     455,     225;", "CS0;CA101;DV0;", "SS;",
                              kSingleSizes[0], kSingleSizes[1], "LBA\x03", "LBB\x03", "LBC\x03", "PU;"}));
    EXPECT_EQ(b.t.charHalfSize, 0.125f);
}

TEST(DrawLabel, PointsAndCommasHaveTheirOwnSizes) {
    PlotBench b;
    drawLabel(b.out, b.t, 0, 0, 0, "1.5");
    // Sizes are written only when they change: once for "1", again for the narrower point, and
    // once more to restore them for "5".
    EXPECT_EQ(b.take(), crlf({"DI   100.0,    0.0;", "PA;", "PU     455,     225;", "CS0;CA101;DV0;", "SS;",
                              kSingleSizes[0], kSingleSizes[1], "LB1\x03", "ES     0.07500,    0.25000;",
                              "SI     0.08333,    0.25000;", "LB.\x03", kSingleSizes[0], kSingleSizes[1], "LB5\x03",
                              "PU;"}));
}

TEST(DrawLabel, DoubleByteTextUsesTheKanjiSetInJisCodes) {
    PlotBench b;
    b.t.textAnchor = 7;
    // 漢 is Shift-JIS 8A BF, JIS 34 41; the text is 3 bytes long: Lp = 225.
    drawLabel(b.out, b.t, 0, 0, 0, sjis(u8"漢A"));
    // The move goes to 430 - 225 - 25 = 180. The kanji's JIS bytes 34 41 are the ASCII characters
    // "4A", so "LB4A" carries one kanji, while the final "LBA" is the real letter, sent after SS
    // switches sets.
    EXPECT_EQ(b.take(), crlf({"DI   100.0,    0.0;", "PA;", "PU     180,     225;", "CS0;CA101;DV0;", "SA;",
                              "ES     0.13750,    0.30000;", "SI     0.25000,    0.28000;", "LB4A\x03", "SS;",
                              kSingleSizes[0], kSingleSizes[1], "LBA\x03", "PU;"}));
}

TEST(DrawLabel, AnchorsPlaceTheStartPoint) {
    struct Case {
        float anchor;
        float angle;
        const char* move;  // the "PU" line of the move, "" for none
    };
    // "AB": Lp = 2 * 0.25 * 300 = 150, Hp = 100, margin 25, P = (430, 200).
    const Case cases[] = {
        {1, 0, "PU     455,     225;"}, {2, 0, "PU     455,     150;"}, {3, 0, "PU     455,      75;"},
        {4, 0, "PU     355,     225;"}, {5, 0, "PU     355,     150;"}, {6, 0, "PU     355,      75;"},
        {7, 0, "PU     255,     225;"}, {8, 0, "PU     255,     150;"}, {9, 0, "PU     255,      75;"},
        // Turned a quarter: u = (0, 1), v = (-1, 0).
        {3, 1.5707964f, "PU     555,     225;"},
        {0, 0, ""}, {10, 0, ""}, {2.5f, 0, ""},
    };
    for (const Case& c : cases) {
        PlotBench b;
        b.t.textAnchor = c.anchor;
        drawLabel(b.out, b.t, 0, 0, c.angle, "AB");
        std::string records = b.take();
        if (*c.move) {
            EXPECT_EQ(records.substr(0, records.find("CS0;")),
                      crlf({c.angle == 0 ? "DI   100.0,    0.0;" : "DI     0.0,  100.0;", "PA;", c.move}))
                << "anchor " << c.anchor;
        } else {
            // An anchor outside 1 to 9, or not a whole number, writes the direction but neither PA
            // nor PU, so the label starts wherever the pen stands.
            EXPECT_EQ(records.substr(0, records.find("CS0;")), crlf({"DI   100.0,    0.0;"})) << "anchor " << c.anchor;
        }
    }
}

TEST(DrawLabel, DirectionAndSizesFollowEachCall) {
    PlotBench b;
    b.t.textAnchor = 0;
    // Returns the direction record and the first ES record of the latest call.
    auto firstTwo = [&] {
        std::string r = b.take();
        std::size_t a = r.find("\r\n");
        std::size_t es = r.find("ES");
        return r.substr(0, a) + " " + r.substr(es, r.find("\r\n", es) - es);
    };
    drawLabel(b.out, b.t, 0, 0, 0, "A");
    EXPECT_EQ(firstTwo(), "DI   100.0,    0.0; ES     0.12500,    0.25000;");
    drawLabel(b.out, b.t, 0, 0, 1.5707964f, "A");
    // The float angle lies just past a quarter turn, so its cosine is slightly negative; the field
    // must still read 0.0 without a minus sign.
    EXPECT_EQ(firstTwo(), "DI     0.0,  100.0; ES     0.12500,    0.25000;");
    b.t.charSize = 0.5f;
    drawLabel(b.out, b.t, 0, 0, 1.5707964f, "A");
    EXPECT_EQ(firstTwo(), "DI     0.0,  100.0; ES     0.25000,    0.50000;");
    b.t.charSize = 0.25f;
    drawLabel(b.out, b.t, 0, 0, 3.1415927f, "A");
    EXPECT_EQ(firstTwo(), "DI  -100.0,    0.0; ES     0.12500,    0.25000;");
}

TEST(DrawLabel, EmptyTextWritesAndDrawsNothing) {
    HeadlessConsole keys;
    Console console(keys);
    PlotBench b;
    // PlotBench attaches no console itself, and the waiting Esc can only be noticed through one.
    b.out.console = &console;
    keys.pushKeys({keys::kEsc});
    drawLabel(b.out, b.t, 0, 0, 0, "");
    EXPECT_EQ(b.take(), "");
    EXPECT_EQ(b.t.abortRequested, 1);  // the keyboard check still ran
    EXPECT_TRUE(keys.transcript.empty());
    for (auto p : b.out.preview.pixels) ASSERT_EQ(p, 0);
}

TEST(DrawLabel, PreviewBoxAndEcho) {
    HeadlessConsole keys;
    Console console(keys);
    PlotBench b;
    b.out.console = &console;
    b.t.charSize = 2;  // Ls = 3 * 2 * 300 * 10 / 400 = 45 pixels, Hs = 20
    b.t.screenOriginX = 100;
    b.t.screenOriginY = 300;
    drawLabel(b.out, b.t, 0, 0, 0, "ABC");
    // Pixel y grows downwards, so the box rises from 300 to 280.
    EXPECT_EQ(b.pixel(120, 300), 7);  // bottom edge from (100, 300)
    EXPECT_EQ(b.pixel(145, 290), 7);  // right edge
    EXPECT_EQ(b.pixel(120, 280), 7);  // top edge
    EXPECT_EQ(b.pixel(100, 290), 7);  // left edge
    EXPECT_EQ(b.pixel(120, 290), 0);
    EXPECT_EQ(screenRowText(console, 1), std::string(67, ' ') + "ABC" + std::string(10, ' '));

    // Centred: the box corner B is (xs - Ls/2, ys + Hs/2).
    PlotBench c;
    c.out.console = &console;
    c.t.charSize = 2;
    c.t.screenOriginX = 100;
    c.t.screenOriginY = 300;
    c.t.textAnchor = 5;
    drawLabel(c.out, c.t, 0, 0, 0, "ABC");
    EXPECT_EQ(c.pixel(100, 310), 7);
    EXPECT_EQ(c.pixel(100, 290), 7);
    // The left edge is at 100 - 22.5 = 77.5 and shows in column 78.
    EXPECT_EQ(c.pixel(78, 300), 7);
    EXPECT_EQ(c.pixel(123, 300), 7);  // 77.5 + 45 lands on 123
    EXPECT_EQ(c.pixel(100, 300), 0);

    std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    drawLabel(c.out, c.t, 0, 0, 0, twenty);
    // Row 3, because this is the third label echoed on the shared console. The longer text starts
    // further left, at column 59 instead of 67, to stay within the 80 columns.
    EXPECT_EQ(screenRowText(console, 3), std::string(59, ' ') + twenty + " ");

    // A label wholly off the preview draws nothing there, but its box still
    // ends where it started, as the next drawing expects.
    PlotBench d;
    d.t.charSize = 2;
    d.t.screenOriginX = 700;  // beyond the right edge
    d.t.screenOriginY = 300;
    drawLabel(d.out, d.t, 0, 0, 3.14159265f / 2, "ABC");
    for (auto p : d.out.preview.pixels) ASSERT_EQ(p, 0);
    // A tolerance is needed because the turned box comes back to its start through float sums.
    EXPECT_NEAR(d.out.preview.currentX, 700, 1e-3);
    EXPECT_NEAR(d.out.preview.currentY, 300, 1e-3);
    EXPECT_NE(d.take().find("LBA\x03"), std::string::npos);  // the records are written all the same
}

TEST(SjisToJis, StandardRuleAndBadPairs) {
    struct Case {
        unsigned char lead, trail, row, cell;
    };
    // Trail bytes from 9F up select the even row of a lead byte's pair: 82 A0 gives row 21 + 2 * 1
    // + 1 = 24 and cell A0 - 7E = 22, all in hex.
    const Case cases[] = {
        {0x82, 0xA0, 0x24, 0x22},  // あ
        {0x83, 0x41, 0x25, 0x22},  // ア
        {0x81, 0x5B, 0x21, 0x3C},  // ー
        {0x81, 0x7E, 0x21, 0x5F},  // ×
        {0x81, 0x80, 0x21, 0x60},  // ÷ (0x7F is skipped)
        {0x8A, 0xBF, 0x34, 0x41},  // 漢
        {0xE0, 0x40, 0x5F, 0x21},  // 漾
        {0xEA, 0xA4, 0x74, 0x26},  // last row
        {0x81, 0x20, 0x22, 0x2E},  // bad trail byte: geta mark
        {0x81, 0x7F, 0x22, 0x2E},
        {0xF0, 0x40, 0x22, 0x2E},  // user area, no JIS code
    };
    for (const Case& c : cases) {
        auto [r, k] = sjisToJis(c.lead, c.trail);
        // The casts make the bytes print as hex numbers; an unsigned char would print as a
        // character.
        EXPECT_EQ(r, c.row) << std::hex << int(c.lead) << " " << int(c.trail);
        EXPECT_EQ(k, c.cell) << std::hex << int(c.lead) << " " << int(c.trail);
    }
}

}  // namespace
}  // namespace tavik
