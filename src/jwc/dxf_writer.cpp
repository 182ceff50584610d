/*
 * Reads HP-GL into lists of strokes, arcs and labels and writes them as an ASCII DXF drawing in
 * millimetres. readHpglDrawing runs one pass per kind and fills in the pattern lengths at the end,
 * when the diagonal is known. buildDxf then writes tables, blocks, entities and objects into one
 * DxfWriter and the header into a second one, because the header needs the first handle the body
 * left free. Objects that refer to each other have fixed handles below 0x20; the others draw
 * theirs from the writer's counter.
 */
#include "jwc/dxf_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "console/format_patterns.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Plotter units per centimetre of paper: the "SI" sizes are centimetres.
constexpr double kPlotterUnitsPerCm = 400.0;
// A label without any "SI" before it: the plot output's own character size.
constexpr double kDefaultLabelHeightCm = 0.25;
// "LT" without a pattern length: 4 % of the P1-P2 diagonal, as on a plotter.
constexpr double kDefaultPatternPercent = 4.0;

// The result also serves as DXF colour number and layer name, so it must stay in 1..255. The
// negated test sends NaN to 1 along with 0 and negative pens; each changed value is counted.
int penNumber(float pen, long& clamped) {
    double p = std::nearbyint(static_cast<double>(pen));
    if (!(p >= 1)) {
        ++clamped;
        return 1;
    }
    if (p > 255) {
        ++clamped;
        return 255;
    }
    return static_cast<int>(p);
}

double degrees(double radians) { return radians * 180.0 / kPi; }

// An angle taken into 0 <= a < 360.
double normalisedDegrees(double a) {
    // fmod keeps the sign of its argument, so -90 stays -90 and needs the added turn to become
    // 270. A tiny negative angle can round up to exactly 360, which the last test takes back to 0.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// The frame of the first complete "IW": P2 - P1, with P1 at the origin.
bool readFrame(const HpglInstructions& file, HpglBox& frame) {
    for (const HpglToken& t : file.tokens) {
        // `commands` is a set of bits, so a token is tested for the IW bit and not for equality.
        if ((t.commands & kHpglIW) == 0) continue;
        std::string_view token = file.bytes.substr(t.offset, t.length);
        HpglNumber p[4];
        // All four parameters must be valid. An incomplete "IW" is passed over and the search goes
        // on with the next token.
        bool valid = true;
        for (int n = 0; n < 4; ++n) {
            p[n] = readParameter(token, n + 1);
            valid = valid && p[n].valid;
        }
        if (!valid) continue;
        frame = HpglBox{};
        frame.add(0, 0);
        // For corners 100,200 and 8100,5700 the frame runs from 0,0 to 8000,5500. Subtracting as
        // double keeps the rounding to the single conversion in add.
        frame.add(static_cast<double>(p[2].value) - p[0].value, static_cast<double>(p[3].value) - p[1].value);
        return true;
    }
    return false;
}

}  // namespace

// Rounds and drops the sign before comparing, so -5 and 5 both give a chain line. A value that
// matches neither test, NaN included, is dashed.
HpglLineStyle lineStyleOf(float lineType) {
    double n = std::fabs(std::nearbyint(static_cast<double>(lineType)));
    if (n == 1) return HpglLineStyle::Solid;
    if (n >= 4 && n <= 6) return HpglLineStyle::Chain;
    return HpglLineStyle::Dashed;
}

// `pos` must be at the first byte of a character; in the middle of a double-byte one the trail
// byte would be measured as a character of its own.
double labelCellWidth(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (sjisCharLength(text, pos) == 2) return 1.5;
    if (text[pos] == ',' || text[pos] == '.') return 0.5;
    return 0.75;
}

// Keeps low <= high once a point is in. NaN and infinite coordinates are left out, as they would
// make every size derived from the box useless.
void HpglBox::add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    auto fx = static_cast<float>(x);
    auto fy = static_cast<float>(y);
    if (empty) {
        low = {fx, fy};
        high = {fx, fy};
        empty = false;
        return;
    }
    low.x = std::min(low.x, fx);
    low.y = std::min(low.y, fy);
    high.x = std::max(high.x, fx);
    high.y = std::max(high.y, fy);
}

// An empty box adds nothing; its corners are placeholders and not drawn points.
void HpglBox::add(const HpglBox& other) {
    if (other.empty) return;
    add(other.low.x, other.low.y);
    add(other.high.x, other.high.y);
}

