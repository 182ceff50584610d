#include "pdf_strokes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

}  // namespace tavik
