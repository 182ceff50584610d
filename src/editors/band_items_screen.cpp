// The band items screen (縦断項目): one line per band, the highest band at the
// top, with its width and interval, the pens and sizes of its numbers and
// caption, and the three caption lines of the name box.
#include "editors/band_items_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

constexpr int kFields = 9;
constexpr int kFieldColumn[kFields + 1] = {0, 6, 13, 19, 23, 27, 31, 36, 51, 66};

// A typed number as a pen or a percentage: the nearest whole number (halves
// to even), kept inside the 16-bit range the value is stored in.
std::int16_t wholeValue(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

bool onlyBlanks(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

int bandOfLine(int bands, int line) { return bands - line + 1; }

void applyStyleDefaults(ProfileProject& p, int bands) {
    for (int b = 1; b <= bands; ++b) {
        if (p.bandStyle(1, b) == 0) p.bandStyle(1, b) = 1;
        if (p.bandStyle(3, b) == 0) p.bandStyle(3, b) = 1;
        if (p.bandStyle(2, b) == 0) p.bandStyle(2, b) = 100;
        if (p.bandStyle(4, b) == 0) p.bandStyle(4, b) = 100;
    }
}

void drawField(Console& c, const ProfileProject& p, int b, int field, int row) {
    moveCursor(c, row, kFieldColumn[field]);
    switch (field) {
    case 1:
    case 2:
        printFormatted(c, "##.###", {p.bandGeometry(field, b)});
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        printFormatted(c, "####", {p.bandStyle(field - 2, b)});
        break;
    default:
        printText(c, sjisPrefix(p.textValues(0, ProfileProject::bandCaptionIndex(b, field - 6)), 14));
        break;
    }
}

void drawScreen(Console& c, ProfileProject& p, int bands) {
    setColour(c, 2, 0);
    clearScreen(c);
    c.functionKeyLabels[9] = sjis(u8" PF9  ");
    c.functionKeyLabels[10] = sjis(u8" 改行 ");
    drawKeyBar(c, "22110222200000");
    setColour(c, 2, 0);
    moveCursor(c, 1, 1);
    printText(c, sjis(u8"縦断項目       帯の数="));
    setColour(c, 6);
    printFormatted(c, "##", {p.bandCount()});
    setColour(c, 2);
    moveCursor(c, 2, 1);
    printText(c, sjis(u8"      帯幅   間隔    数字 項目文字 １段目         ２段目         ３段目"));
    for (int line = 1; line <= bands; ++line) {
        int b = bandOfLine(bands, line);
        setColour(c, 0, 2);
        moveCursor(c, line + 2, 1);
        printFormatted(c, "### ", {b});
        setColour(c, 6, 0);
        for (int field = 1; field <= kFields; ++field) drawField(c, p, b, field, line + 2);
    }
}

int editField(Console& c, ProfileProject& p, int b, int field, int row) {
    static const std::string keys = sjis(u8"rt↑↓←→1234");
    int code = 0;
    int column = kFieldColumn[field];
    setHelpTopic(c, "bands", std::to_string(std::min(field, 7)));
    if (field <= 2) {
        double v = editorValue(p.bandGeometry(field, b));
        editNumberField(c, v, column, row, 6, 3, 3, 6, code, keys);
        p.bandGeometry(field, b) = static_cast<float>(v);
    } else if (field <= 6) {
        double v = p.bandStyle(field - 2, b);
        editNumberField(c, v, column, row, 4, 0, 3, 6, code, keys);
        p.bandStyle(field - 2, b) = wholeValue(v);
    } else {
        std::string& caption = p.textValues(0, ProfileProject::bandCaptionIndex(b, field - 6));
        std::string text = caption;
        editTextField(c, text, column, row, 14, 6, 6, code, keys);
        caption = onlyBlanks(text) ? std::string() : text;
    }
    return code;
}

}  // namespace

void openBandItemsScreen(Console& console, ProfileProject& project) {
    int bands = bandCountOf(project);
    // Without a band there is no line to edit (line 1 would be band 0).
    if (bands < 1) return;
    applyStyleDefaults(project, bands);
    drawScreen(console, project, bands);

    int field = 1, line = 1;
    for (;;) {
        int code = editField(console, project, bandOfLine(bands, line), field, line + 2);
        switch (code) {
        case 2:
            return;
        case 1:
        case 6:
        case 12:
            if (field < kFields) {
                ++field;
            } else {
                field = 1;
                line = line < bands ? line + 1 : 1;
            }
            break;
        case 5:
        case 11:
            if (field > 1) {
                --field;
            } else if (line > 1) {
                field = kFields;
                --line;
            }
            break;
        case 3:
        case 13:
            line = line > 1 ? line - 1 : bands;
            break;
        case 4:
        case 14:
            line = line < bands ? line + 1 : 1;
            break;
        default:
            break;
        }
    }
}

}  // namespace tavik
