// Screen text on its way to the terminal: whatever bytes a data file or a
// file name holds, what is sent contains no control character (C0, DEL or,
// in UTF-8, C1), so no text can become an escape sequence; the UTF-8 form is
// valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/display_text.h"

using namespace tavik;

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// Valid UTF-8 with no C0, DEL or C1 control.
void checkUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) fault("not UTF-8");
        std::uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) fault("not UTF-8");
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) fault("a control character reaches the terminal");
        i += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkUtf8(displayUtf8(text));
    for (char c : displaySjis(text))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fault("a control byte in the Shift-JIS text");
    for (std::size_t i = 0; i + 1 <= size && i < 64; ++i) {
        DisplayGlyph g = displayGlyph(text.substr(i, size - i >= 2 ? 2 : 1));
        if (g.utf8.empty()) fault("a character shown as nothing");
        checkUtf8(g.utf8);
    }
    return 0;
}
