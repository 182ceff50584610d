#include "project/data_files.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include "console/console.h"
#include "console/format_patterns.h"
#include "platform/console_backend.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

const char* const kLineEnd = "\r\n";
const char* const kHeader = "Tavik DATA  Ver 2.1";

// A whole number as message text ("12").
std::string wholeNumberText(long n) {
    std::string s = generalNumber(static_cast<double>(n));
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

std::string missingFileMessage(const std::string& file) {
    return "   " + file + sjis(u8" が見つかりません。 ");
}

// Number of elements of decoration s as the file carries it: the count is
// written as a whole number, so the same rounding decides how many element
// lines follow it.
int decorationElementsOf(const ProfileProject& p, int s) {
    float v = p.decorations(1, s);
    if (!(v > 0)) return 0;
    float r = std::round(v);
    if (r >= static_cast<float>(kMaxDecorationElements)) return kMaxDecorationElements;
    return static_cast<int>(r);
}

// A short decimal as the files hold them ("-12.340"): its digits m and the
// number k of them after the point give m / 10^k, and where m and 10^k are
// both exact in the type, one division rounds it correctly, as the full
// conversion would. Zeros at the end after the point change nothing
// ("49560.000" is 49560 / 1). False for anything longer (left to the full
// conversion).
template <typename T, std::uint64_t kLargest, int kMostDecimals, std::size_t N>
bool exactDecimal(bool negative, std::uint64_t m, int decimals, T& value, const T (&powers)[N]) {
    static_assert(kMostDecimals < static_cast<int>(N));
    while (m > kLargest && decimals > 0 && m % 10 == 0) {
        m /= 10;
        --decimals;
    }
    if (m > kLargest || decimals > kMostDecimals) return false;
    const T v = static_cast<T>(m) / powers[decimals];
    value = negative ? -v : v;
    return true;
}

constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double kDoublePowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool exactDecimal(bool negative, std::uint64_t m, int decimals, float& value) {
    return exactDecimal<float, std::uint64_t{1} << 24, 10>(negative, m, decimals, value, kFloatPowers);
}
bool exactDecimal(bool negative, std::uint64_t m, int decimals, double& value) {
    return exactDecimal<double, std::uint64_t{1} << 53, 22>(negative, m, decimals, value, kDoublePowers);
}

// The same for a span of an optional "-", digits and at most one point.
template <typename T>
bool quickDecimal(std::string_view s, T& value) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++i;
    std::uint64_t m = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        m = m * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++digits;
        if (point) ++decimals;
    }
    if (digits > 19) return false;  // more digits than m holds
    return exactDecimal(negative, m, decimals, value);
}

// ---------------------------------------------------------------------------
// Reading: one member of the set, item by item.

struct ItemReader {
    std::string_view text;
    std::string file;  // as named in messages
    std::size_t pos = 0;
    std::string message;

