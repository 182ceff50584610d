// Files as bytes for the tests: a whole file read or written, every file of a
// directory at once, one line of a text, lines ended in CR LF.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::test {

// A directory's files by name, each with its bytes.
using FileMap = std::map<std::string, std::string>;

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `bytes` as the whole file (created or truncated).
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of a directory (hidden ones included) with its bytes.
inline FileMap snapshot(const std::filesystem::path& dir) {
    FileMap m;
    for (const auto& e : std::filesystem::directory_iterator(dir)) m[e.path().filename().string()] = readFile(e.path());
    return m;
}

// Line `n` (from 1) of `bytes` with its line end; the rest of the text when it
// is the last line without one.
inline std::string lineOf(const std::string& bytes, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n && at != std::string::npos; ++i) {
        at = bytes.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos || at > bytes.size()) return "";
    std::size_t end = bytes.find('\n', at);
    return bytes.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The bytes of a u8"..." literal as a std::string (UTF-8, for comparing with
// what a program printed).
inline std::string u8s(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// The lines, each ended in CR LF, as records and data files end them.
inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace tavik::test
