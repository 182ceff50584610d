#include "project/csv_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>

#include "console/format_patterns.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

const std::string_view kBom = "\xEF\xBB\xBF";
const std::string_view kLineEnd = "\r\n";
// The grid's pattern of both columns of a ground line.
const std::string_view kGroundPattern = "#####.###";
// Bytes of a cell shown in a message at most.
constexpr std::size_t kShownCell = 40;

// A whole number as message text ("12").
std::string wholeNumber(long n) {
    std::string s = generalNumber(static_cast<double>(n));
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

bool isBlank(char c) { return c == ' '; }

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A Shift-JIS text as UTF-8 (ASCII is the same in both).
std::string utf8Of(std::string_view sjisText) { return isAscii(sjisText) ? std::string(sjisText) : toUtf8(sjisText); }

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return trimRight(s);
}

// Blanks and tabs around a number.
std::string_view trimNumber(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string groundDistanceHeader() { return sjis(u8"距離"); }
std::string groundHeightHeader() { return sjis(u8"地盤高"); }

// ---------------------------------------------------------------------------
// Writing.

// The first caption line of the band item i is written in, without the
// blanks around it; empty when the item is in no band.
std::string captionOf(const ProfileProject& p, int item) {
    int band = p.itemPlacement(2 * item - 1);
    if (band < 1 || band > bandCountOf(p)) return {};
    return std::string(trimBlanks(p.textValues(0, ProfileProject::bandCaptionIndex(band, 1))));
}

// The header cell of item i: "4 追加距離", or "4" for an item in no band.
std::string headerOf(const ProfileProject& p, int item) {
    std::string caption = captionOf(p, item);
    return caption.empty() ? wholeNumber(item) : wholeNumber(item) + " " + caption;
}

// What the export puts before a text, for spreadsheets to keep it as text.
constexpr char kTextMark = '\'';

// The field's text between double quotes, a quote doubled.
void appendQuotedField(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A text of the station table: quoted, and a text that is not empty with an
// apostrophe before it. Spreadsheets then keep it as the text it is: no
// "001" read as 1 or "0.50" as 0.5, and no text beginning with = + - @
// taken for a formula. Reading takes one leading apostrophe off again.
void appendTextField(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += "\"\"";
        return;
    }
    std::string marked;
    marked.reserve(text.size() + 1);
    marked += kTextMark;
    marked += text;
    appendQuotedField(out, marked);
}

// A header cell: quoted only when it holds a character a reader could take
// for a separator, a quote or a line end.
void appendHeaderField(std::string& out, std::string_view s) {
    if (s.find_first_of(",;\t\"\r\n") != std::string_view::npos) {
        appendQuotedField(out, s);
    } else {
        out += s;
    }
}

// A number as its pattern writes it, without the blanks of the field and
// without the overflow mark of a value wider than its field.
void appendNumberField(std::string& out, const PreparedPattern& pattern, float value, std::string& field) {
    field.clear();
    appendPrepared(field, pattern, value);
    std::string_view v = trimBlanks(field);
    if (!v.empty() && v.front() == '%') v.remove_prefix(1);
    out += v;
}

// A text as its pattern writes it into the data file, without the blanks
// that pad it to its field.
std::string writtenText(const PreparedPattern& pattern, const std::string& value) {
    std::string field;
    appendPrepared(field, pattern, value);
    return std::string(trimRight(field));
}

// A stored text as a table in `encoding` writes it: converted to UTF-8, or
// as it is for Shift-JIS. Bytes that are not Shift-JIS (a double-byte
// character cut in two) become U+FFFD, or "?" in Shift-JIS, so that they
// can never take the closing quote with them; `ok` tells whether there
// were any.
std::string exportedText(CsvEncoding encoding, std::string_view sjisText, bool& ok) {
    ok = true;
    if (isAscii(sjisText)) return std::string(sjisText);
    TextConversion t = sjisToUtf8(sjisText);
    ok = t.ok;
    if (encoding == CsvEncoding::Utf8) return t.text;
    return t.ok ? std::string(sjisText) : utf8ToSjis(t.text).text;
}

// Where the texts of a table go, each converted on its own.
struct TextSink {
    CsvEncoding encoding = CsvEncoding::Utf8;
    std::string fileName;
    std::vector<std::string>* warnings = nullptr;

    std::string cell(std::string_view sjisText, int line, int column) const {
        bool ok = true;
        std::string text = exportedText(encoding, sjisText, ok);
        if (!ok)
            warnings->push_back(fileName + " line " + wholeNumber(line) + ", column " + wholeNumber(column) +
                                ": the text has bytes that are not Shift-JIS; written as " +
                                (encoding == CsvEncoding::Utf8 ? "U+FFFD" : "\"?\""));
        return text;
    }
};

std::string stationTableCsv(const ProfileProject& p, const TextSink& sink) {
    const int items = itemCountOf(p);
    const int stations = stationCountOf(p);
    std::vector<PreparedPattern> patterns;
    for (int i = 1; i <= items; ++i) patterns.push_back(preparePattern(p.itemFormat(i)));

    std::string out, scratch;
    out.reserve(static_cast<std::size_t>(stations + 1) * static_cast<std::size_t>(items) * 10 + 64);
    for (int i = 1; i <= items; ++i) {
        if (i > 1) out += ',';
        appendHeaderField(out, sink.cell(headerOf(p, i), 1, i));
    }
    out += kLineEnd;
    for (int s = 1; s <= stations; ++s) {
        for (int i = 1; i <= items; ++i) {
            if (i > 1) out += ',';
            const PreparedPattern& pattern = patterns[static_cast<std::size_t>(i - 1)];
            if (p.itemKind(i) == 0) {
                appendTextField(out, sink.cell(writtenText(pattern, p.textValues(p.itemRow(i), s)), s + 1, i));
            } else {
                appendNumberField(out, pattern, p.numericValues(p.itemRow(i), s), scratch);
            }
        }
        out += kLineEnd;
    }
    return out;
}

std::string groundLineCsv(const ProfileProject& p, int g, const TextSink& sink) {
    const PreparedPattern pattern = preparePattern(kGroundPattern);
    const int points = groundPointCountOf(p, g);
    std::string out, scratch;
    out.reserve(static_cast<std::size_t>(points + 1) * 20);
    out += sink.cell(groundDistanceHeader(), 1, 1);
    out += ',';
    out += sink.cell(groundHeightHeader(), 1, 2);
    out += kLineEnd;
    for (int j = 1; j <= points; ++j) {
        appendNumberField(out, pattern, p.groundDistance(g, j), scratch);
        out += ',';
        appendNumberField(out, pattern, p.groundHeight(g, j), scratch);
        out += kLineEnd;
    }
    return out;
}

// One table in the chosen encoding.
template <typename Build>
std::string encoded(CsvEncoding encoding, const std::string& fileName, std::vector<std::string>& warnings,
                    Build build) {
    TextSink sink;
    sink.encoding = encoding;
    sink.fileName = fileName;
    sink.warnings = &warnings;
    if (encoding == CsvEncoding::Cp932) return build(sink);
    return std::string(kBom) + build(sink);
}

// ---------------------------------------------------------------------------
// Reading: records and fields.

struct Field {
    std::size_t start = 0;  // offset of the field's first byte
    int line = 1;
    int column = 1;
    std::string_view text;  // quotes removed, "" taken as one quote
    std::string unquoted;   // the text when it held "" (`text` then views it)
    bool ownText = false;
};

// One row; its fields are kept from row to row, so that their texts are
// not allocated again for every row.
struct Record {
    int line = 1;
    std::size_t count = 0;  // fields in use
    std::vector<Field> fields;

    Field& add() {
        if (count == fields.size()) fields.emplace_back();
        Field& f = fields[count++];
        f.text = {};
        f.ownText = false;
        return f;
    }
    std::size_t size() const { return count; }
    const Field& operator[](std::size_t k) const { return fields[k]; }
};

struct CsvText {
    std::string name;
    std::string_view bytes;  // after the byte-order mark
    CsvEncoding encoding = CsvEncoding::Utf8;
    char separator = ',';
    std::size_t pos = 0;  // where the next record starts
    int line = 1;
};

std::string at(const std::string& name, int line) { return name + " line " + wholeNumber(line) + ": "; }
std::string at(const std::string& name, int line, int column) {
    return name + " line " + wholeNumber(line) + ", column " + wholeNumber(column) + ": ";
}
std::string at(const std::string& name, const Field& f) { return at(name, f.line, f.column); }

// The separator the first line uses outside quotes: the only one of comma,
// semicolon and tab it holds, or, when it holds several, the only one that
// splits it into the expected number of columns.
bool detectSeparator(std::string_view text, int expectedColumns, char& separator) {
    const char candidates[] = {',', ';', '\t'};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k];
    }
    int used = 0, fitting = 0;
    char onlyUsed = ',', onlyFitting = ',';
    for (int k = 0; k < 3; ++k) {
        if (counts[k] == 0) continue;
        ++used;
        onlyUsed = candidates[k];
        if (counts[k] == expectedColumns - 1) {
            ++fitting;
            onlyFitting = candidates[k];
        }
    }
    if (used <= 1) {
        separator = onlyUsed;  // a single column is read with commas
        return true;
    }
    if (fitting == 1) {
        separator = onlyFitting;
        return true;
    }
    return false;
}