    int lineAt(std::size_t at) const {
        int line = 1;
        const char* p = text.data();
        const char* const end = p + std::min(at, text.size());
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
            ++line;
            ++p;
        }
        return line;
    }

    bool fail(std::size_t at, std::u8string_view what) {
        message = file + " " + wholeNumberText(lineAt(at)) + sjis(u8"行目: ") + sjis(what);
        return false;
    }
    bool failText(std::size_t at, const std::string& what) {
        message = file + " " + wholeNumberText(lineAt(at)) + sjis(u8"行目: ") + what;
        return false;
    }

    // Blanks and line ends between items. A DOS end-of-file mark (Ctrl-Z)
    // ends the text.
    void skipSpace() {
        const char* const t = text.data();
        const std::size_t n = text.size();
        std::size_t i = pos;
        while (i < n) {
            const char c = t[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (c == '\x1a') {
                i = n;
            } else {
                break;
            }
        }
        pos = i;
    }

    bool atEnd() {
        skipSpace();
        return pos >= text.size();
    }

    bool endsEarly() { return fail(pos, u8"ファイルが途中で終わっています"); }

    // The span of the next number: optional sign, digits, optional point and
    // digits. A "%" directly before it is the overflow mark of a field too
    // narrow for its value; the digits after it are the full value.
    bool numberSpan(std::size_t& start, std::size_t& end) {
        if (atEnd()) return endsEarly();
        const char* const t = text.data();
        const std::size_t n = text.size();
        std::size_t i = pos;
        if (t[i] == '%') ++i;
        start = i;
        if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
        std::size_t digits = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
        if (i < n && t[i] == '.') {
            ++i;
            while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
        }
        if (digits == 0) return fail(pos, u8"数値ではない値があります");
        end = i;
        return true;
    }

    template <typename T>
    bool parseSpan(std::size_t start, std::size_t end, T& value) {
        std::string_view s = text.substr(start, end - start);
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        if (quickDecimal(s, value)) return true;
        T v{};
        auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
            return fail(pos, u8"数値が大きすぎます");
        value = v;
        return true;
    }

    bool readFloat(float& value) {
        if (quickFloat(value)) return true;
        std::size_t start = 0, end = 0;
        if (!numberSpan(start, end) || !parseSpan(start, end, value)) return false;
        pos = end;
        return true;
    }

    // Most numbers in one pass: blanks, then an optional "-", digits and at
    // most one point, short enough for exactDecimal's single division. False
    // (nothing consumed) for anything else, which the full path then reads
    // with its checks and messages.
    bool quickFloat(float& value) {
        const char* t = text.data();
        const std::size_t n = text.size();
        std::size_t i = pos;
        // Fields are padded with blanks: eight at a time while they last.
        for (;;) {
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, t + i, sizeof w);
                const std::uint64_t other = w ^ 0x2020202020202020u;  // non-zero bytes are not blanks
                if (other != 0) {
                    if constexpr (std::endian::native == std::endian::little)
                        i += static_cast<std::size_t>(std::countr_zero(other) / 8);
                    break;
                }
                i += 8;
            }
            if (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) {
                ++i;
                continue;
            }
            break;
        }
        if (i >= n) return false;
        const bool negative = t[i] == '-';
        if (negative) ++i;
        std::uint64_t m = 0;
        int digits = 0, decimals = 0;
        for (; i < n && static_cast<unsigned char>(t[i] - '0') < 10; ++i, ++digits)
            m = m * 10 + static_cast<std::uint64_t>(t[i] - '0');
        if (i < n && t[i] == '.') {
            for (++i; i < n && static_cast<unsigned char>(t[i] - '0') < 10; ++i, ++digits, ++decimals)
                m = m * 10 + static_cast<std::uint64_t>(t[i] - '0');
        }
        if (digits == 0 || digits > 19) return false;  // no number, or more digits than m holds
        if (!exactDecimal(negative, m, decimals, value)) return false;
        pos = i;
        return true;
    }

    // A whole number field: the value rounded to the nearest integer, halves
    // to even.
    bool readInt16(std::int16_t& value) {
        std::size_t start = 0, end = 0;
        double v = 0;
        if (!numberSpan(start, end) || !parseSpan(start, end, v)) return false;
        double r = std::nearbyint(v);
        if (r < -32768 || r > 32767) return fail(pos, u8"値が範囲を超えています");
        value = static_cast<std::int16_t>(r);
        pos = end;
        return true;
    }

    // Everything between a pair of double quotes (blanks kept). A text
    // never spans a line end: a quote left open is reported on its own line
    // instead of swallowing the lines after it.
    bool readQuoted(std::string& value) {
        if (atEnd()) return endsEarly();
        if (text[pos] != '"') return fail(pos, u8"「\"」で囲んだ文字列がありません");
        std::size_t close = text.find_first_of("\"\r\n", pos + 1);
        if (close == std::string_view::npos || text[close] != '"')
            return fail(pos, u8"文字列の終わりの「\"」がありません");
        value.assign(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        return true;
    }

    // The text of the next line that holds anything, without its leading
    // blanks, up to its line end.
    bool readLineText(std::string& value) {
        if (atEnd()) return endsEarly();
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        value.assign(text.substr(pos, end - pos));
        pos = end;
        return true;
    }
};

// A count read from the settings must fit its collection.
bool checkCount(ItemReader& in, std::size_t at, float value, int capacity, std::u8string_view what) {
    if (value <= static_cast<float>(capacity)) return true;
    return in.failText(at, sjis(what) + sjis(u8"が上限 ") + wholeNumberText(capacity) + sjis(u8" を超えています"));
}

// Zeroes the numbers of one row part. (std::fill, which compilers turn into
// a memset of their own: a memset written out here made GCC 12 at -O3 turn
// the loop over the decoration rows below into one that never ends.)
void zero(std::span<float> part) { std::fill(part.begin(), part.end(), 0.0f); }

