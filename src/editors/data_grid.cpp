// The paged grid over the station table (table 0) and the ground lines
// (tables 1..14).
//
// A table is shown 20 rows and one 80-column horizontal page at a time. The
// grid is drawn in full when it opens; a move inside the visible page only
// moves the edit field, and a page change or an insert/delete rewrites the
// grid rows in place (never a whole-screen clear), so the terminal receives
// only the cells that really changed.
#include "editors/data_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/help_page.h"
#include "console/field_editor.h"
#include "console/format_patterns.h"
#include "editors/key_bar.h"
#include "platform/sjis.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

constexpr int kPageRows = 20;
constexpr int kPageColumns = 80;
constexpr int kFirstGridRow = 3;    // screen row of the first table row
constexpr int kMessageRow = 23;

// Rounds a stored float to a whole number (halves to even), kept in a range
// that no later arithmetic can overflow.
int wholeNumber(float v, int low, int high) {
    if (!std::isfinite(v)) return low;
    double r = std::nearbyint(static_cast<double>(v));
    if (r < low) return low;
    if (r > high) return high;
    return static_cast<int>(r);
}

struct Table {
    int t = 0;         // 0 = station table, g = ground line g
    int fields = 1;    // F
    int capacity = 0;  // 332 stations or 700 points
};

Table tableOf(const ProfileProject& p, int t) {
    Table tb;
    tb.t = t;
    if (t == 0) {
        // The same whole count the item layout and the storage rows use.
        tb.fields = std::max(itemCountOf(p), 1);
        tb.capacity = kMaxStations;
    } else {
        tb.fields = 2;
        tb.capacity = kMaxGroundPoints;
    }
    return tb;
}

int rowCount(const ProfileProject& p, const Table& tb) {
    return tb.t == 0 ? stationCountOf(p) : groundPointCountOf(p, tb.t);
}

void setRowCount(ProfileProject& p, const Table& tb, int n) {
    p.penCountPairs(2 * tb.t + 2) = static_cast<std::int16_t>(n);
}

int formatCode(const ProfileProject& p, int f) { return wholeNumber(p.itemFormatCode(f), 0, 9999); }

bool isTextItem(const ProfileProject& p, int f) { return p.itemKind(f) == 0; }

// The storage row of item f, or 0 when it lies outside its table (only a
// damaged project can hold such a row; its cells are then shown empty and
// edits of them are dropped rather than landing in another table's storage).
int storageRow(const ProfileProject& p, int f) {
    int row = p.itemRow(f);
    int last = isTextItem(p, f) ? kMaxTextRows : kMaxNumericRows;
    return row >= 1 && row <= last ? row : 0;
}

int columnOf(const ProfileProject& p, int f) { return p.itemScreenColumn(f); }
int pageOf(int column) { return kPageColumns * (std::max(column, 0) / kPageColumns); }
int topOf(int row) { return kPageRows * ((std::max(row, 1) - 1) / kPageRows); }

// Text cut so that it ends at column 80 at the latest.
std::string_view clipToRow(std::string_view text, int column) {
    return sjisPrefix(text, static_cast<std::size_t>(std::max(kScreenColumns + 1 - column, 0)));
}

void printClipped(Console& c, int row, int column, std::string_view text) {
    if (column < 1 || column > kScreenColumns) return;
    moveCursor(c, row, column);
    printText(c, clipToRow(text, column));
}

std::string cellText(const ProfileProject& p, const Table& tb, int f, int j) {
    if (tb.t != 0) {
        float v = f == 1 ? p.groundDistance(tb.t, j) : p.groundHeight(tb.t, j);
        return formatWithPattern(p.itemFormat(1), {v});
    }
    int row = storageRow(p, f);
    if (isTextItem(p, f)) return formatWithPattern(p.itemFormat(f), {row ? p.textValues(row, j) : std::string()});
    return formatWithPattern(p.itemFormat(f), {row ? p.numericValues(row, j) : 0.0f});
}

