#include "editors/data_count_screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "console/console.h"
#include "console/help_page.h"
#include "console/field_editor.h"
#include "console/format_patterns.h"
#include "editors/data_editors.h"
#include "editors/data_grid.h"
#include "editors/key_bar.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

// Up to eight tables fit the 80 columns of the pen/count row (ten columns
// each). With more ground lines the row shows the group of eight that holds
// the current table: tables 0..7, then 8..14.
constexpr int kTablesPerRow = 8;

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

std::string fullWidthDigit(int d) {
    static const std::string digits = sjis(u8"０１２３４５６７８９");
    return digits.substr(static_cast<std::size_t>(2 * std::clamp(d, 0, 9)), 2);
}

// Whole numbers typed into the fields: to the nearest integer, halves to
// even, kept inside the 16-bit range.
std::int16_t toInt16(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

struct CountScreen {
    Console& c;
    ProfileProject& p;
    EditorCursors& cur;
    int items() const { return itemCountOf(p); }
    int groundLines() const { return groundLineCountOf(p); }
    int plans() const { return planCountOf(p); }
    int positions() const { return 2 * groundLines() + 2; }
};

int windowOf(int table) { return table / kTablesPerRow; }

void drawTableHeader(CountScreen& s, int table, bool marked) {
    Console& c = s.c;
    if (marked) {
        setColour(c, kBlack, kRed);
    } else {
        setColour(c, kRed, kBlack);
    }
    moveCursor(c, 2, 10 * (table % kTablesPerRow) + 1);
    if (table == 0) {
        printText(c, sjis(u8"  表  示 "));
    } else {
        std::string number = table <= 9 ? fullWidthDigit(table) : std::to_string(table);
        printFormatted(c, sjis(u8"  地盤&& "), {number});
    }
}

// Rows 2 and 3: headers and pen/count values of the tables of one group.
void drawPenCountRows(CountScreen& s, int window) {
    Console& c = s.c;
    setColour(c, kWhite, kBlack);
    for (int row = 2; row <= 3; ++row) {
        moveCursor(c, row, 1);
        printBlanks(c, kScreenColumns);
    }
    int first = window * kTablesPerRow;
    int last = std::min(s.groundLines(), first + kTablesPerRow - 1);
    for (int t = first; t <= last; ++t) drawTableHeader(s, t, false);
    colour(c, kYellow);
    moveCursor(c, 3, 1);
    for (int t = first; t <= last; ++t)
        printFormatted(c, "####:#### ", {s.p.penCountPairs(2 * t + 1), s.p.penCountPairs(2 * t + 2)});
}

int itemRowBase(int k) { return 4 * ((k - 1) / 16); }
int itemColumn(int k) { return 5 * ((k - 1) % 16) + 1; }

void drawScreen(CountScreen& s) {
    Console& c = s.c;
    ProfileProject& p = s.p;
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    moveCursor(c, 1, 40);
    printText(c, sjis(u8"データ数入力"));
    c.functionKeyLabels[5] = sjis(u8" PF5  ");
    c.functionKeyLabels[7] = sjis(u8" PF7  ");
    c.functionKeyLabels[9] = sjis(u8" PF9  ");
    c.functionKeyLabels[10] = sjis(u8" 次頁 ");
    drawKeyBar(c, "22110222200000");
    colour(c, kRed);
    moveCursor(c, 1, 1);
    printText(c, sjis(u8"PEN No.:データ数"));
    int q = std::clamp(s.cur.countField, 1, s.positions());
    drawPenCountRows(s, windowOf((q - 1) / 2));
    colour(c, kRed);
    moveCursor(c, 4, 1);
    printText(c, sjis(u8"１段目：文字 or 数字の区分    ２段目：書く段 & 位置     ３段目：ﾌｫｰﾏｯﾄ"));
    for (int k = 1; k <= s.items(); ++k) {
        int base = itemRowBase(k), column = itemColumn(k);
        std::string number = (k < 10 ? sjis(u8"　") : fullWidthDigit(k / 10 % 10)) + fullWidthDigit(k % 10);
        setColour(c, kBlack, kRed);
        moveCursor(c, base + 5, column);
        printFormatted(c, "&  & ", {number});
        colour(c, kYellow);
        moveCursor(c, base + 6, column);
        printFormatted(c, "#### ", {p.itemKind(k)});
        moveCursor(c, base + 7, column);
        printFormatted(c, "##", {p.itemPlacement(2 * k - 1), p.itemPlacement(2 * k)});
        moveCursor(c, base + 8, column);
        printFormatted(c, "##.# ", {p.itemFormatCode(k) / 10.0f});
    }
    colour(c, kRed);
    moveCursor(c, 17, 1);
    printText(c, sjis(u8"計画高番号"));
    for (int plan = 1; plan <= s.plans(); ++plan) {
        setColour(c, kBlack, kRed);
        moveCursor(c, plan + 16, 15);
        printFormatted(c, " & &", {fullWidthDigit(plan)});
        setColour(c, kRed, kBlack);
        printText(c, sjis(u8"  FH1       FH2      管径      管厚"));
        colour(c, kYellow);
        for (int m = 1; m <= 4; ++m) {
            moveCursor(c, plan + 16, 10 * m + 15);
            printFormatted(c, "###", {p.planItems(m, plan)});
        }
    }
}

enum class Next { Leave, PenRow, ItemGrid };

// The pen/count row; returns Leave on ESC or ItemGrid.
Next penCountRow(CountScreen& s) {
    Console& c = s.c;
    ProfileProject& p = s.p;
    int& q = s.cur.countField;
    int shownWindow = -1;
    for (;;) {
        c.functionKeyLabels[10] = sjis(u8" 次頁 ");
        drawKeyBar(c, "22110022200000");
        q = std::clamp(q, 1, s.positions());
        int table = (q - 1) / 2;
        int window = windowOf(table);
        if (shownWindow != -1 && window != shownWindow) drawPenCountRows(s, window);
        shownWindow = window;
        drawTableHeader(s, table, true);
        double value = p.penCountPairs(q);
        int code = 0;
        int column = 5 * (q - 2 * kTablesPerRow * window) - 4;
        setHelpTopic(c, "counts", q % 2 == 1 ? "pen" : "count");
        editNumberField(c, value, column, 3, 4, 0, kMagenta, kYellow, code, sjis(u8"↓←→12340rt"));
        p.penCountPairs(q) = toInt16(value);
        if (q % 2 == 0) {
            // A row count never exceeds what its table can hold.
            int capacity = table == 0 ? kMaxStations : kMaxGroundPoints;
            if (p.penCountPairs(q) > capacity) {
                p.penCountPairs(q) = static_cast<std::int16_t>(capacity);
                double shown = capacity;
                int unchanged = code;
                editNumberField(c, shown, column, 3, 4, 0, kMagenta, kYellow, unchanged, "ret");
            }
        }
        drawTableHeader(s, table, false);
        switch (code) {
            case 2:
                return Next::Leave;
            case 0:
            case 1:
            case 6:
                q = q == s.positions() ? 1 : q + 1;
                break;
            case 5:
                q = q == 1 ? s.positions() : q - 1;
                break;
            case 20:
                if (table == 0) {
                    openStationGrid(c, p);
                } else {
                    openGroundLineGrid(c, p, table);
                }
                drawScreen(s);
                shownWindow = windowOf(table);
                break;
            default:
                return Next::ItemGrid;
        }
    }
}

// Whether the station grid or a save will be able to give item k the
// storage row its new kind needs: the reassignment is tried on a copy. Empty
// when it fits, else the reason.
std::string kindChangeRefusal(const ProfileProject& p, int k, std::int16_t newKind) {
    ProfileProject trial = p;
    bool refusedBefore = !reassignItemRows(trial).empty();
    trial = p;
    trial.itemKind(k) = newKind;
    std::string refusal = reassignItemRows(trial);
    if (trial.itemKind(k) == newKind && (refusedBefore || refusal.empty())) return "";
    return refusal;
}

void showMessage(Console& c, const std::string& text) {
    setColour(c, kBlack, kMagenta);
    moveCursor(c, 23, 5);
    printText(c, text);
    setCursor(c, true);
}

void clearMessage(Console& c, int width) {
    colour(c, kMagenta);
    moveCursor(c, 23, 5);
    printBlanks(c, width);
}

// A typed kind for item k: a change between text and numeric is asked for
// first, and refused when no storage row is left for the new kind.
void changeKind(CountScreen& s, int k, std::int16_t newKind, int row, int column) {
    Console& c = s.c;
    ProfileProject& p = s.p;
    std::int16_t old = p.itemKind(k);
    if (newKind == old) return;
    if (old != 0 && newKind != 0) {
        p.itemKind(k) = newKind;
        return;
    }
    std::string question = sjis(u8"この列のデータは消去されます (Y/N)");
    showMessage(c, question);
    std::string key = waitKey(c);
    clearMessage(c, 34);
    bool refused = key == "N" || key == "n" || key == keys::kEsc || key == keys::special(152) ||
                   key == keys::kAltCancel;
    std::string message = refused ? std::string() : kindChangeRefusal(p, k, newKind);
    if (!message.empty()) {
        showMessage(c, message);
        waitKey(c);
        clearMessage(c, static_cast<int>(message.size()));
        refused = true;
    }
    if (refused) {
        colour(c, kYellow);
        moveCursor(c, row, column);
        printFormatted(c, "####", {old});
        return;
    }
    p.itemKind(k) = newKind;
}

// The item-definition grid; returns PenRow when the cursor goes back up to
// the pen/count row (ESC, f10, or up from the first block's kinds).
Next itemGrid(CountScreen& s) {
    Console& c = s.c;
    ProfileProject& p = s.p;
    int& x = s.cur.countSlot;
    int& line = s.cur.countLine;
    int& remembered = s.cur.countRemembered;
    for (;;) {
        int n = std::max(s.items(), 1);
        int lastLine = s.plans() + 3;
        x = std::clamp(x, 1, 2 * n);
        line = std::clamp(line, 1, lastLine);
        if (line > 3) x = std::min(x, 4);
        c.functionKeyLabels[10] = sjis(u8"DATA数");
        drawKeyBar(c, "22110222200000");
        int step = line == 1 || line == 3 ? 2 : 1;
        int lastSlot = line <= 3 ? 2 * n : 4;
        int k = (x + 1) / 2;
        int code = 0;
        const std::string allowed = sjis(u8"↑↓←→12340rt");
        setHelpTopic(c, "counts", line == 1 ? "kind" : line == 2 ? "place" : line == 3 ? "format" : "plan");
        if (line == 1) {
            int row = itemRowBase(k) + 6, column = itemColumn(k);
            double value = p.itemKind(k);
            editNumberField(c, value, column, row, 4, 0, kMagenta, kYellow, code, allowed);
            changeKind(s, k, toInt16(value), row, column);
        } else if (line == 2) {
            int row = itemRowBase(k) + 7, column = itemColumn(k) + (x % 2 == 0 ? 2 : 0);
            double value = p.itemPlacement(x);
            editNumberField(c, value, column, row, 2, 0, kMagenta, kYellow, code, allowed);
            p.itemPlacement(x) = toInt16(value);
        } else if (line == 3) {
            double value = fieldValue(p.itemFormatCode(k) / 10.0f);
            editNumberField(c, value, itemColumn(k), itemRowBase(k) + 8, 4, 1, kMagenta, kYellow, code, allowed);
            p.itemFormatCode(k) = static_cast<float>(std::floor(value * 10 + 0.5));
        } else {
            int plan = line - 3;
            double value = p.planItems(x, plan);
            editNumberField(c, value, 10 * x + 15, plan + 16, 3, 0, kMagenta, kYellow, code, allowed);
            p.planItems(x, plan) = toInt16(value);
        }
        switch (code) {
            case 2:
            case 20:
                return Next::PenRow;
            case 1:
            case 6:
            case 12:
                x += step;
                if (x > lastSlot) {
                    x = 1;
                    line = line == lastLine ? 1 : line + 1;
                }
                break;
            case 5:
            case 11:
                x -= step;
                if (x < 1) x = lastSlot;
                break;
            case 4:
            case 14:
                if (line == 3 && x + 32 < 2 * n) {
                    line = 1;
                    x += 32;
                } else {
                    if (line == 3) {
                        remembered = x;
                        if (s.plans() != 0) x = 1;
                    }
                    if (line != lastLine) ++line;
                }
                break;
            case 3:
            case 13:
                if (line == 4) x = remembered;
                if (line == 1) {
                    if (x - 32 > 0) {
                        line = 3;
                        x -= 32;
                    } else {
                        return Next::PenRow;
                    }
                } else {
                    --line;
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace

void openDataCountScreen(Console& console, ProfileProject& project, EditorCursors& cursors) {
    ProfileProject& p = project;
    if (p.planCount() > kMaxPlans) p.planCount() = kMaxPlans;
    if (p.groundLineCount() > kMaxGroundLines) p.groundLineCount() = kMaxGroundLines;
    if (p.groundLineCount() < 0) p.groundLineCount() = 0;
    if (p.itemCount() > kMaxItems) p.itemCount() = kMaxItems;
    if (p.itemCount() < 0) p.itemCount() = 1;
    if (p.bandCount() > kMaxBands) p.bandCount() = kMaxBands;
    CountScreen s{console, project, cursors};
    for (int t = 0; t <= s.groundLines(); ++t)
        if (p.penCountPairs(2 * t + 2) < 1) p.penCountPairs(2 * t + 2) = 1;
    drawScreen(s);
    Next next = Next::PenRow;
    for (;;) {
        next = next == Next::PenRow ? penCountRow(s) : itemGrid(s);
        if (next == Next::Leave) return;
    }
}

}  // namespace tavik
