#include "hpgl/dxf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "console/format_patterns.h"
#include "platform/sjis.h"

namespace tavik {

// ---------------------------------------------------------------------------
// DXF

namespace {

// The labels' text style, named after a font with Kanji and kana that the
// readers which take the style's name as a font name have.
constexpr const char* kLabelStyle = "kst32b";

// An angle taken into 0 <= a < 360.
double normalisedDegrees(double a) {
    // fmod keeps the sign, so -90 stays -90 and is lifted to 270. A tiny negative angle can round
    // to exactly 360 when 360 is added, which the last test turns into 0.
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// Group values as DXF wants them.
std::string formattedReal(double v) {
    static const PreparedPattern pattern = preparePattern("###############.####");
    // The field is wider than a string holds without the heap: formatted
    // into one kept buffer, only the trimmed number is copied out.
    thread_local std::string s;
    // The buffer keeps its capacity between calls, but the number is appended, so the old one has
    // to go first.
    s.clear();
    appendPrepared(s, pattern, v);
    if (s.find('%') != std::string::npos) {
        // Beyond the field (a pattern length of a percentage far beyond any
        // plotter's): the general number form, "1.234568E+17", which CAD
        // programs read as a number, where the field's "%" digits are none.
        std::string g = generalNumber(v);
        return g.substr(g.find_first_not_of(' '));
    }
    std::size_t first = s.find_first_not_of(' ');
    // Trailing zeros go, one decimal stays: 12.025, 0.0.
    std::size_t last = s.find_last_not_of('0');
    // The pattern has four decimals, so the search from the end stops at the dot at the latest and
    // zeros of the whole part are kept: "10.0000" gives "10.0", "2.5000" gives "2.5".
    if (s[last] == '.') ++last;
    return s.substr(first, last + 1 - first);
}

// The values of the fixed tables and objects (most of the numbers of a
// small drawing), each formatted once.
struct FixedReals {
    // This list only saves time. A value missing from it is formatted on demand with the same
    // result, so entries can be added or dropped freely.
    static constexpr double kValues[] = {0.0, 1.0, 10.0, 1.5, 50.0, 2.5, 0.5, -0.5, 0.8, -0.1};
    std::uint64_t bits[std::size(kValues)];
    std::string texts[std::size(kValues)];
    FixedReals() {
        for (std::size_t k = 0; k < std::size(kValues); ++k) {
            std::memcpy(&bits[k], &kValues[k], sizeof bits[k]);
            texts[k] = formattedReal(kValues[k]);
        }
    }
};

std::string realText(double v) {
    static const FixedReals fixed;
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);  // the very value: -0.0 is not 0.0 here
    for (std::size_t k = 0; k < std::size(fixed.bits); ++k)
        if (fixed.bits[k] == b) return fixed.texts[k];
    return formattedReal(v);
}

// A whole number in plain decimal digits.
std::string integerText(long v) { return std::to_string(v); }

// Upper-case hexadecimal without leading zeros, built from the lowest digit by inserting at the
// front: 0x2F gives "2F". The do loop runs at least once, so 0, used for "no owner", gives "0".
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
    // A "%" is escaped only when the text has two in a row somewhere, and then every one of them
    // is: "50%" stays as it is, while "%%c" becomes "%%%%%%c". The byte search is sound because
    // "%" cannot be the second byte of a Shift-JIS character.
    bool percentCodes = text.find("%%") != std::string_view::npos;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // The walk goes by characters, not bytes, because the second byte of a double-byte
        // character can be 0x5E, the code of "^", and must not be escaped.
        std::size_t n = sjisCharLength(text, i);
        std::string_view ch = text.substr(i, n);
        i += n;
        auto b = static_cast<unsigned char>(ch[0]);
        if (n == 1 && (b < 0x20 || b == 0x7F)) {
            out += ' ';
        } else if (n == 1 && b == '%' && percentCodes) {
            out += "%%%";
        } else if (n == 1 && b == '^') {
            out += "^ ";
        } else if (n == 1 && b < 0x80) {
            out += ch;
        } else {
            // The conversion serves as a validity test only; the Shift-JIS bytes themselves are
            // written, in line with the ANSI_932 code page named in the header.
            TextConversion t = sjisToUtf8(ch);
            out += t.ok ? std::string(ch) : std::string("?");
        }
    }
    return out;
}

