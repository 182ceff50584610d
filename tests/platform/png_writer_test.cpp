#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace tavik {
namespace {

// Reads a PNG back with libpng's reader, expanded to RGB.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<unsigned char, 3> at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

bool readPng(const std::string& path, Image& image) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    p.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(p.width);
    image.height = static_cast<int>(p.height);
    image.rgb.resize(PNG_IMAGE_SIZE(p));
    bool ok = png_image_finish_read(&p, nullptr, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&p);
    return ok;
}

TEST(PngWriter, WritesTheRasterInThePreviewColours) {
    char tmpl[] = "/tmp/tavik-png-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    Raster r;
    rasterLine(r, 0, 0, 639, 0, 2);    // red along the top
    rasterPoint(r, 320, 200, 14);      // one light yellow pixel
    rasterPoint(r, 639, 399, 9);       // light blue in the last corner
    std::string error;
    ASSERT_TRUE(writePng(r, dir + "/PREVIEW.png", error)) << error;

    Image image;
    ASSERT_TRUE(readPng(dir + "/PREVIEW.png", image));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 400);
    using C = std::array<unsigned char, 3>;
    EXPECT_EQ(image.at(0, 0), (C{170, 0, 0}));
    EXPECT_EQ(image.at(639, 0), (C{170, 0, 0}));
    EXPECT_EQ(image.at(320, 200), (C{255, 255, 85}));
    EXPECT_EQ(image.at(639, 399), (C{85, 85, 255}));
    EXPECT_EQ(image.at(100, 100), (C{0, 0, 0}));

    // An existing file of another case is rewritten under its own spelling.
    ASSERT_TRUE(writePng(r, dir + "/preview.PNG", error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavik
