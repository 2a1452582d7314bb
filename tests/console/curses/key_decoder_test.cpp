/*
 * Feeds bytes to a KeyDecoder and compares the keys that come out with the expected ones. Next is
 * told how many milliseconds the input has been quiet and answers with a key, a wait or nothing;
 * the Decode helpers drain it with 0 after each piece and with the full delay at the end. One
 * group of tests runs for eight terminal types, with expectations taken from the type's terminfo
 * strings first and from the alternates second. The others use small hand-written entries or none
 * at all.
 */
#include "console/curses/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminfo_strings.h"

namespace quire::console::curses {
namespace {

// In milliseconds, the same as the default that EscapeDelayFrom gives. The expected waits below
// are worked out from it.
constexpr int kDelay = 25;

using Keys = std::vector<Key>;
using Step = KeyDecoder::Step;

// Counts from 1 and relies on the codes of F1 to F10 being consecutive: F(10) is kF1 + 9.
Key F(int n) { return Extended(static_cast<uint8_t>(kF1 + n - 1)); }
Key Alt(char letter) { return Extended(AltLetterScanCode(letter)); }

// Makes a sequence readable in a failure message: "\033[A" becomes "[ESC [ A]" and byte 0x01
// becomes "^A".
std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative and be taken for a control byte.
    const auto b = static_cast<uint8_t>(c);
    char part[8];
    if (b == 0x1B) {
      std::snprintf(part, sizeof part, "ESC");
    } else if (b < 0x20) {
      std::snprintf(part, sizeof part, "^%c", b + 0x40);
    } else if (b < 0x7F) {
      std::snprintf(part, sizeof part, "%c", b);
    } else {
      std::snprintf(part, sizeof part, "\\x%02X", b);
    }
    if (!shown.empty()) shown += ' ';
    shown += part;
  }
  return "[" + shown + "]";
}

// Gives keys as text, so that a failed comparison prints both lists. Plain('a') shows as 97, an
// extended key has "ext " before its code, and a key that carries a character shows its code
// point.
std::string ShowKeys(const Keys& keys) {
  std::string shown;
  for (const Key& key : keys) {
    char part[32];
    if (key.character != 0) {
      std::snprintf(part, sizeof part, "U+%04X", static_cast<unsigned>(key.character));
    } else {
      std::snprintf(part, sizeof part, "%s%d", key.extended ? "ext " : "", key.code);
    }
    if (!shown.empty()) shown += ", ";
    shown += part;
  }
  return "{" + shown + "}";
}

// Every key the decoder gives now, without waiting.
void TakeKeys(KeyDecoder& decoder, int quiet_ms, Keys& keys) {
  // Stops at a wait as well as at nothing, so bytes of an unfinished sequence may stay in the
  // decoder. A caller that must tell the two apart asks Next again.
  for (;;) {
    const Step step = decoder.Next(quiet_ms);
    if (step.kind != Step::Kind::kKey) return;
    keys.push_back(step.key);
  }
}

// The keys of `pieces` pushed one after another with no pause between
// them, and then the delay passed.
Keys Decode(KeyDecoder& decoder, const std::vector<std::string>& pieces) {
  Keys keys;
  for (const std::string& piece : pieces) {
    decoder.Push(piece);
    // A quiet time of 0 means that more may follow at once. The decoder must hold back a beginning
    // such as ESC here, or the pieces would come out as separate keys.
    TakeKeys(decoder, 0, keys);
  }
  TakeKeys(decoder, kDelay, keys);
  // Once the delay has passed, even an unfinished sequence must have been given out or dropped, so
  // a wait here is a failure too.
  EXPECT_EQ(decoder.Next(kDelay).kind, Step::Kind::kNothing) << "bytes left after the delay";
  return keys;
}

Keys Decode(const CapabilityLookup& entry, const std::vector<std::string>& pieces) {
  // A new decoder for each call keeps bytes left by one case out of the next.
  KeyDecoder decoder(entry, kDelay);
  return Decode(decoder, pieces);
}

Keys Decode(const CapabilityLookup& entry, std::string_view bytes) {
  return Decode(entry, std::vector<std::string>{std::string(bytes)});
}

// Has no string for any capability, so the decoder works from its built-in sequences alone.
const CapabilityLookup kNoEntry = [](std::string_view) { return std::string(); };

