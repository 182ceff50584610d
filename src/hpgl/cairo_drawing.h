// The parts of the printer's page that cairo draws, shared by the PDF, SVG
// and PNG writers: the labels' Japanese font and its measures, the strokes,
// arcs and labels drawn on cairo surfaces, and the PDF page as cairo draws it.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>
#include <vector>

#include "hpgl/plot_page.h"

namespace tavik {

// A Japanese font through fontconfig: the first of the preferred families
// that is there, else whatever fontconfig offers for Japanese.
struct LabelFont {
    FcPattern* pattern = nullptr;
    std::string file;
    std::string family;
    bool hasKanji = false;
    LabelFont() = default;
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;
    ~LabelFont() {
        if (pattern) FcPatternDestroy(pattern);
    }
};

// IPA Gothic, Noto Sans CJK JP, or any font for Japanese. False when
// fontconfig offers none at all.
bool findFont(LabelFont& font);

// A cairo write function that appends to the std::string `closure`.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length);

// The pen's colour, width and dash pattern as cairo's source and line.
void setPen(cairo_t* cr, int pen, HpglLineStyle style, double patternLength);

// A part of the page in points (y down): what one tile of an image shows.
struct PageArea {
    double x0, y0, x1, y1;
    // True when a box, grown by `reach` on each side, lies wholly outside.
    bool misses(double bx0, double by0, double bx1, double by1, double reach) const {
        return bx1 + reach < x0 || bx0 - reach > x1 || by1 + reach < y0 || by0 - reach > y1;
    }
};

// One of the surfaces a walk over the plot draws on: with `culled`, what
// lies wholly outside `visible` is left out.
struct DrawTarget {
    cairo_t* cr;
    bool culled = false;
    PageArea visible{0, 0, 0, 0};
    long segments = 0;  // in the path being built
};

// The strokes in runs of one pen, one path each (of at most
// `segmentsPerPath` strokes when that is above 0), round caps and joins;
// the arcs and circles.
void drawStrokes(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d, long segmentsPerPath);
void drawStrokes(cairo_t* cr, const PageMapping& m, const HpglPlot& d);
void drawArcs(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d);
void drawArcs(cairo_t* cr, const PageMapping& m, const HpglPlot& d);

// The height of a capital letter of the font at size 1, to give the label's
// characters the label height.
double capitalRatio(cairo_t* cr);

// The character of a label at `i` as UTF-8 (a control character, which has
// no glyph, as a blank that takes its cell); `i` moves past it.
std::string labelCharacter(std::string_view text, std::size_t& i);

// Every label set as text, each character in the cell the plotter gives it.
// With `labelsPerPage`, a new cairo page is begun after so many labels (one
// target only).
void drawLabels(std::vector<DrawTarget>& targets, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                long labelsPerPage = 0);
void drawLabels(cairo_t* cr, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                long labelsPerPage = 0);

// The PDF page drawn by cairo into `bytes`: the paper and the strokes (both
// left out when `withStrokes` is off), the arcs and the labels. With
// `drawnFrom`, the program is emptied once everything is drawn.
PageResult drawPdfWithCairo(const HpglPlot& plot, const std::string& title, HpglProgram* drawnFrom, bool withStrokes,
                            std::string& bytes);

// cairo keeps everything drawn on a page until the page is finished: when the
// strokes are set in afterwards, the labels are given to it this many at a
// time, one page each, and the pages are put together into one.
constexpr long kLabelsPerCairoPage = 1000;

// Gives back what cairo and fontconfig keep for the whole process (their
// font caches); called once, at the end, when nothing is rendered any more.
void releaseRendererResources();

}  // namespace tavik