// The next row that holds anything (rows of nothing but empty fields are
// passed over). False at the end of the text with `message` empty, or on
// a fault with `message` set.
bool nextRecord(CsvText& csv, Record& rec, std::string& message) {
    const std::string_view t = csv.bytes;
    const char sep = csv.separator;
    const std::size_t n = t.size();
    std::size_t i = csv.pos;
    while (i < n) {
        rec.line = csv.line;
        rec.count = 0;
        bool empty = true;
        for (;;) {
            Field& f = rec.add();
            f.start = i;
            f.line = csv.line;
            f.column = static_cast<int>(rec.count);
            if (i < n && t[i] == '"') {
                const std::size_t first = ++i;
                for (;;) {
                    std::size_t stop = t.find_first_of("\"\r\n", i);
                    if (stop == std::string_view::npos) {
                        message = at(csv.name, f) + "the quoted field has no closing quote";
                        return false;
                    }
                    if (f.ownText) f.unquoted.append(t.substr(i, stop - i));
                    i = stop;
                    if (t[i] != '"') {
                        message = at(csv.name, f) + "a line break inside a field cannot be stored";
                        return false;
                    }
                    if (i + 1 < n && t[i + 1] == '"') {
                        if (!f.ownText) {
                            f.ownText = true;
                            f.unquoted.assign(t.substr(first, i - first));
                        }
                        f.unquoted += '"';
                        i += 2;
                        continue;
                    }
                    if (!f.ownText) f.text = t.substr(first, i - first);
                    ++i;
                    break;
                }
                while (i < n && (t[i] == ' ' || (t[i] == '\t' && sep != '\t'))) ++i;
                if (i < n && t[i] != sep && t[i] != '\r' && t[i] != '\n') {
                    message = at(csv.name, f) + "characters after the closing quote";
                    return false;
                }
            } else {
                std::size_t j = i;
                while (j < n && t[j] != sep && t[j] != '\r' && t[j] != '\n') ++j;
                f.text = t.substr(i, j - i);
                i = j;
            }
            empty = empty && f.text.empty() && !(f.ownText && !f.unquoted.empty());
            if (i < n && t[i] == sep) {
                ++i;
                continue;
            }
            if (i < n && t[i] == '\r') {
                ++i;
                if (i < n && t[i] == '\n') ++i;
                ++csv.line;
            } else if (i < n && t[i] == '\n') {
                ++i;
                ++csv.line;
            }
            break;
        }
        if (!empty) {
            // The texts that had "" in them, once the row's fields stay put.
            for (std::size_t k = 0; k < rec.count; ++k)
                if (rec.fields[k].ownText) rec.fields[k].text = rec.fields[k].unquoted;
            csv.pos = i;
            return true;
        }
    }
    csv.pos = i;
    message.clear();
    return false;
}

