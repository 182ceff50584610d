// The console without a terminal: batch runs, and any run whose standard
// output is a file or a pipe. What is printed goes out as plain lines in the
// locale's encoding (UTF-8, or the Shift-JIS bytes unchanged under a
// Shift-JIS locale), never an escape sequence. No key is ever pending: a
// read without waiting returns "", a wait returns ESC at once, so nothing can
// hang for want of a keyboard.
#pragma once

#include <string>

#include "platform/console_backend.h"

namespace tavik {

// True when the locale (LC_ALL, LC_CTYPE, LANG) uses Shift-JIS.
bool localeUsesShiftJis();

// The system's text for the error number `err` in the language of the
// locale (LC_ALL, LC_MESSAGES, LANG: Japanese under ja_JP), as Shift-JIS;
// the C library's English text where the locale has none.
std::string systemErrorText(int err);

class PlainConsole : public ConsoleBackend {
public:
    explicit PlainConsole(int outFd = 1, bool sjisOutput = localeUsesShiftJis());
    // Quiet: only notices (noticePrinted) are written, everything else is
    // left out.
    PlainConsole(int outFd, bool sjisOutput, bool quiet);
    ~PlainConsole() override;
    PlainConsole(const PlainConsole&) = delete;
    PlainConsole& operator=(const PlainConsole&) = delete;

    std::string readKey(bool wait) override;
    void textPrinted(std::string_view sjisBytes, bool lineEnd) override;
    void blanksPrinted(std::string_view blanks) override;
    void noticePrinted(std::string_view sjisLine) override;
    bool discardsText() const override { return quiet_; }
    void screenCleared() override { endLine(false); }
    void cursorMoved() override { endLine(false); }
    bool keepsScreen() const override { return false; }
    bool keysWithoutWaiting() const override { return false; }

    // Writes out a line that has been started but not ended, and everything
    // held back so far.
    void flush();

private:
    // Ends the current line; a line of nothing but blanks that was never
    // ended by the program (blanking a field, clearing a row) is dropped.
    void endLine(bool explicitEnd);

    int out_;
    bool sjis_;
    bool quiet_ = false;
    void writeAll(const std::string& bytes);

    // The line being printed: blanks at its start go straight to pending_
    // (from lineStart_ on: they are written as they are), the rest waits in
    // line_ for the line end.
    std::string line_;
    std::string pending_;  // finished lines not yet written (one write per few KB)
    std::size_t lineStart_ = 0;
    bool lineStarted_ = false;
    int waits_ = 0;
};

}  // namespace tavik