// Both the layer table and the entities take their names from here, so an entity's layer matches
// its table record: pen 3 is "PEN3".
std::string layerName(int pen) { return "PEN" + integerText(pen); }

// Collects the groups of one file and counts its handles. With a sink, full pieces leave through
// flush; without one, all the text stays in `out`. Errors are not reported at once but kept in
// `failed`, which writeDxf checks at the end.
struct DxfWriter {
    std::string out;
    unsigned long nextHandle = 0x20;  // the fixed objects take the handles below
    DxfOutput* sink = nullptr;  // where full pieces of `out` go
    bool failed = false;

    // A piece is sent once it has reached 65536 bytes. writeDxf asks after each entity, so `out`
    // can go past that size by whatever was added since the last call, and a group is never split
    // between two pieces.
    void flushIfFull() {
        if (sink && out.size() >= (1u << 16)) flush();
    }
    void flush() {
        if (!sink) return;
        // After one failed write nothing more is sent, but the text is still dropped, so memory
        // stays bounded while the rest of the file is walked.
        if (!failed && !out.empty() && !sink->write(sink->closure, out)) failed = true;
        out.clear();
    }

    void group(int code, std::string_view value) {
        // A group code is a whole number 0..999, right-aligned in three
        // characters (the pattern "###").
        char c[3] = {' ', ' ', ' '};
        int v = code;
        // Digits are set from the right and the loop ends when none are left: 8 gives "  8" and
        // 330 gives "330". Code 0 still gets its digit, because the test comes after the store.
        for (int k = 2; k >= 0; --k) {
            c[k] = static_cast<char>('0' + v % 10);
            v /= 10;
            if (v == 0) break;
        }
        char line[64];
        // Seven bytes go to the code and the two line ends, so values of up to 57 bytes are
        // assembled on the stack and added in one append. Longer ones, such as long labels, take
        // the way below with the same result.
        if (value.size() <= sizeof line - 7) {
            std::memcpy(line, c, 3);
            line[3] = '\r';
            line[4] = '\n';
            std::memcpy(line + 5, value.data(), value.size());
            line[5 + value.size()] = '\r';
            line[6 + value.size()] = '\n';
            out.append(line, value.size() + 7);
            return;
        }
        out.append(c, 3);
        out += "\r\n";
        out += value;
        out += "\r\n";
    }
    // The reals of one file: the drawing's size and limits come again and
    // again (header, viewport, two layouts), and so do many coordinates.
    struct RecentReals {
        std::uint64_t bits[16] = {};
        std::string texts[16];
    };
    // Null in the writers that makePiece uses, which then go straight to realText; writeDxf lends
    // one set of slots for the whole file. It is not owned here.
    RecentReals* recent = nullptr;
    void real(int code, double v) {
        if (!recent) {
            group(code, realText(v));
            return;
        }
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        // The top four bits of the product choose one of the 16 slots. Two values falling into the
        // same slot simply replace each other, which costs a formatting but never gives a wrong
        // text, as the full bits are compared.
        std::size_t slot = static_cast<std::size_t>((b * 0x9E3779B97F4A7C15ull) >> 60);
        // The slots start with zero bits, which are also the bits of 0.0, so an empty text is what
        // marks a slot as not yet filled.
        if (recent->bits[slot] != b || recent->texts[slot].empty()) {
            recent->bits[slot] = b;
            recent->texts[slot] = realText(v);
        }
        group(code, recent->texts[slot]);
    }
    void integer(int code, long v) { group(code, integerText(v)); }
    void handle(int code, unsigned long h) { group(code, handleText(h)); }
    // Handles are consecutive and never given back, so the order of the calls is part of the file:
    // one more or one fewer call anywhere has to be matched in the seed of writeDxf.
    unsigned long newHandle() { return nextHandle++; }
    void fixed(const struct FixedPiece& piece);
    // Code 10 writes the groups 10, 20 and 30, code 11 writes 11, 21 and 31. The drawing is flat,
    // so the third is 0.0.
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

// A run of groups that is the same in every file: written once, with the
// same writer calls, and copied into each file. `firstHandle` is the handle
// the writer stands at where the run begins (runs with new handles in them
// only come before the pen layers, where the handles are always the same).
struct FixedPiece {
    std::string text;
    unsigned long firstHandle = 0;
    unsigned long handles = 0;  // new handles taken inside
};

template <typename Write>
FixedPiece makePiece(unsigned long firstHandle, Write write) {
    // The piece is recorded on a scratch writer that has no sink, so nothing is flushed, and the
    // distance its counter moved is the number of handles inside. The callback runs at once, which
    // is why callers may capture locals by reference.
    DxfWriter w;
    w.nextHandle = firstHandle;
    write(w);
    return {std::move(w.out), firstHandle, w.nextHandle - firstHandle};
}

void DxfWriter::fixed(const FixedPiece& piece) {
    // A piece with handles in it written elsewhere would give wrong handles.
    if (piece.handles != 0 && nextHandle != piece.firstHandle) failed = true;
    out += piece.text;
    // The counter moves on as if the run had been written live. A misplaced piece still gets its
    // text appended, but the flag makes writeDxf return false.
    nextHandle += piece.handles;
}

// A table's head, up to its entry count.
void tableHead(DxfWriter& w, std::string_view name, unsigned long h) {
    w.group(0, "TABLE");
    w.group(2, name);
    w.handle(5, h);
    w.handle(330, 0);
    w.group(100, "AcDbSymbolTable");
}

void tableStart(DxfWriter& w, std::string_view name, unsigned long h, long entries) {
    tableHead(w, name, h);
    w.integer(70, entries);
}

// A record after its type and handle.
void recordRest(DxfWriter& w, unsigned long table, std::string_view subclass) {
    w.handle(330, table);
    w.group(100, "AcDbSymbolTableRecord");
    w.group(100, subclass);
}

void recordStart(DxfWriter& w, std::string_view type, unsigned long table, std::string_view subclass,
                 int handleCode = 5) {
    w.group(0, type);
    w.handle(handleCode, w.newHandle());
    recordRest(w, table, subclass);
}

struct LineTypeDef {
    const char* name;
    const char* description;
    std::vector<double> elements;  // one period of 1 mm: dashes > 0, gaps < 0, a dot 0
};

// The absolute lengths of a pattern add up to 1 mm (0.8 + 0.1 + 0 + 0.1), which lets entityStart
// use the pattern length in millimetres directly as the scale. A new pattern has to keep that sum.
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

// The names must be ones listed in lineTypes. Null for solid means that the entity names no line
// type and takes its layer's, which is "Continuous".
const char* lineTypeName(HpglLineStyle style) {
    switch (style) {
        case HpglLineStyle::Dashed: return "DASHED";
        case HpglLineStyle::Chain: return "DASHDOT";
        case HpglLineStyle::Solid: break;
    }
    return nullptr;
}

// The first handle after the fixed objects: the active viewport's.
constexpr unsigned long kFirstHandle = 0x20;

// The fixed runs of the tables, in the order of the file.
struct TablePieces {
    // Each boundary between two members is a place where writeTables puts something that varies: a
    // view value, the layer count, the pen layers or a handle.
    FixedPiece vportStart, vportMiddle, toLayerCount, layerZero, afterLayers, afterStandardStyle, afterStyles,
        afterAppid, afterDimstyle;
};

const TablePieces& tablePieces() {
    static const TablePieces p = [] {
        TablePieces t;
        // The active viewport shows the whole drawing: its centre (12, 22)
        // and height (40) are the drawing's.
        t.vportStart = makePiece(kFirstHandle, [](DxfWriter& w) {
            w.group(0, "SECTION");
            w.group(2, "TABLES");
            tableStart(w, "VPORT", kVportTable, 1);
            recordStart(w, "VPORT", kVportTable, "AcDbViewportTableRecord");
            w.group(2, "*ACTIVE");
            w.integer(70, 0);
            w.real(10, 0.0);
            w.real(20, 0.0);
            w.real(11, 1.0);
            w.real(21, 1.0);
        });
        t.vportMiddle = makePiece(0, [](DxfWriter& w) {
            w.real(13, 0.0);
            w.real(23, 0.0);
            w.real(14, 10.0);
            w.real(24, 10.0);
            w.real(15, 10.0);
            w.real(25, 10.0);
            w.point(16, 0.0, 0.0);
            w.real(36, 1.0);
            w.point(17, 0.0, 0.0);
        });
        t.toLayerCount = makePiece(t.vportStart.firstHandle + t.vportStart.handles, [](DxfWriter& w) {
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
                for (double e : lt.elements) total += std::fabs(e);
                w.real(40, total);
                for (double e : lt.elements) {
                    w.real(49, e);
                    w.integer(74, 0);
                }
            }
            w.group(0, "ENDTAB");
            tableHead(w, "LAYER", kLayerTable);
        });
        t.layerZero = makePiece(t.toLayerCount.firstHandle + t.toLayerCount.handles, [](DxfWriter& w) {
            recordStart(w, "LAYER", kLayerTable, "AcDbLayerTableRecord");
            w.group(2, "0");
            w.integer(70, 0);
            w.integer(62, 7);
            w.group(6, "Continuous");
            w.integer(370, -3);
        });
        // The labels' style: LibreCAD draws a text in the font its style
        // is named after (one of its own stroke fonts; it does not read the
        // font file), so the style is named after its Japanese font kst32b;
        // readers that take the font file (AutoCAD and the Japanese CAD
        // programs) get MS Gothic. "Standard" stays as every drawing has it.
        auto style = [](DxfWriter& w, const char* name) {
            bool ours = std::string_view(name) == kLabelStyle;
            recordRest(w, kStyleTable, "AcDbTextStyleTableRecord");
            w.group(2, name);
            w.integer(70, 0);
            w.real(40, 0.0);
            w.real(41, 1.0);
            w.real(50, 0.0);
            w.integer(71, 0);
            w.real(42, 2.5);
            w.group(3, ours ? "msgothic.ttc" : "txt");
            w.group(4, "");
        };
        t.afterLayers = makePiece(0, [](DxfWriter& w) {
            w.group(0, "ENDTAB");
            tableStart(w, "STYLE", kStyleTable, 2);
            w.group(0, "STYLE");
        });
        t.afterStandardStyle = makePiece(0, [&](DxfWriter& w) {
            style(w, "Standard");
            w.group(0, "STYLE");
        });
        t.afterStyles = makePiece(0, [&](DxfWriter& w) {
            style(w, kLabelStyle);
            w.group(0, "ENDTAB");
            tableStart(w, "VIEW", kViewTable, 0);
            w.group(0, "ENDTAB");
            tableStart(w, "UCS", kUcsTable, 0);
            w.group(0, "ENDTAB");
            tableStart(w, "APPID", kAppidTable, 1);
            w.group(0, "APPID");
        });
        t.afterAppid = makePiece(0, [](DxfWriter& w) {
            recordRest(w, kAppidTable, "AcDbRegAppTableRecord");
            w.group(2, "ACAD");
            w.integer(70, 0);
            w.group(0, "ENDTAB");
            tableStart(w, "DIMSTYLE", kDimstyleTable, 1);
            w.group(100, "AcDbDimStyleTable");
            w.group(0, "DIMSTYLE");
        });
        t.afterDimstyle = makePiece(0, [](DxfWriter& w) {
            recordRest(w, kDimstyleTable, "AcDbDimStyleTableRecord");
            w.group(2, "Standard");
            w.integer(70, 0);
            w.group(0, "ENDTAB");

            w.group(0, "TABLE");
            w.group(2, "BLOCK_RECORD");
            w.handle(5, kBlockRecordTable);
            w.handle(330, 0);
            w.group(100, "AcDbSymbolTable");
            w.integer(70, 2);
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
        });
        return t;
    }();
    return p;
}

