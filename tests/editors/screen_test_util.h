// Helpers for screen tests on the headless console: row texts, colour marks
// and expected screens kept as small text files.
//
// Colour marks, one per cell: a blank on black is " ", another character on
// black is its foreground digit "0".."7"; a cell on a coloured background
// with black text is the background's letter (B blue, R red, M magenta,
// G green, C cyan, Y yellow, W white); any other pair is "#".
//
// An expected screen file has lines "NN|text" (the row's text, UTF-8) and
// "NN=marks"; trailing blanks do not count; rows not listed must be blank.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "support/scratch_dir.h"

namespace tavik::test {

// A headless console that keeps the screen as it was at every key read.
class SnapshotConsole : public HeadlessConsole {
public:
    void present(const ScreenModel& m) override { shots.push_back(m); }
    std::vector<ScreenModel> shots;
};

inline std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline std::string rowText(const ScreenModel& m, int row) {
    std::string bytes;
    for (const ScreenCell& cell : m.cells[static_cast<std::size_t>(row - 1)]) bytes += cell.byte;
    return trimRight(toUtf8(bytes));
}

inline std::string rowMarks(const ScreenModel& m, int row) {
    static const char letters[] = " BRMGCYW";
    std::string out;
    for (const ScreenCell& cell : m.cells[static_cast<std::size_t>(row - 1)]) {
        if (cell.bg == 0) {
            out += cell.byte == ' ' ? ' ' : static_cast<char>('0' + cell.fg);
        } else if (cell.fg == 0) {
            out += letters[cell.bg];
        } else {
            out += '#';
        }
    }
    return trimRight(out);
}

inline std::string rowText(const Console& c, int row) { return rowText(c.screen, row); }
inline std::string rowMarks(const Console& c, int row) { return rowMarks(c.screen, row); }

// Text and marks of `n` cells from (row, column).
inline std::string cellsText(const ScreenModel& m, int row, int column, int n) {
    std::string bytes;
    for (int k = 0; k < n; ++k) bytes += m.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1 + k)].byte;
    return toUtf8(bytes);
}
inline std::string cellsMarks(const ScreenModel& m, int row, int column, int n) {
    std::string all = rowMarks(m, row);
    all.resize(80, ' ');
    return all.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(n));
}

struct ExpectedScreen {
    std::map<int, std::string> text;
    std::map<int, std::string> marks;
};

inline ExpectedScreen readExpectedScreen(const std::string& path) {
    ExpectedScreen e;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3 || line[0] == '#') continue;
        int row = std::stoi(line.substr(0, 2));
        if (line[2] == '|') e.text[row] = trimRight(line.substr(3));
        if (line[2] == '=') e.marks[row] = trimRight(line.substr(3));
    }
    return e;
}

// Compares all 25 rows with the expected screen file.
inline void expectScreen(const ScreenModel& m, const std::string& path) {
    ExpectedScreen e = readExpectedScreen(path);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(rowText(m, row), e.text.count(row) ? e.text[row] : "") << "text of row " << row;
        EXPECT_EQ(rowMarks(m, row), e.marks.count(row) ? e.marks[row] : "") << "colours of row " << row;
    }
}

// A fresh directory under the system's temporary directory, removed at the end.
using TempDir = ScratchDir;

// The function-key labels as the main menu sets them.
inline void setMenuLabels(Console& c) {
    const char8_t* labels[] = {u8"  ←  ", u8"  →  ", u8"  ↑  ", u8"  ↓  ", u8" PF5  ",
                               u8" PF6  ", u8" PF7  ", u8" 化粧 ", u8" 項目 ", u8" 次頁 "};
    for (int k = 1; k <= 10; ++k) c.functionKeyLabels[static_cast<std::size_t>(k)] = sjis(labels[k - 1]);
}

// A row's text padded with blanks to the 80 columns of the screen.
inline std::string pad80(std::string s) {
    s.resize(80, ' ');
    return s;
}

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace tavik::test
