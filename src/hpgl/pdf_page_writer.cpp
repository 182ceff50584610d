#include "hpgl/pdf_page_writer.h"

#include "hpgl/cairo_drawing.h"
#include "hpgl/pdf_strokes.h"

namespace tavik {
namespace {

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

}  // namespace

PageResult writePdfPage(const HpglPlot& plot, const std::string& title, const PageSink& out, HpglProgram* drawnFrom,
                        bool strokesByCairo) {
    std::string bytes;
    PageResult page;
    if (plot.strokes > 0 && !strokesByCairo) {
        // cairo draws the rest of the page; the strokes are written into it
        // as they are read (see pdf_strokes.h).
        page = drawWithCairo(plot, title, PageFormat::Pdf, 72, nullptr, false, bytes);
        if (!page.ok) return page;
        PdfPageWithStrokes withStrokes;
        std::string why;
        if (withStrokes.open(std::move(bytes), why) && writeStrokes(withStrokes, PageMapping{pageOf(plot).box}, plot)) {
            bytes = withStrokes.finish(why);
            if (!bytes.empty()) {
                if (drawnFrom) *drawnFrom = HpglProgram{};
                page.strokesSetIn = true;
            }
        }
        // A page cairo laid out otherwise, or strokes it would write
        // otherwise: cairo draws them itself.
    }
    if (!page.strokesSetIn) {
        bytes.clear();
        page = drawWithCairo(plot, title, PageFormat::Pdf, 72, drawnFrom, true, bytes);
    }
    if (page.ok && !out(bytes)) {
        page.ok = false;
        page.error = "cannot write the page";
    }
    return page;
}

}  // namespace tavik
