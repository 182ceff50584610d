// Expected outputs kept as files in the source tree, compared with what a
// test made, and made again from it when the outputs changed on purpose:
//
//   TAVIK_RENEW_EXPECTATIONS=1 ctest -L identity     (make renew-expectations)
//
// writes every output over its expectation instead of comparing, and the
// test passes; `git diff` then shows what changed.
//
// An output is kept whole, or, when it is larger than kWholeLimit, as the
// sums of its blocks (NAME.blocks: its size, then one line per block of
// kBlockLines lines, or of kBlockBytes bytes for a binary output: the first
// line or byte of the block and the block's FNV-1a sum), so that a failure
// still names where it first differs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "first_difference.h"

namespace tavik::test {

constexpr std::size_t kWholeLimit = 192 * 1024;
constexpr std::size_t kBlockLines = 2000;
constexpr std::size_t kBlockBytes = 64 * 1024;

// Whether this run renews the expectations instead of comparing with them.
inline bool renewingExpectations() {
    const char* v = std::getenv("TAVIK_RENEW_EXPECTATIONS");
    return v && *v && std::string_view(v) != "0";
}

inline std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The block sums of an output.
inline std::string blockSums(std::string_view bytes, bool binary) {
    std::string out = "size " + std::to_string(bytes.size()) + (binary ? " bytes" : " lines") + "\n";
    auto add = [&](std::size_t first, std::string_view block) {
        char line[64];
        std::snprintf(line, sizeof line, "%zu %016llx\n", first, static_cast<unsigned long long>(fnv1a64(block)));
        out += line;
    };
    if (binary) {
        for (std::size_t at = 0; at < bytes.size(); at += kBlockBytes) add(at, bytes.substr(at, kBlockBytes));
        return out;
    }
    std::size_t begin = 0, line = 1;
    while (begin < bytes.size()) {
        std::size_t end = begin;
        for (std::size_t n = 0; n < kBlockLines && end < bytes.size(); ++n) {
            const std::size_t lf = bytes.find('\n', end);
            end = lf == std::string_view::npos ? bytes.size() : lf + 1;
        }
        add(line, bytes.substr(begin, end - begin));
        begin = end;
        line += kBlockLines;
    }
    return out;
}

// "" when `actual` is the output kept as `name` in `dir` (whole or as block
// sums); otherwise where it first differs. `binary` outputs are shown as
// bytes, the others as lines.
inline std::string compareWithExpected(const std::filesystem::path& dir, const std::string& name,
                                       std::string_view actual, bool binary) {
    namespace fs = std::filesystem;
    if (fs::exists(dir / name)) {
        const std::string expected = readFile(dir / name);
        return binary ? firstDifferentBytes(expected, actual) : firstDifference(expected, actual);
    }
    if (!fs::exists(dir / (name + ".blocks"))) return "no expectation is kept (renew them after a deliberate change)";
    const std::string expected = readFile(dir / (name + ".blocks"));
    const std::string now = blockSums(actual, binary);
    if (expected == now) return "";
    const std::string report = firstDifference(expected, now, 0);
    // The block's first line or byte, from the line of the sums that differs.
    const std::size_t lineNo = std::strtoul(report.c_str() + 5, nullptr, 10);
    const std::string differing = lineOf(lineNo <= 1 ? expected : now, static_cast<int>(lineNo));
    std::string out = "kept as block sums; ";
    if (lineNo <= 1) return out + "the size differs: " + firstDifference(expected.substr(0, expected.find('\n')),
                                                                          now.substr(0, now.find('\n')));
    const std::size_t first = std::strtoul(differing.c_str(), nullptr, 10);
    if (binary) {
        out += "the block of bytes from " + std::to_string(first) + " differs; now it begins:\n";
        for (std::size_t at = first; at < first + 48; at += 16)
            out += "  + " + hexOffset(at) + ": " + hexRow(actual, at) + "\n";
        return out;
    }
    out += "lines " + std::to_string(first) + ".." + std::to_string(first + kBlockLines - 1) +
           " differ from the earlier output's; now they begin:\n";
    const std::string text(actual);
    for (int k = 0; k < 6; ++k) {
        std::string line = lineOf(text, static_cast<int>(first) + k);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        out += "  + " + shownLine(line) + "\n";
    }
    return out;
}

// Writes `actual` as the expectation `name` in `dir`: whole, or as block
// sums when it is large.
inline void renewExpected(const std::filesystem::path& dir, const std::string& name, std::string_view actual,
                          bool binary) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    fs::remove(dir / name);
    fs::remove(dir / (name + ".blocks"));
    if (actual.size() <= kWholeLimit) writeFile(dir / name, std::string(actual));
    else writeFile(dir / (name + ".blocks"), blockSums(actual, binary));
}

}  // namespace tavik::test
