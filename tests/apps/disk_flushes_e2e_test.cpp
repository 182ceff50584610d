// What the programs wait for, seen by strace on the real binaries: plots and
// conversions, which can be made again, flush nothing; a project save
// flushes its own files and its folder (fsync), never the whole file system
// (syncfs or sync), so it never waits for another program's writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;

const fs::path kBin = fs::path(TAVIK_BINARY_DIR) / "bin";
const fs::path kHome = fs::path(TAVIK_SOURCE_DIR) / "examples" / "home";

// The flushing system calls `command` makes, one per line ("fsync", ...).
std::string flushesOf(const fs::path& dir, const std::string& command) {
    const fs::path trace = dir / "strace.txt";
    // LeakSanitizer cannot run under ptrace: in a sanitizer build the traced
    // programs leave leak checking to the runs that are not traced.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        "ASAN_OPTIONS=" + shellQuoted(std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0");
    std::string log;
    EXPECT_EQ(run("cd " + shellQuoted(dir) + " && TAVIK=" + shellQuoted(kHome) + " " + asanOptions +
                      " LC_ALL=C.UTF-8 strace -f -qq -e trace=fsync,fdatasync,syncfs,sync,sync_file_range -o " +
                      shellQuoted(trace) + " " + command + " </dev/null >/dev/null 2>&1",
                  log),
              0)
        << command;
    std::string calls;
    const std::string text = readFile(trace);
    fs::remove(trace);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        // "PID  call(arguments) = result"
        std::size_t name = line.find_first_not_of(' ', line.find(' '));
        std::size_t paren = line.find('(');
        if (name != std::string::npos && paren != std::string::npos && name < paren)
            calls += line.substr(name, paren - name) + "\n";
    }
    return calls;
}

TEST(DiskFlushes, PlotsAndConversionsFlushNothingAndASaveOnlyItsOwnFiles) {
    std::string version;
    ASSERT_EQ(run("strace -V 2>&1", version), 0) << "strace is needed (Makefile PACKAGES)";
    Scratch scratch("flushes");
    std::string log;
    ASSERT_EQ(plotSampleInto(scratch.root, log), 0) << log;
    for (const std::string& command : std::vector<std::string>{shellQuoted(kBin / "tavik") + " SAMPLE F", shellQuoted(kBin / "tavik") + " SAMPLE V",
                                      shellQuoted(kBin / "sorvak") + " SAMPLE.hpl",
                                      shellQuoted(kBin / "hpglp") + " SAMPLE.hpl",
                                      shellQuoted(kBin / "tavkdxf") + " SAMPLE.hpl",
                                      shellQuoted(kBin / "tavcsv") + " export SAMPLE",
                                      shellQuoted(kBin / "tavxml") + " export SAMPLE"}) {
        // Twice: the second run replaces the outputs of the first.
        EXPECT_EQ(flushesOf(scratch.root, command), "") << command;
        EXPECT_EQ(flushesOf(scratch.root, command), "") << command;
    }
    // A save of the five files through the journal: each new file, the
    // journal, the folder after the journal and after the renames.
    EXPECT_EQ(flushesOf(scratch.root, shellQuoted(kBin / "tavcsv") + " import SAMPLE SAMPLE.csv"),
              "fsync\nfsync\nfsync\nfsync\nfsync\nfsync\nfsync\nfsync\n");
}

}  // namespace
