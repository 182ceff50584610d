#include "hpgl/png_page_writer.h"

#include <cairo-ft.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "hpgl/cairo_drawing.h"

namespace tavik {
namespace {

// The longest side of an image, in pixels (libpng's own limit for the images
// it reads by default), and the most pixels: four thousand million, twice
// the largest plot at 600 dpi, eight times A0 (a few minutes of drawing).
constexpr long kMaxPngSide = 1000000;
constexpr double kMaxPngPixels = 4294967296.0;

struct PngOutput {
    const PageSink* out;
    bool failed = false;
};

void writeData(png_structp png, png_bytep data, png_size_t length) {
    auto* o = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (!o->failed && !(*o->out)(std::string_view(reinterpret_cast<const char*>(data), length))) o->failed = true;
}

void flushData(png_structp) {}

void pngError(png_structp png, png_const_charp) { std::longjmp(*static_cast<std::jmp_buf*>(png_get_error_ptr(png)), 1); }

void pngWarning(png_structp, png_const_charp) {}

// A path of a run of one pen is stroked after so many strokes: cairo builds
// the outline of a whole path at once, which for a run of half a million
// strokes takes hundreds of megabytes.
constexpr long kSegmentsPerPath = 1000;

// One band: each tile the page from its corner on, drawn by cairo in one
// walk over the plot.
bool drawBand(std::vector<cairo_surface_t*>& tiles, const HpglPlot& plot, const PageMapping& m, double dpi,
              long tileWidth, long y, cairo_font_face_t* face) {
    const double scale = dpi / 72.0;
    std::vector<DrawTarget> targets;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const double x = static_cast<double>(k) * tileWidth;
        cairo_t* cr = cairo_create(tiles[k]);
        cairo_translate(cr, -x, -static_cast<double>(y));
        cairo_scale(cr, scale, scale);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        targets.push_back(DrawTarget{cr, true,
                                     PageArea{x / scale, y / scale, (x + cairo_image_surface_get_width(tiles[k])) / scale,
                                              (y + cairo_image_surface_get_height(tiles[k])) / scale}});
    }
    drawStrokes(targets, m, plot, kSegmentsPerPath);
    drawArcs(targets, m, plot);
    if (face) drawLabels(targets, m, plot, face);
    bool ok = true;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        ok = ok && cairo_status(targets[k].cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(targets[k].cr);
        cairo_surface_flush(tiles[k]);
    }
    return ok;
}

// One image being written: what libpng's error return must leave as it was.
struct PngJob {
    PngJob(const HpglPlot& p, PageMapping mapping, double d, long w, long h, long tiles, long band)
        : plot(p), m(mapping), dpi(d), width(w), height(h), tileWidth(tiles), bandRows(band) {}
    const HpglPlot& plot;
    PageMapping m;
    double dpi;
    long width, height, tileWidth, bandRows;
    cairo_font_face_t* face = nullptr;
    PngOutput output{nullptr};
    std::jmp_buf failed;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> rows;
    std::vector<cairo_surface_t*> tiles;  // of one band
    std::string error;
};

void destroyTiles(PngJob& job) {
    for (cairo_surface_t* t : job.tiles) cairo_surface_destroy(t);
    job.tiles.clear();
}

// Row r of the band as RGB, from cairo's pixels (native-endian 0xXXRRGGBB
// words) of each tile.
void copyRow(PngJob& job, long r) {
    unsigned char* to = job.rows.data();
    for (cairo_surface_t* tile : job.tiles) {
        const unsigned char* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        const long columns = cairo_image_surface_get_width(tile);
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + r * stride);
        for (long c = 0; c < columns; ++c) {
            std::uint32_t p = from[c];
            *to++ = static_cast<unsigned char>(p >> 16);
            *to++ = static_cast<unsigned char>(p >> 8);
            *to++ = static_cast<unsigned char>(p);
        }
    }
}

// The bands, drawn and written; false (the reason in job.error, "" when the
// sink refused) when libpng or cairo failed.
bool writeBands(PngJob& job) {
    if (setjmp(job.failed)) {
        if (job.error.empty() && !job.output.failed) job.error = "cannot write the image: libpng failed";
        return false;
    }
    png_set_write_fn(job.png, &job.output, writeData, flushData);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    job.rows.resize(static_cast<std::size_t>(job.width) * 3);
    for (long y = 0; y < job.height; y += job.bandRows) {
        const long rowsHere = std::min(job.bandRows, job.height - y);
        if (job.tiles.empty() || cairo_image_surface_get_height(job.tiles.front()) != rowsHere) {
            destroyTiles(job);
            for (long x = 0; x < job.width; x += job.tileWidth)
                job.tiles.push_back(cairo_image_surface_create(
                    CAIRO_FORMAT_RGB24, static_cast<int>(std::min(job.tileWidth, job.width - x)), static_cast<int>(rowsHere)));
        }
        for (cairo_surface_t* tile : job.tiles)
            if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
                job.error = "cannot render the page: " + std::string(cairo_status_to_string(cairo_surface_status(tile)));
                return false;
            }
        if (!drawBand(job.tiles, job.plot, job.m, job.dpi, job.tileWidth, y, job.face)) {
            job.error = "cannot render the page";
            return false;
        }
        for (long r = 0; r < rowsHere; ++r) {
            copyRow(job, r);
            png_write_row(job.png, job.rows.data());
        }
        if (job.output.failed) return false;
    }
    png_write_end(job.png, job.info);
    return !job.output.failed;
}

}  // namespace

PageResult writePngPage(const HpglPlot& plot, double dpi, const PageSink& out, HpglProgram* drawnFrom, PngBands bands) {
    PageResult result;
    const PlotPage page = pageOf(plot);
    long width = 0, height = 0;
    pngSize(page, dpi, width, height);
    if (width > kMaxPngSide || height > kMaxPngSide ||
        static_cast<double>(width) * static_cast<double>(height) > kMaxPngPixels) {
        result.error = "the image would be " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels: too large (choose a lower --dpi)";
        return result;
    }
    PngJob job(plot, PageMapping{page.box}, dpi, width, height, std::clamp<long>(bands.tileWidth, 1, 32767),
               std::clamp<long>(bands.bandBytes / (width * 4), 1, 32767));
    job.output.out = &out;
    LabelFont font;
    if (plot.labels > 0 && findFont(font)) {
        result.fontFile = font.file;
        result.fontHasKanji = font.hasKanji;
        job.face = cairo_ft_font_face_create_for_pattern(font.pattern);
    }
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failed, pngError, pngWarning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    bool ok = job.png && job.info && writeBands(job);
    if (!job.png || !job.info) job.error = "cannot write the image: libpng cannot start";
    if (job.png) png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    destroyTiles(job);
    if (job.face) cairo_font_face_destroy(job.face);
    if (drawnFrom) *drawnFrom = HpglProgram{};
    if (!ok) {
        result.error = job.output.failed || job.error.empty() ? "cannot write the page" : job.error;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tavik