// Copies the pieces in file order and fills the gaps between them. `pens` holds each pen once, and
// `view` is the box the viewport has to show; the caller makes sure that it is not empty.
void writeTables(DxfWriter& w, const std::vector<int>& pens, const HpglBox& view) {
    const TablePieces& p = tablePieces();
    // A drawing that is a single point or a straight line has no width or height; at least 1 mm
    // keeps the view from collapsing to nothing.
    double width = std::max(1.0, (static_cast<double>(view.high.x) - view.low.x) / kPlotterUnitsPerMm);
    double height = std::max(1.0, (static_cast<double>(view.high.y) - view.low.y) / kPlotterUnitsPerMm);
    w.fixed(p.vportStart);
    w.real(12, (static_cast<double>(view.low.x) + view.high.x) / 2 / kPlotterUnitsPerMm);
    w.real(22, (static_cast<double>(view.low.y) + view.high.y) / 2 / kPlotterUnitsPerMm);
    w.fixed(p.vportMiddle);
    // The viewport is 1.5 times as wide as high (group 41 in the next piece), so a wide drawing
    // sets the height by its width. For 300 by 100 mm, 300 / 1.5 = 200 beats 100, and the 5
    // percent margin makes it 210.
    w.real(40, std::max(height, width / 1.5) * 1.05);
    w.fixed(p.toLayerCount);
    // One more than the pens, for layer 0.
    w.integer(70, static_cast<long>(pens.size()) + 1);
    w.fixed(p.layerZero);
    for (int pen : pens) {
        recordStart(w, "LAYER", kLayerTable, "AcDbLayerTableRecord");
        w.group(2, layerName(pen));
        w.integer(70, 0);
        // The pen number serves directly as the colour number, which is why only pens 1 to 255 get
        // a layer.
        w.integer(62, pen);
        w.group(6, "Continuous");
        w.integer(370, -3);
    }
    // From here on the handles depend on the number of pens.
    w.fixed(p.afterLayers);
    // With two pens, 0x27 and 0x28 went to their layers, so the two styles get 0x29 and 0x2A, the
    // application 0x2B and the dimension style 0x2C.
    w.handle(5, w.newHandle());
    w.fixed(p.afterStandardStyle);
    w.handle(5, w.newHandle());
    w.fixed(p.afterStyles);
    w.handle(5, w.newHandle());
    w.fixed(p.afterAppid);
    // DXF gives the handle of a DIMSTYLE record under code 105, where other records use 5.
    w.handle(105, w.newHandle());
    w.fixed(p.afterDimstyle);
}