struct Sequence {
  std::string bytes;
  Key key;
};

// The key capabilities of an entry, in the order in which the first of two
// with the same bytes wins.
const struct {
  const char* name;
  Key key;
  // Laid out by hand, in columns.
  // clang-format off
} kCapabilityKeys[] = {
    {"kcuu1", Extended(kUp)},   {"kcud1", Extended(kDown)},     {"kcub1", Extended(kLeft)},
    {"kcuf1", Extended(kRight)}, {"kpp", Extended(kPgUp)},      {"knp", Extended(kPgDn)},
    {"khome", Extended(kHome)}, {"kend", Extended(kEnd)},       {"kich1", Extended(kIns)},
    {"kdch1", Extended(kDel)},  {"kcbt", Extended(kShiftTab)},  {"kf1", F(1)},
    {"kf2", F(2)},              {"kf3", F(3)},                  {"kf4", F(4)},
    {"kf5", F(5)},              {"kf6", F(6)},                  {"kf7", F(7)},
    {"kf8", F(8)},              {"kf9", F(9)},                  {"kf10", F(10)},
    {"ka1", Extended(kHome)},   {"ka3", Extended(kPgUp)},       {"kc1", Extended(kEnd)},
    {"kc3", Extended(kPgDn)},   {"kfnd", Extended(kHome)},      {"kslt", Extended(kEnd)},
    {"kll", Extended(kEnd)},    {"kbs", Plain(kBackspace)},     {"kent", Plain(kEnter)},
    {"kPRV5", Extended(kCtrlPgUp)}, {"kNXT5", Extended(kCtrlPgDn)},
};
// clang-format on

