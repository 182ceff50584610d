#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// Records the cursor at every key read, to see the shapes the editor shows.
struct RecordingConsole : HeadlessConsole {
    struct Cursor {
        bool visible;
        int start;
        int end;
    };
    std::vector<Cursor> cursors;
    std::vector<std::string> row5;  // columns 10..19 of row 5 at each read
    void present(const ScreenModel& m) override {
        cursors.push_back({m.cursorVisible, m.cursorStart, m.cursorEnd});
        std::string r;
        for (int c = 9; c < 19; ++c) r += m.cells[4][c].byte;
        row5.push_back(r);
    }
};

struct Fixture : ::testing::Test {
    RecordingConsole keys;
    Console con{keys};
    int rc = 99;

    std::string row(int r) { return screenRowText(con, r); }
    const ScreenCell& cell(int r, int c) { return con.screen.cells[r - 1][c - 1]; }

    double number(double start, std::vector<std::string> typed, int width, int decimals, std::string_view allowed) {
        keys.pushKeys(typed);
        double v = start;
        editNumberField(con, v, 10, 5, width, decimals, kMagenta, kYellow, rc, allowed);
        return v;
    }
    std::string text(std::string start, std::vector<std::string> typed, int width, std::string_view allowed) {
        keys.pushKeys(typed);
        editTextField(con, start, 10, 5, width, kMagenta, kYellow, rc, allowed);
        return start;
    }
};

using FieldEditor = Fixture;

TEST_F(FieldEditor, DisplayOnlyReadsNothingAndKeepsTheResultCode) {
    keys.pushKey("7");
    double v = 3.5;
    setColour(con, kWhite, kBlue);
    editNumberField(con, v, 10, 5, 6, 2, kMagenta, kYellow, rc, "ret");
    EXPECT_EQ(rc, 99);
    EXPECT_EQ(keys.pendingKeys(), 1u);
    EXPECT_EQ(row(5).substr(9, 6), "  3.50");
    EXPECT_EQ(cell(5, 15).fg, kYellow);
    EXPECT_EQ(cell(5, 15).bg, kBlue);  // the background is left as it was
    EXPECT_FALSE(con.screen.cursorVisible);
}

TEST_F(FieldEditor, NumberCommitsOnEveryEndingKey) {
    EXPECT_EQ(number(0, {"1", "2", keys::kDown}, 6, 0, sjis(u8"rt10↓")), 12);
    EXPECT_EQ(rc, 4);
    EXPECT_EQ(number(0, {"1", "2", keys::kEsc}, 6, 0, "rt"), 12);
    EXPECT_EQ(rc, 2);
    // Up is not allowed: ignored, the edit goes on to Return.
    EXPECT_EQ(number(5, {keys::kUp, "4", keys::kReturn}, 6, 0, sjis(u8"rt10↓")), 4);
    EXPECT_EQ(rc, 1);
    // Nothing typed: the value stays.
    EXPECT_EQ(number(5, {keys::kReturn}, 6, 0, "rt"), 5);
}

TEST_F(FieldEditor, NumberClampsToThePlacesBeforeThePoint) {
    EXPECT_EQ(number(0, {"1", "2", "3", keys::kReturn}, 6, 3, ""), 1);      // 123 > 10^2: cut to "1"
    EXPECT_EQ(number(0, {"9", "9", ".", "5", keys::kReturn}, 6, 3, ""), 99.5);
    EXPECT_EQ(number(0, {"1", "2", "3", "4", keys::kReturn}, 3, 0, ""), 123);  // the fourth digit is ignored
    EXPECT_EQ(number(0, {"-", "9", "9", keys::kReturn}, 3, 0, ""), -99);
    EXPECT_EQ(number(7, {"-", keys::kReturn}, 3, 0, ""), 0);
    EXPECT_EQ(number(7, {"1", ".", "2", ".", "3", keys::kReturn}, 6, 0, ""), 1.2);
    EXPECT_EQ(row(5).substr(9, 6), "     1");
}

TEST_F(FieldEditor, BackspaceOnEmptyBufferLeavesTheOldValueShown) {
    EXPECT_EQ(number(42, {keys::kBackspace, keys::kReturn}, 4, 0, ""), 42);
    ASSERT_EQ(keys.row5.size(), 2u);
    EXPECT_EQ(keys.row5[1].substr(0, 4), "  42");  // still shown after the backspace
    keys.row5.clear();
    EXPECT_EQ(number(0, {"1", "2", keys::kBackspace, "5", keys::kReturn}, 4, 0, ""), 15);
    ASSERT_EQ(keys.row5.size(), 5u);
    EXPECT_EQ(keys.row5[1].substr(0, 4), "1   ");  // the field is blanked at the first digit
    EXPECT_EQ(keys.row5[3].substr(0, 4), "1   ");  // "12" back to "1"
}

