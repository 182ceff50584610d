// hpglp: prints the HP-GL file of a plot, as a PDF page of the drawing's
// frame, on the default CUPS printer, or writes it into a PDF, SVG or PNG file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/command_args.h"
#include "hpgl/plot_entities.h"
#include "renderer.h"
#include "platform/files.h"
#include "printer.h"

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
                 "  -printer=1   send it to the default CUPS printer (`lpstat -d`) with `lp`;\n"
                 "               without a default printer FILE.pdf is written beside the\n"
                 "               input instead, and a line says so\n"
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
    ~TemporaryFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

bool writeTemporary(const std::string& bytes, TemporaryFile& t, std::string& error) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hpglp-XXXXXX.pdf";
    int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        error = "cannot create a temporary file in " + std::string(dir && *dir ? dir : "/tmp");
        return false;
    }
    t.path = pattern;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            error = "cannot write the temporary file " + t.path;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        error = "cannot write the temporary file " + t.path;
        return false;
    }
    return true;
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
    tavik::PdfResult pdf = tavik::renderPage(drawing, title, format, dpi, &program);
    tavik::releaseRendererResources();
    if (!pdf.ok) return failure(input + ": " + pdf.error);
    if (drawing.labels > 0 && !pdf.fontHasKanji)
        std::fprintf(stderr, "hpglp: no Japanese font found through fontconfig: Kanji labels may not show\n");

    // A drawing larger than its frame is not cut off: the page grows.
    const std::string grown = tavik::pageOf(drawing).grownBeyondFrame ? " (the page is larger than the frame: the drawing goes beyond it)" : "";
    std::string pdfPath = tavik::pathForWriting(outArg ? outPath : tavik::withExtension(input, ".pdf"));
    if (printer == 1) {
        std::string name = tavik::defaultPrinter();
        if (!name.empty()) {
            TemporaryFile spool;
            if (!writeTemporary(pdf.bytes, spool, error)) return failure(error);
            if (!tavik::sendToPrinter(name, title, spool.path, error)) {
                // The page is not lost: it is kept as a PDF file.
                std::string kept;
                if (tavik::replaceRebuiltFile(pdfPath, pdf.bytes, kept))
                    return failure(error + "; wrote " + pdfPath + " instead");
                return failure(error);
            }
            if (outArg) {
                if (!tavik::replaceRebuiltFile(pdfPath, pdf.bytes, error)) return failure(error);
                say("sent " + input + " to the printer " + name + " and wrote " + pdfPath + grown);
            } else {
                say("sent " + input + " to the printer " + name + grown);
            }
            return 0;
        }
    }
    if (!tavik::replaceRebuiltFile(pdfPath, pdf.bytes, error)) return failure(error);
    say(std::string(printer == 1 ? "no default printer: " : "") + "wrote " + pdfPath + grown);
    return 0;
}
