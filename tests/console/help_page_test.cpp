#include "console/help_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/field_editor.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

const std::string kHelpSource = std::string(TAVIK_SOURCE_DIR) + "/examples/help";
const std::string kHelpBuilt = std::string(TAVIK_BINARY_DIR) + "/share/tavik/help";

std::string u8s(std::u8string_view s) { return std::string(s.begin(), s.end()); }

std::string rowOf(const Console& c, int row) {
    std::string s = toUtf8(screenRowText(c, row));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every screen that sets a help topic, with every field it names: each has
// its title, keys and page in the shipped files, in the source and in the
// build tree where the program finds them.
TEST(HelpPages, EveryScreenAndFieldHasItsPage) {
    struct Screen {
        const char* name;
        std::vector<std::string> fields;
    };
    std::vector<std::string> settingsFields;
    for (int line = 1; line <= 10; ++line)
        for (int column = 1; column <= 3; ++column) settingsFields.push_back(std::to_string(line) + "-" + std::to_string(column));
    const Screen screens[] = {
        {"settings", settingsFields},
        {"counts", {"pen", "count", "kind", "place", "format", "plan"}},
        {"grid", {"text", "number", "distance", "height"}},
        {"bands", {"1", "2", "3", "4", "5", "6", "7"}},
        {"decorations", {"1", "2", "3", "4", "5", "6", "7", "8", "point-1", "point-2", "point-3"}},
        {"startup", {"1", "2", "3"}},
        {"main_menu", {}},
        {"load", {}},
        {"save", {}},
        {"plotting", {}},
        {"new_project", {}},
    };
    for (const std::string& dir : {kHelpSource, kHelpBuilt}) {
        for (const Screen& s : screens) {
            std::string text, error;
            ASSERT_TRUE(readWholeFile(dir + "/" + s.name + ".txt", text, error)) << error;
            const HelpFile file = parseHelpFile(text);
            for (const char* part : {"title", "screen", "keys"}) {
                const std::string* body = file.section(part);
                ASSERT_NE(body, nullptr) << s.name << " " << part;
                EXPECT_FALSE(body->empty()) << s.name << " " << part;
                EXPECT_EQ(toUtf8(sjis(*body)), *body) << s.name << " " << part << ": a character with no Shift-JIS form";
            }
            for (const std::string& f : s.fields) {
                const std::string* body = file.section(f);
                ASSERT_NE(body, nullptr) << s.name << " [" << f << "]";
                EXPECT_NE(body->find("\n"), std::string::npos) << s.name << " [" << f << "]: a name and a text";
                EXPECT_EQ(toUtf8(sjis(*body)), *body) << s.name << " [" << f << "]";
                // The page holds the field's text, not the screen's.
                std::vector<std::string> lines = helpPageLines(dir, s.name, f);
                ASSERT_GE(lines.size(), 3u);
                EXPECT_EQ(toUtf8(lines[2]), body->substr(0, body->find('\n'))) << s.name << " [" << f << "]";
                for (const std::string& line : lines) EXPECT_LE(line.size(), 80u);
            }
        }
    }
    // The grid's pages explain the structure codes.
    std::vector<std::string> lines = helpPageLines(kHelpSource, "grid", "text");
    std::string all;
    for (const std::string& l : lines) all += toUtf8(l) + "\n";
    for (const char* code : {"INR", "BOX", "INL", "INO", "KAN"}) EXPECT_NE(all.find(code), std::string::npos) << code;

    // The plotting page gives each key of the menu line its meaning there
    // (P:図面set, Y:plot, N:戻る): Y plots, P only sets up the paper.
    all.clear();
    for (const std::string& l : helpPageLines(kHelpSource, "plotting", "")) all += toUtf8(l) + "\n";
    for (const char* key : {"S: ", "P: ", "Y: ", "N: ", "F: ", "J: ", "D: ", "H: "})
        EXPECT_NE(all.find(key), std::string::npos) << key << " in\n" << all;
    EXPECT_NE(all.find(u8s(u8"Y: プロッタで作図")), std::string::npos) << all;
    EXPECT_NE(all.find(u8s(u8"P: 用紙の設定")), std::string::npos) << all;
}

TEST(HelpPages, SectionsCommentsAndAMissingFile) {
    HelpFile f = parseHelpFile("\xEF\xBB\xBF# note\r\n[title]\r\nA\r\n\r\n[x]\nline 1\n  line 2  \n\n[y]\n");
    ASSERT_NE(f.section("title"), nullptr);
    EXPECT_EQ(*f.section("title"), "A");
    EXPECT_EQ(*f.section("x"), "line 1\n  line 2");
    EXPECT_EQ(*f.section("y"), "");
    EXPECT_EQ(f.section("z"), nullptr);

    std::vector<std::string> lines = helpPageLines("/nonexistent", "grid", "text");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], sjis(u8"この画面のヘルプのファイルが見つかりません。"));
    EXPECT_EQ(lines[3], "/nonexistent/grid.txt");
}