TEST_F(FieldEditor, ResultCodesOfTheCommonTokens) {
    struct Case {
        std::string key;
        std::string token;
        int code;
    };
    const std::vector<Case> cases = {
        {keys::kUp, sjis(u8"↑"), 3},   {keys::kDown, sjis(u8"↓"), 4},  {keys::kLeft, sjis(u8"←"), 5},
        {keys::kRight, sjis(u8"→"), 6}, {keys::kHomeClr, "ho", 7},      {keys::kHelp, "he", 8},
        {keys::kRollUp, "ru", 9},       {keys::kRollDown, "rd", 10},    {keys::function(1), "1", 11},
        {keys::function(5), "5", 15},   {keys::function(9), "9", 19},   {keys::function(10), "0", 20},
    };
    for (const Case& c : cases) {
        rc = 0;
        text("v", {c.key}, 5, c.token);
        EXPECT_EQ(rc, c.code) << c.token;
        rc = 0;
        number(1, {c.key}, 5, 0, c.token);
        EXPECT_EQ(rc, c.code) << c.token;
        // Without its token the key is ignored and ESC ends the edit.
        text("v", {c.key, keys::kEsc}, 5, "rt");
        EXPECT_EQ(rc, 2) << c.token;
    }
    text("v", {keys::function(2), keys::function(1)}, 5, sjis(u8"rt10↓"));
    EXPECT_EQ(rc, 11);
}

TEST_F(FieldEditor, NumberFieldCharacterTokens) {
    number(1, {" "}, 5, 0, " ");
    EXPECT_EQ(rc, 21);
    number(1, {"="}, 5, 0, "=");
    EXPECT_EQ(rc, 61);
    number(1, {"/"}, 5, 0, "/");
    EXPECT_EQ(rc, 47);
    number(1, {"a"}, 5, 0, "A");
    EXPECT_EQ(rc, 65);
    // A lower-case letter in the key string never matches: typed letters are
    // upper-cased first. ":" is never a token.
    EXPECT_EQ(number(1, {"h", ":", keys::kReturn}, 5, 0, "he:"), 1);
    EXPECT_EQ(rc, 1);
    // In the text field these are ordinary characters.
    EXPECT_EQ(text("", {" ", "=", "/", "A", keys::kReturn}, 8, " =/A"), " =/A");
    EXPECT_EQ(rc, 1);
}

TEST_F(FieldEditor, TextFieldTyping) {
    EXPECT_EQ(text("old", {"x", "y", "z", keys::kEsc}, 10, ""), "xyz");
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(text("old", {keys::kReturn}, 10, ""), "old");
    // Backspace takes a whole double-byte character.
    const std::string a = sjis(u8"ア");
    EXPECT_EQ(text("", {"A", a, keys::kBackspace, "B", keys::kReturn}, 10, ""), "AB");
    // Full at the width; a double-byte character in the last byte makes the
    // buffer one byte longer than the field.
    EXPECT_EQ(text("", {"1", "2", "3", "4", keys::kReturn}, 3, ""), "123");
    EXPECT_EQ(text("", {"1", "2", a, "x", keys::kReturn}, 3, ""), "12" + a);
    // The final display goes through the 3-wide text pattern, which keeps the
    // first byte of the cut character.
    EXPECT_EQ(row(5).substr(9, 3), "12\x83");
    // Special keys that are not tokens (INS, DEL) are not text.
    EXPECT_EQ(text("", {keys::kInsert, keys::kDelete, "q", keys::kReturn}, 4, ""), "q");
}

TEST_F(FieldEditor, TextFieldWidthTwoAndTheColours) {
    EXPECT_EQ(text("AB", {keys::kReturn}, 2, ""), "AB");
    EXPECT_EQ(row(5).substr(9, 3), "AB ");
    // After the edit the field shows in the display colour on black, never
    // on its edit background.
    EXPECT_EQ(cell(5, 10).fg, kYellow);
    EXPECT_EQ(cell(5, 10).bg, kBlack);
    text("hello", {"h", "i", keys::kReturn}, 8, "");
    EXPECT_EQ(row(5).substr(9, 9), "hi       ");
}

TEST_F(FieldEditor, CursorShapes) {
    text("v", {"a", keys::kReturn}, 5, "");
    ASSERT_EQ(keys.cursors.size(), 2u);
    EXPECT_TRUE(keys.cursors[0].visible);
    EXPECT_EQ(keys.cursors[0].start, 14);  // underline before typing
    EXPECT_EQ(keys.cursors[1].start, 8);   // half block after
    EXPECT_EQ(keys.cursors[1].end, 15);
    EXPECT_FALSE(con.screen.cursorVisible);
}

TEST_F(FieldEditor, ParameterMessages) {
    moveCursor(con, 1, 1);
    text("A", {keys::kReturn}, 1, "");
    EXPECT_NE(keys.transcript.find(sjis(u8"ｌ％エラー") + "\n"), std::string::npos);
    double v = 1;
    keys.pushKey(keys::kReturn);
    editNumberField(con, v, 10, 5, 3, 5, kMagenta, kYellow, rc, "");
    EXPECT_NE(keys.transcript.find(sjis(u8"ｌ％，ｋ％エラー") + "\n"), std::string::npos);
    // Decimals cut to width - 1 give the pattern ".##": a literal point and
    // a 2-wide field.
    EXPECT_EQ(row(5).substr(9, 3), ". 1");
}

}  // namespace
}  // namespace tavik
