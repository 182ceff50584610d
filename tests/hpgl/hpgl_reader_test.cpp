#include "hpgl/hpgl_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavik {
namespace {

using namespace std::string_literals;

// An event with its text copied out of the reader.
struct Seen {
    HpglEventKind kind;
    HpglPoint from, to;
    float sweep, radius, pen, lineType;
    std::string text;
    int charSet;
    float run, rise, width, height;
};

std::vector<Seen> eventsOf(std::string_view hpgl, HpglPass pass, bool spanLines = true) {
    std::vector<Seen> out;
    HpglReader r = startHpglPass(hpgl, pass, spanLines);
    HpglEvent e;
    while (nextHpglEvent(r, e))
        out.push_back({e.kind, e.from, e.to, e.sweep, e.radius, e.pen, e.lineType, std::string(e.text), e.charSet,
                       e.run, e.rise, e.width, e.height});
    return out;
}

std::vector<Seen> ofKind(const std::vector<Seen>& all, HpglEventKind kind) {
    std::vector<Seen> out;
    for (const Seen& s : all)
        if (s.kind == kind) out.push_back(s);
    return out;
}

TEST(HpglTokens, InstructionsAreSplitAtSemicolonsAndLabelsKeepTheRestOfTheirLine) {
    std::string_view buffer = "PA;  PU 1,2;  SP 3";
    EXPECT_EQ(nextToken(buffer), "PA;");
    EXPECT_EQ(nextToken(buffer), "PU 1,2;");
    EXPECT_EQ(nextToken(buffer), "SP 3");
    EXPECT_TRUE(buffer.empty());

    // A label's text may hold ";": the token runs to the end of the line and
    // the rest is read again as further tokens.
    std::string line = "LBa;PD 5,6;\x03";
    buffer = line;
    EXPECT_EQ(nextToken(buffer), line);
    EXPECT_EQ(nextToken(buffer), "PD 5,6;");
    EXPECT_EQ(nextToken(buffer), "\x03");
    EXPECT_TRUE(buffer.empty());
}

TEST(HpglTokens, MnemonicsAreFoundAnywhereInOneCaseButNotInALabelsText) {
    EXPECT_TRUE(hasCommand("PU     430,     200;", "PU"));
    EXPECT_TRUE(hasCommand("pu100,100;", "PU"));
    EXPECT_TRUE(hasCommand("xxPDyy", "PD"));
    EXPECT_FALSE(hasCommand("Pu100,100;", "PU"));
    EXPECT_FALSE(hasCommand("IN;", "PU"));
    EXPECT_EQ(commandsOf("SSSA;"), kHpglSS | kHpglSA);
    // The JIS bytes of a Kanji ("PU", "SP", "CI") are text, not instructions.
    EXPECT_EQ(commandsOf("LBPU\x03"), kHpglLB);
    EXPECT_EQ(commandsOf("LBSP\x03"), kHpglLB);
    EXPECT_EQ(commandsOf("lbCI\x03"), kHpglLB);
}


// The scan takes the letter pairs of a token eight at a time: the first
// label mnemonic ends the instruction part wherever it falls, also across
// the pair before it, and one of the other case further on does not count.
TEST(HpglTokens, TheFirstLabelMnemonicEndsTheInstructionPartAtEveryPosition) {
    for (std::size_t pos = 0; pos <= 20; ++pos) {
        const std::string blanks(pos, '1');
        SCOPED_TRACE(pos);
        // Nothing before it, an instruction just before it, one after it.
        EXPECT_EQ(commandsOf(blanks + "LBPD\x03;"), kHpglLB);
        EXPECT_EQ(commandsOf(blanks + "SPLBPD\x03;"), kHpglSP | kHpglLB);
        EXPECT_EQ(commandsOf(blanks + "splbCIlb\x03;"), kHpglSP | kHpglLB);
        // "lb" first, then "LB": the text starts after the "lb".
        EXPECT_EQ(commandsOf(blanks + "lbSPLB\x03;"), kHpglLB);
        // Mixed case is no mnemonic: "Lb" does not end it.
        EXPECT_EQ(commandsOf(blanks + "LbPA1,2;"), kHpglPA);
        // A label token keeps the rest of its line, found at any position.
        const std::string line = blanks + "LBA;B\x03;PU;";
        std::string_view rest = line;
        EXPECT_EQ(nextToken(rest), line);
        EXPECT_EQ(rest, "B\x03;PU;");
    }
}
TEST(HpglTokens, ParametersByPosition) {
    struct Case {
        std::string token;
        int n;
        float value;
    };
    const std::string iw = "IW        430.000        200.000      10430.000       7400.000;";
    const Case cases[] = {
        {"PU     430,     200;", 1, 430},  {"PU     430,     200;", 2, 200},
        {"PU     430,     200;", 3, 200},  // beyond the last: the last one
        {"LT;", 1, 0},                     {"LT-3,  0.500;", 1, -3},
        {"LT-3,  0.500;", 2, 0.5f},        {"LT-5,    4.800;", 2, 4.8f},
        {iw, 1, 430},                      {iw, 2, 200},
        {iw, 3, 10430},                    {iw, 4, 7400},
        {iw, 5, 7400},                     {"CI  400 ;", 1, 400},
        {"CI  1E+07 ;", 1, 1e7f},          {"CI  .5 ;", 1, 0.5f},
        {"AA    1000,     500,     -90;", 3, -90},
        {"PUab12,7;", 1, 12},              // leading junk of a field before a comma is dropped
        {"PU1,x7;", 2, 0},                 // the last field is read from its start
        {"PD 100,", 2, 0},                 // cut off after the comma: missing reads as 0
        {"PD", 1, 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(parameter(c.token, c.n), c.value) << c.token << " #" << c.n;

    EXPECT_FALSE(readParameter("PD 99999999999,1;", 1).valid);
    EXPECT_FALSE(readParameter("PD 1,"s + std::string(400, '9') + ";", 2).valid);
    EXPECT_FALSE(readParameter("PD 1e99,1;", 1).valid);
    EXPECT_TRUE(readParameter("PD 1073741824,1;", 1).valid);
}

TEST(HpglTokens, JisCodesBecomeShiftJis) {
    auto sj = [](unsigned char a, unsigned char b) {
        auto r = jisToSjis(a, b);
        return std::string(r.data(), 2);
    };
    EXPECT_EQ(sj(0x24, 0x22), "\x82\xA0");  // あ
    EXPECT_EQ(sj(0x30, 0x21), "\x88\x9F");  // 亜
    EXPECT_EQ(sj(0x21, 0x21), "\x81\x40");  // ideographic space
    EXPECT_EQ(sj(0x53, 0x50), "\x9A\x6F");  // odd row, cell below 0x60
    EXPECT_EQ(sj(0x21, 0x60), "\x81\x80");  // odd row, cell from 0x60
    EXPECT_EQ(sj(0x7E, 0x7E), "\xEF\xFC");  // last row, last cell
}

TEST(HpglReader, PenAndLineTypeDefaultsAndValues) {
    const std::string hpgl =
        "PA;PU0,0;PD10,0;"          // pen 1, line type 1 at the start
        "SP 0;LT;PD20,0;"           // "SP 0;" and "LT;" give 1
        "SP;PD30,0;"                // an "SP" without a number gives 1
        "SP 3;LT-3,  0.500;PD40,0;" // dashed
        "LT-5,    4.800;PD50,0;"    // chain
        "SP 12;LT 7;PD60,0;";
    auto lines = eventsOf(hpgl, HpglPass::Line);
    ASSERT_EQ(lines.size(), 6u);
    const float pens[] = {1, 1, 1, 3, 3, 12};
    const float types[] = {1, 1, 1, -3, -5, 7};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(lines[k].pen, pens[k]) << k;
        EXPECT_EQ(lines[k].lineType, types[k]) << k;
        EXPECT_EQ(lines[k].from.x, 10.0f * k);
        EXPECT_EQ(lines[k].to.x, 10.0f * (k + 1));
    }
}

TEST(HpglReader, LinePassMovesOriginAndShortTokens) {
    // The plot output's records: "IW" sets the origin to P1; "PA;" alone
    // changes nothing; "PD;" writes no line.
    const std::string hpgl =
        "IW        430.000        200.000      10430.000       7400.000;\r\n"
        "PA;\r\nPU     430,     200;\r\nPD    1430,     200;\r\nPU;\r\n"
        "PA;\r\nPD;\r\nPD    1430,    1200;\r\nPU;\r\n";
    auto lines = eventsOf(hpgl, HpglPass::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from.x, 0);
    EXPECT_EQ(lines[0].from.y, 0);
    EXPECT_EQ(lines[0].to.x, 1000);
    EXPECT_EQ(lines[0].to.y, 0);
    EXPECT_EQ(lines[1].from.x, 1000);
    EXPECT_EQ(lines[1].to.y, 1000);
    EXPECT_EQ(ofKind(eventsOf(hpgl, HpglPass::Header), HpglEventKind::Line).size(), 2u);
}

TEST(HpglReader, AfterALabelThePenUpOfTheLinePassGoesBackToTheLastLineEnd) {
    const std::string hpgl = "PA;PU0,0;PD100,0;PU;PA;PU500,500;SS;LBA\x03\r\nPU;PD100,100;";
    auto lines = eventsOf(hpgl, HpglPass::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].from.x, 100);
    EXPECT_EQ(lines[1].from.y, 0);
}

TEST(HpglReader, NrIsAPenUp) {
    const std::string text = "DI 100,0;PA;PU 40,50;SS;SI 0.125,0.25;LBA\x03\r\nNR;";
    auto labels = eventsOf(text, HpglPass::Text);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "A");
    // In the arc pass "NR" takes the current point to the last point.
    auto arcs = eventsOf("PU 10,20;PA 50,50;NR;AA 0,0,90;", HpglPass::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].from.x, 10);
    EXPECT_EQ(arcs[0].from.y, 20);
}