// A line longer than the screen is cut after a comma, full stop or blank in
// its second half, else at 80 columns, never inside a character.
TEST(HelpPages, LongLinesAreWrapped) {
    const std::string dir = testing::TempDir() + "/help_wrap";
    std::filesystem::create_directories(dir);
    std::string error;
    // 30 characters and a comma (62 columns), then 15 more: cut after the comma.
    std::string first, second;
    for (int k = 0; k < 30; ++k) first += sjis(u8"あ");
    first += sjis(u8"、");
    for (int k = 0; k < 15; ++k) second += sjis(u8"い");
    const std::string noBreak(100, 'x');
    ASSERT_TRUE(writeFileAtomically(dir + "/w.txt",
                                    "[title]\nT\n[screen]\n" + toUtf8(first + second) + "\n" + noBreak + "\n", error))
        << error;
    std::vector<std::string> lines = helpPageLines(dir, "w", "");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], first);
    EXPECT_EQ(lines[3], second);
    EXPECT_EQ(lines[4], std::string(80, 'x'));
    EXPECT_EQ(lines[5], std::string(20, 'x'));
}

TEST(HelpKey, CtrlGIsTheHelpKey) {
    EXPECT_EQ(decodeAllKeys("\x07"), std::vector<std::string>{helpKey()});
    EXPECT_EQ(decodeAllKeys("a\x07" "b"), (std::vector<std::string>{"a", helpKey(), "b"}));
}

// The help key in the middle of typing a number: the page is shown, Esc puts
// the screen back as it was (the typed digits, the cursor, its shape) and the
// typing goes on where it was.
TEST(HelpKey, MidEditThePageComesAndGoesAndTheTypingGoesOn) {
    HeadlessConsole keys;
    Console c(keys);
    c.helpDirectory = kHelpSource;
    setHelpTopic(c, "grid", "height");
    moveCursor(c, 5, 1);
    printText(c, "row five");
    keys.typeText("12");
    keys.pushKey(helpKey());
    keys.pushKey(keys::kDown);  // scrolls the page (or does nothing); not a key of the field
    keys.pushKey(keys::kEsc);
    keys.typeText("3");
    keys.pushKey(keys::kReturn);

    // Watch the screen at each key read.
    struct Watch : ConsoleBackend {
        HeadlessConsole& inner;
        std::vector<ScreenModel> shots;
        explicit Watch(HeadlessConsole& k) : inner(k) {}
        std::string readKey(bool wait) override { return inner.readKey(wait); }
        void present(const ScreenModel& m) override { shots.push_back(m); }
    } watch(keys);
    c.backend = &watch;

    double v = 5;
    int code = 0;
    editNumberField(c, v, 20, 5, 8, 3, 3, 6, code, "");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(v, 123.0);

    // The shots: ... "12" typed, the page, the page again, "12" as it was, "123".
    ASSERT_GE(watch.shots.size(), 6u);
    std::size_t page = 0;
    while (page < watch.shots.size()) {
        std::string row1;
        for (const ScreenCell& cell : watch.shots[page].cells[0]) row1 += cell.byte;
        if (toUtf8(row1).find(reinterpret_cast<const char*>(u8"ヘルプ：データの表")) != std::string::npos) break;
        ++page;
    }
    ASSERT_LT(page, watch.shots.size());
    ASSERT_GE(page, 1u);
    const ScreenModel& typed = watch.shots[page - 1];
    std::string pageText;
    for (int r = 0; r < 25; ++r)
        for (const ScreenCell& cell : watch.shots[page].cells[r]) pageText += cell.byte;
    EXPECT_NE(toUtf8(pageText).find(reinterpret_cast<const char*>(u8"地盤線: 高さ")), std::string::npos);
    EXPECT_NE(toUtf8(pageText).find("Esc"), std::string::npos);
    // After Esc: exactly the screen before the help key.
    const ScreenModel& back = watch.shots[page + 2];
    EXPECT_EQ(back.cells, typed.cells);
    EXPECT_EQ(back.row, typed.row);
    EXPECT_EQ(back.column, typed.column);
    EXPECT_EQ(back.cursorVisible, typed.cursorVisible);
    EXPECT_EQ(back.cursorStart, typed.cursorStart);
    EXPECT_EQ(rowOf(c, 5).substr(0, 8), "row five");
}

}  // namespace
}  // namespace tavik
