// Decimal digits of whole numbers, written backwards from the end of a
// buffer two at a time: the digit writer of the format engine (its fields
// and their quick forms) and of the plot's number formatter.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace tavik {

namespace detail {
// "00" "01" ... "99"
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();
}  // namespace detail

// Writes the digits of n so that they end just before `end` ("0" for 0, no
// leading zeros) and returns where they start. Up to 20 characters.
inline char* writeDigitsBackwards(char* end, std::uint64_t n) {
    char* p = end;
    while (n >= 100) {
        std::uint64_t pair = n % 100;
        n /= 100;
        p -= 2;
        std::memcpy(p, &detail::kDigitPairs[static_cast<std::size_t>(2 * pair)], 2);
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, &detail::kDigitPairs[static_cast<std::size_t>(2 * n)], 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    return p;
}

}  // namespace tavik