TEST(HpglReader, ArcsAndCircles) {
    const std::string hpgl =
        "CT0;LT;PA;PU    1000,     500;CI  400 ;"       // a circle about the pen-up point
        "PA;PU       0,    -100;PD;AA       0,       0,      90;LT;"
        "CI  50 ;";                                     // after "AA" the last point is its centre
    auto ev = eventsOf(hpgl, HpglPass::Arc);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, HpglEventKind::Circle);
    EXPECT_EQ(ev[0].to.x, 1000);
    EXPECT_EQ(ev[0].to.y, 500);
    EXPECT_EQ(ev[0].radius, 400);
    EXPECT_EQ(ev[1].kind, HpglEventKind::Arc);
    EXPECT_EQ(ev[1].from.x, 0);
    EXPECT_EQ(ev[1].from.y, -100);
    EXPECT_EQ(ev[1].to.x, 0);
    EXPECT_EQ(ev[1].to.y, 0);
    EXPECT_EQ(ev[1].sweep, 90);
    EXPECT_EQ(ev[2].kind, HpglEventKind::Circle);
    EXPECT_EQ(ev[2].to.y, 0);
    // One token holding both counts twice in the header.
    EXPECT_EQ(eventsOf("AA 1,2,3 CI 4;", HpglPass::Header).size(), 2u);
}

