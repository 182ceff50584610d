// The HP-GL reader: the small interpreter of the instructions the plot output
// writes, shared by every output that is made from an .hpl file (JWC, DXF,
// the printer's page).
//
// It is not a general HP-GL interpreter. It recognises a handful of
// two-letter instructions, takes their parameters by position and keeps the
// little state a pass over the file needs. Anything else is skipped. Any bytes
// can be read: a number out of range makes its instruction do nothing, a file
// cut off in the middle of an instruction ends with what is there.
//
// A file is read and tokenized once into a program (HpglProgram); the passes,
// one per kind of output (HpglPass), walk that program, each running its own
// set of instructions with its own position rules, and hand out events:
// lines, arcs, circles, labels and character sizes.
#pragma once

#include <array>
#include <memory>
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
    float run = 0;          // "DI"
    float rise = 0;
    float charWidth = 0;    // "SI", centimetres
    float charHeight = 0;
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

// ---------------------------------------------------------------------------
// The program: a plot file read and tokenized once
//
// Every instruction that some pass acts on is kept, in the order of the file,
// as a few 32-bit words: its instruction bits, the facts about its token the
// passes test (length, a comma), its parameters already converted and, for
// the pen-up that ends a label, the label's text. Tokens no pass acts on are
// not kept. The label texts are collected here once, since the passes that
// read them (header, text and string) collect them the same way; they lie in
// one text area of the program, so the file's bytes are not needed any more.
// "NR" is kept as the "PU;" it stands for (after an "IW" of the same token).

// One instruction as the passes see it.
struct HpglInstruction {
    std::uint32_t commands = 0;  // HpglCommand bits
    bool atLeast5 = false;       // the token is at least 5 characters long
    bool atLeast6 = false;
    bool hasComma = false;       // the instruction part holds a ","
    bool injected = false;       // the "PU;" that ends a label at its line end (mode flag off)
    HpglNumber p[4];             // parameters 1..4 (those the instruction needs; the rest 0)
    HpglNumber spValue;          // "SP": the number after the first two characters
    bool endsLabel = false;      // a pen-up while a character set is chosen
    int labelCharSet = 0;        // then: the character set, and the text
    std::string_view labelText;
};

struct HpglProgram {
    std::vector<std::uint32_t> code;
    std::string text;  // the label texts, one after the other
    bool labelsSpanLines = true;
    // The first "IW" with four readable parameters.
    bool haveFrame = false;
    float frame[4] = {0, 0, 0, 0};
    std::size_t instructions = 0;
    std::size_t bytesRead = 0;
    // Label text dropped at the reader's limits.
    bool labelTextCut = false;
};

// Reads the plot in pieces of any size, in order; `finish` after the last.
struct HpglCompiler {
    explicit HpglCompiler(bool labelsSpanLines);
    void feed(std::string_view bytes);
    HpglProgram finish();

    // Internal.
    HpglProgram program;
    std::string carry;  // the start of a line whose end has not been read yet
    int charSet = 0;
    std::size_t labelStart = 0;  // where the pending label's text starts in program.text
    std::size_t labelBytesRead = 0;
    void line(std::string_view line);
    void token(std::string_view token, std::size_t labelAt, std::uint32_t commands);
    void emit(HpglInstruction& ins, std::string_view instruction, std::size_t maxParameter);
    void appendLabel(std::string_view token);
    void takeLines(std::string_view& input, bool atEnd);
};

// A whole plot in memory, tokenized.
HpglProgram compileHpgl(std::string_view bytes, bool labelsSpanLines);

// A plot file read in pieces (memory for the program, not for the file). On
// failure false and a one-line reason.
bool readHpglFile(const std::string& path, bool labelsSpanLines, HpglProgram& program, std::string& error);

// Walks the program: false at its end.
struct HpglCursor {
    const HpglProgram* program = nullptr;
    std::size_t at = 0;
};
// Only instructions with one of the `wanted` bits are given; the injected
// pen-ups only with `takesInjected`.
bool nextInstruction(HpglCursor& cursor, HpglInstruction& ins, std::uint32_t wanted = ~0u,
                     bool takesInjected = true);

// The parameters 1..count of an instruction part at once, each as
// readParameter would read it.
void readParameters(std::string_view instruction, HpglNumber* out, int count);

// One pass over a program.
struct HpglReader {
    HpglPass pass = HpglPass::Header;
    HpglReaderState state;

    // Reading position (internal).
    std::shared_ptr<const HpglProgram> owned;  // for a pass over bytes
    HpglCursor cursor;
    std::uint32_t wanted = 0;
    bool takesInjected = true;
    HpglInstruction ins;
    int nextHandler = 0;
    bool haveInstruction = false;
};

// A pass over `program`, which must outlive the reader (several passes
// share one program), or over bytes tokenized for this pass alone.
HpglReader startHpglPass(const HpglProgram& program, HpglPass pass);
HpglReader startHpglPass(std::string_view bytes, HpglPass pass, bool labelsSpanLines);

// The next event of the pass; false at the end of the file. Between two calls
// the caller may change `reader.state`: the text pass leaves the point where a
// label ends to the caller, who sets `state.current` to it.
bool nextHpglEvent(HpglReader& reader, HpglEvent& event);

}  // namespace tavik
