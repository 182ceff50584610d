#include "hpgl/hpgl_reader.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// Plotter coordinates beyond this are not coordinates of any plotter: an
// instruction with such a number does nothing.
constexpr double kPlotterRange = 1073741824.0;  // 2^30

constexpr std::string_view kPenUp = "PU;";

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint32_t mnemonicBit(char a, char b) {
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

// The instruction bit of each pair of letters of one case: the letters
// are classed 0..25 (upper case) and 32..57 (lower case), every other byte
// 63, and a pair of classes indexes the table (no branch per byte).
struct MnemonicTable {
    unsigned char letterClass[256] = {};
    std::uint32_t bits[64 * 64] = {};
    constexpr MnemonicTable() {
        for (int c = 0; c < 256; ++c) letterClass[c] = 63;
        for (int k = 0; k < 26; ++k) {
            letterClass['A' + k] = static_cast<unsigned char>(k);
            letterClass['a' + k] = static_cast<unsigned char>(32 + k);
        }
        for (char a = 'A'; a <= 'Z'; ++a) {
            for (char b = 'A'; b <= 'Z'; ++b) {
                std::uint32_t bit = mnemonicBit(a, b);
                bits[(a - 'A') * 64 + (b - 'A')] = bit;
                bits[(32 + a - 'A') * 64 + (32 + b - 'A')] = bit;
            }
        }
    }
};
constexpr MnemonicTable kMnemonics;

// The scan of the letter pairs looks up two constant tables per byte of a
// plot, with indexes in range by construction (a class is 0..63). The
// undefined-behaviour checks of the sanitizer build would test each lookup,
// and the fuzzer's comparison tracing would record each test: they are left
// out here (AddressSanitizer still checks every byte read).
#if defined(__clang__)
#define TAVIK_TABLE_SCAN __attribute__((no_sanitize("undefined")))
#else
#define TAVIK_TABLE_SCAN
#endif

// The bits of the letter pair ending at s[i] (i >= 1).
[[gnu::always_inline]] TAVIK_TABLE_SCAN inline std::uint32_t pairBit(const unsigned char* s, std::size_t i) {
    const unsigned char* letterClass = kMnemonics.letterClass;
    const std::uint32_t* bits = kMnemonics.bits;
    return bits[letterClass[s[i - 1]] * 64u + letterClass[s[i]]];
}

// The bits of the eight pairs ending at s[i..i + 8), written out: a plot
// has long lines, and a branch per byte is what the scan would cost.
[[gnu::always_inline]] TAVIK_TABLE_SCAN inline std::uint32_t blockBits(const unsigned char* s, std::size_t i) {
    return pairBit(s, i) | pairBit(s, i + 1) | pairBit(s, i + 2) | pairBit(s, i + 3) | pairBit(s, i + 4) |
           pairBit(s, i + 5) | pairBit(s, i + 6) | pairBit(s, i + 7);
}

// The instructions of a token's instruction part (up to and including its
// first "LB" or "lb"), and where that "LB" stands (npos: none): one scan,
// eight pairs at a time.
TAVIK_TABLE_SCAN std::uint32_t scanCommands(std::string_view token, std::size_t& lb) {
    lb = std::string_view::npos;
    const auto* s = reinterpret_cast<const unsigned char*>(token.data());
    const std::size_t n = token.size();
    std::uint32_t commands = 0;
    std::size_t i = 1;
    for (; i + 8 <= n; i += 8) {
        std::uint32_t block = blockBits(s, i);
        if (block & kHpglLB) break;  // the label is in this block
        commands |= block;
    }
    for (; i < n; ++i) {
        std::uint32_t bit = pairBit(s, i);
        commands |= bit;
        if (bit & kHpglLB) {
            lb = i - 1;
            break;
        }
    }
    return commands;
}

TAVIK_TABLE_SCAN std::uint32_t commandsIn(std::string_view region) {
    const auto* s = reinterpret_cast<const unsigned char*>(region.data());
    const std::size_t n = region.size();
    std::uint32_t commands = 0;
    std::size_t i = 1;
    for (; i + 8 <= n; i += 8) commands |= blockBits(s, i);
    for (; i < n; ++i) commands |= pairBit(s, i);
    return commands;
}

// Position of the first "LB" or "lb" (npos when none).
std::size_t labelMnemonicAt(std::string_view token) {
    std::size_t lb;
    scanCommands(token, lb);
    return lb;
}

// The instruction part of a token: for a label token up to and including its
// "LB"; what follows is the label's text.
std::string_view instructionPart(std::string_view token) {
    std::size_t lb = labelMnemonicAt(token);
    return lb == std::string_view::npos ? token : std::string_view(token.data(), lb + 2);
}

std::string_view trimSpaces(std::string_view s) {
    const char* d = s.data();
    std::size_t a = 0;
    while (a < s.size() && d[a] == ' ') ++a;
    std::size_t b = s.size();
    while (b > a && d[b - 1] == ' ') --b;
    return std::string_view(s.data() + a, b - a);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The number starting at `pos` (blanks first skipped); `pos` moves past it.
HpglNumber scanNumber(std::string_view s, std::size_t& pos) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    const char* i = begin + pos;
    while (i < end && isBlank(*i)) ++i;
    bool negative = false;
    if (i < end && (*i == '+' || *i == '-')) {
        negative = *i == '-';
        ++i;
    }
    const char* mantissa = i;
    std::size_t digits = 0;
    std::uint64_t whole = 0;        // the digits before the point, while they fit
    bool fractionIsZero = true;     // no digit other than 0 after the point
    while (i < end && isDigit(*i)) {
        if (digits < 18) whole = whole * 10 + static_cast<unsigned>(*i - '0');
        ++i, ++digits;
    }
    std::size_t wholeDigits = digits;
    if (i < end && *i == '.') {
        ++i;
        while (i < end && isDigit(*i)) {
            fractionIsZero = fractionIsZero && *i == '0';
            ++i, ++digits;
        }
    }
    if (digits == 0) return {0.0f, true};  // `pos` stays
    bool exponent = false;
    if (i < end && (*i == 'E' || *i == 'e')) {
        const char* j = i + 1;
        if (j < end && (*j == '+' || *j == '-')) ++j;
        if (j < end && isDigit(*j)) {
            while (j < end && isDigit(*j)) ++j;
            i = j;
            exponent = true;
        }
    }
    pos = static_cast<std::size_t>(i - begin);
    float value;
    if (!exponent && fractionIsZero && wholeDigits <= 15) {
        // A whole number (the plot output's coordinates): exact in a double,
        // so one rounding to float.
        value = static_cast<float>(static_cast<double>(whole));
    } else {
        auto [stop, ec] = std::from_chars(mantissa, i, value);
        if (ec != std::errc() || stop != i) return {0.0f, false};
    }
    if (!std::isfinite(value) || std::fabs(value) > static_cast<float>(kPlotterRange)) return {0.0f, false};
    if (negative && value != 0.0f) value = -value;
    return {value, true};
}

bool startsNumber(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return false;
    const char* d = s.data();
    if (isDigit(d[pos])) return true;
    std::size_t i = pos;
    if (d[i] == '+' || d[i] == '-') ++i;
    if (i < s.size() && isDigit(d[i])) return true;
    return i + 1 < s.size() && d[i] == '.' && isDigit(d[i + 1]);
}

}  // namespace