TEST(HpglReader, LabelsWithTheirPlaceDirectionSizeAndText) {
    // As the plot output writes a label: single-byte characters, then Kanji.
    const std::string hpgl =
        "IW        100.000        100.000      10430.000       7400.000;\r\n"
        "DI   100.0,    0.0;\r\nPA;\r\nPU     455,     225;\r\nCS0;CA101;DV0;\r\n"
        "SS;\r\nES   0.12500,0.25000;\r\nSI   0.12500,0.25000;\r\nLB1\x03\r\nLB;\x03\r\n"
        "SA;\r\nES   0.27500,0.30000;\r\nSI   0.25000,0.28000;\r\nLB\x30\x21\x03\r\nPU;\r\n";
    auto labels = eventsOf(hpgl, HpglPass::Text);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "1;\x88\x9F");
    EXPECT_EQ(labels[0].from.x, 355);
    EXPECT_EQ(labels[0].from.y, 125);
    EXPECT_EQ(labels[0].run, 100);
    EXPECT_EQ(labels[0].rise, 0);
    EXPECT_FLOAT_EQ(labels[0].width, 0.25f);
    EXPECT_FLOAT_EQ(labels[0].height, 0.28f);
    EXPECT_EQ(labels[0].charSet, 2);
    EXPECT_EQ(eventsOf(hpgl, HpglPass::String).at(0).text, labels[0].text);
    // "SA" wins over "SS" in one token; a byte 0 cannot be kept in a text.
    EXPECT_EQ(eventsOf("SSSA;LB\x24\x22\x03\r\nPU;", HpglPass::String).at(0).text, "\x82\xA0");
    EXPECT_EQ(eventsOf("SS;LB\0\x03\r\nLBA\x03\r\nPU;"s, HpglPass::String).at(0).text, "A");
    auto header = eventsOf(hpgl, HpglPass::Header);
    ASSERT_EQ(ofKind(header, HpglEventKind::CharacterSize).size(), 2u);
    EXPECT_FLOAT_EQ(ofKind(header, HpglEventKind::CharacterSize)[1].height, 0.28f);
    EXPECT_EQ(ofKind(header, HpglEventKind::Label).at(0).text, labels[0].text);
}

