#include "shell/startup_screen.h"

#include "console/console.h"
#include "console/help_page.h"
#include "console/field_editor.h"
#include "console/format_patterns.h"
#include "platform/sjis.h"
#include "shell/work_file.h"

namespace tavik {
namespace {

constexpr int kFieldColumn = 30;
constexpr int kFieldWidth = 30;
constexpr int kLabelColumn = 15;

std::string trimBlanks(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

void printAt(Console& c, int row, int column, int fg, const std::string& text) {
    setColour(c, fg, kBlack);
    moveCursor(c, row, column);
    printText(c, text);
}

void drawScreen(Console& c, const WorkSettings& s, const std::string& versionText) {
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    printAt(c, 2, 20, kWhite, sjis(u8"データドライブ設定  defolt 以外 FULL PASSを入力する事"));
    setColour(c, kBlack, kRed);
    moveCursor(c, 5, 20);
    printLine(c, formatWithPattern(sjis(u8"  ＴＡＶＩＫ   Ver &                 &  "), {versionText}));
    printAt(c, 20, 45, kBlue, sjis(u8"f･1 :データドライブの記憶"));
    printAt(c, 21, 45, kBlue, sjis(u8"f･10:実行"));
    printAt(c, 22, 45, kBlue, sjis(u8"CR  :実行"));
    printAt(c, 10, kLabelColumn, kRed, sjis(u8"DATA ﾃﾞｨﾚｸﾄﾘ : "));
    setColour(c, kYellow);
    printText(c, s.dataDirectory);
    printAt(c, 11, kLabelColumn, kRed, sjis(u8"WORK File    : "));
    setColour(c, kYellow);
    printText(c, s.workFileName);
    printAt(c, 12, kLabelColumn, kRed, sjis(u8"RS232C   AS  : "));
    setColour(c, kYellow);
    printText(c, s.plotterDevice);
    printAt(c, 14, kLabelColumn, kRed, sjis(u8"*.mem        : "));
    setColour(c, kCyan);
    printText(c, s.homeDirectory);
}

}  // namespace

std::string dataDirectoryPrefix(std::string_view typed) {
    std::string d = trimBlanks(typed);
    if (d.empty() || (d.back() != '\\' && d.back() != '/' && d.back() != ':')) d += '\\';
    // Careful with Shift-JIS: a double-byte character may end in the byte
    // of "\" ("表", "ソ"); that is no separator.
    else if (d.back() == '\\' && d.size() >= 2 && sjisLastCharStart(d) != d.size() - 1)
        d += '\\';
    if (d == "\\") d.clear();
    return d;
}

bool startupSettingsScreen(Console& c, WorkSettings& s, const std::string& versionText, const std::string& notice) {
    drawScreen(c, s, versionText);
    if (!notice.empty()) printAt(c, 16, kLabelColumn, kCyan, std::string(sjisPrefix(notice, kScreenColumns - kLabelColumn)));
    const std::string allowed[3] = {sjis(u8"rt10↓"), sjis(u8"rt10↑↓"), sjis(u8"rt10↑")};
    std::string* const values[3] = {&s.dataDirectory, &s.workFileName, &s.plotterDevice};
    int field = 1;
    for (;;) {
        int rc = 0;
        std::string& value = *values[field - 1];
        setHelpTopicWithHint(c, "startup", std::to_string(field));
        editTextField(c, value, kFieldColumn, 9 + field, kFieldWidth, kMagenta, kYellow, rc, allowed[field - 1]);
        value = trimBlanks(value);
        if (field == 1) value = dataDirectoryPrefix(value);
        switch (rc) {
            case 2: return false;
            case 1:
            case 20: return true;
            case 4: field = field % 3 + 1; break;
            case 3: field = field == 1 ? 3 : field - 1; break;
            case 11: {
                std::string message;
                bool ok = rewriteWorkFile(s, message);
                drawScreen(c, s, versionText);
                if (!ok) printAt(c, 16, kLabelColumn, kRed, std::string(sjisPrefix(message, kScreenColumns - kLabelColumn)));
                field = 1;
                break;
            }
            default: break;
        }
    }
}

}  // namespace tavik
