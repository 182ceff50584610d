// The decoration screens: the list of decorations (化粧データ), one line each
// with its attributes and format text, and the points page (表示data) of one
// decoration, 20 points at a time.
#include "editors/decoration_screens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"
#include "console/help_page.h"
#include "console/field_editor.h"
#include "console/format_patterns.h"
#include "editors/data_grid.h"
#include "editors/key_bar.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

constexpr int kDecorationFields = 8;
constexpr int kDecorationColumn[kDecorationFields + 1] = {0, 6, 11, 16, 21, 25, 32, 39, 46};
constexpr int kPointColumn[4] = {0, 9, 30, 40};
constexpr int kPointsPerPage = 20;

// A count held as a float, as a whole number in 0..high.
int countIn(float v, int high) {
    if (!(v > 0)) return 0;
    if (v >= static_cast<float>(high)) return high;
    return static_cast<int>(v);
}

std::string trimBlanks(const std::string& s) {
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// Kind 1 holds numbers; every other kind is shown and edited as text (kinds
// other than 0, 1 and 2 are not drawn, but their data stays visible).
bool numericKind(const ProfileProject& p, int s) { return p.decorations(2, s) == 1; }

// ---- decoration screen ----

void drawDecorationScreen(Console& c, ProfileProject& p, int n, float count) {
    setColour(c, 7, 0);
    clearScreen(c);
    moveCursor(c, 1, 1);
    printFormatted(c, "                        ###", {count});
    drawKeyBar(c, "22110222200000");
    setColour(c, 2, 0);
    moveCursor(c, 1, 1);
    printText(c, sjis(u8"    化粧データ種類数  ="));
    moveCursor(c, 2, 1);
    printText(c, sjis(u8"    DATA 区分 位置  Pen 文字％  高 さ  角 度   書  式"));
    for (int s = 1; s <= n; ++s) {
        setColour(c, 0, 2);
        moveCursor(c, s + 2, 1);
        printFormatted(c, "###", {s});
        setColour(c, 6, 0);
        printFormatted(c, "  ###  ###  ###  ### ####.# ####.# ####.# &                                &",
                       {p.decorations(1, s), p.decorations(2, s), p.decorations(3, s), p.decorations(4, s),
                        p.decorations(5, s), p.decorations(6, s), p.decorations(7, s),
                        p.textValues(0, ProfileProject::decorationFormatIndex(s))});
    }
}

int editDecorationField(Console& c, ProfileProject& p, int s, int field) {
    static const std::string keys = sjis(u8"←→↑↓12340");
    int code = 0;
    int row = s + 2, column = kDecorationColumn[field];
    setHelpTopic(c, "decorations", std::to_string(field));
    if (field <= 4) {
        double v = editorValue(p.decorations(field, s));
        editNumberField(c, v, column, row, 3, 0, 3, 6, code, keys);
        p.decorations(field, s) = static_cast<float>(v);
        if (field == 1 && p.decorations(1, s) > kMaxDecorationElements) {
            p.decorations(1, s) = kMaxDecorationElements;
            setColour(c, 6);
            moveCursor(c, row, column);
            printFormatted(c, "###", {p.decorations(1, s)});
        }
    } else if (field <= 7) {
        double v = editorValue(p.decorations(field, s));
        editNumberField(c, v, column, row, 6, 1, 3, 6, code, keys);
        p.decorations(field, s) = static_cast<float>(v);
    } else {
        std::string& format = p.textValues(0, ProfileProject::decorationFormatIndex(s));
        std::string text = format;
        editTextField(c, text, column, row, 34, 6, 6, code, keys);
        format = trimBlanks(text);
    }
    return code;
}

// ---- points page ----

struct PointsPage {
    Console& c;
    ProfileProject& p;
    int s;
    int count;  // points on the page set, at most 50
    int shownFirst = 0;
};

int firstOnPage(int j) { return kPointsPerPage * ((j - 1) / kPointsPerPage) + 1; }

// The page holding point j. The first drawing clears the screen; a page
// change rewrites the point lines in place.
void drawPointsPage(PointsPage& pg, int j, bool firstDraw) {
    Console& c = pg.c;
    ProfileProject& p = pg.p;
    setColour(c, 2, 0);
    if (firstDraw) {
        clearScreen(c);
        moveCursor(c, 2, 1);
        printText(c, sjis(u8"        表示data           　追加距離　区間距離"));
    } else {
        blankScreenRows(c, 3, 2 + kPointsPerPage, 2);
    }
    int first = firstOnPage(j);
    int last = std::min(first + kPointsPerPage - 1, pg.count);
    bool numeric = numericKind(p, pg.s);
    for (int i = first; i <= last; ++i) {
        moveCursor(c, 3 + i - first, 1);
        setColour(c, 2, 0);
        printText(c, "   ");
        setColour(c, 0, 2);
        printFormatted(c, "###", {i});
        setColour(c, 6, 0);
        if (numeric) {
            printFormatted(c, "  ###############.###  ####.###  ####.###",
                           {p.decorationPoints(pg.s, i, 1), p.decorationPoints(pg.s, i, 2),
                            p.decorationPoints(pg.s, i, 3)});
        } else {
            printFormatted(c, "  &                 &  ####.###  ####.###",
                           {p.decorationTexts(pg.s, i), p.decorationPoints(pg.s, i, 2),
                            p.decorationPoints(pg.s, i, 3)});
        }
    }
    setColour(c, 2, 0);
    moveCursor(c, 1, 5);
    printText(c, sjis(u8"DATA数 ="));
    setColour(c, 7);
    moveCursor(c, 1, 14);
    printFormatted(c, "####", {p.decorations(1, pg.s)});
    pg.shownFirst = first;
}

int editPointField(PointsPage& pg, int j, int field) {
    static const std::string keys = sjis(u8"rt↑↓←→1234");
    Console& c = pg.c;
    ProfileProject& p = pg.p;
    int code = 0;
    int row = j - kPointsPerPage * ((j - 1) / kPointsPerPage) + 2, column = kPointColumn[field];
    setHelpTopicWithHint(c, "decorations", "point-" + std::to_string(field));  // the page has no key line
    if (field == 1 && !numericKind(p, pg.s)) {
        editTextField(c, p.decorationTexts(pg.s, j), column, row, 19, 6, 6, code, keys);
    } else if (field == 1) {
        double v = editorValue(p.decorationPoints(pg.s, j, 1));
        editNumberField(c, v, column, row, 19, 3, 3, 6, code, keys);
        p.decorationPoints(pg.s, j, 1) = static_cast<float>(v);
    } else {
        double v = editorValue(p.decorationPoints(pg.s, j, field));
        editNumberField(c, v, column, row, 8, 3, 3, 6, code, keys);
        p.decorationPoints(pg.s, j, field) = static_cast<float>(v);
    }
    return code;
}

}  // namespace

