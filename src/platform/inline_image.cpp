#include "platform/inline_image.h"

#include <cstdlib>

namespace tavik {
namespace {

constexpr const char* kImageId = "7431";  // the preview's image number in the kitty protocol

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
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    while (n > 0) out += buf[--n];
}

}  // namespace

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

std::string kittyImageSequence(std::string_view pngBytes) {
    std::string data = base64(pngBytes);
    constexpr std::size_t kChunk = 4096;
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    do {
        std::size_t n = std::min(kChunk, data.size() - pos);
        bool more = pos + n < data.size();
        out += "\x1b_G";
        if (first) {
            out += "a=T,f=100,q=2,C=1,r=22,i=";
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

std::string sixelImageSequence(const Raster& raster) {
    std::string out = "\x1bP0;1;0q\"1;1;";
    appendNumber(out, kRasterWidth);
    out += ';';
    appendNumber(out, kRasterHeight);
    const auto& palette = previewPalette();
    for (int c = 0; c < 16; ++c) {
        out += '#';
        appendNumber(out, c);
        out += ";2;";
        appendNumber(out, palette[static_cast<std::size_t>(c)].r * 100 / 255);
        out += ';';
        appendNumber(out, palette[static_cast<std::size_t>(c)].g * 100 / 255);
        out += ';';
        appendNumber(out, palette[static_cast<std::size_t>(c)].b * 100 / 255);
    }
    for (int top = 0; top < kRasterHeight; top += 6) {
        bool firstColour = true;
        for (int c = 0; c < 16; ++c) {
            std::string row;
            bool any = false;
            char last = 0;
            int run = 0;
            auto flush = [&]() {
                if (run == 0) return;
                if (run > 3) {
                    row += '!';
                    appendNumber(row, run);
                    row += last;
                } else {
                    row.append(static_cast<std::size_t>(run), last);
                }
                run = 0;
            };
            for (int x = 0; x < kRasterWidth; ++x) {
                int bits = 0;
                for (int k = 0; k < 6 && top + k < kRasterHeight; ++k)
                    if (rasterPixel(raster, x, top + k) == c) bits |= 1 << k;
                if (bits) any = true;
                char ch = static_cast<char>(63 + bits);
                if (run > 0 && ch != last) flush();
                last = ch;
                ++run;
            }
            if (!any) continue;
            if (last == '?') run = 0;  // nothing to draw at the end of the band
            flush();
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