// Before a load: the parts the new file will fill, cleared with the counts
// of the project as it is. Row by row, each row part checked once: the
// elements (r, c), (r, c + 1), ... of a table lie side by side.
void clearForLoad(ProfileProject& p) {
    int stations = std::min(stationCountOf(p) + 50, kMaxStations);
    int textRows = std::min(std::max(p.textRowsUsed, 0), 9) + 2;
    int numericRows = std::min(std::max(p.numericRowsUsed, 0), 25) + 5;
    for (int r = 1; r <= textRows; ++r)
        for (std::string& text : p.textValues.rowPart(r, 1, stations)) text.clear();
    for (int r = 1; r <= numericRows; ++r) zero(p.numericValues.rowPart(r, 1, stations));
    zero(p.bandGeometry.rowPart(1, 1, kMaxBands));
    zero(p.bandGeometry.rowPart(2, 1, kMaxBands));
    int decorations = decorationCountOf(p);
    for (int s = 1; s <= decorations; ++s) {
        int elements = decorationElementsOf(p, s);
        if (elements == 0) continue;
        for (std::string& text : p.decorationTexts.rowPart(s, 1, elements)) text.clear();
        // Points (s, j, 1..3) of elements j = 1..elements follow each other,
        // with point (s, j, 0) before each three: cleared as before, one
        // element at a time.
        for (int j = 1; j <= elements; ++j)
            for (int k = 1; k <= 3; ++k) p.decorationPoints(s, j, k) = 0;
    }
    for (std::string& text :
         p.textValues.rowPart(0, ProfileProject::decorationFormatIndex(1), kMaxDecorations))
        text.clear();
    for (int k = 1; k <= 8; ++k) zero(p.decorations.rowPart(k, 1, kMaxDecorations));
    int bands = bandCountOf(p);
    if (bands > 0) {
        for (int k = 1; k <= 4; ++k) {
            const std::span<std::int16_t> styles = p.bandStyle.rowPart(k, 1, bands);
            std::fill(styles.begin(), styles.end(), std::int16_t{0});
        }
        // The three caption lines of bands 1..n follow each other (4 per band).
        for (int b = 1; b <= bands; ++b)
            for (std::string& text : p.textValues.rowPart(0, ProfileProject::bandCaptionIndex(b, 1), 3)) text.clear();
    }
    for (int t = 0; t <= 5; ++t) {
        p.viewItem(t) = 1;
        p.viewStation(t) = 1;
    }
    int groundLines = groundLineCountOf(p);
    for (int g = 1; g <= groundLines; ++g) {
        int points = groundPointCountOf(p, g);
        zero(p.groundDistance.rowPart(g, 1, points));
        zero(p.groundHeight.rowPart(g, 1, points));
        p.penCountPairs(2 * g + 2) = 0;
    }
}

// The version in the first line: the value of its last four characters when
// the line names "Tavik" and "DATA", else 0 (the older layout).
float versionOf(std::string_view text, std::size_t& headerEnd) {
    std::size_t nl = text.find('\n');
    headerEnd = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(0, nl == std::string_view::npos ? text.size() : nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find("Tavik") == std::string_view::npos || line.find("DATA") == std::string_view::npos) return 0;
    std::string_view last = line.size() > 4 ? line.substr(line.size() - 4) : line;
    return static_cast<float>(numericPrefixValue(last));
}

