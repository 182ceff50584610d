// Helpers of the shell tests: a scripted console that tells keys typed ahead
// (pending before a screen starts) from keys typed while it waits, and a
// scratch directory made the current one.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless_console.h"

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

struct ScratchDirectory {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path root;
    ScratchDirectory() {
        char tmpl[] = "/tmp/tavik-shell-XXXXXX";
        root = mkdtemp(tmpl);
        std::filesystem::current_path(root);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(root);
    }
};

inline std::string readFile(const std::filesystem::path& p) {
    std::string s;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

inline void writeFile(const std::filesystem::path& p, const std::string& s) {
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
}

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