// What terminals send whatever their entry says.
std::vector<Sequence> Alternates() {
  // The number after the semicolon is 1 plus the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is
  // Ctrl, 6 is Ctrl with Shift, 7 is Ctrl with Alt and 13 is Ctrl with Meta, which all make
  // Ctrl-PgUp of PgUp, while 9 is Meta alone and does not. In rxvt's forms the last byte tells: ^
  // is Ctrl, $ is Shift and @ is both.
  std::vector<Sequence> all = {
      // The cursor keys in both keypad modes, with xterm's modifiers, and
      // rxvt's Shift (CSI a) and Ctrl (SS3 a) forms.
      {"\033[A", Extended(kUp)},
      {"\033OA", Extended(kUp)},
      {"\033[B", Extended(kDown)},
      {"\033OB", Extended(kDown)},
      {"\033[C", Extended(kRight)},
      {"\033OC", Extended(kRight)},
      {"\033[D", Extended(kLeft)},
      {"\033OD", Extended(kLeft)},
      {"\033[1;2A", Extended(kUp)},
      {"\033[1;5A", Extended(kUp)},
      {"\033[1;3B", Extended(kDown)},
      {"\033[1;5C", Extended(kRight)},
      {"\033[1;6D", Extended(kLeft)},
      {"\033O5A", Extended(kUp)},
      {"\033O2D", Extended(kLeft)},
      {"\033[a", Extended(kUp)},
      {"\033[b", Extended(kDown)},
      {"\033[c", Extended(kRight)},
      {"\033[d", Extended(kLeft)},
      {"\033Oa", Extended(kUp)},
      {"\033Ob", Extended(kDown)},
      {"\033Oc", Extended(kRight)},
      {"\033Od", Extended(kLeft)},
      // Home and End: xterm, tmux, the Linux console, rxvt.
      {"\033[H", Extended(kHome)},
      {"\033OH", Extended(kHome)},
      {"\033[F", Extended(kEnd)},
      {"\033OF", Extended(kEnd)},
      {"\033[1;5H", Extended(kHome)},
      {"\033[1;2F", Extended(kEnd)},
      {"\033[1~", Extended(kHome)},
      {"\033[7~", Extended(kHome)},
      {"\033[4~", Extended(kEnd)},
      {"\033[8~", Extended(kEnd)},
      {"\033[1;5~", Extended(kHome)},
      {"\033[7^", Extended(kHome)},
      {"\033[8$", Extended(kEnd)},
      {"\033[8@", Extended(kEnd)},
      // Ins and Del.
      {"\033[2~", Extended(kIns)},
      {"\033[3~", Extended(kDel)},
      {"\033[2;2~", Extended(kIns)},
      {"\033[3;5~", Extended(kDel)},
      {"\033[2^", Extended(kIns)},
      {"\033[3$", Extended(kDel)},
      // PgUp and PgDn: Ctrl makes Ctrl-PgUp and Ctrl-PgDn of them, with or
      // without other modifiers; Shift, Alt or Meta alone leave them be.
      {"\033[5~", Extended(kPgUp)},
      {"\033[6~", Extended(kPgDn)},
      {"\033[5;5~", Extended(kCtrlPgUp)},
      {"\033[6;5~", Extended(kCtrlPgDn)},
      {"\033[5;6~", Extended(kCtrlPgUp)},
      {"\033[6;7~", Extended(kCtrlPgDn)},
      {"\033[5;13~", Extended(kCtrlPgUp)},
      {"\033[5;2~", Extended(kPgUp)},
      {"\033[6;3~", Extended(kPgDn)},
      {"\033[5;9~", Extended(kPgUp)},
      {"\033[5^", Extended(kCtrlPgUp)},
      {"\033[6^", Extended(kCtrlPgDn)},
      {"\033[5@", Extended(kCtrlPgUp)},
      {"\033[6$", Extended(kPgDn)},
      {"\033[5$", Extended(kPgUp)},
      // Shift-Tab.
      {"\033[Z", Extended(kShiftTab)},
      {"\033\t", Extended(kShiftTab)},
      {"\033[1;2Z", Extended(kShiftTab)},
      // F1..F10: vt100 and xterm, vt220 and rxvt, the Linux console, with
      // modifiers.
      {"\033OP", F(1)},
      {"\033OQ", F(2)},
      {"\033OR", F(3)},
      {"\033OS", F(4)},
      {"\033[11~", F(1)},
      {"\033[12~", F(2)},
      {"\033[13~", F(3)},
      {"\033[14~", F(4)},
      {"\033[15~", F(5)},
      {"\033[17~", F(6)},
      {"\033[18~", F(7)},
      {"\033[19~", F(8)},
      {"\033[20~", F(9)},
      {"\033[21~", F(10)},
      {"\033[[A", F(1)},
      {"\033[[B", F(2)},
      {"\033[[C", F(3)},
      {"\033[[D", F(4)},
      {"\033[[E", F(5)},
      {"\033[1;2P", F(1)},
      {"\033[1;5Q", F(2)},
      {"\033[1;3R", F(3)},
      {"\033[1;2S", F(4)},
      {"\033O2P", F(1)},
      {"\033O5S", F(4)},
      {"\033[15;2~", F(5)},
      {"\033[21;5~", F(10)},
      {"\033[11^", F(1)},
  };
  // Both cases of a letter give the same Alt key. The capital O is among them, although ESC O also
  // begins the SS3 sequences, so Alt-O on its own can be told only by the delay or by the next
  // byte.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    all.push_back({std::string{'\033', letter}, Alt(letter)});
    all.push_back({std::string{'\033', static_cast<char>(letter - 'a' + 'A')}, Alt(letter)});
  }
  return all;
}

// The sequences of a type: its entry's, and the alternates where the entry
// gives their bytes no other key.
std::vector<Sequence> SequencesOf(const TerminfoStrings& strings) {
  // emplace keeps the key that is already there, so the order of the two loops is the order of
  // precedence. For vt52, ESC A enters as Up from kcuu1, and the later Alt-A for the same bytes is
  // dropped.
  std::map<std::string, Key> by_bytes;
  for (const auto& capability : kCapabilityKeys) {
    const auto it = strings.find(capability.name);
    // A capability that the entry lacks or leaves empty gives no bytes to send, so there is
    // nothing to test for it.
    if (it != strings.end() && !it->second.empty()) by_bytes.emplace(it->second, capability.key);
  }
  for (const Sequence& alternate : Alternates()) by_bytes.emplace(alternate.bytes, alternate.key);
  std::vector<Sequence> all;
  for (const auto& [bytes, key] : by_bytes) all.push_back({bytes, key});
  return all;
}