bool readMainFile(ProfileProject& p, ItemReader& in, Console& console) {
    std::size_t headerEnd = 0;
    p.fileVersion = versionOf(in.text, headerEnd);
    in.pos = p.fileVersion != 0 ? headerEnd : 0;

    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 3; ++c) {
            in.skipSpace();
            std::size_t at = in.pos;
            if (!in.readFloat(p.settings(c, r))) return false;
            bool ok = true;
            if (r == 1 && c == 1) ok = checkCount(in, at, p.settings(c, r), kMaxBands, u8"帯の数");
            if (r == 1 && c == 2) ok = checkCount(in, at, p.settings(c, r), kMaxItems, u8"DATA種類数");
            if (r == 1 && c == 3) ok = checkCount(in, at, p.settings(c, r), kMaxGroundLines, u8"地盤DATA種数");
            if (r == 2 && c == 1) ok = checkCount(in, at, p.settings(c, r), kMaxPlans, u8"計画数");
            if (r == 4 && c == 3 && p.fileVersion != 0)
                ok = checkCount(in, at, p.settings(c, r), kMaxDecorations, u8"化粧data数");
            if (!ok) return false;
        }
    }

    int groundLines = groundLineCountOf(p);
    for (int k = 1; k <= 2 * groundLines + 2; ++k)
        if (!in.readInt16(p.penCountPairs(k))) return false;

    // Item kinds; storage rows handed out in item order as they are read.
    int items = itemCountOf(p);
    p.textRowsUsed = 0;
    p.numericRowsUsed = 0;
    for (int i = 1; i <= items; ++i) {
        in.skipSpace();
        std::size_t at = in.pos;
        if (!in.readInt16(p.itemKind(i))) return false;
        if (i == 1) p.itemKind(1) = 0;
        if (p.itemKind(i) == 0) {
            if (p.textRowsUsed == kMaxTextRows)
                return in.failText(at, sjis(u8"文字のDATA種が上限 ") + wholeNumberText(kMaxTextRows) +
                                           sjis(u8" を超えています"));
            p.itemRow(i) = static_cast<std::int16_t>(++p.textRowsUsed);
        } else {
            p.itemRow(i) = static_cast<std::int16_t>(++p.numericRowsUsed);
        }
        p.itemKindBefore(i) = p.itemKind(i);
    }

    for (int k = 1; k <= 2 * items; ++k)
        if (!in.readInt16(p.itemPlacement(k))) return false;

    for (int i = 1; i <= items; ++i) {
        if (!in.readLineText(p.itemFormat(i))) return false;
        p.itemFormatCode(i) = formatCodeFromPattern(p.itemFormat(i));
    }

    int plans = planCountOf(p);
    for (int q = 1; q <= plans; ++q)
        for (int k = 1; k <= 4; ++k)
            if (!in.readInt16(p.planItems(k, q))) return false;

    int bands = bandCountOf(p);
    for (int b = 1; b <= bands; ++b) {
        if (p.fileVersion != 0) {
            if (!in.readFloat(p.bandGeometry(1, b)) || !in.readFloat(p.bandGeometry(2, b))) return false;
        }
        for (int k = 1; k <= 4; ++k)
            if (!in.readInt16(p.bandStyle(k, b))) return false;
        for (int line = 1; line <= 3; ++line)
            if (!in.readQuoted(p.textValues(0, ProfileProject::bandCaptionIndex(b, line)))) return false;
    }

    // Station lines up to the end of the file, each echoed on the screen
    // (unless the console throws its text away).
    const bool echoed = !console.discardsText;
    int s = 0;
    std::string echo;
    std::vector<PreparedPattern> formats;
    if (echoed)
        for (int i = 1; i <= items; ++i) formats.push_back(preparePattern(p.itemFormat(i)));
    while (!in.atEnd()) {
        if (s == kMaxStations)
            return in.failText(in.pos, sjis(u8"測点の数が上限 ") + wholeNumberText(kMaxStations) +
                                           sjis(u8" を超えています"));
        ++s;
        echo.clear();
        for (int i = 1; i <= items; ++i) {
            int row = p.itemRow(i);
            if (p.itemKind(i) == 0) {
                std::string& value = p.textValues(row, s);
                if (!in.readQuoted(value)) return false;
                if (echoed) appendPreparedText(echo, formats[static_cast<std::size_t>(i - 1)], value);
            } else {
                float& value = p.numericValues(row, s);
                if (!in.readFloat(value)) return false;
                if (echoed) appendPrepared(echo, formats[static_cast<std::size_t>(i - 1)], FormatArg(value));
            }
        }
        if (echoed) printLine(console, echo);
    }
    p.penCountPairs(2) = static_cast<std::int16_t>(s);
    return true;
}

bool readGroundLineFile(ProfileProject& p, int g, ItemReader& in) {
    int j = 0;
    while (!in.atEnd()) {
        if (j == kMaxGroundPoints)
            return in.failText(in.pos, sjis(u8"地盤の点の数が上限 ") + wholeNumberText(kMaxGroundPoints) +
                                           sjis(u8" を超えています"));
        ++j;
        if (!in.readFloat(p.groundDistance(g, j)) || !in.readFloat(p.groundHeight(g, j))) return false;
    }
    p.penCountPairs(2 * g + 2) = static_cast<std::int16_t>(j);
    return true;
}

bool readDecorationFile(ProfileProject& p, ItemReader& in) {
    int decorations = decorationCountOf(p);
    for (int s = 1; s <= decorations; ++s) {
        in.skipSpace();
        std::size_t at = in.pos;
        for (int k = 1; k <= 7; ++k)
            if (!in.readFloat(p.decorations(k, s))) return false;
        if (!checkCount(in, at, p.decorations(1, s), kMaxDecorationElements, u8"化粧のDATA数")) return false;
        if (!in.readQuoted(p.textValues(0, ProfileProject::decorationFormatIndex(s)))) return false;
        int elements = decorationElementsOf(p, s);
        for (int j = 1; j <= elements; ++j) {
            for (int k = 1; k <= 3; ++k)
                if (!in.readFloat(p.decorationPoints(s, j, k))) return false;
            if (!in.readQuoted(p.decorationTexts(s, j))) return false;
        }
    }
    return true;
}

