/*
 * Cuts HP-GL bytes into tokens once, then replays them as events for one pass at a time. splitHpgl
 * goes line by line and records for each token its place, its command bits and the length of its
 * instruction part. A reader from startHpglPass walks these tokens, and nextHpglEvent runs the
 * handlers of the pass on each, in the fixed order of the pass's table. Handlers either change the
 * shared reader state (origin, pen, position, label text) or fill an event and stop the walk until
 * the next call. Numbers that are missing read as 0, while numbers out of range are marked invalid
 * and leave the state as it was.
 */
#include "jwc/hpgl_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavik {
namespace {

// Plotter coordinates beyond this are not coordinates of any plotter: an
// instruction with such a number does nothing.
constexpr double kPlotterRange = 1073741824.0;  // 2^30

// At three characters this is below the length limits in the PU handlers, so it ends a label
// without moving the position.
constexpr std::string_view kPenUp = "PU;";

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Expects capitals; callers fold lower case first. A pair that is no known mnemonic gives 0, which
// adds nothing when the bits are combined.
std::uint32_t mnemonicBit(char a, char b) {
    switch ((a << 8) | b) {
        case ('I' << 8) | 'W': return kHpglIW;
        case ('N' << 8) | 'R': return kHpglNR;
        case ('S' << 8) | 'S': return kHpglSS;
        case ('S' << 8) | 'A': return kHpglSA;
        case ('S' << 8) | 'P': return kHpglSP;
        case ('L' << 8) | 'T': return kHpglLT;
        case ('P' << 8) | 'A': return kHpglPA;
        case ('P' << 8) | 'U': return kHpglPU;
        case ('P' << 8) | 'D': return kHpglPD;
        case ('L' << 8) | 'B': return kHpglLB;
        case ('D' << 8) | 'I': return kHpglDI;
        case ('S' << 8) | 'I': return kHpglSI;
        case ('A' << 8) | 'A': return kHpglAA;
        case ('C' << 8) | 'I': return kHpglCI;
        default: return 0;
    }
}

// Position of the first "LB" or "lb" (npos when none).
std::size_t labelMnemonicAt(std::string_view token) {
    // Both letters must have the same case, and the pair may stand anywhere in the token, not only
    // at its start.
    for (std::size_t i = 0; i + 1 < token.size(); ++i) {
        if ((token[i] == 'L' && token[i + 1] == 'B') || (token[i] == 'l' && token[i + 1] == 'b')) return i;
    }
    return std::string_view::npos;
}

// The instruction part of a token: for a label token up to and including its
// "LB"; what follows is the label's text.
std::string_view instructionPart(std::string_view token) {
    std::size_t lb = labelMnemonicAt(token);
    return lb == std::string_view::npos ? token : token.substr(0, lb + 2);
}

// Only spaces go, tabs stay. Spaces at the end of a label's text survive as long as its terminator
// follows them.
std::string_view trimSpaces(std::string_view s) {
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ') ++a;
    std::size_t b = s.size();
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The number starting at `pos` (blanks first skipped); `pos` moves past it.
HpglNumber scanNumber(std::string_view s, std::size_t& pos) {
    const std::size_t origin = pos;
    std::size_t i = pos;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::size_t mantissa = i;
    std::size_t digits = 0;
    std::uint64_t whole = 0;        // the digits before the point, while they fit
    bool fractionIsZero = true;     // no digit other than 0 after the point
    while (i < s.size() && isDigit(s[i])) {
        // Stopping at 18 digits keeps `whole` inside 64 bits. Longer numbers are still counted in
        // `digits` and are converted by from_chars below, so the cut value is not used.
        if (digits < 18) whole = whole * 10 + static_cast<unsigned>(s[i] - '0');
        ++i, ++digits;
    }
    std::size_t wholeDigits = digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            fractionIsZero = fractionIsZero && s[i] == '0';
            ++i, ++digits;
        }
    }
    // No digits at all is a valid 0 and leaves `pos` where it was, even when blanks or a sign were
    // seen. Callers therefore cannot tell a missing number from a written 0 by `valid`.
    if (digits == 0) {
        pos = origin;
        return {0.0f, true};
    }
    bool exponent = false;
    // The exponent is taken only when a digit follows it: "5E3" is 5000, while "5E" is 5 with
    // `pos` left on the "E".
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            i = j;
            exponent = true;
        }
    }
    // Set before the range checks, so that a number out of range is still stepped over and the
    // numbers after it keep their places.
    pos = i;
    float value;
    if (!exponent && fractionIsZero && wholeDigits <= 15) {
        // A whole number (the plot output's coordinates): exact in a double,
        // so one rounding to float.
        value = static_cast<float>(static_cast<double>(whole));
    } else {
        auto [end, ec] = std::from_chars(s.data() + mantissa, s.data() + i, value);
        if (ec != std::errc() || end != s.data() + i) return {0.0f, false};
    }
    // Exactly 2^30 is still accepted; "2000000000" is not and comes back as an invalid 0.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<float>(kPlotterRange)) return {0.0f, false};
    // A negative zero is avoided: "-0" gives plain 0.
    if (negative && value != 0.0f) value = -value;
    return {value, true};
}

