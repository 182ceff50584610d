// The HP-GL reader: the small interpreter of the instructions the plot output
// writes, shared by every output that is made from an .hpl file (the JWC
// writer now; DXF and printer output later).
//
// It is not a general HP-GL interpreter. It recognises a handful of
// two-letter instructions, takes their parameters by position and keeps the
// little state a pass over the file needs. Anything else is skipped. Any bytes
// can be read: a number out of range makes its instruction do nothing, a file
// cut off in the middle of an instruction ends with what is there.
//
// A file is read in passes, one per kind of output (HpglPass); each pass runs
// its own set of instructions with its own position rules and hands out
// events: lines, arcs, circles, labels and character sizes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// ---------------------------------------------------------------------------
// Tokens and parameters

// Splits the next instruction off a line buffer: up to and including the
// first ";" (the whole buffer when there is none), blanks trimmed. A label
// token ("LB" or "lb" in it) also takes the rest of the line, since a label's
// text may contain ";"; that rest stays in the buffer and is read again.
std::string_view nextToken(std::string_view& buffer);

// The instructions the reader knows, one bit each.
enum HpglCommand : std::uint32_t {
    kHpglIW = 1u << 0,
    kHpglNR = 1u << 1,
    kHpglSS = 1u << 2,
    kHpglSA = 1u << 3,
    kHpglSP = 1u << 4,
    kHpglLT = 1u << 5,
    kHpglPA = 1u << 6,
    kHpglPU = 1u << 7,
    kHpglPD = 1u << 8,
    kHpglLB = 1u << 9,
    kHpglDI = 1u << 10,
    kHpglSI = 1u << 11,
    kHpglAA = 1u << 12,
    kHpglCI = 1u << 13,
};

// The instructions a token is taken as: each mnemonic whose two letters, both
// upper case or both lower case, stand anywhere in the token. In a label
// token only the part up to its "LB" is looked at, so the JIS bytes of a
// label's character are never taken as an instruction.
std::uint32_t commandsOf(std::string_view token);
// True when commandsOf(token) holds the mnemonic ("PU", "pu", ...).
bool hasCommand(std::string_view token, std::string_view mnemonic);

// A parameter as read from a token.
struct HpglNumber {
    float value = 0;
    bool valid = true;  // false: beyond the plotter range (|v| > 2^30) or unreadable as a float
};

// The n-th parameter (n from 1) of an instruction: the fields after its first
// two characters (of a label token, only those before its "LB"), separated by
// commas or blanks. Asking for more parameters
// than there are gives the last one; a missing one reads as 0.
HpglNumber readParameter(std::string_view token, int n);
float parameter(std::string_view token, int n);

// The numeric value at the start of `text` (blanks skipped; sign, digits,
// point, digits, exponent); reading stops at the first character that cannot
// belong to the number. No digits give 0. `used`, when given, receives the
// bytes taken, blanks included (0 when there is no number).
HpglNumber numericValue(std::string_view text, std::size_t* used = nullptr);

// The Shift-JIS double-byte character for a JIS X 0208 code (two bytes
// 0x21..0x7E; other bytes are converted by the same rule).
std::array<char, 2> jisToSjis(unsigned char high, unsigned char low);

// ---------------------------------------------------------------------------
// Passes and events

// Which instructions a pass runs and how it places points:
//   Header: counts (lines, arcs and circles, labels) and character sizes;
//   Line:   straight lines;
//   Arc:    arcs and circles;
//   Text:   labels with their position, direction and size;
//   String: label texts only.
enum class HpglPass { Header, Line, Arc, Text, String };

struct HpglPoint {
    float x = 0;
    float y = 0;
};

