// What a station record is, from the text of item 1, as the drawing reads
// it: a structure record (a manhole or box drawn at the station before it,
// with its own base height) or a station of the line; a station of the line
// with a marker ("P", "p", "s", "S") is left out of the profile line.
#pragma once

#include <string_view>

namespace tavik {

inline bool isStructureRecord(std::string_view code) {
    for (std::string_view k : {"INR", "INL", "INO", "KAN", "BOX"})
        if (code.find(k) != std::string_view::npos) return true;
    return false;
}

// A station whose height (item 5) the profile line joins.
inline bool isProfileStation(std::string_view code) {
    return !isStructureRecord(code) && code.find_first_of("PpsS") == std::string_view::npos;
}

}  // namespace tavik
