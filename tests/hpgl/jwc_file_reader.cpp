/*
 * Takes a JWC file apart in one pass so that tests can check it field by field. The header lines
 * are read at fixed offsets first, because their counts and string length decide how long the rest
 * must be. A cursor then walks the tables, records, strings and trailer in file order, each read
 * starting where the last one stopped. A broken structure ends the pass with an error text, while
 * wrong bytes in the fixed blocks, record tails or trailer only clear a flag and leave ok true.
 */
#include "hpgl/jwc_file_reader.h"

#include <cstring>
#include <sstream>

namespace jwctest {
namespace {

struct Cursor {
    const std::string& b;
    std::size_t at;
    bool overrun = false;

    // Past the end this returns 0 and does not advance. As 0 is also valid fill, only the overrun
    // flag tells a short file from real zeros.
    unsigned byte() {
        if (at >= b.size()) {
            overrun = true;
            return 0;
        }
        return static_cast<unsigned char>(b[at++]);
    }
    int int16() {
        unsigned lo = byte();
        unsigned hi = byte();
        // Going through uint16_t keeps the sign: bytes FF FF give -1, bytes 10 27 give 0x2710 =
        // 10000.
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    float float32() {
        std::uint32_t u = 0;
        // Shifting the lowest byte in first works whatever the machine's byte order; memcpy then
        // keeps the bit pattern.
        for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(byte()) << (8 * k);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    bool zeros(int n) {
        bool all = true;
        // byte() stands left of && so that all n bytes are consumed even after a nonzero one;
        // otherwise every later field would be read from the wrong place.
        for (int k = 0; k < n; ++k) all = byte() == 0 && all;
        return all;
    }
};

// A 200-byte header line: text, byte 0, spaces, line feed. False when the
// layout is broken.
bool headerLine(const std::string& b, std::size_t at, std::string& text) {
    std::size_t nul = b.find('\0', at);
    if (nul == std::string::npos || nul >= at + 199) return false;
    text = b.substr(at, nul - at);
    for (std::size_t k = nul + 1; k < at + 199; ++k)
        if (b[k] != ' ') return false;
    return b[at + 199] == '\n';
}

long leadingNumber(const std::string& s, std::size_t field) {
    std::stringstream in(s);
    std::string item;
    for (std::size_t k = 0; k <= field; ++k) std::getline(in, item, ',');
    return std::stol(item);
}

}  // namespace

JwcContents readJwc(const std::string& b) {
    JwcContents c;
    // From 5389 bytes on, all the fixed offsets below can be indexed without further range checks.
    if (b.size() < 2389 + 3000) {
        c.error = "shorter than the fixed parts";
        return c;
    }
    // Line 1: 40 characters, a 65-byte field ending in zeros, spaces, LF.
    c.line1 = b.substr(0, 40);
    std::size_t nul = b.find('\0', 40);
    c.line1 += b.substr(40, nul - 40);
    bool pad = nul < 105 && b[199] == '\n';
    for (std::size_t k = nul; k < 105 && pad; ++k) pad = b[k] == '\0';
    for (std::size_t k = 105; k < 199 && pad; ++k) pad = b[k] == ' ';
    if (!headerLine(b, 200, c.line2) || !headerLine(b, 400, c.line3) || !headerLine(b, 600, c.line4)) {
        c.error = "header lines 2..4 broken";
        return c;
    }
    for (std::size_t k = 800; k < 1709 && pad; ++k) pad = b[k] == '\0';
    c.headerPaddingOk = pad;
    c.lines = leadingNumber(c.line2, 0);
    c.arcs = leadingNumber(c.line2, 1);
    c.texts = leadingNumber(c.line2, 2);
    const std::string prefix = "0000:0000,0000:";
    if (c.line4.compare(0, prefix.size(), prefix) != 0) {
        c.error = "header line 4 prefix";
        return c;
    }
    // Four hexadecimal digits follow the 15-byte prefix: "002B" gives 43.
    c.stringBytes = std::stoi(c.line4.substr(prefix.size(), 4), nullptr, 16);

    Cursor in{b, 1709};
    for (auto& row : c.table)
        for (int& v : row) v = in.int16();
    bool fixed = true;
    for (int k = 0; k < 16; ++k) fixed = in.int16() == 100 && fixed;
    for (int k = 0; k < 544; ++k) fixed = in.byte() == 1 && fixed;
    for (unsigned k = 0; k < 16; ++k) fixed = in.byte() == k * 16 && fixed;
    // The blocks add up to the offset: 1709 + 88 (table) + 32 + 544 + 16 = 2389.
    c.fixedBlocksOk = fixed && in.at == 2389;

    // Record sizes are 22, 32 and 24 bytes. Two of each with 6 string bytes make 2389 + 44 + 64 +
    // 48 + 6 + 3000 = 5551.
    std::size_t expected = 2389 + 22 * static_cast<std::size_t>(c.lines) + 32 * static_cast<std::size_t>(c.arcs) +
                           24 * static_cast<std::size_t>(c.texts) + static_cast<std::size_t>(c.stringBytes) + 3000;
    if (b.size() != expected) {
        c.error = "size " + std::to_string(b.size()) + " but the header makes it " + std::to_string(expected);
        return c;
    }
    for (long k = 0; k < c.lines; ++k) {
        LineRecord r;
        r.x1 = in.float32();
        r.y1 = in.float32();
        r.x2 = in.float32();
        r.y2 = in.float32();
        r.lineType = static_cast<int>(in.byte());
        r.pen = static_cast<int>(in.byte());
        r.pen2 = static_cast<int>(in.byte());
        r.tailZero = in.zeros(3);
        c.lineRecords.push_back(r);
    }
    for (long k = 0; k < c.arcs; ++k) {
        ArcRecord r;
        r.cx = in.float32();
        r.cy = in.float32();
        r.radius = in.float32();
        r.marker = in.int16();
        r.startHigh = in.int16();
        r.start = in.int16();
        r.endHigh = in.int16();
        r.end = in.int16();
        r.middleZero = in.zeros(4);
        r.lineType = static_cast<int>(in.byte());
        r.pen = static_cast<int>(in.byte());
        r.pen2 = static_cast<int>(in.byte());
        r.tailZero = in.zeros(3);
        c.arcRecords.push_back(r);
    }
    for (long k = 0; k < c.texts; ++k) {
        TextRecord r;
        r.x1 = in.float32();
        r.y1 = in.float32();
        r.x2 = in.float32();
        r.y2 = in.float32();
        unsigned lo = in.byte();
        unsigned hi = in.byte();
        // Unsigned on purpose: int16() would turn offsets from 32768 up negative.
        r.stringOffset = static_cast<int>(lo + 256 * hi);
        r.offsetTailZero = in.zeros(2);
        r.textType = static_cast<int>(in.byte());
        r.tailZero = in.zeros(3);
        c.textRecords.push_back(r);
    }
    std::size_t stringsEnd = in.at + static_cast<std::size_t>(c.stringBytes);
    while (in.at < stringsEnd) {
        std::size_t z = b.find('\0', in.at);
        // The terminator must lie inside the string area, or the trailer's first zero would pass
        // for it.
        if (z == std::string::npos || z >= stringsEnd) {
            c.error = "string area not 0-terminated";
            return c;
        }
        c.strings.push_back(b.substr(in.at, z - in.at));
        in.at = z + 1;
    }
    bool trailer = true;
    for (int k = 0; k < 2999; ++k) trailer = in.byte() == 0 && trailer;
    c.trailerOk = trailer && in.byte() == ',' && in.at == b.size() && !in.overrun;
    c.ok = true;
    return c;
}

// Offsets count each string's bytes plus its 0, so after a 4-byte string the next starts at 5. An
// offset into the middle of a string finds nothing.
std::string stringAt(const JwcContents& c, int offset) {
    int at = 0;
    for (const std::string& s : c.strings) {
        if (at == offset) return s;
        at += static_cast<int>(s.size()) + 1;
    }
    return "<no string at " + std::to_string(offset) + ">";
}

}  // namespace jwctest
