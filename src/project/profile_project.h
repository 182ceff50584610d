// The one in-memory document: everything that describes one longitudinal
// profile and how it is drawn. Every collection has a fixed capacity, is
// allocated once at full size and never resized; indices are 1-based in use
// and index 0 is either empty or has the documented special use.
//
// Every subscript is checked: an index outside a collection's capacity throws
// std::out_of_range instead of touching memory it does not own. Code that
// stores counts or indices from outside (files, the keyboard) checks them
// against the capacities below first and refuses what does not fit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "project/file_set_state.h"

namespace tavik {

// Capacities.
constexpr int kMaxStations = 332;
constexpr int kMaxItems = 48;
constexpr int kItemSlots = 53;         // item arrays are 0..53
constexpr int kMaxNumericRows = 48;    // numericValues rows 1..48 (0 = work row)
constexpr int kMaxTextRows = 14;       // textValues rows 1..14 (row 0 = extra texts)
constexpr int kMaxGroundLines = 14;
constexpr int kMaxGroundPoints = 700;
constexpr int kMaxPlans = 6;
constexpr int kMaxBands = 20;
constexpr int kMaxDecorations = 20;
constexpr int kMaxDecorationElements = 50;
constexpr int kViewTables = 20;        // view state 0..20 allocated, 0..14 used

// The failures of the checked subscripts below (kept out of line, so that
// the checks themselves stay small enough to be inlined everywhere).
[[noreturn]] void throwIndexOutside(int i, int n);
[[noreturn]] void throwIndexOutside(int r, int c, int rows, int columns);
[[noreturn]] void throwIndexOutside(int a, int b, int c);

// A fixed-size array indexed 0..N with checked access.
template <typename T, int N>
struct Vec1 {
    std::array<T, N + 1> data{};
    T& operator()(int i) { return data[check(i)]; }
    const T& operator()(int i) const { return data[check(i)]; }
    static constexpr int last() { return N; }
    void fill(const T& v) { data.fill(v); }

private:
    static std::size_t check(int i) {
        if (i < 0 || i > N) [[unlikely]]
            throwIndexOutside(i, N);
        return static_cast<std::size_t>(i);
    }
};

// A fixed-size matrix indexed (0..R, 0..C) with checked access.
template <typename T, int R, int C>
struct Mat2 {
    std::vector<T> data = std::vector<T>(static_cast<std::size_t>((R + 1) * (C + 1)));
    T& operator()(int r, int c) { return data[index(r, c)]; }
    const T& operator()(int r, int c) const { return data[index(r, c)]; }
    static constexpr int rows() { return R; }
    static constexpr int columns() { return C; }
    void fill(const T& v) { std::fill(data.begin(), data.end(), v); }
    // The n elements (r, c) .. (r, c + n - 1) of one row, checked as a whole.
    std::span<T> rowPart(int r, int c, int n) {
        if (n < 0 || r < 0 || r > R || c < 0 || c > C || n > C + 1 - c) [[unlikely]]
            throwIndexOutside(r, c + n - 1, R, C);
        return std::span<T>(data.data() + static_cast<std::size_t>(r) * (C + 1) + static_cast<std::size_t>(c),
                            static_cast<std::size_t>(n));
    }

private:
    static std::size_t index(int r, int c) {
        if (r < 0 || r > R || c < 0 || c > C) [[unlikely]]
            throwIndexOutside(r, c, R, C);
        return static_cast<std::size_t>(r) * (C + 1) + static_cast<std::size_t>(c);
    }
};

// A fixed-size three-index array (0..A, 0..B, 0..C) with checked access.
template <typename T, int A, int B, int C>
struct Mat3 {
    std::vector<T> data = std::vector<T>(static_cast<std::size_t>((A + 1) * (B + 1) * (C + 1)));
    T& operator()(int a, int b, int c) { return data[index(a, b, c)]; }
    const T& operator()(int a, int b, int c) const { return data[index(a, b, c)]; }
    void fill(const T& v) { std::fill(data.begin(), data.end(), v); }

private:
    static std::size_t index(int a, int b, int c) {
        if (a < 0 || a > A || b < 0 || b > B || c < 0 || c > C) [[unlikely]]
            throwIndexOutside(a, b, c);
        return (static_cast<std::size_t>(a) * (B + 1) + static_cast<std::size_t>(b)) * (C + 1) +
               static_cast<std::size_t>(c);
    }
};

struct ProfileProject {
    // --- Drawing settings: settings(c, r), c = 1..3, r = 1..10 ---
    Mat2<float, 3, 10> settings;

