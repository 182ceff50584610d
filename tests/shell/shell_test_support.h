// Helpers of the shell tests: a scripted console that tells keys typed ahead
// (pending before a screen starts) from keys typed while it waits, a
// scratch directory made the current one, and TAVIK set for one test.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless_console.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace tavik::test {

struct ScriptConsole : HeadlessConsole {
    std::deque<std::string> typedAhead;  // pending at once: read by discardPendingKeys too
    std::string readKey(bool wait) override {
        if (!typedAhead.empty()) {
            std::string k = typedAhead.front();
            typedAhead.pop_front();
            return k;
        }
        if (!wait) return "";
        return HeadlessConsole::readKey(true);
    }
};

// A scratch directory (tavik-shell-XXXXXX in the temporary directory) made
// the current one while it lasts.
struct ScratchDirectory : ScratchDir {
    std::filesystem::path old = std::filesystem::current_path();
    ScratchDirectory() : ScratchDir("shell") { std::filesystem::current_path(root); }
    ~ScratchDirectory() { std::filesystem::current_path(old); }
};

// The TAVIK variable set for one test and put back afterwards.
struct TavikVariable {
    std::string saved;
    bool had = false;
    explicit TavikVariable(const std::string& value) {
        if (const char* t = getenv("TAVIK")) had = true, saved = t;
        setenv("TAVIK", value.c_str(), 1);
    }
    ~TavikVariable() {
        if (had) setenv("TAVIK", saved.c_str(), 1); else unsetenv("TAVIK");
    }
};

}  // namespace tavik::test
