// A scratch directory of a test's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/file_bytes.h"

namespace tavik::test {

// A fresh directory tavik-<name>-XXXXXX in the temporary directory (TMPDIR
// when it is set, else /tmp), removed with all it holds when the ScratchDir
// goes. Two tests, or two runs of the suite, never share one.
struct ScratchDir {
    std::filesystem::path root;

    explicit ScratchDir(const std::string& name = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("tavik-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory " + pattern);
        root = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory as a directory prefix (ends in "/").
    std::string prefix() const { return root.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }
    void write(const std::string& name, const std::string& bytes) const { writeFile(root / name, bytes); }
    std::string read(const std::string& name) const { return readFile(root / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(root / name); }
    // Puts the files in, next to what the directory holds.
    void put(const FileMap& files) const {
        for (const auto& [name, bytes] : files) write(name, bytes);
    }
    // Empties the directory, then puts the files in.
    void reset(const FileMap& files) const {
        for (const auto& e : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(e.path());
        put(files);
    }
};

}  // namespace tavik::test
