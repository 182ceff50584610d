// The parts of the printer's page that cairo draws, shared by the PDF, SVG
// and PNG writers: the labels' Japanese font, the strokes, arcs and labels
// drawn on a cairo surface, and the page as cairo alone draws it.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>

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

// The strokes in runs of one pen, one path each, round caps and joins.
void drawStrokes(cairo_t* cr, const PageMapping& m, const HpglPlot& d);
void drawArcs(cairo_t* cr, const PageMapping& m, const HpglPlot& d);

// The height of a capital letter of the font at size 1, to give the label's
// characters the label height.
double capitalRatio(cairo_t* cr);

// The character of a label at `i` as UTF-8 (a control character, which has
// no glyph, as a blank that takes its cell); `i` moves past it.
std::string labelCharacter(std::string_view text, std::size_t& i);

// Every label set as text, each character in the cell the plotter gives it.
// With `labelsPerPage`, a new cairo page is begun after so many labels.
void drawLabels(cairo_t* cr, const PageMapping& m, const HpglPlot& d, cairo_font_face_t* face,
                long labelsPerPage = 0);

// The page drawn by cairo into `bytes`: the paper and the strokes (a PDF's
// both left out when `withStrokes` is off), the arcs and the labels. With `drawnFrom`, the
// program is emptied once everything is drawn.
PageResult drawWithCairo(const HpglPlot& plot, const std::string& title, PageFormat format, double dpi,
                         HpglProgram* drawnFrom, bool withStrokes, std::string& bytes);

// cairo keeps everything drawn on a page until the page is finished: when the
// strokes are set in afterwards, the labels are given to it this many at a
// time, one page each, and the pages are put together into one.
constexpr long kLabelsPerCairoPage = 1000;

// Gives back what cairo and fontconfig keep for the whole process (their
// font caches); called once, at the end, when nothing is rendered any more.
void releaseRendererResources();

}  // namespace tavik
