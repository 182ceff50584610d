// The CSV reader of tavcsv import. The first input byte chooses the
// encoding (detected, UTF-8, Shift-JIS) and the separator (found, comma,
// semicolon, tab), the second whether the rest is the station table or
// ground line 1 of a small project. A table that is taken must leave a
// project that saves; exporting that project and reading the export back
// must give the same file set; a table that is refused must leave the
// project as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/sjis.h"
#include "project/csv_tables.h"
#include "project/data_files.h"
#include "project/profile_project.h"

using namespace tavik;

namespace {

// Six items (texts of widths 8 and 2, numbers "#####.###", "##.#", "####",
// "#.##"), item 3 in a band with a caption, two stations, one ground line.
ProfileProject smallProject() {
    ProfileProject p;
    resetForStartup(p);
    p.bandCount() = 1;
    p.itemCount() = 6;
    p.groundLineCount() = 1;
    p.fileVersion = 2.1f;
    const std::int16_t kinds[] = {0, 0, 1, 1, 1, 1};
    const float codes[] = {80, 20, 93, 41, 40, 32};
    for (int i = 1; i <= 6; ++i) {
        p.itemKind(i) = kinds[i - 1];
        p.itemFormatCode(i) = codes[i - 1];
    }
    p.itemPlacement(5) = 1;
    assignRowsByKind(p);
    computeItemLayout(p, 6);
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 1)) = sjis(u8"地盤高");
    p.penCountPairs(2) = 2;
    for (int s = 1; s <= 2; ++s) {
        p.textValues(p.itemRow(1), s) = "No." + std::string(1, static_cast<char>('0' + s));
        for (int i = 3; i <= 6; ++i) p.numericValues(p.itemRow(i), s) = static_cast<float>(s * i) / 4;
    }
    p.penCountPairs(4) = 2;
    p.groundDistance(1, 2) = 10;
    p.groundHeight(1, 1) = 5.5f;
    return p;
}

std::vector<ProjectFile> fileSet(const ProfileProject& p) {
    std::vector<ProjectFile> files;
    std::string message;
    if (!projectFileSet(p, files, message)) {
        std::fprintf(stderr, "a table that was taken does not save: %s\n", toUtf8(message).c_str());
        std::abort();
    }
    return files;
}

// Two elements the same, bit for bit (texts byte for byte: they are short,
// most of them empty, and memcmp would report every one of them to the
// fuzzer as a comparison).
template <typename T>
__attribute__((no_sanitize("coverage"), always_inline)) inline bool sameElement(const T& x, const T& y) {
    if constexpr (std::is_same_v<T, std::string>) {
        const std::size_t length = x.size();
        if (y.size() != length) return false;
        const char* u = x.data();
        const char* v = y.data();
        for (std::size_t c = 0; c < length; ++c)
            if (u[c] != v[c]) return false;
        return true;
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        return std::memcmp(&x, &y, sizeof(T)) == 0;
    }
}

// Every element of two tables the same.
template <typename Table>
__attribute__((no_sanitize("coverage"))) bool sameTable(const Table& a, const Table& b) {
    using T = typename Table::value_type;
    if (a.size() != b.size()) return false;
    if constexpr (std::is_trivially_copyable_v<T>) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
    } else {
        const T* x = a.data();
        const T* y = b.data();
        for (std::size_t k = 0, n = a.size(); k < n; ++k)
            if (!sameElement(x[k], y[k])) return false;
        return true;
    }
}

// Columns 0..reach of every row of two matrices the same.
template <typename T, int R, int C>
__attribute__((no_sanitize("coverage"))) bool sameColumns(const Mat2<T, R, C>& a, const Mat2<T, R, C>& b, int reach) {
    const std::size_t columns = static_cast<std::size_t>(std::min(reach, C)) + 1;
    for (std::size_t r = 0; r <= static_cast<std::size_t>(R); ++r) {
        const T* x = a.data.data() + r * (C + 1);
        const T* y = b.data.data() + r * (C + 1);
        for (std::size_t c = 0; c < columns; ++c)
            if (!sameElement(x[c], y[c])) return false;
    }
    return true;
}