// Collects all entities in three passes over the same split instructions. Extents grow along the
// way, and only after the text pass can the percentages become lengths.
HpglDrawing readHpglDrawing(std::string_view hpgl) {
    HpglDrawing d;
    const HpglInstructions file = splitHpgl(hpgl);
    d.haveFrame = readFrame(file, d.frame);
    // Pattern lengths are kept as percentages until the diagonal is known.
    std::vector<double> strokePercent;
    // Parallel to d.arcs, as strokePercent is to d.strokes: entry i belongs to entity i. Each push
    // to one list needs a push to the other.
    std::vector<double> arcPercent;
    auto percentOf = [](float length) { return length > 0 ? static_cast<double>(length) : kDefaultPatternPercent; };

    HpglEvent e;
    HpglReader lines = startHpglPass(file, HpglPass::Line, true);
    while (nextHpglEvent(lines, e)) {
        if (e.kind != HpglEventKind::Line) continue;
        HpglStroke s;
        s.from = e.from;
        s.to = e.to;
        s.pen = penNumber(e.pen, d.clampedPens);
        s.style = lineStyleOf(e.lineType);
        d.strokes.push_back(s);
        strokePercent.push_back(percentOf(e.lineTypeLength));
        d.extents.add(s.from.x, s.from.y);
        d.extents.add(s.to.x, s.to.y);
    }

    HpglReader arcs = startHpglPass(file, HpglPass::Arc, true);
    while (nextHpglEvent(arcs, e)) {
        // Starts from the defaults for every event, so a circle keeps start 0 and sweep 360
        // without setting them.
        HpglArc a;
        if (e.kind == HpglEventKind::Circle) {
            a.centre = e.to;
            a.radius = std::fabs(static_cast<double>(e.radius));
            a.circle = true;
        } else if (e.kind == HpglEventKind::Arc) {
            // From the current point about the centre; a negative sweep
            // turns clockwise, which is the same arc run the other way.
            double dx = static_cast<double>(e.from.x) - e.to.x;
            double dy = static_cast<double>(e.from.y) - e.to.y;
            double sweep = e.sweep;
            a.centre = e.to;
            a.radius = std::sqrt(dx * dx + dy * dy);
            // An arc without sweep is dropped before its pen is looked at, so it affects neither
            // the clamp count nor the extents.
            if (sweep == 0) continue;
            if (std::fabs(sweep) >= 360) {
                a.circle = true;
            } else {
                double start = degrees(std::atan2(dy, dx));
                // Start 30 with sweep -90 becomes start -60, normalised to 300, with sweep 90. DXF
                // arcs run counter-clockwise, so the sweep has to be positive.
                if (sweep < 0) {
                    start += sweep;
                    sweep = -sweep;
                }
                a.startDegrees = normalisedDegrees(start);
                a.sweepDegrees = sweep;
            }
        } else {
            continue;
        }
        // Written as a negation so that a NaN radius is dropped too.
        if (!(a.radius > 0) || !std::isfinite(a.radius)) continue;  // draws nothing
        a.pen = penNumber(e.pen, d.clampedPens);
        a.style = lineStyleOf(e.lineType);
        d.arcs.push_back(a);
        arcPercent.push_back(percentOf(e.lineTypeLength));
        // The box of the full circle is used for arcs as well, which may overstate their extents.
        d.extents.add(a.centre.x - a.radius, a.centre.y - a.radius);
        d.extents.add(a.centre.x + a.radius, a.centre.y + a.radius);
    }

    HpglReader texts = startHpglPass(file, HpglPass::Text, true);
    while (nextHpglEvent(texts, e)) {
        if (e.kind != HpglEventKind::Label) continue;
        // The last "SI" before the label's end belongs to its last character:
        // a double-byte one is as wide as the label height, a single-byte one
        // as high.
        double heightCm = e.charSet == 2 ? e.width : e.height;
        // Zero, negative and non-finite sizes all fall back to the default, so the height in the
        // TEXT entity is always positive.
        if (!(heightCm > 0) || !std::isfinite(heightCm)) heightCm = kDefaultLabelHeightCm;
        HpglLabel l;
        l.position = e.from;
        l.height = heightCm * kPlotterUnitsPerCm;
        // "DI" 0,0 is no direction: the plotter keeps its default, along +x.
        double angle = (e.run == 0 && e.rise == 0) ? 0.0 : std::atan2(static_cast<double>(e.rise), e.run);
        l.angleDegrees = degrees(angle);
        // Steps by whole characters and sums their cells. At a height of 100 units, one
        // double-byte character and a comma give 150 + 50 = 200 units.
        for (std::size_t i = 0; i < e.text.size(); i += sjisCharLength(e.text, i))
            l.length += labelCellWidth(e.text, i) * l.height;
        double ux = std::cos(angle);
        double uy = std::sin(angle);
        // The pen stands after the last character: a label without a move
        // of its own goes on from there.
        texts.state.current = {static_cast<float>(l.position.x + l.length * ux),
                               static_cast<float>(l.position.y + l.length * uy)};
        if (e.text.empty()) continue;
        l.text = std::string(e.text);
        l.pen = penNumber(e.pen, d.clampedPens);
        // A double-byte character stands 1.12 heights high.
        double vx = -uy * l.height * 1.12;
        double vy = ux * l.height * 1.12;
        d.extents.add(l.position.x, l.position.y);
        d.extents.add(l.position.x + vx, l.position.y + vy);
        // The reader's current point still is the label's end here, as no further event has been
        // fetched.
        d.extents.add(texts.state.current.x, texts.state.current.y);
        d.extents.add(texts.state.current.x + vx, texts.state.current.y + vy);
        d.labels.push_back(std::move(l));
    }

    // The frame wins over the extents, so with a frame the pattern lengths do not depend on what
    // is drawn inside it.
    HpglBox reference = d.haveFrame ? d.frame : d.extents;
    double diagonal = 0;
    if (!reference.empty)
        diagonal = std::hypot(static_cast<double>(reference.high.x) - reference.low.x,
                              static_cast<double>(reference.high.y) - reference.low.y);
    if (!(diagonal > 0)) diagonal = kPlotterUnitsPerMm * 100;  // nothing to measure: 10 cm
    // With 4 percent and a diagonal of 5000 units the period is 200 units, or 5 mm on paper.
    for (std::size_t i = 0; i < d.strokes.size(); ++i) d.strokes[i].patternLength = strokePercent[i] / 100 * diagonal;
    for (std::size_t i = 0; i < d.arcs.size(); ++i) d.arcs[i].patternLength = arcPercent[i] / 100 * diagonal;
    return d;
}

