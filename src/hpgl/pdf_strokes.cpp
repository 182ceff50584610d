#include "hpgl/pdf_strokes.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tavik {
namespace {

// cairo breaks a path's lines before a blank, or before a word that follows
// a blank, that would stand in this column or further right; it counts the
// columns of a path from 1.
constexpr std::size_t kWrapColumn = 72;
constexpr std::size_t kFirstColumn = 1;
// Dash periods below this many points cairo replaces by an approximation
// (its tolerance, 0.1 point, with room to spare).
constexpr double kShortestPeriod = 0.2;
// zlib's level for the page's content.
constexpr int kCompressionLevel = 2;
// Dash lengths of about a thousandth of a point cairo drops.
constexpr double kShortestDash = 0.01;

// `v` with `decimals` decimals, trailing zeros and a trailing point cut.
std::string fixedDecimals(double v, int decimals) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    std::string s(buffer, end);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// cairo's fixed-point number of 24 integer and 8 fraction bits for `v`
// (rounded to the nearest, halves to even, as its conversion does).
std::int32_t toFixed(double v) {
    double shifted = v + 26388279066624.0;  // 1.5 * 2^44
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

}  // namespace

std::string pdfNumber(double v) {
    if (v == 0.0) v = 0.0;
    if (std::fabs(v) >= 0.1) return fixedDecimals(v, 6);
    // Six significant digits: count the zeros after the point.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 18);
    if (ec != std::errc()) return "0";
    const char* p = buffer;
    if (*p == '-') ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p < end && *p == '.') ++p;
    int zeros = 0;
    while (p < end && *p == '0') {
        ++zeros;
        ++p;
    }
    int decimals = zeros + 6;
    return fixedDecimals(v, decimals < 18 ? decimals : 18);
}

std::string pdfPathNumber(double v) {
    double snapped = static_cast<double>(toFixed(v)) / 256.0;
    return fixedDecimals(snapped, 3);
}

bool pdfPathNumberExact(double v) {
    return std::isfinite(v) && std::fabs(v) < 4194304.0;  // 2^22: half of cairo's range
}

bool PdfStrokeOperators::beginRun(double red, double green, double blue, double width, const double* dashes,
                                  int dashCount) {
    if (!std::isfinite(width) || !(width > 0) || !(width < 1e6)) return false;
    for (double c : {red, green, blue})
        if (!(c >= 0 && c <= 1)) return false;
    double pattern[2] = {0, 0};
    if (dashCount == 2 || dashCount == 4) {
        if (dashCount == 4 && dashes[2] != 0) return false;
        double period = 0;
        for (int i = 0; i < dashCount; ++i) {
            if (!std::isfinite(dashes[i]) || dashes[i] < 0) return false;
            if (dashes[i] != 0 && dashes[i] < kShortestDash) return false;
            period += dashes[i];
        }
        if (!(period >= kShortestPeriod) || !(period < 1e9) || !(dashes[0] > 0) || !(dashes[1] > 0)) return false;
        // The zero-length dash of four goes, its gaps joined into one.
        pattern[0] = dashes[0];
        pattern[1] = dashCount == 4 ? dashes[1] + dashes[3] : dashes[1];
    } else if (dashCount != 0) {
        return false;
    }

    if (!haveColour_ || red != red_ || green != green_ || blue != blue_) {
        out_ += pdfNumber(red);
        out_ += ' ';
        out_ += pdfNumber(green);
        out_ += ' ';
        out_ += pdfNumber(blue);
        out_ += " RG ";
        red_ = red;
        green_ = green;
        blue_ = blue;
        haveColour_ = true;
    }
    if (!haveStyle_ || width != width_) {
        out_ += pdfNumber(width);
        out_ += " w\n";
        width_ = width;
    }
    if (!haveStyle_) out_ += "1 J\n1 j\n";
    if (dashCount > 0) {
        out_ += "[ ";
        out_ += pdfNumber(pattern[0]);
        out_ += ' ';
        out_ += pdfNumber(pattern[1]);
        out_ += "] 0 d\n";
        dashed_ = true;
    } else if (!haveStyle_ || dashed_) {
        out_ += "[] 0.0 d\n";
        dashed_ = false;
    }
    if (!haveStyle_) out_ += "10 M ";
    haveStyle_ = true;
    column_ = kFirstColumn;
    return true;
}

void PdfStrokeOperators::append(std::string_view text) {
    if (column_ >= kWrapColumn) {
        out_ += '\n';
        column_ = 0;
    }
    out_ += text;
    column_ += text.size();
}

void PdfStrokeOperators::word(std::string_view w) {
    append(w);
    append(" ");
}

void PdfStrokeOperators::point(double x, double y, char op) {
    word(pdfPathNumber(x));
    word(pdfPathNumber(y));
    word(std::string_view(&op, 1));
}

void PdfStrokeOperators::stroke(double x0, double y0, double x1, double y1) {
    point(x0, y0, 'm');
    point(x1, y1, 'l');
}

void PdfStrokeOperators::endRun() { out_ += "S\n"; }

// ---------------------------------------------------------------------------

struct PdfStrokeStream::Deflate {
    z_stream z{};
    bool ready = false;
};

PdfStrokeStream::PdfStrokeStream() : deflate_(std::make_unique<Deflate>()) {
    deflate_->ready = deflateInit(&deflate_->z, kCompressionLevel) == Z_OK;
}

PdfStrokeStream::~PdfStrokeStream() {
    if (deflate_->ready) deflateEnd(&deflate_->z);
}

