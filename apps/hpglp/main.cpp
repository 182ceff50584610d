// hpglp: prints the HP-GL file of a plot, as a PDF page of the drawing's
// frame, on the default CUPS printer, or writes it into a PDF, SVG or PNG file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/command_args.h"
#include "hpgl/cairo_drawing.h"
#include "hpgl/page_printer.h"
#include "hpgl/pdf_page_writer.h"
#include "hpgl/plot_entities.h"
#include "hpgl/png_page_writer.h"
#include "hpgl/svg_page_writer.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: hpglp [-printer=N] [-o FILE.pdf|FILE.svg|FILE.png [--dpi N]] FILE[.hpl]\n"
                 "\n"
                 "Renders the HP-GL plot FILE.hpl as a vector PDF of the size of its frame\n"
                 "(grown to hold a drawing that goes beyond it): pens as line widths and\n"
                 "colours, labels as text in a Japanese font (IPA Gothic or Noto Sans CJK JP,\n"
                 "found through fontconfig).\n"
                 "\n"
                 "  -printer=1   send it to the default CUPS printer (`lpstat -d`) with `lp`,\n"
                 "               on paper of the page's size (`-o media=`); without a default\n"
                 "               printer FILE.pdf is written beside the input instead, and a\n"
                 "               line says so\n"
                 "  -printer=0   no printer: write the PDF (the default)\n"
                 "  -o FILE      write the page there (also when it is printed); the extension\n"
                 "               decides: .svg an SVG drawing, .png an image, anything else PDF\n"
                 "  --dpi N      pixels per inch of a PNG (default 300; 10..2400)\n"
                 "  --help       this text\n"
                 "\n"
                 "Exit status 0 when the drawing was printed or its PDF written, 1 when not,\n"
                 "2 for bad arguments. A file is replaced only by a complete file.\n");
}

int badArguments(const char* what, const char* arg) {
    return tavik::badArgumentsExit("hpglp", printUsage, what, arg);
}

int failure(const std::string& line) { return tavik::failureExit("hpglp", line); }

void say(const std::string& line) {
    std::fprintf(stdout, "hpglp: %s\n", tavik::shownOnTerminal(line).c_str());
    std::fflush(stdout);
}

