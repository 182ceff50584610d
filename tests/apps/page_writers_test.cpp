// hpglp's page renderer as a unit: the page a plot gets, the pen table, the
// format an output name asks for, and pages rendered in memory.
#include <gtest/gtest.h>

#include <string>

#include "hpgl/plot_entities.h"
#include "apps/page_in_memory.h"
#include "hpgl/cairo_drawing.h"

namespace tavik {
namespace {

PlotPage pageFor(const std::string& hpgl) {
    HpglProgram program = compileHpgl(hpgl, true);
    return pageOf(measureHpglPlot(program));
}

TEST(HpglpPage, TheFrameGrowsWhereTheDrawingGoesBeyondIt) {
    // Inside its frame: the frame, P1 at the origin.
    PlotPage inside = pageFor("IW 100,100,4100,3100;PA;PU 200,200;PD 300,300;");
    EXPECT_FALSE(inside.grownBeyondFrame);
    EXPECT_FLOAT_EQ(inside.box.low.x, 0);
    EXPECT_FLOAT_EQ(inside.box.high.x, 4000);
    EXPECT_FLOAT_EQ(inside.box.high.y, 3000);
    // Beyond it to the left and the top: grown there by the drawing and a
    // margin of 5 mm (200 plotter units), kept on the other sides.
    PlotPage beyond = pageFor("IW 100,100,4100,3100;PA;PU -400,200;PD 300,3600;");
    EXPECT_TRUE(beyond.grownBeyondFrame);
    EXPECT_FLOAT_EQ(beyond.box.low.x, -500 - 200);
    EXPECT_FLOAT_EQ(beyond.box.high.y, 3500 + 200);
    EXPECT_FLOAT_EQ(beyond.box.low.y, 0);
    EXPECT_FLOAT_EQ(beyond.box.high.x, 4000);
}

TEST(HpglpPage, WithoutAFrameThePageIsTheDrawing) {
    PlotPage page = pageFor("SP 2;PA;PU 1000,500;PD 3000,1500;PU;CI 100;");
    EXPECT_FALSE(page.grownBeyondFrame);
    // The stroke, and the circle about the last point, (3000, 1500).
    EXPECT_FLOAT_EQ(page.box.low.x, 1000);
    EXPECT_FLOAT_EQ(page.box.low.y, 500);
    EXPECT_FLOAT_EQ(page.box.high.x, 3100);
    EXPECT_FLOAT_EQ(page.box.high.y, 1600);
    // Nothing drawn at all: a page of 10 cm square.
    PlotPage empty = pageFor(";");
    EXPECT_FLOAT_EQ(empty.box.high.x - empty.box.low.x, 4000);
    EXPECT_FLOAT_EQ(empty.box.high.y - empty.box.low.y, 4000);
}

TEST(HpglpPage, PensRepeatEveryEight) {
    EXPECT_DOUBLE_EQ(printPen(1).widthMm, 0.18);
    EXPECT_DOUBLE_EQ(printPen(1).red + printPen(1).green + printPen(1).blue, 0);  // black
    EXPECT_DOUBLE_EQ(printPen(2).red, 0.80);                                       // red
    EXPECT_DOUBLE_EQ(printPen(7).widthMm, 0.70);                                   // bold
    for (int pen : {1, 2, 5, 8}) {
        EXPECT_EQ(&printPen(pen + 8), &printPen(pen)) << pen;
        EXPECT_EQ(&printPen(pen + 16), &printPen(pen)) << pen;
    }
    EXPECT_EQ(&printPen(0), &printPen(1));
    EXPECT_EQ(&printPen(-3), &printPen(1));
}

TEST(HpglpPage, TheOutputNameDecidesTheFormat) {
    EXPECT_EQ(pageFormatOf("a.svg"), PageFormat::Svg);
    EXPECT_EQ(pageFormatOf("dir.png/A.SVG"), PageFormat::Svg);
    EXPECT_EQ(pageFormatOf("a.PNG"), PageFormat::Png);
    EXPECT_EQ(pageFormatOf("a.pdf"), PageFormat::Pdf);
    EXPECT_EQ(pageFormatOf("a.svg.txt"), PageFormat::Pdf);
    EXPECT_EQ(pageFormatOf("svg"), PageFormat::Pdf);
    long w = 0, h = 0;
    PlotPage a4;
    a4.box.add(0, 0);
    a4.box.add(210 * 40, 297 * 40);
    pngSize(a4, 300, w, h);
    EXPECT_EQ(w, 2480);
    EXPECT_EQ(h, 3508);
}

TEST(HpglpPage, EachFormatRendersInMemory) {
    HpglProgram program = compileHpgl("IW 0,0,4000,2000;SP 2;PA;PU 0,0;PD 4000,2000;PU;", true);
    HpglPlot plot = measureHpglPlot(program);
    PageInMemory pdf = pageInMemory(plot, PageFormat::Pdf);
    ASSERT_TRUE(pdf.ok) << pdf.error;
    EXPECT_EQ(pdf.bytes.rfind("%PDF-", 0), 0u);
    PageInMemory svg = pageInMemory(plot, PageFormat::Svg);
    ASSERT_TRUE(svg.ok) << svg.error;
    EXPECT_NE(svg.bytes.find("<svg"), std::string::npos);
    EXPECT_EQ(svg.bytes.find("<text"), std::string::npos);  // no labels, no text
    PageInMemory png = pageInMemory(plot, PageFormat::Png, 50);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.bytes.substr(1, 3), "PNG");
    // 100 x 50 mm at 50 dpi: 197 x 98 pixels, in the PNG's header.
    EXPECT_EQ(png.bytes.substr(16, 8), std::string("\0\0\0\xC5\0\0\0\x62", 8));
    // An image too large for memory is refused with a reason.
    PageInMemory huge = pageInMemory(plot, PageFormat::Png, 2400 * 40);
    EXPECT_FALSE(huge.ok);
    EXPECT_NE(huge.error.find("too large"), std::string::npos) << huge.error;
}

}  // namespace
}  // namespace tavik