// The blocks of model and paper space: fixed but for their handles.
struct BlockPieces {
    FixedPiece start, modelBegin, modelEnd, paperBegin, paperEnd;
};

const BlockPieces& blockPieces() {
    static const BlockPieces p = [] {
        BlockPieces b;
        // Runs from just behind the BLOCK's handle to the ENDBLK that closes it, so the block has
        // no content of its own; the drawing's entities go into the ENTITIES section with model
        // space as their owner.
        auto begin = [](DxfWriter& w, unsigned long record, const char* name) {
            w.handle(330, record);
            w.group(100, "AcDbEntity");
            // Group 67 marks what belongs to paper space and is left out for model space.
            if (record == kPaperSpaceRecord) w.integer(67, 1);
            w.group(8, "0");
            w.group(100, "AcDbBlockBegin");
            w.group(2, name);
            w.integer(70, 0);
            w.point(10, 0.0, 0.0);
            w.group(3, name);
            w.group(1, "");
            w.group(0, "ENDBLK");
        };
        auto end = [](DxfWriter& w, unsigned long record) {
            w.handle(330, record);
            w.group(100, "AcDbEntity");
            if (record == kPaperSpaceRecord) w.integer(67, 1);
            w.group(8, "0");
            w.group(100, "AcDbBlockEnd");
        };
        b.start = makePiece(0, [](DxfWriter& w) {
            w.group(0, "SECTION");
            w.group(2, "BLOCKS");
            w.group(0, "BLOCK");
        });
        b.modelBegin = makePiece(0, [&](DxfWriter& w) { begin(w, kModelSpaceRecord, "*Model_Space"); });
        b.modelEnd = makePiece(0, [&](DxfWriter& w) {
            end(w, kModelSpaceRecord);
            w.group(0, "BLOCK");
        });
        b.paperBegin = makePiece(0, [&](DxfWriter& w) { begin(w, kPaperSpaceRecord, "*Paper_Space"); });
        b.paperEnd = makePiece(0, [&](DxfWriter& w) {
            end(w, kPaperSpaceRecord);
            w.group(0, "ENDSEC");
        });
        return b;
    }();
    return p;
}

