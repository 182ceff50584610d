#include "project/file_dialog.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/help_page.h"
#include "console/format_patterns.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// The answer to an overwrite question: y, Y or f10 go on, n, N or ESC go
// back; other keys are not an answer.
bool overwriteAnswer(Console& c) {
    for (;;) {
        std::string k = waitKey(c);
        if (k == "y" || k == "Y" || k == keys::function(10)) return true;
        if (k == "n" || k == "N" || k == keys::kEsc) return false;
    }
}

// The grid: five names to a row, 14 columns to a name. A page holds 21 rows
// so that the prompt row and the two question rows below it always fit on
// the 25-row screen; a directory with more names is shown page by page.
constexpr int kPerRow = 5;
constexpr int kCellWidth = 14;
constexpr int kPageRows = 21;
constexpr int kPageSize = kPerRow * kPageRows;
// A typed name is kept short enough that every question naming it fits on
// one screen row.
constexpr std::size_t kMaxTypedName = 24;

const std::string kDummyName = "NoName";

char foldCase(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }


// Case-insensitive order, ties broken by the exact bytes so that the order
// never depends on the directory listing.
bool lessNoCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(foldCase(a[i]));
        unsigned char y = static_cast<unsigned char>(foldCase(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The base names of the data files: every regular file of the data
// directory named *.td in any case, extension cut, sorted. The directory
// prefix may end in a drive-like part ("C:"), which then starts the names.
std::vector<std::string> listDataFiles(const std::string& dataDirectory) {
    std::string prefix = nativePath(dataDirectory);
    std::string directory = directoryPart(prefix);
    std::string namePrefix = namePart(prefix);
    std::string onDisk = directory;
    if (directory.size() > 1) {
        std::string found = findPathNoCase(std::string_view(directory).substr(0, directory.size() - 1));
        if (!found.empty()) onDisk = found + "/";
    }
    // A save that was stopped part way is finished first, so that a set it
    // was creating is listed (or not) as a whole.
    finishStoppedSavesIn(onDisk);
    std::vector<std::string> names;
    for (const std::string& file : listDirectory(onDisk)) {
        if (file.size() < namePrefix.size() + 4) continue;  // at least one character before ".td"
        if (!sameNameNoCase(std::string_view(file).substr(0, namePrefix.size()), namePrefix)) continue;
        if (!sameNameNoCase(std::string_view(file).substr(file.size() - 3), ".td")) continue;
        if (!fileExistsNoCase(onDisk + file)) continue;
        names.push_back(file.substr(namePrefix.size(), file.size() - namePrefix.size() - 3));
    }
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

// A name as it may be shown: control characters, stray bytes and codes
// without a character become "?", and the result is cut to `maxBytes`
// without splitting a double-byte character.
std::string shownName(std::string_view name, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = sjisCharLength(name, i);
        std::string_view ch = name.substr(i, n);
        unsigned char b = static_cast<unsigned char>(ch[0]);
        bool showable = n == 1 ? (b >= 0x20 && b < 0x7F) || isHalfWidthKatakana(b) : sjisToUtf8(ch).ok;
        std::string_view put = showable ? ch : std::string_view("?");
        if (out.size() + put.size() > maxBytes) break;
        out += put;
        i += n;
    }
    return out;
}

void colour(Console& c, int fg) { setColour(c, fg, kBlack); }

// Erases n columns from (row, column) with a black background.
void blankAt(Console& c, int row, int column, int n) {
    setColour(c, c.screen.fg, kBlack);
    moveCursor(c, row, column);
    printBlanks(c, std::min(n, kScreenColumns + 1 - column));
}

bool isSelect(const std::string& key) { return key == keys::kReturn || key == keys::kAltSelect; }
bool isCancel(const std::string& key) { return key == keys::kEsc || key == keys::kAltCancel; }
bool isYes(const std::string& key) { return key == "y" || key == "Y" || isSelect(key); }

enum class Look { Plain, Highlight, Chosen };

struct Dialog {
    Console& console;
    std::vector<std::string> names;  // 1-based through entry()
    bool dummy = false;              // the list holds only the "NoName" stand-in
    int current = 0;                 // index of the current entry (0: none)
    bool currentSeen = false;        // the highlight has passed over it
    int page = 1;
    int promptRow = 0;

    int count() const { return static_cast<int>(names.size()); }
    int pages() const { return (count() + kPageSize - 1) / kPageSize; }
    const std::string& entry(int n) const {
        static const std::string none;
        return n >= 1 && n <= count() ? names[static_cast<std::size_t>(n - 1)] : none;
    }
    int pageOf(int n) const { return (n - 1) / kPageSize + 1; }
};

void drawPage(Dialog& d);

void drawEntry(Dialog& d, int n, Look look) {
    if (n < 1 || n > d.count()) return;
    if (d.pageOf(n) != d.page) {
        d.page = d.pageOf(n);
        drawPage(d);
    }
    Console& c = d.console;
    bool isCurrent = n == d.current;
    switch (look) {
        case Look::Plain:
            colour(c, isCurrent && d.currentSeen ? kMagenta : kCyan);
            break;
        case Look::Highlight:
            setColour(c, kBlack, isCurrent ? kMagenta : kCyan);
            if (isCurrent) d.currentSeen = true;
            break;
        case Look::Chosen:
            setColour(c, kBlack, kMagenta);
            break;
    }
    int k = (n - 1) % kPageSize;
    moveCursor(c, 2 + k / kPerRow, 1 + kCellWidth * (k % kPerRow));
    printFormatted(c, "&      &    ", {shownName(d.entry(n), 8)});
}

void drawPage(Dialog& d) {
    Console& c = d.console;
    setColour(c, kCyan, kBlack);
    for (int row = 2; row < d.promptRow; ++row) blankAt(c, row, 1, kScreenColumns);
    int first = (d.page - 1) * kPageSize + 1;
    int last = std::min(d.count(), d.page * kPageSize);
    for (int n = first; n <= last; ++n) drawEntry(d, n, Look::Plain);
}

// Cursor movement shared by both modes; true when the key was a movement.
bool moveCursorKey(const Dialog& d, const std::string& key, int& cursor) {
    int count = d.count();
    if (key == keys::kUp) {
        if (cursor > kPerRow) cursor -= kPerRow;
    } else if (key == keys::kDown) {
        if (cursor < count - 4) cursor += kPerRow;
    } else if (key == keys::kLeft) {
        if (cursor != 1) cursor -= 1;
    } else if (key == keys::kRight) {
        if (cursor != count) cursor += 1;
    } else if (key == keys::kRollUp && d.pages() > 1) {
        cursor = std::min(cursor + kPageSize, count);  // next page
    } else if (key == keys::kRollDown && d.pages() > 1) {
        cursor = std::max(cursor - kPageSize, 1);  // previous page
    } else {
        return false;
    }
    return true;
}

void leave(Console& c) {
    setColour(c, kYellow, kBlack);
    clearScreen(c);
}

Dialog startDialog(Console& c, const std::string& currentFileName, int dialogCursor,
                   const std::string& dataDirectory) {
    Dialog d{c, listDataFiles(dataDirectory)};
    if (d.names.empty()) {
        d.names.push_back(kDummyName);
        d.dummy = true;
    }
    // The current entry is the file the project came from; found by name it
    // stays right even when files were added to the directory meanwhile.
    d.current = dialogCursor;
    if (!d.dummy && !currentFileName.empty()) {
        for (int n = 1; n <= d.count(); ++n)
            if (d.entry(n) == currentFileName) d.current = n;
    }
    int shownRows = (std::min(d.count(), kPageSize) + kPerRow - 1) / kPerRow;
    d.promptRow = 2 + shownRows;
    setColour(c, kWhite, kBlack);
    clearScreen(c);
    return d;
}

// The question line names, cut so that the line stays on its row.
std::string fit(std::string_view name, int columnsLeft) {
    return shownName(name, static_cast<std::size_t>(std::max(columnsLeft, 1)));
}

void loadDialog(Dialog& d, std::string& currentFileName, int& dialogCursor, bool* newProjectAsked) {
    Console& c = d.console;
    const int p = d.promptRow;
    moveCursor(c, 1, 1);
    setCursor(c, false);
    setColour(c, kBlack, kRed);
    printText(c, sjis(u8"   データの読み込み   "));
    colour(c, kRed);
    printLine(c, sjis(u8"   [CR]カーソルのデータを読み込む  [ESC]読み込まない"));
    setHelpTopicWithHint(c, "load");
    int cursor = std::clamp(d.current != 0 ? d.current : 1, 1, d.count());
    drawPage(d);
    if (newProjectAsked) {
        *newProjectAsked = false;
        // The prompt row is free in load mode: the way to a new project.
        setColour(c, kGreen, kBlack);
        moveCursor(c, p, 1);
        printText(c, sjis(u8"   [N]新規作成 (ひな形から新しいデータを作る)"));
    }
    for (;;) {
        drawEntry(d, cursor, Look::Highlight);
        std::string key = waitKey(c);
        drawEntry(d, cursor, Look::Plain);
        if (moveCursorKey(d, key, cursor)) continue;
        if (isSelect(key)) {
            drawEntry(d, cursor, Look::Chosen);
            colour(c, kRed);
            setCursor(c, true);
            moveCursor(c, p + 1, 1);
            if (d.dummy) {
                printText(c, sjis(u8"NoName  は読み込むことの出来ないダミー表示です"));
                continue;
            }
            const std::string& name = d.entry(cursor);
            printText(c, sjis(u8"読み込むデータ名はこれでいいですか･･･ "));
            setColour(c, kBlack, kYellow);
            std::string shown = fit(name, kScreenColumns - 38 - 3);
            printText(c, shown);
            setColour(c, kRed, kBlack);
            printText(c, " ? ");
            std::string answer = waitKey(c);
            if (isYes(answer)) {
                leave(c);
                dialogCursor = cursor;
                currentFileName = name;
                return;
            }
            // The whole question goes, not only the name after it.
            blankAt(c, p + 1, 1, kScreenColumns);
            continue;
        }
        if (isCancel(key)) {
            leave(c);
            currentFileName.clear();
            return;
        }
        if (newProjectAsked && (key == "n" || key == "N")) {
            leave(c);
            currentFileName.clear();
            *newProjectAsked = true;
            return;
        }
    }
}

// The index a new name takes in the sorted list once its file exists.
int newEntryIndex(const Dialog& d, const std::string& name) {
    if (d.dummy) return 1;
    int index = 1;
    for (const std::string& n : d.names)
        if (lessNoCase(n, name)) ++index;
    return index;
}

void saveDialog(Dialog& d, std::string& currentFileName, int& dialogCursor) {
    Console& c = d.console;
    const int p = d.promptRow;
    moveCursor(c, 1, 1);
    setCursor(c, false);
    setColour(c, kBlack, kRed);
    printText(c, sjis(u8"   データの記憶   "));
    colour(c, kRed);
    printLine(c, sjis(u8"   [CR]データを記録する　[ESC]記録しない　[A]-[Z]新規ファイル"));
    setHelpTopicWithHint(c, "save");
    // A remembered position outside the list (files removed meanwhile) is
    // brought back into it, so that Return always names a listed file.
    int cursor = std::clamp(d.current != 0 ? d.current : 1, 1, d.count());
    drawPage(d);
    colour(c, kRed);
    moveCursor(c, p, 1);
    printLine(c, sjis(u8"     記憶するデータ名を入力して下さい ････"));
    std::string newName;
    auto eraseName = [&](int width) {
        blankAt(c, p, 42, std::max<int>(width, 3 + static_cast<int>(newName.size()) + 2));
        newName.clear();
    };
    auto drawNewName = [&] {
        setColour(c, kBlack, kMagenta);
        moveCursor(c, p, 45);
        printText(c, shownName(newName, kMaxTypedName));
    };
    for (;;) {
        if (newName.empty()) drawEntry(d, cursor, Look::Highlight);
        std::string key = waitKey(c);
        drawEntry(d, cursor, Look::Plain);
        if (!key.empty() && key[0] != '\0') key = sjisToUpper(key);

        if (moveCursorKey(d, key, cursor)) continue;

        if (key == keys::kBackspace) {
            if (!newName.empty()) {
                newName.erase(sjisLastCharStart(newName));
                drawNewName();
                colour(c, kMagenta);
                printBlanks(c, 2);
            }
            continue;
        }

        if (isSelect(key)) {
            bool existing = newName.empty();
            int targetIndex = cursor;
            std::string target = newName;
            if (existing) {
                drawEntry(d, cursor, Look::Chosen);
                target = d.entry(cursor);
            }
            setCursor(c, true);
            colour(c, kRed);
            moveCursor(c, p + 1, 1);
            printText(c, sjis(u8"書き込むデータ名はこれでいいですか･･･  "));
            setColour(c, kBlack, kYellow);
            printText(c, fit(target, kScreenColumns - 39 - 3));
            setColour(c, kRed, kBlack);
            printText(c, " ? ");
            std::string answer = waitKey(c);
            setCursor(c, false);
            if (!isYes(answer)) {
                eraseName(15);
                blankAt(c, p + 1, 1, 60);
                continue;
            }
            bool goOn = true;
            if (existing && targetIndex != d.current) {
                std::string currentName = d.entry(d.current);
                int room = kScreenColumns - 1 - 5 - 20 - 38;  // for the two names
                int first = std::min<int>(static_cast<int>(shownName(currentName, 80).size()), room / 2);
                printLine(c);
                printBlanks(c, 5);
                colour(c, kMagenta);
                printText(c, fit(currentName, first));
                colour(c, kRed);
                printText(c, sjis(u8" の（修正）データを "));
                setColour(c, kBlack, kWhite);
                printText(c, fit(target, room - first));
                colour(c, kRed);
                printText(c, sjis(u8" へ上書きしますが、大丈夫ですね！(y/n)"));
                goOn = overwriteAnswer(c);
                if (!goOn) {
                    eraseName(15);
                    blankAt(c, p + 1, 1, 79);
                    blankAt(c, p + 2, 1, 79);
                    continue;
                }
            } else if (!existing) {
                int found = 0;
                for (int n = 1; n <= d.count() && found == 0 && !d.dummy; ++n)
                    if (sameNameNoCase(d.entry(n), newName)) found = n;
                if (found != 0) {
                    printLine(c);
                    printBlanks(c, 5);
                    setColour(c, kBlack, kMagenta);
                    printText(c, fit(d.entry(found), kScreenColumns - 1 - 5 - 49));
                    colour(c, kWhite);
                    printText(c, sjis(u8" は既に存在していますが、大丈夫ですか ( Y or N ) "));
                    goOn = overwriteAnswer(c);
                    if (!goOn) {
                        eraseName(15);
                        blankAt(c, p + 1, 1, 60);
                        blankAt(c, p + 2, 1, 60);
                        continue;
                    }
                    existing = true;
                    cursor = targetIndex = found;
                    target = d.entry(found);
                }
            }
            setCursor(c, false);
            leave(c);
            dialogCursor = existing ? targetIndex : newEntryIndex(d, target);
            currentFileName = target;
            return;
        }

        if (isCancel(key)) {
            if (newName.empty()) {
                leave(c);
                currentFileName.clear();
                return;
            }
            eraseName(15);
            continue;
        }

        // A typed character: printable text only; "/" and "\" would make the
        // name a path into another directory.
        unsigned char first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
        bool printable = first >= 0x20 && first != 0x7F && shownName(key, 2) == key;
        if (!printable) continue;
        if (key == "/" || key == "\\") {
            ringBell(c);
            continue;
        }
        if (newName.size() + key.size() > kMaxTypedName) {
            ringBell(c);
            continue;
        }
        newName += key;
        drawNewName();
        setCursor(c, true);
    }
}

}  // namespace

void fileSelectionDialog(Console& console, int mode, std::string& currentFileName, int& dialogCursor,
                         const std::string& dataDirectory, bool* newProjectAsked) {
    Dialog d = startDialog(console, currentFileName, dialogCursor, dataDirectory);
    if (mode == kDialogSave) {
        saveDialog(d, currentFileName, dialogCursor);
    } else {
        loadDialog(d, currentFileName, dialogCursor, newProjectAsked);
    }
}

}  // namespace tavik
