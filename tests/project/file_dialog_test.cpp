#include "project/file_dialog.h"

#include <gtest/gtest.h>

#include "editors/screen_test_util.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

using test::cellsMarks;
using test::cellsText;
using test::rowMarks;
using test::rowText;

const std::string kUp = keys::kUp, kDown = keys::kDown, kLeft = keys::kLeft, kRight = keys::kRight;
const std::string kRet = keys::kReturn, kEsc = keys::kEsc;

struct DialogRun {
    test::SnapshotConsole backend;
    Console console{backend};
    test::TempDir data;
    std::string name;
    int cursor = 0;

    void files(std::initializer_list<const char*> names) {
        for (const char* n : names) data.write(n, std::string("old ") + n);
    }
    void run(int mode, const std::vector<std::string>& keys) {
        backend.pushKeys(keys);
        fileSelectionDialog(console, mode, name, cursor, data.prefix());
        EXPECT_EQ(backend.pendingKeys(), 0u);
        EXPECT_EQ(backend.exhaustedWaits, 0);
    }
    const ScreenModel& shot(std::size_t i) const { return backend.shots.at(i); }
};

void sevenFiles(DialogRun& r) {
    // Created out of order and in mixed case, with files that are no data files.
    r.files({"g.td", "B.TD", "a.td", "Cc.Td", "F.td", "e.td", "d.td", "x.txt", "h.tdx"});
    std::filesystem::create_directory(r.data.prefix() + "dir.td");
}

TEST(LoadDialog, FirstDrawListsTheDataFilesSorted) {
    DialogRun r;
    sevenFiles(r);
    r.run(kDialogLoad, {kEsc});
    test::expectScreen(r.shot(0), TAVIK_TEST_DATA "/editors/load_dialog_seven.screen");
    EXPECT_FALSE(r.shot(0).cursorVisible);
    // The cells that matter, by hand: the title black on red for its 22
    // columns; entry n at row 2 + (n - 1) div 5, column 1 + 14 x ((n - 1) mod 5),
    // twelve columns wide; entry 1 highlighted black on cyan, the others cyan.
    const ScreenModel& first = r.shot(0);
    EXPECT_EQ(test::cellsText(first, 1, 1, 22), "   データの読み込み   ");
    EXPECT_EQ(test::cellsMarks(first, 1, 1, 23), std::string(22, 'R') + " ");
    EXPECT_EQ(test::cellsText(first, 2, 1, 14), "a             ");
    EXPECT_EQ(test::cellsMarks(first, 2, 1, 14), "CCCCCCCCCCCC  ");
    EXPECT_EQ(test::cellsText(first, 2, 15, 12), "B           ");
    EXPECT_EQ(test::cellsMarks(first, 2, 15, 12), "5           ");
    EXPECT_EQ(test::cellsText(first, 2, 57, 1), "e");  // entry 5: 1 + 14 x 4
    EXPECT_EQ(test::cellsText(first, 3, 1, 1), "F");   // entry 6 starts row 3
    EXPECT_EQ(test::cellsMarks(first, 3, 1, 1), "5");
    // Declined: no name, the remembered cursor kept, the screen cleared in yellow.
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.cursor, 0);
    EXPECT_EQ(rowText(r.console, 1), "");
    EXPECT_EQ(r.console.screen.fg, 6);
    EXPECT_EQ(r.console.screen.bg, 0);
}

struct MoveCase {
    int from;
    std::vector<std::string> keys;
    int to;
    const char* name;
};

TEST(LoadDialog, CursorMovesOverTheGrid) {
    const MoveCase cases[] = {
        {1, {kDown}, 6, "F"},         {2, {kDown}, 7, "g"},        {3, {kDown}, 3, "Cc"},
        {5, {kDown}, 5, "e"},         {7, {kUp}, 2, "B"},          {3, {kUp}, 3, "Cc"},
        {1, {kLeft}, 1, "a"},         {7, {kRight}, 7, "g"},       {5, {kRight}, 6, "F"},
        {6, {kLeft, kLeft}, 4, "d"},  {0, {}, 1, "a"},             {9, {}, 7, "g"},
        {2, {keys::kHomeClr, "q"}, 2, "B"},
    };
    for (const MoveCase& m : cases) {
        DialogRun r;
        sevenFiles(r);
        r.cursor = m.from;
        std::vector<std::string> keys = m.keys;
        keys.insert(keys.end(), {kRet, "y"});
        r.run(kDialogLoad, keys);
        EXPECT_EQ(r.name, m.name) << "from " << m.from;
        EXPECT_EQ(r.cursor, m.to) << "from " << m.from;
    }
}