// ---------------------------------------------------------------------------
// DXF

namespace {

// Group values as DXF wants them.
std::string realText(double v) {
    // The pattern gives four decimals and pads on the left, and the padding is cut off before use.
    std::string s = formatWithPattern("###############.####", {v});
    s = s.substr(s.find_first_not_of(' '));
    // Trailing zeros go, one decimal stays: 12.025, 0.0.
    std::size_t last = s.find_last_not_of('0');
    // The search for a digit other than 0 stops at the decimal point at the latest, so zeros of
    // the whole part are kept: 100.0000 becomes 100.0. Moving one place on keeps the first
    // decimal.
    if (s[last] == '.') ++last;
    return s.substr(0, last + 1);
}

std::string integerText(long v) {
    // The value passes through a double, which holds whole numbers exactly up to 2^53, far above
    // the counts and codes written here.
    std::string s = formatWithPattern("####################", {static_cast<double>(v)});
    return s.substr(s.find_first_not_of(' '));
}

// Upper-case hexadecimal without leading zeros, built from the last digit forward: 0x2F gives
// "2F". The loop runs at least once, so 0 gives "0", the owner written for tables and the root
// dictionary.
std::string handleText(unsigned long h) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), digits[h & 0xFu]);
        h >>= 4;
    } while (h != 0);
    return s;
}

// A TEXT value: every character valid Shift-JIS ("?" for one that is not),
// control characters as blanks, and the two characters DXF readers take as
// codes written as their escapes ("%%" starts a special character, "^" a
// control character).
std::string textValue(std::string_view text) {
    // A lone percent sign is harmless and stays. Once "%%" occurs, every percent sign in the text
    // is escaped: "50%" is unchanged, while "5%%" becomes "5" and six percent signs. Shift-JIS
    // trail bytes start at 0x40, so this byte search cannot match inside a double-byte character.
    bool percentCodes = text.find("%%") != std::string_view::npos;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sjisCharLength(text, i);
        std::string_view ch = text.substr(i, n);
        i += n;
        auto b = static_cast<unsigned char>(ch[0]);
        if (n == 1 && (b < 0x20 || b == 0x7F)) {
            out += ' ';
        } else if (n == 1 && b == '%' && percentCodes) {
            out += "%%%";
        } else if (n == 1 && b == '^') {
            // The test for n == 1 matters, because 0x5E also occurs as the trail byte of
            // double-byte characters.
            out += "^ ";
        } else if (n == 1 && b < 0x80) {
            out += ch;
        } else {
            // The conversion is only a check. The original Shift-JIS bytes are written, in keeping
            // with the code page ANSI_932 named in the header.
            TextConversion t = sjisToUtf8(ch);
            out += t.ok ? std::string(ch) : std::string("?");
        }
    }
    return out;
}

