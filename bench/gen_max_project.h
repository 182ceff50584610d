// The maximum-capacity project: 332 stations x 48 items, 14 ground lines x
// 700 points, 20 bands, 6 plan lines, 20 decorations x 50 elements. Every
// benchmark that needs the largest project builds it here:
//
//   tavik::ProfileProject p = tavik::makeMaxProject();        // in memory
//   tavik::writeMaxProject("dir/", "MAXPROJ", message);       // as a file set
//
// The values are deterministic and plausible for the drawing: a falling
// sewer line with manholes of every kind, ground lines around it, plan lines
// below it and decorations along it.
#pragma once

#include <cmath>
#include <string>

#include "console/format_patterns.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace tavik {

inline constexpr int kMaxProjectTextItems[] = {1, 2, 41, 42, 43, 44};

// A whole number as text ("12").
inline std::string maxProjectNumber(int n) {
    std::string s = generalNumber(static_cast<double>(n));
    return s[0] == ' ' ? s.substr(1) : s;
}

inline bool isMaxProjectTextItem(int item) {
    for (int t : kMaxProjectTextItems)
        if (t == item) return true;
    return false;
}

// `stations` (1..kMaxStations) makes the same project with fewer stations:
// 140 of them give the largest plot whose labels still fit the JWC string
// area (65535 bytes).
inline ProfileProject makeMaxProject(int stations = kMaxStations) {
    ProfileProject p;
    resetForStartup(p);
    const int items = kMaxItems;
    const float stationPitch = 10;  // metres between stations
    const float length = stationPitch * (stations - 1);

    const float settings[10][3] = {
        {kMaxBands, kMaxItems, kMaxGroundLines},
        {kMaxPlans, 1, 2},
        {100, 1000, 0},
        {1.2f, 0.2f, kMaxDecorations},
        {4, 3, 2},
        {length / 1000 * 100 + 6, 12, 0},
        {0.5f, 2, 2},
        {5, 3, 0},
        {3, 9, 12},
        {10, 0.6f, 0.3f},
    };
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 3; ++c) p.settings(c, r) = settings[r - 1][c - 1];

    // Items: six text items, the rest numeric; the FH1 item of each plan
    // carries the plan's pen code as its kind.
    for (int i = 1; i <= items; ++i) {
        bool text = isMaxProjectTextItem(i);
        p.itemKind(i) = text ? 0 : 1;
        p.itemFormatCode(i) = text ? 80 : 93;
        int band = i <= 40 ? (i - 1) % kMaxBands + 1 : 0;
        p.itemPlacement(2 * i - 1) = static_cast<std::int16_t>(i == 2 ? 0 : band);
        p.itemPlacement(2 * i) = 2;
    }
    for (int q = 1; q <= kMaxPlans; ++q) {
        int first = 11 + 4 * (q - 1);
        for (int k = 1; k <= 4; ++k) p.planItems(k, q) = static_cast<std::int16_t>(first + k - 1);
        p.itemKind(first) = static_cast<std::int16_t>(q == 1 ? 3 : 10 * (q % 3) + q);
    }
    assignRowsByKind(p);
    computeItemLayout(p, items);

    // Station table: named stations every 10 m; every fourth one a manhole
    // followed by its structure record (the record takes the place of the
    // next station name in the list, at the same distance).
    const char* const structures[] = {"BOX", "INR", "INO", "KAN", "INL"};
    p.penCountPairs(1) = 1;
    p.penCountPairs(2) = static_cast<std::int16_t>(stations);
    float distance = 0;
    for (int s = 1; s <= stations; ++s) {
        bool structure = s > 1 && s % 4 == 1;
        if (!structure && s > 1) distance += stationPitch;
        float ground = 40 - distance * 0.004f + 0.3f * std::sin(distance / 50);
        float invert = 38 - distance * 0.005f;
        for (int i = 1; i <= items; ++i) {
            int row = p.itemRow(i);
            if (p.itemKind(i) == 0) {
                std::string text;
                if (i == 1)
                    text = structure ? structures[(s / 4) % 5] : "No." + maxProjectNumber(s);
                else if (i == 2)
                    text = sjis(u8"管") + maxProjectNumber(s);
                else
                    text = "R" + maxProjectNumber(i) + "-" + maxProjectNumber(s);
                p.textValues(row, s) = text;
                continue;
            }
            float v;
            switch (i) {
            case 3: v = static_cast<float>(s / 4 + 1); break;                  // manhole number
            case 4: v = distance; break;                                      // cumulative distance
            case 5: v = structure ? invert - 0.15f : ground; break;           // height / base
            case 6: v = structure ? ground - invert + 0.15f : 0; break;       // structure height
            case 7: v = structure ? 0.9f : 0; break;                          // structure width
            case 8: v = structure ? 2 : 0; break;                             // structure pen
            case 9: v = ground - invert; break;                               // manhole depth
            case 10: v = s == 1 ? 0 : stationPitch; break;                    // section distance
            default:
                if (i >= 11 && i <= 34) {
                    int q = (i - 11) / 4 + 1, k = (i - 11) % 4;
                    float planInvert = invert - 0.6f * static_cast<float>(q - 1);
                    v = k == 0 ? planInvert : k == 1 ? planInvert - 0.02f : k == 2 ? 0.25f + 0.05f * static_cast<float>(q - 1) : 0.03f;
                } else {
                    v = static_cast<float>((s * 7 + i * 13) % 1000) / 8;
                }
            }
            p.numericValues(row, s) = v;
        }
    }

    // Ground lines around the profile.
    for (int g = 1; g <= kMaxGroundLines; ++g) {
        p.penCountPairs(2 * g + 1) = static_cast<std::int16_t>((g % 2 ? 10 : -10) * (g % 4) + g % 9 + 1);
        p.penCountPairs(2 * g + 2) = kMaxGroundPoints;
        for (int j = 1; j <= kMaxGroundPoints; ++j) {
            float d = length * static_cast<float>(j - 1) / (kMaxGroundPoints - 1);
            p.groundDistance(g, j) = d;
            p.groundHeight(g, j) = 41 - d * 0.004f - 0.5f * static_cast<float>(g) + 0.2f * std::cos(d / 30 + static_cast<float>(g));
        }
    }

    // Bands with three-line captions.
    for (int b = 1; b <= kMaxBands; ++b) {
        p.bandGeometry(1, b) = 1.2f;
        p.bandGeometry(2, b) = 0.2f;
        p.bandStyle(1, b) = 2;
        p.bandStyle(2, b) = 100;
        p.bandStyle(3, b) = 1;
        p.bandStyle(4, b) = 100;
        p.textValues(0, ProfileProject::bandCaptionIndex(b, 1)) = sjis(u8"帯") + maxProjectNumber(b);
        p.textValues(0, ProfileProject::bandCaptionIndex(b, 2)) = sjis(u8"（項目）");
        p.textValues(0, ProfileProject::bandCaptionIndex(b, 3)) = "(m)";
    }
    p.appliedBandWidth = p.bandWidth();
    p.appliedBandInterval = p.bandInterval();

    // Decorations: fixed texts, numeric and text series along the line.
    for (int s = 1; s <= kMaxDecorations; ++s) {
        int kind = s % 3;
        p.decorations(1, s) = kMaxDecorationElements;
        p.decorations(2, s) = static_cast<float>(kind);
        p.decorations(3, s) = static_cast<float>(s % 9 + 1);
        p.decorations(4, s) = static_cast<float>(s % 6 + 1);
        p.decorations(5, s) = 80;
        p.decorations(6, s) = 14 + 0.5f * static_cast<float>(s);
        p.decorations(7, s) = kind == 2 ? 90 : 0;
        p.textValues(0, ProfileProject::decorationFormatIndex(s)) =
            kind == 0 ? sjis(u8"化粧文字") + maxProjectNumber(s) : kind == 1 ? "Q=###.###" : "&          &";
        for (int j = 1; j <= kMaxDecorationElements; ++j) {
            p.decorationPoints(s, j, 1) = 0.125f * static_cast<float>(j + s);
            p.decorationPoints(s, j, 2) = length * static_cast<float>(j) / (kMaxDecorationElements + 1);
            p.decorationPoints(s, j, 3) = 1.5f;
            p.decorationTexts(s, j) = sjis(u8"横断") + maxProjectNumber(s) + "-" + maxProjectNumber(j);
        }
    }
    p.fileVersion = 2.1f;
    return p;
}

// Writes the maximum project (or the one of `stations` stations) as NAME.* into `directory` (a prefix such as
// "dir/", concatenated as it stands). False with a message on failure.
inline bool writeMaxProject(const std::string& directory, const std::string& name, std::string& message,
                            int stations = kMaxStations) {
    ProfileProject p = makeMaxProject(stations);
    p.dataDirectory = directory;
    p.currentFileName = name;
    return saveProject(p, message);
}

}  // namespace tavik