// Offset of the first byte that does not start or continue a well-formed
// UTF-8 character (no overlong forms, surrogates or values past U+10FFFF);
// npos when there is none.
std::size_t firstBadUtf8(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, least = 0x10000;
        } else {
            return i;
        }
        if (i + len > n) return i;
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

std::size_t firstBadCp932(std::string_view s) {
    TextConversion t = sjisToUtf8(s);
    return t.ok ? std::string_view::npos : t.firstBad;
}

// The place of the byte at `offset`: the row and field that hold it.
std::string placeOf(const CsvText& csv, std::size_t offset) {
    CsvText scan = csv;
    scan.pos = 0;
    scan.line = 1;
    Record rec;
    std::string ignored;
    std::string place = csv.name + ": ";
    while (nextRecord(scan, rec, ignored)) {
        if (rec[0].start > offset) break;
        for (std::size_t k = 0; k < rec.size() && rec[k].start <= offset; ++k) place = at(csv.name, rec[k]);
    }
    return place;
}

bool badEncoding(const CsvText& csv, std::size_t offset, const char* what, std::string& message) {
    message = placeOf(csv, offset) + what;
    return false;
}

bool chooseEncoding(CsvText& csv, CsvEncoding wanted, bool hadBom, std::string& message) {
    if (wanted == CsvEncoding::Utf8 || (wanted == CsvEncoding::Detect && hadBom)) {
        std::size_t bad = firstBadUtf8(csv.bytes);
        if (bad != std::string_view::npos) return badEncoding(csv, bad, "bytes that are not UTF-8", message);
        csv.encoding = CsvEncoding::Utf8;
        return true;
    }
    if (wanted == CsvEncoding::Cp932) {
        std::size_t bad = firstBadCp932(csv.bytes);
        if (bad != std::string_view::npos) return badEncoding(csv, bad, "bytes that are not Shift-JIS", message);
        csv.encoding = CsvEncoding::Cp932;
        return true;
    }
    std::size_t badUtf8 = firstBadUtf8(csv.bytes);
    if (badUtf8 == std::string_view::npos) {
        csv.encoding = CsvEncoding::Utf8;
        return true;
    }
    std::size_t badCp932 = firstBadCp932(csv.bytes);
    if (badCp932 == std::string_view::npos) {
        csv.encoding = CsvEncoding::Cp932;
        return true;
    }
    // Neither: the place where the more likely one (the one that read
    // further) breaks.
    return badEncoding(csv, std::max(badUtf8, badCp932), "bytes that are neither UTF-8 nor Shift-JIS", message);
}

