// The HP-GL to JWC converter entry: checks the input, reports what it
// converts, sets up the text-type table from sorvak.ini (or the built-in
// settings) and writes the .jwc file beside the .hpl file.
#pragma once

#include <string>
#include <string_view>

#include "hpgl/jwc_writer.h"

namespace tavik {

struct Console;

// What a conversion did. On failure `message` is the line that was printed
// (Shift-JIS) and no .jwc file was created or changed.
struct JwcConversionResult {
    bool ok = false;
    std::string message;
    std::string hpglPath;  // the input as found on disk
    std::string jwcPath;   // the file written
};

// The character settings: from sorvak.ini in `homeDirectory` (found whatever
// its case; "" = the current directory) or the built-in table. Messages go to the
// console: where the settings came from, and a line naming the file and line
// when sorvak.ini cannot be read (the built-in table is then used).
JwcTextTypes loadCharacterSettings(Console& console, std::string_view homeDirectory);

// The character settings in the text of a sorvak.ini (named `shownPath` in
// the message when it cannot be read: the built-in table is then used).
JwcTextTypes characterSettingsFrom(Console& console, const std::string& shownPath, std::string_view text);

// Converts basePath + ".hpl" into basePath + ".jwc". basePath may carry
// directories and the ".hpl" extension; a name without it is taken as it
// stands when that name + ".hpl" exists, otherwise the extension of the
// file's own name is cut off (a "." in a directory name is left alone). `labelsSpanLines` on: a label continues over lines until "PU"
// (what the plot output writes); off: a label ends with its line.
// The .jwc file is written completely under a temporary name and renamed into
// place, so a failure never leaves a partial file. `shownBase`, when given,
// is the name the messages give the plot file (basePath being a copy of it
// that the user does not know).
JwcConversionResult convertHpglToJwc(Console& console, std::string_view basePath, float magnification,
                                     std::string_view homeDirectory, bool labelsSpanLines = true,
                                     std::string_view shownBase = {});

// The home directory for a converter run on its own: the directory in which
// WAKU.MEM is found along the search path ("" for the current directory and
// when it is nowhere).
std::string converterHomeDirectory();

}  // namespace tavik
