#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/help_page.h"
#include "console/field_editor.h"
#include "console/format_patterns.h"
#include "editors/band_items_screen.h"
#include "editors/data_count_screen.h"
#include "editors/data_editors.h"
#include "editors/decoration_screens.h"
#include "editors/end_question.h"
#include "editors/key_bar.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/file_dialog.h"
#include "project/file_set_state.h"
#include "project/recovery_set.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

const char8_t* const kLabelLines[11] = {
    u8"",
    u8"    帯の数                  DATA種類数              地盤DATA種数",
    u8"    計画数                  最太(帯)  №            文字ペン  №",
    u8"    縦断縦ｽｹｰﾙ1/            縦断横ｽｹｰﾙ1/            ＤＬ＝      ",
    u8"    帯の幅    cm            帯の間隔　cm            化粧data数  ",
    u8"    縦棒～左側cm            名称BOX高 cm            始点の離れcm",
    u8"    帯の長さ　cm            立上げ高　cm            SC△縦棒消去",
    u8"    DL棒のﾋﾟｯﾁ              DL長棒ﾋﾟｯﾁ/P            DL文字ﾋﾟｯﾁ/P",
    u8"    図面X0離れcm            図面Y0離れcm            COMMAND     ",
    u8"    人孔号数　№            人孔深さ　№            引出高さcm  ",
    u8"    単距離　　№            単距離表示cm            管番号　　№",
};

void colour(Console& c, int fg) { setColour(c, fg, kBlack); }

// A stored float handed to the field editor as the double of its shortest
// decimal (0.1f as 0.1), so that the field shows what the screens and files
// show, and an untouched field stores back the very same float.
double fieldValue(float v) {
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, written.ptr, d);
    return d;
}

int cellRow(int line) { return 2 * line + 1; }
int cellColumn(int column) { return 24 * column - 6; }

// A file name as it may stand on the title row: control bytes shown as "?"
// (a listed name may hold any byte) and cut at the end of the row.
std::string titleName(std::string_view name, std::size_t room) {
    std::string out(sjisPrefix(name, room));
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return out;
}

void drawSettingsScreen(Console& c, ProfileProject& p) {
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    c.functionKeyLabels[8] = sjis(u8" 化粧 ");
    c.functionKeyLabels[9] = sjis(u8" 設定 ");
    c.functionKeyLabels[10] = sjis(u8" 次頁 ");
    drawKeyBar(c, "22110222200022");
    drawSettingsLabels(c, p.currentFileName);
    colour(c, kYellow);
    for (int line = 1; line <= 10; ++line) {
        for (int column = 1; column <= 3; ++column) {
            moveCursor(c, cellRow(line), cellColumn(column));
            printFormatted(c, line <= 2 ? "###" : "######.###", {p.settings(column, line)});
        }
    }
}

void editCell(Console& c, ProfileProject& p, int column, int line, int& code) {
    double value = fieldValue(p.settings(column, line));
    int width = line <= 2 ? 3 : 10;
    int decimals = line <= 2 ? 0 : 3;
    setHelpTopic(c, "settings", std::to_string(line) + "-" + std::to_string(column));
    editNumberField(c, value, cellColumn(column), cellRow(line), width, decimals, kMagenta, kYellow, code,
                    sjis(u8"rt↑↓←→1234890"));
    p.settings(column, line) = static_cast<float>(value);
    // The bands follow the default width and interval, and cover every band
    // up to bandCount, from the moment either changes.
    updateBandGeometry(p);
    if (p.settings(column, line) != static_cast<float>(value)) {
        // bandCount was limited to 20: show what is stored.
        double shown = fieldValue(p.settings(column, line));
        int unchanged = code;
        editNumberField(c, shown, cellColumn(column), cellRow(line), width, decimals, kMagenta, kYellow, unchanged,
                        "ret");
    }
}

bool isYes(const std::string& key) {
    return key == "y" || key == "Y" || key == keys::kReturn || key == keys::kAltSelect;
}

}  // namespace

