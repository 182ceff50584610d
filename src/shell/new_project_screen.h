// A new project from a template: the screen that asks its name and template
// (from the load dialog and the main menu), and tavik --new NAME [TEMPLATE].
#pragma once

#include <string>
#include <string_view>

#include "plot/work_settings.h"

namespace tavik {

struct Console;

// Asks the new project's name and its template and makes it in the data
// directory. True with `name` set when the project was made; false when the
// user gave up (ESC), nothing written. A name that exists is refused on the
// screen and asked again.
bool newProjectScreen(Console& console, const WorkSettings& work, std::string& name);

// tavik --new NAME [TEMPLATE]: NAME (Shift-JIS, a directory part allowed) is
// made from TEMPLATE (the sewer template when empty). Status 0 when made, 1
// with one line when NAME exists or TEMPLATE is not found.
int newProjectCommand(std::string_view name, std::string_view templateName);

}  // namespace tavik
