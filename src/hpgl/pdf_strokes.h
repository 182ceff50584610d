// The strokes of a PDF page written by hpglp itself, as a content stream of
// their own, instead of through cairo.
//
// cairo's PDF surface keeps everything drawn on a page until the page is
// finished, and measures each stroke by building its outline: for a plot of a
// million strokes that is hundreds of megabytes for output of a few. The
// strokes are therefore written here, operator for operator and byte for byte
// as cairo writes them for the same drawing calls (cairo_move_to and
// cairo_line_to pairs in page points, one cairo_stroke per run of one pen, a
// round cap and join), so the page looks exactly as it did when cairo drew
// them; cairo draws the rest of the page (the arcs and the labels) and the
// paper and strokes are drawn under it (pdf_page_writer.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// A number as cairo's PDF output writes a width, a colour or a dash length:
// six decimals (as many more as keep six significant digits below 0.1),
// trailing zeros and a trailing point cut, no "-" on zero.
std::string pdfNumber(double v);

// A path coordinate in page points as cairo writes it: first put on cairo's
// grid of 1/256 point, then three decimals, trailing zeros cut.
std::string pdfPathNumber(double v);

// True when cairo writes a coordinate as pdfPathNumber gives it: finite and
// well inside the range of its fixed-point numbers.
bool pdfPathNumberExact(double v);

// The operators of the strokes, appended to `out`, which the caller may take
// away (compress, write) between calls.
class PdfStrokeOperators {
public:
    explicit PdfStrokeOperators(std::string& out) : out_(out) {}

    // Starts a run of strokes stroked as one path: the pen's colour (0..1),
    // its width in points and its dash pattern (none, two lengths, or four
    // lengths of which the third is zero, all in points). False when cairo
    // would change the pattern before writing it (a period below its
    // tolerance, a length it drops) or a value is not finite: such a page
    // is left to cairo whole.
    bool beginRun(double red, double green, double blue, double width, const double* dashes, int dashCount);
    // One stroke of the run, in page points (y down).
    void stroke(double x0, double y0, double x1, double y1);
    void endRun();

private:
    // `text` (a word or a blank) on the current line, or on a new one
    // where cairo breaks the line before it.
    void append(std::string_view text);
    void word(std::string_view w);
    void point(double x, double y, char op);

    std::string& out_;
    bool haveColour_ = false;
    double red_ = 0, green_ = 0, blue_ = 0;
    bool haveStyle_ = false;
    double width_ = 0;
    bool dashed_ = false;
    std::size_t column_ = 0;
};

// The strokes' content stream of a page: the white paper and the strokes,
// compressed as they come, so that only the compressed stream is kept.
class PdfStrokeStream {
public:
    PdfStrokeStream();
    ~PdfStrokeStream();
    PdfStrokeStream(const PdfStrokeStream&) = delete;
    PdfStrokeStream& operator=(const PdfStrokeStream&) = delete;

    // Begins with the paper of a page of this size in points.
    void begin(double width, double height);
    // The operators still to be compressed; append to it and call flush()
    // now and then.
    std::string& operators() { return pending_; }
    void flush();
    // The whole stream, compressed with zlib (a PDF's FlateDecode). False
    // when zlib could not be set up.
    bool finish(std::string& compressed);

private:
    void compress(std::string_view bytes, bool last);
    std::string out_;
    std::string pending_;
    struct Deflate;
    std::unique_ptr<Deflate> deflate_;
};

// cairo's PDF of the page without the paper and the strokes (the labels
// perhaps given to it a few thousand at a time, one cairo page each, since it
// keeps a whole page until the page is finished) made one page and written
// to `out`: the content stream `strokes` (a PdfStrokeStream's) first, under
// everything cairo drew, then the content of cairo's pages in order, their
// resources merged. The file is read and written with qpdf, so any layout
// cairo chooses (a cross-reference table or stream, object streams) is
// taken. False with a one-line reason when cairo's PDF cannot be read or
// its pages cannot be put together (`untouched`: nothing was written to
// `out`), or when writing failed (`why` empty when `out` refused a piece).
// `beforeWriting` is called once cairo's page is read, before anything is
// written.
bool writePageWithStrokes(std::string_view cairoPdf, const std::string& strokes,
                          const std::function<bool(std::string_view)>& out, std::string& why, bool& untouched,
                          const std::function<void()>& beforeWriting);

}  // namespace tavik
