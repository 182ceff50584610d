/*
 * Turns the preview image into terminal escape sequences and reads back what the terminal says
 * about its image support. A caller sends terminalQueries, feeds the input that arrives to
 * parseTerminalReplies until it returns true, and gets the replies sorted out from typed keys;
 * detectInlineImageProtocol works from environment variables instead. fitImage chooses a size in
 * pixels and cells, which suits the sized forms of kittyImageSequence and sixelImageSequence. The
 * kitty form wraps ready PNG bytes in base64, while the sixel form scales the raster and encodes
 * it colour by colour. Nothing is written to the terminal here: the functions return the bytes to
 * send.
 */
#include "platform/inline_image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tavik {
namespace {

// kittyImageSequence shows the image under this number and removeImageSequence deletes by it, so
// both must use the same one.
constexpr const char* kImageId = "7431";  // the preview's image number in the kitty protocol

// Each three bytes become four characters of six bits. A remainder is filled with zero bits and
// padded with "=": the single byte "M" gives "TQ==", and "Ma" gives "TWE=". The casts to unsigned
// char keep bytes from 0x80 up from being sign-extended over their neighbours.
std::string base64(std::string_view bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += table[v >> 6 & 63];
        out += table[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[v >> 18 & 63];
        out += table[v >> 12 & 63];
        out += i + 1 < bytes.size() ? table[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

void appendNumber(std::string& out, int v) {
    // Small non-negative numbers of an escape sequence.
    char buf[12];
    int n = 0;
    // Digits come out lowest first and are copied backwards afterwards; the do loop makes 0 yield
    // "0" rather than nothing.
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    while (n > 0) out += buf[--n];
}

// The raster at width x height: each pixel the first colour other than 0 in
// the source pixels it covers, partly or wholly (so every source pixel is
// seen by at least one), row by row.
std::vector<std::uint8_t> scaledPixels(const Raster& raster, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const int y0 = y * kRasterHeight / height;
        // The start is rounded down and the end up, so neighbouring ranges may overlap but leave
        // no gap. At height 300, row 0 covers source rows 0 to 1 and row 1 covers rows 1 to 2.
        const int y1 = std::max(y0 + 1, ((y + 1) * kRasterHeight + height - 1) / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * kRasterWidth / width;
            const int x1 = std::max(x0 + 1, ((x + 1) * kRasterWidth + width - 1) / width);
            std::uint8_t colour = 0;
            for (int sy = y0; sy < y1 && colour == 0; ++sy)
                for (int sx = x0; sx < x1 && colour == 0; ++sx)
                    colour = raster.pixels[static_cast<std::size_t>(sy) * kRasterWidth + static_cast<std::size_t>(sx)];
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = colour;
        }
    }
    return out;
}

// The numbers of a reply's parameter text ("63;4;22" -> 63, 4, 22).
std::vector<int> replyNumbers(std::string_view text) {
    std::vector<int> out;
    int v = 0;
    bool any = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            // Digits after the sixth are dropped, which keeps a value at 999999 or less and an
            // overlong number from overflowing.
            if (v < 100000) v = v * 10 + (ch - '0');
            any = true;
        } else {
            // Any non-digit ends a number, and an empty field counts as 0, so "6;;8" gives 6, 0, 8
            // and later fields keep their places. With the push after the loop, the result has at
            // least one element even for empty text.
            out.push_back(any ? v : 0);
            v = 0;
            any = false;
        }
    }
    out.push_back(any ? v : 0);
    return out;
}

}  // namespace

// "none" also returns true, so a caller can tell images switched off from no choice made. When
// false is returned, `protocol` is left as it was.
bool forcedInlineImageProtocol(InlineImageProtocol& protocol) {
    const char* v = std::getenv("TAVIK_IMAGES");
    std::string forced = v ? v : "";
    if (forced == "kitty") protocol = InlineImageProtocol::Kitty;
    else if (forced == "sixel") protocol = InlineImageProtocol::Sixel;
    else if (forced == "none") protocol = InlineImageProtocol::None;
    else return false;
    return true;
}

