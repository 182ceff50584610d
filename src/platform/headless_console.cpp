#include "platform/headless_console.h"

#include <stdexcept>

#include "platform/sjis.h"

namespace tavik {

void HeadlessConsole::typeText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sjisCharLength(text, i);
        keys_.push_back(text.substr(i, n));
        i += n;
    }
}

std::string HeadlessConsole::readKey(bool wait) {
    if (keys_.empty()) {
        if (!wait) return "";
        // A script that runs dry would otherwise block for ever; answer ESC
        // and count it, and give up entirely when a screen keeps asking.
        if (++exhaustedWaits > 1000) throw std::runtime_error("headless console: key script exhausted");
        return "\x1b";
    }
    std::string k = keys_.front();
    keys_.pop_front();
    return k;
}

void HeadlessConsole::textPrinted(std::string_view text, bool lineEnd) {
    transcript.append(text);
    if (lineEnd) transcript += '\n';
}

}  // namespace tavik
