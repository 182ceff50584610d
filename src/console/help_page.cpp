#include "console/help_page.h"

#include <algorithm>

#include "console/console.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr int kTextRows = 22;  // rows 2..23; row 1 the title, row 24 the keys of the page

std::string_view trimmedRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One Shift-JIS line cut into pieces of at most 80 columns, whole
// characters, each piece ending after a blank or a Japanese comma, full stop
// or closing bracket where one lies in its second half.
void appendWrapped(std::vector<std::string>& out, std::string_view line) {
    static const std::string breaksAfter = sjis(u8"、。，．）」");
    if (line.empty()) {
        out.emplace_back();
        return;
    }
    while (!line.empty()) {
        std::size_t end = 0, lastBreak = 0;
        while (end < line.size()) {
            std::size_t n = sjisCharLength(line, end);
            if (end + n > static_cast<std::size_t>(kScreenColumns)) break;
            std::string_view ch = line.substr(end, n);
            end += n;
            if (ch == " " || (n == 2 && breaksAfter.find(ch) != std::string::npos && breaksAfter.find(ch) % 2 == 0))
                lastBreak = end;
        }
        if (end == 0) end = 1;  // a byte that is no whole character
        if (end < line.size() && lastBreak > static_cast<std::size_t>(kScreenColumns / 2)) end = lastBreak;
        out.emplace_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

void appendText(std::vector<std::string>& out, std::string_view utf8) {
    std::size_t at = 0;
    while (at <= utf8.size()) {
        std::size_t end = utf8.find('\n', at);
        if (end == std::string_view::npos) end = utf8.size();
        appendWrapped(out, sjis(trimmedRight(utf8.substr(at, end - at))));
        at = end + 1;
    }
}

void drawPage(Console& c, const std::vector<std::string>& lines, int first) {
    clearScreen(c);
    setCursor(c, false);
    setColour(c, kYellow, kBlack);
    moveCursor(c, 1, 1);
    printText(c, lines.empty() ? std::string() : lines.front());
    setColour(c, kWhite, kBlack);
    const int body = static_cast<int>(lines.size()) - 1;
    for (int k = 0; k < kTextRows && first + k < body; ++k) {
        moveCursor(c, 2 + k, 1);
        printText(c, lines[static_cast<std::size_t>(first + k + 1)]);
    }
    setColour(c, kBlack, kCyan);
    moveCursor(c, 24, 1);
    std::string keysLine = sjis(u8" Esc / Ctrl-G : 元の画面に戻る ");
    if (body > kTextRows)
        keysLine += sjis(u8" ↑ ↓ PageUp PageDown : 送る (") + std::to_string(first + 1) + "-" +
                    std::to_string(std::min(first + kTextRows, body)) + " / " + std::to_string(body) + ") ";
    printText(c, keysLine);
    setColour(c, kWhite, kBlack);
}

constexpr int kHintColumn = 64;

// The hint, or as many blanks, on the bottom row; the cursor and colours kept.
void printHint(Console& c, bool shown) {
    const std::string hint = sjis(u8"Ctrl-G : ヘルプ");
    const int row = c.screen.row, column = c.screen.column, fg = c.screen.fg, bg = c.screen.bg;
    setColour(c, kCyan, kBlack);
    moveCursor(c, kScreenRows, kHintColumn);
    if (shown) printText(c, hint);
    else printBlanks(c, static_cast<int>(hint.size()));
    setColour(c, fg, bg);
    moveCursor(c, row, column);
}

}  // namespace

const std::string& helpKey() { return keys::kHelpPage; }

void setHelpTopic(Console& c, std::string_view screen, std::string_view field) {
    c.helpScreen = screen;
    c.helpField = field;
}

void setHelpTopicWithHint(Console& c, std::string_view screen, std::string_view field) {
    setHelpTopic(c, screen, field);
    if (c.backend->interactive()) printHint(c, true);  // a batch run's output stays as it is
}

std::string waitKeyWithHelpHint(Console& c, std::string_view screen) {
    setHelpTopicWithHint(c, screen);
    std::string key = waitKey(c);
    if (c.backend->interactive()) printHint(c, false);
    return key;
}

const std::string* HelpFile::section(std::string_view name) const {
    for (const auto& [n, text] : sections)
        if (n == name) return &text;
    return nullptr;
}

HelpFile parseHelpFile(std::string_view text) {
    HelpFile file;
    std::string* current = nullptr;
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;  // a byte-order mark an editor may add
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trimmedRight(text.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line.front() == '#') continue;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            file.sections.emplace_back(std::string(line.substr(1, line.size() - 2)), std::string());
            current = &file.sections.back().second;
            continue;
        }
        if (!current) continue;  // text before the first section
        current->append(line);
        current->push_back('\n');
    }
    for (auto& [name, body] : file.sections) {
        while (!body.empty() && (body.back() == '\n')) body.pop_back();
        while (body.size() >= 1 && body.front() == '\n') body.erase(0, 1);
    }
    return file;
}

std::vector<std::string> helpPageLines(std::string_view directory, std::string_view screen, std::string_view field) {
    std::vector<std::string> lines;
    const std::string path = std::string(directory) + "/" + std::string(screen) + ".txt";
    std::string contents, error;
    if (directory.empty() || screen.empty() || !readWholeFile(path, contents, error)) {
        lines.push_back(sjis(u8"ヘルプ"));
        lines.push_back({});
        appendWrapped(lines, sjis(u8"この画面のヘルプのファイルが見つかりません。"));
        appendWrapped(lines, directory.empty() ? sjis(u8"（ヘルプのフォルダがありません）") : path);
        return lines;
    }
    const HelpFile file = parseHelpFile(contents);
    const std::string* title = file.section("title");
    lines.push_back(sjis(u8"ヘルプ：") + sjis(title ? std::string_view(*title) : screen));
    lines.push_back({});
    const std::string* text = field.empty() ? nullptr : file.section(field);
    if (!text) text = file.section("screen");
    if (text) {
        appendText(lines, *text);
    } else {
        appendText(lines, std::string(reinterpret_cast<const char*>(u8"この項目のヘルプはまだありません: ")) +
                              std::string(field));
    }
    if (const std::string* keysText = file.section("keys"); keysText && !keysText->empty()) {
        lines.push_back({});
        lines.push_back(sjis(u8"【この画面のキー】"));
        appendText(lines, *keysText);
    }
    return lines;
}

void showHelpPage(Console& c) {
    const ScreenModel saved = c.screen;
    const std::vector<std::string> lines = helpPageLines(c.helpDirectory, c.helpScreen, c.helpField);
    const int body = static_cast<int>(lines.size()) - 1;
    const int last = std::max(body - kTextRows, 0);
    int first = 0;
    for (;;) {
        drawPage(c, lines, first);
        c.backend->present(c.screen);
        std::string key = c.backend->readKey(true);
        if (key == keys::kEsc || key == keys::kHelpPage || key == keys::kAltCancel) break;
        if (key == keys::kDown) first = std::min(first + 1, last);
        else if (key == keys::kUp) first = std::max(first - 1, 0);
        else if (key == keys::kRollUp) first = std::min(first + kTextRows, last);
        else if (key == keys::kRollDown) first = std::max(first - kTextRows, 0);
    }
    c.screen = saved;
}

}  // namespace tavik
