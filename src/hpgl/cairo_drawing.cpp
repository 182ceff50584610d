#include "hpgl/cairo_drawing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <vector>

#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool findFont(LabelFont& font) {
    if (!FcInit()) return false;
    for (const char* request : {"IPAGothic:lang=ja", "Noto Sans CJK JP:lang=ja", "sans-serif:lang=ja"}) {
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(request));
        if (!p) continue;
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, p, &result);
        FcPatternDestroy(p);
        if (!match) continue;
        FcCharSet* chars = nullptr;
        // 漢 (U+6F22) and あ (U+3042): a font that has them sets the labels.
        bool kanji = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                     FcCharSetHasChar(chars, 0x6F22) && FcCharSetHasChar(chars, 0x3042);
        FcChar8* file = nullptr;
        std::string path = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                               ? std::string(reinterpret_cast<const char*>(file))
                               : std::string();
        if (kanji || !font.pattern) {
            if (font.pattern) FcPatternDestroy(font.pattern);
            font.pattern = match;
            font.file = path;
            FcChar8* family = nullptr;
            font.family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                              ? std::string(reinterpret_cast<const char*>(family))
                              : std::string("sans-serif");
            font.hasKanji = kanji;
            if (kanji) return true;
        } else {
            FcPatternDestroy(match);
        }
    }
    return font.pattern != nullptr;
}

void setPen(cairo_t* cr, int pen, HpglLineStyle style, double patternLength) {
    const PrintPen& p = printPen(pen);
    cairo_set_source_rgb(cr, p.red, p.green, p.blue);
    cairo_set_line_width(cr, penWidth(p));
    double dashes[4];
    int count = penDashes(style, patternLength, dashes);
    cairo_set_dash(cr, count ? dashes : nullptr, count, 0);
}

void drawStrokes(cairo_t* cr, const PageMapping& m, const HpglPlot& d) {
    walkStrokeRuns(
        m, d,
        [&](const HpglStroke& s) {
            setPen(cr, s.pen, s.style, s.patternLength);
            return true;
        },
        [&](double x0, double y0, double x1, double y1) {
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            return true;
        },
        [&] { cairo_stroke(cr); });
}

void drawArcs(cairo_t* cr, const PageMapping& m, const HpglPlot& d) {
    HpglEntityReader arcs = readArcs(d);
    for (HpglArc a; nextArc(arcs, a);) {
        setPen(cr, a.pen, a.style, a.patternLength);
        cairo_new_sub_path(cr);
        // Counter-clockwise on paper is clockwise with y down.
        double start = -a.startDegrees * kPi / 180;
        double end = -(a.startDegrees + a.sweepDegrees) * kPi / 180;
        if (a.circle) end = start - 2 * kPi;
        cairo_arc_negative(cr, m.x(a.centre.x), m.y(a.centre.y), a.radius * kPointsPerUnit, start, end);
        cairo_stroke(cr);
    }
}

// The height of a capital letter of the font at size 1, to give the label's
// characters the label height.
double capitalRatio(cairo_t* cr) {
    cairo_set_font_size(cr, 1.0);
    cairo_text_extents_t capital;
    cairo_text_extents(cr, "H", &capital);
    return capital.height > 0.2 && capital.height < 1.5 ? capital.height : 0.73;
}

// The character of a label at `i` as UTF-8 (a control character, which has
// no glyph, as a blank that takes its cell); `i` moves past it.
std::string labelCharacter(std::string_view text, std::size_t& i) {
    std::size_t n = sjisCharLength(text, i);
    auto first = static_cast<unsigned char>(text[i]);
    std::string ch = n == 1 && (first < 0x20 || first == 0x7F) ? std::string(" ") : sjisToUtf8(text.substr(i, n)).text;
    i += n;
    return ch;
}

// With `labelsPerPage`, a new cairo page is begun after so many labels (the
// pages to be put together into one afterwards), at the next label that
// differs from the one before in size or direction: cairo places such a label
// anew (where it places one of the same kind relative to the one before), so
// the page put together places every character exactly where one page would.
void drawLabels(cairo_t* cr, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                long labelsPerPage) {
    cairo_set_font_face(cr, face);
    const double capRatio = capitalRatio(cr);

    long onPage = 0;
    double lastHeight = 0, lastAngle = 0;
    HpglEntityReader labels = readLabels(d);
    for (HpglLabel l; nextLabel(labels, l);) {
        const PrintPen& p = printPen(l.pen);
        double h = l.height * kPointsPerUnit;
        if (!(h > 0)) continue;
        if (labelsPerPage > 0 && onPage >= labelsPerPage && (h != lastHeight || l.angleDegrees != lastAngle)) {
            cairo_show_page(cr);
            onPage = 0;
        }
        ++onPage;
        lastHeight = h;
        lastAngle = l.angleDegrees;
        cairo_save(cr);
        cairo_set_source_rgb(cr, p.red, p.green, p.blue);
        cairo_translate(cr, m.x(l.position.x), m.y(l.position.y));
        cairo_rotate(cr, -l.angleDegrees * kPi / 180);
        // A single-byte character's cell is three quarters of the height
        // wide: half an em of the font at 1.5 heights.
        cairo_matrix_t fm;
        cairo_matrix_init_scale(&fm, 1.5 * h, h / capRatio);
        cairo_set_font_matrix(cr, &fm);
        cairo_scaled_font_t* font = cairo_get_scaled_font(cr);

        std::string utf8;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        double x = 0;
        for (std::size_t i = 0; i < l.text.size();) {
            double cell = labelCellWidth(l.text, i) * h;
            std::string ch = labelCharacter(l.text, i);
            cairo_glyph_t* g = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, x, 0, ch.data(), static_cast<int>(ch.size()), &g, &count,
                                                 nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
                glyphs.insert(glyphs.end(), g, g + count);
                clusters.push_back({static_cast<int>(ch.size()), count});
                utf8 += ch;
                cairo_glyph_free(g);
            }
            x += cell;
        }
        if (!glyphs.empty())
            cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                                   static_cast<cairo_text_cluster_flags_t>(0));
        cairo_restore(cr);
    }
}

