// A console backend without a terminal, for tests: keys come from a script,
// the screen is read from the model.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/console_backend.h"

namespace tavik {

class HeadlessConsole : public ConsoleBackend {
public:
    // Queues keys; each string is one key of the key model.
    void pushKeys(const std::vector<std::string>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    void pushKey(std::string key) { keys_.push_back(std::move(key)); }
    // Queues every byte of `text` as a single-byte key (double-byte
    // characters as one key).
    void typeText(const std::string& sjisText);
    std::size_t pendingKeys() const { return keys_.size(); }

    std::string readKey(bool wait) override;
    void textPrinted(std::string_view text, bool lineEnd) override;
    void setMode(int mode) override { modes.push_back(mode); }
    void bell() override { ++bells; }

    // Everything printed, as Shift-JIS, with "\n" for line ends.
    std::string transcript;
    std::vector<int> modes;
    int bells = 0;
    // Number of waits that found the script empty (each answered with ESC).
    int exhaustedWaits = 0;

private:
    std::deque<std::string> keys_;
};

}  // namespace tavik