// The number i=31 in the kitty query is what parseTerminalReplies looks for in the answer, so the
// two must change together.
std::string terminalQueries(bool askProtocol, bool askSize) {
    std::string out;
    // A one-pixel image that is only checked, never stored or shown.
    if (askProtocol) out += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (askSize) out += "\x1b[16t\x1b[14t";
    out += "\x1b[c";
    return out;
}

std::string cursorStyleQuery() { return "\x1bP$q q\x1b\\\x1b[c"; }

// `i` marks how far the input has been consumed. A break leaves everything from `i` on for the
// next call, so the caller must append new input to the same `bytes`. `replies` is only added to,
// so answers may arrive spread over several calls.
bool parseTerminalReplies(std::string& bytes, TerminalReplies& replies, std::string& keys) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != '\x1b') {
            keys += bytes[i++];
            continue;
        }
        // A lone ESC may be the Escape key or the start of a reply, so it stays in `bytes` until
        // another byte follows.
        if (i + 1 >= bytes.size()) break;  // the rest has not come yet
        const char kind = bytes[i + 1];
        if (kind == 'P') {
            // A device control string: the cursor style "P1$r2 q".
            std::size_t end = bytes.find("\x1b\\", i + 2);
            if (end == std::string::npos) {
                // The wait for a terminator is bounded: once more than 64 bytes are pending, all
                // of them are handed on as keys, so that input is not held back for good.
                if (bytes.size() - i > 64) {
                    keys += bytes.substr(i);
                    i = bytes.size();
                }
                break;
            }
            std::string_view body(bytes.data() + i + 2, end - i - 2);
            if (body.rfind("1$r", 0) == 0 && body.size() >= 6 && body.substr(body.size() - 2) == " q") {
                // Five characters are not part of the number: "1$r" in front and " q" behind. For
                // "1$r2 q", six long, one character is left, "2".
                std::string_view number = body.substr(3, body.size() - 5);
                if (!number.empty() && number.size() <= 2 &&
                    number.find_first_not_of("0123456789") == std::string_view::npos)
                    replies.cursorStyle = replyNumbers(number)[0];
            }
            i = end + 2;
            continue;
        }
        if (kind == '_') {
            // An application program command: the kitty reply "_Gi=31;OK".
            std::size_t end = bytes.find("\x1b\\", i + 2);
            if (end == std::string::npos) {
                if (bytes.size() - i > 512) {  // not a reply after all
                    keys += bytes.substr(i);
                    i = bytes.size();
                }
                break;
            }
            std::string_view body(bytes.data() + i + 2, end - i - 2);
            // An answer without ";OK", such as an error, is still consumed but leaves `kitty`
            // false.
            if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string_view::npos) replies.kitty = true;
            i = end + 2;
            continue;
        }
        if (kind == '[') {
            std::size_t j = i + 2;
            // Parameter and intermediate bytes lie in 0x20 to 0x3F; the first byte outside that
            // range is the final one, which tells the kind of sequence.
            while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
                   static_cast<unsigned char>(bytes[j]) <= 0x3F)
                ++j;
            if (j >= bytes.size()) {
                if (bytes.size() - i > 64) {
                    keys += bytes.substr(i);
                    i = bytes.size();
                }
                break;
            }
            const char final = bytes[j];
            std::string_view params(bytes.data() + i + 2, j - i - 2);
            if (final == 'c' && !params.empty() && params[0] == '?') {
                replies.answered = true;
                std::vector<int> n = replyNumbers(params.substr(1));
                // The first number gives the terminal's class, not a feature, so it is skipped:
                // "?63;4;22" reports sixel through its second number.
                for (std::size_t k = 1; k < n.size(); ++k)
                    if (n[k] == 4) replies.sixel = true;
                i = j + 1;
                continue;
            }
            if (final == 't') {
                std::vector<int> n = replyNumbers(params);
                // The leading 6 marks a cell size and 4 a text area size, each with height before
                // width: "6;20;10" means cells 10 wide and 20 high.
                if (n.size() == 3 && n[0] == 6) {
                    replies.cellHeight = n[1];
                    replies.cellWidth = n[2];
                    i = j + 1;
                    continue;
                }
                if (n.size() == 3 && n[0] == 4) {
                    replies.areaHeight = n[1];
                    replies.areaWidth = n[2];
                    i = j + 1;
                    continue;
                }
            }
            // Any other sequence is a key's.
            keys.append(bytes, i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // ESC before any other byte is passed on alone, and the loop then looks at the next byte
        // afresh. ESC O P thus reaches `keys` unchanged, and an ESC followed by a reply does not
        // hide that reply.
        keys += bytes[i++];
    }
    bytes.erase(0, i);
    return replies.answered;
}

