#include "renderer.h"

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

#include "pdf_strokes.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979323846;
// PDF points per plotter unit (1/40 mm).
constexpr double kPointsPerUnit = 72.0 / 25.4 / kPlotterUnitsPerMm;

// Widths after the usual drafting pens, one colour each, all dark enough on
// white paper.
const std::array<PrintPen, 8> kPens = {{
    {0.18, 0.00, 0.00, 0.00},  // 1 black
    {0.25, 0.80, 0.00, 0.00},  // 2 red
    {0.35, 0.00, 0.50, 0.00},  // 3 green
    {0.25, 0.00, 0.00, 0.80},  // 4 blue
    {0.50, 0.60, 0.00, 0.60},  // 5 magenta
    {0.18, 0.00, 0.45, 0.55},  // 6 teal
    {0.70, 0.00, 0.00, 0.00},  // 7 black, bold
    {0.13, 0.40, 0.40, 0.40},  // 8 grey
}};

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A Japanese font through fontconfig: the first of the preferred families
// that is there, else whatever fontconfig offers for Japanese.
struct LabelFont {
    FcPattern* pattern = nullptr;
    std::string file;
    std::string family;
    bool hasKanji = false;
    ~LabelFont() {
        if (pattern) FcPatternDestroy(pattern);
    }
};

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

// Plotter units (origin at P1, y up) to PDF user space (points, y down).
struct PageMapping {
    HpglBox box;
    double x(double px) const { return (px - box.low.x) * kPointsPerUnit; }
    double y(double py) const { return (box.high.y - py) * kPointsPerUnit; }
};

// The dash pattern of a line style in points: none, two lengths, or four
// with a dot (a dash of length zero drawn as a round cap) as the third.
int penDashes(HpglLineStyle style, double patternLength, double dashes[4]) {
    double period = patternLength * kPointsPerUnit;
    if (style == HpglLineStyle::Dashed && period > 0) {
        dashes[0] = period * 0.5;
        dashes[1] = period * 0.5;
        return 2;
    }
    if (style == HpglLineStyle::Chain && period > 0) {
        // Long dash, gap, dot, gap.
        dashes[0] = period * 0.8;
        dashes[1] = period * 0.1;
        dashes[2] = 0.0;
        dashes[3] = period * 0.1;
        return 4;
    }
    return 0;
}

double penWidth(const PrintPen& p) { return p.widthMm * kPlotterUnitsPerMm * kPointsPerUnit; }

void setPen(cairo_t* cr, int pen, HpglLineStyle style, double patternLength) {
    const PrintPen& p = printPen(pen);
    cairo_set_source_rgb(cr, p.red, p.green, p.blue);
    cairo_set_line_width(cr, penWidth(p));
    double dashes[4];
    int count = penDashes(style, patternLength, dashes);
    cairo_set_dash(cr, count ? dashes : nullptr, count, 0);
}

struct PenKey {
    int pen = 0;
    HpglLineStyle style = HpglLineStyle::Solid;
    double patternLength = -1;
    bool operator==(const PenKey&) const = default;
};

