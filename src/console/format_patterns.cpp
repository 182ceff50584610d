#include "console/format_patterns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/decimal_digits.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// A finite number as a decimal: 0.D1D2D3... x 10^pointPos, digits without
// leading or trailing zeros (none for zero).
struct Decimal {
    bool negative = false;
    char digits[800];
    int count = 0;
    int pointPos = 0;
};

// The digits of a finite number: the shortest decimal that gives back the
// same float (or double), or with `exact` the value's whole binary expansion
// (finite for every float and double; 767 significant digits at most).
Decimal toDecimal(const FormatArg& v, bool exact = false) {
    Decimal d;
    double x = v.number;
    if (!std::isfinite(x)) x = 0;  // never reached by real data; keeps output sane
    d.negative = std::signbit(x) && x != 0;
    char buf[840];
    std::to_chars_result r =
        exact ? std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 780)
        : v.kind == FormatArg::Kind::Float
            ? std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<float>(x)), std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const char* end = r.ptr;
    const char* p = buf;
    // mantissa digits up to the "e"
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && d.count < 799) d.digits[d.count++] = *p;
    int exponent = 0;
    if (p < end) {
        ++p;
        bool neg = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
        if (neg) exponent = -exponent;
    }
    d.pointPos = exponent + 1;
    int first = 0;
    while (first < d.count && d.digits[first] == '0') ++first;
    if (first == d.count) {
        d.count = 0;
        d.pointPos = 0;
        d.negative = false;
        return d;
    }
    if (first > 0) {
        std::memmove(d.digits, d.digits + first, static_cast<std::size_t>(d.count - first));
        d.count -= first;
        d.pointPos -= first;
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// Adds one to a string of decimal digits.
void incrementDigits(std::string& n) {
    for (std::size_t i = n.size(); i-- > 0;) {
        if (n[i] == '9') {
            n[i] = '0';
        } else {
            ++n[i];
            return;
        }
    }
    n.insert(n.begin(), '1');
}

// The value with exactly `decimals` decimals, rounded half away from zero,
// "-" for a negative value that does not round to zero, a single "0" before
// the point when the magnitude is below 1. Appended to `out`.
// The common case in binary: when |v| x 10^decimals is not close to a half,
// rounding the value itself gives what rounding its shortest decimal gives
// (the two differ by less than half a unit in the last place of the value's
// precision). Returns false when the value is too close to call or too large.
// Writes into `buf` (room for 40 characters) and returns the length, or -1.
int fixedPointQuick(char* buf, const FormatArg& v, int decimals) {
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9 || !std::isfinite(v.number)) return -1;
    double y = std::fabs(v.number) * kPowers[decimals];
    if (!(y < 1e15)) return -1;
    const auto truncated = static_cast<unsigned long long>(y);  // y >= 0: its floor
    double whole = static_cast<double>(truncated);
    double fraction = y - whole;
    double slack = (v.kind == FormatArg::Kind::Float ? 1e-6 : 1e-14) * (y + 1);
    if (std::fabs(fraction - 0.5) <= slack) return -1;
    const unsigned long long n = fraction > 0.5 ? truncated + 1 : truncated;
    // At least one digit before the point.
    char digits[32];
    char* end = digits + sizeof digits;
    char* p = writeDigitsBackwards(end, n);
    while (end - p < decimals + 1) *--p = '0';
    char* at = buf;
    if (std::signbit(v.number) && n != 0) *at++ = '-';
    const auto len = static_cast<std::size_t>(end - p);
    if (decimals > 0) {
        const auto d = static_cast<std::size_t>(decimals);
        std::memcpy(at, p, len - d);
        at += len - d;
        *at++ = '.';
        std::memcpy(at, end - decimals, d);
        at += d;
    } else {
        std::memcpy(at, p, len);
        at += len;
    }
    return static_cast<int>(at - buf);
}

bool appendFixedPointQuick(std::string& out, const FormatArg& v, int decimals) {
    char buf[40];
    int len = fixedPointQuick(buf, v, decimals);
    if (len < 0) return false;
    out.append(buf, static_cast<std::size_t>(len));
    return true;
}