// Cross-multiplying compares the proportions without fractions. For 80 x 22 cells of 10 x 20
// pixels the area is 800 x 440; 800 * 400 exceeds 440 * 640, so height is the limit and the image
// becomes 704 x 440, covering 71 x 22 cells. A size of zero or less gives an all-zero fit.
ImageFit fitImage(int columns, int rows, int cellWidth, int cellHeight) {
    ImageFit fit;
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) return fit;
    const long areaWidth = static_cast<long>(columns) * cellWidth;
    const long areaHeight = static_cast<long>(rows) * cellHeight;
    // The largest 640 x 400 proportioned size within the area.
    if (areaWidth * kRasterHeight <= areaHeight * kRasterWidth) {
        fit.width = static_cast<int>(areaWidth);
        fit.height = static_cast<int>(areaWidth * kRasterHeight / kRasterWidth);
    } else {
        fit.height = static_cast<int>(areaHeight);
        fit.width = static_cast<int>(areaHeight * kRasterWidth / kRasterHeight);
    }
    // Rounded up, so a cell the image covers only in part is counted too.
    fit.columns = static_cast<int>((fit.width + cellWidth - 1) / cellWidth);
    fit.rows = static_cast<int>((fit.height + cellHeight - 1) / cellHeight);
    return fit;
}

// The order decides: a recognised TAVIK_IMAGES value wins, then the signs of kitty, then those of
// sixel. An unrecognised value is ignored. rfind(x, 0) == 0 tests for a prefix, so "foot-extra"
// counts as foot.
InlineImageProtocol detectInlineImageProtocol(const std::function<std::string(std::string_view)>& lookup) {
    std::string forced = lookup("TAVIK_IMAGES");
    if (forced == "kitty") return InlineImageProtocol::Kitty;
    if (forced == "sixel") return InlineImageProtocol::Sixel;
    if (forced == "none") return InlineImageProtocol::None;
    std::string term = lookup("TERM");
    std::string program = lookup("TERM_PROGRAM");
    if (!lookup("KITTY_WINDOW_ID").empty() || term == "xterm-kitty" || program == "WezTerm" || program == "ghostty" ||
        term == "xterm-ghostty")
        return InlineImageProtocol::Kitty;
    if (contains(term, "sixel") || term.rfind("foot", 0) == 0 || term.rfind("mlterm", 0) == 0 ||
        term == "yaft-256color" || term.rfind("contour", 0) == 0)
        return InlineImageProtocol::Sixel;
    return InlineImageProtocol::None;
}

InlineImageProtocol detectInlineImageProtocol() {
    return detectInlineImageProtocol([](std::string_view name) {
        const char* v = std::getenv(std::string(name).c_str());
        return std::string(v ? v : "");
    });
}

// Zero columns leaves "c=" out, so the terminal derives the width from the 22 rows.
std::string kittyImageSequence(std::string_view pngBytes) { return kittyImageSequence(pngBytes, 0, 22); }

