#include "hpgl/jwc_conversion.h"

#include "console/console.h"
#include "console/format_patterns.h"
#include "hpgl/hpgl_reader.h"
#include "platform/files.h"
#include "platform/search_path.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"

namespace tavik {
namespace {

std::string plainNumber(long v) {
    std::string s = formatWithPattern("####################", {static_cast<double>(v)});
    return s.substr(s.find_first_not_of(' '));
}

std::string trimSpaces(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

bool endsWithHpl(std::string_view p) {
    if (p.size() < 4) return false;
    std::string_view e = p.substr(p.size() - 4);
    return e[0] == '.' && (e[1] == 'h' || e[1] == 'H') && (e[2] == 'p' || e[2] == 'P') && (e[3] == 'l' || e[3] == 'L');
}

// The base path of the input: the path without ".hpl"; a name given without
// it stays as it is when that name + ".hpl" exists (a plot file name may hold
// a "."); otherwise the extension of the file's own name is cut off. A "." in
// a directory name is never taken for an extension.
std::string inputBase(std::string_view path) {
    std::string p = trimSpaces(path);
    std::size_t nameStart = p.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    if (endsWithHpl(p) && p.size() - 4 >= nameStart) return p.substr(0, p.size() - 4);
    if (p.size() > nameStart && fileExistsNoCase(p + ".HPL")) return p;
    std::size_t dot = p.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) p.erase(dot);
    return p;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the 40 numbers of sorvak.ini after its two lines of free text into
// rows 1..4 of types 1..10. On failure `problem` is the reason (Shift-JIS).
bool parseCharacterSettings(std::string_view text, JwcTextTypes& T, std::string& problem) {
    std::size_t pos = 0;
    int line = 1;
    for (int skipped = 0; skipped < 2 && pos < text.size(); ++skipped) {
        std::size_t lf = text.find('\n', pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        ++line;
    }
    float values[40];
    int count = 0;
    while (count < 40) {
        while (pos < text.size() && isSeparator(text[pos])) {
            if (text[pos] == '\n') ++line;
            ++pos;
        }
        if (pos >= text.size()) break;
        std::string_view item;
        if (text[pos] != ',') {
            std::size_t start = pos;
            while (pos < text.size() && !isSeparator(text[pos]) && text[pos] != ',') ++pos;
            item = text.substr(start, pos - start);
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        }
        if (pos < text.size() && text[pos] == ',') ++pos;
        // An empty item between two commas reads as 0.
        std::size_t used = 0;
        HpglNumber v = numericValue(item, &used);
        if (used != item.size() || !v.valid) {
            problem = plainNumber(line) + sjis(u8" 行目: 数値のところに「") + std::string(item) + sjis(u8"」があります");
            return false;
        }
        int row = 1 + count / 10;
        double scaled = row == 1 ? v.value : static_cast<double>(v.value) * 10.0;
        if (scaled < -32768.0 || scaled > 32767.0) {
            problem = plainNumber(line) + sjis(u8" 行目: 値「") + std::string(item) + sjis(u8"」が大きすぎます");
            return false;
        }
        values[count++] = v.value;
    }
    if (count < 40) {
        problem = sjis(u8"数値が 40 個ありません (") + plainNumber(count) + sjis(u8" 個)");
        return false;
    }
    for (int k = 0; k < 40; ++k) T.at(1 + k / 10, 1 + k % 10) = values[k];
    return true;
}

JwcConversionResult failure(Console& console, std::string message) {
    printLine(console, message);
    JwcConversionResult r;
    r.message = std::move(message);
    return r;
}

}  // namespace

JwcTextTypes loadCharacterSettings(Console& console, std::string_view homeDirectory) {
    JwcTextTypes builtIn = builtInTextTypes();
    std::string home(homeDirectory);
    if (!home.empty() && home.back() != '/' && home.back() != '\\') home += '/';
    std::string found = findPathNoCase(home + "sorvak.ini");
    if (found.empty() || !fileExistsNoCase(found)) {
        printLine(console, sjis(u8"文字 data を内部設定します。"));
        return builtIn;
    }
    printLine(console, "[" + found + sjis(u8"] より文字 DATA を読み込みます."));
    std::string text;
    std::string error;
    if (!readWholeFile(found, text, error)) {
        printLine(console, "[" + found + "] " + error + sjis(u8"。文字 data を内部設定します。"));
        return builtIn;
    }
    return characterSettingsFrom(console, found, text);
}

JwcTextTypes characterSettingsFrom(Console& console, const std::string& shownPath, std::string_view text) {
    JwcTextTypes T = builtInTextTypes();
    std::string problem;
    if (parseCharacterSettings(text, T, problem)) {
        T.at(1, 0) = 1;
        return T;
    }
    printLine(console, "[" + shownPath + "] " + problem + sjis(u8"。文字 data を内部設定します。"));
    return builtInTextTypes();
}

JwcConversionResult convertHpglToJwc(Console& console, std::string_view basePath, float magnification,
                                     std::string_view homeDirectory, bool labelsSpanLines,
                                     std::string_view shownBase) {
    setColour(console, 3);
    std::string base = inputBase(basePath);
    std::string shownInput = "[" + (shownBase.empty() ? base : inputBase(shownBase)) + ".hpl]";
    std::string input = namePart(base).empty() ? std::string() : findPathNoCase(base + ".HPL");
    if (input.empty() || !fileExistsNoCase(input)) return failure(console, shownInput + sjis(u8"  が見つからない。"));

    printLine(console, shownInput + sjis(u8"  を [") + generalNumberItem(magnification) + sjis(u8"]倍で 変換中"));

    HpglProgram program;
    std::string error;
    if (!readHpglFile(input, labelsSpanLines, program, error)) return failure(console, error);

    JwcTextTypes settings = loadCharacterSettings(console, homeDirectory);
    JwcFile jwc = buildJwc(program, settings, magnification, &console);
    if (!jwc.ok) return failure(console, shownInput + " " + jwc.error);

    JwcConversionResult result;
    result.hpglPath = input;
    result.jwcPath = pathForWriting(base + ".jwc");
    if (!replaceRebuiltFile(result.jwcPath, jwc.bytes, error))
        return failure(console, error);
    if (jwc.clampedValues > 0) {
        result.message = shownInput + " " + plainNumber(jwc.clampedValues) +
                         sjis(u8" 個の値 (ペン番号・線種・文字サイズ) が JWC の欄に入らず、入る最大の値で書きました。");
        printLine(console, result.message);
    }
    result.ok = true;
    return result;
}

std::string converterHomeDirectory() {
    std::string found = findOnSearchPath("WAKU.MEM");
    // The installed program's per-user home comes last, as for tavik.
    if (std::string last = installedPerUserHome(); found.empty() && !last.empty()) {
        found = findPathNoCase(last + "/WAKU.MEM");
        if (!found.empty() && !fileExistsNoCase(found)) found.clear();
    }
    return found.empty() ? std::string() : directoryPart(found);
}

}  // namespace tavik
