// Files of the project tests: bytes on disk and snapshots of a directory
// (from tests/support), and the fixtures under TAVIK_TEST_DATA/project.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik::test {

inline std::string readBytes(const std::filesystem::path& path) { return readFile(path); }
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) { writeFile(path, bytes); }

// Loads the project `name` of `directory` as the program does (a stopped
// save finished first); false with the one-line message.
inline bool loadNamed(const std::string& directory, const std::string& name, ProfileProject& p, std::string& message) {
    resetForStartup(p);
    p.dataDirectory = directory;
    p.currentFileName = name;
    HeadlessConsole backend;
    Console console(backend);
    return loadProject(p, console, message);
}

// True when a journal of the set commit is among the files.
inline bool hasJournal(const FileMap& m) {
    for (const auto& [name, bytes] : m)
        if (name.size() > 8 && name.substr(name.size() - 8) == ".journal") return true;
    return false;
}

// A journal of the set commit as the program writes it: `body` (its first
// line and the member lines), then "end" and the CRC-32 of the body.
inline std::string journal(const std::string& body) {
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08lx",
                  ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return body + "end " + sum + "\n";
}

inline std::string fixture(const std::string& name) {
    return readBytes(std::filesystem::path(TAVIK_TEST_DATA) / "project" / name);
}

// The fixture set: a main file, two ground lines, a decoration file.
inline FileMap roundSet() {
    return {{"round.td", fixture("round.td")},
            {"round.JG1", fixture("round.JG1")},
            {"round.JG2", fixture("round.JG2")},
            {"round.JK", fixture("round.JK")}};
}

// The fixture set read from memory into a project of `directory`, with an
// edit in every member so that each file of a save would change.
inline ProfileProject editedRoundProject(const std::string& directory) {
    ProjectFileContents set;
    set.name = "round";
    set.mainFile = fixture("round.td");
    set.groundLines[1] = fixture("round.JG1");
    set.groundLines[2] = fixture("round.JG2");
    set.decorationFile = fixture("round.JK");
    ProfileProject p;
    resetForStartup(p);
    HeadlessConsole backend;
    Console console(backend);
    std::string message;
    EXPECT_TRUE(loadProjectContents(p, set, console, message)) << toUtf8(message);
    normaliseAfterLoad(p);
    p.dataDirectory = directory;
    p.currentFileName = "round";
    p.datumLevel() = 12.5f;
    p.groundHeight(1, 1) = 11;
    p.groundHeight(2, 1) = 8;
    p.decorationTexts(1, 1) = "x";
    return p;
}

}  // namespace tavik::test
