#include "editors/end_question.h"

#include "console/console.h"

namespace tavik {

void showEndQuestion(Console& c) {
    static const char* const kLines[8] = {
        "               EEEEEEEE      N       N     DDDDDD          ?????",
        "               E             N N     N     D      D       ?     ?",
        "               E             N  N    N     D       D     ?       ?",
        "               EEEEEE        N   N   N     D       D          ? ?",
        "               E             N    N  N     D       D         ?",
        "               E             N     N N     D      D          ?",
        "               EEEEEEEE      N       N     DDDDDD",
        "                                                             ?",
    };
    setColour(c, kMagenta);
    clearScreen(c);
    moveCursor(c, 7, 1);
    for (int i = 0; i < 7; ++i) printLine(c, kLines[i]);
    // The last line has no line end of its own; the two line ends after it
    // leave one empty row above the prompt.
    printText(c, kLines[7]);
    printLine(c);
    printLine(c);
    printText(c, "                         RET : end         ESC : cancel");
}

}  // namespace tavik
