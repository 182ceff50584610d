#include "shell/work_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/format_patterns.h"
#include "platform/files.h"
#include "platform/search_path.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr int kSettingLines = 3;
constexpr int kPens = 9;

// Splits a text file into its lines; CR LF or LF ends a line, a last line
// without a line end still counts.
std::vector<std::string> splitLines(const std::string& contents) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < contents.size()) {
        std::size_t nl = contents.find('\n', pos);
        std::size_t end = nl == std::string::npos ? contents.size() : nl;
        std::size_t cut = end;
        if (cut > pos && contents[cut - 1] == '\r') --cut;
        lines.push_back(contents.substr(pos, cut - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

std::string workFilePath(const WorkSettings& s) { return s.homeDirectory + "work.mem"; }

}  // namespace

std::string homeDirectoryOf(std::string_view found) { return directoryPart(found); }

int penColourOfLine(std::string_view line) {
    double v = line.size() > 5 ? numericPrefixValue(line.substr(5)) : 0.0;
    v = std::nearbyint(v);  // halves to even
    return static_cast<int>(std::clamp(v, 0.0, 15.0));
}

std::string noHomeMessage() { return sjis(u8"  waku.mem ファイルが見つかりません"); }

bool readWorkSettings(WorkSettings& s, std::string& message, std::string_view lastHome) {
    std::string found = findOnSearchPath("WAKU.MEM");
    if (found.empty() && !lastHome.empty()) {
        std::string last = findPathNoCase(std::string(lastHome) + "/WAKU.MEM");
        if (!last.empty() && fileExistsNoCase(last)) found = last;
    }
    if (found.empty()) {
        message = noHomeMessage();
        return false;
    }
    s.homeDirectory = homeDirectoryOf(found);
    const std::string path = workFilePath(s);
    if (!fileExistsNoCase(path)) {
        message = sjis(u8"work.mem  ファイルが見つかりません。");
        return false;
    }
    std::string contents, error;
    if (!readWholeFile(path, contents, error)) {
        message = error;
        return false;
    }
    std::vector<std::string> lines = splitLines(contents);
    const int needed = kSettingLines + kPens;
    if (static_cast<int>(lines.size()) < needed) {
        std::string number = generalNumber(static_cast<double>(lines.size() + 1));
        message = findPathNoCase(path) + " " + number.substr(1) +
                  sjis(u8"行目がありません (データディレクトリ、ワークファイル、プロッタ装置とペン色 9 行が必要です)");
        return false;
    }
    s.dataDirectory = lines[0];
    s.workFileName = lines[1];
    s.plotterDevice = lines[2];
    for (int i = 1; i <= kPens; ++i) s.penColourTable[i] = penColourOfLine(lines[kSettingLines - 1 + i]);
    if (s.workFileName.empty() || s.workFileName[0] == ' ') s.workFileName = "temp_fil.tmp";
    s.lines = std::move(lines);
    return true;
}

bool rewriteWorkFile(const WorkSettings& s, std::string& message) {
    const std::string path = pathForWriting(workFilePath(s));
    std::string contents, error;
    if (!readWholeFile(path, contents, error)) {
        message = error;
        return false;
    }
    std::vector<std::string> lines = splitLines(contents);
    if (lines.size() < kSettingLines) lines.resize(kSettingLines);
    lines[0] = s.dataDirectory;
    lines[1] = s.workFileName;
    lines[2] = s.plotterDevice;
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    if (!writeFileAtomically(path, out, error)) {
        message = error + sjis(u8" (work.mem は元のままです)");
        return false;
    }
    return true;
}

}  // namespace tavik
