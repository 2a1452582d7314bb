/*
 * Checks the conversions between code page 437 bytes, Unicode characters, UTF-8 bytes and plain
 * ASCII substitutes. Tables of known values pin down single results, while loops over the codes
 * check properties such as uniqueness and width. The tests are independent of each other, but one
 * of them switches the process locale and has to put it back.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>
#include <string_view>

namespace quire::base {
namespace {

// Codes below 0x20 are expected as pictures, not control characters: 0x0D is a music note, not a
// carriage return. 0x00 gives a plain space but 0xFF a no-break space, which keeps 0xFF distinct
// from 0x20.
TEST(Cp437, GlyphsOfKnownCodes) {
  const struct {
    int code;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x15, U'\u00A7'},
      {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
      {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'}, {0xD6, U'\u2553'}, {0xDA, U'\u250C'},
      {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

// Starts at 1 because code 0 shares its blank with code 32: included, it would make 32 look like a
// repeat, and its glyph would map back to 32 instead of 0.
TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
    EXPECT_EQ(UnicodeToCp437(glyph), std::optional<uint8_t>(code)) << "code " << code;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<uint8_t>(32));  // never the blank of code 0
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);           // the euro sign is not in 437
  EXPECT_EQ(UnicodeToCp437(U'\u00E3'), std::nullopt);           // nor a-tilde
}

// A glyph two cells wide (or unprintable) would push the rest of the row
// out of place on the terminal.
TEST(Cp437, EveryGlyphIsOneCellWideInAUtf8Locale) {
  // wcwidth follows LC_CTYPE, so without a UTF-8 locale its answers for glyphs outside ASCII would
  // mean nothing here.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 0; code < 256; ++code) {
    // wcwidth gives 2 for a wide character and -1 for an unprintable one, so comparing with 1
    // catches both.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(code)))), 1)
        << "code " << code;
  }
  // The locale belongs to the whole process, so later tests would inherit it. EXPECT_EQ does not
  // leave the test, so this is reached even after a failure.
  std::setlocale(LC_CTYPE, "C");
}

// One case for each encoded length from 1 to 4 bytes. U+00E9 splits into 3 and 0x29, giving C3 (C0
// + 3) and A9 (80 + 29).
TEST(Cp437, Utf8Encoding) {
  const struct {
    char32_t ch;
    std::string utf8;
  } cases[] = {{U'A', "A"},
               {U'\u00E9', "\xC3\xA9"},
               {U'\u2550', "\xE2\x95\x90"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, c.utf8) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
  }
}

// Truncated means that further bytes could still complete the character, invalid that none could.
// So E2 94 is truncated but E2 94 41 is invalid, and empty input counts as truncated.
TEST(Cp437, Utf8Decoding) {
  using Status = Utf8Decoded::Status;
  // Some literals are split before the A because it is a hex digit and would otherwise be read as
  // part of the escape.
  const struct {
    // Built from a C string, so a row containing a zero byte would be cut short there.
    std::string_view bytes;
    Status status;
    char32_t ch;
    // Bytes used by the character alone: C3 A9 followed by x gives 2.
    std::size_t length;
  } cases[] = {
      {"A", Status::kCharacter, U'A', 1},
      {"\xC3\xA9x", Status::kCharacter, U'\u00E9', 2},
      {"\xE2\x94\x80", Status::kCharacter, U'\u2500', 3},
      {"\xF0\x9F\x98\x80", Status::kCharacter, U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", Status::kCharacter, U'\U0010FFFF', 4},
      {"\xED\x9F\xBF", Status::kCharacter, U'\uD7FF', 3},
      {"", Status::kTruncated, 0, 0},
      {"\xC3", Status::kTruncated, 0, 0},
      {"\xE2\x94", Status::kTruncated, 0, 0},
      {"\xF0\x9F\x98", Status::kTruncated, 0, 0},
      {"\x80", Status::kInvalid, 0, 0},  // a stray continuation byte
      {"\xC3"
       "A",
       Status::kInvalid, 0, 0},  // a lead byte not continued
      {"\xE2\x94"
       "A",
       Status::kInvalid, 0, 0},
      {"\xC0\xAF", Status::kInvalid, 0, 0},  // overlong '/'
      {"\xE0\x80\xAF", Status::kInvalid, 0, 0},
      {"\xE0\x9F", Status::kInvalid, 0, 0},          // overlong whatever follows
      {"\xED\xA0\x80", Status::kInvalid, 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Status::kInvalid, 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", Status::kInvalid, 0, 0},
      {"\xFF", Status::kInvalid, 0, 0},
  };
  for (const auto& c : cases) {
    const Utf8Decoded decoded = DecodeUtf8(c.bytes);
    std::string shown;
    // Without the cast a signed char would print C3 as -61 instead of 195.
    for (const char b : c.bytes) shown += " " + std::to_string(static_cast<uint8_t>(b));
    EXPECT_EQ(decoded.status, c.status) << "bytes" << shown;
    // The zeros for character and length in the other rows are fillers.
    if (c.status != Status::kCharacter) continue;
    EXPECT_EQ(decoded.ch, c.ch) << "bytes" << shown;
    EXPECT_EQ(decoded.length, c.length) << "bytes" << shown;
  }
}

TEST(AsciiStandIn, IsPrintableForEveryCode) {
  for (int code = 0; code < 256; ++code) {
    const char c = AsciiStandIn(static_cast<uint8_t>(code));
    // Stops at 126, as 127 is the DEL control character.
    EXPECT_TRUE(c >= 32 && c < 127) << "code " << code;
  }
  const struct {
    int code;
    char stand_in;
  } cases[] = {{0x41, 'A'}, {0x82, 'e'}, {0x9A, 'U'}, {0xC4, '-'}, {0xCD, '='},
               {0xB3, '|'}, {0xBA, '|'}, {0xC9, '+'}, {0xDB, '#'}, {0x18, '^'},
               {0x19, 'v'}, {0x15, 'S'}, {0xE1, 'B'}, {0xFF, ' '}, {0x00, ' '}};
  for (const auto& c : cases) EXPECT_EQ(AsciiStandIn(static_cast<uint8_t>(c.code)), c.stand_in);
}

}  // namespace
}  // namespace quire::base
