#include "editors/key_bar.h"

#include "console/console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

constexpr std::array<int, 11> kStatePosition{0, 8, 9, 6, 7, 10, 11, 12, 13, 14, 2};
constexpr std::array<int, 11> kColumn{0, 5, 12, 19, 26, 33, 44, 51, 58, 65, 72};

}  // namespace

const std::string& helpKeyName() {
    static const std::string name = sjis(u8"ﾍﾙﾌﾟ^G");
    return name;
}

int keyBarStatePosition(int functionKey) {
    return functionKey >= 1 && functionKey <= 10 ? kStatePosition[static_cast<std::size_t>(functionKey)] : 0;
}

int keyBarColumn(int functionKey) {
    return functionKey >= 1 && functionKey <= 10 ? kColumn[static_cast<std::size_t>(functionKey)] : 0;
}

void drawKeyNames(Console& console) {
    for (int key = 1; key <= 10; ++key) {
        setColour(console, kWhite, kBlack);
        moveCursor(console, kKeyNameRow, keyBarColumn(key) + 2);
        printText(console, "F" + std::to_string(key));
    }
    setColour(console, kCyan, kBlack);
    moveCursor(console, kKeyNameRow, 39);
    printText(console, helpKeyName());
}

void drawKeyBar(Console& console, std::string_view keyBarState, const std::array<std::string, 11>& functionKeyLabels) {
    drawKeyNames(console);
    for (int key = 1; key <= 10; ++key) {
        std::size_t position = static_cast<std::size_t>(keyBarStatePosition(key));
        char state = position <= keyBarState.size() ? keyBarState[position - 1] : '0';
        if (static_cast<unsigned char>(state) < '2') {
            setColour(console, kBlue, kBlack);
        } else {
            setColour(console, kBlack, kYellow);
        }
        moveCursor(console, 24, keyBarColumn(key));
        printText(console, functionKeyLabels[static_cast<std::size_t>(key)]);
    }
}

void drawKeyBar(Console& console, std::string_view keyBarState) {
    drawKeyBar(console, keyBarState, console.functionKeyLabels);
}

}  // namespace tavik
