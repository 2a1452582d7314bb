/*
 * Translates in two directions between curses and the toolkit's PC keys. One function turns a
 * single get_wch result into a key, trying number ranges before tables, or gives nothing; the
 * other lists the byte sequences, with their keys, that a terminal may send beyond its terminfo
 * entry. Both work from constant tables and their arguments alone, so they keep no state and may
 * be called in any order.
 */
#include "console/curses/key_map.h"

#include <curses.h>

#include <array>
#include <utility>

#include "base/cp437.h"
#include "console/curses/glyph_fallback.h"

namespace quire::console::curses {
namespace {

struct CursesKey {
  int code;
  Key key;
};

// Keypad keys (A1 .. C3) are the numeric keypad of a vt100: its corners are
// Home, PgUp, End and PgDn as on a PC keypad. Find and Select are what vt220
// terminals call the keys in Home's and End's place.
constexpr std::array kCursesKeys = {
    CursesKey{KEY_UP, Extended(kUp)},       CursesKey{KEY_DOWN, Extended(kDown)},
    CursesKey{KEY_LEFT, Extended(kLeft)},   CursesKey{KEY_RIGHT, Extended(kRight)},
    CursesKey{KEY_PPAGE, Extended(kPgUp)},  CursesKey{KEY_NPAGE, Extended(kPgDn)},
    CursesKey{KEY_HOME, Extended(kHome)},   CursesKey{KEY_END, Extended(kEnd)},
    CursesKey{KEY_IC, Extended(kIns)},      CursesKey{KEY_DC, Extended(kDel)},
    CursesKey{KEY_BTAB, Extended(kShiftTab)},
    CursesKey{KEY_A1, Extended(kHome)},     CursesKey{KEY_A3, Extended(kPgUp)},
    CursesKey{KEY_C1, Extended(kEnd)},      CursesKey{KEY_C3, Extended(kPgDn)},
    CursesKey{KEY_FIND, Extended(kHome)},   CursesKey{KEY_SELECT, Extended(kEnd)},
    CursesKey{KEY_LL, Extended(kEnd)},
    CursesKey{KEY_BACKSPACE, Plain(kBackspace)}, CursesKey{KEY_ENTER, Plain(kEnter)},
};

// `bytes` ends at its first zero byte, so no sequence here may contain one.
struct Sequence {
  const char* bytes;
  Key key;
};

// One key may have several sequences, but each sequence stands here once. The function key numbers
// skip 16 (F5 is 15~, F6 is 17~), so they are spelled out rather than computed.
constexpr std::array kAlternates = {
    Sequence{"\033[A", Extended(kUp)},       Sequence{"\033OA", Extended(kUp)},
    Sequence{"\033[B", Extended(kDown)},     Sequence{"\033OB", Extended(kDown)},
    Sequence{"\033[C", Extended(kRight)},    Sequence{"\033OC", Extended(kRight)},
    Sequence{"\033[D", Extended(kLeft)},     Sequence{"\033OD", Extended(kLeft)},
    Sequence{"\033[H", Extended(kHome)},     Sequence{"\033OH", Extended(kHome)},
    Sequence{"\033[1~", Extended(kHome)},    Sequence{"\033[7~", Extended(kHome)},
    Sequence{"\033[F", Extended(kEnd)},      Sequence{"\033OF", Extended(kEnd)},
    Sequence{"\033[4~", Extended(kEnd)},     Sequence{"\033[8~", Extended(kEnd)},
    Sequence{"\033[2~", Extended(kIns)},     Sequence{"\033[3~", Extended(kDel)},
    Sequence{"\033[5~", Extended(kPgUp)},    Sequence{"\033[6~", Extended(kPgDn)},
    Sequence{"\033[5;5~", Extended(kCtrlPgUp)}, Sequence{"\033[5^", Extended(kCtrlPgUp)},
    Sequence{"\033[6;5~", Extended(kCtrlPgDn)}, Sequence{"\033[6^", Extended(kCtrlPgDn)},
    Sequence{"\033[Z", Extended(kShiftTab)}, Sequence{"\033\t", Extended(kShiftTab)},
    Sequence{"\033OP", Extended(kF1)},       Sequence{"\033[11~", Extended(kF1)},
    Sequence{"\033[[A", Extended(kF1)},
    Sequence{"\033OQ", Extended(kF1 + 1)},   Sequence{"\033[12~", Extended(kF1 + 1)},
    Sequence{"\033[[B", Extended(kF1 + 1)},
    Sequence{"\033OR", Extended(kF1 + 2)},   Sequence{"\033[13~", Extended(kF1 + 2)},
    Sequence{"\033[[C", Extended(kF1 + 2)},
    Sequence{"\033OS", Extended(kF1 + 3)},   Sequence{"\033[14~", Extended(kF1 + 3)},
    Sequence{"\033[[D", Extended(kF1 + 3)},
    Sequence{"\033[15~", Extended(kF1 + 4)}, Sequence{"\033[[E", Extended(kF1 + 4)},
    Sequence{"\033[17~", Extended(kF1 + 5)}, Sequence{"\033[18~", Extended(kF1 + 6)},
    Sequence{"\033[19~", Extended(kF1 + 7)}, Sequence{"\033[20~", Extended(kF1 + 8)},
    Sequence{"\033[21~", Extended(kF10)},
};

}  // namespace

// The flag decides what the number means: 259 is KEY_UP in ncurses as a key code, but the letter
// U+0103 as a character.
std::optional<Key> KeyFromCurses(bool is_key_code, unsigned value,
                                 std::span<const RuntimeKeyCode> runtime) {
  if (is_key_code) {
    const int code = static_cast<int>(value);
    // Relies on the PC codes of F1 to F10 being consecutive: KEY_F(3) gives kF1 + 2. F11 and above
    // fall through to the lookups below.
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
      return Extended(static_cast<uint8_t>(kF1 + (code - KEY_F(1))));
    }
    // Undoes OwnKeyCode: an extended key with code 0x48 was sent as 0x6148, which leaves 0x148
    // here, so the low byte is 0x48 and the 256 marks it extended.
    if (code >= kOwnKeyBase && code < kOwnKeyBase + 512) {
      const int own = code - kOwnKeyBase;
      return Key{static_cast<uint8_t>(own & 0xFF), own >= 256};
    }
    for (const CursesKey& k : kCursesKeys) {
      if (k.code == code) return k.key;
    }
    // Searched last, so a runtime entry cannot override a code handled above.
    for (const RuntimeKeyCode& k : runtime) {
      if (k.code == code) return k.key;
    }
    // An unknown key code must stop here, or its number would be read as a character below.
    return std::nullopt;
  }
  // Terminals send 127 (DEL) or 8 for the Backspace key; the PC sends 8.
  if (value == 127) return Plain(kBackspace);
  // Code 0 would read as the first half of a two-byte key.
  if (value == 0) return std::nullopt;
  // Control characters keep their value: Tab stays 9, Esc 27.
  if (value < 32) return Plain(static_cast<uint8_t>(value));
  // For example, U+00E9 (e with acute) becomes 0x82.
  if (auto code = base::UnicodeToCp437(static_cast<char32_t>(value))) return Plain(*code);
  return std::nullopt;
}

// The fixed sequences come first, then two for each letter, hence the 52. One may begin another:
// Esc O is Alt plus O and also the start of Esc O A, Up.
std::vector<AlternateSequence> AlternateSequences() {
  std::vector<AlternateSequence> all;
  all.reserve(kAlternates.size() + 52);
  for (const Sequence& s : kAlternates) all.push_back({s.bytes, s.key});
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const Key alt = Extended(AltLetterScanCode(letter));
    // The braces make a string of these two characters; parentheses would give 27 copies of the
    // letter.
    all.push_back({std::string{'\033', letter}, alt});
    all.push_back({std::string{'\033', static_cast<char>(letter - 'a' + 'A')}, alt});
  }
  return all;
}

}  // namespace quire::console::curses