std::string kittyImageSequence(std::string_view pngBytes, int columns, int rows) {
    std::string data = base64(pngBytes);
    // A multiple of 4, so no chunk but the last can end inside a base64 group. A PNG of 5000 bytes
    // makes 6668 characters, sent as 4096 with m=1 and 2572 with m=0.
    constexpr std::size_t kChunk = 4096;
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    do {
        std::size_t n = std::min(kChunk, data.size() - pos);
        bool more = pos + n < data.size();
        out += "\x1b_G";
        if (first) {
            // Only the first chunk carries the image's settings. q=2 keeps the terminal from
            // answering, as an answer would arrive among the keys, and C=1 leaves the cursor where
            // it is.
            out += "a=T,f=100,q=2,C=1,";
            if (columns > 0) {
                out += "c=";
                appendNumber(out, columns);
                out += ',';
            }
            if (rows > 0) {
                out += "r=";
                appendNumber(out, rows);
                out += ',';
            }
            out += "i=";
            out += kImageId;
            out += ",";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, pos, n);
        out += "\x1b\\";
        pos += n;
        first = false;
    } while (pos < data.size());
    return out;
}

std::string sixelImageSequence(const Raster& raster) { return sixelImageSequence(raster, kRasterWidth, kRasterHeight); }

std::string sixelImageSequence(const Raster& raster, int width, int height) {
    // The lower bound keeps scaledPixels from dividing by zero; the upper one limits the memory
    // and output a large request can cause.
    width = std::clamp(width, 1, 4 * kRasterWidth);
    height = std::clamp(height, 1, 4 * kRasterHeight);
    const std::vector<std::uint8_t> pixels = scaledPixels(raster, width, height);
    auto pixel = [&](int x, int y) { return static_cast<int>(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]); };
    std::string out = "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, height);
    const auto& palette = previewPalette();
    for (int c = 0; c < 16; ++c) {
        out += '#';
        appendNumber(out, c);
        out += ";2;";
        // Sixel colour components run from 0 to 100, so 255 becomes 100 and 128 becomes 50.
        appendNumber(out, palette[static_cast<std::size_t>(c)].r * 100 / 255);
        out += ';';
        appendNumber(out, palette[static_cast<std::size_t>(c)].g * 100 / 255);
        out += ';';
        appendNumber(out, palette[static_cast<std::size_t>(c)].b * 100 / 255);
    }
    // A sixel character holds a column of six pixels, so the image is sent in bands of six rows. A
    // height of 400 takes 67 bands, the last with only four rows.
    for (int top = 0; top < height; top += 6) {
        bool firstColour = true;
        // Colour 0 is drawn like the others, so the background is painted rather than left showing
        // what was on the screen.
        for (int c = 0; c < 16; ++c) {
            std::string row;
            bool any = false;
            char last = 0;
            int run = 0;
            auto flush = [&]() {
                if (run == 0) return;
                // A repeat costs at least three characters ("!3~"), so shorter runs are written
                // out in full.
                if (run > 3) {
                    row += '!';
                    appendNumber(row, run);
                    row += last;
                } else {
                    row.append(static_cast<std::size_t>(run), last);
                }
                run = 0;
            };
            for (int x = 0; x < width; ++x) {
                int bits = 0;
                for (int k = 0; k < 6 && top + k < height; ++k)
                    if (pixel(x, top + k) == c) bits |= 1 << k;
                if (bits) any = true;
                // Bit 0 is the top pixel. A column with only its top two pixels set gives 63 + 3,
                // "B"; an empty one gives "?".
                char ch = static_cast<char>(63 + bits);
                if (run > 0 && ch != last) flush();
                last = ch;
                ++run;
            }
            if (!any) continue;
            if (last == '?') run = 0;  // nothing to draw at the end of the band
            flush();
            // "$" returns to the start of the same band so the next colour is laid over the
            // previous one; the "-" after the loop moves down to the next band.
            if (!firstColour) out += '$';
            out += '#';
            appendNumber(out, c);
            out += row;
            firstColour = false;
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::string removeImageSequence(InlineImageProtocol protocol) {
    if (protocol != InlineImageProtocol::Kitty) return "";
    return std::string("\x1b_Ga=d,d=I,q=2,i=") + kImageId + "\x1b\\";
}

}  // namespace tavik
