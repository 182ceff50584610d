#include "project/profile_project.h"

#include <algorithm>
#include <stdexcept>
#include <cmath>

#include "platform/sjis.h"

namespace tavik {

void throwIndexOutside(int i, int n) {
    throw std::out_of_range("index " + std::to_string(i) + " outside 0.." + std::to_string(n));
}

void throwIndexOutside(int r, int c, int rows, int columns) {
    throw std::out_of_range("index (" + std::to_string(r) + ", " + std::to_string(c) + ") outside (0.." +
                            std::to_string(rows) + ", 0.." + std::to_string(columns) + ")");
}

void throwIndexOutside(int a, int b, int c) {
    throw std::out_of_range("index (" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) +
                            ") outside capacity");
}
int clampCount(float v, int high) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= static_cast<float>(high)) return high;
    return static_cast<int>(v);
}

namespace {

int widthOf(float code) { return static_cast<int>(std::floor(code / 10)); }
int decimalsOf(float code) { return static_cast<int>(std::floor(code)) - 10 * widthOf(code); }

}  // namespace

int bandCountOf(const ProfileProject& p) { return clampCount(p.bandCount(), kMaxBands); }
int itemCountOf(const ProfileProject& p) { return clampCount(p.itemCount(), kMaxItems); }
int groundLineCountOf(const ProfileProject& p) { return clampCount(p.groundLineCount(), kMaxGroundLines); }
int planCountOf(const ProfileProject& p) { return clampCount(p.planCount(), kMaxPlans); }
int decorationCountOf(const ProfileProject& p) { return clampCount(p.decorationCount(), kMaxDecorations); }
int stationCountOf(const ProfileProject& p) { return std::clamp<int>(p.penCountPairs(2), 0, kMaxStations); }
int groundPointCountOf(const ProfileProject& p, int g) {
    if (g < 1 || g > kMaxGroundLines) return 0;
    return std::clamp<int>(p.penCountPairs(2 * g + 2), 0, kMaxGroundPoints);
}

void resetItemsAndViews(ProfileProject& p) {
    for (int i = 0; i <= kItemSlots; ++i) {
        p.itemKind(i) = 0;
        p.itemRow(i) = 0;
    }
    p.itemKind(1) = 0;
    p.itemKind(2) = 0;
    p.itemRow(1) = 1;
    p.itemRow(2) = 2;
    for (int i = 3; i <= kMaxItems; ++i) {
        p.itemKind(i) = 1;
        p.itemRow(i) = static_cast<std::int16_t>(i - 2);
    }
    for (int i = 0; i <= kItemSlots; ++i) p.itemKindBefore(i) = p.itemKind(i);
    p.textRowsUsed = 2;
    p.numericRowsUsed = kMaxItems - 2;
    for (int t = 0; t <= kViewTables; ++t) {
        p.viewItem(t) = 1;
        p.viewScrollX(t) = 0;
        p.viewCursorX(t) = 0;
        p.viewStation(t) = 1;
        p.viewScrollTop(t) = 0;
        p.viewCursorRow(t) = 0;
    }
}

void resetForStartup(ProfileProject& p) {
    ProfileProject fresh;
    p = std::move(fresh);
    resetItemsAndViews(p);
    p.currentFileName.clear();
    p.fileVersion = 0;
}

void assignRowsByKind(ProfileProject& p) {
    p.textRowsUsed = 0;
    p.numericRowsUsed = 0;
    p.itemKind(1) = 0;
    int n = itemCountOf(p);
    for (int i = 1; i <= n; ++i) {
        if (p.itemKind(i) == 0) {
            p.itemRow(i) = static_cast<std::int16_t>(++p.textRowsUsed);
        } else {
            p.itemRow(i) = static_cast<std::int16_t>(++p.numericRowsUsed);
        }
        p.itemKindBefore(i) = p.itemKind(i);
    }
}

std::string reassignItemRows(ProfileProject& p) {
    int n = itemCountOf(p);
    bool refused = false;
    // A row is taken when an item refers to it with its present or its
    // earlier kind in that class.
    auto rowTaken = [&](bool text, int row, int except) {
        for (int j = 1; j <= n; ++j) {
            if (j == except || p.itemRow(j) != row) continue;
            bool nowText = p.itemKind(j) == 0, beforeText = p.itemKindBefore(j) == 0;
            if (nowText == text || beforeText == text) return true;
        }
        return false;
    };
    for (int i = 1; i <= n; ++i) {
        std::int16_t now = p.itemKind(i), before = p.itemKindBefore(i);
        if (now == before || (now != 0 && before != 0)) continue;
        bool text = now == 0;
        int capacity = text ? kMaxTextRows : kMaxNumericRows;
        int& counter = text ? p.textRowsUsed : p.numericRowsUsed;
        int row = 0;
        if (counter < capacity) {
            row = ++counter;
        } else {
            for (int r = 1; r <= capacity && row == 0; ++r)
                if (!rowTaken(text, r, i)) row = r;
        }
        if (row == 0) {
            p.itemKind(i) = before;  // no storage row left: the change does not happen
            refused = true;
            continue;
        }
        for (int s = 0; s <= kMaxStations; ++s) {
            if (text) {
                p.textValues(row, s).clear();
            } else {
                p.numericValues(row, s) = 0;
            }
        }
        p.itemRow(i) = static_cast<std::int16_t>(row);
    }
    for (int i = 1; i <= n; ++i) p.itemKindBefore(i) = p.itemKind(i);
    if (!refused) return "";
    return sjis(u8"データの記憶行が足りないため、種類の変更を取り消しました");
}