// Used for the layer table and for the entities alike, so an entity's layer has the same spelling
// as its table record: pen 3 is on "PEN3".
std::string layerName(int pen) { return "PEN" + integerText(pen); }

// Collects DXF output as pairs of a group code line and a value line. It does not check order or
// nesting; the callers have to write the groups in the order the format wants.
struct DxfWriter {
    std::string out;
    unsigned long nextHandle = 0x20;  // the fixed objects take the handles below

    void group(int code, std::string_view value) {
        // The code is right-aligned in three places, so codes must not exceed 999.
        out += formatWithPattern("###", {code});
        out += "\r\n";
        out += value;
        out += "\r\n";
    }
    void real(int code, double v) { group(code, realText(v)); }
    void integer(int code, long v) { group(code, integerText(v)); }
    void handle(int code, unsigned long h) { group(code, handleText(h)); }
    // Handles are given out in the order of writing and never reused. After the last call
    // nextHandle is above every handle in the body.
    unsigned long newHandle() { return nextHandle++; }
    // Writes the three groups of a point on the drawing plane: code 10 gives groups 10, 20 and 30,
    // the last one zero.
    void point(int code, double x, double y) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, 0.0);
    }
};

// Handles of the objects every file has.
enum FixedHandle : unsigned long {
    kRootDictionary = 0x1,
    kGroupDictionary = 0x2,
    kLayoutDictionary = 0x3,
    kModelLayout = 0x4,
    kPaperLayout = 0x5,
    kModelSpaceRecord = 0x6,
    kPaperSpaceRecord = 0x7,
    kVportTable = 0x8,
    kLtypeTable = 0x9,
    kLayerTable = 0xA,
    kStyleTable = 0xB,
    kViewTable = 0xC,
    kUcsTable = 0xD,
    kAppidTable = 0xE,
    kDimstyleTable = 0xF,
    kBlockRecordTable = 0x10,
};

// Opens a table owned by nothing (handle 0). `entries` must match the number of records the caller
// writes, and the caller closes the table with ENDTAB.
void tableStart(DxfWriter& w, std::string_view name, unsigned long h, long entries) {
    w.group(0, "TABLE");
    w.group(2, name);
    w.handle(5, h);
    w.handle(330, 0);
    w.group(100, "AcDbSymbolTable");
    w.integer(70, entries);
}

// Writes the part common to the table records, with a new handle and the table as owner. The
// record's name and own groups must follow directly. DIMSTYLE records carry their handle in group
// 105 instead of 5.
void recordStart(DxfWriter& w, std::string_view type, unsigned long table, std::string_view subclass,
                 int handleCode = 5) {
    w.group(0, type);
    w.handle(handleCode, w.newHandle());
    w.handle(330, table);
    w.group(100, "AcDbSymbolTableRecord");
    w.group(100, subclass);
}

struct LineTypeDef {
    const char* name;
    const char* description;
    std::vector<double> elements;  // one period of 1 mm: dashes > 0, gaps < 0, a dot 0
};

// The lengths of a pattern add up to 1: 0.5 + 0.5 for DASHED, 0.8 + 0.1 + 0 + 0.1 for DASHDOT.
// entityStart relies on this when it uses the period in millimetres as the scale. The names must
// agree with lineTypeName.
const std::vector<LineTypeDef>& lineTypes() {
    static const std::vector<LineTypeDef> defs = {
        {"ByBlock", "", {}},
        {"ByLayer", "", {}},
        {"Continuous", "Solid line", {}},
        {"DASHED", "Dashed __ __ __", {0.5, -0.5}},
        {"DASHDOT", "Chain ____ . ____ .", {0.8, -0.1, 0.0, -0.1}},
    };
    return defs;
}

// Null means that no line type is written, and the entity then takes Continuous from its layer.
const char* lineTypeName(HpglLineStyle style) {
    switch (style) {
        case HpglLineStyle::Dashed: return "DASHED";
        case HpglLineStyle::Chain: return "DASHDOT";
        case HpglLineStyle::Solid: break;
    }
    return nullptr;
}