// A sign or a point counts only with a digit behind it: "-3", ".5" and "+.5" start a number, "-"
// and "-x" do not.
bool startsNumber(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return false;
    if (isDigit(s[pos])) return true;
    std::size_t i = pos;
    if (s[i] == '+' || s[i] == '-') ++i;
    if (i < s.size() && isDigit(s[i])) return true;
    return i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1]);
}

}  // namespace

// Takes one token off the front of `buffer`, with its ";" when there is one. Without a ";" the
// rest of the buffer is the token, and the buffer becomes empty, which ends the loop in splitHpgl.
std::string_view nextToken(std::string_view& buffer) {
    std::size_t p = buffer.find(';');
    std::string_view token;
    if (p == std::string_view::npos) {
        token = buffer;
        buffer = {};
    } else {
        token = buffer.substr(0, p + 1);
        std::string_view rest = buffer.substr(p + 1);
        // A label's text may itself contain ";", so its token reaches to the end of the buffer.
        // The buffer still advances only past the first ";", so what follows is also returned as
        // tokens of its own.
        if (labelMnemonicAt(token) != std::string_view::npos) token = buffer;
        buffer = rest;
    }
    return trimSpaces(token);
}

// Tests each pair of neighbouring letters, overlaps included: "PUPD" is looked up as PU, UP and PD
// and gives the bits of PU and PD. The search stops at "LB", so letters in a label's text cannot
// pass for commands. Pairs of mixed case such as "Pu" are ignored.
std::uint32_t commandsOf(std::string_view token) {
    std::string_view region = instructionPart(token);
    std::uint32_t commands = 0;
    for (std::size_t i = 0; i + 1 < region.size(); ++i) {
        char a = region[i];
        char b = region[i + 1];
        if (isUpper(a) && isUpper(b))
            commands |= mnemonicBit(a, b);
        else if (isLower(a) && isLower(b))
            commands |= mnemonicBit(static_cast<char>(a - 'a' + 'A'), static_cast<char>(b - 'a' + 'A'));
    }
    return commands;
}

// Ignores the case of `mnemonic`; one that is not two characters long or not known gives false.
bool hasCommand(std::string_view token, std::string_view mnemonic) {
    if (mnemonic.size() != 2) return false;
    char a = mnemonic[0];
    char b = mnemonic[1];
    if (isLower(a)) a = static_cast<char>(a - 'a' + 'A');
    if (isLower(b)) b = static_cast<char>(b - 'a' + 'A');
    std::uint32_t bit = mnemonicBit(a, b);
    return bit != 0 && (commandsOf(token) & bit) != 0;
}

// `used`, when given, receives the number of characters consumed, leading blanks included, or 0
// when there was no number.
HpglNumber numericValue(std::string_view text, std::size_t* used) {
    std::size_t pos = 0;
    HpglNumber v = scanNumber(text, pos);
    if (used) *used = pos;
    return v;
}