// The state of one pass. Points have the origin already subtracted.
struct HpglReaderState {
    HpglPoint origin;       // from "IW"
    float pen = 1;          // "SP"; 0 or missing is 1
    float lineType = 1;     // "LT" parameter 1; 0 or missing is 1
    float lineTypeLength = 0;  // "LT" parameter 2: pattern length in % of the P1-P2 diagonal; 0 when not given
    int charSet = 0;        // 0 none yet, 1 standard ("SS"), 2 alternate/Kanji ("SA")
    HpglPoint current;      // the current point
    HpglPoint last;         // last coordinate pair seen (arc pass)
    HpglPoint lastLineEnd;  // end of the last line handed out (line pass)
    std::string labelText;  // Shift-JIS text collected since the last label ended
    float run = 0;          // "DI"
    float rise = 0;
    float charWidth = 0;    // "SI", centimetres
    float charHeight = 0;
    // Label text read in this pass, and whether some was dropped at the
    // limits below.
    std::size_t labelBytesRead = 0;
    bool labelTextCut = false;
};

// A label's text keeps at most this many bytes, and one pass reads at most
// this much label text in all: the rest of a label's line belongs to its text
// and is also read again as instructions, so a long line of short label
// instructions would otherwise make a text of every remaining byte, again and
// again.
constexpr std::size_t kHpglMaxLabelBytes = 65536;
constexpr std::size_t kHpglMaxLabelBytesPerPass = 16u << 20;

enum class HpglEventKind { Line, Arc, Circle, Label, CharacterSize };

struct HpglEvent {
    HpglEventKind kind = HpglEventKind::Line;
    // Line: from -> to. Arc: from = start point, to = centre. Circle: to =
    // centre. Label: from = position. (The header pass hands out counts
    // only: its points are all zero.)
    HpglPoint from;
    HpglPoint to;
    float sweep = 0;   // Arc: degrees, counter-clockwise
    float radius = 0;  // Circle: plotter units
    float pen = 1;
    float lineType = 1;
    float lineTypeLength = 0;  // Line, Arc, Circle: the "LT" pattern length
    // Label: the text (Shift-JIS), valid until the next call of nextHpglEvent.
    std::string_view text;
    int charSet = 0;
    float run = 0;  // Label: direction
    float rise = 0;
    float width = 0;  // Label: last character size; CharacterSize: the "SI" values
    float height = 0;
};

// A file cut into its instructions once; every pass reads this list.
struct HpglToken {
    std::uint64_t offset = 0;  // into the file's bytes
    std::uint32_t length = 0;
    std::uint32_t commands = 0;  // commandsOf the token
    std::uint32_t instructionLength = 0;  // a label token: up to its "LB"; others: all
    bool lineStart = false;      // the first token of its line (an empty line has one empty token)
};

struct HpglInstructions {
    std::string_view bytes;  // the file; must outlive the list
    std::vector<HpglToken> tokens;
};

// Lines end with CR LF, LF or CR; each line is cut with nextToken.
HpglInstructions splitHpgl(std::string_view bytes);

// One pass over a whole HP-GL file held in memory.
struct HpglReader {
    HpglPass pass = HpglPass::Header;
    // On: a label continues over lines until "PU" (the plot output writes one
    // "LB" line per character). Off: a label ends at the end of its line.
    bool labelsSpanLines = true;
    HpglReaderState state;

    // Reading position (internal).
    const HpglInstructions* file = nullptr;  // null: `owned`
    HpglInstructions owned;
    std::size_t nextToken = 0;
    std::string_view token;
    std::string_view instruction;
    std::uint32_t tokenCommands = 0;
    int nextHandler = 0;
    bool haveToken = false;
    bool injectedPenUp = false;
    std::string takenLabel;
};

// A pass over `file`, which must outlive the reader (several passes can share
// one list), or over bytes that are split for this pass alone.
HpglReader startHpglPass(const HpglInstructions& file, HpglPass pass, bool labelsSpanLines);
HpglReader startHpglPass(std::string_view bytes, HpglPass pass, bool labelsSpanLines);

// The next event of the pass; false at the end of the file. Between two calls
// the caller may change `reader.state`: the text pass leaves the point where a
// label ends to the caller, who sets `state.current` to it.
bool nextHpglEvent(HpglReader& reader, HpglEvent& event);

}  // namespace tavik