void PdfStrokeStream::compress(std::string_view bytes, bool last) {
    z_stream& z = deflate_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[65536];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        out_.append(buffer, sizeof buffer - z.avail_out);
        if (last ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
        if (status != Z_OK && status != Z_BUF_ERROR) break;
    }
}

void PdfStrokeStream::begin(double width, double height) {
    // The page upside down, as cairo turns it (y down), and the white paper.
    pending_ = "q\n1 0 0 -1 0 " + pdfNumber(height) + " cm\n1 1 1 rg\n0 0 " + pdfNumber(width) + " " +
               pdfNumber(height) + " re f\n";
}

void PdfStrokeStream::flush() {
    if (!deflate_->ready) return;
    compress(pending_, false);
    pending_.clear();
}

bool PdfStrokeStream::finish(std::string& compressed) {
    pending_ += "Q\n";
    if (!deflate_->ready) return false;
    compress(pending_, true);
    pending_.clear();
    pending_.shrink_to_fit();
    compressed = std::move(out_);
    out_.clear();
    return true;
}

namespace {

// QPDFWriter's output handed to the sink as it comes.
class SinkPipeline : public Pipeline {
public:
    explicit SinkPipeline(const std::function<bool(std::string_view)>& out) : Pipeline("page", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t length) override {
        if (failed_) return;
        if (!out_(std::string_view(reinterpret_cast<const char*>(data), length))) failed_ = true;
    }
    void finish() override {}
    bool failed() const { return failed_; }

private:
    const std::function<bool(std::string_view)>& out_;
    bool failed_ = false;
};

bool sameObject(QPDFObjectHandle a, QPDFObjectHandle b) {
    if (a.isIndirect() || b.isIndirect()) return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
    return a.unparse() == b.unparse();
}

// The resources of `from` (a later cairo page) added to `to` (the first
// page's). cairo names a font, graphics state or pattern once for the whole
// document; a name that stands for two different objects cannot be merged.
bool mergeResources(QPDFObjectHandle to, QPDFObjectHandle from, std::string& why) {
    if (!from.isDictionary()) return true;
    for (const std::string& kind : from.getKeys()) {
        QPDFObjectHandle entries = from.getKey(kind);
        if (!entries.isDictionary()) {
            if (!to.hasKey(kind)) to.replaceKey(kind, entries);
            continue;
        }
        QPDFObjectHandle into = to.getKey(kind);
        if (!into.isDictionary()) {
            into = QPDFObjectHandle::newDictionary();
            to.replaceKey(kind, into);
        }
        for (const std::string& name : entries.getKeys()) {
            QPDFObjectHandle value = entries.getKey(name);
            if (into.hasKey(name)) {
                if (!sameObject(into.getKey(name), value)) {
                    why = "two of cairo's pages name different resources " + name;
                    return false;
                }
                continue;
            }
            into.replaceKey(name, value);
        }
    }
    return true;
}

std::vector<QPDFObjectHandle> contentsOf(QPDFObjectHandle page) {
    QPDFObjectHandle c = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> out;
    if (c.isArray()) {
        for (int i = 0; i < c.getArrayNItems(); ++i) out.push_back(c.getArrayItem(i));
    } else if (c.isStream()) {
        out.push_back(c);
    }
    return out;
}

std::string firstLine(const char* what) {
    std::string s = what;
    return s.substr(0, s.find('\n'));
}

}  // namespace

bool writePageWithStrokes(std::string_view cairoPdf, const std::string& strokes,
                          const std::function<bool(std::string_view)>& out, std::string& why, bool& untouched,
                          const std::function<void()>& beforeWriting) {
    why.clear();
    untouched = true;
    bool writing = false;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("cairo's page", cairoPdf.data(), cairoPdf.size());
        QPDFPageDocumentHelper document(pdf);
        std::vector<QPDFPageObjectHelper> pages = document.getAllPages();
        if (pages.empty()) {
            why = "cairo's PDF has no page";
            return false;
        }
        QPDFObjectHandle first = pages[0].getObjectHandle();
        QPDFObjectHandle resources = first.getKey("/Resources");
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            first.replaceKey("/Resources", resources);
        }
        // The paper and the strokes, then what cairo drew on each page.
        std::vector<QPDFObjectHandle> contents;
        QPDFObjectHandle own = QPDFObjectHandle::newStream(&pdf);
        own.replaceStreamData(strokes, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        contents.push_back(own);
        // Each page's content in a "q ... Q" of its own: cairo turns its page
        // upside down at its start and leaves it so.
        QPDFObjectHandle save = QPDFObjectHandle::newStream(&pdf, "q\n");
        QPDFObjectHandle restore = QPDFObjectHandle::newStream(&pdf, "Q\n");
        for (std::size_t k = 0; k < pages.size(); ++k) {
            QPDFObjectHandle page = pages[k].getObjectHandle();
            if (k > 0 && !mergeResources(resources, page.getKey("/Resources"), why)) return false;
            contents.push_back(save);
            for (QPDFObjectHandle c : contentsOf(page)) contents.push_back(c);
            contents.push_back(restore);
        }
        first.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));
        for (std::size_t k = 1; k < pages.size(); ++k) document.removePage(pages[k]);

        SinkPipeline sink(out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        // cairo's streams and the strokes are compressed already: they are
        // copied as they stand.
        writer.setDecodeLevel(qpdf_dl_none);
        writing = true;
        untouched = false;
        if (beforeWriting) beforeWriting();
        writer.write();
        if (sink.failed()) return false;
        return true;
    } catch (const std::exception& e) {
        why = (writing ? "cannot write the page: " : "cannot read cairo's page: ") + firstLine(e.what());
        return false;
    }
}

}  // namespace tavik