std::string_view nextToken(std::string_view& buffer) {
    std::size_t p = buffer.find(';');
    std::string_view token;
    if (p == std::string_view::npos) {
        token = buffer;
        buffer = {};
    } else {
        token = std::string_view(buffer.data(), p + 1);
        std::string_view rest(buffer.data() + p + 1, buffer.size() - p - 1);
        if (labelMnemonicAt(token) != std::string_view::npos) token = buffer;
        buffer = rest;
    }
    return trimSpaces(token);
}

namespace {

// nextToken, also giving the position of the token's "LB" (npos: none)
// and the instructions of its instruction part.
std::string_view splitToken(std::string_view& buffer, std::size_t& lb, std::uint32_t& commands) {
    std::size_t p = buffer.find(';');
    std::string_view token;
    if (p == std::string_view::npos) {
        token = buffer;
        buffer = {};
        commands = scanCommands(token, lb);
    } else {
        token = std::string_view(buffer.data(), p + 1);
        std::string_view rest(buffer.data() + p + 1, buffer.size() - p - 1);
        // (Blanks around the instruction part hold no instruction.)
        commands = scanCommands(token, lb);
        if (lb != std::string_view::npos) token = buffer;
        buffer = rest;
    }
    const char* d = token.data();
    std::size_t a = 0;
    while (a < token.size() && d[a] == ' ') ++a;
    std::size_t b = token.size();
    while (b > a && d[b - 1] == ' ') --b;
    if (lb != std::string_view::npos) lb -= a;
    return std::string_view(token.data() + a, b - a);
}

}  // namespace

