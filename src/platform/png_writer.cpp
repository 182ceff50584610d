#include "platform/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>

#include <csetjmp>

#include "platform/files.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

struct PngSink {
    std::string* bytes;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

void reportError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = std::string("PNG: ") + message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodePng(const Raster& raster, std::string& pngBytes, std::string& error) {
    pngBytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, reportError, ignoreWarning);
    if (!png) {
        error = sjis(u8"PNG: メモリが足りません");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = sjis(u8"PNG: メモリが足りません");
        return false;
    }
    PngSink sink{&pngBytes};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        pngBytes.clear();
        return false;
    }
    png_set_write_fn(png, &sink, appendBytes, noFlush);
    // Sixteen colours: four bits a pixel, two pixels a byte.
    png_set_IHDR(png, info, kRasterWidth, kRasterHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const RgbColour& c = previewPalette()[i];
        palette[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, palette, 16);
    // A preview of a few colours on black is mostly long runs: no row filter
    // and run-length deflate give nearly the smallest file in a fraction of
    // the time.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::array<png_byte, kRasterWidth / 2> row{};
    for (int y = 0; y < kRasterHeight; ++y) {
        const std::uint8_t* pixels = raster.pixels.data() + static_cast<std::size_t>(y) * kRasterWidth;
        for (int x = 0; x < kRasterWidth / 2; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<png_byte>((pixels[2 * x] & 15) << 4 | (pixels[2 * x + 1] & 15));
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const Raster& raster, std::string_view path, std::string& error) {
    std::string bytes;
    if (!encodePng(raster, bytes, error)) return false;
    // The preview is drawn again by every plot: replaced whole, not flushed.
    return replaceRebuiltFile(pathForWriting(path), bytes, error);
}

}  // namespace tavik