namespace {

// Finds the n-th number, counted from 1, after the two letters of the mnemonic. Commas separate
// fields, and blanks can separate several numbers within a field: "PA10 20,30;" has the parameters
// 10, 20 and 30. An empty field counts as one parameter of value 0. When there are fewer than n
// numbers the last one is returned, so parameter 2 of "LT-3;" is -3 again.
HpglNumber parameterOf(std::string_view instruction, int n) {
    std::string_view rest = instruction.size() > 2 ? instruction.substr(2) : std::string_view{};
    HpglNumber result;
    int index = 0;
    while (true) {
        std::size_t comma = rest.find(',');
        bool lastField = comma == std::string_view::npos;
        std::string_view field = lastField ? rest : rest.substr(0, comma);
        if (!lastField) {
            // Leading characters that cannot start a number are dropped (one
            // character always remains).
            std::size_t a = 0;
            while (a + 1 < field.size() && (field[a] < '-' || field[a] > '9')) ++a;
            // This passes over the second mnemonic in "PUPD100,200;", whose first field is
            // "PD100". The last field is not treated this way: if it starts with a letter it reads
            // as 0.
            field = field.substr(a);
        }
        std::size_t pos = 0;
        while (true) {
            result = scanNumber(field, pos);
            if (++index >= n) return result;
            std::size_t next = pos;
            while (next < field.size() && isBlank(field[next])) ++next;
            // A further number needs a blank before it, so "5-3" counts as the single number 5.
            if (next == pos || !startsNumber(field, next)) break;
            pos = next;
        }
        if (lastField) return result;
        rest = rest.substr(comma + 1);
    }
}

}  // namespace

// Cutting at "LB" first keeps digits in a label's text from being read as parameters.
HpglNumber readParameter(std::string_view token, int n) { return parameterOf(instructionPart(token), n); }

// An invalid number also comes out as 0 here; use readParameter where the difference matters.
float parameter(std::string_view token, int n) { return readParameter(token, n).value; }

// Converts a two-byte JIS code, whose bytes are expected in 0x21..0x7E and are not checked, to
// Shift-JIS. Two JIS rows share one lead byte: 0x30 0x21 gives (0x31 >> 1) + 0x70 = 0x88 and 0x21
// + 0x7E = 0x9F.
std::array<char, 2> jisToSjis(unsigned char high, unsigned char low) {
    // Rows above 0x5E take the larger offset, so the lead byte jumps from 0x9F to 0xE0 and leaves
    // out the range of the single-byte katakana.
    unsigned s1 = ((high + 1u) >> 1) + (high <= 0x5E ? 0x70u : 0xB0u);
    unsigned s2;
    // Odd rows fill the lower half of the second byte. From 0x60 on, one more is added to step
    // over 0x7F: 0x5F becomes 0x7E and 0x60 becomes 0x80.
    if (high & 1u)
        s2 = low + (low >= 0x60 ? 0x20u : 0x1Fu);
    else
        s2 = low + 0x7Eu;
    return {static_cast<char>(s1 & 0xFFu), static_cast<char>(s2 & 0xFFu)};
}

// ---------------------------------------------------------------------------