// Every member of two projects the same; of the station table and the
// ground lines the stations and points up to `reach` (an import cannot go
// further than its table has lines). Not instrumented for coverage: the
// harness's own check, none of it steered by the input. (Stricter than
// comparing the saved files: cells beyond the counts are compared too.)
__attribute__((no_sanitize("coverage"))) bool sameProject(const ProfileProject& a, const ProfileProject& b,
                                                          int reach) {
    return sameTable(a.settings.data, b.settings.data) && sameTable(a.itemKind.data, b.itemKind.data) &&
           sameTable(a.itemRow.data, b.itemRow.data) && sameTable(a.itemPlacement.data, b.itemPlacement.data) &&
           sameTable(a.itemFormatCode.data, b.itemFormatCode.data) && sameTable(a.itemFormat.data, b.itemFormat.data) &&
           sameTable(a.itemScreenColumn.data, b.itemScreenColumn.data) &&
           sameTable(a.itemKindBefore.data, b.itemKindBefore.data) &&
           sameColumns(a.numericValues, b.numericValues, reach) && sameColumns(a.textValues, b.textValues, reach) &&
           sameTable(a.penCountPairs.data, b.penCountPairs.data) &&
           sameColumns(a.groundDistance, b.groundDistance, reach) &&
           sameColumns(a.groundHeight, b.groundHeight, reach) && sameTable(a.planItems.data, b.planItems.data) &&
           sameTable(a.bandGeometry.data, b.bandGeometry.data) && sameTable(a.bandStyle.data, b.bandStyle.data) &&
           sameTable(a.decorations.data, b.decorations.data) &&
           sameTable(a.decorationPoints.data, b.decorationPoints.data) &&
           sameTable(a.decorationTexts.data, b.decorationTexts.data) && a.currentFileName == b.currentFileName &&
           sameElement(a.fileVersion, b.fileVersion) && a.dataDirectory == b.dataDirectory &&
           a.textRowsUsed == b.textRowsUsed && a.numericRowsUsed == b.numericRowsUsed &&
           sameElement(a.appliedBandWidth, b.appliedBandWidth) &&
           sameElement(a.appliedBandInterval, b.appliedBandInterval) &&
           sameTable(a.viewItem.data, b.viewItem.data) && sameTable(a.viewScrollX.data, b.viewScrollX.data) &&
           sameTable(a.viewCursorX.data, b.viewCursorX.data) && sameTable(a.viewStation.data, b.viewStation.data) &&
           sameTable(a.viewScrollTop.data, b.viewScrollTop.data) &&
           sameTable(a.viewCursorRow.data, b.viewCursorRow.data) && sameTable(a.planDrawY.data, b.planDrawY.data);
}

// The most rows a table of these bytes can hold: one per line at most
// (every line end counted, a CR LF twice).
__attribute__((no_sanitize("coverage"))) int linesIn(std::string_view bytes) {
    int lines = 1;
    for (char c : bytes) lines += c == '\n' || c == '\r';
    return lines;
}

bool sameFiles(const std::vector<ProjectFile>& a, const std::vector<ProjectFile>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].extension != b[k].extension || a[k].contents != b[k].contents) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const ProfileProject base = smallProject();
    CsvReadOptions options;
    const CsvEncoding encodings[] = {CsvEncoding::Detect, CsvEncoding::Utf8, CsvEncoding::Cp932};
    const char separators[] = {0, ',', ';', '\t'};
    options.encoding = encodings[data[0] % 3];
    options.separator = separators[(data[0] / 3) % 4];
    const int groundLine = data[1] % 2;
    CsvInput input{groundLine == 0 ? "fuzz.csv" : "fuzz.JG1.csv",
                   std::string(reinterpret_cast<const char*>(data) + 2, size - 2), groundLine};

    // The project every input starts from, put back only after an input
    // that was taken: a refused table leaves it as it was (checked below),
    // and copying a whole project (every table at full capacity) for each
    // input would cost far more than reading the table.
    static ProfileProject p = base;
    std::vector<CsvTableChange> changes;
    std::string message;
    if (!importCsvTables(p, {input}, options, changes, message)) {
        if (message.empty() || !sameProject(p, base, linesIn(input.bytes))) {
            std::fprintf(stderr, "a refused table changed the project or gave no message\n");
            std::abort();
        }
        return 0;
    }
    const std::vector<ProjectFile> taken = fileSet(p);

    for (CsvEncoding e : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
        std::vector<CsvFile> files;
        std::vector<std::string> warnings;
        if (!exportCsvTables(p, "fuzz", e, files, warnings, message)) std::abort();
        std::vector<CsvInput> again;
        for (const CsvFile& f : files) again.push_back({f.name, f.bytes, groundLineOfCsvName(f.name)});
        // Read back into the same project: it already holds these tables.
        if (!importCsvTables(p, again, {}, changes, message)) {
            std::fprintf(stderr, "an export does not read back: %s\n", toUtf8(message).c_str());
            std::abort();
        }
        for (const CsvTableChange& c : changes)
            if (c.added + c.changed + c.removed != 0) std::abort();
        if (!sameFiles(fileSet(p), taken)) {
            std::fprintf(stderr, "an export read back changes the file set\n");
            std::abort();
        }
    }
    p = base;
    return 0;
}