// Writes the TABLES section. `pens` must hold each pen once, since every entry becomes a layer,
// and `view` must not be empty, since its corners set the viewport.
void writeTables(DxfWriter& w, const std::vector<int>& pens, const HpglBox& view) {
    w.group(0, "SECTION");
    w.group(2, "TABLES");

    // The active viewport shows the whole drawing.
    tableStart(w, "VPORT", kVportTable, 1);
    recordStart(w, "VPORT", kVportTable, "AcDbViewportTableRecord");
    // At least 1 mm each way, so that a plot consisting of one point or one straight line still
    // gets a viewport with a size.
    double width = std::max(1.0, (static_cast<double>(view.high.x) - view.low.x) / kPlotterUnitsPerMm);
    double height = std::max(1.0, (static_cast<double>(view.high.y) - view.low.y) / kPlotterUnitsPerMm);
    w.group(2, "*ACTIVE");
    w.integer(70, 0);
    w.real(10, 0.0);
    w.real(20, 0.0);
    w.real(11, 1.0);
    w.real(21, 1.0);
    w.real(12, (static_cast<double>(view.low.x) + view.high.x) / 2 / kPlotterUnitsPerMm);
    w.real(22, (static_cast<double>(view.low.y) + view.high.y) / 2 / kPlotterUnitsPerMm);
    w.real(13, 0.0);
    w.real(23, 0.0);
    w.real(14, 10.0);
    w.real(24, 10.0);
    w.real(15, 10.0);
    w.real(25, 10.0);
    w.point(16, 0.0, 0.0);
    w.real(36, 1.0);
    w.point(17, 0.0, 0.0);
    // Group 40 is the height of the view and 41 its width-to-height ratio. For 600 x 297 mm the
    // width decides: 600 / 1.5 = 400, plus 5 percent margin gives 420 high and 630 wide. For 420 x
    // 297 mm the height decides, with 311.85.
    w.real(40, std::max(height, width / 1.5) * 1.05);
    w.real(41, 1.5);
    w.real(42, 50.0);
    w.real(43, 0.0);
    w.real(44, 0.0);
    w.real(50, 0.0);
    w.real(51, 0.0);
    w.integer(71, 0);
    w.integer(72, 1000);
    w.integer(73, 1);
    w.integer(74, 3);
    w.integer(75, 0);
    w.integer(76, 0);
    w.integer(77, 0);
    w.integer(78, 0);
    w.group(0, "ENDTAB");

    tableStart(w, "LTYPE", kLtypeTable, static_cast<long>(lineTypes().size()));
    for (const LineTypeDef& lt : lineTypes()) {
        recordStart(w, "LTYPE", kLtypeTable, "AcDbLinetypeTableRecord");
        w.group(2, lt.name);
        w.integer(70, 0);
        w.group(3, lt.description);
        w.integer(72, 65);
        w.integer(73, static_cast<long>(lt.elements.size()));
        double total = 0;
        // Gaps are stored as negative lengths, so the period is the sum of the absolute values.
        // For the line types without elements it is 0.
        for (double e : lt.elements) total += std::fabs(e);
        w.real(40, total);
        for (double e : lt.elements) {
            w.real(49, e);
            w.integer(74, 0);
        }
    }
    w.group(0, "ENDTAB");

    // One more than the pens, for layer "0", which a DXF drawing needs and which the block
    // entities use.
    tableStart(w, "LAYER", kLayerTable, static_cast<long>(pens.size()) + 1);
    recordStart(w, "LAYER", kLayerTable, "AcDbLayerTableRecord");
    w.group(2, "0");
    w.integer(70, 0);
    w.integer(62, 7);
    w.group(6, "Continuous");
    w.integer(370, -3);
    for (int pen : pens) {
        recordStart(w, "LAYER", kLayerTable, "AcDbLayerTableRecord");
        w.group(2, layerName(pen));
        w.integer(70, 0);
        // The pen number is taken directly as the colour index. The range 1..255 fits, because 0
        // and 256 mean by block and by layer in DXF.
        w.integer(62, pen);
        w.group(6, "Continuous");
        w.integer(370, -3);
    }
    w.group(0, "ENDTAB");

    // Labels use a Japanese TrueType font; "Standard" stays as every
    // drawing has it.
    tableStart(w, "STYLE", kStyleTable, 2);
    // The table's count of 2 above has to change along with this list.
    for (const char* name : {"Standard", "TAVIK"}) {
        bool ours = std::string_view(name) == "TAVIK";
        recordStart(w, "STYLE", kStyleTable, "AcDbTextStyleTableRecord");
        w.group(2, name);
        w.integer(70, 0);
        // Height 0 leaves the style without a fixed height, so each TEXT entity sets its own in
        // group 40.
        w.real(40, 0.0);
        w.real(41, 1.0);
        w.real(50, 0.0);
        w.integer(71, 0);
        w.real(42, 2.5);
        w.group(3, ours ? "msgothic.ttc" : "txt");
        w.group(4, "");
    }
    w.group(0, "ENDTAB");

    // These two tables have no records but are still written with their own handles.
    tableStart(w, "VIEW", kViewTable, 0);
    w.group(0, "ENDTAB");
    tableStart(w, "UCS", kUcsTable, 0);
    w.group(0, "ENDTAB");

    tableStart(w, "APPID", kAppidTable, 1);
    recordStart(w, "APPID", kAppidTable, "AcDbRegAppTableRecord");
    w.group(2, "ACAD");
    w.integer(70, 0);
    w.group(0, "ENDTAB");

    tableStart(w, "DIMSTYLE", kDimstyleTable, 1);
    // DIMSTYLE differs from the other tables: it has a second subclass marker after the count.
    w.group(100, "AcDbDimStyleTable");
    recordStart(w, "DIMSTYLE", kDimstyleTable, "AcDbDimStyleTableRecord", 105);
    w.group(2, "Standard");
    w.integer(70, 0);
    w.group(0, "ENDTAB");

    w.group(0, "TABLE");
    w.group(2, "BLOCK_RECORD");
    w.handle(5, kBlockRecordTable);
    w.handle(330, 0);
    w.group(100, "AcDbSymbolTable");
    w.integer(70, 2);
    // Written out here instead of through recordStart because these records need their fixed
    // handles. Group 340 points to the layout, and that layout points back to the record at its
    // end; both pairings must agree.
    for (auto [record, layout, name] : {std::tuple{kModelSpaceRecord, kModelLayout, "*Model_Space"},
                                        std::tuple{kPaperSpaceRecord, kPaperLayout, "*Paper_Space"}}) {
        w.group(0, "BLOCK_RECORD");
        w.handle(5, record);
        w.handle(330, kBlockRecordTable);
        w.group(100, "AcDbSymbolTableRecord");
        w.group(100, "AcDbBlockTableRecord");
        w.group(2, name);
        w.handle(340, layout);
    }
    w.group(0, "ENDTAB");
    w.group(0, "ENDSEC");
}