void appendFixedPoint(std::string& out, const FormatArg& v, int decimals) {
    if (appendFixedPointQuick(out, v, decimals)) return;
    Decimal d = toDecimal(v);
    // A float's shortest decimal of up to seven digits is the number as it
    // was typed or read (2.675, which rounds to 2.68). Longer ones carry
    // digits the float does not hold (568.80005 for 568.800048828125):
    // rounding those again would round twice, so the float's own value is
    // rounded, as the general number form does.
    if (v.kind == FormatArg::Kind::Float && d.count > 7) d = toDecimal(v, true);
    int kept = d.pointPos + decimals;  // digits of |v| x 10^decimals before its point
    // n = round(|v| x 10^decimals) as digits, in a local buffer
    char n[400];
    int len = 0;
    int limit = static_cast<int>(sizeof n) - 2;
    for (int i = 0; i < kept && len < limit; ++i) n[len++] = i < d.count ? d.digits[i] : '0';
    if (kept >= 0 && kept < d.count && d.digits[kept] >= '5') {
        if (len == 0) n[len++] = '0';
        int i = len - 1;
        while (i >= 0 && n[i] == '9') n[i--] = '0';
        if (i >= 0) {
            ++n[i];
        } else {
            std::memmove(n + 1, n, static_cast<std::size_t>(len));
            n[0] = '1';
            ++len;
        }
    }
    if (len == 0) n[len++] = '0';
    bool zero = true;
    for (int i = 0; i < len; ++i)
        if (n[i] != '0') zero = false;
    if (d.negative && !zero) out += '-';
    int intDigits = len - decimals;
    if (intDigits <= 0) {
        out += '0';
    } else {
        out.append(n, static_cast<std::size_t>(intDigits));
    }
    if (decimals > 0) {
        out += '.';
        for (int i = intDigits; i < 0; ++i) out += '0';
        int from = intDigits < 0 ? 0 : intDigits;
        out.append(n + from, static_cast<std::size_t>(len - from));
    }
}