TEST(LoadDialog, QuestionShowsTheNameAndOtherKeysGoBack) {
    DialogRun r;
    sevenFiles(r);
    r.cursor = 3;  // Cc was loaded last
    // Return, "n" (back), right, Return with the alternative select code, "Y".
    r.run(kDialogLoad, {kRet, "n", kRight, kRet, keys::kAltSelect});
    // At the first question: the entry black on magenta, the question on row 5.
    const ScreenModel& asked = r.shot(1);
    EXPECT_EQ(cellsMarks(asked, 2, 29, 12), "MMMMMMMMMMMM");
    EXPECT_EQ(rowText(asked, 5), "読み込むデータ名はこれでいいですか･･･ Cc ?");
    EXPECT_EQ(rowMarks(asked, 5), std::string(34 + 3, '2') + " YY 2");
    EXPECT_TRUE(asked.cursorVisible);
    // After "n" the whole question is blanked, not only the name and question
    // mark; the current entry is magenta once the highlight has left it, the
    // highlight on d black on cyan.
    const ScreenModel& back = r.shot(3);
    EXPECT_EQ(rowText(back, 5), "");
    EXPECT_EQ(cellsMarks(back, 2, 29, 2), "33");
    EXPECT_EQ(cellsMarks(back, 2, 43, 12), "CCCCCCCCCCCC");
    EXPECT_EQ(r.name, "d");
    EXPECT_EQ(r.cursor, 4);
}

TEST(LoadDialog, HighlightOnTheCurrentEntryIsMagenta) {
    DialogRun r;
    sevenFiles(r);
    r.cursor = 3;
    r.run(kDialogLoad, {kEsc});
    EXPECT_EQ(cellsMarks(r.shot(0), 2, 29, 12), "MMMMMMMMMMMM");
    EXPECT_EQ(cellsMarks(r.shot(0), 2, 1, 1), "5");
    EXPECT_EQ(r.cursor, 3);
}

TEST(LoadDialog, EmptyDirectoryOffersOnlyTheDummyEntry) {
    DialogRun r;
    r.cursor = 4;
    r.run(kDialogLoad, {kRet, kEsc});
    EXPECT_EQ(rowText(r.shot(0), 2), "NoName");
    EXPECT_EQ(rowText(r.shot(1), 4), "NoName  は読み込むことの出来ないダミー表示です");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.cursor, 4);
}

TEST(LoadDialog, AFileReallyNamedNoNameCanBeLoaded) {
    DialogRun r;
    r.files({"NoName.td"});
    r.run(kDialogLoad, {kRet, "y"});
    EXPECT_EQ(r.name, "NoName");
    EXPECT_EQ(r.cursor, 1);
}

TEST(LoadDialog, LongNamesAreCutOnScreenOnlyAndOddNamesShownSafely) {
    DialogRun r;
    r.files({"LONGNAME12.td", "a\x01\x0a" "b.td", "\xff\xfe.TD"});
    r.run(kDialogLoad, {kRight, kRet, "y"});
    // Sorted by bytes without case: "a\x01\nb", "LONGNAME12", "\xff\xfe".
    EXPECT_EQ(rowText(r.shot(0), 2), "a??b          LONGNAME      ??");
    EXPECT_EQ(rowText(r.shot(0), 3), "");
    EXPECT_EQ(r.name, "LONGNAME12");
    EXPECT_EQ(r.cursor, 2);
    // The question shows the whole name.
    EXPECT_EQ(rowText(r.shot(2), 4), "読み込むデータ名はこれでいいですか･･･ LONGNAME12 ?");
}