// After a load: band pens of 0 become 1, sizes of 0 become 100.
void fixBandStyles(ProfileProject& p) {
    int bands = bandCountOf(p);
    for (int b = 1; b <= bands; ++b) {
        if (p.bandStyle(1, b) == 0) p.bandStyle(1, b) = 1;
        if (p.bandStyle(2, b) == 0) p.bandStyle(2, b) = 100;
        if (p.bandStyle(3, b) == 0) p.bandStyle(3, b) = 1;
        if (p.bandStyle(4, b) == 0) p.bandStyle(4, b) = 100;
    }
}

// Where the members of a set come from: files on disk or contents in memory.
struct SetSource {
    const ProjectFileContents* contents = nullptr;  // in memory when set
    std::string prefix;                             // dataDirectory + base name on disk
    FileSetState* record = nullptr;                 // what was read, member by member
};

// Fetches one member of the set into `text`: the contents in memory as they
// are, or the file read into `bytes`. `shownName` is how messages name it.
// A member that is not there gets the system's "not found" line.
bool fetchMember(const SetSource& src, const std::string& extension, int groundLine, std::string& bytes,
                 std::string_view& text, std::string& shownName, std::string& message) {
    if (src.contents) {
        shownName = src.contents->name + extension;
        if (extension == ".td") {
            text = src.contents->mainFile;
            return true;
        }
        const std::optional<std::string>& member =
            groundLine > 0 ? src.contents->groundLines[static_cast<std::size_t>(groundLine)] : src.contents->decorationFile;
        if (!member.has_value()) {
            message = missingFileMessage(shownName);
            return false;
        }
        text = *member;
        return true;
    }
    std::string wanted = src.prefix + extension;
    std::string found = findPathNoCase(wanted);
    shownName = found.empty() ? nativePath(wanted) : found;
    if (found.empty() || !fileExistsNoCase(found)) {
        message = missingFileMessage(shownName);
        return false;
    }
    // Its size and time before the read: a change made meanwhile is seen as
    // one at the next save.
    MemberState state = src.record ? memberStateOf(found, extension) : MemberState{};
    std::string error;
    if (!readWholeFile(found, bytes, error)) {
        message = error;  // "<file> を読み込めません: <reason>"
        return false;
    }
    text = bytes;
    if (src.record) {
        state.digestKnown = true;
        state.digest = memberDigest(bytes);
        src.record->members.push_back(state);
    }
    return true;
}

bool loadInto(ProfileProject& copy, const SetSource& src, const std::string& echoName, Console& console,
              std::string& message) {
    clearForLoad(copy);
    printLine(console, echoName);

    std::string bytes;
    ItemReader main;
    if (!fetchMember(src, ".td", 0, bytes, main.text, main.file, message)) return false;
    if (!readMainFile(copy, main, console)) {
        message = main.message;
        return false;
    }

    int groundLines = groundLineCountOf(copy);
    for (int g = 1; g <= groundLines; ++g) {
        std::string side;
        ItemReader in;
        if (!fetchMember(src, groundLineExtension(g), g, side, in.text, in.file, message)) return false;
        if (!readGroundLineFile(copy, g, in)) {
            message = in.message;
            return false;
        }
    }

    if (copy.fileVersion != 0 && decorationCountOf(copy) > 0) {
        std::string side;
        ItemReader in;
        if (!fetchMember(src, ".JK", 0, side, in.text, in.file, message)) return false;
        if (!readDecorationFile(copy, in)) {
            message = in.message;
            return false;
        }
    }

    fixBandStyles(copy);
    return true;
}

// ---------------------------------------------------------------------------
// Writing.

void appendValues(std::string& out, std::string_view pattern, const std::vector<FormatArg>& values) {
    if (!values.empty()) out += formatWithPattern(pattern, values);
    out += kLineEnd;
}

// A text between double quotes; the format has no way to carry a quote or
// a line end inside one.
bool appendQuoted(std::string& out, const std::string& text, const std::string& where, std::string& message) {
    if (text.find_first_of("\"\r\n") != std::string::npos) {
        message = where + sjis(u8": 文字列に「\"」か改行があるため保存できません");
        return false;
    }
    out += '"';
    out += text;
    out += "\" ";
    return true;
}

// The settings and the item placements are written with no blank between
// their fields: a value that fills its whole field with digits would join
// the one before it and the file could not be read again. (A minus sign or
// the "%" of an overflow still separates.)
bool fieldsStayApart(std::string_view pattern, const std::vector<FormatArg>& values, const std::string& where,
                     std::string& message) {
    const PreparedPattern prepared = preparePattern(pattern);
    std::string field;
    for (std::size_t k = 1; k < values.size(); ++k) {
        field.clear();
        appendPrepared(field, prepared, values[k]);  // the pattern is the field alone
        if (!field.empty() && field[0] >= '0' && field[0] <= '9') {
            message = where + sjis(u8": 値「") + field + sjis(u8"」が欄の幅いっぱいで隣の値とつながるため保存できません");
            return false;
        }
    }
    return true;
}

