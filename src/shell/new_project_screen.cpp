#include "shell/new_project_screen.h"

#include "console/help_page.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "project/new_project.h"
#include "shell/work_file.h"

namespace tavik {
namespace {

constexpr int kNameRow = 3;
constexpr int kNameColumn = 16;
constexpr int kListRow = 6;
constexpr int kListRows = 13;  // rows 6..18
constexpr int kMessageRow = 20;
constexpr int kKeysRow = 22;
constexpr std::size_t kLongestName = 24;

void printAt(Console& c, int row, int column, int fg, int bg, const std::string& text) {
    setColour(c, fg, bg);
    moveCursor(c, row, column);
    printText(c, text);
}

void blankRow(Console& c, int row) {
    setColour(c, kWhite, kBlack);
    moveCursor(c, row, 1);
    printBlanks(c, kScreenColumns);
}

// A text cut to `room` bytes without splitting a double-byte character.
std::string cut(std::string_view s, std::size_t room) { return std::string(sjisPrefix(s, room)); }

void drawName(Console& c, const std::string& name) {
    setColour(c, kBlack, kMagenta);
    moveCursor(c, kNameRow, kNameColumn);
    printText(c, name);
    setColour(c, kMagenta, kBlack);
    printBlanks(c, static_cast<int>(kLongestName - name.size()) + 1);
    moveCursor(c, kNameRow, kNameColumn + static_cast<int>(name.size()));
}

void drawTemplates(Console& c, const std::vector<ProjectTemplate>& list, int chosen, int top) {
    for (int r = 0; r < kListRows; ++r) {
        blankRow(c, kListRow + r);
        const int i = top + r;
        if (i >= static_cast<int>(list.size())) continue;
        const bool on = i == chosen;
        printAt(c, kListRow + r, 5, on ? kBlack : kCyan, on ? kCyan : kBlack, " " + cut(list[static_cast<std::size_t>(i)].name, 12) + " ");
        printAt(c, kListRow + r, 20, kWhite, kBlack, cut(directoryPart(list[static_cast<std::size_t>(i)].mainFile), 60));
    }
}

void showMessage(Console& c, const std::string& text) {
    blankRow(c, kMessageRow);
    blankRow(c, kMessageRow + 1);
    printAt(c, kMessageRow, 3, kYellow, kBlack, text);
}

}  // namespace

bool newProjectScreen(Console& c, const WorkSettings& work, std::string& name) {
    const std::vector<ProjectTemplate> list = listTemplates(work.homeDirectory);
    int chosen = 0;
    for (int i = 0; i < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].name == kDefaultTemplate) chosen = i;
    int top = 0;
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    setCursor(c, false);
    printAt(c, 1, 1, kBlack, kRed, sjis(u8"   新規データの作成   "));
    printAt(c, 1, 23, kRed, kBlack, sjis(u8"   [CR]作成する  [ESC]作成しない"));
    printAt(c, kNameRow, 3, kWhite, kBlack, sjis(u8"データ名 : "));
    printAt(c, kNameRow + 1, 16, kWhite, kBlack, sjis(u8"(英数字・かな・漢字、24 バイトまで)"));
    printAt(c, kListRow - 1, 3, kWhite, kBlack, sjis(u8"ひな形   : (↑↓で選ぶ。設定・帯・項目・化粧を使い、測点と地盤線は空)"));
    printAt(c, kKeysRow, 3, kGreen, kBlack, sjis(u8"文字:データ名  BS:1字消す  ↑↓:ひな形  CR:作成する  ESC:作成しない"));
    setHelpTopicWithHint(c, "new_project");
    name.clear();
    if (list.empty()) showMessage(c, sjis(u8"ひな形が見つかりません (ホームディレクトリの templates/ に置けます)。"));
    drawTemplates(c, list, chosen, top);
    for (;;) {
        setCursor(c, true);
        drawName(c, name);
        std::string key = waitKey(c);
        if (key == keys::kEsc || key == keys::kAltCancel) {
            setColour(c, kYellow, kBlack);
            clearScreen(c);
            name.clear();
            return false;
        }
        if (key == keys::kUp || key == keys::kDown) {
            if (list.empty()) continue;
            chosen = std::clamp(chosen + (key == keys::kUp ? -1 : 1), 0, static_cast<int>(list.size()) - 1);
            if (chosen < top) top = chosen;
            if (chosen >= top + kListRows) top = chosen - kListRows + 1;
            drawTemplates(c, list, chosen, top);
            continue;
        }
        if (key == keys::kBackspace || key == "\x7f") {
            if (!name.empty()) name.erase(sjisLastCharStart(name));
            continue;
        }
        if (key == keys::kReturn || key == keys::kAltSelect) {
            if (list.empty()) {
                ringBell(c);
                continue;
            }
            std::string error;
            if (!createProjectFromTemplate(work.dataDirectory, name, list[static_cast<std::size_t>(chosen)].mainFile,
                                           error)) {
                showMessage(c, cut(error, 76));
                continue;
            }
            setCursor(c, false);
            setColour(c, kYellow, kBlack);
            clearScreen(c);
            return true;
        }
        // A typed character, upper-cased as the save dialog takes names.
        unsigned char first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
        if (first < 0x20 || first == 0x7F) continue;
        std::string upper = sjisToUpper(key);
        if (upper == "/" || upper == "\\" || upper == "\"" || name.size() + upper.size() > kLongestName) {
            ringBell(c);
            continue;
        }
        name += upper;
        blankRow(c, kMessageRow);
    }
}

int newProjectCommand(std::string_view givenName, std::string_view templateName) {
    auto shown = [](const std::string& s) { return localeUsesShiftJis() ? s : toUtf8(s); };
    std::string path = nativePath(sjisToUpper(givenName));
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".TD") == 0) path.erase(path.size() - 3);
    const std::string directory = directoryPart(path);
    const std::string name = namePart(path);
    // The home directory's templates/ when there is a home; without one the
    // installed and build-tree templates still serve.
    WorkSettings work;
    std::string ignored;
    readWorkSettings(work, ignored, installedPerUserHome());
    std::string mainFile;
    if (!findTemplate(templateName, work.homeDirectory, directory, mainFile)) {
        std::string dirs;
        for (const std::string& d : templateDirectories(work.homeDirectory)) dirs += (dirs.empty() ? "" : ", ") + d;
        std::fprintf(stderr, "tavik: --new: no template %s (looked in %s)\n",
                     shown(std::string(templateName.empty() ? kDefaultTemplate : templateName)).c_str(),
                     dirs.empty() ? "no template directory" : shown(dirs).c_str());
        return 1;
    }
    std::string error;
    std::vector<std::string> written;
    if (!createProjectFromTemplate(directory, name, mainFile, error, &written)) {
        error.erase(0, std::min(error.find_first_not_of(' '), error.size()));  // the loader's lines start indented
        std::fprintf(stderr, "tavik: --new: %s\n", shown(error).c_str());
        return 1;
    }
    for (const std::string& f : written) std::printf("tavik: created %s\n", shown(f).c_str());
    std::printf("tavik: %s made from the template %s: add its stations with tavcsv import or tavik\n",
                shown(name).c_str(), shown(mainFile).c_str());
    return 0;
}

}  // namespace tavik