TEST(LoadDialog, MoreNamesThanAScreenHoldsArePaged) {
    DialogRun r;
    for (int i = 0; i < 130; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "F%03d.td", i);
        r.data.write(n, "x");
    }
    r.cursor = 105;  // F104, last of the first page
    r.run(kDialogLoad, {kRight, kRet, "y"});
    // Page 1: 21 rows of five, the last at row 22.
    EXPECT_EQ(rowText(r.shot(0), 2).substr(0, 4), "F000");
    EXPECT_EQ(rowText(r.shot(0), 22), "F100          F101          F102          F103          F104");
    EXPECT_EQ(cellsMarks(r.shot(0), 22, 57, 4), "MMMM");  // the current entry
    EXPECT_EQ(rowText(r.shot(0), 23), "");
    // Page 2 after the move: F105 .. F129 on rows 2..6.
    EXPECT_EQ(rowText(r.shot(1), 2), "F105          F106          F107          F108          F109");
    EXPECT_EQ(cellsMarks(r.shot(1), 2, 1, 4), "CCCC");
    EXPECT_EQ(rowText(r.shot(1), 6), "F125          F126          F127          F128          F129");
    EXPECT_EQ(rowText(r.shot(1), 7), "");
    // The question goes below the tallest page, whatever page is shown.
    EXPECT_EQ(rowText(r.shot(2), 24), "読み込むデータ名はこれでいいですか･･･ F105 ?");
    EXPECT_EQ(r.name, "F105");
    EXPECT_EQ(r.cursor, 106);
}

// --- Save mode: the questions and what lands on disk ---

// A small project that saves as a main file only.
void smallProject(ProfileProject& p, const std::string& dataDirectory) {
    resetForStartup(p);
    p.dataDirectory = dataDirectory;
    p.itemCount() = 5;
    normaliseAfterLoad(p);
}

const char* const kSavedHeader = "Tavik DATA  Ver 2.1\r\n";

// The save dialog, then the save when a name was chosen (as the settings
// screen's finishing step does).
void saveRun(DialogRun& r, const std::vector<std::string>& keys) {
    r.run(kDialogSave, keys);
    if (r.name.empty()) return;
    ProfileProject p;
    smallProject(p, r.data.prefix());
    p.currentFileName = r.name;
    std::string message;
    EXPECT_TRUE(saveProject(p, message)) << message;
}

bool rewritten(const DialogRun& r, const std::string& file) { return r.data.read(file).rfind(kSavedHeader, 0) == 0; }

TEST(SaveDialog, FirstDrawAndSavingOverTheLoadedFileAsksOnce) {
    DialogRun r;
    r.files({"A.td", "B.td", "C.td"});
    r.name = "B";
    r.cursor = 2;
    saveRun(r, {kRet, "y"});
    const ScreenModel& first = r.shot(0);
    EXPECT_EQ(rowText(first, 1), "   データの記憶      [CR]データを記録する　[ESC]記録しない　[A]-[Z]新規ファイル");
    EXPECT_EQ(cellsMarks(first, 1, 1, 19), std::string(18, 'R') + " ");
    EXPECT_EQ(rowText(first, 2), "A             B             C");
    EXPECT_EQ(rowMarks(first, 2), "5             MMMMMMMMMMMM  5");
    EXPECT_EQ(rowText(first, 3), "     記憶するデータ名を入力して下さい ････");
    EXPECT_EQ(rowMarks(first, 3), "     " + std::string(32, '2') + " 2222");
    const ScreenModel& asked = r.shot(1);
    EXPECT_EQ(rowText(asked, 4), "書き込むデータ名はこれでいいですか･･･  B ?");
    EXPECT_EQ(rowText(asked, 5), "");
    EXPECT_EQ(r.backend.shots.size(), 2u);  // no overwrite question
    EXPECT_EQ(r.name, "B");
    EXPECT_EQ(r.cursor, 2);
    EXPECT_TRUE(rewritten(r, "B.td"));
    EXPECT_EQ(r.data.read("A.td"), "old A.td");
    EXPECT_EQ(r.data.read("C.td"), "old C.td");
}

