// The help page: what the screen in use and the field under the cursor mean,
// opened with the help key (Ctrl-G) wherever a screen waits for a key, and
// left with Esc to the screen exactly as it was.
//
// The texts are files of their own, one per screen, in UTF-8, so that they
// can be corrected without touching the program:
//
//   # a comment line
//   [title]       the screen's name, one line
//   [screen]      what the screen is for (shown when no field has a text)
//   [keys]        the keys of the screen, shown under every page
//   [FIELD]       one section per field (names chosen by the screen)
//
// A section runs to the next line that starts with "[". Lines longer than
// the screen are wrapped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct Console;

// The key string of the help key (Ctrl-G on a terminal).
const std::string& helpKey();

// Says which page the help key opens from now on: the file `screen`.txt,
// section `field` (empty: the screen's own section).
void setHelpTopic(Console& console, std::string_view screen, std::string_view field = {});

// The sections of one help file (UTF-8 text), by name; the text of each
// without its trailing blank lines.
struct HelpFile {
    std::vector<std::pair<std::string, std::string>> sections;
    const std::string* section(std::string_view name) const;
};
HelpFile parseHelpFile(std::string_view utf8Text);

// The page for a topic as Shift-JIS lines of at most 80 columns: the title,
// the field's text (or the screen's), then the screen's keys. A missing file
// or section is said on the page.
std::vector<std::string> helpPageLines(std::string_view directory, std::string_view screen, std::string_view field);

// The same, and on a terminal the help key named on the bottom row (the
// cursor and colours kept), for a screen that has no function-key line.
void setHelpTopicWithHint(Console& console, std::string_view screen, std::string_view field = {});

// waitKey with the hint of setHelpTopicWithHint shown only while it waits:
// for a screen whose text runs on after the key (the plotting menu), so that
// the hint is not carried up with it.
std::string waitKeyWithHelpHint(Console& console, std::string_view screen);

// Shows the page of the console's topic over the screen until Esc (or the
// help key again), with ↑ ↓ and the roll keys for a page longer than the
// screen, then puts back the screen, cursor and colours as they were.
void showHelpPage(Console& console);

}  // namespace tavik
