// The preview of a plot run, written as a PNG beside the plot file.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "plot/plotting_menu.h"
#include "plot_test_support.h"
#include "support/png_image.h"

namespace tavik {
namespace {

using Rgb = std::array<unsigned char, 3>;
using test::PngImage;

class PreviewPng : public test::PlotRunFixture {};

TEST_F(PreviewPng, ShowsTheDrawingInThePenColours) {
    // 20 pixels per cm; drawing (0,0) is pixel (5, 395).
    put(home + "waku.mem", " 0 0 10000 7800\r\n");
    menu.plotFileName = "PREVIEW";
    ASSERT_EQ(menuWith({"F", "x"}), PlotMenuResult::Draw);
    setUpTransform(out, t, frame, menu.screenMagnification, menu.plotMagnification);
    setUpOrigin(t, frame, OriginMode::FrameRelative);
    float pen = 6;  // preview colour 12, light green
    selectPen(out, 1, pen);
    drawLine(out, t, 0, 0, 10, 0, 0);
    pen = 4;  // colour 10, light red
    selectPen(out, 1, pen);
    drawRectangle(out, t, 1, 1, 3, 2);
    pen = 0;  // single-pen mode: yellow
    selectPen(out, 0, pen);
    drawQuarterArc(out, t, 10, 10, 0, 2, 0);  // centre (9, 11), radius 1.41: pixels (185, 175), 28.3
    endOfRun(console, work, menu, out, t);

    PngImage image;
    ASSERT_TRUE(readPng(data + "PREVIEW.png", image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    const Rgb black{0, 0, 0}, cyan{0, 170, 170}, lightGreen{85, 255, 85}, lightRed{255, 85, 85},
        yellow{170, 170, 0};
    EXPECT_EQ(image.at(4, 200), cyan);    // frame outline, left
    EXPECT_EQ(image.at(506, 200), cyan);  // frame outline, right
    EXPECT_EQ(image.at(100, 395), lightGreen);
    EXPECT_EQ(image.at(205, 395), lightGreen);
    EXPECT_EQ(image.at(25, 365), lightRed);
    EXPECT_EQ(image.at(45, 355), lightRed);
    EXPECT_EQ(image.at(45, 365), black);  // inside the rectangle
    EXPECT_EQ(image.at(205, 195), yellow);  // arc at angle 7 pi / 4 from (185, 175)
    EXPECT_EQ(image.at(165, 155), black);   // the opposite side is not drawn
    EXPECT_EQ(image.at(300, 200), black);
}

}  // namespace
}  // namespace tavik