namespace {

// One value for each piece of work in runHandler; SS and SA share one because both only choose the
// character set.
enum class Handler { IW, NR, SSSA, SP, LT, PA, PU, PD, LB, DI, SI, AA, CI };

struct HandlerList {
    const Handler* items;
    int count;
};

// The order in these tables is the order in which handlers run on one token, whatever the order of
// the mnemonics in it. NR stands before PU in each table because it turns the token into "PU;",
// which the PU handler must then see.
constexpr Handler kHeaderHandlers[] = {Handler::NR, Handler::SSSA, Handler::LB, Handler::PU,
                                       Handler::SI, Handler::AA,   Handler::CI, Handler::PD};
// There is no LB here, so no text is collected; SS and SA stay in only because PU must know that a
// label came in between.
constexpr Handler kLineHandlers[] = {Handler::IW, Handler::NR, Handler::SSSA, Handler::SP,
                                     Handler::LT, Handler::PA, Handler::PU,   Handler::PD};
constexpr Handler kArcHandlers[] = {Handler::IW, Handler::NR, Handler::SSSA, Handler::SP, Handler::LT,
                                    Handler::PA, Handler::PU, Handler::PD,   Handler::CI, Handler::AA};
// Position, direction and size come before LB and PU, so they are already up to date when PU hands
// out the label.
constexpr Handler kTextHandlers[] = {Handler::IW, Handler::NR, Handler::SSSA, Handler::SP, Handler::PA,
                                     Handler::DI, Handler::SI, Handler::LB,   Handler::PU, Handler::PD};
constexpr Handler kStringHandlers[] = {Handler::NR, Handler::SSSA, Handler::LB, Handler::PU};

HandlerList handlersOf(HpglPass pass) {
    switch (pass) {
        case HpglPass::Header: return {kHeaderHandlers, static_cast<int>(std::size(kHeaderHandlers))};
        case HpglPass::Line: return {kLineHandlers, static_cast<int>(std::size(kLineHandlers))};
        case HpglPass::Arc: return {kArcHandlers, static_cast<int>(std::size(kArcHandlers))};
        case HpglPass::Text: return {kTextHandlers, static_cast<int>(std::size(kTextHandlers))};
        case HpglPass::String: return {kStringHandlers, static_cast<int>(std::size(kStringHandlers))};
    }
    return {kStringHandlers, 0};
}

std::uint32_t bitOf(Handler h) {
    switch (h) {
        case Handler::IW: return kHpglIW;
        case Handler::NR: return kHpglNR;
        case Handler::SSSA: return kHpglSS | kHpglSA;
        case Handler::SP: return kHpglSP;
        case Handler::LT: return kHpglLT;
        case Handler::PA: return kHpglPA;
        case Handler::PU: return kHpglPU;
        case Handler::PD: return kHpglPD;
        case Handler::LB: return kHpglLB;
        case Handler::DI: return kHpglDI;
        case Handler::SI: return kHpglSI;
        case Handler::AA: return kHpglAA;
        case Handler::CI: return kHpglCI;
    }
    return 0;
}

// The first two parameters as a point with the origin subtracted; false when
// either is out of range.
bool readPoint(const HpglReader& r, HpglPoint& p) {
    // With a single number in the instruction, parameterOf returns it for y as well, and with none
    // both are 0. Callers that must not move on a bare "PU;" or "PD;" check the token length
    // first.
    HpglNumber x = parameterOf(r.instruction, 1);
    HpglNumber y = parameterOf(r.instruction, 2);
    if (!x.valid || !y.valid) return false;
    p = {x.value - r.state.origin.x, y.value - r.state.origin.y};
    return true;
}

// Writes `a` and `b` only when both numbers are valid. The origin is not subtracted, as IW, DI and
// SI do not give points relative to it.
bool readTwo(const HpglReader& r, float& a, float& b) {
    HpglNumber p1 = parameterOf(r.instruction, 1);
    HpglNumber p2 = parameterOf(r.instruction, 2);
    if (!p1.valid || !p2.valid) return false;
    a = p1.value;
    b = p2.value;
    return true;
}

void appendLabelText(HpglReaderState& s, std::string_view token) {
    // Text before the first SS or SA is dropped, since its character set is not known.
    if (s.charSet == 0 || token.size() < 3) return;
    // "LB", the text, the terminator.
    std::string_view text = token.substr(2, token.size() - 3);
    // Two limits apply: the bytes in the current label and the bytes read over the whole pass. The
    // first subtraction cannot wrap, because never more than `room` bytes are added below.
    std::size_t room = std::min(kHpglMaxLabelBytes - s.labelText.size(),
                                kHpglMaxLabelBytesPerPass - std::min(kHpglMaxLabelBytesPerPass, s.labelBytesRead));
    // Double-byte text counts in whole pairs, so an odd last byte is dropped without being
    // reported as a cut. With room for 5 bytes, a text of 6 sets the flag and 4 bytes are stored.
    if (room < (s.charSet == 1 ? text.size() : text.size() / 2 * 2)) s.labelTextCut = true;
    // A byte 0 cannot stand in a text that is stored 0-terminated.
    if (s.charSet == 1) {
        text = text.substr(0, room);
        s.labelBytesRead += text.size();
        for (char c : text)
            if (c != '\0') s.labelText.push_back(c);
        return;
    }
    text = text.substr(0, std::min(text.size(), room) / 2 * 2);
    s.labelBytesRead += text.size();
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        auto sj = jisToSjis(static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1]));
        for (char c : sj)
            if (c != '\0') s.labelText.push_back(c);
    }
}

