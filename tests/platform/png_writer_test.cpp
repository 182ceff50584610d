#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "support/png_image.h"
#include "support/scratch_dir.h"

namespace tavik {
namespace {

using test::PngImage;

TEST(PngWriter, WritesTheRasterInThePreviewColours) {
    test::ScratchDir scratch("png");
    const std::string dir = scratch.root.string();
    Raster r;
    rasterLine(r, 0, 0, 639, 0, 2);    // red along the top
    rasterPoint(r, 320, 200, 14);      // one light yellow pixel
    rasterPoint(r, 639, 399, 9);       // light blue in the last corner
    std::string error;
    ASSERT_TRUE(writePng(r, dir + "/PREVIEW.png", error)) << error;

    PngImage image;
    ASSERT_TRUE(readPng(dir + "/PREVIEW.png", image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 400);
    using C = std::array<unsigned char, 3>;
    EXPECT_EQ(image.at(0, 0), (C{170, 0, 0}));
    EXPECT_EQ(image.at(639, 0), (C{170, 0, 0}));
    EXPECT_EQ(image.at(320, 200), (C{255, 255, 85}));
    EXPECT_EQ(image.at(639, 399), (C{85, 85, 255}));
    EXPECT_EQ(image.at(100, 100), (C{0, 0, 0}));
    // Two pixels share a byte of the file: their neighbours stay black.
    EXPECT_EQ(image.at(321, 200), (C{0, 0, 0}));
    EXPECT_EQ(image.at(638, 399), (C{0, 0, 0}));

    // An existing file of another case is rewritten under its own spelling.
    ASSERT_TRUE(writePng(r, dir + "/preview.PNG", error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

}  // namespace
}  // namespace tavik
