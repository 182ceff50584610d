// A reader of JWC files for the tests, written from the file layout alone:
// it shares nothing with the writer, so the two can catch each other out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jwctest {

struct LineRecord {
    float x1, y1, x2, y2;
    int lineType, pen, pen2;
    bool tailZero;  // the three closing bytes are 0
};

// Arcs and circles share one 32-byte layout.
struct ArcRecord {
    float cx, cy, radius;
    int marker;  // i16, 10000
    int startHigh, start, endHigh, end;  // i16 pairs: 0 then whole degrees
    bool middleZero;  // the four (circle: twelve) bytes after the angles are 0
    int lineType, pen, pen2;
    bool tailZero;
};

struct TextRecord {
    float x1, y1, x2, y2;
    int stringOffset;  // low byte + 256 x high byte
    bool offsetTailZero;
    int textType;
    bool tailZero;
};

struct JwcContents {
    bool ok = false;
    std::string error;
    std::string line1, line2, line3, line4;  // text before the byte 0 of each header line
    bool headerPaddingOk = false;            // the fixed fill bytes of the header part
    long lines = 0, arcs = 0, texts = 0;
    int stringBytes = 0;                      // from header line 4 (hexadecimal)
    int table[4][11] = {};                    // rows 1..4 of the text-type table, types 0..10
    bool fixedBlocksOk = false;               // 1797..2388
    std::vector<LineRecord> lineRecords;
    std::vector<ArcRecord> arcRecords;
    std::vector<TextRecord> textRecords;
    std::vector<std::string> strings;  // in the order of the string area
    bool trailerOk = false;
};

JwcContents readJwc(const std::string& bytes);

// The string a text record points to.
std::string stringAt(const JwcContents& c, int offset);

}  // namespace jwctest
