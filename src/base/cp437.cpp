/*
 * Translates between code page 437 bytes and Unicode, and offers a plain ASCII substitute for each
 * byte. The glyph tables are the one source for both directions: the forward array is filled from
 * them code by code, and the reverse array holds the same pairs sorted by glyph for a binary
 * search. Both arrays are built at compile time, so a table edit that gives two codes from 1 to
 * 255 the same glyph stops the build. The ASCII substitutes are separate strings indexed by code
 * and must be kept in step with the glyph tables by hand.
 */
#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quire::base {
namespace {

// Codes 0..31: blank, then the adapter's glyphs for the control codes.
constexpr std::array<char16_t, 32> kLow = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr char16_t kHouse = u'\u2302';  // code 127

// Codes 128..255.
constexpr std::array<char16_t, 128> kHigh = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Takes 0..255 only, as the last branch indexes without a check: 219 reads kHigh[91], the full
// block U+2588.
constexpr char32_t GlyphOf(int code) {
  if (code < 32) return kLow[static_cast<std::size_t>(code)];
  if (code < 127) return static_cast<char32_t>(code);
  if (code == 127) return kHouse;
  return kHigh[static_cast<std::size_t>(code - 128)];
}

using Pair = std::pair<char32_t, uint8_t>;

// Codes 1..255 sorted by glyph, for the lookup from Unicode.
constexpr std::array<Pair, 255> Reverse() {
  std::array<Pair, 255> r{};
  // Code 0 is left out because it shows a blank like code 32; with both in the table the glyphs
  // would not be distinct, and a space has to come back as 32.
  for (int c = 1; c < 256; ++c)
    r[static_cast<std::size_t>(c - 1)] = {GlyphOf(c), static_cast<uint8_t>(c)};
  std::sort(r.begin(), r.end());
  return r;
}

constexpr std::array<Pair, 255> kReverse = Reverse();

constexpr bool GlyphsAreDistinct() {
  for (std::size_t i = 1; i < kReverse.size(); ++i) {
    // Equal glyphs are neighbours after the sort, so comparing each pair with the one before it
    // finds any duplicate.
    if (kReverse[i - 1].first == kReverse[i].first) return false;
  }
  return true;
}
static_assert(GlyphsAreDistinct(), "every code must show its own glyph");

// Stand-ins for 0..31, 127 and 128..255; ASCII 32..126 stands for itself.
constexpr char kLowAscii[33] = " @@*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"   // 128..143
    "EaAooouuyOUcLYPf"   // 144..159
    "aiounNao?--%%!<>"   // 160..175
    "###|++++++|+++++"   // 176..191
    "++++-++++++++=++"   // 192..207
    "+++++++++++#####"   // 208..223
    "aBGpSsutFTOd8fen"   // 224..239
    "=+><||/~o..vn2# ";  // 240..255

}  // namespace

constexpr std::array<char32_t, 256> kCp437Glyphs = [] {
  std::array<char32_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) glyphs[static_cast<std::size_t>(code)] = GlyphOf(code);
  return glyphs;
}();

// Code 205, a double horizontal line, takes the last branch and reads kHighAscii[77], which is
// '='.
char AsciiStandIn(uint8_t code) {
  if (code < 32) return kLowAscii[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return '^';
  return kHighAscii[code - 128];
}

// Control characters such as U+000A yield nullopt, since codes 1..31 are entered under their
// picture glyphs; a caller that wants line ends kept has to deal with them itself.
std::optional<uint8_t> UnicodeToCp437(char32_t ch) {
  // Pairs compare by glyph, then code; 0 is below every stored code, so the search lands on the
  // entry for ch itself if there is one.
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), Pair{ch, 0});
  if (it == kReverse.end() || it->first != ch) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast comes first because char may be signed, and a byte such as 0x80 would otherwise turn
  // negative. Glyphs beyond ASCII take two or three bytes, so the string can outgrow the reserve.
  for (const char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace quire::base
