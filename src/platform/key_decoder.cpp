#include "platform/key_decoder.h"

#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr char kEsc = '\x1b';
// An escape sequence longer than this is garbage and is dropped whole.
constexpr std::size_t kMaxSequence = 48;

std::string special(unsigned char code) { return std::string(1, '\0') + static_cast<char>(code); }

// Codes of the key model (the byte after 0).
enum : unsigned char {
    kUp = 72,
    kDown = 80,
    kLeft = 75,
    kRight = 77,
    kHomeClr = 71,
    kHelp = 79,
    kRollUp = 81,
    kRollDown = 73,
    kInsert = 82,
    kDelete = 83,
    kAltSelect = 147,
    kAltCancel = 154,
};
unsigned char functionKey(int n) { return static_cast<unsigned char>(58 + n); }

// The outcome of looking at the front of the pending bytes.
struct Step {
    enum Kind { NeedMore, Consumed } kind = NeedMore;
    std::size_t used = 0;  // bytes consumed
    bool hasKey = false;
    KeyEvent event;
    bool startDiscarding = false;  // the rest of an over-long sequence follows
};

Step need() { return Step{}; }
Step drop(std::size_t n) { return Step{Step::Consumed, n, false, {}}; }
Step key(std::size_t n, std::string k) { return Step{Step::Consumed, n, true, KeyEvent{std::move(k), false}}; }
Step specialKey(std::size_t n, unsigned char code) { return key(n, special(code)); }
Step refuse(std::size_t n) { return Step{Step::Consumed, n, true, KeyEvent{"", true}}; }

// The first number of a parameter string ("5;3" -> 5), -1 when there is none.
int firstParameter(std::string_view params) {
    int v = -1;
    for (char c : params) {
        if (c < '0' || c > '9') break;
        v = (v < 0 ? 0 : v) * 10 + (c - '0');
        if (v > 100000) break;
    }
    return v;
}

// Parameters split on ";" as numbers (missing ones 0).
std::vector<int> parameters(std::string_view params) {
    std::vector<int> out(1, 0);
    for (char c : params) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

// A mouse button report: the left button selects, the right one cancels;
// releases, motion and the wheel are not keys.
Step mouseButton(std::size_t used, int button, bool press) {
    if (!press || (button & (32 | 64 | 128))) return drop(used);
    switch (button & 3) {
        case 0: return specialKey(used, kAltSelect);
        case 2: return specialKey(used, kAltCancel);
        default: return drop(used);
    }
}

// ESC [ ... : `s` starts with ESC [.
Step controlSequence(std::string_view s) {
    if (s.size() < 3) return need();
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (s[2] == '[') {
        if (s.size() < 4) return need();
        if (s[3] >= 'A' && s[3] <= 'E') return specialKey(4, functionKey(s[3] - 'A' + 1));
        return drop(4);
    }
    // X10 mouse report: ESC [ M, then button, column and row as bytes + 32.
    if (s[2] == 'M') {
        if (s.size() < 6) return need();
        int button = static_cast<unsigned char>(s[3]) - 32;
        return mouseButton(6, button, (button & 3) != 3);
    }
    std::size_t i = 2;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) {
        if (i >= kMaxSequence) return Step{Step::Consumed, i, false, {}, true};
        ++i;
    }
    if (i == s.size()) return need();
    unsigned char final = static_cast<unsigned char>(s[i]);
    std::size_t used = i + 1;
    if (final < 0x40 || final > 0x7E) return drop(i);  // broken off; the byte is read again
    std::string_view params = s.substr(2, i - 2);
    if (!params.empty() && params[0] == '<') {  // SGR mouse report
        if (final != 'M' && final != 'm') return drop(used);
        std::vector<int> p = parameters(params.substr(1));
        return mouseButton(used, p[0], final == 'M');
    }
    if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '=')) return drop(used);
    switch (final) {
        case 'A': return specialKey(used, kUp);
        case 'B': return specialKey(used, kDown);
        case 'C': return specialKey(used, kRight);
        case 'D': return specialKey(used, kLeft);
        case 'H': return specialKey(used, kHomeClr);
        case 'F': return specialKey(used, kHelp);
        case 'P': case 'Q': case 'R': case 'S':
            // F1..F4 with a modifier (ESC [ 1 ; 2 P); a bare ESC [ R is a
            // cursor report, never asked for, and is dropped.
            if (params.empty()) return drop(used);
            return specialKey(used, functionKey(final - 'P' + 1));
        case '~': break;
        default: return drop(used);
    }
    switch (firstParameter(params)) {
        case 1: case 7: return specialKey(used, kHomeClr);
        case 4: case 8: return specialKey(used, kHelp);
        case 2: return specialKey(used, kInsert);
        case 3: return specialKey(used, kDelete);
        case 5: return specialKey(used, kRollDown);  // Page Up
        case 6: return specialKey(used, kRollUp);    // Page Down
        case 11: return specialKey(used, functionKey(1));
        case 12: return specialKey(used, functionKey(2));
        case 13: return specialKey(used, functionKey(3));
        case 14: return specialKey(used, functionKey(4));
        case 15: return specialKey(used, functionKey(5));
        case 17: return specialKey(used, functionKey(6));
        case 18: return specialKey(used, functionKey(7));
        case 19: return specialKey(used, functionKey(8));
        case 20: return specialKey(used, functionKey(9));
        case 21: return specialKey(used, functionKey(10));
        case 23: return specialKey(used, kAltSelect);  // F11
        case 24: return specialKey(used, kAltCancel);  // F12
        default: return drop(used);
    }
}

