#include "platform/plain_console.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "platform/display_text.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool isShiftJisName(const std::string& name) {
    std::string n = upper(name);
    std::string compact;
    for (char c : n)
        if (c != '-' && c != '_') compact += c;
    return compact.find("SJIS") != std::string::npos || compact.find("SHIFTJIS") != std::string::npos ||
           compact.find("CP932") != std::string::npos || compact.find("WINDOWS31J") != std::string::npos ||
           compact.find("MSKANJI") != std::string::npos || compact.find("PCK") != std::string::npos;
}

}  // namespace

bool localeUsesShiftJis() {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name) return false;
    // Ask the C library what the locale's character set is, when it knows
    // the locale; otherwise go by the name.
    locale_t loc = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
        std::string codeset = ::nl_langinfo_l(CODESET, loc);
        ::freelocale(loc);
        return isShiftJisName(codeset);
    }
    std::string n(name);
    std::size_t dot = n.find('.');
    return dot != std::string::npos && isShiftJisName(n.substr(dot + 1));
}

std::string systemErrorText(int err) {
    locale_t loc = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return std::strerror(err);
    std::string text = ::strerror_l(err, loc);
    std::string codeset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    if (isShiftJisName(codeset)) return text;
    // UTF-8 (or plain ASCII, which reads the same).
    TextConversion c = utf8ToSjis(text);
    return c.ok ? c.text : std::string(std::strerror(err));
}

PlainConsole::PlainConsole(int outFd, bool sjisOutput) : out_(outFd), sjis_(sjisOutput) {}

PlainConsole::PlainConsole(int outFd, bool sjisOutput, bool quiet) : out_(outFd), sjis_(sjisOutput), quiet_(quiet) {}

void PlainConsole::noticePrinted(std::string_view line) {
    const bool quiet = quiet_;
    quiet_ = false;
    endLine(false);
    textPrinted(line, true);
    quiet_ = quiet;
}

PlainConsole::~PlainConsole() { flush(); }

void PlainConsole::flush() {
    endLine(false);
    writeAll(pending_);
    pending_.clear();
    lineStart_ = 0;
}

void PlainConsole::blanksPrinted(std::string_view blanks) {
    if (quiet_) return;
    if (line_.empty()) pending_.append(blanks);
    else line_.append(blanks);
    lineStarted_ = true;
}

std::string PlainConsole::readKey(bool wait) {
    if (!wait) return "";
    flush();
    if (++waits_ > 1000) {
        flush();
        throw ConsoleInputEnded(sjis(u8"tavik: キーボードからの入力がありません (標準入力が端末ではありません)"));
    }
    return "\x1b";
}

void PlainConsole::textPrinted(std::string_view text, bool lineEnd) {
    if (quiet_) return;
    for (std::size_t i = 0; i < text.size();) {
        // Everything up to the next possible line end in one piece (CR and LF
        // are never the second byte of a double-byte character).
        std::size_t stop = text.size();
        if (const void* lf = std::memchr(text.data() + i, '\n', stop - i))
            stop = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        if (const void* cr = std::memchr(text.data() + i, '\r', stop - i))
            stop = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
        if (stop > i) {
            line_.append(text.substr(i, stop - i));
            lineStarted_ = true;
            i = stop;
            continue;
        }
        std::size_t n = sjisCharLength(text, i);
        if (n == 1 && (text[i] == '\r' || text[i] == '\n')) {
            // A CR LF pair is one line end.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endLine(true);
        } else {
            line_.append(text.substr(i, n));
            lineStarted_ = true;
        }
        i += n;
    }
    if (lineEnd) endLine(true);
}

void PlainConsole::endLine(bool explicitEnd) {
    if (!explicitEnd) {
        bool blank = line_.find_first_not_of(' ') == std::string::npos;
        if (!lineStarted_ || blank) {
            pending_.resize(lineStart_);
            line_.clear();
            lineStarted_ = false;
            return;
        }
    }
    if (sjis_) pending_ += displaySjis(line_);
    else appendDisplayUtf8(pending_, line_);
    pending_ += '\n';
    if (pending_.size() >= 32768) {
        writeAll(pending_);
        pending_.clear();
    }
    lineStart_ = pending_.size();
    line_.clear();
    lineStarted_ = false;
}

void PlainConsole::writeAll(const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(out_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // output closed: nothing more can be shown
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace tavik