    // Named cells of the settings matrix.
    float& bandCount() { return settings(1, 1); }
    float& itemCount() { return settings(2, 1); }
    float& groundLineCount() { return settings(3, 1); }
    float& planCount() { return settings(1, 2); }
    float& boldPen() { return settings(2, 2); }
    float& textPen() { return settings(3, 2); }
    float& verticalScale() { return settings(1, 3); }
    float& horizontalScale() { return settings(2, 3); }
    float& datumLevel() { return settings(3, 3); }
    float& bandWidth() { return settings(1, 4); }
    float& bandInterval() { return settings(2, 4); }
    float& decorationCount() { return settings(3, 4); }
    float& barToLeft() { return settings(1, 5); }
    float& nameBoxHeight() { return settings(2, 5); }
    float& startOffset() { return settings(3, 5); }
    float& bandLength() { return settings(1, 6); }
    float& riseHeight() { return settings(2, 6); }
    float& scBarErase() { return settings(3, 6); }
    float& dlBarPitch() { return settings(1, 7); }
    float& dlLongBarPitch() { return settings(2, 7); }
    float& dlTextPitch() { return settings(3, 7); }
    float& drawingOffsetX() { return settings(1, 8); }
    float& drawingOffsetY() { return settings(2, 8); }
    float& commandMode() { return settings(3, 8); }
    float& manholeNumberItem() { return settings(1, 9); }
    float& manholeDepthItem() { return settings(2, 9); }
    float& leaderHeight() { return settings(3, 9); }
    float& sectionDistanceItem() { return settings(1, 10); }
    float& sectionDistanceText() { return settings(2, 10); }
    float& pipeNumberItem() { return settings(3, 10); }

    float bandCount() const { return settings(1, 1); }
    float itemCount() const { return settings(2, 1); }
    float groundLineCount() const { return settings(3, 1); }
    float planCount() const { return settings(1, 2); }
    float boldPen() const { return settings(2, 2); }
    float textPen() const { return settings(3, 2); }
    float verticalScale() const { return settings(1, 3); }
    float horizontalScale() const { return settings(2, 3); }
    float datumLevel() const { return settings(3, 3); }
    float bandWidth() const { return settings(1, 4); }
    float bandInterval() const { return settings(2, 4); }
    float decorationCount() const { return settings(3, 4); }
    float barToLeft() const { return settings(1, 5); }
    float nameBoxHeight() const { return settings(2, 5); }
    float startOffset() const { return settings(3, 5); }
    float bandLength() const { return settings(1, 6); }
    float riseHeight() const { return settings(2, 6); }
    float scBarErase() const { return settings(3, 6); }
    float dlBarPitch() const { return settings(1, 7); }
    float dlLongBarPitch() const { return settings(2, 7); }
    float dlTextPitch() const { return settings(3, 7); }
    float drawingOffsetX() const { return settings(1, 8); }
    float drawingOffsetY() const { return settings(2, 8); }
    float commandMode() const { return settings(3, 8); }
    float manholeNumberItem() const { return settings(1, 9); }
    float manholeDepthItem() const { return settings(2, 9); }
    float leaderHeight() const { return settings(3, 9); }
    float sectionDistanceItem() const { return settings(1, 10); }
    float sectionDistanceText() const { return settings(2, 10); }
    float pipeNumberItem() const { return settings(3, 10); }

    // --- Item definitions, items 1..itemCount (at most 48) ---
    Vec1<std::int16_t, kItemSlots> itemKind;         // 0 = text item, other = numeric
    Vec1<std::int16_t, kItemSlots> itemRow;          // storage row
    Vec1<std::int16_t, 101> itemPlacement;           // (2i-1) band, (2i) position
    Vec1<float, kItemSlots> itemFormatCode;          // width x 10 + decimals
    Vec1<std::string, kItemSlots> itemFormat;        // format pattern
    Vec1<std::int16_t, kItemSlots> itemScreenColumn; // data grid column
    Vec1<std::int16_t, kItemSlots> itemKindBefore;   // kind when the row was assigned

    // --- Station table ---
    Mat2<float, kMaxNumericRows, kMaxStations> numericValues;  // (row, station); row 0 = drawing work row
    // (row, station); row 0 holds band captions (4b+7..4b+9) and decoration formats (100+s)
    Mat2<std::string, kMaxTextRows, kMaxStations> textValues;

    // --- Pen/line codes and point counts: (2k-1) code, (2k) count of series k ---
    Vec1<std::int16_t, 40> penCountPairs;
    int stationCount() const { return penCountPairs(2); }