// A stored text as the file's encoding writes it (header cells compared
// as they were exported).
std::string inFileEncoding(const CsvText& csv, const std::string& sjisText) {
    return csv.encoding == CsvEncoding::Utf8 ? utf8Of(sjisText) : sjisText;
}

// A cell's text for a message, in Shift-JIS and not too long.
// A control byte (a NUL, a tab, an escape) in a message: "\x00", never the
// byte itself, which would cut the line or act on the terminal.
void appendEscapedControl(std::string& out, unsigned char b) {
    const char* digits = "0123456789ABCDEF";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 0xF];
}

std::string shownCell(const CsvText& csv, std::string_view cell) {
    std::string s = csv.encoding == CsvEncoding::Utf8 ? utf8ToSjis(cell).text : std::string(cell);
    const bool cut = s.size() > kShownCell;
    if (cut) s = std::string(sjisPrefix(s, kShownCell));
    std::string shown = "\"";
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) appendEscapedControl(shown, b);
        else shown += c;
    }
    return shown + (cut ? "...\"" : "\"");
}

// The code point of the UTF-8 character at `offset`, as "U+30A2".
std::string codePointAt(std::string_view s, std::size_t offset) {
    auto b = static_cast<unsigned char>(s[offset]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len && offset + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[offset + k]) & 0x3F);
    const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (std::uint32_t v = cp; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), digits[v & 0xF]);
    return "U+" + hex;
}

// ---------------------------------------------------------------------------
// Reading: cells.

// The rows of one table: the header's columns checked, then every row.
struct TableShape {
    int columns = 0;
    int capacity = 0;
    std::string rowWord;      // "stations", "points"
    std::string columnsWhat;  // "the 16 items", "the 2 columns of a ground line"
};

bool checkRowWidth(const CsvText& csv, const Record& r, const TableShape& shape, std::string& message) {
    const int have = static_cast<int>(r.size());
    for (int k = shape.columns; k < have; ++k) {
        if (!trimBlanks(r[static_cast<std::size_t>(k)].text).empty()) {
            message = at(csv.name, r[static_cast<std::size_t>(k)]) + "more columns than " + shape.columnsWhat;
            return false;
        }
    }
    if (have < shape.columns) {
        message = at(csv.name, r.line) + wholeNumber(have) + (have == 1 ? " column" : " columns") + ", " +
                  shape.columnsWhat + " need " + wholeNumber(shape.columns);
        return false;
    }
    return true;
}

bool checkRowCount(const CsvText& csv, const Record& r, int rows, const TableShape& shape, std::string& message) {
    if (rows <= shape.capacity) return true;
    message = at(csv.name, r.line) + "more than " + wholeNumber(shape.capacity) + " " + shape.rowWord +
              " (the table holds " + wholeNumber(shape.capacity) + ")";
    return false;
}

// Powers of ten exact in a float.
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Most cells in one pass: an optional "-", digits and at most one point,
// with a digit value and a power of ten both exact in a float, so that one
// division gives the nearest float. False for anything else.
bool quickNumber(std::string_view s, float& value) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    std::uint32_t m = 0;
    int significant = 0, decimals = 0;
    bool point = false, anyDigit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        anyDigit = true;
        if (point) ++decimals;
        if (m == 0 && c == '0') continue;  // leading zeros add nothing
        if (++significant > 7) return false;  // below 2^24 for certain
        m = m * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (!anyDigit || decimals > 10) return false;
    const float v = static_cast<float>(m) / kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

// A number as a spreadsheet writes it: an optional sign, digits with at
// most one point, an optional exponent. The float nearest to it.
enum class NumberRead { Ok, NotANumber, OutOfRange };
NumberRead readNumber(std::string_view s, float& value) {
    if (quickNumber(s, value)) return NumberRead::Ok;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return NumberRead::NotANumber;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return NumberRead::NotANumber;
    float v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return NumberRead::NotANumber;
    if (!std::isfinite(v)) return NumberRead::OutOfRange;
    value = v;
    return NumberRead::Ok;
}

// What a numeric cell names in a message.
struct CellName {
    const char* what;  // "item", "the distance", "the height"
    int item = 0;
    std::string text() const { return item > 0 ? std::string(what) + " " + wholeNumber(item) : std::string(what); }
};