// Moves the collected text to `takenLabel`, where it stays until the next label is taken, and
// leaves labelText empty. The character set and labelBytesRead are kept: later text needs the one,
// and the limit for the pass rests on the other.
void takeLabel(HpglReader& r, HpglEvent& e) {
    r.takenLabel.swap(r.state.labelText);
    r.state.labelText.clear();
    e = HpglEvent{};
    e.kind = HpglEventKind::Label;
    e.text = r.takenLabel;
    e.charSet = r.state.charSet;
    e.from = r.state.current;
    e.pen = r.state.pen;
    e.lineType = r.state.lineType;
    e.run = r.state.run;
    e.rise = r.state.rise;
    e.width = r.state.charWidth;
    e.height = r.state.charHeight;
}

// Runs one handler on the current token; true when it produced an event.
bool runHandler(HpglReader& r, Handler h, HpglEvent& e) {
    HpglReaderState& s = r.state;
    const std::size_t length = r.token.size();
    switch (h) {
        case Handler::IW: {
            float x, y;
            if (readTwo(r, x, y)) s.origin = {x, y};
            return false;
        }
        case Handler::NR:
            // Handled as a pen-up without coordinates: it ends an open label, and any other
            // command in the same token is lost.
            r.token = kPenUp;
            r.instruction = kPenUp;
            r.tokenCommands = kHpglPU;
            return false;
        case Handler::SSSA:
            if (r.tokenCommands & kHpglSS) s.charSet = 1;
            if (r.tokenCommands & kHpglSA) s.charSet = 2;
            return false;
        case Handler::SP: {
            HpglNumber v = numericValue(r.instruction.size() > 2 ? r.instruction.substr(2) : std::string_view{});
            // Pen 0 becomes pen 1, and so does "SP;", whose missing number reads as 0.
            if (v.valid) s.pen = v.value == 0 ? 1.0f : v.value;
            return false;
        }
        case Handler::LT: {
            HpglNumber v = parameterOf(r.instruction, 1);
            if (v.valid) {
                s.lineType = v.value == 0 ? 1.0f : v.value;
                // A second parameter only when there is a comma: asked for
                // anyway, "LT-3;" would give its first one again.
                HpglNumber length = parameterOf(r.instruction, 2);
                bool given = r.instruction.find(',') != std::string_view::npos;
                s.lineTypeLength = given && length.valid ? length.value : 0.0f;
            }
            return false;
        }
        case Handler::PA: {
            HpglPoint p;
            // "PA1,2" is the shortest form with two coordinates. Without the length test "PA;"
            // would read as the point 0,0 and move the position.
            if (length >= 5 && readPoint(r, p)) s.current = p;
            return false;
        }
        case Handler::PU:
            switch (r.pass) {
                case HpglPass::Header:
                case HpglPass::String:
                    // Until the first SS or SA there can be no label. After that each PU gives a
                    // Label event, even with empty text, so callers must expect empty labels.
                    if (s.charSet == 0) return false;
                    takeLabel(r, e);
                    return true;
                case HpglPass::Line: {
                    if (s.charSet != 0) {
                        // The moves that placed a label have changed `current`. The first PU after
                        // it returns to the end of the last stroke, before its own coordinates, if
                        // it has them, are applied.
                        s.current = s.lastLineEnd;
                        s.charSet = 0;
                    }
                    HpglPoint p;
                    if (length >= 5 && readPoint(r, p)) s.current = p;
                    return false;
                }
                case HpglPass::Arc: {
                    HpglPoint p;
                    if (length >= 6 && readPoint(r, p)) s.last = p;
                    // `last` changes only with coordinates or with an arc's centre, while PA
                    // changes `current` alone. A bare "PU;" therefore takes back a PA move made
                    // since.
                    s.current = s.last;
                    return false;
                }
                case HpglPass::Text: {
                    HpglPoint p;
                    if (length >= 5 && readPoint(r, p)) s.current = p;
                    // The PU's own coordinates have already been applied here, so the label is
                    // reported at them if it has any; the bare "PU;" put in at a line end leaves
                    // the position alone.
                    if (s.charSet == 0) return false;
                    takeLabel(r, e);
                    return true;
                }
            }
            return false;
        case Handler::PD:
            switch (r.pass) {
                case HpglPass::Header: {
                    HpglPoint p;
                    // The same test as in the line pass, so both passes give the same number of
                    // Line events; here the event carries only its kind.
                    if (length < 6 || !readPoint(r, p)) return false;
                    e = HpglEvent{};
                    e.kind = HpglEventKind::Line;
                    return true;
                }
                case HpglPass::Line: {
                    HpglPoint p;
                    if (length < 6 || !readPoint(r, p)) return false;
                    e = HpglEvent{};
                    e.kind = HpglEventKind::Line;
                    e.from = s.current;
                    e.to = p;
                    e.pen = s.pen;
                    e.lineType = s.lineType;
                    e.lineTypeLength = s.lineTypeLength;
                    // Each stroke starts where the one before it ended, so a run of PD
                    // instructions draws a connected line.
                    s.current = p;
                    s.lastLineEnd = p;
                    return true;
                }
                case HpglPass::Arc: {
                    HpglPoint p;
                    if (length >= 6 && readPoint(r, p)) s.last = p;
                    s.current = s.last;
                    return false;
                }
                case HpglPass::Text: {
                    HpglPoint p;
                    if (readPoint(r, p)) s.current = p;
                    return false;
                }
                case HpglPass::String: return false;
            }
            return false;
        case Handler::LB:
            appendLabelText(s, r.token);
            return false;
        case Handler::DI: {
            float a, b;
            if (readTwo(r, a, b)) {
                s.run = a;
                s.rise = b;
            }
            return false;
        }
        case Handler::SI: {
            float w, hgt;
            if (!readTwo(r, w, hgt)) return false;
            // The header pass reports each size as an event; the other pass that handles SI, the
            // text pass, keeps it for the labels that follow.
            if (r.pass == HpglPass::Header) {
                e = HpglEvent{};
                e.kind = HpglEventKind::CharacterSize;
                e.width = w;
                e.height = hgt;
                return true;
            }
            s.charWidth = w;
            s.charHeight = hgt;
            return false;
        }
        case Handler::AA: {
            HpglPoint c;
            HpglNumber sweep = parameterOf(r.instruction, 3);
            if (!readPoint(r, c) || !sweep.valid) return false;
            e = HpglEvent{};
            e.kind = HpglEventKind::Arc;
            if (r.pass == HpglPass::Arc) {
                // A circle or a bare PU after the arc then refers to the arc's centre. The start
                // of the arc is `current`, which is not moved to the arc's end.
                s.last = c;
                e.from = s.current;
                e.to = c;
                e.sweep = sweep.value;
                e.pen = s.pen;
                e.lineType = s.lineType;
                e.lineTypeLength = s.lineTypeLength;
            }
            return true;
        }
        case Handler::CI: {
            HpglNumber radius = parameterOf(r.instruction, 1);
            if (!radius.valid) return false;
            e = HpglEvent{};
            e.kind = HpglEventKind::Circle;
            if (r.pass == HpglPass::Arc) {
                // CI names no centre of its own: it is the point of the latest PU or PD with
                // coordinates, or the centre of a later arc. A PA move does not affect it.
                e.to = s.last;
                e.radius = radius.value;
                e.pen = s.pen;
                e.lineType = s.lineType;
                e.lineTypeLength = s.lineTypeLength;
            }
            return true;
        }
    }
    return false;
}

