// The bytes of a new home directory's files (share/tavik/home), written out
// by hand for the tests that check what a first run or tavik --init made.
#pragma once

#include <string>

namespace tavik::test {

// waku.mem: an A1 sheet (841 x 594 mm at 40 plotter units per mm),
// P1 = (0, 0), P2 = (33640, 23760), each of the first three numbers in the
// general form padded to a 14-byte zone, CR LF.
inline const std::string kDefaultWaku = std::string(" 0") + std::string(12, ' ') + " 0" + std::string(12, ' ') +
                                        " 33640" + std::string(8, ' ') + " 23760\r\n";
// work.mem: the data directory empty (the current directory), the work file,
// the first USB serial port, the preview colours of pens 1..9.
inline const std::string kDefaultWork =
    "\r\ntemp_fil.tmp\r\n/dev/ttyUSB0\r\nPEN1:7\r\nPEN2:2\r\nPEN3:4\r\nPEN4:1\r\nPEN5:6\r\nPEN6:5\r\nPEN7:3\r\n"
    "PEN8:10\r\nPEN9:12\r\n";
// sorvak.ini: two free lines, then the converter's built-in table row by row
// (colours, first sizes, second sizes, spacings of text types 1..10).
inline const std::string kDefaultSorvak =
    "sorvak.ini: the text types 1..10 of the JWC converter (the built-in table)\r\n"
    "rows: colour, first size mm, second size mm, spacing mm\r\n"
    "1,1,1,1,1,1,2,2,3,3\r\n"
    "2,2.5,3,4,5,7,10,20,30,50\r\n"
    "2,2.5,3,4,5,7,10,20,30,50\r\n"
    "0,0,0,0,0.5,0.5,1,2,3,4\r\n";

}  // namespace tavik::test
