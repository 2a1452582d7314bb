#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quire::base {
namespace {

using Status = Utf8Decoded::Status;

// The bytes as numbers, for a failing case.
std::string Bytes(std::string_view bytes) {
  std::string shown;
  for (const char b : bytes) shown += " " + std::to_string(static_cast<uint8_t>(b));
  return "bytes" + shown;
}

struct DecodeCase {
  std::string_view bytes;
  Status status;
  char32_t ch;         // for a character
  std::size_t length;  // for a character
  // What a whole text of these bytes reads as, a bad byte as U+FFFD each.
  std::u32string text;
};

// Valid 1 to 4 bytes and the edges of each length; overlong forms,
// surrogates, values beyond U+10FFFF, characters cut off at the end, lone
// continuation bytes and bytes that begin nothing.
constexpr char32_t kBad = kReplacementCharacter;
const DecodeCase kDecodeCases[] = {
    {"A", Status::kCharacter, U'A', 1, U"A"},
    {std::string_view("\0", 1), Status::kCharacter, 0, 1, std::u32string(1, U'\0')},
    {"\x7F", Status::kCharacter, U'\x7F', 1, U"\x7F"},
    {"\xC2\x80", Status::kCharacter, U'\u0080', 2, U"\u0080"},
    {"\xC3\xA9x", Status::kCharacter, U'\u00E9', 2, U"\u00E9x"},
    {"\xDF\xBF", Status::kCharacter, U'\u07FF', 2, U"\u07FF"},
    {"\xE0\xA0\x80", Status::kCharacter, U'\u0800', 3, U"\u0800"},
    {"\xE2\x94\x80", Status::kCharacter, U'\u2500', 3, U"\u2500"},
    {"\xED\x9F\xBF", Status::kCharacter, U'\uD7FF', 3, U"\uD7FF"},
    {"\xEE\x80\x80", Status::kCharacter, U'\uE000', 3, U"\uE000"},
    {"\xEF\xBF\xBD", Status::kCharacter, U'\uFFFD', 3, U"\uFFFD"},
    {"\xF0\x90\x80\x80", Status::kCharacter, U'\U00010000', 4, U"\U00010000"},
    {"\xF0\x9F\x98\x80", Status::kCharacter, U'\U0001F600', 4, U"\U0001F600"},
    {"\xF4\x8F\xBF\xBF", Status::kCharacter, U'\U0010FFFF', 4, U"\U0010FFFF"},
    // Overlong forms of '/', of U+07FF and of U+FFFF.
    {"\xC0\xAF", Status::kInvalid, 0, 0, {kBad, kBad}},
    {"\xC1\xBF", Status::kInvalid, 0, 0, {kBad, kBad}},
    {"\xE0\x80\xAF", Status::kInvalid, 0, 0, {kBad, kBad, kBad}},
    {"\xE0\x9F\xBF", Status::kInvalid, 0, 0, {kBad, kBad, kBad}},
    {"\xF0\x8F\xBF\xBF", Status::kInvalid, 0, 0, {kBad, kBad, kBad, kBad}},
    {"\xE0\x9F", Status::kInvalid, 0, 0, {kBad, kBad}},  // overlong whatever follows
    // Surrogates, high and low.
    {"\xED\xA0\x80", Status::kInvalid, 0, 0, {kBad, kBad, kBad}},
    {"\xED\xBF\xBF", Status::kInvalid, 0, 0, {kBad, kBad, kBad}},
    // Beyond U+10FFFF, and lead bytes no character has.
    {"\xF4\x90\x80\x80", Status::kInvalid, 0, 0, {kBad, kBad, kBad, kBad}},
    {"\xF5\x80\x80\x80", Status::kInvalid, 0, 0, {kBad, kBad, kBad, kBad}},
    {"\xF8\x88\x80\x80\x80", Status::kInvalid, 0, 0, {kBad, kBad, kBad, kBad, kBad}},
    {"\xFF", Status::kInvalid, 0, 0, {kBad}},
    // Cut off at the end: more bytes could still complete them.
    {"", Status::kTruncated, 0, 0, U""},
    {"\xC3", Status::kTruncated, 0, 0, {kBad}},
    {"\xE2\x94", Status::kTruncated, 0, 0, {kBad, kBad}},
    {"\xF0\x9F\x98", Status::kTruncated, 0, 0, {kBad, kBad, kBad}},
    // A lead byte that the next byte does not continue: the next byte is
    // read afresh.
    {"\xC3"
     "A",
     Status::kInvalid,
     0,
     0,
     {kBad, U'A'}},
    {"\xE2\x94"
     "A",
     Status::kInvalid,
     0,
     0,
     {kBad, kBad, U'A'}},
    {"\xE2\xC3\xA9", Status::kInvalid, 0, 0, {kBad, U'\u00E9'}},
    // Lone continuation bytes, as Windows-1252 text has them.
    {"\x80", Status::kInvalid, 0, 0, {kBad}},
    {"\x93quoted\x94", Status::kInvalid, 0, 0, U"\uFFFDquoted\uFFFD"},
    {"\xBF\xBF", Status::kInvalid, 0, 0, {kBad, kBad}},
};

TEST(Utf8, DecodesOneCharacterWithItsStatus) {
  for (const DecodeCase& c : kDecodeCases) {
    const Utf8Decoded decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(decoded.status, c.status) << Bytes(c.bytes);
    if (c.status != Status::kCharacter) continue;
    EXPECT_EQ(decoded.ch, c.ch) << Bytes(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << Bytes(c.bytes);
  }
}

TEST(Utf8, AWholeTextReadsEachBadByteAsOneReplacementCharacter) {
  for (const DecodeCase& c : kDecodeCases) {
    std::u32string text;
    for (std::size_t at = 0; at < c.bytes.size();) text.push_back(DecodeUtf8At(c.bytes, at));
    EXPECT_EQ(text, c.text) << Bytes(c.bytes);
    EXPECT_EQ(Utf8Characters(c.bytes), c.text.size()) << Bytes(c.bytes);
    if (c.bytes.empty()) continue;
    // A character moves on by its length; a bad byte by one.
    std::size_t at = 0;
    DecodeUtf8At(c.bytes, at);
    EXPECT_EQ(at, c.status == Status::kCharacter ? c.length : 1u) << Bytes(c.bytes);
  }
}

TEST(Utf8, EncodesAsTheDecoderReads) {
  const struct {
    char32_t ch;
    std::string utf8;
  } cases[] = {{U'A', "A"},
               {U'\u0080', "\xC2\x80"},
               {U'\u00E9', "\xC3\xA9"},
               {U'\u07FF', "\xDF\xBF"},
               {U'\u0800', "\xE0\xA0\x80"},
               {U'\u2550', "\xE2\x95\x90"},
               {U'\uFFFF', "\xEF\xBF\xBF"},
               {U'\U00010000', "\xF0\x90\x80\x80"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"},
               {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, "x" + c.utf8) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
    EXPECT_EQ(Utf8Size(c.ch), c.utf8.size()) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
  }
}

// Every scalar value encoded and decoded again: the encoder writes only
// what the decoder takes, in as many bytes as Utf8Size says.
TEST(Utf8, EveryCharacterRoundTrips) {
  std::string out;
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    if (ch == 0xD800) ch = 0xE000;  // the surrogates are no characters
    out.clear();
    AppendUtf8(out, ch);
    const Utf8Decoded decoded = DecodeUtf8(out);
    ASSERT_EQ(decoded.status, Status::kCharacter) << "U+" << std::hex << static_cast<uint32_t>(ch);
    ASSERT_EQ(decoded.ch, ch);
    ASSERT_EQ(decoded.length, out.size());
    ASSERT_EQ(Utf8Size(ch), out.size());
  }
}

TEST(Utf8, CountsTheCharactersOfAString) {
  const struct {
    std::string_view bytes;
    std::size_t characters;
  } cases[] = {{"", 0},
               {"plain", 5},
               {"caf\xC3\xA9", 4},
               {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", 3},
               {"\xF0\x9F\x98\x80!", 2},
               {"caf\xE9 ok", 7},  // Latin-1: the byte is one
               {"\x93"
                "a\x94",
                3},                 // Windows-1252's quotes
               {"ab\xE2\x94", 4}};  // cut off: a byte each
  for (const auto& c : cases) EXPECT_EQ(Utf8Characters(c.bytes), c.characters) << Bytes(c.bytes);
}

}  // namespace
}  // namespace quire::base