void copyRow(ProfileProject& p, const Table& tb, int from, int to) {
    if (tb.t != 0) {
        p.groundDistance(tb.t, to) = p.groundDistance(tb.t, from);
        p.groundHeight(tb.t, to) = p.groundHeight(tb.t, from);
        return;
    }
    for (int f = 1; f <= tb.fields; ++f) {
        int row = storageRow(p, f);
        if (row == 0) continue;
        if (isTextItem(p, f)) {
            p.textValues(row, to) = p.textValues(row, from);
        } else {
            p.numericValues(row, to) = p.numericValues(row, from);
        }
    }
}

void clearRow(ProfileProject& p, const Table& tb, int j) {
    if (tb.t != 0) {
        p.groundDistance(tb.t, j) = 0;
        p.groundHeight(tb.t, j) = 0;
        return;
    }
    for (int f = 1; f <= tb.fields; ++f) {
        int row = storageRow(p, f);
        if (row == 0) continue;
        if (isTextItem(p, f)) {
            p.textValues(row, j).clear();
        } else {
            p.numericValues(row, j) = 0;
        }
    }
}

// Rows viewStation..count move down one place; the current row is kept, so
// the new row below it is a copy. A full table takes no more rows.
bool insertRow(ProfileProject& p, const Table& tb, int current) {
    int count = rowCount(p, tb);
    if (count >= tb.capacity) return false;
    for (int j = count; j >= current; --j) copyRow(p, tb, j, j + 1);
    setRowCount(p, tb, count + 1);
    return true;
}

// The rows below the current one move up one place. The row freed at the end
// takes what lay beyond the table, or is emptied when the table was full.
bool deleteRow(ProfileProject& p, const Table& tb, int current) {
    int count = rowCount(p, tb);
    if (count <= 1) return false;
    for (int j = current; j <= count; ++j) {
        if (j + 1 <= tb.capacity) {
            copyRow(p, tb, j + 1, j);
        } else {
            clearRow(p, tb, j);
        }
    }
    setRowCount(p, tb, count - 1);
    return true;
}

const std::string& gridKeys() {
    static const std::string keys = sjis(u8"↑↓←→1234567890rthohe");
    return keys;
}

struct GridState {
    Console& c;
    ProfileProject& p;
    Table tb;
    bool messageShown = false;
};

int currentItem(const GridState& g) { return g.p.viewItem(g.tb.t); }
int currentRow(const GridState& g) { return g.p.viewStation(g.tb.t); }

void clampCursor(GridState& g) {
    int t = g.tb.t;
    int rows = rowCount(g.p, g.tb);
    g.p.viewItem(t) = static_cast<std::int16_t>(std::clamp<int>(g.p.viewItem(t), 1, g.tb.fields));
    // The cursor stays on the last row; an empty table still has row 1 under
    // the cursor.
    g.p.viewStation(t) = static_cast<std::int16_t>(std::clamp<int>(g.p.viewStation(t), 1, std::max(rows, 1)));
}

bool pageChanged(const GridState& g) {
    int t = g.tb.t;
    return pageOf(columnOf(g.p, currentItem(g))) != g.p.viewScrollX(t) || topOf(currentRow(g)) != g.p.viewScrollTop(t);
}

void showMessage(GridState& g, std::string_view text) {
    setColour(g.c, 0, 3);
    printClipped(g.c, kMessageRow, 5, text);
    g.messageShown = true;
}

void clearMessage(GridState& g) {
    if (!g.messageShown) return;
    blankScreenRows(g.c, kMessageRow, kMessageRow, 6);
    g.messageShown = false;
}

// Row 1 to 22: counts, field headers, row numbers and the cells of the
// visible page.
void drawGridRows(GridState& g) {
    Console& c = g.c;
    ProfileProject& p = g.p;
    int t = g.tb.t;
    setColour(c, 2, 0);
    clampCursor(g);
    int rows = rowCount(p, g.tb);
    int scrollX = pageOf(columnOf(p, currentItem(g)));
    int top = topOf(currentRow(g));
    p.viewScrollX(t) = static_cast<std::int16_t>(scrollX);
    p.viewScrollTop(t) = static_cast<std::int16_t>(top);

    moveCursor(c, 1, 10);
    printText(c, sjis(u8"DATA種 =          DATA数 ="));
    setColour(c, 7);
    moveCursor(c, 1, 18);
    printFormatted(c, "####", {p.itemCount()});
    moveCursor(c, 1, 36);
    printFormatted(c, "####", {rows});

    setColour(c, 2);
    for (int k = 1; k <= kPageRows; ++k) {
        moveCursor(c, kFirstGridRow + k - 1, 1);
        printFormatted(c, "###", {top + k});
    }

    int lastRow = std::min(rows, top + kPageRows);
    for (int f = 1; f <= g.tb.fields; ++f) {
        int column = columnOf(p, f) - scrollX;
        if (column <= 0 || column >= kPageColumns) continue;
        // On a ground line the header places come from the codes of station
        // items 1 and 2.
        setColour(c, 2, 0);
        printClipped(c, 2, column + formatCode(p, f) / 20,
                     formatWithPattern("&  &", {fullWidthNumber(f)}));
        setColour(c, 6, 0);
        for (int j = top + 1; j <= lastRow; ++j) printClipped(c, j - top + 2, column, cellText(p, g.tb, f, j));
    }
}

