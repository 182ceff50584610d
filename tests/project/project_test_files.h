// Files of the project tests: bytes on disk, the fixtures under
// TAVIK_TEST_DATA/project, and snapshots of a directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tavik::test {

using FileMap = std::map<std::string, std::string>;

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string fixture(const std::string& name) {
    return readBytes(std::filesystem::path(TAVIK_TEST_DATA) / "project" / name);
}

// Every entry of a directory (hidden ones included) with its bytes.
inline FileMap snapshot(const std::filesystem::path& dir) {
    FileMap m;
    for (const auto& e : std::filesystem::directory_iterator(dir)) m[e.path().filename().string()] = readBytes(e.path());
    return m;
}

}  // namespace tavik::test
