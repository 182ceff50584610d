// A newcomer's first project on the real binary in tmux at 80 x 24, the size
// today's terminals open with (the steps in apps/first_project_scenario.h).
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/e2e_support.h"
#include "apps/first_project_scenario.h"

using namespace tavik::e2e;

namespace {

std::vector<std::string> rowsOf(const std::string& screen) {
    std::istringstream shown(screen);
    std::vector<std::string> rows;
    for (std::string r; std::getline(shown, r);) rows.push_back(r);
    return rows;
}

// The scenario's terminal: tmux's window text (what it shows: with its
// colours).
struct TmuxTerminal {
    const Tmux& tmux;
    void keys(const std::string& names) const { tmux.keys(names); }
    void type(const std::string& text) const { tmux.type(text); }
    bool waitFor(const std::string& text) const { return tmux.waitFor(text); }
    std::string settled() const {
        std::string last = tmux.screen(true);
        for (int k = 0; k < 40; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string now = tmux.screen(true);
            if (now == last) return now;
            last = now;
        }
        return last;
    }
};

TEST(NewProjectTmux, FromTheSewerTemplateThreeStationsSavedReopenedAndPlotted) {
    if (!tmuxAvailable()) GTEST_FAIL() << "tmux is not installed";
    EditorSession session("newproj", 30, 24);
    ASSERT_TRUE(session.start()) << session.tmux.screen();
    TmuxTerminal t{session.tmux};
    firstProjectFromTheSewerTemplate(t, {session.root, session.home, session.data, session.rc}, [&] {
        std::vector<std::string> rows = rowsOf(session.tmux.screen());
        ASSERT_EQ(rows.size(), 24u);
        EXPECT_EQ(rows[2].substr(0, 44), "  1 No.0                  1    0.00   10.500");
        EXPECT_EQ(rows[3].substr(0, 44), "  2 No.1                  2   30.00   10.800");
        EXPECT_EQ(rows[4].substr(0, 44), "  3 No.2                  3   60.00   11.200");
    });
    if (HasFailure()) ADD_FAILURE() << "where it stopped:\n" << session.tmux.screen();
}

}  // namespace
