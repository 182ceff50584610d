#include "pdf_strokes.h"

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

void PdfStrokeOperators::word(std::string_view w) {
    for (int part = 0; part < 2; ++part) {
        if (column_ >= kWrapColumn) {
            out_ += '\n';
            column_ = 0;
        }
        if (part == 0) {
            out_ += w;
            column_ += w.size();
        } else {
            out_ += ' ';
            ++column_;
        }
    }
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

namespace {

// Blanks, then the digits of a number at `pos`; `pos` moves past them.
bool readCount(std::string_view s, std::size_t& pos, std::size_t& value) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    std::size_t start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 12) value = value * 10 + (s[pos++] - '0');
    return pos > start;
}

bool inflateAll(std::string_view in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

}  // namespace

struct PdfPageWithStrokes::Deflate {
    z_stream z{};
    bool ready = false;
};

PdfPageWithStrokes::PdfPageWithStrokes() : deflate_(std::make_unique<Deflate>()) {}

PdfPageWithStrokes::~PdfPageWithStrokes() {
    if (deflate_->ready) deflateEnd(&deflate_->z);
}

bool PdfPageWithStrokes::open(std::string cairoPdf, std::string& why) {
    cairo_ = std::move(cairoPdf);
    const std::string_view pdf(cairo_);
    auto fail = [&](const char* reason) {
        why = reason;
        return false;
    };
    // The cross-reference table: where each object starts.
    std::size_t pos = pdf.rfind("startxref");
    std::size_t xref = 0;
    if (pos == std::string_view::npos || !(pos += 9, readCount(pdf, pos, xref)) || pdf.substr(xref, 4) != "xref")
        return fail("no cross-reference table");
    pos = xref + 4;
    std::size_t first = 0, count = 0;
    if (!readCount(pdf, pos, first) || first != 0 || !readCount(pdf, pos, count) || count < 2 || count > 100000)
        return fail("an unexpected cross-reference table");
    while (pos < pdf.size() && (pdf[pos] == ' ' || pdf[pos] == '\r' || pdf[pos] == '\n')) ++pos;
    if (pos + 20 * count > pdf.size()) return fail("a cut cross-reference table");
    for (std::size_t i = 1; i < count; ++i) {
        std::string_view entry = pdf.substr(pos + 20 * i, 20);
        std::size_t at = 0, offset = 0;
        if (!readCount(entry, at, offset) || at != 10 || entry[17] != 'n' || offset >= xref)
            return fail("an unexpected cross-reference entry");
        objects_.push_back({static_cast<int>(i), offset, 0});
    }
    std::size_t trailer = pos + 20 * count;
    if (pdf.substr(trailer, 7) != "trailer") return fail("no trailer");
    trailer_ = std::string(pdf.substr(trailer, pdf.rfind("startxref") - trailer));
    size_ = static_cast<int>(count);
    std::sort(objects_.begin(), objects_.end(), [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < objects_.size(); ++i)
        objects_[i].end = i + 1 < objects_.size() ? objects_[i + 1].offset : xref;
    auto text = [&](const Object& o) { return pdf.substr(o.offset, o.end - o.offset); };
    auto find = [&](std::size_t number) -> const Object* {
        for (const Object& o : objects_)
            if (static_cast<std::size_t>(o.number) == number) return &o;
        return nullptr;
    };

    // The one page, and its content stream.
    std::size_t contents = 0;
    int pages = 0;
    for (const Object& o : objects_) {
        std::string_view t = text(o);
        std::size_t type = t.find("/Type /Page");
        if (type == std::string_view::npos || (type + 11 < t.size() && t[type + 11] == 's')) continue;
        ++pages;
        std::size_t at = t.find("/Contents ");
        if (at == std::string_view::npos || !(at += 10, readCount(t, at, contents)) || t.substr(at, 4) != " 0 R")
            return fail("a page without one content stream");
    }
    const Object* content = find(contents);
    if (pages != 1 || !content) return fail("not one page");
    std::string_view c = text(*content);
    std::size_t at = c.find("/Length ");
    std::size_t lengthNumber = 0;
    if (c.substr(0, std::to_string(contents).size() + 6) != std::to_string(contents) + " 0 obj" ||
        at == std::string_view::npos || !(at += 8, readCount(c, at, lengthNumber)) || c.substr(at, 4) != " 0 R" ||
        c.find("/Filter /FlateDecode") == std::string_view::npos)
        return fail("an unexpected content stream");
    std::size_t stream = c.find(">>\nstream\n");
    const Object* length = find(lengthNumber);
    std::size_t bytes = 0;
    if (stream == std::string_view::npos || !length) return fail("an unexpected content stream");
    std::string_view l = text(*length);
    std::size_t afterObj = l.find("obj");
    if (afterObj == std::string_view::npos || !(afterObj += 3, readCount(l, afterObj, bytes)))
        return fail("an unexpected stream length");
    dataStart_ = content->offset + stream + 10;
    dataEnd_ = dataStart_ + bytes;
    if (dataEnd_ > content->end || pdf.substr(dataEnd_, 10) != "\nendstream")
        return fail("an unexpected stream length");
    lengthObject_ = length->number;
    contentIndex_ = static_cast<std::size_t>(content - objects_.data());

    // The paper: the first fill, right after the page's own transformation.
    std::string page;
    if (!inflateAll(pdf.substr(dataStart_, bytes), page)) return fail("an unreadable content stream");
    std::size_t paper = page.find(" re f\n");
    std::size_t start = page.find(" cm\nq\n1 1 1 rg ");
    if (paper == std::string::npos || start == std::string::npos || start > paper ||
        page.compare(0, 11, "1 0 0 -1 0 ") != 0)
        return fail("a page without its paper first");
    paper += 6;
    tail_ = page.substr(paper);

    if (deflateInit(&deflate_->z, Z_DEFAULT_COMPRESSION) != Z_OK) return fail("no compression");
    deflate_->ready = true;
    out_.reserve(cairo_.size() + (1 << 16));
    out_.append(pdf.substr(0, dataStart_));
    streamStart_ = out_.size();
    pending_ = page.substr(0, paper);
    pending_ += "q\n";
    flush();
    return true;
}

void PdfPageWithStrokes::compress(std::string_view bytes, bool last) {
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

void PdfPageWithStrokes::flush() {
    compress(pending_, false);
    pending_.clear();
}

std::string PdfPageWithStrokes::finish() {
    pending_ += "Q\n";
    pending_ += tail_;
    compress(pending_, true);
    pending_.clear();
    pending_.shrink_to_fit();
    const std::size_t streamLength = out_.size() - streamStart_;
    const std::string_view pdf(cairo_);

    std::vector<std::size_t> offsets(static_cast<std::size_t>(size_), 0);
    for (std::size_t i = 0; i <= contentIndex_; ++i) offsets[static_cast<std::size_t>(objects_[i].number)] = objects_[i].offset;
    out_.append(pdf.substr(dataEnd_, objects_[contentIndex_].end - dataEnd_));
    for (std::size_t i = contentIndex_ + 1; i < objects_.size(); ++i) {
        const Object& o = objects_[i];
        offsets[static_cast<std::size_t>(o.number)] = out_.size();
        if (o.number == lengthObject_)
            out_ += std::to_string(o.number) + " 0 obj\n   " + std::to_string(streamLength) + "\nendobj\n";
        else
            out_.append(pdf.substr(o.offset, o.end - o.offset));
    }
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(size_) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
        out_ += entry;
    }
    out_ += trailer_;
    out_ += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    cairo_.clear();
    cairo_.shrink_to_fit();
    return std::move(out_);
}

}  // namespace tavik