namespace {

std::string xmlNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

void appendXmlText(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
}

// The labels of an SVG page as SVG text (so that they can be found, copied
// and read by a machine): in the same font, each character in its cell, the
// same size, direction and colour as on the PDF page.
std::string svgLabels(cairo_t* cr, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                      const std::string& family) {
    cairo_set_font_face(cr, face);
    const double capRatio = capitalRatio(cr);
    std::string out = "<g id=\"labels\" xml:space=\"preserve\">\n";
    std::string familyText;
    appendXmlText(familyText, family);
    HpglEntityReader labels = readLabels(d);
    for (HpglLabel l; nextLabel(labels, l);) {
        const PrintPen& p = printPen(l.pen);
        double h = l.height * kPointsPerUnit;
        if (!(h > 0)) continue;
        // The em of the font is h / capRatio high and 1.5 h wide.
        double size = h / capRatio;
        double stretch = 1.5 * h / size;
        std::string xs, chars;
        double x = 0;
        for (std::size_t i = 0; i < l.text.size();) {
            double cell = labelCellWidth(l.text, i) * h;
            std::string ch = labelCharacter(l.text, i);
            if (!xs.empty()) xs += ' ';
            xs += xmlNumber(x / stretch);
            appendXmlText(chars, ch);
            x += cell;
        }
        out += "<text font-family=\"" + familyText + "\" font-size=\"" + xmlNumber(size) + "\" fill=\"rgb(" +
               std::to_string(std::lround(p.red * 255)) + "," + std::to_string(std::lround(p.green * 255)) + "," +
               std::to_string(std::lround(p.blue * 255)) + ")\" transform=\"translate(" + xmlNumber(m.x(l.position.x)) +
               "," + xmlNumber(m.y(l.position.y)) + ") rotate(" + xmlNumber(-l.angleDegrees) + ") scale(" +
               xmlNumber(stretch) + ",1)\" x=\"" + xs + "\" y=\"0\">" + chars + "</text>\n";
    }
    out += "</g>\n";
    return out;
}

}  // namespace

void releaseRendererResources() {
    cairo_debug_reset_static_data();
    FcFini();
}

namespace {

// An image of at most this many pixels (a gigabyte of memory).
constexpr double kMaxPngPixels = 256.0 * 1024 * 1024;

}  // namespace

PageResult drawWithCairo(const HpglPlot& plot, const std::string& title, PageFormat format, double dpi,
                         HpglProgram* drawnFrom, bool withStrokes, std::string& bytes) {
    PageResult result;
    PlotPage page = pageOf(plot);
    PageMapping m{page.box};
    double width = (static_cast<double>(page.box.high.x) - page.box.low.x) * kPointsPerUnit;
    double height = (static_cast<double>(page.box.high.y) - page.box.low.y) * kPointsPerUnit;

    cairo_surface_t* surface = nullptr;
    if (format == PageFormat::Pdf) {
        surface = cairo_pdf_surface_create_for_stream(appendToString, &bytes, width, height);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "hpglp");
    } else if (format == PageFormat::Svg) {
        surface = cairo_svg_surface_create_for_stream(appendToString, &bytes, width, height);
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    } else {
        long pw = 0, ph = 0;
        pngSize(page, dpi, pw, ph);
        if (static_cast<double>(pw) * static_cast<double>(ph) > kMaxPngPixels || pw > 32767 || ph > 32767) {
            result.error = "the image would be " + std::to_string(pw) + " x " + std::to_string(ph) +
                           " pixels: too large (choose a lower --dpi)";
            return result;
        }
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pw), static_cast<int>(ph));
    }
    cairo_t* cr = cairo_create(surface);
    if (format == PageFormat::Png) cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The paper (a PDF page whose strokes are drawn apart has its paper under
    // them).
    if (withStrokes || format != PageFormat::Pdf) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }

    if (withStrokes) drawStrokes(cr, m, plot);
    drawArcs(cr, m, plot);

    LabelFont font;
    std::string svgText;
    if (plot.labels > 0 && findFont(font)) {
        result.fontFile = font.file;
        result.fontHasKanji = font.hasKanji;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.pattern);
        if (format == PageFormat::Svg)
            svgText = svgLabels(cr, m, plot, face, font.family);
        else
            drawLabels(cr, m, plot, face, withStrokes ? 0 : kLabelsPerCairoPage);
        cairo_font_face_destroy(face);
    }

    // Everything is drawn: the plot is not walked again.
    if (drawnFrom) *drawnFrom = HpglProgram{};
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (format == PageFormat::Png && status == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        status = cairo_surface_write_to_png_stream(surface, appendToString, &bytes);
    }
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        result.error = std::string("cannot render the page: ") + cairo_status_to_string(status);
        return result;
    }
    if (!svgText.empty()) {
        std::size_t end = bytes.rfind("</svg>");
        if (end == std::string::npos) {
            result.error = "cannot render the page: the SVG has no end";
            return result;
        }
        bytes.insert(end, svgText);
    }
    result.ok = true;
    return result;
}

}  // namespace tavik