void drawGrid(GridState& g, bool firstDraw) {
    Console& c = g.c;
    setColour(c, 6, 0);
    if (firstDraw) {
        clearScreen(c);
        c.functionKeyLabels[5] = sjis(u8" 削除 ");
        c.functionKeyLabels[7] = sjis(u8" ↑↑ ");
        c.functionKeyLabels[9] = sjis(u8" 挿入 ");
        c.functionKeyLabels[10] = sjis(u8" ←← ");
        drawKeyBar(c, "22221222220202");
    } else {
        // Only the grid changes; the key line stays as it is.
        blankScreenRows(c, 1, kMessageRow, 6);
        g.messageShown = false;
    }
    drawGridRows(g);
}

// Width and decimals of the edit field of item f: the width and decimals of
// its display pattern, cut to the room left on the screen row.
struct FieldShape {
    int width;
    int decimals;
};

FieldShape fieldShape(int code, bool text, int column) {
    int w = code / 10, d = code % 10;
    int room = std::max(kScreenColumns + 1 - column, 1);
    if (text) return {std::clamp(w, 2, std::max(room, 2)), 0};
    if (d > 0) w = std::max(w - d - 1, 1) + 1 + d;  // at least one place before the point
    w = std::clamp(w, 1, room);
    d = std::min(d, std::max(w - 2, 0));
    return {w, d};
}

int editCurrentCell(GridState& g, int column, int row) {
    ProfileProject& p = g.p;
    int t = g.tb.t, f = currentItem(g), j = currentRow(g);
    int code = 0;
    const std::string& keys = gridKeys();
    setHelpTopic(g.c, "grid", t != 0 ? (f == 1 ? "distance" : "height") : isTextItem(p, f) ? "text" : "number");
    if (t != 0) {
        if (f == 1) {
            double v = editorValue(p.groundDistance(t, j));
            editNumberField(g.c, v, column, row, 9, 3, 3, 6, code, keys);
            p.groundDistance(t, j) = static_cast<float>(v);
        } else {
            // The height is typed as text: its plain decimal form is handed
            // over and the leading number of what comes back is kept.
            std::string shown = generalNumber(p.groundHeight(t, j));
            std::string text = shown;
            editTextField(g.c, text, column, row, 9, 6, 6, code, keys);
            if (text != shown) p.groundHeight(t, j) = static_cast<float>(numericPrefixValue(text));
            // The text editor leaves what was typed on the screen as it was
            // typed; the cell shows the stored height in the table's form.
            setColour(g.c, 6, 0);
            printClipped(g.c, row, column, cellText(p, g.tb, f, j));
        }
        return code;
    }
    int storage = storageRow(p, f);
    if (isTextItem(p, f)) {
        FieldShape shape = fieldShape(formatCode(p, f), true, column);
        std::string text = storage ? p.textValues(storage, j) : std::string();
        editTextField(g.c, text, column, row, shape.width, 3, 6, code, keys);
        if (storage) p.textValues(storage, j) = text;
    } else {
        FieldShape shape = fieldShape(formatCode(p, f), false, column);
        double v = storage ? editorValue(p.numericValues(storage, j)) : 0.0;
        editNumberField(g.c, v, column, row, shape.width, shape.decimals, 3, 6, code, keys);
        if (storage) p.numericValues(storage, j) = static_cast<float>(v);
    }
    return code;
}