// A count among the settings is used as its whole part. Written with three
// decimals, a value just below a whole number (0.9999999) would show the next
// one ("1.000"), and the set read back would expect lines the file does not
// have. Such a count is written as the whole number it is used as; every
// other value as it stands.
float countAsWritten(float v, int high) {
    if (!(v > 0) || v >= static_cast<float>(high)) return v;
    const std::string field = formatWithPattern("#######.###", {v});
    const int used = clampCount(v, high);
    if (clampCount(static_cast<float>(numericPrefixValue(field)), high) == used) return v;
    return static_cast<float>(used);
}

// True when every item pattern is a single field with nothing around it
// ("#####.###", "####", "&    &"), as the item layout makes them.
bool allSingleFields(const ProfileProject& p, int items) {
    for (int i = 1; i <= items; ++i) {
        const std::string& f = p.itemFormat(i);
        if (f.size() >= 2 && f.front() == '&' && f.back() == '&') {
            if (f.find_first_not_of(' ', 1) != f.size() - 1) return false;
            continue;
        }
        if (f.empty() || f[0] != '#') return false;
        std::size_t dot = f.find('.');
        if (f.find_first_not_of('#') != dot) return false;
        if (dot != std::string::npos && f.find_first_not_of('#', dot + 1) != std::string::npos) return false;
    }
    return true;
}

}  // namespace

std::string groundLineExtension(int groundLine) {
    const char* digits = "0123456789ABCDEF";
    std::string hex;
    unsigned v = static_cast<unsigned>(std::max(groundLine, 0));
    do {
        hex.insert(hex.begin(), digits[v % 16]);
        v /= 16;
    } while (v != 0);
    return ".JG" + hex;
}