// A numeric cell: the value as the data file will hold it. A value equal
// to the one stored before (`old`, null for a new row) is kept as it is
// and `same` is set; any other is rounded to its field, as a reload of the
// saved file gives it, and `written` holds the field's bytes.
bool numericCell(const CsvText& csv, const Field& f, const PreparedPattern& pattern, const CellName& name,
                 const float* old, float& value, bool& same, std::string& written, std::string& message) {
    std::string_view s = trimNumber(f.text);
    if (s.empty()) {
        message = at(csv.name, f) + "empty; " + name.text() + " takes a number (-99 marks a missing value)";
        return false;
    }
    float v = 0;
    NumberRead r = readNumber(s, v);
    if (r == NumberRead::NotANumber) {
        message = at(csv.name, f) + shownCell(csv, f.text) + " is not a number";
        return false;
    }
    if (r == NumberRead::OutOfRange) {
        message = at(csv.name, f) + shownCell(csv, f.text) + " is out of range";
        return false;
    }
    same = old && *old == v;
    if (same) {
        value = *old;
        return true;
    }
    written.clear();
    appendPrepared(written, pattern, v);
    // What a reload of the written field gives: the same value when the
    // cell holds just the digits written.
    std::string_view back = trimBlanks(written);
    if (!back.empty() && back.front() == '%') back.remove_prefix(1);
    if (back == s) {
        value = v;
        return true;
    }
    float reloaded = v;
    auto rr = std::from_chars(back.data(), back.data() + back.size(), reloaded, std::chars_format::fixed);
    value = rr.ec == std::errc() && rr.ptr == back.data() + back.size() ? reloaded : v;
    return true;
}

// Whether a new value is written other than the old one.
bool writtenDiffers(const PreparedPattern& pattern, float old, const std::string& written, std::string& scratch) {
    scratch.clear();
    appendPrepared(scratch, pattern, old);
    return scratch != written;
}

// A text cell of item i: the text padded to its field as the data file
// holds it. `old` is the stored text of the same cell before (null for a
// new row): a UTF-8 cell that reads exactly as the old text is shown keeps
// the old bytes (Shift-JIS has characters with two codes).
bool textCell(const CsvText& csv, const Field& f, const PreparedPattern& pattern, int item, const std::string* old,
              std::string& written, std::string& message) {
    std::string_view raw = f.text;
    // The export's mark (a table written before it had none).
    if (!raw.empty() && raw.front() == kTextMark) raw.remove_prefix(1);
    if (raw.find('"') != std::string_view::npos) {
        message = at(csv.name, f) + "a double quote cannot be stored in a text";
        return false;
    }
    for (char c : raw) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            message = at(csv.name, f) + "a control character (";
            appendEscapedControl(message, b);
            message += ") cannot be stored in a text";
            return false;
        }
    }
    std::string_view cell = trimRight(raw);
    std::string text;
    bool kept = false;
    if (old) {
        std::string stored = writtenText(pattern, *old);
        bool ok = true;
        kept = isAscii(stored) ? cell == stored : cell == exportedText(csv.encoding, stored, ok);
        if (kept) text = std::move(stored);
    }
    if (kept) {
        // the stored bytes
    } else if (csv.encoding == CsvEncoding::Utf8 && !isAscii(cell)) {
        TextConversion t = utf8ToSjis(cell);
        if (!t.ok) {
            message = at(csv.name, f) + "the character " + codePointAt(cell, t.firstBad) + " has no Shift-JIS form";
            return false;
        }
        text = std::move(t.text);
    } else {
        text.assign(cell);
    }
    written.clear();
    appendPrepared(written, pattern, text);
    if (trimRight(written) != text) {
        message = at(csv.name, f) + "the text is " + wholeNumber(static_cast<long>(text.size())) + " bytes, item " +
                  wholeNumber(item) + " holds " + wholeNumber(static_cast<long>(pattern.width));
        return false;
    }
    return true;
}

// The header of the station table: item i in column i, by its number and,
// when given, the first caption line of its band.
bool checkStationHeader(const CsvText& csv, const Record& h, const ProfileProject& p, const TableShape& shape,
                        std::string& message) {
    if (static_cast<int>(h.size()) < shape.columns) {
        message = at(csv.name, h.line) + "the header has " + wholeNumber(static_cast<long>(h.size())) +
                  (h.size() == 1 ? " column" : " columns") + ", the project has " + wholeNumber(shape.columns) +
                  " items";
        return false;
    }
    if (!checkRowWidth(csv, h, shape, message)) return false;
    for (int i = 1; i <= shape.columns; ++i) {
        const Field& f = h[static_cast<std::size_t>(i - 1)];
        std::string_view cell = trimBlanks(f.text);
        std::size_t digits = 0;
        while (digits < cell.size() && cell[digits] >= '0' && cell[digits] <= '9') ++digits;
        std::string_view rest = trimBlanks(cell.substr(digits));
        bool ok = digits > 0 && cell.substr(0, digits) == wholeNumber(i) &&
                  (rest.empty() || rest == inFileEncoding(csv, captionOf(p, i)));
        if (!ok) {
            message = at(csv.name, f) + "the header " + shownCell(csv, f.text) + " does not match item " +
                      wholeNumber(i) + " (\"" + headerOf(p, i) + "\")";
            return false;
        }
    }
    return true;
}

