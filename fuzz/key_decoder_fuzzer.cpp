// The terminal's key decoder: whatever bytes a terminal sends, in whatever
// pieces and with whatever pauses, and whatever its terminfo entry says the
// keys send, the reader gets only keys of the PC key table (a plain code
// 1..255, the scan code of a key the reader's keyboard has) or a character
// that code page 437 lacks; and while no pause reaches the escape delay,
// the same keys as from the bytes pushed at once.
//
// The input: the escape delay in milliseconds (a byte); the number of the
// entry's key capabilities (a byte, up to 32), each as the index of a
// capability in KeyCapabilities(), its length (up to 15) and its bytes; then
// the pieces, each a byte and the bytes it announces: its low five bits are
// the length, its high three the pause after it, in quarters of the delay.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "console/curses/key_decoder.h"
#include "console/keys.h"
#include "fuzz_support.h"

namespace {

using namespace quire::console;
using curses::KeyDecoder;
using quire::fuzz::Require;
using Step = KeyDecoder::Step;

// The scan codes the decoder may give.
std::set<uint8_t> ExtendedTable() {
  std::set<uint8_t> codes = {kUp,  kDown, kLeft, kRight,    kPgUp,     kPgDn,    kHome,
                             kEnd, kIns,  kDel,  kShiftTab, kCtrlPgUp, kCtrlPgDn};
  for (uint8_t f = kF1; f <= kF10; ++f) codes.insert(f);
  for (char letter = 'a'; letter <= 'z'; ++letter) codes.insert(AltLetterScanCode(letter));
  return codes;
}

void RequireKeyOfTheTable(const Key& key) {
  static const std::set<uint8_t> extended_table = ExtendedTable();
  if (key.extended) {
    Require(extended_table.count(key.code) == 1, "a scan code outside the key table");
    Require(key.character == 0, "an extended key with a character");
  } else if (key.code != 0) {
    Require(key.character == 0, "a plain code with a character besides");
  } else {
    const char32_t ch = key.character;
    Require(ch != 0, "plain code 0, which reads as the first half of a two-byte key");
    Require(ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF), "a character that is no code point");
    Require(!quire::base::UnicodeToCp437(ch).has_value(),
            "a character given as itself that code page 437 has");
  }
}

// Reads the input front to back; past its end every byte is 0.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ == size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return bytes;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

curses::CapabilityLookup EntryFrom(Input& in) {
  const auto capabilities = curses::KeyCapabilities();
  std::vector<std::pair<std::string, std::string>> strings;
  const int count = in.Byte() % 33;
  for (int i = 0; i < count; ++i) {
    const std::string_view name = capabilities[in.Byte() % capabilities.size()].name;
    const std::size_t length = in.Byte() % 16;
    strings.emplace_back(std::string(name), in.Bytes(length));
  }
  return [strings = std::move(strings)](std::string_view name) {
    for (const auto& [n, bytes] : strings) {
      if (n == name) return bytes;
    }
    return std::string();
  };
}

// Every key the decoder gives after `quiet_ms` without bytes.
void TakeKeys(KeyDecoder& decoder, int quiet_ms, int delay, std::vector<Key>& keys) {
  for (;;) {
    const Step step = decoder.Next(quiet_ms);
    switch (step.kind) {
      case Step::Kind::kKey:
        RequireKeyOfTheTable(step.key);
        keys.push_back(step.key);
        continue;
      case Step::Kind::kWait:
        Require(quiet_ms < delay, "a wait once the delay has passed");
        Require(step.wait_ms == delay - quiet_ms, "a wait that is not the rest of the delay");
        return;
      case Step::Kind::kNothing: return;
    }
    quire::fuzz::Fail("a step of no kind");
  }
}

void TakeTheRest(KeyDecoder& decoder, int delay, std::vector<Key>& keys) {
  TakeKeys(decoder, delay, delay, keys);
  Require(decoder.Next(delay).kind == Step::Kind::kNothing, "bytes left once the delay has passed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int delay = in.Byte();
  const curses::CapabilityLookup entry = EntryFrom(in);

  KeyDecoder in_pieces(entry, delay);
  std::vector<Key> keys_in_pieces;
  std::string all;
  bool every_pause_short = true;
  while (!in.AtEnd()) {
    const uint8_t header = in.Byte();
    const std::string piece = in.Bytes(header & 0x1F);
    const int pause = (header >> 5) * delay / 4;
    all += piece;
    in_pieces.Push(piece);
    TakeKeys(in_pieces, 0, delay, keys_in_pieces);
    TakeKeys(in_pieces, pause, delay, keys_in_pieces);
    // After the last piece the delay passes anyway.
    if (!in.AtEnd()) every_pause_short = every_pause_short && pause < delay;
  }
  TakeTheRest(in_pieces, delay, keys_in_pieces);

  KeyDecoder at_once(entry, delay);
  std::vector<Key> keys_at_once;
  at_once.Push(all);
  TakeKeys(at_once, 0, delay, keys_at_once);
  TakeTheRest(at_once, delay, keys_at_once);

  if (every_pause_short) {
    Require(keys_in_pieces == keys_at_once, "pieces give other keys than the bytes at once");
  }
  return 0;
}