void openDecorationPointsScreen(Console& console, ProfileProject& project, int decoration) {
    if (decoration < 1 || decoration > kMaxDecorations) return;
    PointsPage pg{console, project, decoration, countIn(project.decorations(1, decoration), kMaxDecorationElements)};
    // A decoration without points has no line to edit.
    if (pg.count < 1) return;
    int field = 1, j = 1;
    drawPointsPage(pg, j, true);
    for (;;) {
        int code = editPointField(pg, j, field);
        int last = pg.count;
        switch (code) {
        case 2:
            return;
        case 1:
        case 6:
        case 12:
            if (field < 3) {
                ++field;
            } else if (j < last) {
                field = 1;
                ++j;
            }
            break;
        case 5:
        case 11:
            if (field > 1) {
                --field;
            } else if (j > 1) {
                field = 3;
                --j;
            }
            break;
        case 3:
        case 13:
            j = j > 1 ? j - 1 : last;
            break;
        case 4:
        case 14:
            j = j < last ? j + 1 : 1;
            break;
        default:
            break;
        }
        if (firstOnPage(j) != pg.shownFirst) drawPointsPage(pg, j, false);
    }
}

void openDecorationScreen(Console& console, ProfileProject& project, float& decorationCount) {
    if (decorationCount > kMaxDecorations) decorationCount = kMaxDecorations;
    int n = countIn(decorationCount, kMaxDecorations);
    if (n == 0) return;
    console.functionKeyLabels[8] = sjis(u8" PF8  ");
    console.functionKeyLabels[9] = sjis(u8" PF9  ");
    console.functionKeyLabels[10] = sjis(u8" 次頁 ");
    for (int s = 1; s <= n; ++s) {
        if (project.decorations(3, s) == 0) project.decorations(3, s) = 1;
        if (project.decorations(4, s) == 0) project.decorations(4, s) = 1;
        if (project.decorations(5, s) == 0) project.decorations(5, s) = 100;
    }
    drawDecorationScreen(console, project, n, decorationCount);

    int field = 1, s = 1;
    for (;;) {
        int code = editDecorationField(console, project, s, field);
        switch (code) {
        case 2:
            return;
        case 20:
            if (project.decorations(2, s) == 0) project.decorations(1, s) = 1;
            openDecorationPointsScreen(console, project, s);
            drawDecorationScreen(console, project, n, decorationCount);
            break;
        case 1:
        case 6:
        case 12:
            if (field < kDecorationFields) {
                ++field;
            } else if (s < n) {
                field = 1;
                ++s;
            }
            break;
        case 5:
        case 11:
            if (field > 1) {
                --field;
            } else if (s > 1) {
                field = kDecorationFields;
                --s;
            }
            break;
        case 3:
        case 13:
            s = s > 1 ? s - 1 : n;
            break;
        case 4:
        case 14:
            s = s < n ? s + 1 : 1;
            break;
        default:
            break;
        }
    }
}

}  // namespace tavik