bool checkGroundHeader(const CsvText& csv, const Record& h, const TableShape& shape, std::string& message) {
    const std::string expected = groundDistanceHeader() + "," + groundHeightHeader();
    if (static_cast<int>(h.size()) < shape.columns) {
        message = at(csv.name, h.line) + "the header has 1 column, a ground line has 2 (\"" + expected + "\")";
        return false;
    }
    if (!checkRowWidth(csv, h, shape, message)) return false;
    const std::string names[2] = {groundDistanceHeader(), groundHeightHeader()};
    for (int k = 0; k < 2; ++k) {
        const Field& f = h[static_cast<std::size_t>(k)];
        if (trimBlanks(f.text) != inFileEncoding(csv, names[k])) {
            message = at(csv.name, f) + "the header " + shownCell(csv, f.text) + " does not match \"" + expected + "\"";
            return false;
        }
    }
    return true;
}

bool readHeader(CsvText& csv, Record& header, std::string& message) {
    if (nextRecord(csv, header, message)) return true;
    if (message.empty()) message = csv.name + ": no header line (the file is empty)";
    return false;
}

// One table read and checked, held apart from the project until every
// table of the import is: its rows in the form the project stores them.
struct StagedTable {
    int groundLine = 0;
    int rows = 0;
    std::vector<std::string> texts;  // station table: the text items of row 1, then of row 2, ...
    std::vector<float> numbers;      // station table: the numeric items, row by row; a ground line: distance, height, ...
};

bool readStationTable(StagedTable& staged, const ProfileProject& before, CsvText& csv, CsvTableChange& change,
                      std::string& message) {
    TableShape shape;
    shape.columns = itemCountOf(before);
    shape.capacity = kMaxStations;
    shape.rowWord = "stations";
    shape.columnsWhat = "the " + wholeNumber(shape.columns) + " items";
    Record r;
    if (!readHeader(csv, r, message) || !checkStationHeader(csv, r, before, shape, message)) return false;

    const int items = shape.columns;
    const int oldRows = stationCountOf(before);
    std::vector<PreparedPattern> patterns;
    for (int i = 1; i <= items; ++i) patterns.push_back(preparePattern(before.itemFormat(i)));

    // A station is named by its first text item.
    int nameItem = 0;
    for (int i = 1; i <= items && nameItem == 0; ++i)
        if (before.itemKind(i) == 0) nameItem = i;
    auto oldName = [&](int s) {
        return nameItem == 0 ? std::string() : std::string(trimBlanks(before.textValues(before.itemRow(nameItem), s)));
    };

    int rows = 0;
    std::string written, oldWritten, newName;
    while (nextRecord(csv, r, message)) {
        const int s = ++rows;
        if (!checkRowCount(csv, r, rows, shape, message) || !checkRowWidth(csv, r, shape, message)) return false;
        bool differs = false;
        const std::size_t firstCell = change.cells.size();
        auto cellChanged = [&](int i) {
            change.cells.push_back({s, {}, i, std::string(trimBlanks(oldWritten)), std::string(trimBlanks(written))});
        };
        for (int i = 1; i <= items; ++i) {
            const Field& f = r[static_cast<std::size_t>(i - 1)];
            const PreparedPattern& pattern = patterns[static_cast<std::size_t>(i - 1)];
            const int row = before.itemRow(i);
            if (before.itemKind(i) == 0) {
                const std::string* old = s <= oldRows ? &before.textValues(row, s) : nullptr;
                if (!textCell(csv, f, pattern, i, old, written, message)) return false;
                if (old && *old != written) {
                    oldWritten.clear();
                    appendPrepared(oldWritten, pattern, *old);
                    if (oldWritten != written) {
                        differs = true;
                        cellChanged(i);
                    }
                }
                if (i == nameItem) newName = trimBlanks(written);
                (void)before.textValues(row, s);  // the cell exists (checked here, not when applied)
                staged.texts.push_back(written);
            } else {
                float v = 0;
                bool same = false;
                const float* old = s <= oldRows ? &before.numericValues(row, s) : nullptr;
                if (!numericCell(csv, f, pattern, {"item", i}, old, v, same, written, message)) return false;
                if (old && !same && writtenDiffers(pattern, *old, written, oldWritten)) {
                    differs = true;
                    cellChanged(i);
                }
                (void)before.numericValues(row, s);
                staged.numbers.push_back(v);
            }
        }
        change.changed += differs;
        const std::string name = s <= oldRows ? oldName(s) : newName;
        for (std::size_t k = firstCell; k < change.cells.size(); ++k) change.cells[k].station = name;
        if (s > oldRows) change.cells.push_back({s, newName, 0, {}, {}});
    }
    if (!message.empty()) return false;
    for (int s = rows + 1; s <= oldRows; ++s) change.cells.push_back({s, oldName(s), 0, {}, {}});
    staged.rows = rows;
    change.rowsBefore = oldRows;
    change.rowsAfter = rows;
    change.added = std::max(rows - oldRows, 0);
    change.removed = std::max(oldRows - rows, 0);
    return true;
}

