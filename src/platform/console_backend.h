// The machine side of the text console: where the 80 x 25 screen model is
// shown and where keys come from. The screen operations themselves live in
// console/console.h and are the same for every backend.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/inline_image.h"

namespace tavik {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// One character cell: a Shift-JIS byte, its colours, and whether it is the
// second byte of a double-byte character (which then occupies this cell and
// the one before it).
struct ScreenCell {
    char byte = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool trail = false;
    bool operator==(const ScreenCell&) const = default;
};

struct ScreenModel {
    std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells{};
    int row = 1;     // cursor, 1-based
    int column = 1;  // cursor, 1-based
    bool cursorVisible = true;
    int cursorStart = 14;  // scan lines 0..15 of the character cell
    int cursorEnd = 15;
    int fg = 7;  // colour for following output, 0..7
    int bg = 0;
};

// Key strings (see console/console.h for the named keys): a printable byte,
// the two bytes of a double-byte character, a control code (13, 27, 8) or
// "\0" + code byte for a special key.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // The next key; "" when none is pending and `wait` is false. With `wait`
    // the call blocks (without spinning) until a key arrives; a backend
    // whose input has ended returns ESC so that no screen waits forever.
    virtual std::string readKey(bool wait) = 0;
    // The model has changed and should be shown (called before every key read
    // and at explicit flushes).
    virtual void present(const ScreenModel&) {}
    // Text printed at the cursor, and whether a line end followed; backends
    // that have no screen (batch output to a file or pipe) write these as
    // plain lines.
    virtual void textPrinted(std::string_view /*sjisBytes*/, bool /*lineEnd*/) {}
    // A line of its own that is always shown, also by a backend that
    // leaves out everything else (a quiet batch run): the files a run
    // wrote, warnings and errors.
    virtual void noticePrinted(std::string_view sjisLine) {
        cursorMoved();
        textPrinted(sjisLine, true);
    }
    // The same for a run of blanks (which holds no line end).
    virtual void blanksPrinted(std::string_view blanks) { textPrinted(blanks, false); }
    virtual void screenCleared() {}
    // The cursor was moved away from where the last text ended (the next text
    // does not continue it).
    virtual void cursorMoved() {}
    virtual void setMode(int /*mode*/) {}
    virtual void bell() {}
    // True when the backend shows a full screen (a terminal); false for batch
    // output and for tests.
    virtual bool interactive() const { return false; }
    // False for a backend that never shows or reads the cell model (batch
    // output): the console then keeps only the cursor and the colours.
    virtual bool keepsScreen() const { return true; }
    // True for a backend that throws away all it is given and never shows the
    // cursor (a batch tool whose load echo goes nowhere): output made only to
    // be printed, such as the station lines echoed while a project loads,
    // may then be left unmade. The console then keeps no cells either.
    virtual bool discardsText() const { return false; }
    // False for a backend that never has a key waiting (a read without
    // waiting always returns ""): checks for a key between drawing steps can
    // then be skipped.
    virtual bool keysWithoutWaiting() const { return true; }
    // Whether and how the backend can show an inline image (a terminal is
    // asked the first time).
    virtual ImageSupport imageSupport() { return {}; }
    // Shows an inline image over the screen as it is now: the terminal bytes
    // (placement included) are sent as they are, the cursor and colours kept.
    // False when the backend shows no images.
    virtual bool showImage(std::string_view /*terminalBytes*/) { return false; }
    // Ends what showImage put up: sends the bytes (an image delete command,
    // or nothing) and draws the whole text screen again at the next present().
    virtual void imageDone(std::string_view /*terminalBytes*/) {}
};

// Thrown by a backend whose input has ended when the screens keep waiting for
// keys although every wait has been answered with ESC: the program then ends
// instead of looping for ever.
struct ConsoleInputEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tavik