// Cuts the next line off the input: line ends are CR LF, LF or CR.
std::string_view takeLine(std::string_view& input) {
    std::size_t p = 0;
    while (p < input.size() && input[p] != '\n' && input[p] != '\r') ++p;
    if (p == input.size()) {
        std::string_view line = input;
        input = {};
        return line;
    }
    std::string_view line = input.substr(0, p);
    // CR LF must go as one line end; taken singly, the LF would add an empty line, and that would
    // end an open label.
    std::size_t skip = (input[p] == '\r' && p + 1 < input.size() && input[p + 1] == '\n') ? 2 : 1;
    input = input.substr(p + skip);
    return line;
}

// Looked up on each use instead of storing a pointer to `owned`, which would point into the old
// object once the reader is copied or moved.
const HpglInstructions& instructionsOf(const HpglReader& r) { return r.file ? *r.file : r.owned; }

// Moves to the next token; false at the end of the input.
bool fetchToken(HpglReader& r) {
    const HpglInstructions& f = instructionsOf(r);
    if (r.nextToken >= f.tokens.size()) return false;
    const HpglToken& t = f.tokens[r.nextToken];
    // nextToken does not advance in this branch, so the first token of the new line is fetched on
    // the following call. injectedPenUp keeps the same line start from producing a second "PU;".
    if (t.lineStart && !r.labelsSpanLines && !r.state.labelText.empty() && !r.injectedPenUp) {
        // A label ends at the end of its line: "PU;" is taken before the
        // next line is read.
        r.token = kPenUp;
        r.instruction = kPenUp;
        r.tokenCommands = kHpglPU;
        r.injectedPenUp = true;
    } else {
        r.token = f.bytes.substr(t.offset, t.length);
        r.instruction = r.token.substr(0, t.instructionLength);
        r.tokenCommands = t.commands;
        r.injectedPenUp = false;
        ++r.nextToken;
    }
    r.nextHandler = 0;
    r.haveToken = true;
    return true;
}

}  // namespace