bool readGroundLine(StagedTable& staged, const ProfileProject& before, int g, CsvText& csv, CsvTableChange& change,
                    std::string& message) {
    TableShape shape;
    shape.columns = 2;
    shape.capacity = kMaxGroundPoints;
    shape.rowWord = "points";
    shape.columnsWhat = "the 2 columns of a ground line";
    Record r;
    if (!readHeader(csv, r, message) || !checkGroundHeader(csv, r, shape, message)) return false;

    const PreparedPattern pattern = preparePattern(kGroundPattern);
    const int oldRows = groundPointCountOf(before, g);
    int rows = 0;
    std::string written, oldWritten;
    while (nextRecord(csv, r, message)) {
        const int j = ++rows;
        if (!checkRowCount(csv, r, rows, shape, message) || !checkRowWidth(csv, r, shape, message)) return false;
        float distance = 0, height = 0;
        bool sameDistance = false, sameHeight = false;
        const float* oldDistance = j <= oldRows ? &before.groundDistance(g, j) : nullptr;
        const float* oldHeight = j <= oldRows ? &before.groundHeight(g, j) : nullptr;
        if (!numericCell(csv, r[0], pattern, {"the distance"}, oldDistance, distance, sameDistance, written, message))
            return false;
        auto cellChanged = [&](int column) {
            change.cells.push_back({j, {}, column, std::string(trimBlanks(oldWritten)), std::string(trimBlanks(written))});
        };
        bool differs = oldDistance && !sameDistance && writtenDiffers(pattern, *oldDistance, written, oldWritten);
        if (differs) cellChanged(1);
        if (!numericCell(csv, r[1], pattern, {"the height"}, oldHeight, height, sameHeight, written, message))
            return false;
        if (oldHeight && !sameHeight && writtenDiffers(pattern, *oldHeight, written, oldWritten)) {
            differs = true;
            cellChanged(2);
        }
        change.changed += differs;
        if (j > oldRows) change.cells.push_back({j, {}, 0, {}, {}});
        (void)before.groundDistance(g, j);
        (void)before.groundHeight(g, j);
        staged.numbers.push_back(distance);
        staged.numbers.push_back(height);
    }
    if (!message.empty()) return false;
    for (int j = rows + 1; j <= oldRows; ++j) change.cells.push_back({j, {}, 0, {}, {}});
    staged.rows = rows;
    change.rowsBefore = oldRows;
    change.rowsAfter = rows;
    change.added = std::max(rows - oldRows, 0);
    change.removed = std::max(oldRows - rows, 0);
    return true;
}

// The file's text after its byte-order mark, its separator and encoding.
bool openCsvText(const CsvInput& input, const CsvReadOptions& options, int expectedColumns, CsvText& csv,
                 std::string& message) {
    csv.name = input.name;
    std::string_view bytes = input.bytes;
    // What some spreadsheets call Unicode text.
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        message = csv.name + ": the file is UTF-16; save it as CSV in UTF-8 or Shift-JIS";
        return false;
    }
    bool hadBom = false;
    if (options.encoding != CsvEncoding::Cp932 && bytes.substr(0, kBom.size()) == kBom) {
        bytes.remove_prefix(kBom.size());
        hadBom = true;
    }
    csv.bytes = bytes;
    if (options.separator != 0) {
        csv.separator = options.separator;
    } else if (!detectSeparator(bytes, expectedColumns, csv.separator)) {
        message = at(csv.name, 1) + "cannot tell the separator (comma, semicolon or tab): give --separator";
        return false;
    }
    return chooseEncoding(csv, options.encoding, hadBom, message);
}

}  // namespace

std::string stationTableCsvName(std::string_view base) { return std::string(base) + ".csv"; }