TEST(SaveDialog, SavingOverAnotherListedFileAsksForTheOverwrite) {
    DialogRun r;
    r.files({"A.td", "B.td", "C.td"});
    r.name = "B";
    r.cursor = 2;
    saveRun(r, {kRight, kRet, "y", "x", keys::function(10)});
    const ScreenModel& warned = r.shot(3);
    EXPECT_EQ(rowText(warned, 5), "     B の（修正）データを C へ上書きしますが、大丈夫ですね！(y/n)");
    EXPECT_EQ(cellsMarks(warned, 5, 1, 26), "     3 " + std::string(18, '2') + " ");
    EXPECT_EQ(cellsMarks(warned, 5, 26, 4), " W 2");
    EXPECT_EQ(r.name, "C");
    EXPECT_EQ(r.cursor, 3);
    EXPECT_TRUE(rewritten(r, "C.td"));
    EXPECT_EQ(r.data.read("B.td"), "old B.td");
}

TEST(SaveDialog, DeclinedOverwriteGoesBackAndWritesNothing) {
    DialogRun r;
    r.files({"A.td", "B.td", "C.td"});
    r.name = "B";
    r.cursor = 2;
    saveRun(r, {kRight, kRet, "y", "n", kEsc});
    const ScreenModel& back = r.shot(4);
    EXPECT_EQ(rowText(back, 4), "");
    EXPECT_EQ(rowText(back, 5), "");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.cursor, 2);
    EXPECT_EQ(r.data.read("A.td"), "old A.td");
    EXPECT_EQ(r.data.read("B.td"), "old B.td");
    EXPECT_EQ(r.data.read("C.td"), "old C.td");
}

TEST(SaveDialog, TypedNameOfAListedFileAsksWhetherToUseIt) {
    DialogRun r;
    r.files({"A.td", "b.td", "C.td"});
    r.name = "A";
    r.cursor = 1;
    saveRun(r, {"b", kRet, "y", "Y"});
    const ScreenModel& asked = r.shot(2);
    EXPECT_EQ(rowText(asked, 3), "     記憶するデータ名を入力して下さい ････  B");
    EXPECT_EQ(cellsMarks(asked, 3, 45, 1), "M");
    EXPECT_EQ(rowText(asked, 4), "書き込むデータ名はこれでいいですか･･･  B ?");
    const ScreenModel& exists = r.shot(3);
    EXPECT_EQ(rowText(exists, 5), "     b は既に存在していますが、大丈夫ですか ( Y or N )");
    EXPECT_EQ(cellsMarks(exists, 5, 6, 3), "M 7");
    // The existing entry is taken under its own spelling: no second file.
    EXPECT_EQ(r.name, "b");
    EXPECT_EQ(r.cursor, 2);
    EXPECT_TRUE(rewritten(r, "b.td"));
    EXPECT_FALSE(r.data.exists("B.td"));
}

// A typed double-byte name that differs from a listed one only in a second
// byte a letter's case would change (ヂ 83 61 beside ア 83 41) is a new
// name: no question whether to use the other, and the other is not written.
TEST(SaveDialog, ATypedJapaneseNameIsNotTakenForAnotherDifferingInItsSecondByte) {
    DialogRun r;
    r.files({"ア.td"});
    r.cursor = 1;
    saveRun(r, {sjis(u8"ヂ"), kRet, "y"});
    EXPECT_EQ(r.name, sjis(u8"ヂ"));
    EXPECT_TRUE(rewritten(r, "ヂ.td"));
    EXPECT_EQ(r.data.read("ア.td"), "old ア.td");
}

TEST(SaveDialog, TypedNameOfAListedFileDeclined) {
    DialogRun r;
    r.files({"A.td", "B.td"});
    r.cursor = 1;
    saveRun(r, {"b", kRet, "y", "n", kEsc});
    EXPECT_EQ(rowText(r.shot(4), 3), "     記憶するデータ名を入力して下さい ･･･");
    EXPECT_EQ(rowText(r.shot(4), 5), "");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.data.read("B.td"), "old B.td");
}

TEST(SaveDialog, NewNameIsUpperCasedAndTakesItsSortedPlace) {
    DialogRun r;
    r.files({"A.td", "B.td", "C.td"});
    r.cursor = 1;
    saveRun(r, {"a", "b", "c", kRet, kRet});
    EXPECT_EQ(r.name, "ABC");
    EXPECT_EQ(r.cursor, 2);  // between A and B in the next listing
    EXPECT_TRUE(rewritten(r, "ABC.td"));
    EXPECT_EQ(r.data.read("A.td"), "old A.td");
}

