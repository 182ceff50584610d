// Turns the bytes a terminal sends for the keyboard and the mouse into the
// program's key strings (see console/console.h for the key model).
//
// The decoder is fed bytes as they arrive, in pieces of any size: a sequence
// split over several reads is held until it is complete. A lone ESC cannot be
// told from the start of a sequence by the bytes alone; the caller waits a
// short time for more bytes and then calls flushKeyDecoder, which turns what
// is left into ordinary keys.
//
// The decoder never holds more than a few dozen bytes, whatever it is fed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// One decoded key, or a refused character (`bell`: text typed that has no
// Shift-JIS form, or bytes that are not valid text).
struct KeyEvent {
    std::string key;  // a key string of the key model; empty when `bell`
    bool bell = false;
    bool operator==(const KeyEvent&) const = default;
};

struct KeyDecoder {
    // The terminal sends Shift-JIS text rather than UTF-8 (a Shift-JIS locale).
    bool sjisInput = false;
    // Bytes of a sequence that is not complete yet.
    std::string pending;
    // Inside an over-long escape sequence: its remaining bytes are dropped.
    bool discarding = false;
};

// Feeds bytes; every complete key is appended to `out`.
void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<KeyEvent>& out);

// True while bytes wait for the rest of their sequence.
bool keyDecoderPending(const KeyDecoder& decoder);

// No more bytes came in time: a lone ESC becomes the ESC key, the bytes after
// it ordinary keys; an unfinished character is refused. Leaves nothing pending.
void flushKeyDecoder(KeyDecoder& decoder, std::vector<KeyEvent>& out);

// Convenience for tests and tools: decodes a whole byte string, flushing at
// the end, and returns the keys (a refused character as "<bell>").
std::vector<std::string> decodeAllKeys(std::string_view bytes, bool sjisInput = false);

}  // namespace tavik