void writeBlocks(DxfWriter& w) {
    w.group(0, "SECTION");
    w.group(2, "BLOCKS");
    // Both blocks are empty: the entities go into the ENTITIES section and name the model space
    // record as their owner. The block names have to match those of the block records.
    for (auto [record, name] : {std::pair{kModelSpaceRecord, "*Model_Space"}, std::pair{kPaperSpaceRecord, "*Paper_Space"}}) {
        w.group(0, "BLOCK");
        w.handle(5, w.newHandle());
        w.handle(330, record);
        w.group(100, "AcDbEntity");
        // Group 67 marks what belongs to paper space; without it an entity counts as model space.
        // It is repeated for the ENDBLK below.
        if (record == kPaperSpaceRecord) w.integer(67, 1);
        w.group(8, "0");
        w.group(100, "AcDbBlockBegin");
        w.group(2, name);
        w.integer(70, 0);
        w.point(10, 0.0, 0.0);
        w.group(3, name);
        w.group(1, "");
        w.group(0, "ENDBLK");
        w.handle(5, w.newHandle());
        w.handle(330, record);
        w.group(100, "AcDbEntity");
        if (record == kPaperSpaceRecord) w.integer(67, 1);
        w.group(8, "0");
        w.group(100, "AcDbBlockEnd");
    }
    w.group(0, "ENDSEC");
}

// Writes the groups shared by all drawn entities. The caller goes on with the subclass marker of
// the entity type. `patternLength` is in plotter units and has no effect for a solid line.
void entityStart(DxfWriter& w, std::string_view type, int pen, HpglLineStyle style, double patternLength) {
    w.group(0, type);
    w.handle(5, w.newHandle());
    w.handle(330, kModelSpaceRecord);
    w.group(100, "AcDbEntity");
    w.group(8, layerName(pen));
    // The line types are defined with a period of 1 mm, so the scale in group 48 equals the wanted
    // period in millimetres: 200 units give 5.0.
    if (const char* lt = lineTypeName(style)) {
        w.group(6, lt);
        // The line types have a period of 1 mm.
        w.real(48, patternLength / kPlotterUnitsPerMm);
    }
}

double mm(float plotterUnits) { return plotterUnits / kPlotterUnitsPerMm; }