TEST(HpglReader, EveryLaterPenUpEndsALabelAndPenDownMovesTheTextPoint) {
    const std::string hpgl = "PA;PU 10,10;SS;LBA\x03\r\nPU;PA;PU 30,40;PD;PU;";
    auto labels = eventsOf(hpgl, HpglPass::Text);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, "A");
    EXPECT_EQ(labels[1].text, "");
    EXPECT_EQ(labels[1].from.x, 30);
    EXPECT_EQ(labels[1].from.y, 40);
    EXPECT_EQ(labels[2].from.x, 0);  // a bare "PD;" is (0 - ox, 0 - oy)
    EXPECT_EQ(labels[2].from.y, 0);
}

TEST(HpglReader, TheModeFlagDecidesWhereALabelEnds) {
    const std::string hpgl = "SS;\r\nLBA\x03\r\nLBB\x03\r\nPU;\r\n";
    auto spanning = eventsOf(hpgl, HpglPass::String, true);
    ASSERT_EQ(spanning.size(), 1u);
    EXPECT_EQ(spanning[0].text, "AB");
    auto perLine = eventsOf(hpgl, HpglPass::String, false);
    ASSERT_EQ(perLine.size(), 3u);
    EXPECT_EQ(perLine[0].text, "A");
    EXPECT_EQ(perLine[1].text, "B");
    EXPECT_EQ(perLine[2].text, "");
    EXPECT_EQ(ofKind(eventsOf(hpgl, HpglPass::Header, false), HpglEventKind::Label).size(), 3u);
}

TEST(HpglReader, ALabelHoldingASemicolonIsReadAgainAsInstructions) {
    const std::string hpgl = "PA;PU 0,0;SS;LBA;PD 10,20;\x03\r\nPU;";
    auto labels = eventsOf(hpgl, HpglPass::String);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "A;PD 10,20;");
    auto lines = eventsOf(hpgl, HpglPass::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].to.x, 10);
    EXPECT_EQ(lines[0].to.y, 20);
}