std::uint32_t commandsOf(std::string_view token) { return commandsIn(instructionPart(token)); }

bool hasCommand(std::string_view token, std::string_view mnemonic) {
    if (mnemonic.size() != 2) return false;
    char a = mnemonic[0];
    char b = mnemonic[1];
    if (isLower(a)) a = static_cast<char>(a - 'a' + 'A');
    if (isLower(b)) b = static_cast<char>(b - 'a' + 'A');
    std::uint32_t bit = mnemonicBit(a, b);
    return bit != 0 && (commandsOf(token) & bit) != 0;
}

HpglNumber numericValue(std::string_view text, std::size_t* used) {
    std::size_t pos = 0;
    HpglNumber v = scanNumber(text, pos);
    if (used) *used = pos;
    return v;
}

namespace {

// One parameter read on its own. readParameters below reads them all in one
// walk for the passes; this slower reading stays separate on purpose, as the
// reference the reader's fuzz target checks that walk against.
HpglNumber parameterOf(std::string_view instruction, int n) {
    std::string_view rest = instruction.size() > 2 ? std::string_view(instruction.data() + 2, instruction.size() - 2) : std::string_view{};
    HpglNumber result;
    int index = 0;
    while (true) {
        std::size_t comma = rest.find(',');
        bool lastField = comma == std::string_view::npos;
        std::string_view field = lastField ? rest : std::string_view(rest.data(), comma);
        if (!lastField) {
            // Leading characters that cannot start a number are dropped (one
            // character always remains).
            std::size_t a = 0;
            while (a + 1 < field.size() && (field.data()[a] < '-' || field.data()[a] > '9')) ++a;
            field = std::string_view(field.data() + a, field.size() - a);
        }
        std::size_t pos = 0;
        while (true) {
            result = scanNumber(field, pos);
            if (++index >= n) return result;
            std::size_t next = pos;
            while (next < field.size() && isBlank(field.data()[next])) ++next;
            if (next == pos || !startsNumber(field, next)) break;
            pos = next;
        }
        if (lastField) return result;
        rest = std::string_view(rest.data() + comma + 1, rest.size() - comma - 1);
    }
}

}  // namespace

HpglNumber readParameter(std::string_view token, int n) { return parameterOf(instructionPart(token), n); }

float parameter(std::string_view token, int n) { return readParameter(token, n).value; }

std::array<char, 2> jisToSjis(unsigned char high, unsigned char low) {
    unsigned s1 = ((high + 1u) >> 1) + (high <= 0x5E ? 0x70u : 0xB0u);
    unsigned s2;
    if (high & 1u)
        s2 = low + (low >= 0x60 ? 0x20u : 0x1Fu);
    else
        s2 = low + 0x7Eu;
    return {static_cast<char>(s1 & 0xFFu), static_cast<char>(s2 & 0xFFu)};
}

void readParameters(std::string_view instruction, HpglNumber* out, int count) {
    if (count <= 0) return;
    std::string_view rest = instruction.size() > 2 ? std::string_view(instruction.data() + 2, instruction.size() - 2) : std::string_view{};
    HpglNumber result;
    int index = 0;
    while (true) {
        std::size_t comma = rest.find(',');
        bool lastField = comma == std::string_view::npos;
        std::string_view field = lastField ? rest : std::string_view(rest.data(), comma);
        if (!lastField) {
            std::size_t a = 0;
            while (a + 1 < field.size() && (field.data()[a] < '-' || field.data()[a] > '9')) ++a;
            field = std::string_view(field.data() + a, field.size() - a);
        }
        std::size_t pos = 0;
        while (true) {
            result = scanNumber(field, pos);
            out[index++] = result;
            if (index >= count) return;
            std::size_t next = pos;
            while (next < field.size() && isBlank(field.data()[next])) ++next;
            if (next == pos || !startsNumber(field, next)) break;
            pos = next;
        }
        if (lastField) {
            // Asking for more parameters than there are gives the last one.
            while (index < count) out[index++] = result;
            return;
        }
        rest = std::string_view(rest.data() + comma + 1, rest.size() - comma - 1);
    }
}

// ---------------------------------------------------------------------------
// The program