    // --- Ground lines (g, j) ---
    Mat2<float, kMaxGroundLines, kMaxGroundPoints> groundDistance;
    Mat2<float, kMaxGroundLines, kMaxGroundPoints> groundHeight;

    // --- Plan lines: planItems(1..4, p) = items of FH1, FH2, diameter, wall ---
    Mat2<std::int16_t, 5, kMaxPlans> planItems;

    // --- Bands ---
    Mat2<float, 2, kMaxBands> bandGeometry;      // (1, b) width cm, (2, b) gap after cm
    Mat2<std::int16_t, 4, 25> bandStyle;         // (1) number pen, (2) size %, (3) caption pen, (4) caption size %

    // --- Decorations ---
    Mat2<float, 8, kMaxDecorations> decorations;  // (1) elements, (2) kind, (3) anchor, (4) pen, (5) size %, (6) height, (7) angle
    Mat3<float, kMaxDecorations, kMaxDecorationElements, 3> decorationPoints;
    Mat2<std::string, kMaxDecorations, kMaxDecorationElements> decorationTexts;

    // --- File identity ---
    std::string currentFileName;  // base name, no directory or extension
    float fileVersion = 0;        // 2.1, or 0 for the older layout
    std::string dataDirectory;    // prefix of data files, concatenated as it stands
    FileSetState loadedFiles;     // the set as it was on disk when loaded or last saved

    // --- Row allocation counters ---
    int textRowsUsed = 0;
    int numericRowsUsed = 0;

    // --- Band default tracking (never saved) ---
    float appliedBandWidth = 0;
    float appliedBandInterval = 0;

    // --- Editor view state per table 0..20 (never saved) ---
    Vec1<std::int16_t, kViewTables> viewItem;
    Vec1<std::int16_t, kViewTables> viewScrollX;
    Vec1<std::int16_t, kViewTables> viewCursorX;
    Vec1<std::int16_t, kViewTables> viewStation;
    Vec1<std::int16_t, kViewTables> viewScrollTop;
    Vec1<std::int16_t, kViewTables> viewCursorRow;

    // --- Drawing scratch (never saved) ---
    Vec1<float, 7> planDrawY;

    // Band caption text subscripts.
    static int bandCaptionIndex(int band, int line) { return 4 * band + 6 + line; }  // line 1..3 -> 4b+7..4b+9
    static int decorationFormatIndex(int decoration) { return 100 + decoration; }
};

// Counts as whole numbers, clamped to their capacities (the settings matrix
// holds floats; a corrupt or hand-edited value never becomes an index
// outside an array). clampCount is the rule they share: the whole part of a
// positive value, at most `high`, and 0 for anything else.
int clampCount(float v, int high);
int bandCountOf(const ProfileProject& p);
int itemCountOf(const ProfileProject& p);
int groundLineCountOf(const ProfileProject& p);
int planCountOf(const ProfileProject& p);
int decorationCountOf(const ProfileProject& p);
int stationCountOf(const ProfileProject& p);
int groundPointCountOf(const ProfileProject& p, int groundLine);

// Fresh state at start-up: every value 0 or empty, items 1 and 2 text (rows 1,
// 2), items 3..48 numeric (rows 1..46), view state at the start. The row
// counters match the rows handed out (2 and 46).
void resetForStartup(ProfileProject& p);

// Only the item kinds, storage rows and editor view state of the fresh state,
// leaving data arrays and settings alone (the start-up re-entry point).
void resetItemsAndViews(ProfileProject& p);

// Gives every item 1..itemCount its storage row in item order.
void assignRowsByKind(ProfileProject& p);

// Gives every item whose kind changed between text and numeric a fresh, empty
// row. When a kind needs a row and every row of that kind is taken (14 text,
// 48 numeric), a row no item 1..itemCount refers to is reused (emptied);
// when there is none the change is refused: the item keeps its old kind and
// the returned message (Shift-JIS) says so. Empty when all went through.
std::string reassignItemRows(ProfileProject& p);

// The display code of a format pattern: 10 x length + decimals.
float formatCodeFromPattern(std::string_view pattern);

// Format patterns from the codes and grid columns for items 1..n.
void computeItemLayout(ProfileProject& p, int n);

// Limits bandCount to 20 and carries the default width/interval into the bands.
void updateBandGeometry(ProfileProject& p);

// The fix-ups right after a file was read.
void normaliseAfterLoad(ProfileProject& p);

}  // namespace tavik