// Bytes that the entries give, pinned here so that a lookup that reads the
// wrong capability shows, where the same bytes mean different keys to
// different types, and where the entry overrules an alternate.
const struct {
  // Must be one of the types in the instantiation below. A pin for another name would be skipped
  // in silence.
  const char* type;
  const char* bytes;
  Key key;
} kEntryPins[] = {
    {"xterm", "\033Oq", Extended(kEnd)},
    {"xterm", "\033Os", Extended(kPgDn)},
    {"xterm", "\033Ow", Extended(kHome)},
    {"xterm", "\033Oy", Extended(kPgUp)},
    {"xterm", "\033OM", Plain(kEnter)},
    {"xterm", "\x7f", Plain(kBackspace)},
    {"xterm-256color", "\033OM", Plain(kEnter)},
    {"vt100", "\033Oq", Extended(kHome)},
    {"vt100", "\033Os", Extended(kPgUp)},
    {"vt100", "\033Ow", F(9)},
    {"vt100", "\033Ox", F(10)},
    {"vt100", "\033Ot", F(5)},
    {"vt100", "\033Ol", F(8)},
    {"vt100", "\033Op", Extended(kEnd)},
    {"vt100", "\033On", Extended(kPgDn)},
    {"vt100", "\b", Plain(kBackspace)},
    {"linux", "\033[[E", F(5)},
    {"linux", "\033\t", Extended(kShiftTab)},
    {"tmux-256color", "\033[1~", Extended(kHome)},
    {"rxvt-unicode-256color", "\033[7~", Extended(kHome)},
    {"rxvt-unicode-256color", "\033[5^", Extended(kCtrlPgUp)},
    {"rxvt-unicode-256color", "\033OM", Plain(kEnter)},
    // vt52's cursor keys are Esc and a capital, which elsewhere is Alt and
    // the letter.
    {"vt52", "\033A", Extended(kUp)},
    {"vt52", "\033D", Extended(kLeft)},
};

class KeyDecoderOfType : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    strings_ = TerminfoStringsOf(GetParam());
    // A fatal failure in SetUp keeps the test body from running, so a machine without the entry
    // fails with this message and not with a row of wrong keys.
    ASSERT_FALSE(strings_.empty()) << "no terminfo entry for " << GetParam();
    sequences_ = SequencesOf(strings_);
  }
  CapabilityLookup Entry() const { return LookupOf(strings_); }

  TerminfoStrings strings_;
  std::vector<Sequence> sequences_;
};

// Each sequence arrives whole and is followed by the delay, so even one that is also the beginning
// of a longer one must end as its own key.
TEST_P(KeyDecoderOfType, EverySequenceGivesItsKey) {
  for (const Sequence& s : sequences_) {
    EXPECT_EQ(ShowKeys(Decode(Entry(), s.bytes)), ShowKeys({s.key}))
        << GetParam() << " " << ShowBytes(s.bytes);
  }
  for (const auto& pin : kEntryPins) {
    // Compared as string views, because two const char pointers would be compared by address.
    if (std::string_view(pin.type) != GetParam()) continue;
    EXPECT_EQ(ShowKeys(Decode(Entry(), pin.bytes)), ShowKeys({pin.key}))
        << GetParam() << " " << ShowBytes(pin.bytes);
  }
}

// What follows each sequence in the tests below: a key of its own that
// extends none (a letter would make ESC O and it an SS3 sequence).
constexpr char kAfter = '\x01';

// All sequences go through one decoder as a single stream. If one took a byte too many or too few,
// its neighbour would come out wrong; ESC O followed by kAfter, for instance, must give Alt-O and
// then Ctrl-A.
TEST_P(KeyDecoderOfType, SequencesInARowKeepTheirBoundaries) {
  std::string stream;
  Keys expected;
  for (const Sequence& s : sequences_) {
    stream += s.bytes;
    stream += kAfter;
    expected.push_back(s.key);
    expected.push_back(Plain(kAfter));
  }
  EXPECT_EQ(ShowKeys(Decode(Entry(), stream)), ShowKeys(expected)) << GetParam();
}