// Takes exactly four handles, one for each BLOCK and each ENDBLK; the second 4 in writeDxf's seed
// stands for them.
void writeBlocks(DxfWriter& w) {
    const BlockPieces& p = blockPieces();
    w.fixed(p.start);
    w.handle(5, w.newHandle());
    w.fixed(p.modelBegin);
    w.handle(5, w.newHandle());
    w.fixed(p.modelEnd);
    w.handle(5, w.newHandle());
    w.fixed(p.paperBegin);
    w.handle(5, w.newHandle());
    w.fixed(p.paperEnd);
}

// Writes what the entity types have in common and takes one handle, which the seed counts per
// entity. The caller goes on with the subclass marker of its type.
void entityStart(DxfWriter& w, std::string_view type, int pen, HpglLineStyle style, double patternLength) {
    w.group(0, type);
    w.handle(5, w.newHandle());
    w.handle(330, kModelSpaceRecord);
    w.group(100, "AcDbEntity");
    w.group(8, layerName(pen));
    if (const char* lt = lineTypeName(style)) {
        w.group(6, lt);
        // The line types have a period of 1 mm.
        w.real(48, patternLength / kPlotterUnitsPerMm);
    }
}

double mm(float plotterUnits) { return plotterUnits / kPlotterUnitsPerMm; }

