// The END question screen shown when the user leaves the data editors. It only
// draws; the caller reads the answer ("y", "Y", Return or the alternative
// select code mean yes).
#pragma once

namespace tavik {

struct Console;

void showEndQuestion(Console& console);

}  // namespace tavik