namespace {

// The first word of an instruction.
constexpr std::uint32_t kCommandMask = (1u << 14) - 1;
constexpr std::uint32_t kAtLeast5 = 1u << 14;
constexpr std::uint32_t kAtLeast6 = 1u << 15;
constexpr std::uint32_t kHasComma = 1u << 16;
constexpr std::uint32_t kInjected = 1u << 17;
constexpr std::uint32_t kEndsLabel = 1u << 18;
constexpr int kLabelCharSetShift = 19;  // 2 bits
constexpr int kParameterCountShift = 21;  // 3 bits
constexpr int kValidShift = 24;  // 4 bits, one per parameter
constexpr std::uint32_t kHasSp = 1u << 28;
constexpr std::uint32_t kSpValid = 1u << 29;

std::uint32_t floatWord(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

float wordFloat(std::uint32_t u) {
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// How many parameters the instructions of a token need.
int parametersNeeded(std::uint32_t commands) {
    if (commands & kHpglIW) return 4;
    if (commands & kHpglAA) return 3;
    if (commands & (kHpglPA | kHpglPU | kHpglPD | kHpglDI | kHpglSI | kHpglLT)) return 2;
    if (commands & kHpglCI) return 1;
    return 0;
}

}  // namespace

HpglCompiler::HpglCompiler(bool labelsSpanLines) { program.labelsSpanLines = labelsSpanLines; }

void HpglCompiler::emit(HpglInstruction& ins, std::string_view instruction, std::size_t maxParameter) {
    int count = static_cast<int>(maxParameter);
    HpglNumber p[4];
    readParameters(instruction, p, count);
    std::uint32_t head = (ins.commands & kCommandMask) | (ins.atLeast5 ? kAtLeast5 : 0) |
                         (ins.atLeast6 ? kAtLeast6 : 0) | (ins.hasComma ? kHasComma : 0) |
                         (ins.injected ? kInjected : 0) | (static_cast<std::uint32_t>(count) << kParameterCountShift);
    for (int n = 0; n < count; ++n)
        if (p[n].valid) head |= 1u << (kValidShift + n);
    HpglNumber sp;
    if (ins.commands & kHpglSP) {
        sp = numericValue(instruction.size() > 2 ? std::string_view(instruction.data() + 2, instruction.size() - 2) : std::string_view{});
        head |= kHasSp | (sp.valid ? kSpValid : 0);
    }
    if (ins.endsLabel) head |= kEndsLabel | (static_cast<std::uint32_t>(ins.labelCharSet) << kLabelCharSetShift);
    program.code.push_back(head);
    for (int n = 0; n < count; ++n) program.code.push_back(floatWord(p[n].value));
    if (ins.commands & kHpglSP) program.code.push_back(floatWord(sp.value));
    if (ins.endsLabel) {
        program.code.push_back(static_cast<std::uint32_t>(labelStart));
        program.code.push_back(static_cast<std::uint32_t>(program.text.size() - labelStart));
        labelStart = program.text.size();
    }
    ++program.instructions;
    if ((ins.commands & kHpglIW) && !program.haveFrame && count >= 4 && p[0].valid && p[1].valid && p[2].valid &&
        p[3].valid) {
        program.haveFrame = true;
        for (int n = 0; n < 4; ++n) program.frame[n] = p[n].value;
    }
}

void HpglCompiler::token(std::string_view token, std::size_t lb, std::uint32_t commands) {
    std::string_view instruction = lb == std::string_view::npos ? token : std::string_view(token.data(), lb + 2);
    if (commands == 0) return;  // no pass acts on it
    HpglInstruction ins;
    if (commands & kHpglNR) {
        // An "IW" before it still acts; then the token is "PU;".
        if (commands & kHpglIW) {
            ins.commands = kHpglIW;
            ins.atLeast5 = token.size() >= 5;
            ins.atLeast6 = token.size() >= 6;
            ins.hasComma = instruction.find(',') != std::string_view::npos;
            emit(ins, instruction, 4);
            ins = HpglInstruction{};
        }
        ins.commands = kHpglPU;
        ins.endsLabel = charSet != 0;
        ins.labelCharSet = charSet;
        emit(ins, kPenUp, 2);
        return;
    }
    if (commands & kHpglSS) charSet = 1;
    if (commands & kHpglSA) charSet = 2;
    if (commands & kHpglLB) appendLabel(token);
    ins.commands = commands;
    ins.atLeast5 = token.size() >= 5;
    ins.atLeast6 = token.size() >= 6;
    ins.hasComma = instruction.find(',') != std::string_view::npos;
    if ((commands & kHpglPU) && charSet != 0) {
        ins.endsLabel = true;
        ins.labelCharSet = charSet;
    }
    emit(ins, instruction, static_cast<std::size_t>(parametersNeeded(commands)));
}

void HpglCompiler::appendLabel(std::string_view token) {
    if (charSet == 0 || token.size() < 3) return;
    // "LB", the text, the terminator.
    std::string_view text = token.substr(2, token.size() - 3);
    std::string& out = program.text;
    std::size_t pending = out.size() - labelStart;
    std::size_t room = std::min(kHpglMaxLabelBytes - std::min(kHpglMaxLabelBytes, pending),
                                kHpglMaxLabelBytesPerPass - std::min(kHpglMaxLabelBytesPerPass, labelBytesRead));
    if (room < (charSet == 1 ? text.size() : text.size() / 2 * 2)) program.labelTextCut = true;
    // A byte 0 cannot stand in a text that is stored 0-terminated.
    if (charSet == 1) {
        text = text.substr(0, room);
        labelBytesRead += text.size();
        while (!text.empty()) {
            const void* zero = std::memchr(text.data(), '\0', text.size());
            std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
            out.append(text.data(), n);
            text.remove_prefix(std::min(text.size(), n + 1));
        }
        return;
    }
    text = text.substr(0, std::min(text.size(), room) / 2 * 2);
    labelBytesRead += text.size();
    std::size_t at = out.size();
    out.resize(at + text.size());
    char* o = out.data();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        auto sj = jisToSjis(t[i], t[i + 1]);
        if (sj[0] != '\0') o[at++] = sj[0];
        if (sj[1] != '\0') o[at++] = sj[1];
    }
    out.resize(at);
}

void HpglCompiler::line(std::string_view line) {
    if (!program.labelsSpanLines && program.text.size() > labelStart) {
        // A label ends at the end of its line: "PU;" is taken before the
        // next line is read.
        HpglInstruction ins;
        ins.commands = kHpglPU;
        ins.injected = true;
        ins.endsLabel = true;
        ins.labelCharSet = charSet;
        emit(ins, kPenUp, 2);
    }
    do {
        std::size_t lb = 0;
        std::uint32_t commands = 0;
        std::string_view t = splitToken(line, lb, commands);
        token(t, lb, commands);
    } while (!line.empty());
}

// Cuts the lines off the input: line ends are CR LF, LF or CR. What stays
// is a line whose end cannot be told yet (no line end, or a CR as the last
// byte, before the end of the input). The next CR and the next LF are each
// looked for once, so a file with only one kind of line end is not scanned
// again for the other at every line.
void HpglCompiler::takeLines(std::string_view& input, bool atEnd) {
    const char* p = input.data();
    const char* const end = p + input.size();
    const char* lf = nullptr;  // the next LF at or after p (end: none)
    const char* cr = nullptr;
    auto next = [end](const char* from, char c) {
        const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
        return at ? static_cast<const char*>(at) : end;
    };
    while (p < end) {
        if (!lf || lf < p) lf = next(p, '\n');
        if (!cr || cr < p) cr = next(p, '\r');
        const char* e = std::min(lf, cr);
        if (e == end) {
            if (!atEnd) break;
            line(std::string_view(p, static_cast<std::size_t>(end - p)));
            p = end;
            break;
        }
        if (*e == '\r' && e + 1 == end && !atEnd) break;
        line(std::string_view(p, static_cast<std::size_t>(e - p)));
        p = e + ((*e == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1);
    }
    input = std::string_view(p, static_cast<std::size_t>(end - p));
}

void HpglCompiler::feed(std::string_view bytes) {
    program.bytesRead += bytes.size();
    if (!carry.empty()) {
        // A line longer than a piece: nothing to cut until its end comes.
        if (carry.back() != '\r' && !std::memchr(bytes.data(), '\n', bytes.size()) &&
            !std::memchr(bytes.data(), '\r', bytes.size())) {
            carry.append(bytes);
            return;
        }
        carry.append(bytes);
        std::string_view input = carry;
        takeLines(input, false);
        carry.erase(0, carry.size() - input.size());
        return;
    }
    std::string_view input = bytes;
    takeLines(input, false);
    carry.assign(input);
}

HpglProgram HpglCompiler::finish() {
    std::string_view input = carry;
    takeLines(input, true);
    carry.clear();
    carry.shrink_to_fit();
    // The text of a label that never ended is no label.
    program.text.resize(labelStart);
    // Room left over is given back when it is worth a reallocation.
    constexpr std::size_t kSlack = 64 * 1024;
    if (program.text.capacity() - program.text.size() > kSlack) program.text.shrink_to_fit();
    if ((program.code.capacity() - program.code.size()) * sizeof(std::uint32_t) > kSlack) program.code.shrink_to_fit();
    return std::move(program);
}

HpglProgram compileHpgl(std::string_view bytes, bool labelsSpanLines) {
    HpglCompiler c(labelsSpanLines);
    std::string_view input = bytes;
    c.program.bytesRead = bytes.size();
    // Room for the instructions of a small plot at once (a short instruction
    // is a few bytes and a few words).
    c.program.code.reserve(std::min<std::size_t>(bytes.size() + 16, 1u << 16));
    c.takeLines(input, true);
    return c.finish();
}

bool readHpglFile(const std::string& path, bool labelsSpanLines, HpglProgram& program, std::string& error) {
    FileFaults& faults = fileFaults();
    if (++faults.reads == faults.failReadAt) {
        error = path + sjis(u8" を読み込めません: ") + systemErrorText(EIO);
        return false;
    }
    int fd = ::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = path + sjis(u8" を開けません: ") + systemErrorText(e);
        return false;
    }
    HpglCompiler c(labelsSpanLines);
    // Room for the instruction list of the whole file at once (the plots
    // tavik writes take about a word per four bytes), so that it is not
    // copied each time it outgrows its room; the pages of it that are never
    // written are never taken from memory.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        c.program.code.reserve(static_cast<std::size_t>(st.st_size) / 3 + 16);
    std::string buffer(1u << 18, '\0');
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            error = path + sjis(u8" を読み込めません: ") + systemErrorText(e);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        c.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    program = c.finish();
    return true;
}

namespace {

// Words after the first one.
std::size_t extraWords(std::uint32_t head) {
    return ((head >> kParameterCountShift) & 7u) + ((head & kHasSp) ? 1u : 0u) + ((head & kEndsLabel) ? 2u : 0u);
}

}  // namespace

bool nextInstruction(HpglCursor& cursor, HpglInstruction& ins, std::uint32_t wanted, bool takesInjected) {
    const std::vector<std::uint32_t>& code = cursor.program->code;
    const std::uint32_t* w = code.data() + cursor.at;
    const std::uint32_t* end = code.data() + code.size();
    while (w < end && ((*w & wanted) == 0 || (!takesInjected && (*w & kInjected)))) w += 1 + extraWords(*w);
    if (w >= end) {
        cursor.at = code.size();
        return false;
    }
    std::uint32_t head = *w++;
    ins.commands = head & kCommandMask;
    ins.atLeast5 = (head & kAtLeast5) != 0;
    ins.atLeast6 = (head & kAtLeast6) != 0;
    ins.hasComma = (head & kHasComma) != 0;
    ins.injected = (head & kInjected) != 0;
    int count = static_cast<int>((head >> kParameterCountShift) & 7u);
    for (int n = 0; n < 4; ++n) {
        if (n < count)
            ins.p[n] = {wordFloat(*w++), (head & (1u << (kValidShift + n))) != 0};
        else
            ins.p[n] = {0.0f, true};
    }
    if (head & kHasSp)
        ins.spValue = {wordFloat(*w++), (head & kSpValid) != 0};
    else
        ins.spValue = {0.0f, true};
    ins.endsLabel = (head & kEndsLabel) != 0;
    if (ins.endsLabel) {
        ins.labelCharSet = static_cast<int>((head >> kLabelCharSetShift) & 3u);
        std::uint32_t offset = *w++;
        std::uint32_t length = *w++;
        ins.labelText = std::string_view(cursor.program->text).substr(offset, length);
    } else {
        ins.labelCharSet = 0;
        ins.labelText = {};
    }
    cursor.at = static_cast<std::size_t>(w - code.data());
    return true;
}

// ---------------------------------------------------------------------------
// The passes

namespace {

enum class Handler { IW, SSSA, SP, LT, PA, PU, PD, DI, SI, AA, CI };

struct HandlerList {
    const Handler* items;
    int count;
};

// (Label texts are collected with the program; "NR" is already "PU;".)
constexpr Handler kHeaderHandlers[] = {Handler::PU, Handler::SI, Handler::AA, Handler::CI, Handler::PD};
constexpr Handler kLineHandlers[] = {Handler::IW, Handler::SSSA, Handler::SP, Handler::LT,
                                     Handler::PA, Handler::PU,   Handler::PD};
constexpr Handler kArcHandlers[] = {Handler::IW, Handler::SP, Handler::LT, Handler::PA,
                                    Handler::PU, Handler::PD, Handler::CI, Handler::AA};
constexpr Handler kTextHandlers[] = {Handler::IW, Handler::SSSA, Handler::SP, Handler::PA, Handler::DI,
                                     Handler::SI, Handler::PU,   Handler::PD};
constexpr Handler kStringHandlers[] = {Handler::PU};

constexpr HandlerList handlersOf(HpglPass pass) {
    switch (pass) {
        case HpglPass::Header: return {kHeaderHandlers, static_cast<int>(std::size(kHeaderHandlers))};
        case HpglPass::Line: return {kLineHandlers, static_cast<int>(std::size(kLineHandlers))};
        case HpglPass::Arc: return {kArcHandlers, static_cast<int>(std::size(kArcHandlers))};
        case HpglPass::Text: return {kTextHandlers, static_cast<int>(std::size(kTextHandlers))};
        case HpglPass::String: return {kStringHandlers, static_cast<int>(std::size(kStringHandlers))};
    }
    return {kStringHandlers, 0};
}

constexpr std::uint32_t bitOf(Handler h) {
    switch (h) {
        case Handler::IW: return kHpglIW;
        case Handler::SSSA: return kHpglSS | kHpglSA;
        case Handler::SP: return kHpglSP;
        case Handler::LT: return kHpglLT;
        case Handler::PA: return kHpglPA;
        case Handler::PU: return kHpglPU;
        case Handler::PD: return kHpglPD;
        case Handler::DI: return kHpglDI;
        case Handler::SI: return kHpglSI;
        case Handler::AA: return kHpglAA;
        case Handler::CI: return kHpglCI;
    }
    return 0;
}

// The instructions each pass acts on at all.
std::uint32_t passCommands(HpglPass pass) {
    HandlerList l = handlersOf(pass);
    std::uint32_t bits = 0;
    for (int k = 0; k < l.count; ++k) bits |= bitOf(l.items[k]);
    return bits;
}

// The first two parameters as a point with the origin subtracted; false when
// either is out of range.
bool readPoint(const HpglReader& r, HpglPoint& p) {
    const HpglNumber& x = r.ins.p[0];
    const HpglNumber& y = r.ins.p[1];
    if (!x.valid || !y.valid) return false;
    p = {x.value - r.state.origin.x, y.value - r.state.origin.y};
    return true;
}

bool readTwo(const HpglReader& r, float& a, float& b) {
    if (!r.ins.p[0].valid || !r.ins.p[1].valid) return false;
    a = r.ins.p[0].value;
    b = r.ins.p[1].value;
    return true;
}

void takeLabel(HpglReader& r, HpglEvent& e) {
    e = HpglEvent{};
    e.kind = HpglEventKind::Label;
    e.text = r.ins.labelText;
    e.charSet = r.ins.labelCharSet;
    e.from = r.state.current;
    e.pen = r.state.pen;
    e.lineType = r.state.lineType;
    e.run = r.state.run;
    e.rise = r.state.rise;
    e.width = r.state.charWidth;
    e.height = r.state.charHeight;
}

// Runs one handler on the current instruction; true when it produced an event.
bool runHandler(HpglReader& r, Handler h, HpglEvent& e) {
    HpglReaderState& s = r.state;
    const HpglInstruction& ins = r.ins;
    switch (h) {
        case Handler::IW: {
            float x, y;
            if (readTwo(r, x, y)) s.origin = {x, y};
            return false;
        }
        case Handler::SSSA:
            if (ins.commands & kHpglSS) s.charSet = 1;
            if (ins.commands & kHpglSA) s.charSet = 2;
            return false;
        case Handler::SP:
            if (ins.spValue.valid) s.pen = ins.spValue.value == 0 ? 1.0f : ins.spValue.value;
            return false;
        case Handler::LT: {
            const HpglNumber& v = ins.p[0];
            if (v.valid) {
                s.lineType = v.value == 0 ? 1.0f : v.value;
                // A second parameter only when there is a comma: asked for
                // anyway, "LT-3;" would give its first one again.
                s.lineTypeLength = ins.hasComma && ins.p[1].valid ? ins.p[1].value : 0.0f;
            }
            return false;
        }
        case Handler::PA: {
            HpglPoint p;
            if (ins.atLeast5 && readPoint(r, p)) s.current = p;
            return false;
        }
        case Handler::PU:
            switch (r.pass) {
                case HpglPass::Header:
                case HpglPass::String:
                    if (!ins.endsLabel) return false;
                    takeLabel(r, e);
                    return true;
                case HpglPass::Line: {
                    if (s.charSet != 0) {
                        s.current = s.lastLineEnd;
                        s.charSet = 0;
                    }
                    HpglPoint p;
                    if (ins.atLeast5 && readPoint(r, p)) s.current = p;
                    return false;
                }
                case HpglPass::Arc: {
                    HpglPoint p;
                    if (ins.atLeast6 && readPoint(r, p)) s.last = p;
                    s.current = s.last;
                    return false;
                }
                case HpglPass::Text: {
                    HpglPoint p;
                    if (ins.atLeast5 && readPoint(r, p)) s.current = p;
                    if (!ins.endsLabel) return false;
                    takeLabel(r, e);
                    return true;
                }
            }
            return false;
        case Handler::PD:
            switch (r.pass) {
                case HpglPass::Header: {
                    HpglPoint p;
                    if (!ins.atLeast6 || !readPoint(r, p)) return false;
                    e = HpglEvent{};
                    e.kind = HpglEventKind::Line;
                    return true;
                }
                case HpglPass::Line: {
                    HpglPoint p;
                    if (!ins.atLeast6 || !readPoint(r, p)) return false;
                    e = HpglEvent{};
                    e.kind = HpglEventKind::Line;
                    e.from = s.current;
                    e.to = p;
                    e.pen = s.pen;
                    e.lineType = s.lineType;
                    e.lineTypeLength = s.lineTypeLength;
                    s.current = p;
                    s.lastLineEnd = p;
                    return true;
                }
                case HpglPass::Arc: {
                    HpglPoint p;
                    if (ins.atLeast6 && readPoint(r, p)) s.last = p;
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
            const HpglNumber& sweep = ins.p[2];
            if (!readPoint(r, c) || !sweep.valid) return false;
            e = HpglEvent{};
            e.kind = HpglEventKind::Arc;
            if (r.pass == HpglPass::Arc) {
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
            const HpglNumber& radius = ins.p[0];
            if (!radius.valid) return false;
            e = HpglEvent{};
            e.kind = HpglEventKind::Circle;
            if (r.pass == HpglPass::Arc) {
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

}  // namespace

HpglReader startHpglPass(const HpglProgram& program, HpglPass pass) {
    HpglReader r;
    r.pass = pass;
    r.wanted = passCommands(pass);
    // The line and arc passes collect no label text: the pen-up that ends a
    // label at its line end never happens there.
    r.takesInjected = pass != HpglPass::Line && pass != HpglPass::Arc;
    r.cursor.program = &program;
    return r;
}

HpglReader startHpglPass(std::string_view bytes, HpglPass pass, bool labelsSpanLines) {
    HpglReader r = startHpglPass(HpglProgram{}, pass);
    r.owned = std::make_shared<const HpglProgram>(compileHpgl(bytes, labelsSpanLines));
    r.cursor.program = r.owned.get();
    return r;
}

namespace {

// The instruction bits of each pass's handlers, in their order.
struct HandlerBits {
    std::uint32_t bits[8] = {};
    constexpr explicit HandlerBits(HpglPass pass) {
        HandlerList l = handlersOf(pass);
        for (int k = 0; k < l.count; ++k) bits[k] = bitOf(l.items[k]);
    }
};
constexpr HandlerBits kHandlerBits[] = {HandlerBits(HpglPass::Header), HandlerBits(HpglPass::Line),
                                        HandlerBits(HpglPass::Arc), HandlerBits(HpglPass::Text),
                                        HandlerBits(HpglPass::String)};

}  // namespace

bool nextHpglEvent(HpglReader& r, HpglEvent& event) {
    const HandlerList handlers = handlersOf(r.pass);
    const std::uint32_t* bits = kHandlerBits[static_cast<int>(r.pass)].bits;
    while (true) {
        if (!r.haveInstruction) {
            if (!nextInstruction(r.cursor, r.ins, r.wanted, r.takesInjected)) return false;
            r.nextHandler = 0;
            r.haveInstruction = true;
        }
        while (r.nextHandler < handlers.count) {
            const int k = r.nextHandler++;
            if ((r.ins.commands & bits[k]) == 0) continue;
            if (runHandler(r, handlers.items[k], event)) return true;
        }
        r.haveInstruction = false;
    }
}

}  // namespace tavik
