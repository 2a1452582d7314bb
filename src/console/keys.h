#pragma once
// PC key codes as the keyboard BIOS reports them. A plain key is its
// character code; a two-byte key (cursor, function and Alt keys) is its scan
// code with the extended flag set. Scan codes overlap characters (72 is Up
// and also the letter H), so a code means nothing without its flag.

#include <cstdint>

namespace quire::console {

struct Key {
  uint8_t code = 0;
  bool extended = false;
  // A character typed that code page 437 lacks (its code is then 0); 0 for
  // every other key, whose code says all.
  char32_t character = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Plain keys.
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

// Extended keys (scan codes).
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlPgDn = 118;
inline constexpr uint8_t kCtrlPgUp = 132;
inline constexpr uint8_t kAltC = 46;

// Scan code of Alt plus a letter (a..z or A..Z); 0 for anything else.
constexpr uint8_t AltLetterScanCode(char letter) {
  // Scan codes of the letter keys in keyboard order, indexed by letter.
  constexpr uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return 0;
}

// The code folded to upper case: a..z become A..Z, every other code stays.
// Keys are folded before they are looked up, extended keys too, and text is
// compared folded; the accented letters of code page 437 have no single
// upper-case partner there and stay as they are.
constexpr uint8_t FoldCase(uint8_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - ('a' - 'A')) : code;
}

constexpr Key Plain(uint8_t code) { return Key{code, false}; }
constexpr Key Extended(uint8_t code) { return Key{code, true}; }

}  // namespace quire::console