TEST_P(KeyDecoderOfType, SplitsGiveTheSameKeys) {
  for (const Sequence& s : sequences_) {
    // Tries each inner boundary: "\033[A" is cut after ESC and after the bracket. A sequence of
    // one byte has no such place and skips the loop.
    for (std::size_t at = 1; at < s.bytes.size(); ++at) {
      const Keys keys = Decode(Entry(), {s.bytes.substr(0, at), s.bytes.substr(at) + kAfter});
      EXPECT_EQ(ShowKeys(keys), ShowKeys({s.key, Plain(kAfter)}))
          << GetParam() << " " << ShowBytes(s.bytes) << " split after " << at;
    }
    // The hardest split: the decoder is asked after each byte and has to wait at each beginning.
    // No kAfter follows here, so the delay decides the last key where the bytes could still go on.
    std::vector<std::string> bytes;
    for (const char c : s.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(ShowKeys(Decode(Entry(), bytes)), ShowKeys({s.key}))
        << GetParam() << " " << ShowBytes(s.bytes) << " byte by byte";
  }
}

// gtest allows no hyphen in a test name, so "xterm-256color" becomes "xterm_256color".
INSTANTIATE_TEST_SUITE_P(Types, KeyDecoderOfType,
                         ::testing::Values("xterm-256color", "xterm", "tmux-256color",
                                           "screen-256color", "linux", "vt100",
                                           "rxvt-unicode-256color", "vt52"),
                         [](const ::testing::TestParamInfo<const char*>& type) {
                           std::string name = type.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(KeyDecoder, TheEntryWinsOverTheAlternates) {
  // Most of these strings collide with something the decoder knows by itself. The kf4 string is
  // both a key and a beginning, so it must not cut off longer sequences.
  const TerminfoStrings entry = {
      {"kf1", "\033[A"},       // an alternate's Up
      {"kend", "\033[1~"},     // an alternate's Home
      {"kf2", "\033x"},        // Alt-X
      {"kf3", "\033[[A"},      // the Linux console's F1
      {"kcbt", "\033[99z"},    // a sequence no table knows
      {"kf4", "\033O"},        // Alt-O, and the beginning of every SS3
      {"khome", "\033[5;5~"},  // Ctrl-PgUp
      {"kf5", "\x01@\r"},      // a Televideo's F1: Ctrl-A and more
  };
  // Besides the overruled bytes, two built-in sequences must survive: ESC O A is still Up although
  // ESC O is now F4, and ESC [ B is still Down although ESC [ A is now F1.
  const Sequence cases[] = {
      {"\033[A", F(1)},          {"\033[1~", Extended(kEnd)},       {"\033x", F(2)},
      {"\033[[A", F(3)},         {"\033[99z", Extended(kShiftTab)}, {"\033O", F(4)},
      {"\033OA", Extended(kUp)}, {"\033[5;5~", Extended(kHome)},    {"\033[B", Extended(kDown)},
      {"\x01@\r", F(5)},
  };
  for (const Sequence& c : cases) {
    EXPECT_EQ(ShowKeys(Decode(LookupOf(entry), c.bytes)), ShowKeys({c.key})) << ShowBytes(c.bytes);
    // Fed singly, ESC O is already a full match when its last byte arrives. It must still wait,
    // since another byte could make it an SS3 sequence.
    std::vector<std::string> bytes;
    for (const char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(ShowKeys(Decode(LookupOf(entry), bytes)), ShowKeys({c.key}))
        << ShowBytes(c.bytes) << " byte by byte";
  }
}

TEST(KeyDecoder, ABeginningOfAnEntrysSequenceWaits) {
  const TerminfoStrings entry = {{"kf5", "\x01@\r"}};
  KeyDecoder decoder(LookupOf(entry), kDelay);
  // Two of the three bytes of kf5. Ctrl-A is an ordinary key otherwise, but here it may be the
  // start of F5.
  decoder.Push("\x01@");
  EXPECT_EQ(decoder.Next(0).kind, Step::Kind::kWait);
  Keys keys;
  TakeKeys(decoder, kDelay, keys);
  // The third byte did not come in time, so the held bytes are given out as what they are by
  // themselves.
  EXPECT_EQ(ShowKeys(keys), ShowKeys({Plain(1), Plain('@')}));
  // Here the second byte already rules out F5, so both keys come out without the third.
  EXPECT_EQ(ShowKeys(Decode(LookupOf(entry), "\x01x")), ShowKeys({Plain(1), Plain('x')}));
}

TEST(KeyDecoder, EntrySequencesOfTextAreIgnored) {
  // A key whose sequence began with a printable or a UTF-8 byte would take
  // that text from whoever types it.
  const TerminfoStrings entry = {{"kf1", "q"}, {"kf2", "\xC3\xA9"}, {"kf3", "\033[11~"}};
  // The first two keys are read as text, and the accented e becomes 0x82 in code page 437. F3 for
  // the last sequence, which would be F1 without the entry, shows that the rest of the entry is
  // still used.
  EXPECT_EQ(ShowKeys(Decode(LookupOf(entry), "q\xC3\xA9\033[11~")),
            ShowKeys({Plain('q'), Plain(0x82), F(3)}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder(kNoEntry, kDelay);
  decoder.Push("\033");
  Step step = decoder.Next(0);
  EXPECT_EQ(step.kind, Step::Kind::kWait);
  EXPECT_EQ(step.wait_ms, kDelay);
  // The wait shrinks by the quiet time: 25 - 10 leaves 15. At exactly 25 the wait is over and Esc
  // is a key.
  step = decoder.Next(10);
  EXPECT_EQ(step.kind, Step::Kind::kWait);
  EXPECT_EQ(step.wait_ms, kDelay - 10);
  step = decoder.Next(kDelay);
  EXPECT_EQ(step.kind, Step::Kind::kKey);
  EXPECT_EQ(step.key, Plain(kEsc));
  EXPECT_EQ(decoder.Next(kDelay).kind, Step::Kind::kNothing);
}

// With a delay of 200, a quiet time of 150 leaves 50. With a delay of 0 a lone Esc is final on the
// first call, so there is nothing to wait for.
TEST(KeyDecoder, TheDelayIsTheCallersAndNoneDecidesAtOnce) {
  KeyDecoder slow(kNoEntry, 200);
  slow.Push("\033");
  EXPECT_EQ(slow.Next(150).wait_ms, 50);
  KeyDecoder none(kNoEntry, 0);
  none.Push("\033");
  const Step step = none.Next(0);
  EXPECT_EQ(step.kind, Step::Kind::kKey);
  EXPECT_EQ(step.key, Plain(kEsc));
}

// The letter comes after 5 of the 25 milliseconds and joins the Esc still held in the decoder.
TEST(KeyDecoder, EscAndALetterWithinTheDelayIsAlt) {
  KeyDecoder decoder(kNoEntry, kDelay);
  decoder.Push("\033");
  EXPECT_EQ(decoder.Next(0).kind, Step::Kind::kWait);
  decoder.Push("c");
  const Step step = decoder.Next(5);
  EXPECT_EQ(step.kind, Step::Kind::kKey);
  EXPECT_EQ(step.key, Extended(kAltC));
  // After the delay Esc has been typed: the letter is a letter.
  decoder.Push("\033");
  // This call takes the Esc out before the letter is pushed, so nothing is left for the c to join.
  EXPECT_EQ(decoder.Next(kDelay).key, Plain(kEsc));
  decoder.Push("c");
  EXPECT_EQ(decoder.Next(0).key, Plain('c'));
}

TEST(KeyDecoder, AnUnfinishedSequenceIsTypedAfterTheDelay) {
  // ESC and a bracket fall apart into two typed keys, while ESC O already has a meaning of its own
  // and comes out as Alt-O, with any later byte typed after it.
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\033[", {Plain(kEsc), Plain('[')}},
      {"\033[1;", {Plain(kEsc), Plain('['), Plain('1'), Plain(';')}},
      {"\033[[", {Plain(kEsc), Plain('['), Plain('[')}},
      {"\033O", {Alt('o')}},
      {"\033O5", {Alt('o'), Plain('5')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(kNoEntry, kDelay);
    decoder.Push(c.bytes);
    // One millisecond short of the delay, so the whole beginning must still be held back.
    const Step step = decoder.Next(kDelay - 1);
    EXPECT_EQ(step.kind, Step::Kind::kWait) << ShowBytes(c.bytes);
    EXPECT_EQ(step.wait_ms, 1) << ShowBytes(c.bytes);
    Keys keys;
    TakeKeys(decoder, kDelay, keys);
    EXPECT_EQ(ShowKeys(keys), ShowKeys(c.keys)) << ShowBytes(c.bytes);
  }
}

// The drain uses a quiet time of 0, so these keys have to come without any wait. In "\033\033[A"
// the first ESC is given out as soon as the second arrives, and the second then begins the Up
// sequence.
TEST(KeyDecoder, EscBeforeWhatBeginsNoSequenceIsTypedAtOnce) {
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\0331", {Plain(kEsc), Plain('1')}},
      {"\033 ", {Plain(kEsc), Plain(' ')}},
      {"\033\r", {Plain(kEsc), Plain(kEnter)}},
      {"\033\x7f", {Plain(kEsc), Plain(kBackspace)}},
      {"\033\033[A", {Plain(kEsc), Extended(kUp)}},
      {"\033\xC3\xA9", {Plain(kEsc), Plain(0x82)}},
      // A sequence broken off by a byte that belongs to none.
      {"\033[1;\x01", {Plain(kEsc), Plain('['), Plain('1'), Plain(';'), Plain(1)}},
      {"\033[[\x01", {Plain(kEsc), Plain('['), Plain('['), Plain(1)}},
      {"\033O\r", {Alt('o'), Plain(kEnter)}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(kNoEntry, kDelay);
    decoder.Push(c.bytes);
    Keys keys;
    TakeKeys(decoder, 0, keys);
    EXPECT_EQ(ShowKeys(keys), ShowKeys(c.keys)) << ShowBytes(c.bytes);
    // Not a wait either: no byte of the broken sequence may stay behind to join later input.
    EXPECT_EQ(decoder.Next(0).kind, Step::Kind::kNothing) << ShowBytes(c.bytes);
  }
}

// Reports that a terminal sends by itself have the form of key sequences. If they were not
// swallowed whole, their digits and letters would appear as typed text.
TEST(KeyDecoder, UnknownCompleteSequencesGiveNothing) {
  const char* const cases[] = {
      "\033[99z",    "\033[?1;2c",  // a device attributes report
      "\033[24;80R", "\033[200~",   // a cursor position report, paste mode
      "\033[1;2;3A", "\033[2A",    "\033[ q", "\033[>0;95;0c", "\033[27;5;13~", "\033[9^",
      "\033[[Z",     "\033Ou",     "\033O~",  "\033[I",        "\033[O",        "\033[5;5^",
  };
  for (const char* bytes : cases) {
    KeyDecoder decoder(kNoEntry, kDelay);
    // The k shows where the sequence ended. As it is the first key to come out, nothing leaked
    // before it, and it was not swallowed along with the rest.
    decoder.Push(std::string(bytes) + "k");
    const Step step = decoder.Next(0);
    EXPECT_EQ(step.kind, Step::Kind::kKey) << ShowBytes(bytes);
    EXPECT_EQ(step.key, Plain('k')) << ShowBytes(bytes);
    EXPECT_EQ(decoder.Next(0).kind, Step::Kind::kNothing) << ShowBytes(bytes);
  }
}

// There is a limit to how long a sequence may grow. Beyond it the bytes are given out as typed:
// Esc, the bracket, 40 digits and the tilde make 43 keys.
TEST(KeyDecoder, OverlongSequencesAreNoKeysAndLoseNoByte) {
  const std::string digits(40, '1');
  Keys expected = {Plain(kEsc), Plain('[')};
  for (const char c : digits) expected.push_back(Plain(static_cast<uint8_t>(c)));
  expected.push_back(Plain('~'));
  EXPECT_EQ(ShowKeys(Decode(kNoEntry, "\033[" + digits + "~")), ShowKeys(expected));
}

TEST(KeyDecoder, ControlBytes) {
  // Both 0x7F and 0x08 are Backspace, a zero byte gives no key, and line feed stays code 10
  // instead of becoming Enter. The strings with a zero byte are built with a length, because a
  // plain literal would end at it.
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"\x7f", {Plain(kBackspace)}},
      {"\b", {Plain(kBackspace)}},
      {std::string(1, '\0'), {}},
      {"\t", {Plain(kTab)}},
      {"\r", {Plain(kEnter)}},
      {"\n", {Plain(10)}},
      {"\x01", {Plain(1)}},
      {"\x1f", {Plain(31)}},
      {" ~", {Plain(' '), Plain('~')}},
      {std::string("a\0b", 3), {Plain('a'), Plain('b')}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowKeys(Decode(kNoEntry, c.bytes)), ShowKeys(c.keys)) << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoder, Utf8TextInCodePage437) {
  // A character with a place in code page 437 becomes that code; one without keeps its code point,
  // with code 0. Among the malformed cases are an overlong form (C0 AF), a surrogate (ED A0 80)
  // and a value above U+10FFFF (F4 90 80 80). Their literals are cut in two because a hex escape
  // would take a following letter such as "a" as another digit.
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"Z\xC3\xBCrich", {Plain('Z'), Plain(0x81), Plain('r'), Plain('i'), Plain('c'), Plain('h')}},
      {"caf\xC3\xA9", {Plain('c'), Plain('a'), Plain('f'), Plain(0x82)}},
      {"\xC2\xBD", {Plain(0xAB)}},
      {"\xC3\x9F", {Plain(0xE1)}},
      {"\xE2\x94\x80", {Plain(0xC4)}},
      {"\xC2\xA0", {Plain(0xFF)}},
      {"\xC2\xA7", {Plain(21)}},  // the section sign has a code below 32
      {"\xE2\x96\x92", {Plain(0xB1)}},
      {"\xE4\xB8\xAD", {Key{0, false, U'\u4E2D'}}},
      {"\xF0\x9F\x98\x80", {Key{0, false, U'\U0001F600'}}},
      {"\xE2\x82\xAC", {Key{0, false, U'\u20AC'}}},
      {"\xC2\x85", {}},  // NEL, a C1 control
      // No UTF-8: dropped a byte at a time, what follows kept.
      {"\x80"
       "a",
       {Plain('a')}},
      {"\xC3"
       "A",
       {Plain('A')}},
      {"\xE2\x94"
       "b",
       {Plain('b')}},
      {"\xFF\xFE"
       "c",
       {Plain('c')}},
      {"\xC0\xAF"
       "d",
       {Plain('d')}},
      {"\xED\xA0\x80"
       "e",
       {Plain('e')}},
      {"\xF4\x90\x80\x80"
       "f",
       {Plain('f')}},
      {"\xE4\xB8", {}},  // unfinished when the delay passes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShowKeys(Decode(kNoEntry, c.bytes)), ShowKeys(c.keys)) << ShowBytes(c.bytes);
    // A lead byte on its own must wait for the next one, and a broken character must be dropped
    // without the letter behind it, just as when all bytes come together.
    std::vector<std::string> bytes;
    for (const char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(ShowKeys(Decode(kNoEntry, bytes)), ShowKeys(c.keys))
        << ShowBytes(c.bytes) << " byte by byte";
  }
}

// Text waits by the same delay as ESC: after 3 quiet milliseconds, 22 of the 25 are left. The
// third byte then completes the character at once.
TEST(KeyDecoder, AnUnfinishedCharacterWaitsForItsRest) {
  KeyDecoder decoder(kNoEntry, kDelay);
  decoder.Push("\xE4\xB8");
  const Step step = decoder.Next(3);
  EXPECT_EQ(step.kind, Step::Kind::kWait);
  EXPECT_EQ(step.wait_ms, kDelay - 3);
  decoder.Push("\xAD");
  EXPECT_EQ(decoder.Next(0).key, (Key{0, false, U'\u4E2D'}));
}

TEST(KeyDecoder, NothingBufferedIsNothing) {
  KeyDecoder decoder(kNoEntry, kDelay);
  EXPECT_EQ(decoder.Next(0).kind, Step::Kind::kNothing);
  // An empty push must not start a wait, and a quiet time far beyond the delay must not make a key
  // out of no bytes.
  decoder.Push("");
  EXPECT_EQ(decoder.Next(1000).kind, Step::Kind::kNothing);
}

// ESCDELAY as curses reads it; a value that is no number (a typo, "25ms")
// keeps the default rather than making every lone Esc final at once.
TEST(EscapeDelayFrom, TheNumberOrTheDefault) {
  // Null stands for an unset variable. The whole value has to be digits, so a sign, a leading
  // blank or a unit gives 25. Numbers above 10000 are cut to 10000, even those too large for any
  // integer type.
  const struct {
    const char* value;
    int ms;
  } cases[] = {
      {nullptr, 25},
      {"", 25},
      {"0", 0},
      {"100", 100},
      {"10000", 10000},
      {"10001", 10000},
      {"abc", 25},
      {"25ms", 25},
      {"-5", 25},
      {" 50", 25},
      {"99999999999999999999999", 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeDelayFrom(c.value), c.ms) << (c.value == nullptr ? "unset" : c.value);
  }
}

}  // namespace
}  // namespace quire::console::curses