HpglInstructions splitHpgl(std::string_view bytes) {
    HpglInstructions f;
    f.bytes = bytes;
    // A guess of one token per eight bytes, to save reallocations; more tokens still fit.
    f.tokens.reserve(bytes.size() / 8 + 16);
    std::string_view input = bytes;
    while (!input.empty()) {
        std::string_view line = takeLine(input);
        bool first = true;
        do {
            // The loop body runs once even for an empty line, which so gives one empty token
            // marked lineStart.
            std::string_view token = nextToken(line);
            HpglToken t;
            t.offset = token.empty() ? 0 : static_cast<std::uint64_t>(token.data() - bytes.data());
            t.length = static_cast<std::uint32_t>(token.size());
            t.commands = commandsOf(token);
            t.instructionLength = static_cast<std::uint32_t>(instructionPart(token).size());
            t.lineStart = first;
            first = false;
            f.tokens.push_back(t);
        } while (!line.empty());
    }
    return f;
}

// The reader keeps a pointer to `file`, which must outlive it. Several passes can share one split,
// each with its own reader and state.
HpglReader startHpglPass(const HpglInstructions& file, HpglPass pass, bool labelsSpanLines) {
    HpglReader r;
    r.pass = pass;
    r.labelsSpanLines = labelsSpanLines;
    r.file = &file;
    return r;
}

// Splits the bytes into the reader itself; for more than one pass over the same input, the other
// overload avoids splitting again.
HpglReader startHpglPass(std::string_view bytes, HpglPass pass, bool labelsSpanLines) {
    HpglReader r;
    r.pass = pass;
    r.labelsSpanLines = labelsSpanLines;
    r.owned = splitHpgl(bytes);
    return r;
}

// Returns false at the end of the input, leaving `event` as it was, and does so again on further
// calls. One token can give several events, so the reader remembers both the token and the next
// handler between calls.
bool nextHpglEvent(HpglReader& r, HpglEvent& event) {
    HandlerList handlers = handlersOf(r.pass);
    while (true) {
        if (!r.haveToken && !fetchToken(r)) return false;
        while (r.nextHandler < handlers.count) {
            // Advanced before the handler runs, so that after an event the next call goes on with
            // the following handler and does not repeat this one.
            Handler h = handlers.items[r.nextHandler++];
            // Read afresh for each handler, because NR replaces the command bits while the token
            // is being worked on.
            if ((r.tokenCommands & bitOf(h)) == 0) continue;
            if (runHandler(r, h, event)) return true;
        }
        r.haveToken = false;
    }
}

}  // namespace tavik
