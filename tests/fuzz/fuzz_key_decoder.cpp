// The terminal key decoder. The first byte chooses the input encoding and the
// size of the pieces the rest is fed in; the keys must not depend on how the
// bytes were split, and the decoder must never hold more than a short
// sequence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

using namespace tavik;

namespace {

constexpr std::size_t kMostPending = 64;

void checkEvents(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events)
        if (e.bell != e.key.empty()) __builtin_trap();  // a key or a refusal, never both or neither
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool sjisInput = (data[0] & 1) != 0;
    const std::size_t piece = 1 + ((data[0] >> 1) & 7);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    KeyDecoder whole;
    whole.sjisInput = sjisInput;
    std::vector<KeyEvent> wholeKeys;
    feedKeyBytes(whole, bytes, wholeKeys);
    if (whole.pending.size() > kMostPending) __builtin_trap();
    flushKeyDecoder(whole, wholeKeys);
    if (keyDecoderPending(whole)) __builtin_trap();
    checkEvents(wholeKeys);

    KeyDecoder split;
    split.sjisInput = sjisInput;
    std::vector<KeyEvent> splitKeys;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        feedKeyBytes(split, bytes.substr(at, piece), splitKeys);
        if (split.pending.size() > kMostPending) __builtin_trap();
    }
    flushKeyDecoder(split, splitKeys);
    if (splitKeys != wholeKeys) __builtin_trap();

    // The decoder keeps working after a flush.
    feedKeyBytes(split, "\x1b[A", splitKeys);
    if (splitKeys.empty() || splitKeys.back().key != std::string("\0H", 2)) __builtin_trap();
    return 0;
}
