#include "hpgl/pdf_page_writer.h"

#include "hpgl/cairo_drawing.h"
#include "hpgl/pdf_strokes.h"

namespace tavik {
namespace {

// The paper and the strokes as drawStrokes draws them, written as a content
// stream. False with the reason when a run or a point is one that cairo
// would draw otherwise.
bool writeStrokes(PdfStrokeStream& stream, const PlotPage& page, const HpglPlot& d, std::string& why) {
    stream.begin(page.widthPoints(), page.heightPoints());
    PdfStrokeOperators ops(stream.operators());
    return walkStrokeRuns(
        PageMapping{page.box}, d,
        [&](const HpglStroke& s) {
            const PrintPen& p = printPen(s.pen);
            double dashes[4];
            int count = penDashes(s.style, s.patternLength, dashes);
            if (ops.beginRun(p.red, p.green, p.blue, penWidth(p), dashes, count)) return true;
            why = "a line pattern too fine to be written as it is drawn";
            return false;
        },
        [&](double x0, double y0, double x1, double y1) {
            if (!pdfPathNumberExact(x0) || !pdfPathNumberExact(y0) || !pdfPathNumberExact(x1) ||
                !pdfPathNumberExact(y1)) {
                why = "a point too far from the page to be written as it is drawn";
                return false;
            }
            ops.stroke(x0, y0, x1, y1);
            if (stream.operators().size() >= (1u << 16)) stream.flush();
            return true;
        },
        [&] { ops.endRun(); });
}

PageResult failedWriting(PageResult page, const std::string& why) {
    page.ok = false;
    page.error = why.empty() ? "cannot write the page" : why;
    return page;
}

}  // namespace

PageResult writePdfPage(const HpglPlot& plot, const std::string& title, const PageSink& out, HpglProgram* drawnFrom,
                        bool strokesByCairo) {
    std::string because;
    if (plot.strokes > 0 && !strokesByCairo) {
        // The strokes first, compressed as they are read; then cairo draws
        // the arcs and labels (without the paper, which is under the
        // strokes); the two are put together into one page.
        PdfStrokeStream stream;
        std::string strokes;
        if (!writeStrokes(stream, pageOf(plot), plot, because)) {
        } else if (!stream.finish(strokes)) {
            because = "cannot compress the strokes";
        } else {
            std::string bytes;
            PageResult page = drawPdfWithCairo(plot, title, nullptr, false, bytes);
            if (!page.ok) return page;
            bool untouched = true;
            std::string why;
            // Once cairo's page is read, the plot is not walked again.
            auto release = [&] {
                if (drawnFrom) *drawnFrom = HpglProgram{};
            };
            if (writePageWithStrokes(bytes, strokes, out, why, untouched, release)) {
                page.strokesSetIn = true;
                return page;
            }
            if (!untouched) return failedWriting(page, why);
            because = why;
        }
    }
    std::string bytes;
    PageResult page = drawPdfWithCairo(plot, title, drawnFrom, true, bytes);
    if (!because.empty()) page.strokesByCairoBecause = because + ": cairo draws the strokes (this takes more memory and time)";
    if (page.ok && !out(bytes)) return failedWriting(page, "");
    return page;
}

}  // namespace tavik
