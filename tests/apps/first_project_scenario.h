// A newcomer's first project on the real binary, the same keys on any
// terminal: a new project LINE1 from the sewer template (the load dialog's
// N), three stations typed in the grid with the grid's help page opened over
// a half-typed cell and closed, saved, opened again and plotted to a file
// from the menu, then an edit declined in the save dialog and Esc on the
// main menu, which asks before the edit is dropped.
//
// A Terminal gives keys(names) (tmux's names: Enter, Escape, F10, C-g ...,
// blank-separated), type(text), waitFor(text) (the text has arrived since the
// last key) and settled() (what the window shows, once it stops changing).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "apps/e2e_support.h"

namespace tavik::e2e {

struct FirstProjectPaths {
    fs::path root, home, data, rc;  // rc gets the program's exit status
};

// `lookAtTheGrid` is called once the three stations are in the grid.
template <class Terminal>
void firstProjectFromTheSewerTemplate(Terminal& t, const FirstProjectPaths& p,
                                      const std::function<void()>& lookAtTheGrid = [] {}) {
    auto u8 = [](std::u8string_view s) { return std::string(s.begin(), s.end()); };
    auto step = [&](const std::string& keys, std::u8string_view wanted) {
        t.keys(keys);
        return t.waitFor(u8(wanted));
    };

    // The menu names the new project's key; the load dialog too.
    ASSERT_TRUE(t.waitFor("FULL PASS"));
    ASSERT_TRUE(step("Enter", u8"N   : 新規作成"));
    ASSERT_TRUE(step("Enter", u8"[N]新規作成"));
    ASSERT_TRUE(step("n", u8"SEWER"));
    t.type("line1");
    // The template's settings, not a screen of zeros.
    ASSERT_TRUE(step("Enter", u8":LINE1"));
    ASSERT_TRUE(t.waitFor("500.000"));

    // Three stations: the count, then the grid of the station table.
    ASSERT_TRUE(step("F10", u8"データ数入力"));
    t.keys("Enter");
    t.type("3");
    ASSERT_TRUE(step("Enter Left F10", u8"DATA数 =   3"));
    const char* stations[3][4] = {{"No.0", "1", "0", "10.5"}, {"No.1", "2", "30", "10.8"}, {"No.2", "3", "60", "11.2"}};
    for (int i = 0; i < 3; ++i) {
        const char* const* s = stations[i];
        t.type(s[0]);
        t.keys("Enter Enter");  // the pipe number stays empty
        for (int k = 1; k < 4; ++k) {
            t.type(s[k]);
            t.keys("Enter");
        }
        if (i < 2) t.keys("Down Left Left Left Left Left");  // back to the first column
    }
    ASSERT_TRUE(t.waitFor("11.200"));
    lookAtTheGrid();

    // A pipe number half typed, then the help page of the grid: Esc brings
    // the screen back as it was and the typing goes on in the same cell.
    t.keys("Left Left Left Left");
    t.type("12");
    const std::string typed = t.settled();
    ASSERT_TRUE(step("C-g", u8"INR"));
    ASSERT_TRUE(t.waitFor("Esc"));
    EXPECT_NE(t.settled(), typed);
    t.keys("Escape");
    std::string back = t.settled();
    for (int k = 0; k < 20 && back != typed; ++k) back = t.settled();
    EXPECT_TRUE(back == typed) << "the grid is not as it was before the help page:\n" << back;
    t.type("3");
    t.keys("Enter Left");
    ASSERT_TRUE(t.waitFor("123"));

    // From the counts screen back to the settings screen: END, yes, on to
    // the save dialog.
    auto toTheSaveDialog = [&] {
        ASSERT_TRUE(step("Escape", u8"縦断図の設定"));
        ASSERT_TRUE(step("Escape", u8"EEEEEEEE"));
        ASSERT_TRUE(step("y", u8"データの記憶"));
    };
    ASSERT_TRUE(step("Escape", u8"データ数入力"));
    toTheSaveDialog();
    // Saved under its own name: the current entry, yes.
    ASSERT_TRUE(step("Enter", u8"LINE1 ?"));
    ASSERT_TRUE(step("y", u8"作業選択"));
    const std::string saved = readFile(p.data / "LINE1.td");
    for (const char* s : {"\"No.0    \"", "\"No.1    \"", "\"No.2    \"", "11.2", "123"})
        EXPECT_NE(saved.find(s), std::string::npos) << s << " is not in\n" << saved;

    // Opened again: the project is listed and loads with its three stations.
    auto openLine1 = [&] {
        ASSERT_TRUE(step("Enter", u8"LINE1"));
        ASSERT_TRUE(step("Enter", u8"LINE1 ?"));
        ASSERT_TRUE(step("y", u8":LINE1"));
    };
    openLine1();
    ASSERT_TRUE(step("F10", u8"データ数入力"));
    ASSERT_TRUE(t.waitFor("3"));
    toTheSaveDialog();
    ASSERT_TRUE(step("Escape", u8"作業選択"));  // not saved again

    // Plotted to a file from the menu; the end screen names it.
    t.keys("x");
    ASSERT_TRUE(step("Enter", u8" Plotting("));
    ASSERT_TRUE(step("f", u8"Hit any key !!"));
    ASSERT_TRUE(t.waitFor((p.data / "LINE1.hpl").string()));
    ASSERT_TRUE(step("Space", u8"作業選択"));

    // An edit of the vertical scale, not saved: Esc on the menu asks,
    // naming the project and the keys; y ends the program.
    openLine1();
    ASSERT_TRUE(t.waitFor("100.000"));
    t.keys("Down Down");
    t.type("250");
    ASSERT_TRUE(step("Enter", u8"250.000"));
    ASSERT_TRUE(step("Escape", u8"EEEEEEEE"));
    ASSERT_TRUE(step("y", u8"データの記憶"));
    ASSERT_TRUE(step("Escape", u8"作業選択"));  // 記録しない
    ASSERT_TRUE(step("Escape", u8"保存されていない変更があります: LINE1"));
    ASSERT_TRUE(t.waitFor(u8(u8"y : 保存せずに終了")));
    t.keys("y");
    ASSERT_TRUE(test::waitForLine(p.rc));
    EXPECT_EQ(readFile(p.rc), "0\n");
    EXPECT_EQ(readFile(p.data / "LINE1.td"), saved);  // the declined edit is not written

    // The plot is the saved project's: a batch plot of it gives the same bytes.
    const std::string shown = readFile(p.data / "LINE1.hpl");
    ASSERT_GT(shown.size(), 10000u);
    fs::rename(p.data / "LINE1.hpl", p.root / "interactive.hpl");
    const std::string batch = "cd " + shellQuoted(p.data) + " && TAVIK=" + shellQuoted(p.home) + " " +
                              shellQuoted(EditorSession::binary()) + " line1 f </dev/null >/dev/null 2>&1; echo $?";
    EXPECT_EQ(run(batch).out, "0\n");
    EXPECT_EQ(readFile(p.data / "LINE1.hpl"), shown);
}

}  // namespace tavik::e2e
