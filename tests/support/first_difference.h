// Where two outputs first part: the record or line where they first differ,
// with a few lines around it, for a failure that says what changed rather
// than that something did.
//
//   EXPECT_EQ(firstDifference(expected, actual), "");
//
// gives "" when the bytes are the same; otherwise a report such as
//   line 1234 (byte 40210) differs; 1240 lines expected, 1240 now
//     expected 1232: "  0"
//     ...
//   - expected 1234: "TAVIK"
//   + now      1234: "TAVIK2"
// Lines end at LF; a CR before it is shown as \r, other control and
// non-ASCII bytes as \xNN, so Shift-JIS and CR LF stay visible.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::test {

// One line as a quoted, escaped text (at most `limit` bytes of it).
inline std::string shownLine(std::string_view line, std::size_t limit = 160) {
    std::string out = "\"";
    for (std::size_t i = 0; i < line.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '"' || c == '\\') out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    if (line.size() > limit) out += "...";
    return out + "\"";
}

// Where each line starts; a last line without its LF counts too.
inline std::vector<std::size_t> lineStarts(std::string_view bytes) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && i + 1 < bytes.size()) starts.push_back(i + 1);
    if (bytes.empty()) starts.clear();
    return starts;
}

inline std::string_view lineAt(std::string_view bytes, const std::vector<std::size_t>& starts, std::size_t k) {
    const std::size_t begin = starts[k];
    std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 1 : bytes.size();
    if (end > begin && end == bytes.size() && bytes[end - 1] == '\n') --end;
    return bytes.substr(begin, end - begin);
}

// "" when `expected` and `actual` are the same bytes; otherwise the first
// differing line (numbered from 1) with `context` lines before it and the
// differing lines of both after it.
inline std::string firstDifference(std::string_view expected, std::string_view actual, std::size_t context = 3) {
    if (expected == actual) return "";
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
    const std::vector<std::size_t> was = lineStarts(expected), now = lineStarts(actual);
    // The line holding the first differing byte (the same in both up to it).
    const std::size_t line = static_cast<std::size_t>(
        std::upper_bound(was.begin(), was.end(), at) - was.begin() - (was.empty() ? 0 : 1));
    std::string out = "line " + std::to_string(line + 1) + " (byte " + std::to_string(at) + ") differs; " +
                      std::to_string(was.size()) + " lines (" + std::to_string(expected.size()) + " bytes) expected, " +
                      std::to_string(now.size()) + " (" + std::to_string(actual.size()) + " bytes) now\n";
    for (std::size_t k = line > context ? line - context : 0; k < line && k < was.size(); ++k)
        out += "    expected " + std::to_string(k + 1) + ": " + shownLine(lineAt(expected, was, k)) + "\n";
    for (std::size_t k = line; k < line + context && k < std::max(was.size(), now.size()); ++k) {
        if (k < was.size()) out += "  - expected " + std::to_string(k + 1) + ": " + shownLine(lineAt(expected, was, k)) + "\n";
        else out += "  - expected " + std::to_string(k + 1) + ": (end of the output)\n";
        if (k < now.size()) out += "  + now      " + std::to_string(k + 1) + ": " + shownLine(lineAt(actual, now, k)) + "\n";
        else out += "  + now      " + std::to_string(k + 1) + ": (end of the output)\n";
    }
    return out;
}

// For binary outputs (JWC): "" when the same, otherwise the offset of the
// first differing byte and the rows of `row` bytes around it in both, as
// hexadecimal.
inline std::string firstDifferentBytes(std::string_view expected, std::string_view actual, std::size_t row = 16) {
    if (expected == actual) return "";
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
    auto hex = [&](std::string_view bytes, std::size_t begin) {
        if (begin >= bytes.size()) return std::string("(end of the output)");
        std::string out;
        for (std::size_t i = begin; i < std::min(bytes.size(), begin + row); ++i) {
            char h[4];
            std::snprintf(h, sizeof h, "%02X", static_cast<unsigned char>(bytes[i]));
            out += (i > begin ? " " : "") + std::string(h);
        }
        return out;
    };
    std::string out = "byte " + std::to_string(at) + " differs; " + std::to_string(expected.size()) +
                      " bytes expected, " + std::to_string(actual.size()) + " now\n";
    const std::size_t first = at / row * row;
    for (std::size_t begin = first >= row ? first - row : 0; begin <= first + row; begin += row) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%08zx", begin);
        out += "  - expected " + std::string(offset) + ": " + hex(expected, begin) + "\n";
        out += "  + now      " + std::string(offset) + ": " + hex(actual, begin) + "\n";
    }
    return out;
}

}  // namespace tavik::test
