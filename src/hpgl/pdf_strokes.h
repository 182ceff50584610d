// The strokes of a PDF page written by hpglp itself, straight into the page's
// content stream as it goes, instead of through cairo.
//
// cairo's PDF surface keeps everything drawn on a page until the page is
// finished, and measures each stroke by building its outline: for a plot of a
// million strokes that is hundreds of megabytes for output of a few. The
// strokes are therefore written here, operator for operator and byte for byte
// as cairo writes them for the same drawing calls (cairo_move_to and
// cairo_line_to pairs in page points, one cairo_stroke per run of one pen, a
// round cap and join), so the page looks exactly as it did when cairo drew
// them; cairo draws the rest of the page (the paper, the arcs and the
// labels) and the strokes are set into its page after the paper.
#pragma once

#include <cstddef>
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

// The page of a PDF cairo wrote without the strokes, with the strokes set in:
// they go into the content stream of its first page right after the paper
// (the page's first fill), in a "q ... Q" of their own, so that what cairo
// draws after them finds the state it left. cairo may have been given the
// labels a few thousand at a time, one cairo page each (it keeps a whole
// page until it is finished); the pages after the first are drawn on the
// first, in order, and taken out of the document. Every other object stays
// as cairo wrote it; the one page's resources, its stream's length and the
// cross-reference table are made anew. The strokes are compressed as they
// come, so only the finished PDF is kept.
class PdfPageWithStrokes {
public:
    PdfPageWithStrokes();
    ~PdfPageWithStrokes();
    PdfPageWithStrokes(const PdfPageWithStrokes&) = delete;
    PdfPageWithStrokes& operator=(const PdfPageWithStrokes&) = delete;

    // Reads the PDF cairo wrote. False (with a reason) when it is not laid
    // out as cairo lays out the pages of this program.
    bool open(std::string cairoPdf, std::string& why);
    // The operators still to be compressed; append to it and call flush()
    // now and then.
    std::string& operators() { return pending_; }
    void flush();
    // The whole PDF, of one page. Empty (with a reason) when a later page
    // cannot be read.
    std::string finish(std::string& why);

private:
    struct Object {
        int number;
        std::size_t offset, end;  // in the PDF cairo wrote
        std::string replacement;  // written instead, when not empty
    };
    struct Stream {
        std::size_t object;  // in objects_
        int lengthObject;
        std::size_t start, end;  // of the compressed data in the PDF cairo wrote
    };
    bool readStream(int number, Stream& stream, std::string& why);
    void compress(std::string_view bytes, bool last);

    std::string cairo_;
    std::vector<Object> objects_;  // in the order of the file
    std::vector<Stream> pages_;    // the content stream of each page, in order
    std::string tail_;  // the first page's content after the paper
    std::string trailer_;
    int size_ = 0;
    std::string out_;
    std::string pending_;
    std::size_t streamStart_ = 0;
    struct Deflate;
    std::unique_ptr<Deflate> deflate_;
};

}  // namespace tavik