// Writes one layout object: the plot settings first, then the layout's own groups after the
// AcDbLayout marker. Some codes, such as 70, occur in both parts with different meanings, so
// groups must not move across that marker.
void writeLayout(DxfWriter& w, unsigned long handle, std::string_view name, int flags, int tab,
                 unsigned long record, const HpglBox& limits) {
    // The paper is as large as the limits, but at least 1 mm each way, so an empty plot does not
    // give a sheet of size 0.
    double width = std::max(1.0, mm(limits.high.x) - mm(limits.low.x));
    double height = std::max(1.0, mm(limits.high.y) - mm(limits.low.y));
    w.group(0, "LAYOUT");
    w.handle(5, handle);
    w.handle(330, kLayoutDictionary);
    w.group(100, "AcDbPlotSettings");
    w.group(1, "");
    w.group(2, "none_device");
    w.group(4, "");
    w.group(6, "");
    for (int code : {40, 41, 42, 43}) w.real(code, 0.0);
    w.real(44, width);
    w.real(45, height);
    for (int code : {46, 47, 48, 49, 140, 141}) w.real(code, 0.0);
    w.real(142, 1.0);
    w.real(143, 1.0);
    w.integer(70, 0);
    w.integer(72, 1);
    w.integer(73, 0);
    w.integer(74, 5);
    w.group(7, "");
    w.integer(75, 16);
    w.real(147, 1.0);
    w.real(148, 0.0);
    w.real(149, 0.0);
    w.group(100, "AcDbLayout");
    w.group(1, name);
    w.integer(70, flags);
    w.integer(71, tab);
    w.real(10, 0.0);
    w.real(20, 0.0);
    w.real(11, width);
    w.real(21, height);
    w.point(12, 0.0, 0.0);
    w.point(14, mm(limits.low.x), mm(limits.low.y));
    w.point(15, mm(limits.high.x), mm(limits.high.y));
    w.real(146, 0.0);
    w.point(13, 0.0, 0.0);
    w.point(16, 1.0, 0.0);
    w.point(17, 0.0, 1.0);
    w.integer(76, 1);
    // The second group 330 of this object. The first one, near the top, is the owner dictionary;
    // this one is the block record the layout shows.
    w.handle(330, record);
}

// The root dictionary has to be the first object of the section. It leads to the group dictionary,
// which is empty, and to the layout dictionary, which leads to the two layouts.
void writeObjects(DxfWriter& w, const HpglBox& limits) {
    w.group(0, "SECTION");
    w.group(2, "OBJECTS");
    w.group(0, "DICTIONARY");
    w.handle(5, kRootDictionary);
    w.handle(330, 0);
    w.group(100, "AcDbDictionary");
    w.integer(281, 1);
    w.group(3, "ACAD_GROUP");
    w.handle(350, kGroupDictionary);
    w.group(3, "ACAD_LAYOUT");
    w.handle(350, kLayoutDictionary);

    w.group(0, "DICTIONARY");
    w.handle(5, kGroupDictionary);
    w.handle(330, kRootDictionary);
    w.group(100, "AcDbDictionary");
    w.integer(281, 1);

    w.group(0, "DICTIONARY");
    w.handle(5, kLayoutDictionary);
    w.handle(330, kRootDictionary);
    w.group(100, "AcDbDictionary");
    w.integer(281, 1);
    // The names here are the keys of the layouts and must equal the names passed to writeLayout
    // below.
    w.group(3, "Model");
    w.handle(350, kModelLayout);
    w.group(3, "Layout1");
    w.handle(350, kPaperLayout);

    writeLayout(w, kModelLayout, "Model", 1, 0, kModelSpaceRecord, limits);
    writeLayout(w, kPaperLayout, "Layout1", 1, 1, kPaperSpaceRecord, limits);
    w.group(0, "ENDSEC");
}

}  // namespace