float formatCodeFromPattern(std::string_view pattern) {
    float length = static_cast<float>(pattern.size());
    std::size_t dot = pattern.find('.');
    if (dot == std::string_view::npos) return 10 * length;
    return 10 * length + (length - static_cast<float>(dot + 1));
}

void computeItemLayout(ProfileProject& p, int n) {
    n = std::clamp(n, 0, kMaxItems);
    for (int i = 1; i <= n; ++i) {
        if (p.itemFormatCode(i) == 0) p.itemFormatCode(i) = 40;
        float code = p.itemFormatCode(i);
        int w = std::max(widthOf(code), 1);
        int d = std::max(decimalsOf(code), 0);
        std::string pattern;
        if (p.itemKind(i) == 0) {
            pattern = "&" + std::string(static_cast<std::size_t>(std::max(w - 2, 0)), ' ') + "&";
        } else if (d == 0) {
            pattern = std::string(static_cast<std::size_t>(w), '#');
        } else {
            // At least one place before the point, or the pattern would not
            // start a numeric field.
            int before = std::max(w - d - 1, 1);
            pattern = std::string(static_cast<std::size_t>(before), '#') + "." + std::string(static_cast<std::size_t>(d), '#');
        }
        p.itemFormat(i) = pattern;
    }
    p.itemScreenColumn(1) = 5;
    for (int i = 1; i <= n; ++i) {
        int w = std::max(widthOf(p.itemFormatCode(i)), 1);
        int column = p.itemScreenColumn(i);
        int next = column + 1 + w;
        if (next / 80 != column / 80) {
            column = next / 80 * 80 + 5;
            p.itemScreenColumn(i) = static_cast<std::int16_t>(column);
            next = column + 1 + w;
        }
        p.itemScreenColumn(i + 1) = static_cast<std::int16_t>(std::min(next, 32767));
    }
}

void updateBandGeometry(ProfileProject& p) {
    if (p.bandCount() > kMaxBands) p.bandCount() = kMaxBands;
    int bands = bandCountOf(p);
    for (int b = 1; b <= bands; ++b) {
        for (int k = 1; k <= 2; ++k) {
            float value = k == 1 ? p.bandWidth() : p.bandInterval();
            float applied = k == 1 ? p.appliedBandWidth : p.appliedBandInterval;
            float& g = p.bandGeometry(k, b);
            if (g == 0) g = value;
            if (applied != value) {
                if (g == applied) g = value;
                if (applied == 0) g = value;
            }
        }
    }
    p.appliedBandWidth = p.bandWidth();
    p.appliedBandInterval = p.bandInterval();
}

void normaliseAfterLoad(ProfileProject& p) {
    computeItemLayout(p, itemCountOf(p));
    if (p.itemCount() < 5) {
        // Items brought into use here keep their fresh rows unless an item
        // read from the file already holds that row.
        int loaded = itemCountOf(p);
        p.itemCount() = 5;
        for (int i = loaded + 1; i <= 5; ++i) {
            bool text = p.itemKind(i) == 0;
            bool clash = false;
            for (int j = 1; j < i; ++j)
                if ((p.itemKind(j) == 0) == text && p.itemRow(j) == p.itemRow(i)) clash = true;
            if (clash) {
                int& counter = text ? p.textRowsUsed : p.numericRowsUsed;
                p.itemRow(i) = static_cast<std::int16_t>(++counter);
            } else {
                int& counter = text ? p.textRowsUsed : p.numericRowsUsed;
                counter = std::max(counter, static_cast<int>(p.itemRow(i)));
            }
            p.itemKindBefore(i) = p.itemKind(i);
        }
        computeItemLayout(p, 5);
    }
    if (p.groundLineCount() < 0) p.groundLineCount() = 0;
    if (p.fileVersion != 0) {
        p.appliedBandWidth = p.bandWidth();
        p.appliedBandInterval = p.bandInterval();
    } else {
        p.appliedBandWidth = 0;
        p.appliedBandInterval = 0;
    }
    updateBandGeometry(p);
    if (p.fileVersion == 0) {
        int bands = bandCountOf(p);
        if (bands >= 1) p.bandGeometry(2, bands) = p.bandInterval() + p.settings(3, 4);
        p.decorationCount() = 0;
    }
}

}  // namespace tavik
