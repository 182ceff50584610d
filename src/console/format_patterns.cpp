#include "console/format_patterns.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// A finite number as a decimal: 0.D1D2D3... x 10^pointPos, digits without
// leading zeros ("" for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int pointPos = 0;
};

Decimal toDecimal(const FormatArg& v) {
    Decimal d;
    double x = v.number;
    if (!std::isfinite(x)) x = 0;  // never reached by real data; keeps output sane
    d.negative = std::signbit(x) && x != 0;
    char buf[64];
    std::to_chars_result r =
        v.kind == FormatArg::Kind::Float
            ? std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<float>(x)), std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    std::string_view s(buf, r.ptr - buf);
    std::size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c >= '0' && c <= '9') d.digits += c;
    int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    d.pointPos = exponent + 1;
    std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.pointPos = 0;
        d.negative = false;
    } else {
        d.pointPos -= static_cast<int>(first);
        d.digits.erase(0, first);
        d.digits.erase(d.digits.find_last_not_of('0') + 1);
    }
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
// the point when the magnitude is below 1.
std::string fixedPoint(const FormatArg& v, int decimals) {
    Decimal d = toDecimal(v);
    int kept = d.pointPos + decimals;  // digits of |v| x 10^decimals before its point
    std::string n;
    if (kept > 0) {
        for (int i = 0; i < kept; ++i) n += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    }
    if (kept >= 0 && kept < static_cast<int>(d.digits.size()) && d.digits[kept] >= '5') {
        if (n.empty()) n = "0";
        incrementDigits(n);
    }
    if (n.empty()) n = "0";
    bool zero = n.find_first_not_of('0') == std::string::npos;
    while (static_cast<int>(n.size()) < decimals + 1) n.insert(n.begin(), '0');
    std::string out = (d.negative && !zero) ? "-" : "";
    out += n.substr(0, n.size() - decimals);
    if (decimals > 0) {
        out += '.';
        out += n.substr(n.size() - decimals);
    }
    return out;
}

std::string generalForm(const FormatArg& v) {
    Decimal d = toDecimal(v);
    std::string out = d.negative ? "-" : " ";
    if (d.digits.empty()) return out + "0";
    if (d.digits.size() > 7) {
        bool up = d.digits[7] >= '5';
        d.digits.resize(7);
        if (up) {
            incrementDigits(d.digits);
            if (d.digits.size() > 7) {
                d.digits.resize(7);
                ++d.pointPos;
            }
        }
        d.digits.erase(d.digits.find_last_not_of('0') + 1);
    }
    int len = static_cast<int>(d.digits.size());
    int e = d.pointPos - len;  // value = D x 10^e
    if (std::abs(e) <= 7 && e + len <= 7) {
        if (d.pointPos >= len) {
            out += d.digits + std::string(static_cast<std::size_t>(d.pointPos - len), '0');
        } else if (d.pointPos > 0) {
            out += d.digits.substr(0, d.pointPos) + "." + d.digits.substr(d.pointPos);
        } else {
            out += "." + std::string(static_cast<std::size_t>(-d.pointPos), '0') + d.digits;
        }
        return out;
    }
    int exponent = d.pointPos - 1;
    out += d.digits.substr(0, 1);
    if (len > 1) out += "." + d.digits.substr(1);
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
    while (pos < p.size()) {
        unsigned char c = static_cast<unsigned char>(p[pos]);
        if (c == '#') {
            std::size_t i = pos;
            while (i < p.size() && p[i] == '#') ++i;
            int decimals = 0;
            if (i < p.size() && p[i] == '.') {
                ++i;
                while (i < p.size() && p[i] == '#') {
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
            while (i < p.size() && p[i] == ' ') ++i;
            if (i < p.size() && p[i] == '&') {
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
        if (c == '_' && pos + 1 < p.size()) {
            std::size_t n = sjisCharLength(p, pos + 1);
            if (out) out->append(p.substr(pos + 1, n));
            pos += 1 + n;
            continue;
        }
        std::size_t n = sjisCharLength(p, pos);
        if (out) out->append(p.substr(pos, n));
        pos += n;
    }
    return pos;
}

std::string renderNumeric(const Field& f, const FormatArg& v) {
    FormatArg num = v;
    if (v.kind == FormatArg::Kind::Text) num = FormatArg(numericPrefixValue(v.text));
    std::string s = fixedPoint(num, f.decimals);
    if (s.size() <= f.width) return std::string(f.width - s.size(), ' ') + s;
    return "%" + s;
}

std::string renderText(const Field& f, const FormatArg& v) {
    std::string text = v.kind == FormatArg::Kind::Text ? v.text : generalForm(v);
    if (text.size() >= f.width) return text.substr(0, f.width);
    return text + std::string(f.width - text.size(), ' ');
}

}  // namespace

std::string formatWithPattern(std::string_view pattern, const std::vector<FormatArg>& values) {
    std::string out;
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
            if (next >= values.size() || !placedSincePatternStart) break;
            pos = 0;
            placedSincePatternStart = false;
            continue;
        }
        if (next >= values.size()) break;  // a field without a value is not printed
        out += field.numeric ? renderNumeric(field, values[next]) : renderText(field, values[next]);
        ++next;
        placedSincePatternStart = true;
        pos += len;
    }
    return out;
}

std::string formatWithPattern(std::string_view pattern, std::initializer_list<FormatArg> values) {
    return formatWithPattern(pattern, std::vector<FormatArg>(values));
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