void runGrid(Console& c, ProfileProject& p, int t, std::string_view openingMessage) {
    if (t < 0 || t > kMaxGroundLines) return;
    GridState g{c, p, tableOf(p, t)};
    drawGrid(g, true);
    if (!openingMessage.empty()) showMessage(g, openingMessage);

    for (;;) {
        int column = columnOf(p, currentItem(g)) - p.viewScrollX(t);
        int row = currentRow(g) - p.viewScrollTop(t) + 2;
        p.viewCursorX(t) = static_cast<std::int16_t>(column);
        p.viewCursorRow(t) = static_cast<std::int16_t>(row);
        int code = editCurrentCell(g, column, row);
        if (code == 2) return;  // the calling screen draws itself anew
        clearMessage(g);

        int rows = rowCount(p, g.tb);
        int f = currentItem(g), j = currentRow(g);
        int F = g.tb.fields;
        bool redraw = false;
        switch (code) {
        case 1:
        case 6:
            if (f < F) {
                ++f;
            } else if (j < rows) {
                f = 1;
                ++j;
            }
            break;
        case 12:
        case 16:
        case 18:
            if (f < F) ++f;
            break;
        case 5:
        case 11:
            if (f > 1) --f;
            break;
        case 3:
        case 13:
            if (j > 1) --j;
            break;
        case 4:
        case 14:
            if (j < rows) ++j;
            break;
        case 7:
        case 8:
            f = 1;
            j = 1;
            break;
        case 17:
            j = std::max(j - kPageRows, 1);
            break;
        case 20: {
            int page = pageOf(columnOf(p, f));
            while (f > 1) {
                --f;
                if (pageOf(columnOf(p, f)) != page) break;
            }
            break;
        }
        case 19:
            if (insertRow(p, g.tb, j)) {
                redraw = true;
            } else {
                showMessage(g, t == 0 ? sjis(u8"測点数が上限の 332 に達しているため、行を挿入できません")
                                      : sjis(u8"地盤データが上限の 700 点に達しているため、行を挿入できません"));
            }
            break;
        case 15:
            if (deleteRow(p, g.tb, j)) {
                redraw = true;
            } else {
                showMessage(g, sjis(u8"最後の 1 行は削除できません"));
            }
            break;
        default:
            break;
        }
        p.viewItem(t) = static_cast<std::int16_t>(f);
        p.viewStation(t) = static_cast<std::int16_t>(j);
        if (redraw || pageChanged(g)) drawGrid(g, false);
    }
}

}  // namespace

void blankScreenRows(Console& c, int first, int last, int fg) {
    setColour(c, fg, 0);
    for (int r = std::max(first, 1); r <= std::min(last, kScreenRows); ++r) {
        moveCursor(c, r, 1);
        printBlanks(c, kScreenColumns);
    }
    moveCursor(c, std::clamp(first, 1, kScreenRows), 1);
}

std::string fullWidthNumber(int n) {
    static const std::string digits = sjis(u8"０１２３４５６７８９");
    long v = n;
    std::string out;
    if (v < 0) {
        out = sjis(u8"－");
        v = -v;
    }
    std::string reversed;
    do {
        std::string d = digits.substr(static_cast<std::size_t>(v % 10) * 2, 2);
        reversed.insert(0, d);
        v /= 10;
    } while (v > 0);
    return out + reversed;
}

double editorValue(float v) {
    if (!std::isfinite(v)) return 0;
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, written.ptr, d);
    return d;
}

void runDataGrid(Console& console, ProfileProject& project, int table) { runGrid(console, project, table, {}); }

void openStationGrid(Console& console, ProfileProject& project) {
    computeItemLayout(project, itemCountOf(project));
    std::string refused = reassignItemRows(project);
    runGrid(console, project, 0, refused);
}

void openGroundLineGrid(Console& console, ProfileProject& project, int groundLine) {
    if (groundLine < 1 || groundLine > kMaxGroundLines) return;
    const int columns[3] = {5, 15, 30};
    for (int f = 1; f <= 3; ++f) {
        project.itemScreenColumn(f) = static_cast<std::int16_t>(columns[f - 1]);
        project.itemFormat(f) = "#####.###";
    }
    runGrid(console, project, groundLine, {});
}

}  // namespace tavik