bool projectFileSet(const ProfileProject& p, std::vector<ProjectFile>& files, std::string& message) {
    files.clear();
    const std::string mainName = p.dataDirectory + p.currentFileName + ".td";
    int items = itemCountOf(p);
    int groundLines = groundLineCountOf(p);
    int plans = planCountOf(p);
    int bands = bandCountOf(p);
    int stations = stationCountOf(p);
    int decorations = decorationCountOf(p);

    // Room for the whole file at once (a guess, not a limit): the lines
    // before the stations, then the station lines, every item as wide as its
    // pattern with its quotes and blank. (A guess far too large costs a fresh
    // block of memory for every save.)
    std::size_t stationLine = 2;
    for (int i = 1; i <= items; ++i) stationLine += p.itemFormat(i).size() + 3;
    std::string out;
    out.reserve(static_cast<std::size_t>(20 + items + plans + bands) * 128 +
                static_cast<std::size_t>(stations) * stationLine);
    out += kHeader;
    out += kLineEnd;
    for (int r = 1; r <= 10; ++r) {
        std::vector<FormatArg> row = {p.settings(1, r), p.settings(2, r), p.settings(3, r)};
        if (r == 1)
            row = {countAsWritten(p.bandCount(), kMaxBands), countAsWritten(p.itemCount(), kMaxItems),
                   countAsWritten(p.groundLineCount(), kMaxGroundLines)};
        if (r == 2) row[0] = countAsWritten(p.planCount(), kMaxPlans);
        if (r == 4) row[2] = countAsWritten(p.decorationCount(), kMaxDecorations);
        if (!fieldsStayApart("#######.###", row, mainName, message)) return false;
        appendValues(out, "#######.###", row);
    }

    std::vector<FormatArg> values;
    for (int k = 1; k <= 2 * groundLines + 2; ++k) values.emplace_back(p.penCountPairs(k));
    appendValues(out, " ####", values);
    values.clear();
    for (int i = 1; i <= items; ++i) values.emplace_back(p.itemKind(i));
    appendValues(out, " #######", values);
    values.clear();
    for (int k = 1; k <= 2 * items; ++k) values.emplace_back(p.itemPlacement(k));
    if (!fieldsStayApart("####", values, mainName, message)) return false;
    appendValues(out, "####", values);
    for (int i = 1; i <= items; ++i) {
        out += p.itemFormat(i);
        out += kLineEnd;
    }
    for (int q = 1; q <= plans; ++q)
        appendValues(out, "#### #### #### ####", {p.planItems(1, q), p.planItems(2, q), p.planItems(3, q), p.planItems(4, q)});
    for (int b = 1; b <= bands; ++b) {
        out += formatWithPattern("###.### ", {p.bandGeometry(1, b), p.bandGeometry(2, b)});
        out += formatWithPattern("##### ", {p.bandStyle(1, b), p.bandStyle(2, b), p.bandStyle(3, b), p.bandStyle(4, b)});
        for (int line = 1; line <= 3; ++line)
            if (!appendQuoted(out, p.textValues(0, ProfileProject::bandCaptionIndex(b, line)), mainName, message))
                return false;
        out += kLineEnd;
    }
    if (allSingleFields(p, items)) {
        // Every item pattern is one field: a station line is, item by item,
        // the field (a text field between quotes) and a blank, then the line
        // end; each item's part is prepared once for all stations.
        std::vector<PreparedPattern> parts;
        parts.reserve(static_cast<std::size_t>(items));
        for (int i = 1; i <= items; ++i)
            parts.push_back(preparePattern(p.itemKind(i) == 0 ? "\"" + p.itemFormat(i) + "\" " : p.itemFormat(i) + " "));
        for (int s = 1; s <= stations; ++s) {
            for (int i = 1; i <= items; ++i) {
                int row = p.itemRow(i);
                const PreparedPattern& part = parts[static_cast<std::size_t>(i - 1)];
                if (p.itemKind(i) == 0) {
                    const std::string& text = p.textValues(row, s);
                    const std::string& f = p.itemFormat(i);
                    if (f[0] == '&' && text.find_first_of("\"\r\n") < f.size()) {
                        std::string ignored;
                        return appendQuoted(ignored, text, mainName, message);
                    }
                    appendPreparedText(out, part, text);
                } else {
                    appendPrepared(out, part, FormatArg(p.numericValues(row, s)));
                }
            }
            out += kLineEnd;
        }
    } else {
        for (int s = 1; s <= stations; ++s) {
            for (int i = 1; i <= items; ++i) {
                int row = p.itemRow(i);
                if (p.itemKind(i) == 0) {
                    if (!appendQuoted(out, formatWithPattern(p.itemFormat(i), {p.textValues(row, s)}), mainName,
                                      message))
                        return false;
                } else {
                    out += formatWithPattern(p.itemFormat(i) + " ", {p.numericValues(row, s)});
                }
            }
            out += kLineEnd;
        }
    }
    files.push_back({".td", std::move(out)});

    const PreparedPattern groundField = preparePattern(" #####.###");
    for (int g = 1; g <= groundLines; ++g) {
        std::string side;
        int points = groundPointCountOf(p, g);
        // " #####.###" for each of the two values of a point, a line per point.
        side.reserve(static_cast<std::size_t>(std::max(points, 0)) * 22);
        for (int j = 1; j <= points; ++j) {
            appendPrepared(side, groundField, FormatArg(p.groundDistance(g, j)));
            appendPrepared(side, groundField, FormatArg(p.groundHeight(g, j)));
            side += kLineEnd;
        }
        files.push_back({groundLineExtension(g), std::move(side)});
    }

    if (decorations > 0) {
        std::string side;
        const std::string jkName = p.dataDirectory + p.currentFileName + ".JK";
        for (int s = 1; s <= decorations; ++s) {
            int elements = decorationElementsOf(p, s);
            side += formatWithPattern(" #### #### #### #### ####.# ####.# ####.# ",
                                      {static_cast<float>(elements), p.decorations(2, s), p.decorations(3, s),
                                       p.decorations(4, s), p.decorations(5, s), p.decorations(6, s),
                                       p.decorations(7, s)});
            std::string quoted;
            if (!appendQuoted(quoted, p.textValues(0, ProfileProject::decorationFormatIndex(s)), jkName, message))
                return false;
            quoted.pop_back();  // no blank after the closing quote here
            side += quoted;
            side += kLineEnd;
            for (int j = 1; j <= elements; ++j) {
                side += formatWithPattern(" #####.### #####.### #####.###  ",
                                          {p.decorationPoints(s, j, 1), p.decorationPoints(s, j, 2),
                                           p.decorationPoints(s, j, 3)});
                quoted.clear();
                if (!appendQuoted(quoted, p.decorationTexts(s, j), jkName, message)) return false;
                quoted.pop_back();
                side += quoted;
                side += kLineEnd;
            }
        }
        files.push_back({".JK", std::move(side)});
    }
    return true;
}

