#include "hpgl/cairo_drawing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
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

void drawStrokes(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d, long segmentsPerPath) {
    double reach = 0;
    walkStrokeRuns(
        m, d,
        [&](const HpglStroke& s) {
            for (DrawTarget& t : targets) {
                setPen(t.cr, s.pen, s.style, s.patternLength);
                t.segments = 0;
            }
            reach = penWidth(printPen(s.pen)) / 2;
            return true;
        },
        [&](double x0, double y0, double x1, double y1) {
            for (DrawTarget& t : targets) {
                if (t.culled &&
                    t.visible.misses(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), reach))
                    continue;
                cairo_move_to(t.cr, x0, y0);
                cairo_line_to(t.cr, x1, y1);
                if (segmentsPerPath > 0 && ++t.segments >= segmentsPerPath) {
                    cairo_stroke(t.cr);
                    t.segments = 0;
                }
            }
            return true;
        },
        [&] {
            for (DrawTarget& t : targets) cairo_stroke(t.cr);
        });
}

void drawStrokes(cairo_t* cr, const PageMapping& m, const HpglPlot& d) {
    std::vector<DrawTarget> one{DrawTarget{cr}};
    drawStrokes(one, m, d, 0);
}

void drawArcs(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d) {
    HpglEntityReader arcs = readArcs(d);
    for (HpglArc a; nextArc(arcs, a);) {
        double cx = m.x(a.centre.x), cy = m.y(a.centre.y), r = a.radius * kPointsPerUnit;
        // Counter-clockwise on paper is clockwise with y down.
        double start = -a.startDegrees * kPi / 180;
        double end = -(a.startDegrees + a.sweepDegrees) * kPi / 180;
        if (a.circle) end = start - 2 * kPi;
        for (DrawTarget& t : targets) {
            if (t.culled && t.visible.misses(cx - r, cy - r, cx + r, cy + r, penWidth(printPen(a.pen)) / 2)) continue;
            setPen(t.cr, a.pen, a.style, a.patternLength);
            cairo_new_sub_path(t.cr);
            cairo_arc_negative(t.cr, cx, cy, r, start, end);
            cairo_stroke(t.cr);
        }
    }
}

void drawArcs(cairo_t* cr, const PageMapping& m, const HpglPlot& d) {
    std::vector<DrawTarget> one{DrawTarget{cr}};
    drawArcs(one, m, d);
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
void drawLabels(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                long labelsPerPage) {
    for (DrawTarget& t : targets) cairo_set_font_face(t.cr, face);
    cairo_t* const first = targets.front().cr;
    const double capRatio = capitalRatio(first);

    long onPage = 0;
    double lastHeight = 0, lastAngle = 0;
    std::vector<DrawTarget*> showing;
    HpglEntityReader labels = readLabels(d);
    for (HpglLabel l; nextLabel(labels, l);) {
        const PrintPen& p = printPen(l.pen);
        double h = l.height * kPointsPerUnit;
        if (!(h > 0)) continue;
        // Where it may show: within its length and a few heights (a glyph
        // may reach beyond its cell) of its position, whatever its direction.
        const double px = m.x(l.position.x), py = m.y(l.position.y), reach = l.length * kPointsPerUnit + 3 * h;
        showing.clear();
        for (DrawTarget& t : targets)
            if (!t.culled || !t.visible.misses(px, py, px, py, reach)) showing.push_back(&t);
        if (showing.empty()) continue;
        if (labelsPerPage > 0 && onPage >= labelsPerPage && (h != lastHeight || l.angleDegrees != lastAngle)) {
            cairo_show_page(first);
            onPage = 0;
        }
        ++onPage;
        lastHeight = h;
        lastAngle = l.angleDegrees;
        // A single-byte character's cell is three quarters of the height
        // wide: half an em of the font at 1.5 heights.
        cairo_matrix_t fm;
        cairo_matrix_init_scale(&fm, 1.5 * h, h / capRatio);
        for (DrawTarget* t : showing) {
            cairo_save(t->cr);
            cairo_set_source_rgb(t->cr, p.red, p.green, p.blue);
            cairo_translate(t->cr, px, py);
            cairo_rotate(t->cr, -l.angleDegrees * kPi / 180);
            cairo_set_font_matrix(t->cr, &fm);
        }
        cairo_scaled_font_t* font = cairo_get_scaled_font(showing.front()->cr);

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
        for (DrawTarget* t : showing) {
            if (!glyphs.empty())
                cairo_show_text_glyphs(t->cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                       static_cast<int>(glyphs.size()), clusters.data(),
                                       static_cast<int>(clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
            cairo_restore(t->cr);
        }
    }
}

void drawLabels(cairo_t* cr, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face, long labelsPerPage) {
    std::vector<DrawTarget> one{DrawTarget{cr}};
    drawLabels(one, m, d, face, labelsPerPage);
}

void releaseRendererResources() {
    cairo_debug_reset_static_data();
    FcFini();
}


PageResult drawPdfWithCairo(const HpglPlot& plot, const std::string& title, HpglProgram* drawnFrom, bool withStrokes,
                            std::string& bytes) {
    PageResult result;
    const PlotPage page = pageOf(plot);
    const PageMapping m{page.box};
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendToString, &bytes, page.widthPoints(), page.heightPoints());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "hpglp");
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The paper (a page whose strokes are drawn apart has its paper under
    // them).
    if (withStrokes) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        drawStrokes(cr, m, plot);
    }
    drawArcs(cr, m, plot);

    LabelFont font;
    if (plot.labels > 0 && findFont(font)) {
        result.fontFile = font.file;
        result.fontHasKanji = font.hasKanji;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.pattern);
        drawLabels(cr, m, plot, face, withStrokes ? 0 : kLabelsPerCairoPage);
        cairo_font_face_destroy(face);
    }

    // Everything is drawn: the plot is not walked again.
    if (drawnFrom) *drawnFrom = HpglProgram{};
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        result.error = std::string("cannot render the page: ") + cairo_status_to_string(status);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tavik