// Writes the whole file in memory and counts the entities of each kind as it goes. The drawing is
// only read.
DxfFile buildDxf(const HpglDrawing& d) {
    DxfFile f;
    std::vector<int> pens;
    {
        // The map gives each pen once and in ascending order, which fixes the order of the layers
        // whatever order the plot uses them in.
        std::map<int, bool> used;
        for (const HpglStroke& s : d.strokes) used[s.pen] = true;
        for (const HpglArc& a : d.arcs) used[a.pen] = true;
        for (const HpglLabel& l : d.labels) used[l.pen] = true;
        for (const auto& [pen, yes] : used) pens.push_back(pen);
    }
    HpglBox limits = d.haveFrame ? d.frame : d.extents;
    // Neither a frame nor anything drawn: the limits become the single point 0,0, so the corners
    // used below are defined.
    if (limits.empty) limits.add(0, 0);
    HpglBox view = limits;
    // Covers the frame and everything drawn, so that entities outside the frame are in sight when
    // the drawing is opened.
    view.add(d.extents);

    // The body is written before the header although it follows it in the file, since only then is
    // the next free handle known.
    DxfWriter body;
    writeTables(body, pens, view);
    writeBlocks(body);

    body.group(0, "SECTION");
    body.group(2, "ENTITIES");
    for (const HpglStroke& s : d.strokes) {
        entityStart(body, "LINE", s.pen, s.style, s.patternLength);
        body.group(100, "AcDbLine");
        body.point(10, mm(s.from.x), mm(s.from.y));
        body.point(11, mm(s.to.x), mm(s.to.y));
        ++f.lines;
    }
    for (const HpglArc& a : d.arcs) {
        entityStart(body, a.circle ? "CIRCLE" : "ARC", a.pen, a.style, a.patternLength);
        body.group(100, "AcDbCircle");
        body.point(10, mm(a.centre.x), mm(a.centre.y));
        body.real(40, a.radius / kPlotterUnitsPerMm);
        // CIRCLE and ARC share the groups up to the radius. A circle ends here; the angles belong
        // to the ARC subclass alone.
        if (a.circle) {
            ++f.circles;
            continue;
        }
        body.group(100, "AcDbArc");
        body.real(50, a.startDegrees);
        // DXF wants the end angle and not the sweep. Start 270 with sweep 90 ends at 360, written
        // as 0; readers go counter-clockwise from start to end, across 0 if need be.
        body.real(51, normalisedDegrees(a.startDegrees + a.sweepDegrees));
        ++f.arcs;
    }
    for (const HpglLabel& l : d.labels) {
        // Solid, so that no line type or scale is written for a text.
        entityStart(body, "TEXT", l.pen, HpglLineStyle::Solid, 0);
        body.group(100, "AcDbText");
        body.point(10, mm(l.position.x), mm(l.position.y));
        body.real(40, l.height / kPlotterUnitsPerMm);
        body.group(1, textValue(l.text));
        // atan2 yields -180 to 180 degrees, so a label running downwards at -90 is written as 270.
        body.real(50, normalisedDegrees(l.angleDegrees));
        body.group(7, "TAVIK");
        // TEXT carries this subclass marker twice in the DXF format; the second one is not a
        // repetition to remove.
        body.group(100, "AcDbText");
        ++f.texts;
    }
    body.group(0, "ENDSEC");
    writeObjects(body, limits);
    body.group(0, "EOF");

    DxfWriter head;
    head.group(0, "SECTION");
    head.group(2, "HEADER");
    head.group(9, "$ACADVER");
    head.group(1, "AC1015");
    head.group(9, "$DWGCODEPAGE");
    // Tells the reader to take the text bytes as Shift-JIS, which is how textValue leaves them.
    head.group(3, "ANSI_932");
    head.group(9, "$INSBASE");
    head.point(10, 0.0, 0.0);
    // With nothing drawn the extents have no corners of their own, and the limits stand in for
    // them.
    HpglBox extents = d.extents.empty ? limits : d.extents;
    head.group(9, "$EXTMIN");
    head.point(10, mm(extents.low.x), mm(extents.low.y));
    head.group(9, "$EXTMAX");
    head.point(10, mm(extents.high.x), mm(extents.high.y));
    head.group(9, "$LIMMIN");
    // The limits are two-dimensional in DXF, so they are written as two groups instead of through
    // point, which would add a third.
    head.real(10, mm(limits.low.x));
    head.real(20, mm(limits.low.y));
    head.group(9, "$LIMMAX");
    head.real(10, mm(limits.high.x));
    head.real(20, mm(limits.high.y));
    head.group(9, "$LTSCALE");
    // The global scale multiplies the scale of each entity. It has to stay 1 for the pattern
    // lengths to come out in true millimetres.
    head.real(40, 1.0);
    head.group(9, "$TEXTSTYLE");
    head.group(7, "TAVIK");
    head.group(9, "$CLAYER");
    head.group(8, "0");
    head.group(9, "$INSUNITS");
    head.integer(70, 4);  // millimetres
    head.group(9, "$MEASUREMENT");
    head.integer(70, 1);  // metric
    head.group(9, "$HANDSEED");
    // Must be above every handle in use, because programs that edit the drawing take new handles
    // from here. Nothing may be added to the body after this.
    head.handle(5, body.nextHandle);
    head.group(0, "ENDSEC");
    head.group(0, "SECTION");
    head.group(2, "CLASSES");
    head.group(0, "CLASS");
    head.group(1, "LAYOUT");
    head.group(2, "AcDbLayout");
    head.group(3, "ObjectDBX Classes");
    head.integer(90, 0);
    head.integer(280, 0);
    head.integer(281, 0);
    head.group(0, "ENDSEC");

    // The header comes first in the file; the body already ends with the EOF group, so nothing may
    // follow it.
    f.bytes = std::move(head.out);
    f.bytes += body.out;
    return f;
}

}  // namespace tavik