bool readProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message) {
    message.clear();
    try {
        SetSource src;
        src.contents = &files;
        return loadInto(project, src, namePart(files.name), console, message);
    } catch (const std::exception& e) {
        message = files.name + sjis(u8": 読み込めません (") + e.what() + ")";
        return false;
    }
}

bool loadProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message, ProfileProject& scratch) {
    try {
        scratch = project;
    } catch (const std::exception& e) {
        message = files.name + sjis(u8": 読み込めません (") + e.what() + ")";
        return false;
    }
    if (!readProjectContents(scratch, files, console, message)) return false;
    std::swap(project, scratch);
    return true;
}

bool loadProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message) {
    ProfileProject copy = project;
    return loadProjectContents(project, files, console, message, copy);
}

std::vector<std::string> memberPaths(const std::string& prefix) {
    std::vector<std::string> members = {prefix + ".td", prefix + ".JK"};
    for (int g = 1; g <= kMaxGroundLines; ++g) members.push_back(prefix + groundLineExtension(g));
    return members;
}

bool finishStoppedProjectSave(const std::string& dataDirectory, const std::string& name, std::string& message) {
    const std::string prefix = dataDirectory + name;
    std::string error;
    if (finishStoppedSave(journalPathFor(pathForWriting(prefix + ".td")), memberPaths(prefix), error)) return true;
    message = nativePath(prefix) + sjis(u8".td: 途中で止まった保存を仕上げられません (") + error + ")";
    return false;
}

bool loadProject(ProfileProject& project, Console& console, std::string& message) {
    message.clear();
    if (project.currentFileName.empty()) return true;
    try {
        // A save that was stopped part way is finished (or undone) first, so
        // that the set read is the whole old or the whole new one.
        if (!finishStoppedProjectSave(project.dataDirectory, project.currentFileName, message)) return false;
        std::string wanted = project.dataDirectory + project.currentFileName + ".td";
        std::string found = findPathNoCase(wanted);
        ProfileProject copy = project;
        SetSource src;
        std::string base = project.currentFileName;
        if (!found.empty()) {
            // The name as spelled on disk: later plot files are named after it.
            std::string onDisk = namePart(found);
            if (onDisk.size() > 3) base = onDisk.substr(0, onDisk.size() - 3);
        }
        src.prefix = project.dataDirectory + base;
        FileSetState state;
        state.prefix = src.prefix;
        src.record = &state;
        {
            SetReadTurn turn(directoryPart(src.prefix));
            if (!loadInto(copy, src, base, console, message)) return false;
        }
        // The members not read: there or not, as they are.
        for (const std::string& e : memberExtensions()) {
            bool read = false;
            for (const MemberState& m : state.members) read = read || m.extension == e;
            if (!read) state.members.push_back(memberStateOf(src.prefix + e, e));
        }
        copy.currentFileName = base;
        copy.loadedFiles = std::move(state);
        project = std::move(copy);
        return true;
    } catch (const std::exception& e) {
        message = project.dataDirectory + project.currentFileName + sjis(u8".td: 読み込めません (") + e.what() + ")";
        return false;
    }
}

bool saveProject(const ProfileProject& project, std::string& message) { return saveProject(project, message, {}); }

bool saveProject(const ProfileProject& project, std::string& message,
                 const std::function<bool(std::string& refusal)>& beforeWriting) {
    message.clear();
    if (project.currentFileName.empty()) return true;
    try {
        std::vector<ProjectFile> files;
        if (!projectFileSet(project, files, message)) return false;
        AtomicFileSet set;
        const std::string prefix = project.dataDirectory + project.currentFileName;
        for (ProjectFile& f : files) set.add(prefix + f.extension, std::move(f.contents));
        set.journal = journalPathFor(pathForWriting(prefix + ".td"));
        set.siblings = memberPaths(prefix);
        bool refused = false;
        if (beforeWriting)
            set.beforeWriting = [&](std::string& refusal) { return !(refused = !beforeWriting(refusal)); };
        std::string error;
        if (!set.commit(error)) {
            message = refused ? error : sjis(u8"保存できませんでした: ") + error;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        message = sjis(u8"保存できませんでした: ") + e.what();
        return false;
    }
}

namespace {

// A console whose text goes nowhere (and is not made); no key is ever typed.
class NoEcho : public ConsoleBackend {
public:
    std::string readKey(bool) override { return keys::kEsc; }
    bool keepsScreen() const override { return false; }
    bool keysWithoutWaiting() const override { return false; }
    bool discardsText() const override { return true; }
};

}  // namespace

bool loadProjectWithoutEcho(ProfileProject& project, std::string& message) {
    NoEcho backend;
    Console console(backend);
    return loadProject(project, console, message);
}

}  // namespace tavik
