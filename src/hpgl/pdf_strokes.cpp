#include "hpgl/pdf_strokes.h"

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


// The entries of one resource dictionary cairo wrote for a page, by kind
// ("ExtGState", "Font"): "/name value" each, in order.
using ResourceEntries = std::vector<std::pair<std::string, std::vector<std::string>>>;

bool readResources(std::string_view object, ResourceEntries& kinds) {
    std::size_t pos = object.find("obj\n<<\n");
    if (pos == std::string_view::npos) return false;
    pos += 7;
    std::vector<std::string>* entries = nullptr;
    for (;;) {
        std::size_t end = object.find('\n', pos);
        if (end == std::string_view::npos) return false;
        std::string_view line = object.substr(pos, end - pos);
        pos = end + 1;
        if (line == ">>") return true;
        if (line == "   >>") {
            if (!entries) return false;
            entries = nullptr;
        } else if (!entries && line.size() > 6 && line.substr(0, 4) == "   /" && line.substr(line.size() - 3) == " <<") {
            std::string kind(line.substr(4, line.size() - 7));
            if (kind != "ExtGState" && kind != "Font") return false;
            auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
            if (it == kinds.end()) it = kinds.insert(kinds.end(), {kind, {}});
            entries = &it->second;
        } else if (entries && line.size() > 7 && line.substr(0, 7) == "      /") {
            std::string entry(line.substr(6));
            std::string name = entry.substr(0, entry.find(' '));
            bool known = false;
            for (const std::string& e : *entries) {
                if (e.substr(0, e.find(' ')) != name) continue;
                if (e != entry) return false;  // one name, two things
                known = true;
            }
            if (!known) entries->push_back(entry);
        } else {
            return false;
        }
    }
}