TEST(HpglReader, KanjiWhoseJisBytesSpellAnInstructionStayText) {
    // JIS 0x5350 spells "SP", 0x4349 "CI", 0x5044 "PD", 0x5055 "PU".
    const std::string hpgl =
        "SP 5;PA;PU 0,0;SA;LBSP\x03\r\nLBCI\x03\r\nLBPD\x03\r\nLBPU\x03\r\nPU;PA;PU 10,10;PD 20,10;PU;";
    auto lines = eventsOf(hpgl, HpglPass::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen, 5);
    EXPECT_EQ(lines[0].from.x, 10);
    EXPECT_TRUE(eventsOf(hpgl, HpglPass::Arc).empty());
    auto labels = eventsOf(hpgl, HpglPass::String);
    ASSERT_EQ(labels.size(), 3u);  // the label, then the two later pen-ups
    EXPECT_EQ(labels[0].text, "\x9A\x6F\x92\x68\x98\xC2\x98\xD3");
}

TEST(HpglReader, HostileInputEndsCleanly) {
    auto all = [](std::string_view bytes) {
        std::size_t n = 0;
        for (HpglPass p : {HpglPass::Header, HpglPass::Line, HpglPass::Arc, HpglPass::Text, HpglPass::String})
            for (bool span : {true, false}) n += eventsOf(bytes, p, span).size();
        return n;
    };
    EXPECT_EQ(all(""), 0u);
    EXPECT_EQ(all("\r\n\r\n;;;   ;"), 0u);
    // Cut off in the middle of an instruction: what is there is taken.
    auto cut = eventsOf("PA;PU 0,0;PD 100,", HpglPass::Line);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].to.x, 100);
    EXPECT_EQ(cut[0].to.y, 0);
    // Cut off in a label: no terminator, no pen-up, no label.
    EXPECT_TRUE(eventsOf("SS;LBAB", HpglPass::Text).empty());
    EXPECT_TRUE(eventsOf("SA;LB\x30", HpglPass::String).empty());
    // Numbers beyond any plotter: the instruction does nothing.
    const std::string huge = "PA;PU 0,0;PD 1e99,5;PD " + std::string(5000, '9') + ",1;SP 1e300;AA 1,1,1e40;CI 3e9;"
                             "PD 7,8;";
    auto lines = eventsOf(huge, HpglPass::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].to.x, 7);
    EXPECT_EQ(lines[0].pen, 1);
    EXPECT_TRUE(eventsOf(huge, HpglPass::Arc).empty());
    EXPECT_EQ(eventsOf(huge, HpglPass::Header).size(), 1u);
    // One long line of short labels: each label token's text is the rest of
    // the line, which is read again; the texts are cut at their limits.
    std::string line = "SS;";
    for (int k = 0; k < 200000; ++k) line += "LBx;PU1LB;";
    auto texts = eventsOf(line, HpglPass::String);
    ASSERT_EQ(texts.size(), 200000u);
    EXPECT_EQ(texts[0].text.size(), kHpglMaxLabelBytes);
    EXPECT_EQ(texts[0].text.substr(0, 12), "x;PU1LB;LBx;");
    std::size_t total = 0;
    for (const Seen& t : texts) total += t.text.size();
    EXPECT_LE(total, kHpglMaxLabelBytesPerPass);
    EXPECT_GE(total, kHpglMaxLabelBytesPerPass - kHpglMaxLabelBytes);
    EXPECT_TRUE(eventsOf(line, HpglPass::Line).empty());
    // Binary noise, with every instruction letter likely to turn up.
    std::mt19937 gen(8);
    std::string noise;
    for (int k = 0; k < 200000; ++k) {
        unsigned v = gen() % 64;
        noise.push_back(v < 20 ? "PUDALBSICIAWNRTSP;,\x03"[v] : static_cast<char>(gen() & 0xFF));
    }
    EXPECT_GT(all(noise), 0u);
}

}  // namespace
}  // namespace tavik
