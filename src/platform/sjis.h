// Shift-JIS (CP932) text: conversion to and from UTF-8 and the width rules.
//
// Inside the program every text is a byte string in Shift-JIS; UTF-8 appears
// only at the terminal and in the program's own source literals, which go
// through sjis() once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik {

// The result of a conversion. `text` always holds a usable result: a character
// that cannot be converted is replaced (by "?" towards Shift-JIS, by U+FFFD
// towards UTF-8) and `ok` is false; `firstBad` is the byte offset in the input
// of the first such character.
struct TextConversion {
    std::string text;
    bool ok = true;
    std::size_t firstBad = 0;
};

TextConversion utf8ToSjis(std::string_view utf8);
TextConversion sjisToUtf8(std::string_view sjisBytes);

// The program's own literal texts: UTF-8 in the source, Shift-JIS in use.
std::string sjis(std::u8string_view utf8);
std::string sjis(std::string_view utf8);
inline std::string sjis(const char8_t* utf8) { return sjis(std::u8string_view(utf8)); }
inline std::string sjis(const char* utf8) { return sjis(std::string_view(utf8)); }

// A Shift-JIS text shown as UTF-8 (for terminals, messages and tests).
std::string toUtf8(std::string_view sjisBytes);

// 0x81-0x9F and 0xE0-0xFC start a double-byte character.
constexpr bool isSjisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// 0xA1-0xDF are the single-byte (half-width) katakana.
constexpr bool isHalfWidthKatakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// Length in bytes of the character starting at `pos` (1 or 2; 1 for a lead
// byte at the very end of the text).
std::size_t sjisCharLength(std::string_view s, std::size_t pos);

// Screen columns of a Shift-JIS text: a double-byte character takes two, every
// single-byte character (half-width katakana included) one. This equals the
// number of bytes of a well-formed text.
std::size_t displayWidth(std::string_view sjisBytes);

// The longest prefix of `s` that is at most `maxBytes` long and does not end
// in the middle of a double-byte character.
std::string_view sjisPrefix(std::string_view s, std::size_t maxBytes);

// Position of the start of the last character of s (s must not be empty).
std::size_t sjisLastCharStart(std::string_view s);

// Converts letters a-z to upper case, leaving both bytes of double-byte
// characters alone.
std::string sjisToUpper(std::string_view s);

}  // namespace tavik
