#include "console/curses/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "base/cp437.h"

namespace quire::console::curses {
namespace {

constexpr char kEscByte = '\033';

// Keypad keys (A1 .. C3) are the numeric keypad of a vt100: its corners are
// Home, PgUp, End and PgDn as on a PC keypad. Find and Select are what vt220
// terminals call the keys in Home's and End's place, and a few old entries
// name End "home down" (kll). Where two capabilities share their bytes, the
// one listed first wins.
constexpr std::array kKeyCapabilities = {
    KeyCapability{"kcuu1", Extended(kUp)},       KeyCapability{"kcud1", Extended(kDown)},
    KeyCapability{"kcub1", Extended(kLeft)},     KeyCapability{"kcuf1", Extended(kRight)},
    KeyCapability{"kpp", Extended(kPgUp)},       KeyCapability{"knp", Extended(kPgDn)},
    KeyCapability{"khome", Extended(kHome)},     KeyCapability{"kend", Extended(kEnd)},
    KeyCapability{"kich1", Extended(kIns)},      KeyCapability{"kdch1", Extended(kDel)},
    KeyCapability{"kcbt", Extended(kShiftTab)},  KeyCapability{"kf1", Extended(kF1)},
    KeyCapability{"kf2", Extended(kF1 + 1)},     KeyCapability{"kf3", Extended(kF1 + 2)},
    KeyCapability{"kf4", Extended(kF1 + 3)},     KeyCapability{"kf5", Extended(kF1 + 4)},
    KeyCapability{"kf6", Extended(kF1 + 5)},     KeyCapability{"kf7", Extended(kF1 + 6)},
    KeyCapability{"kf8", Extended(kF1 + 7)},     KeyCapability{"kf9", Extended(kF1 + 8)},
    KeyCapability{"kf10", Extended(kF10)},       KeyCapability{"ka1", Extended(kHome)},
    KeyCapability{"ka3", Extended(kPgUp)},       KeyCapability{"kc1", Extended(kEnd)},
    KeyCapability{"kc3", Extended(kPgDn)},       KeyCapability{"kfnd", Extended(kHome)},
    KeyCapability{"kslt", Extended(kEnd)},       KeyCapability{"kll", Extended(kEnd)},
    KeyCapability{"kbs", Plain(kBackspace)},     KeyCapability{"kent", Plain(kEnter)},
    KeyCapability{"kPRV5", Extended(kCtrlPgUp)}, KeyCapability{"kNXT5", Extended(kCtrlPgDn)},
};

struct FinalKey {
  char final;
  Key key;
};

// CSI and SS3 sequences by their final byte: the cursor keys, Home and End
// in both keypad modes (CSI A, SS3 A), F1..F4 as vt100s and xterm send
// them, and each of those with xterm's modifier (CSI 1;5A, SS3 2P).
constexpr std::array kByFinal = {
    FinalKey{'A', Extended(kUp)},     FinalKey{'B', Extended(kDown)},
    FinalKey{'C', Extended(kRight)},  FinalKey{'D', Extended(kLeft)},
    FinalKey{'H', Extended(kHome)},   FinalKey{'F', Extended(kEnd)},
    FinalKey{'P', Extended(kF1)},     FinalKey{'Q', Extended(kF1 + 1)},
    FinalKey{'R', Extended(kF1 + 2)}, FinalKey{'S', Extended(kF1 + 3)},
};

// rxvt's cursor keys with Shift (CSI a) and with Ctrl (SS3 a).
constexpr std::array kRxvtArrows = {
    FinalKey{'a', Extended(kUp)},
    FinalKey{'b', Extended(kDown)},
    FinalKey{'c', Extended(kRight)},
    FinalKey{'d', Extended(kLeft)},
};

// The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
constexpr std::array kLinuxFunctionKeys = {
    FinalKey{'A', Extended(kF1)},     FinalKey{'B', Extended(kF1 + 1)},
    FinalKey{'C', Extended(kF1 + 2)}, FinalKey{'D', Extended(kF1 + 3)},
    FinalKey{'E', Extended(kF1 + 4)},
};

struct NumberedKey {
  int number;
  Key key;
};

// The vt220 editing and function keys, CSI n ~ (xterm adds ;<modifier>,
// rxvt ends them in $, ^ or @ instead). 1 and 4 are Home and End on the
// Linux console, tmux and screen, 7 and 8 on rxvt.
constexpr std::array kNumbered = {
    NumberedKey{1, Extended(kHome)},    NumberedKey{2, Extended(kIns)},
    NumberedKey{3, Extended(kDel)},     NumberedKey{4, Extended(kEnd)},
    NumberedKey{5, Extended(kPgUp)},    NumberedKey{6, Extended(kPgDn)},
    NumberedKey{7, Extended(kHome)},    NumberedKey{8, Extended(kEnd)},
    NumberedKey{11, Extended(kF1)},     NumberedKey{12, Extended(kF1 + 1)},
    NumberedKey{13, Extended(kF1 + 2)}, NumberedKey{14, Extended(kF1 + 3)},
    NumberedKey{15, Extended(kF1 + 4)}, NumberedKey{17, Extended(kF1 + 5)},
    NumberedKey{18, Extended(kF1 + 6)}, NumberedKey{19, Extended(kF1 + 7)},
    NumberedKey{20, Extended(kF1 + 8)}, NumberedKey{21, Extended(kF10)},
};

// No key's sequence is longer than this; a longer run of parameter and
// intermediate bytes is no key, and cutting it off keeps the rescans of an
// unfinished sequence short.
constexpr std::size_t kMaxSequenceLength = 32;

// A reading of the bytes at the head of what is buffered.
struct Reading {
  std::size_t length = 1;  // the bytes it takes
  std::optional<Key> key;  // what they give; none for bytes that give nothing
  bool may_grow = false;   // the bytes end where a longer sequence may still come
};

template <std::size_t N>
std::optional<Key> Find(const std::array<FinalKey, N>& table, char final) {
  for (const FinalKey& k : table) {
    if (k.final == final) return k.key;
  }
  return std::nullopt;
}

std::optional<Key> FindNumbered(int number) {
  for (const NumberedKey& k : kNumbered) {
    if (k.number == number) return k.key;
  }
  return std::nullopt;
}

// Ctrl turns PgUp and PgDn into keys of their own; with any other key the
// PC keyboard's code for the combination is nothing the toolkit reads, so
// the modifier is dropped (Shift-Up is Up).
Key WithCtrl(Key key) {
  if (key == Extended(kPgUp)) return Extended(kCtrlPgUp);
  if (key == Extended(kPgDn)) return Extended(kCtrlPgDn);
  return key;
}

// xterm's modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4, Meta 8.
bool HasCtrl(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// Decimal numbers separated by ';', at most two (an empty one is 0); none
// for anything else, such as the private markers of terminal reports.
struct Parameters {
  std::size_t count = 0;
  std::array<int, 2> values{};
};

std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (const char c : text) {
    if (c == ';') {
      if (++p.count > p.values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      int& value = p.values[p.count - 1];
      value = std::min(value * 10 + (c - '0'), 100000);
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// CSI <parameters> <final>, with no intermediate bytes.
std::optional<Key> CsiKey(std::string_view parameters, char final) {
  const std::optional<Parameters> p = ParseParameters(parameters);
  if (!p) return std::nullopt;
  const int first = p->values[0];
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    // rxvt's ^ and @ are Ctrl and Ctrl-Shift, its $ Shift; xterm's ~ takes
    // the modifier as its second parameter.
    if (p->count == 0 || (final != '~' && p->count != 1)) return std::nullopt;
    const std::optional<Key> key = FindNumbered(first);
    if (!key) return std::nullopt;
    const bool ctrl = final == '~' ? HasCtrl(p->values[1]) : final != '$';
    return ctrl ? WithCtrl(*key) : *key;
  }
  if (p->count == 0) {
    if (const std::optional<Key> key = Find(kRxvtArrows, final)) return key;
  }
  // The first parameter of these is 1 when there is a modifier after it.
  // Anything else there (a cursor position report, CSI row;col R) is no key.
  if (p->count != 0 && first != 1) return std::nullopt;
  if (final == 'Z') return Extended(kShiftTab);
  return Find(kByFinal, final);
}

// SS3 <modifier> <final>.
std::optional<Key> Ss3Key(std::string_view parameters, char final) {
  if (!ParseParameters(parameters)) return std::nullopt;
  if (const std::optional<Key> key = Find(kByFinal, final)) return key;
  return Find(kRxvtArrows, final);
}

// The parameter bytes from `from` on; `end` set where they stop.
std::string_view ParameterRun(std::string_view bytes, std::size_t from, std::size_t& end) {
  end = from;
  while (end < bytes.size() && IsParameterByte(bytes[end])) ++end;
  return bytes.substr(from, end - from);
}

// ESC [ ...: parameter bytes, intermediate bytes, a final byte (ECMA-48),
// and the two forms terminals send outside that grammar.
Reading ReadCsi(std::string_view bytes) {
  const Reading lone_esc{1, Plain(kEsc), false};
  const Reading unfinished{1, Plain(kEsc), true};
  if (bytes.size() == 2) return unfinished;
  if (bytes[2] == '[') {  // the Linux console's function keys: one byte more
    if (bytes.size() == 3) return unfinished;
    if (!IsFinalByte(bytes[3])) return lone_esc;
    return {4, Find(kLinuxFunctionKeys, bytes[3])};
  }
  std::size_t end = 0;
  const std::string_view parameters = ParameterRun(bytes, 2, end);
  if (end > kMaxSequenceLength) return lone_esc;
  // rxvt ends its Shift forms in $, an intermediate byte to ECMA-48.
  if (end < bytes.size() && bytes[end] == '$' && !parameters.empty() &&
      parameters.find_first_not_of("0123456789") == std::string_view::npos) {
    return {end + 1, CsiKey(parameters, '$')};
  }
  std::size_t final_at = end;
  while (final_at < bytes.size() && IsIntermediateByte(bytes[final_at])) ++final_at;
  if (final_at > kMaxSequenceLength) return lone_esc;
  if (final_at == bytes.size()) return unfinished;
  if (!IsFinalByte(bytes[final_at])) return lone_esc;
  // A complete sequence no table knows is taken whole, so that none of its
  // bytes arrive as typed keys.
  const std::optional<Key> key =
      final_at == end ? CsiKey(parameters, bytes[final_at]) : std::nullopt;
  return {final_at + 1, key};
}

// ESC O ...: SS3 with an optional modifier; ESC O alone is Alt-O.
Reading ReadSs3(std::string_view bytes) {
  const Reading alt_o{2, Extended(AltLetterScanCode('O')), false};
  std::size_t end = 0;
  const std::string_view parameters = ParameterRun(bytes, 2, end);
  if (end > kMaxSequenceLength) return alt_o;
  if (end == bytes.size()) return {2, alt_o.key, true};
  if (!IsFinalByte(bytes[end])) return alt_o;
  return {end + 1, Ss3Key(parameters, bytes[end])};
}

Reading ReadEscape(std::string_view bytes) {
  if (bytes.size() == 1) return {1, Plain(kEsc), true};
  const char second = bytes[1];
  if (second == '[') return ReadCsi(bytes);
  if (second == 'O') return ReadSs3(bytes);
  // The Linux console sends Shift-Tab as Esc Tab.
  if (second == '\t') return {2, Extended(kShiftTab)};
  if (const uint8_t scan = AltLetterScanCode(second)) return {2, Extended(scan)};
  return {1, Plain(kEsc)};
}

std::optional<Key> CharacterKey(char32_t ch) {
  // The C1 controls are no text.
  if (ch < 0xA0) return std::nullopt;
  if (const std::optional<uint8_t> code = base::UnicodeToCp437(ch)) return Plain(*code);
  return Key{0, false, ch};
}

Reading ReadText(std::string_view bytes) {
  const auto byte = static_cast<uint8_t>(bytes[0]);
  // Code 0 would read as the first half of a two-byte key.
  if (byte == 0) return {1, std::nullopt};
  // Terminals send 127 (DEL) or 8 for the Backspace key; the PC sends 8.
  if (byte == 127) return {1, Plain(kBackspace)};
  if (byte < 0x80) return {1, Plain(byte)};
  const base::Utf8Decoded decoded = base::DecodeUtf8(bytes);
  switch (decoded.status) {
    case base::Utf8Decoded::Status::kCharacter: return {decoded.length, CharacterKey(decoded.ch)};
    case base::Utf8Decoded::Status::kTruncated: return {1, std::nullopt, true};
    case base::Utf8Decoded::Status::kInvalid: break;
  }
  return {1, std::nullopt};
}

// Only sequences that begin with a control byte: one that began with a
// printable or a UTF-8 byte would take typed text for a key.
bool CanBeKeySequence(std::string_view bytes) {
  return !bytes.empty() && bytes[0] != 0 && base::IsControlByte(static_cast<uint8_t>(bytes[0]));
}

// The entry's sequences over the reading of the built-in tables: the
// longest complete sequence wins, and the entry's where the lengths tie.
void ApplyEntry(std::string_view bytes, std::span<const KeyDecoder::EntryKey> entry,
                Reading& reading) {
  std::size_t longest = 0;
  for (const KeyDecoder::EntryKey& k : entry) {
    if (bytes.starts_with(k.bytes)) {
      if (k.bytes.size() >= reading.length && k.bytes.size() > longest) {
        reading.length = k.bytes.size();
        reading.key = k.key;
        longest = k.bytes.size();
      }
    } else if (std::string_view(k.bytes).starts_with(bytes)) {
      reading.may_grow = true;
    }
  }
}

}  // namespace

int EscapeDelayFrom(const char* value) {
  constexpr int kDefault = 25;
  constexpr long kMost = 10000;
  if (value == nullptr) return kDefault;
  const std::string_view text(value);
  long ms = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, ms);
  if (text.empty() || text.front() == '-' || stop != end || error == std::errc::invalid_argument) {
    return kDefault;
  }
  if (error == std::errc::result_out_of_range) return static_cast<int>(kMost);
  return static_cast<int>(std::min(ms, kMost));
}

std::span<const KeyCapability> KeyCapabilities() { return kKeyCapabilities; }

KeyDecoder::KeyDecoder(const CapabilityLookup& entry, int escape_delay_ms)
    : escape_delay_ms_(std::max(escape_delay_ms, 0)) {
  if (!entry) return;
  for (const KeyCapability& capability : kKeyCapabilities) {
    std::string bytes = entry(capability.name);
    if (!CanBeKeySequence(bytes)) continue;
    if (std::any_of(entry_keys_.begin(), entry_keys_.end(),
                    [&](const EntryKey& k) { return k.bytes == bytes; })) {
      continue;
    }
    entry_keys_.push_back({std::move(bytes), capability.key});
  }
}

void KeyDecoder::Push(std::string_view bytes) {
  buffer_.erase(0, start_);
  start_ = 0;
  buffer_.append(bytes);
}

KeyDecoder::Step KeyDecoder::Next(int quiet_ms) {
  quiet_ms = std::max(quiet_ms, 0);
  for (;;) {
    const std::string_view rest = std::string_view(buffer_).substr(start_);
    if (rest.empty()) return {Step::Kind::kNothing, {}};
    Reading reading = rest[0] == kEscByte ? ReadEscape(rest) : ReadText(rest);
    if (CanBeKeySequence(rest)) ApplyEntry(rest, entry_keys_, reading);
    if (reading.may_grow && quiet_ms < escape_delay_ms_) {
      return {Step::Kind::kWait, {}, escape_delay_ms_ - quiet_ms};
    }
    start_ += reading.length;
    if (reading.key) return {Step::Kind::kKey, *reading.key, 0};
  }
}

}  // namespace quire::console::curses