std::string groundLineCsvName(std::string_view base, int groundLine) {
    return std::string(base) + groundLineExtension(groundLine) + ".csv";
}

int groundLineOfCsvName(std::string_view fileName) {
    // "....JGn.csv": eight characters at the end.
    if (fileName.size() < 8) return 0;
    std::string_view tail = fileName.substr(fileName.size() - 8);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string t;
    for (char c : tail) t += lower(c);
    if (t.compare(0, 3, ".jg") != 0 || t.compare(4, 4, ".csv") != 0) return 0;
    char d = t[3];
    if (d >= '1' && d <= '9') return d - '0';
    if (d >= 'a' && d <= 'e') return d - 'a' + 10;
    return 0;
}

bool exportCsvTables(const ProfileProject& project, std::string_view base, CsvEncoding encoding,
                     std::vector<CsvFile>& files, std::vector<std::string>& warnings, std::string& message) {
    files.clear();
    warnings.clear();
    message.clear();
    if (encoding == CsvEncoding::Detect) {
        message = "no encoding chosen for writing";
        return false;
    }
    try {
        const std::string stationName = stationTableCsvName(base);
        files.push_back({stationName, encoded(encoding, stationName, warnings, [&](const TextSink& sink) {
                             return stationTableCsv(project, sink);
                         })});
        const int groundLines = groundLineCountOf(project);
        for (int g = 1; g <= groundLines; ++g) {
            const std::string name = groundLineCsvName(base, g);
            files.push_back({name, encoded(encoding, name, warnings, [&](const TextSink& sink) {
                                 return groundLineCsv(project, g, sink);
                             })});
        }
        return true;
    } catch (const std::exception& e) {
        message = std::string(base) + ": cannot write the tables (" + e.what() + ")";
        return false;
    }
}

namespace {

// Puts a table that was read into the project. Every index was checked
// while it was read, and the texts are moved: nothing here can fail.
void applyTable(ProfileProject& project, StagedTable& staged) {
    const int g = staged.groundLine;
    std::size_t text = 0, number = 0;
    if (g == 0) {
        const int items = itemCountOf(project);
        for (int s = 1; s <= staged.rows; ++s) {
            for (int i = 1; i <= items; ++i) {
                const int row = project.itemRow(i);
                if (project.itemKind(i) == 0) {
                    project.textValues(row, s) = std::move(staged.texts[text++]);
                } else {
                    project.numericValues(row, s) = staged.numbers[number++];
                }
            }
        }
        project.penCountPairs(2) = static_cast<std::int16_t>(staged.rows);
    } else {
        for (int j = 1; j <= staged.rows; ++j) {
            project.groundDistance(g, j) = staged.numbers[number++];
            project.groundHeight(g, j) = staged.numbers[number++];
        }
        project.penCountPairs(2 * g + 2) = static_cast<std::int16_t>(staged.rows);
    }
}

// Every table is read and checked against the project as it is, and held
// apart; only when all of them are good do they go into the project, in
// the order given (a table given twice: the later one stands). A refusal
// leaves the project untouched without a copy of the whole of it.
bool importInto(ProfileProject& project, const std::vector<CsvInput>& inputs, const CsvReadOptions& options,
                std::vector<CsvTableChange>& changes, std::string& message) {
    try {
        std::vector<StagedTable> staged;
        staged.reserve(inputs.size());
        for (const CsvInput& input : inputs) {
            const int g = input.groundLine;
            if (g < 0 || g > groundLineCountOf(project)) {
                message = input.name + ": the project has no ground line " + wholeNumber(g) + " (it has " +
                          wholeNumber(groundLineCountOf(project)) + ")";
                return false;
            }
            CsvText csv;
            if (!openCsvText(input, options, g == 0 ? itemCountOf(project) : 2, csv, message)) return false;
            CsvTableChange change;
            change.name = input.name;
            change.groundLine = g;
            StagedTable& table = staged.emplace_back();
            table.groundLine = g;
            bool ok = g == 0 ? readStationTable(table, project, csv, change, message)
                             : readGroundLine(table, project, g, csv, change, message);
            if (!ok) return false;
            changes.push_back(change);
        }
        for (StagedTable& table : staged) applyTable(project, table);
        return true;
    } catch (const std::exception& e) {
        message = (inputs.empty() ? std::string() : inputs.front().name) + ": cannot read the tables (" + e.what() + ")";
        return false;
    }
}

}  // namespace

bool importCsvTables(ProfileProject& project, const std::vector<CsvInput>& inputs, const CsvReadOptions& options,
                     std::vector<CsvTableChange>& changes, std::string& message) {
    changes.clear();
    message.clear();
    if (importInto(project, inputs, options, changes, message)) return true;
    changes.clear();
    return false;
}

}  // namespace tavik
