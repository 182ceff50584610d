// A newcomer's first project on the real binary in a real xterm at its
// default size, 80 x 24, under Xvfb, the keys typed through the X server (the
// steps in apps/first_project_scenario.h). A text has arrived when xterm's
// log has it after the last key; what the window shows is its pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <string>

#include "apps/e2e_support.h"
#include "apps/first_project_scenario.h"
#include "support/xterm.h"

using namespace tavik::e2e;

namespace {

// tmux's key names as xdotool's.
std::string xdotoolNames(const std::string& names) {
    std::istringstream in(names);
    std::string out;
    for (std::string name; in >> name;) {
        if (name == "Enter") name = "Return";
        else if (name == "Space") name = "space";
        else if (name == "C-g") name = "ctrl+g";
        out += (out.empty() ? "" : " ") + name;
    }
    return out;
}

// Text as it arrives on the window: the escape sequences that move the
// cursor and set colours taken out, and the blanks (which a cursor move
// often stands for).
std::string shownText(const std::string& sent) {
    std::string out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
            i += 2;
            while (i < sent.size() && !(sent[i] >= 0x40 && sent[i] <= 0x7e)) ++i;
        } else if (sent[i] != ' ' && sent[i] != '\r' && sent[i] != '\n') {
            out += sent[i];
        }
    }
    return out;
}

// The scenario's terminal: each key once the screen before it has been
// drawn in full.
struct XtermTerminal {
    const tavik::test::XtermSession& x;
    std::size_t mark = 0;
    void keys(const std::string& names) {
        x.settledPixels();
        mark = x.logSize();
        x.key(xdotoolNames(names));
    }
    void type(const std::string& text) { x.type(text); }
    bool waitFor(const std::string& text) const {
        const std::string wanted = shownText(text);
        for (int k = 0; k < 800; ++k) {  // up to 20 s
            std::string sent = readFile(x.log);
            if (sent.size() > mark && shownText(sent.substr(mark)).find(wanted) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::string settled() const { return x.settledPixels(); }
};

TEST(NewProjectXterm, FromTheSewerTemplateThreeStationsSavedReopenedAndPlotted) {
    if (std::string tool = tavik::test::missingXtermTool(); !tool.empty())
        GTEST_SKIP() << tool << " is not installed (make deps installs it)";
    tavik::test::XtermSession x("xterm-newproj");
    const FirstProjectPaths p{x.root, x.root / "home", x.root / "data", x.root / "rc"};
    tavik::test::makeEditorHome(p.home, p.data);
    ASSERT_TRUE(x.startDisplay()) << "Xvfb did not start";
    ASSERT_TRUE(x.startXterm("cd " + shellQuoted(p.root) + " && TAVIK=" + shellQuoted(p.home) + " " +
                             shellQuoted(EditorSession::binary()) + "; echo $? > " + shellQuoted(p.rc) + "; sleep 60"))
        << "xterm's window did not appear: " << x.why;
    XtermTerminal t{x};
    firstProjectFromTheSewerTemplate(t, p);
    if (HasFailure()) ADD_FAILURE() << "what xterm was sent after the last key:\n" << readFile(x.log).substr(t.mark);
}

}  // namespace
