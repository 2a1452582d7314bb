// The terminal's key decoder: whatever curses hands over (a character, a
// key code of its own tables, a code this TERM assigns at run time, or one
// of the codes we defined for extra sequences), the reader gets nothing or
// a key of the PC key table: a plain code 1..255, or the scan code of a key
// the reader's keyboard has.

#include <curses.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "console/curses/key_map.h"
#include "console/keys.h"
#include "fuzz_support.h"

namespace {

using namespace quire::console;
using quire::fuzz::Require;

// The scan codes the decoder may give.
std::set<uint8_t> ExtendedTable() {
  std::set<uint8_t> codes = {kUp,  kDown, kLeft,     kRight,    kPgUp,     kPgDn, kHome,
                             kEnd, kIns,  kDel,      kShiftTab, kCtrlPgUp, kCtrlPgDn};
  for (uint8_t f = kF1; f <= kF10; ++f) codes.insert(f);
  for (char letter = 'a'; letter <= 'z'; ++letter) codes.insert(AltLetterScanCode(letter));
  return codes;
}

// The codes we give curses with define_key: those of the extra sequences
// and of kPRV5/kNXT5 where the terminal lacks them. Curses returns no other
// code of our range.
std::vector<std::pair<int, Key>> DefinedOwnCodes() {
  std::vector<std::pair<int, Key>> codes;
  for (const curses::AlternateSequence& alt : curses::AlternateSequences()) {
    codes.emplace_back(curses::OwnKeyCode(alt.key), alt.key);
  }
  for (const Key key : {Extended(kCtrlPgUp), Extended(kCtrlPgDn)}) {
    codes.emplace_back(curses::OwnKeyCode(key), key);
  }
  return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<uint8_t> extended_table = ExtendedTable();
  static const std::vector<std::pair<int, Key>> own_codes = DefinedOwnCodes();
  FuzzedDataProvider in(data, size);

  // The run-time codes of Ctrl-PgUp and Ctrl-PgDn, wherever this TERM puts
  // them (outside our own range: those it would have left to us).
  std::vector<curses::RuntimeKeyCode> runtime;
  for (const Key key : {Extended(kCtrlPgUp), Extended(kCtrlPgDn)}) {
    if (!in.ConsumeBool()) continue;
    const int code = in.ConsumeIntegralInRange<int>(KEY_MIN, curses::kOwnKeyBase - 1);
    runtime.push_back({code, key});
  }

  while (in.remaining_bytes() > 0) {
    const bool is_key_code = in.ConsumeBool();
    unsigned value = 0;
    std::optional<Key> expected;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        value = in.ConsumeIntegral<unsigned>();
        break;
      case 1:  // curses' own key codes and a margin around them
        value = in.ConsumeIntegralInRange<unsigned>(0, KEY_MAX + 64);
        break;
      case 2: {  // one of ours
        const auto& own = own_codes[in.ConsumeIntegralInRange<std::size_t>(0, own_codes.size() - 1)];
        value = static_cast<unsigned>(own.first);
        if (is_key_code) expected = own.second;
        break;
      }
      default:  // characters: ASCII, Latin-1, and the planes CP437 draws from
        value = in.ConsumeIntegralInRange<unsigned>(0, 0x2FFF);
        break;
    }
    if (is_key_code && value >= curses::kOwnKeyBase && value < curses::kOwnKeyBase + 512 &&
        !std::any_of(own_codes.begin(), own_codes.end(),
                     [&](const auto& own) { return own.first == static_cast<int>(value); })) {
      continue;  // a code of our range that we never defined: curses cannot return it
    }
    const std::optional<Key> key = curses::KeyFromCurses(is_key_code, value, runtime);
    if (expected) Require(key == expected, "one of our codes does not give its own key back");
    if (!key) continue;
    if (key->extended) {
      Require(extended_table.count(key->code) == 1, "a scan code outside the key table");
    } else {
      Require(key->code != 0, "plain code 0, which reads as the first half of a two-byte key");
      if (is_key_code) {
        Require(key->code == kBackspace || key->code == kEnter,
                "a curses key code read as a plain key other than Backspace or Enter");
      }
    }
  }
  return 0;
}