// Walks the strokes in runs of one pen (a path each): `begin` with a run's
// first stroke, `stroke` with each stroke in page points, `end` after a run.
// False as soon as `begin` or `stroke` is.
template <typename Begin, typename Stroke, typename End>
bool walkStrokeRuns(const PageMapping& m, const HpglPlot& d, Begin begin, Stroke stroke, End end) {
    PenKey current;
    bool open = false;
    HpglEntityReader strokes = readStrokes(d);
    for (HpglStroke s; nextStroke(strokes, s);) {
        PenKey key{s.pen, s.style, s.patternLength};
        if (!open || !(key == current)) {
            if (open) end();
            if (!begin(s)) return false;
            current = key;
            open = true;
        }
        if (!stroke(m.x(s.from.x), m.y(s.from.y), m.x(s.to.x), m.y(s.to.y))) return false;
    }
    if (open) end();
    return true;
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

// The strokes as drawStrokes draws them, written as the page's operators.
// False when a run or a point is one that cairo would write otherwise.
bool writeStrokes(PdfPageWithStrokes& page, const PageMapping& m, const HpglPlot& d) {
    PdfStrokeOperators ops(page.operators());
    return walkStrokeRuns(
        m, d,
        [&](const HpglStroke& s) {
            const PrintPen& p = printPen(s.pen);
            double dashes[4];
            int count = penDashes(s.style, s.patternLength, dashes);
            return ops.beginRun(p.red, p.green, p.blue, penWidth(p), dashes, count);
        },
        [&](double x0, double y0, double x1, double y1) {
            if (!pdfPathNumberExact(x0) || !pdfPathNumberExact(y0) || !pdfPathNumberExact(x1) ||
                !pdfPathNumberExact(y1))
                return false;
            ops.stroke(x0, y0, x1, y1);
            if (page.operators().size() >= (1u << 16)) page.flush();
            return true;
        },
        [&] { ops.endRun(); });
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
                long labelsPerPage = 0) {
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

const PrintPen& printPen(int pen) {
    int index = pen >= 1 ? (pen - 1) % 8 : 0;
    return kPens[static_cast<std::size_t>(index)];
}

PdfPage pageOf(const HpglPlot& d) {
    PdfPage page;
    if (d.haveFrame) {
        // The frame, and on each side where the drawing goes beyond it, the
        // drawing and a margin.
        page.box = d.frame;
        if (!d.extents.empty) {
            constexpr float kMargin = 5 * kPlotterUnitsPerMm;
            if (d.extents.low.x < d.frame.low.x) page.box.low.x = d.extents.low.x - kMargin;
            if (d.extents.low.y < d.frame.low.y) page.box.low.y = d.extents.low.y - kMargin;
            if (d.extents.high.x > d.frame.high.x) page.box.high.x = d.extents.high.x + kMargin;
            if (d.extents.high.y > d.frame.high.y) page.box.high.y = d.extents.high.y + kMargin;
        }
        page.grownBeyondFrame = !(page.box.low.x == d.frame.low.x && page.box.low.y == d.frame.low.y &&
                                  page.box.high.x == d.frame.high.x && page.box.high.y == d.frame.high.y);
    } else {
        page.box = d.extents;
    }
    // Nothing to measure: a page of 10 cm square.
    if (page.box.empty) page.box.add(0, 0);
    if (page.box.high.x - page.box.low.x < 1) page.box.add(page.box.low.x + 4000, page.box.low.y);
    if (page.box.high.y - page.box.low.y < 1) page.box.add(page.box.low.x, page.box.low.y + 4000);
    return page;
}

void releaseRendererResources() {
    cairo_debug_reset_static_data();
    FcFini();
}

PageFormat pageFormatOf(std::string_view path) {
    auto endsWith = [&](std::string_view e) {
        if (path.size() < e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i) {
            char c = path[path.size() - e.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != e[i]) return false;
        }
        return true;
    };
    if (endsWith(".svg")) return PageFormat::Svg;
    if (endsWith(".png")) return PageFormat::Png;
    return PageFormat::Pdf;
}

void pngSize(const PdfPage& page, double dpi, long& width, long& height) {
    double w = (static_cast<double>(page.box.high.x) - page.box.low.x) / kPlotterUnitsPerMm / 25.4 * dpi;
    double h = (static_cast<double>(page.box.high.y) - page.box.low.y) / kPlotterUnitsPerMm / 25.4 * dpi;
    width = std::max(1L, std::lround(w));
    height = std::max(1L, std::lround(h));
}

namespace {

// An image of at most this many pixels (a gigabyte of memory).
constexpr double kMaxPngPixels = 256.0 * 1024 * 1024;

}  // namespace

namespace {

// cairo keeps everything drawn on a page until the page is finished: when the
// strokes are set in afterwards, the labels are given to it this many at a
// time, one page each, and the pages are put together into one.
constexpr long kLabelsPerCairoPage = 1000;

// The page drawn by cairo: the paper, the strokes (unless they are left out
// to be set in afterwards), the arcs and the labels.
PdfResult drawWithCairo(const HpglPlot& plot, const std::string& title, PageFormat format, double dpi,
                        HpglProgram* drawnFrom, bool withStrokes) {
    PdfResult result;
    PdfPage page = pageOf(plot);
    PageMapping m{page.box};
    double width = (static_cast<double>(page.box.high.x) - page.box.low.x) * kPointsPerUnit;
    double height = (static_cast<double>(page.box.high.y) - page.box.low.y) * kPointsPerUnit;

    std::string bytes;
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
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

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
    result.bytes = std::move(bytes);
    result.ok = true;
    return result;
}

}  // namespace

PdfResult renderPage(const HpglPlot& plot, const std::string& title, PageFormat format, double dpi,
                     HpglProgram* drawnFrom, bool strokesByCairo) {
    if (format == PageFormat::Pdf && plot.strokes > 0 && !strokesByCairo) {
        // cairo draws the rest of the page; the strokes are written into it
        // as they are read (see pdf_strokes.h).
        PdfResult page = drawWithCairo(plot, title, format, dpi, nullptr, false);
        if (!page.ok) return page;
        PdfPageWithStrokes withStrokes;
        std::string why;
        if (withStrokes.open(std::move(page.bytes), why) && writeStrokes(withStrokes, PageMapping{pageOf(plot).box}, plot)) {
            std::string bytes = withStrokes.finish(why);
            if (!bytes.empty()) {
                if (drawnFrom) *drawnFrom = HpglProgram{};
                page.bytes = std::move(bytes);
                page.strokesSetIn = true;
                return page;
            }
        }
        // A page cairo laid out otherwise, or strokes it would write
        // otherwise: cairo draws them itself.
    }
    return drawWithCairo(plot, title, format, dpi, drawnFrom, true);
}

}  // namespace tavik