// ESC O x: the cursor keys, F1..F4 and the keypad in application mode.
Step singleShift(std::string_view s) {
    if (s.size() < 3) return need();
    char c = s[2];
    switch (c) {
        case 'A': return specialKey(3, kUp);
        case 'B': return specialKey(3, kDown);
        case 'C': return specialKey(3, kRight);
        case 'D': return specialKey(3, kLeft);
        case 'H': return specialKey(3, kHomeClr);
        case 'F': return specialKey(3, kHelp);
        case 'P': case 'Q': case 'R': case 'S': return specialKey(3, functionKey(c - 'P' + 1));
        case 'M': return key(3, "\r");
        case 'j': return key(3, "*");
        case 'k': return key(3, "+");
        case 'm': return key(3, "-");
        case 'n': return key(3, ".");
        case 'o': return key(3, "/");
        case 'X': return key(3, "=");
        default:
            if (c >= 'p' && c <= 'y') return key(3, std::string(1, static_cast<char>('0' + (c - 'p'))));
            return drop(3);
    }
}

// A character of more than one byte in UTF-8, converted to one Shift-JIS key.
Step utf8Character(std::string_view s) {
    unsigned char b = static_cast<unsigned char>(s[0]);
    std::size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (len == 0) return refuse(1);
    for (std::size_t k = 1; k < len; ++k) {
        if (k >= s.size()) return need();
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return refuse(k);
    }
    TextConversion t = utf8ToSjis(s.substr(0, len));
    if (!t.ok || t.text.empty() || t.text.size() > 2) return refuse(len);
    unsigned char first = static_cast<unsigned char>(t.text[0]);
    // Only a double-byte character or a half-width katakana is a text key
    // here; whatever maps to a control or plain ASCII byte is refused.
    if (t.text.size() == 2 ? !isSjisLeadByte(first) : !isHalfWidthKatakana(first)) return refuse(len);
    return key(len, t.text);
}

// A character from a terminal that sends Shift-JIS.
Step sjisCharacter(std::string_view s) {
    unsigned char b = static_cast<unsigned char>(s[0]);
    if (isHalfWidthKatakana(b)) return key(1, std::string(1, static_cast<char>(b)));
    if (!isSjisLeadByte(b)) return refuse(1);
    if (s.size() < 2) return need();
    unsigned char t = static_cast<unsigned char>(s[1]);
    if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) return key(2, std::string(s.substr(0, 2)));
    return refuse(1);
}

Step decodeOne(const KeyDecoder& d, std::string_view s) {
    unsigned char b = static_cast<unsigned char>(s[0]);
    if (b == kEsc) {
        if (s.size() < 2) return need();
        if (s[1] == '[') return controlSequence(s);
        if (s[1] == 'O') return singleShift(s);
        // ESC followed by anything else: the ESC key, then that byte on its own.
        return key(1, "\x1b");
    }
    if (b == '\r' || b == '\n') return key(1, "\r");
    if (b == 0x08 || b == 0x7F) return key(1, "\b");
    if (b == 0x07) return key(1, std::string("\0\xF0", 2));  // Ctrl-G: the help key
    if (b < 0x20) return drop(1);  // other control characters are not keys
    if (b < 0x7F) return key(1, std::string(1, static_cast<char>(b)));
    return d.sjisInput ? sjisCharacter(s) : utf8Character(s);
}

void run(KeyDecoder& d, std::vector<KeyEvent>& out) {
    std::size_t pos = 0;
    while (pos < d.pending.size()) {
        if (d.discarding) {
            unsigned char b = static_cast<unsigned char>(d.pending[pos]);
            if (b >= 0x20 && b <= 0x3F) {
                ++pos;
                continue;
            }
            d.discarding = false;
            if (b >= 0x40 && b <= 0x7E) ++pos;  // its final byte
            continue;
        }
        Step st = decodeOne(d, std::string_view(d.pending).substr(pos));
        if (st.kind == Step::NeedMore) break;
        if (st.hasKey) out.push_back(std::move(st.event));
        if (st.startDiscarding) d.discarding = true;
        pos += st.used;
    }
    d.pending.erase(0, pos);
}

}  // namespace

void feedKeyBytes(KeyDecoder& d, std::string_view bytes, std::vector<KeyEvent>& out) {
    for (std::size_t i = 0; i < bytes.size(); i += kMaxSequence) {
        d.pending.append(bytes.substr(i, kMaxSequence));
        run(d, out);
    }
}

bool keyDecoderPending(const KeyDecoder& d) { return !d.pending.empty(); }

void flushKeyDecoder(KeyDecoder& d, std::vector<KeyEvent>& out) {
    d.discarding = false;
    while (!d.pending.empty()) {
        if (d.pending[0] != kEsc) {
            // What waits is one unfinished character: refused as a whole.
            out.push_back(KeyEvent{"", true});
            d.pending.clear();
            break;
        }
        out.push_back(KeyEvent{"\x1b", false});
        d.pending.erase(0, 1);
        run(d, out);
    }
}

std::vector<std::string> decodeAllKeys(std::string_view bytes, bool sjisInput) {
    KeyDecoder d;
    d.sjisInput = sjisInput;
    std::vector<KeyEvent> events;
    feedKeyBytes(d, bytes, events);
    flushKeyDecoder(d, events);
    std::vector<std::string> keys;
    for (const KeyEvent& e : events) keys.push_back(e.bell ? "<bell>" : e.key);
    return keys;
}

}  // namespace tavik