// "N 0 R" at `pos` (blanks first); `pos` moves past it.
bool readReference(std::string_view s, std::size_t& pos, std::size_t& number) {
    if (!readCount(s, pos, number) || s.substr(pos, 4) != " 0 R") return false;
    pos += 4;
    return true;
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

bool PdfPageWithStrokes::readStream(int number, Stream& stream, std::string& why) {
    const std::string_view pdf(cairo_);
    auto find = [&](std::size_t n) -> std::size_t {
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (static_cast<std::size_t>(objects_[i].number) == n) return i;
        return objects_.size();
    };
    std::size_t index = find(static_cast<std::size_t>(number));
    if (index == objects_.size()) {
        why = "a missing content stream";
        return false;
    }
    const Object& o = objects_[index];
    std::string_view c = pdf.substr(o.offset, o.end - o.offset);
    std::size_t at = c.find("/Length ");
    std::size_t lengthNumber = 0;
    std::size_t streamAt = c.find(">>\nstream\n");
    if (c.substr(0, std::to_string(number).size() + 6) != std::to_string(number) + " 0 obj" ||
        at == std::string_view::npos || !(at += 8, readReference(c, at, lengthNumber)) ||
        c.find("/Filter /FlateDecode") == std::string_view::npos || streamAt == std::string_view::npos) {
        why = "an unexpected content stream";
        return false;
    }
    std::size_t lengthIndex = find(lengthNumber);
    std::size_t bytes = 0;
    if (lengthIndex == objects_.size()) {
        why = "an unexpected stream length";
        return false;
    }
    std::string_view l = pdf.substr(objects_[lengthIndex].offset, objects_[lengthIndex].end - objects_[lengthIndex].offset);
    std::size_t afterObj = l.find("obj");
    if (afterObj == std::string_view::npos || !(afterObj += 3, readCount(l, afterObj, bytes))) {
        why = "an unexpected stream length";
        return false;
    }
    stream.object = index;
    stream.lengthObject = static_cast<int>(lengthNumber);
    stream.start = o.offset + streamAt + 10;
    stream.end = stream.start + bytes;
    if (stream.end > o.end || pdf.substr(stream.end, 10) != "\nendstream") {
        why = "an unexpected stream length";
        return false;
    }
    return true;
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
    if (!readCount(pdf, pos, first) || first != 0 || !readCount(pdf, pos, count) || count < 2 || count > 1000000)
        return fail("an unexpected cross-reference table");
    while (pos < pdf.size() && (pdf[pos] == ' ' || pdf[pos] == '\r' || pdf[pos] == '\n')) ++pos;
    if (pos + 20 * count > pdf.size()) return fail("a cut cross-reference table");
    for (std::size_t i = 1; i < count; ++i) {
        std::string_view entry = pdf.substr(pos + 20 * i, 20);
        std::size_t at = 0, offset = 0;
        if (!readCount(entry, at, offset) || at != 10 || entry[17] != 'n' || offset >= xref)
            return fail("an unexpected cross-reference entry");
        objects_.push_back({static_cast<int>(i), offset, 0, {}});
    }
    std::size_t trailer = pos + 20 * count;
    if (pdf.substr(trailer, 7) != "trailer") return fail("no trailer");
    trailer_ = std::string(pdf.substr(trailer, pdf.rfind("startxref") - trailer));
    size_ = static_cast<int>(count);
    std::sort(objects_.begin(), objects_.end(), [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < objects_.size(); ++i)
        objects_[i].end = i + 1 < objects_.size() ? objects_[i + 1].offset : xref;
    auto text = [&](std::size_t number) -> std::string_view {
        for (const Object& o : objects_)
            if (static_cast<std::size_t>(o.number) == number) return pdf.substr(o.offset, o.end - o.offset);
        return {};
    };
    auto replace = [&](std::size_t number, std::string with) {
        for (Object& o : objects_)
            if (static_cast<std::size_t>(o.number) == number) o.replacement = std::move(with);
    };

    // The pages, in order.
    std::vector<std::size_t> kids;
    std::size_t pagesObject = 0;
    for (const Object& o : objects_) {
        std::string_view t = pdf.substr(o.offset, o.end - o.offset);
        if (t.find("<< /Type /Pages\n") == std::string_view::npos) continue;
        if (pagesObject) return fail("two page trees");
        pagesObject = static_cast<std::size_t>(o.number);
        std::size_t at = t.find("/Kids [");
        if (at == std::string_view::npos) return fail("a page tree without pages");
        at += 7;
        for (std::size_t kid = 0; readReference(t, at, kid);) kids.push_back(kid);
        if (at >= t.size() || t[at] != ']') return fail("an unexpected page tree");
        std::string tree(t);
        std::size_t open = tree.find("/Kids [");
        tree.replace(open, tree.find(']', open) + 1 - open, "/Kids [ " + std::to_string(kids.empty() ? 0 : kids[0]) + " 0 R ]");
        std::size_t c = tree.find("/Count ");
        std::size_t n = c + 7, pageCount = 0;
        if (c == std::string::npos || !readCount(tree, n, pageCount) || pageCount != kids.size())
            return fail("an unexpected page count");
        tree.replace(c, n - c, "/Count 1");
        replace(pagesObject, tree);
    }
    if (kids.empty()) return fail("no pages");
    ResourceEntries resources;
    std::size_t firstResources = 0;
    for (std::size_t k = 0; k < kids.size(); ++k) {
        std::string_view page = text(kids[k]);
        std::size_t c = page.find("/Contents "), r = page.find("/Resources ");
        std::size_t contents = 0, res = 0;
        if (page.find("/Type /Page %") == std::string_view::npos || c == std::string_view::npos ||
            r == std::string_view::npos || !(c += 10, readReference(page, c, contents)) ||
            !(r += 11, readReference(page, r, res)))
            return fail("a page without one content stream and its resources");
        Stream stream;
        if (!readStream(static_cast<int>(contents), stream, why)) return false;
        if (!readResources(text(res), resources)) return fail("unexpected page resources");
        pages_.push_back(stream);
        if (k == 0) {
            firstResources = res;
            continue;
        }
        // A later page: drawn on the first, then taken out.
        for (std::size_t n : {kids[k], contents, static_cast<std::size_t>(stream.lengthObject), res})
            if (n != firstResources) replace(n, std::to_string(n) + " 0 obj\nnull\nendobj\n");
    }
    std::string merged = std::to_string(firstResources) + " 0 obj\n<<\n";
    for (const auto& [kind, entries] : resources) {
        merged += "   /" + kind + " <<\n";
        for (const std::string& e : entries) merged += "      " + e + "\n";
        merged += "   >>\n";
    }
    merged += ">>\nendobj\n";
    if (kids.size() > 1) replace(firstResources, merged);

    // The paper: the first fill, right after the page's own transformation.
    const Stream& front = pages_[0];
    std::string page;
    if (!inflateAll(pdf.substr(front.start, front.end - front.start), page))
        return fail("an unreadable content stream");
    std::size_t paper = page.find(" re f\n");
    std::size_t start = page.find(" cm\nq\n1 1 1 rg ");
    if (paper == std::string::npos || start == std::string::npos || start > paper ||
        page.compare(0, 11, "1 0 0 -1 0 ") != 0)
        return fail("a page without its paper first");
    paper += 6;
    tail_ = page.substr(paper);
    if (!objects_[front.object].replacement.empty()) return fail("an unexpected order of objects");

    // A quick level: a plot of a million strokes is some 30 MB of operators,
    // and cairo's own level would take most of the run for a file a tenth
    // smaller.
    if (deflateInit(&deflate_->z, kCompressionLevel) != Z_OK) return fail("no compression");
    deflate_->ready = true;
    out_.reserve(cairo_.size() + (1 << 16));
    for (std::size_t i = 0; i < front.object; ++i)
        if (!objects_[i].replacement.empty()) return fail("a changed object before the page");
    out_.append(pdf.substr(0, front.start));
    streamStart_ = out_.size();
    if (kids.size() > 1) pending_ = "q\n";
    pending_ += page.substr(0, paper);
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

std::string PdfPageWithStrokes::finish(std::string& why) {
    const std::string_view pdf(cairo_);
    pending_ += "Q\n";
    pending_ += tail_;
    tail_.clear();
    tail_.shrink_to_fit();
    if (pages_.size() > 1) pending_ += "Q\n";
    for (std::size_t k = 1; k < pages_.size(); ++k) {
        pending_ += "q\n";
        if (!inflateAll(pdf.substr(pages_[k].start, pages_[k].end - pages_[k].start), pending_)) {
            why = "an unreadable content stream";
            return {};
        }
        pending_ += "Q\n";
        flush();
    }
    compress(pending_, true);
    pending_.clear();
    pending_.shrink_to_fit();
    const Stream& front = pages_[0];
    const std::size_t streamLength = out_.size() - streamStart_;

    std::vector<std::size_t> offsets(static_cast<std::size_t>(size_), 0);
    for (std::size_t i = 0; i <= front.object; ++i) offsets[static_cast<std::size_t>(objects_[i].number)] = objects_[i].offset;
    out_.append(pdf.substr(front.end, objects_[front.object].end - front.end));
    for (std::size_t i = front.object + 1; i < objects_.size(); ++i) {
        const Object& o = objects_[i];
        offsets[static_cast<std::size_t>(o.number)] = out_.size();
        if (o.number == front.lengthObject)
            out_ += std::to_string(o.number) + " 0 obj\n   " + std::to_string(streamLength) + "\nendobj\n";
        else if (!o.replacement.empty())
            out_ += o.replacement;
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
