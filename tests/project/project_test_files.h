// Files of the project tests: bytes on disk and snapshots of a directory
// (from tests/support), and the fixtures under TAVIK_TEST_DATA/project.
#pragma once

#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik::test {

inline std::string readBytes(const std::filesystem::path& path) { return readFile(path); }
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) { writeFile(path, bytes); }

inline std::string fixture(const std::string& name) {
    return readBytes(std::filesystem::path(TAVIK_TEST_DATA) / "project" / name);
}

}  // namespace tavik::test
