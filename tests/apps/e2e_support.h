// Helpers shared by the end-to-end tests of the real binaries: shell
// commands with their output (in the locale C.UTF-8 unless a command names
// its own), shell quoting, whole files, a scratch directory that removes
// itself, a tmux server of a test's own (all from tests/support), and the
// example plot made by the real tavik.
#pragma once

#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/scratch_dir.h"
#include "support/shell_command.h"
#include "support/tmux.h"

namespace tavik::e2e {

namespace fs = std::filesystem;

using test::CommandResult;
using test::EditorSession;
using test::hasLine;
using test::python3With;
using test::readFile;
using test::run;
using test::shellQuoted;
using test::Tmux;
using test::tmuxAvailable;
using test::TmuxOptions;
using test::writeFile;
// A fresh directory tavik-<name>-XXXXXX in the temporary directory, removed
// with all it holds when the Scratch goes.
using Scratch = test::ScratchDir;

// The example project SAMPLE copied into `dir` and plotted there to
// SAMPLE.hpl by the real tavik in batch, with the example home. The exit
// status; `log` gets what it printed.
inline int plotSampleInto(const fs::path& dir, std::string& log) {
    const fs::path source(TAVIK_SOURCE_DIR);
    for (const auto& e : fs::directory_iterator(source / "examples" / "data"))
        if (e.path().stem() == "SAMPLE" && e.path().extension() != ".hpl" && e.path().extension() != ".png")
            fs::copy_file(e.path(), dir / e.path().filename());
    const fs::path tavik = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    return run("cd " + shellQuoted(dir) + " && TAVIK=" + shellQuoted(source / "examples" / "home") + " " +
                   shellQuoted(tavik) + " SAMPLE F </dev/null 2>&1",
               log);
}

// On SAMPLE's settings screen: the vertical scale (first cell of the third
// line) 100 -> 250, then ESC and yes to END?, up to the save dialog. "" when
// every screen came; otherwise the screen where it stopped.
inline std::string changeTheScaleAndLeave(const Tmux& t) {
    if (!t.waitFor(u8"   100.000")) return t.screen();
    t.keys("Down Down");
    t.type("250");
    t.keys("Enter");
    if (!t.waitFor(u8"   250.000")) return t.screen();
    t.keys("Escape");
    if (!t.waitFor(u8"EEEEEEEE")) return t.screen();
    t.keys("y");
    if (!t.waitFor(u8"データの記憶")) return t.screen();
    return "";
}

}  // namespace tavik::e2e