// The value rounded once to seven significant digits, a following digit of 5
// or more rounding up: the digits without trailing zeros and the position of
// the point (value = 0.digits x 10^pointPos). False for zero.
bool sevenSignificantDigits(double x, std::string& digits, int& pointPos) {
    if (!std::isfinite(x)) x = 0;  // never reached by real data; keeps output sane
    x = std::fabs(x);
    if (x == 0) return false;
    // Eight digits, correctly rounded: they decide unless the eighth is a 5,
    // which may have been rounded up from a 4 (or be an exact 5); then the
    // exact expansion decides.
    char buf[840];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 7);
    if (buf[8] == '5') r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 780);
    const char* e = std::find(buf, r.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    digits.assign(1, buf[0]);
    digits.append(buf + 2, 6);
    pointPos = exponent + 1;
    if (buf[8] >= '5') {
        incrementDigits(digits);
        if (digits.size() > 7) {
            digits.resize(7);
            ++pointPos;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return true;
}

std::string generalForm(const FormatArg& v) {
    Decimal dec = toDecimal(v);
    std::string out = dec.negative ? "-" : " ";
    if (dec.count == 0) return out + "0";
    std::string digits(dec.digits, static_cast<std::size_t>(dec.count));
    int pointPos = dec.pointPos;
    if (digits.size() > 7) {
        if (v.kind == FormatArg::Kind::Float) {
            // More digits than a float holds: its own value is rounded, once
            // (568.800048828125, shortest 568.80005, is 568.8).
            sevenSignificantDigits(v.number, digits, pointPos);
        } else {
            // A double's shortest decimal is its value to 15 digits and more;
            // seven of them are kept.
            bool up = digits[7] >= '5';
            digits.resize(7);
            if (up) {
                incrementDigits(digits);
                if (digits.size() > 7) {
                    digits.resize(7);
                    ++pointPos;
                }
            }
            digits.erase(digits.find_last_not_of('0') + 1);
        }
    }
    int len = static_cast<int>(digits.size());
    int e = pointPos - len;  // value = D x 10^e
    if (std::abs(e) <= 7 && e + len <= 7) {
        if (pointPos >= len) {
            out += digits + std::string(static_cast<std::size_t>(pointPos - len), '0');
        } else if (pointPos > 0) {
            out += digits.substr(0, pointPos) + "." + digits.substr(pointPos);
        } else {
            out += "." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
        }
        return out;
    }
    int exponent = pointPos - 1;
    out += digits.substr(0, 1);
    if (len > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    int a = std::abs(exponent);
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

// Pattern elements.
struct Field {
    bool numeric = false;
    std::size_t width = 0;
    int decimals = 0;
};

// Scans literal text from `pos` up to the next field. Appends the literal to
// `out` (when given) and returns the position of the field (or the end).
std::size_t scanLiteral(std::string_view p, std::size_t pos, std::string* out, Field* field, std::size_t* fieldLen) {
    // Every byte is read behind a check against the size.
    const char* const d = p.data();
    const std::size_t n = p.size();
    while (pos < n) {
        unsigned char c = static_cast<unsigned char>(d[pos]);
        if (c == '#') {
            std::size_t i = pos;
            while (i < n && d[i] == '#') ++i;
            int decimals = 0;
            if (i < n && d[i] == '.') {
                ++i;
                while (i < n && d[i] == '#') {
                    ++i;
                    ++decimals;
                }
            }
            if (field) *field = Field{true, i - pos, decimals};
            if (fieldLen) *fieldLen = i - pos;
            return pos;
        }
        if (c == '&') {
            std::size_t i = pos + 1;
            while (i < n && d[i] == ' ') ++i;
            if (i < n && d[i] == '&') {
                if (field) *field = Field{false, i + 1 - pos, 0};
                if (fieldLen) *fieldLen = i + 1 - pos;
                return pos;
            }
            // A lone "&" (or "&" + blanks not closed by "&") is literal;
            // copy through the blanks so "& x&" stays literal as a whole.
            if (out) out->append(p.substr(pos, i - pos));
            pos = i;
            continue;
        }
        if (c == '_' && pos + 1 < n) {
            std::size_t k = sjisCharLength(p, pos + 1);
            if (out) out->append(p.substr(pos + 1, k));
            pos += 1 + k;
            continue;
        }
        // A run of ordinary characters up to the next "#", "&" or "_",
        // stepped a whole character at a time ("_" can be the second byte of
        // a double-byte character).
        std::size_t run = pos;
        while (run < n) {
            unsigned char r = static_cast<unsigned char>(d[run]);
            if (r == '#' || r == '&' || (r == '_' && run + 1 < n)) break;
            run += isSjisLeadByte(r) && run + 1 < n ? 2 : 1;
        }
        if (out) out->append(p.substr(pos, run - pos));
        pos = run;
    }
    return pos;
}

void appendNumeric(std::string& out, const Field& f, const FormatArg& v) {
    if (v.kind != FormatArg::Kind::Text) {
        char buf[40];
        int len = fixedPointQuick(buf, v, f.decimals);
        if (len >= 0) {
            const auto n = static_cast<std::size_t>(len);
            if (n <= f.width) out.append(f.width - n, ' ');
            else out += '%';
            out.append(buf, n);
            return;
        }
    }
    std::string s;
    if (v.kind == FormatArg::Kind::Text) {
        appendFixedPoint(s, FormatArg(numericPrefixValue(v.text)), f.decimals);
    } else {
        appendFixedPoint(s, v, f.decimals);
    }
    if (s.size() <= f.width) {
        out.append(f.width - s.size(), ' ');
    } else {
        out += '%';
    }
    out += s;
}

// A text in a text field: cut to the field or padded with blanks.
void appendTextField(std::string& out, const Field& f, std::string_view text) {
    if (text.size() >= f.width) {
        out.append(text.substr(0, f.width));
    } else {
        out += text;
        out.append(f.width - text.size(), ' ');
    }
}

void appendText(std::string& out, const Field& f, const FormatArg& v) {
    if (v.kind == FormatArg::Kind::Text) appendTextField(out, f, v.text);
    else appendTextField(out, f, generalForm(v));
}

void format(std::string& out, std::string_view pattern, const FormatArg* values, std::size_t count) {
    std::size_t pos = 0;
    std::size_t next = 0;
    bool placedSincePatternStart = false;
    for (;;) {
        Field field;
        std::size_t len = 0;
        pos = scanLiteral(pattern, pos, &out, &field, &len);
        if (pos >= pattern.size()) {
            // End of pattern: start over when values remain and the pattern
            // has a field at all.
            if (next >= count || !placedSincePatternStart) break;
            pos = 0;
            placedSincePatternStart = false;
            continue;
        }
        if (next >= count) break;  // a field without a value is not printed
        if (field.numeric) {
            appendNumeric(out, field, values[next]);
        } else {
            appendText(out, field, values[next]);
        }
        ++next;
        placedSincePatternStart = true;
        pos += len;
    }
}

// Appends the literal text around a field and the field's bytes in one
// piece: `pad` blanks (or the overflow mark), then `field` (right-aligned),
// or `field` then `pad` blanks (left-aligned).
void appendPiece(std::string& out, const PreparedPattern& pattern, std::string_view field, std::size_t pad,
                 bool overflow, bool rightAligned) {
    const std::size_t at = out.size();
    out.resize(at + pattern.before.size() + pad + (overflow ? 1 : 0) + field.size() + pattern.after.size());
    char* p = out.data() + at;
    std::memcpy(p, pattern.before.data(), pattern.before.size());
    p += pattern.before.size();
    if (rightAligned) {
        std::memset(p, ' ', pad);
        p += pad;
        if (overflow) *p++ = '%';
    }
    if (!field.empty()) std::memcpy(p, field.data(), field.size());
    p += field.size();
    if (!rightAligned) {
        std::memset(p, ' ', pad);
        p += pad;
    }
    std::memcpy(p, pattern.after.data(), pattern.after.size());
}

}  // namespace

std::string formatWithPattern(std::string_view pattern, const std::vector<FormatArg>& values) {
    std::string out;
    out.reserve(pattern.size() + 8);
    format(out, pattern, values.data(), values.size());
    return out;
}

std::string formatWithPattern(std::string_view pattern, std::initializer_list<FormatArg> values) {
    std::string out;
    out.reserve(pattern.size() + 8);
    format(out, pattern, values.begin(), values.size());
    return out;
}

// With one value the engine writes the literal text before the first field,
// the field, and the literal text up to the next field (or the end).
PreparedPattern preparePattern(std::string_view pattern) {
    PreparedPattern prepared;
    Field field;
    std::size_t len = 0;
    std::size_t pos = scanLiteral(pattern, 0, &prepared.before, &field, &len);
    if (pos >= pattern.size()) return prepared;
    prepared.hasField = true;
    prepared.numeric = field.numeric;
    prepared.width = field.width;
    prepared.decimals = field.decimals;
    scanLiteral(pattern, pos + len, &prepared.after, nullptr, nullptr);
    return prepared;
}

void appendPrepared(std::string& out, const PreparedPattern& pattern, const FormatArg& value) {
    if (pattern.hasField && pattern.numeric && value.kind != FormatArg::Kind::Text) {
        // Most numbers: the quick digits, as appendNumeric takes them, and
        // the whole piece written at once.
        char digits[40];
        const int len = fixedPointQuick(digits, value, pattern.decimals);
        if (len >= 0) {
            const auto n = static_cast<std::size_t>(len);
            const bool fits = n <= pattern.width;
            appendPiece(out, pattern, std::string_view(digits, n), fits ? pattern.width - n : 0, !fits, true);
            return;
        }
    }
    out += pattern.before;
    if (!pattern.hasField) return;
    const Field field{pattern.numeric, pattern.width, pattern.decimals};
    if (field.numeric) appendNumeric(out, field, value);
    else appendText(out, field, value);
    out += pattern.after;
}

void appendPreparedText(std::string& out, const PreparedPattern& pattern, std::string_view text) {
    if (pattern.hasField && pattern.numeric) {
        // A text in a numeric field is read for its number: rare enough to
        // go the general way.
        appendPrepared(out, pattern, FormatArg(text));
        return;
    }
    if (!pattern.hasField) {
        out += pattern.before;
        return;
    }
    // Cut to the field or padded with blanks, as appendTextField does.
    const std::string_view field = text.substr(0, pattern.width);
    appendPiece(out, pattern, field, pattern.width - field.size(), false, false);
}

void printFormatted(Console& console, std::string_view pattern, std::initializer_list<FormatArg> values) {
    printText(console, formatWithPattern(pattern, values));
}

void printFormatted(Console& console, std::string_view pattern, const std::vector<FormatArg>& values) {
    printText(console, formatWithPattern(pattern, values));
}

std::string generalNumber(float v) { return generalForm(FormatArg(v)); }
std::string generalNumber(double v) { return generalForm(FormatArg(v)); }
std::string generalNumberItem(float v) { return generalForm(FormatArg(v)) + " "; }
std::string generalNumberItem(double v) { return generalForm(FormatArg(v)) + " "; }

double numericPrefixValue(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) {
        if (used) *used = 0;
        return 0;
    }
    if (used) *used = i;
    std::string s(text.substr(start, i - start));
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    double value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

}  // namespace tavik