// The two layouts (model and paper space) and the dictionaries: fixed but
// for the drawing's size and limits.
struct LayoutPieces {
    // The size of the drawing goes in before and after `toSize`, its corners between `toPaperSize`
    // and `rest`.
    FixedPiece start, toSize, toPaperSize, rest;
};

struct ObjectPieces {
    FixedPiece dictionaries;
    LayoutPieces layout[2];
};

// Every object in here has a fixed handle, so the section takes none from the counter and can
// follow the entities without changing the seed.
const ObjectPieces& objectPieces() {
    static const ObjectPieces p = [] {
        ObjectPieces o;
        o.dictionaries = makePiece(0, [](DxfWriter& w) {
            w.group(0, "SECTION");
            w.group(2, "OBJECTS");
            w.group(0, "DICTIONARY");
            // The root dictionary comes first, with no owner; it leads to the group dictionary,
            // which stays empty, and to the one that lists both layouts.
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
            w.group(3, "Model");
            w.handle(350, kModelLayout);
            w.group(3, "Layout1");
            w.handle(350, kPaperLayout);
        });
        struct Layout {
            unsigned long handle;
            const char* name;
            int flags, tab;
            unsigned long record;
        };
        // The name and handle of each layout must agree with the entries of the layout dictionary
        // above. The fourth value is the tab order, model space first.
        const Layout layouts[2] = {{kModelLayout, "Model", 1, 0, kModelSpaceRecord},
                                   {kPaperLayout, "Layout1", 1, 1, kPaperSpaceRecord}};
        for (int k = 0; k < 2; ++k) {
            const Layout& l = layouts[k];
            LayoutPieces& lp = o.layout[k];
            lp.start = makePiece(0, [&](DxfWriter& w) {
                w.group(0, "LAYOUT");
                w.handle(5, l.handle);
                w.handle(330, kLayoutDictionary);
                w.group(100, "AcDbPlotSettings");
                w.group(1, "");
                w.group(2, "none_device");
                w.group(4, "");
                w.group(6, "");
                for (int code : {40, 41, 42, 43}) w.real(code, 0.0);
            });
            lp.toSize = makePiece(0, [&](DxfWriter& w) {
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
                w.group(1, l.name);
                w.integer(70, l.flags);
                w.integer(71, l.tab);
                w.real(10, 0.0);
                w.real(20, 0.0);
            });
            lp.toPaperSize = makePiece(0, [](DxfWriter& w) { w.point(12, 0.0, 0.0); });
            lp.rest = makePiece(0, [&](DxfWriter& w) {
                w.real(146, 0.0);
                w.point(13, 0.0, 0.0);
                w.point(16, 1.0, 0.0);
                w.point(17, 0.0, 1.0);
                w.integer(76, 1);
                w.handle(330, l.record);
            });
        }
        return o;
    }();
    return p;
}