TEST(SaveDialog, EscapeClearsATypedNameFirstThenLeaves) {
    DialogRun r;
    r.files({"A.td"});
    r.cursor = 1;
    saveRun(r, {"x", "y", kEsc, kEsc});
    EXPECT_EQ(rowText(r.shot(2), 3), "     記憶するデータ名を入力して下さい ････  XY");
    EXPECT_EQ(rowText(r.shot(3), 3), "     記憶するデータ名を入力して下さい ･･･");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.cursor, 1);
    EXPECT_EQ(r.data.read("A.td"), "old A.td");
}

TEST(SaveDialog, BackspaceRemovesWholeCharactersAndPathsCannotBeTyped) {
    DialogRun r;
    r.cursor = 1;
    saveRun(r, {sjis(u8"Ａ"), "b", keys::kBackspace, keys::kBackspace, "q", "/", "\\", "\x01", "1", kRet, "y"});
    EXPECT_EQ(r.backend.bells, 2);
    EXPECT_EQ(r.name, "Q1");
    EXPECT_EQ(r.cursor, 1);
    EXPECT_TRUE(rewritten(r, "Q1.td"));
}

// A typed name holds at most 24 bytes: a key that would make it longer rings
// the bell and is dropped, a double-byte character as a whole.
TEST(SaveDialog, ATypedNameHoldsAtMostTwentyFourBytes) {
    DialogRun r;
    r.cursor = 1;
    std::vector<std::string> keys(23, "a");
    for (const std::string& k : {sjis(u8"Ａ"), std::string("b"), std::string("c"), kRet, std::string("y")})
        keys.push_back(k);
    saveRun(r, keys);
    EXPECT_EQ(r.backend.bells, 2);  // the full-width Ａ (25 bytes) and the c (25)
    EXPECT_EQ(r.name, std::string(23, 'A') + "B");
    EXPECT_TRUE(rewritten(r, std::string(23, 'A') + "B.td"));
}

TEST(SaveDialog, DeclinedAtTheFirstQuestionClearsTheName) {
    DialogRun r;
    r.files({"A.td"});
    r.cursor = 1;
    saveRun(r, {"z", kRet, kEsc, kEsc});
    EXPECT_EQ(rowText(r.shot(3), 4), "");
    EXPECT_EQ(r.name, "");
    EXPECT_FALSE(r.data.exists("Z.td"));
}

TEST(SaveDialog, TheDummyEntryOfAnEmptyDirectoryCanBeChosen) {
    DialogRun r;
    saveRun(r, {kRet, "y", "y"});
    EXPECT_EQ(rowText(r.shot(2), 5), "      の（修正）データを NoName へ上書きしますが、大丈夫ですね！(y/n)");
    EXPECT_EQ(r.name, "NoName");
    EXPECT_EQ(r.cursor, 1);
    EXPECT_TRUE(rewritten(r, "NoName.td"));
}

TEST(LoadDialog, NOffersANewProjectWhenTheCallerAsksForIt) {
    struct Case {
        std::vector<std::string> keys;
        bool asked;
        const char* name;
    };
    const Case cases[] = {
        {{"N"}, true, ""},
        {{"n"}, true, ""},
        {{kEsc}, false, ""},          // ESC still declines, as before
        {{kRight, kRet, "y"}, false, "b"},
    };
    for (const Case& c : cases) {
        DialogRun r;
        r.files({"a.td", "b.td"});
        bool asked = !c.asked;
        r.backend.pushKeys(c.keys);
        fileSelectionDialog(r.console, kDialogLoad, r.name, r.cursor, r.data.prefix(), &asked);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.name, c.name);
        // The way to it is on the prompt row, under the grid's one row.
        EXPECT_EQ(rowText(r.shot(0), 3), "   [N]新規作成 (ひな形から新しいデータを作る)");
    }
    // Without the caller's flag N is an ignored key, as any other.
    DialogRun plain;
    plain.files({"a.td"});
    plain.run(kDialogLoad, {"N", kEsc});
    EXPECT_EQ(rowText(plain.shot(0), 3), "");
}

}  // namespace
}  // namespace tavik
