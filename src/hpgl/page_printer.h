// The CUPS printer: the default destination as `lpstat -d` names it, and a
// file sent to it with `lp` on paper of the page's own size. Every command
// is run with an argument vector, never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The name in the output of `lpstat -d` ("system default destination: NAME");
// "" when it names none.
std::string defaultDestinationIn(std::string_view lpstatOutput);

// The default destination, or "" when there is none: no default set, no
// CUPS server, or no lpstat.
std::string defaultPrinter();

// The paper a page of `widthMm` x `heightMm` asks for: a standard sheet (ISO
// A0 to A4, JIS B1 to B4) it matches within a millimetre, either way round,
// else a custom size in whole millimetres.
struct PaperSize {
    std::string media;  // for `lp -o media=`: "iso_a1_594x841mm", "Custom.250x180mm"
    std::string shown;  // for messages: "A1 (594 x 841 mm)", "250 x 180 mm"
    std::vector<std::string> ppdNames;  // the names a printer's PPD may give it
};
PaperSize paperFor(double widthMm, double heightMm);

// Whether the sizes of `lpoptions -p P -l` (its "PageSize" line) hold the
// paper: true also when the list is not there (nothing is known).
bool paperListed(std::string_view lpoptionsOutput, const PaperSize& paper);

// Whether `lpstat -p P` says the printer is stopped (disabled): its jobs
// wait in the queue.
bool printerStoppedIn(std::string_view lpstatOutput, std::string_view printer);

// What sending a job found out besides.
struct PrintNotes {
    bool paperMissing = false;  // the printer lists sizes, not this one
    bool stopped = false;
};

// Sends `file` to `printer` with `lp -d PRINTER -t TITLE -o media=PAPER
// FILE`, having asked the printer for its paper sizes and state. On failure
// returns false and a one-line reason.
bool sendToPrinter(const std::string& printer, const std::string& title, const std::string& file,
                   const PaperSize& paper, PrintNotes& notes, std::string& error);

}  // namespace tavik
