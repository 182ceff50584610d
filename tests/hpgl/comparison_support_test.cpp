// The comparisons the identity tests report through: the first differing
// line or byte of an output, and renders compared within a tolerance.
#include <gtest/gtest.h>

#include "support/first_difference.h"
#include "support/render_compare.h"

namespace tavik::test {
namespace {

TEST(FirstDifference, NamesTheFirstDifferingLineWithItsContext) {
    EXPECT_EQ(firstDifference("a\r\nb\r\n", "a\r\nb\r\n"), "");
    const std::string report = firstDifference("0\nSECTION\n2\nTAVIK\n0\n", "0\nSECTION\n2\nTAVIK2\n0\n");
    EXPECT_NE(report.find("line 4 (byte 17) differs; 5 lines (20 bytes) expected, 5 (21 bytes) now"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("    expected 3: \"2\""), std::string::npos) << report;
    EXPECT_NE(report.find("  - expected 4: \"TAVIK\"\n  + now      4: \"TAVIK2\""), std::string::npos) << report;
}

TEST(FirstDifference, ShowsAMissingEndAndTheBytesAsTheyAre) {
    const std::string shorter = firstDifference("a\r\nb\r\n", "a\r\n");
    EXPECT_NE(shorter.find("line 2 (byte 3)"), std::string::npos) << shorter;
    EXPECT_NE(shorter.find("  - expected 2: \"b\\r\"\n  + now      2: (end of the output)"), std::string::npos)
        << shorter;
    const std::string sjis = firstDifference("\x8A\xBF\n", "\x8A\xC0\n");
    EXPECT_NE(sjis.find("\"\\x8A\\xBF\""), std::string::npos) << sjis;
    EXPECT_NE(sjis.find("\"\\x8A\\xC0\""), std::string::npos) << sjis;
}

TEST(FirstDifference, BinaryOutputsByOffset) {
    std::string a(40, '\0'), b = a;
    b[20] = '\x7f';
    EXPECT_EQ(firstDifferentBytes(a, a), "");
    const std::string report = firstDifferentBytes(a, b);
    EXPECT_NE(report.find("byte 20 differs; 40 bytes expected, 40 now"), std::string::npos) << report;
    EXPECT_NE(report.find("+ now      00000010: 00 00 00 00 7F"), std::string::npos) << report;
    EXPECT_NE(firstDifferentBytes(a, a.substr(0, 30)).find("(end of the output)"), std::string::npos);
}

PngImage white(int w, int h) {
    PngImage p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<std::size_t>(w) * h * 3, 255);
    return p;
}

void paint(PngImage& p, int x, int y, unsigned char v) {
    for (int c = 0; c < 3; ++c) p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] = v;
}

TEST(RenderCompare, WithinTheToleranceOrTheRegionThatDiffers) {
    PngImage a = white(100, 100), b = white(100, 100);
    paint(b, 5, 5, 230);  // lighter than the tolerance
    paint(b, 50, 60, 0);  // one pixel in 10,000: within 0.2 %
    EXPECT_EQ(compareRenders(a, b), "");
    for (int x = 10; x < 40; ++x) paint(b, x, 70, 0);
    EXPECT_EQ(compareRenders(a, b), "31 of 10000 pixels differ by more than 48 (largest 255; at most 20 may), "
                                    "within x 10..50, y 60..70");
    EXPECT_EQ(compareRenders(a, white(100, 99)), "the render is 100 x 99 pixels, expected 100 x 100");
    EXPECT_EQ(compareRenders(a, b, {48, 0.01}), "");
}

}  // namespace
}  // namespace tavik::test