// The PDF in a temporary file for lp, removed again when it is spooled.
struct TemporaryFile {
    std::string path;
    int fd = -1;
    bool failed = false;
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

bool openTemporary(TemporaryFile& t, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hpglp-XXXXXX.pdf";
    t.fd = ::mkstemps(pattern.data(), 4);
    if (t.fd < 0) {
        error = "cannot create a temporary file in " + std::string(dir && *dir ? dir : "/tmp");
        return false;
    }
    t.path = pattern;
    return true;
}

bool writeTemporary(TemporaryFile& t, std::string_view bytes) {
    while (!t.failed && !bytes.empty()) {
        ssize_t n = ::write(t.fd, bytes.data(), bytes.size());
        if (n <= 0) t.failed = true;
        else bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return !t.failed;
}

bool closeTemporary(TemporaryFile& t, std::string& error) {
    bool ok = !t.failed && ::close(t.fd) == 0;
    t.fd = -1;
    if (!ok) error = "cannot write the temporary file " + t.path;
    return ok;
}

// The page in the format asked for, written to `out` as it is drawn.
tavik::PageResult writePage(tavik::PageFormat format, const tavik::HpglPlot& drawing, const std::string& title,
                            double dpi, const tavik::PageSink& out, tavik::HpglProgram& program) {
    switch (format) {
        case tavik::PageFormat::Svg: return tavik::writeSvgPage(drawing, out, &program);
        case tavik::PageFormat::Png: return tavik::writePngPage(drawing, dpi, out, &program);
        case tavik::PageFormat::Pdf: break;
    }
    return tavik::writePdfPage(drawing, title, out, &program);
}

// Copies the spooled page to `path` (replaced only by a complete file).
bool keepCopy(const std::string& from, const std::string& path, std::string& error) {
    std::string bytes;
    if (!tavik::readWholeFile(from, bytes, error)) return false;
    return tavik::replaceRebuiltFile(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    const char* outArg = nullptr;
    int printer = 0;
    double dpi = 300;
    bool dpiGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (a.starts_with("-printer=") || a.starts_with("--printer=")) {
            std::string_view n = a.substr(a.find('=') + 1);
            if (n == "0") printer = 0;
            else if (n == "1") printer = 1;
            else return badArguments("the printer must be 0 (none) or 1 (the default printer): ", argv[i]);
        } else if (a == "--dpi" || a.starts_with("--dpi=")) {
            const char* v = nullptr;
            if (a == "--dpi") {
                if (i + 1 >= argc) return badArguments("missing number after ", argv[i]);
                v = argv[++i];
            } else {
                v = argv[i] + 6;
            }
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (!*v || *end || n < 10 || n > 2400) return badArguments("the dpi must be a whole number 10..2400: ", v);
            dpi = static_cast<double>(n);
            dpiGiven = true;
        } else if (a == "-o") {
            if (i + 1 >= argc) return badArguments("missing file name after ", argv[i]);
            outArg = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return badArguments("unknown option ", argv[i]);
        } else if (file) {
            return badArguments("more than one file: ", argv[i]);
        } else {
            file = argv[i];
        }
    }
    if (!file) return badArguments("no file given", "");
    std::string path, outPath;
    if (!tavik::argumentToInternal(file, path))
        return badArguments("the file name has characters Shift-JIS cannot hold: ", file);
    if (outArg && !tavik::argumentToInternal(outArg, outPath))
        return badArguments("the file name has characters Shift-JIS cannot hold: ", outArg);

    const tavik::PageFormat format = outArg ? tavik::pageFormatOf(outPath) : tavik::PageFormat::Pdf;
    if (dpiGiven && format != tavik::PageFormat::Png)
        return badArguments("--dpi is for a PNG file (-o FILE.png), not for ", outArg ? outArg : "the PDF");
    if (printer == 1 && format != tavik::PageFormat::Pdf)
        return badArguments("the printer takes the PDF: -printer=1 cannot go with ", outArg);

    std::string input = tavik::findPlotFile(path);
    if (input.empty()) return failure(path + ": no such plot file");

    // The plot is read once; the page is drawn from it.
    tavik::HpglProgram program;
    std::string error;
    if (!tavik::readHpglFile(input, true, program, error)) return failure(error);
    const tavik::HpglPlot drawing = tavik::measureHpglPlot(program);
    std::string title = tavik::shownOnTerminal(tavik::namePart(input));
    const std::string grown = tavik::pageOf(drawing).grownBeyondFrame ? " (the page is larger than the frame: the drawing goes beyond it)" : "";
    std::string pdfPath = tavik::pathForWriting(outArg ? outPath : tavik::withExtension(input, ".pdf"));
    const std::string printerName = printer == 1 ? tavik::defaultPrinter() : std::string();

    auto finishPage = [&](const tavik::PageResult& page) {
        tavik::releaseRendererResources();
        if (page.ok && drawing.labels > 0 && !page.fontHasKanji)
            std::fprintf(stderr, "hpglp: no Japanese font found through fontconfig: Kanji labels may not show\n");
        if (page.ok && !page.strokesByCairoBecause.empty())
            std::fprintf(stderr, "hpglp: %s\n", tavik::shownOnTerminal(page.strokesByCairoBecause).c_str());
    };

    if (!printerName.empty()) {
        TemporaryFile spool;
        if (!openTemporary(spool, error)) return failure(error);
        tavik::PageResult page = writePage(format, drawing, title, dpi,
                                           [&](std::string_view b) { return writeTemporary(spool, b); }, program);
        finishPage(page);
        if (!page.ok) return failure(input + ": " + (spool.failed ? "cannot write the temporary file " + spool.path : page.error));
        if (!closeTemporary(spool, error)) return failure(error);
        const tavik::PlotPage sheet = tavik::pageOf(drawing);
        const tavik::PaperSize paper =
            tavik::paperFor(sheet.widthPoints() / 72 * 25.4, sheet.heightPoints() / 72 * 25.4);
        tavik::PrintNotes notes;
        if (!tavik::sendToPrinter(printerName, title, spool.path, paper, notes, error)) {
            // The page is not lost: it is kept as a PDF file.
            std::string keptError;
            if (keepCopy(spool.path, pdfPath, keptError)) return failure(error + "; wrote " + pdfPath + " instead");
            return failure(error);
        }
        if (notes.paperMissing)
            say("the printer " + printerName + " has no " + paper.shown + " paper: it prints the page on a paper it has");
        // A stopped queue keeps the job until the printer is started again.
        const std::string sent = notes.stopped ? "sent " + input + " to the printer " + printerName +
                                                     ", which is stopped: the job waits in its queue until the "
                                                     "printer is started again (cupsenable " + printerName + ")"
                                               : "sent " + input + " to the printer " + printerName;
        if (outArg) {
            if (!keepCopy(spool.path, pdfPath, error)) return failure(error);
            say(sent + " and wrote " + pdfPath + grown);
        } else {
            say(sent + grown);
        }
        return 0;
    }
    tavik::OutputFile output;
    if (!tavik::openOutputFile(pdfPath, output, error)) return failure(error);
    tavik::PageResult page = writePage(format, drawing, title, dpi,
                                       [&](std::string_view b) { return tavik::writeOutputFile(output, b); }, program);
    finishPage(page);
    if (!page.ok) {
        std::string why = output.failed ? output.error : page.error;
        tavik::abandonOutputFile(output);
        return failure(output.failed ? why : input + ": " + why);
    }
    if (!tavik::commitOutputFile(output, error)) return failure(error);
    say(std::string(printer == 1 ? "no default printer: " : "") + "wrote " + pdfPath + grown);
    return 0;
}