// The size is written twice, as paper size (44, 45) and as the far corner of limits starting at 0
// (11, 21), while 14 and 15 carry the true corners. A drawing from 10 to 110 mm across gives 100
// for the width, and 10 and 110 for the corners.
void writeLayout(DxfWriter& w, const LayoutPieces& p, const HpglBox& limits) {
    double width = std::max(1.0, mm(limits.high.x) - mm(limits.low.x));
    double height = std::max(1.0, mm(limits.high.y) - mm(limits.low.y));
    w.fixed(p.start);
    w.real(44, width);
    w.real(45, height);
    w.fixed(p.toSize);
    w.real(11, width);
    w.real(21, height);
    w.fixed(p.toPaperSize);
    w.point(14, mm(limits.low.x), mm(limits.low.y));
    w.point(15, mm(limits.high.x), mm(limits.high.y));
    w.fixed(p.rest);
}

void writeObjects(DxfWriter& w, const HpglBox& limits) {
    const ObjectPieces& p = objectPieces();
    w.fixed(p.dictionaries);
    writeLayout(w, p.layout[0], limits);
    writeLayout(w, p.layout[1], limits);
    w.group(0, "ENDSEC");
}

// The header and the classes: fixed but for the drawing's extents and
// limits and the handle seed.
struct HeaderPieces {
    // The first two pieces end on the name of a header variable, $EXTMIN and $HANDSEED, so the
    // value must be the very next group written.
    FixedPiece start, toSeed, end;
};

const HeaderPieces& headerPieces() {
    static const HeaderPieces p = [] {
        HeaderPieces h;
        h.start = makePiece(0, [](DxfWriter& w) {
            w.group(0, "SECTION");
            w.group(2, "HEADER");
            w.group(9, "$ACADVER");
            w.group(1, "AC1015");
            w.group(9, "$DWGCODEPAGE");
            w.group(3, "ANSI_932");
            w.group(9, "$INSBASE");
            w.point(10, 0.0, 0.0);
            w.group(9, "$EXTMIN");
        });
        h.toSeed = makePiece(0, [](DxfWriter& w) {
            w.group(9, "$LTSCALE");
            w.real(40, 1.0);
            w.group(9, "$TEXTSTYLE");
            w.group(7, kLabelStyle);
            w.group(9, "$CLAYER");
            w.group(8, "0");
            w.group(9, "$INSUNITS");
            w.integer(70, 4);  // millimetres
            w.group(9, "$MEASUREMENT");
            w.integer(70, 1);  // metric
            w.group(9, "$HANDSEED");
        });
        h.end = makePiece(0, [](DxfWriter& w) {
            w.group(0, "ENDSEC");
            w.group(0, "SECTION");
            w.group(2, "CLASSES");
            w.group(0, "CLASS");
            w.group(1, "LAYOUT");
            w.group(2, "AcDbLayout");
            w.group(3, "ObjectDBX Classes");
            w.integer(90, 0);
            w.integer(280, 0);
            w.integer(281, 0);
            w.group(0, "ENDSEC");
        });
        return h;
    }();
    return p;
}

}  // namespace