// ESC on the settings screen: bring formats and storage rows up to date, ask
// END?, and on yes pick the name and save. False when the user goes back to
// editing.
bool finishEditing(EditorSession& s) {
    Console& c = s.console;
    ProfileProject& p = s.project;
    setCursor(c, true);
    colour(c, kWhite);
    computeItemLayout(p, itemCountOf(p));
    std::string refusal = reassignItemRows(p);
    showEndQuestion(c);
    if (!refusal.empty()) {
        colour(c, kYellow);
        moveCursor(c, 20, 5);
        printText(c, refusal);
    }
    if (!isYes(waitKey(c))) return false;
    fileSelectionDialog(c, kDialogSave, p.currentFileName, s.dialogCursor, p.dataDirectory);
    if (p.currentFileName.empty()) return true;  // declined: nothing is written
    // Someone else saved the set since this copy loaded it: overwrite only
    // when told to (the default is no, back to editing).
    std::vector<std::string> changed = membersChangedSinceLoad(p);
    if (!changed.empty()) {
        std::string names;
        for (const std::string& n : changed) {
            if (names.size() + n.size() > 40) {
                names += " ...";
                break;
            }
            names += (names.empty() ? "" : " ") + n;
        }
        setColour(c, kYellow, kBlack);
        moveCursor(c, 10, 1);
        printText(c, " " + names);
        moveCursor(c, 11, 1);
        printText(c, sjis(u8" は読み込んだ後に、ほかで変更されています。"));
        moveCursor(c, 13, 1);
        colour(c, kWhite);
        printText(c, sjis(u8" 上書きしますか  y : 上書きする   それ以外 : しない (編集に戻る) "));
        std::string k = waitKey(c);
        setColour(c, kYellow, kBlack);
        clearScreen(c);
        if (k != "y" && k != "Y") return false;
    }
    std::string message;
    if (saveProject(p, message)) {
        rememberSavedFiles(p);
        removeRecoverySet(p.dataDirectory, p.currentFileName);  // kept by a hang-up: saved now
        s.plotFileName = p.currentFileName;
        return true;
    }
    setColour(c, kRed, kBlack);
    moveCursor(c, 12, 1);
    printText(c, message);
    moveCursor(c, 14, 1);
    colour(c, kWhite);
    printText(c, "Hit any key !!");
    waitKey(c);
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    return true;
}

void resetCursorsAfterLoad(EditorCursors& cursors) {
    cursors.settingsColumn = 1;
    cursors.settingsLine = 1;
    cursors.countLine = 1;
    cursors.countSlot = 1;
}

void drawSettingsLabels(Console& c, const std::string& currentFileName) {
    colour(c, kWhite);
    moveCursor(c, 1, 40);
    printText(c, sjis(u8"縦断図の設定"));
    colour(c, kRed);
    moveCursor(c, 1, 1);
    printText(c, sjis(u8"   縦断図作成data  :"));
    colour(c, kWhite);
    printText(c, titleName(currentFileName, kScreenColumns - 20));
    colour(c, kRed);
    for (int line = 1; line <= 10; ++line) {
        moveCursor(c, cellRow(line), 1);
        printText(c, sjis(kLabelLines[line]));
    }
}

void settingsScreen(EditorSession& s) {
    Console& c = s.console;
    ProfileProject& p = s.project;
    int& column = s.cursors.settingsColumn;
    int& line = s.cursors.settingsLine;
    drawSettingsScreen(c, p);
    for (;;) {
        column = std::clamp(column, 1, 3);
        line = std::clamp(line, 1, 10);
        int code = 0;
        editCell(c, p, column, line, code);
        switch (code) {
            case 0:
            case 1:
            case 6:
            case 12:
                if (++column > 3) {
                    column = 1;
                    line = line == 10 ? 1 : line + 1;
                }
                break;
            case 5:
            case 11:
                if (column > 1) {
                    --column;
                } else if (line > 1) {
                    column = 3;
                    --line;
                }
                break;
            case 3:
            case 13:
                line = line == 1 ? 10 : line - 1;
                break;
            case 4:
            case 14:
                line = line == 10 ? 1 : line + 1;
                break;
            case 18:
                openDecorationScreen(c, p, p.decorationCount());
                drawSettingsScreen(c, p);
                break;
            case 19:
                if (p.bandCount() > kMaxBands) p.bandCount() = kMaxBands;
                openBandItemsScreen(c, p);
                drawSettingsScreen(c, p);
                break;
            case 20:
                openDataCountScreen(c, p, s.cursors);
                drawSettingsScreen(c, p);
                break;
            case 2:
                if (finishEditing(s)) return;
                drawSettingsScreen(c, p);
                break;
            default:
                break;
        }
    }
}

}  // namespace tavik
