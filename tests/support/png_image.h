// A PNG read back with libpng's reader, expanded to RGB, for tests of the
// preview images.
#pragma once

#include <png.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/raster.h"

namespace tavik::test {

struct PngImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<unsigned char, 3> at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Whether the preview colour `colour` is at (x, y) or one row above or below.
    bool near(int x, int y, int colour) const {
        const RgbColour c = previewPalette()[static_cast<std::size_t>(colour)];
        for (int row = y - 1; row <= y + 1; ++row) {
            auto p = at(x, row);
            if (p[0] == c.r && p[1] == c.g && p[2] == c.b) return true;
        }
        return false;
    }
};

inline bool readPng(const std::string& path, PngImage& image) {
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

}  // namespace tavik::test