bool writeDxf(const HpglPlot& d, DxfOutput& output, DxfCounts* counts) {
    DxfCounts n;
    std::vector<int> pens;
    for (int pen = 1; pen <= 255; ++pen)
        if (d.pensUsed[static_cast<std::size_t>(pen)]) pens.push_back(pen);
    HpglBox limits = d.haveFrame ? d.frame : d.extents;
    if (limits.empty) limits.add(0, 0);
    HpglBox view = limits;
    view.add(d.extents);

    // The header holds the handle seed, the handle after the last entity:
    // the tables take one for the viewport, the line types and layer 0, one
    // per pen layer and four more (two styles, the application, the
    // dimension style), the blocks four, then each entity one.
    const TablePieces& tp = tablePieces();
    const unsigned long entities = static_cast<unsigned long>(d.strokes + d.arcs + d.labels);
    const unsigned long seed = kFirstHandle + tp.vportStart.handles + tp.toLayerCount.handles + tp.layerZero.handles +
                               static_cast<unsigned long>(pens.size()) + 4 + 4 + entities;

    DxfWriter::RecentReals recent;
    DxfWriter body;
    body.recent = &recent;
    if (output.memory) {
        body.out = std::move(*output.memory);
    } else {
        body.sink = &output;
        body.out.reserve(std::min<std::size_t>(8192 + 160 * pens.size() + 256 * entities, (1u << 16) + 8192));
    }
    const HeaderPieces& hp = headerPieces();
    body.fixed(hp.start);
    HpglBox extents = d.extents.empty ? limits : d.extents;
    body.point(10, mm(extents.low.x), mm(extents.low.y));
    body.group(9, "$EXTMAX");
    body.point(10, mm(extents.high.x), mm(extents.high.y));
    // The limits, then the paper (for readers that print the drawing on
    // it): both the frame.
    const std::pair<const char*, const char*> corners[] = {{"$LIMMIN", "$LIMMAX"}, {"$PLIMMIN", "$PLIMMAX"}};
    for (const auto& [low, high] : corners) {
        body.group(9, low);
        body.real(10, mm(limits.low.x));
        body.real(20, mm(limits.low.y));
        body.group(9, high);
        body.real(10, mm(limits.high.x));
        body.real(20, mm(limits.high.y));
    }
    body.fixed(hp.toSeed);
    body.handle(5, seed);
    body.fixed(hp.end);
    writeTables(body, pens, view);
    writeBlocks(body);

    body.group(0, "SECTION");
    body.group(2, "ENTITIES");
    HpglEntityReader strokes = readStrokes(d);
    for (HpglStroke s; nextStroke(strokes, s);) {
        entityStart(body, "LINE", s.pen, s.style, s.patternLength);
        body.group(100, "AcDbLine");
        body.point(10, mm(s.from.x), mm(s.from.y));
        body.point(11, mm(s.to.x), mm(s.to.y));
        ++n.lines;
        body.flushIfFull();
    }
    HpglEntityReader arcs = readArcs(d);
    for (HpglArc a; nextArc(arcs, a);) {
        entityStart(body, a.circle ? "CIRCLE" : "ARC", a.pen, a.style, a.patternLength);
        body.group(100, "AcDbCircle");
        body.point(10, mm(a.centre.x), mm(a.centre.y));
        body.real(40, a.radius / kPlotterUnitsPerMm);
        if (a.circle) {
            ++n.circles;
        } else {
            body.group(100, "AcDbArc");
            body.real(50, a.startDegrees);
            body.real(51, normalisedDegrees(a.startDegrees + a.sweepDegrees));
            ++n.arcs;
        }
        body.flushIfFull();
    }
    HpglEntityReader labels = readLabels(d);
    for (HpglLabel l; nextLabel(labels, l);) {
        entityStart(body, "TEXT", l.pen, HpglLineStyle::Solid, 0);
        body.group(100, "AcDbText");
        body.point(10, mm(l.position.x), mm(l.position.y));
        body.real(40, l.height / kPlotterUnitsPerMm);
        body.group(1, textValue(l.text));
        body.real(50, normalisedDegrees(l.angleDegrees));
        body.group(7, kLabelStyle);
        body.group(100, "AcDbText");
        ++n.texts;
        body.flushIfFull();
    }
    body.group(0, "ENDSEC");
    writeObjects(body, limits);
    body.group(0, "EOF");
    body.flush();
    if (output.memory) *output.memory = std::move(body.out);
    if (counts) *counts = n;
    // The measuring walk and this one read the same program the same way.
    return !body.failed && body.nextHandle == seed;
}

DxfFile buildDxf(const HpglPlot& plot) {
    DxfFile f;
    // Room for about 256 bytes per entity, but at most 1 MiB in advance; a larger file lets the
    // string grow.
    f.bytes.reserve(std::min<std::size_t>(8192 + 256 * static_cast<std::size_t>(plot.strokes + plot.arcs + plot.labels),
                                          1u << 20));
    DxfOutput out;
    out.memory = &f.bytes;
    DxfCounts n;
    writeDxf(plot, out, &n);
    f.lines = n.lines;
    f.arcs = n.arcs;
    f.circles = n.circles;
    f.texts = n.texts;
    return f;
}

DxfFile buildDxf(std::string_view hpgl) {
    // The program is kept in a local so that it lives until the entities have been read, which
    // happens inside buildDxf after the measuring.
    HpglProgram program = compileHpgl(hpgl, true);
    return buildDxf(measureHpglPlot(program));
}

}  // namespace tavik
