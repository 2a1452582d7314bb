/*
 * Checks how a stored line of a manuscript image becomes text: which bytes turn into tokens, tabs,
 * style codes or plain characters, and where reading stops. Each test lays down lines with
 * ImageBuilder, takes a Manuscript from Get() and decodes by line number, counted from 1, through
 * PlainLine or element by element through LineWalker. The byte rules run as one parameterised test
 * over a table of cases. Damaged counts and offsets are written into the image after the builder
 * has filled it and before Get() is called.
 */
#include "manuscript/line_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_builder.h"

namespace quire::manuscript {
namespace {

using testing::ImageBuilder;
using testing::OverwriteWord;

// Takes numbers and character literals in one list, so that control bytes and bytes above 127 can
// stand beside letters. A hex escape in a string literal would swallow any hex digit that follows
// it.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(TokenDictionary, MatchesTheTableAtItsLandmarks) {
  struct Case {
    int token;
    std::string_view text;
  };
  const Case cases[] = {
      {127, " will "}, {131, ", and "}, {132, " the "}, {138, ".  Th"},
      {150, "they "},  {151, " the"},   {153, "    "},  {165, ".  I"},
      {174, " but"},   {175, ".  "},    {177, "   "},   {212, "se "},
      {213, "s "},     {237, "  "},     {238, ", "},    {254, "us"},
  };
  // The table starts at token 127, so token 132 is entry 5 and token 254 is entry 127. A string
  // dropped or added between two landmarks shifts those after it and fails here.
  for (const Case& c : cases)
    EXPECT_EQ(TokenDictionary[static_cast<std::size_t>(c.token - 127)], c.text) << c.token;
}

struct DecodeCase {
  const char* name;
  bool packed;
  std::string stored;
  bool keep_styles;
  std::string expected;
};

class PlainLineTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PlainLineTest, Decodes) {
  const DecodeCase& c = GetParam();
  ImageBuilder b;
  b.Packed(c.packed).Line(c.stored);
  EXPECT_EQ(PlainLine(b.Get(), 1, c.keep_styles), c.expected);
}

// The cases pin which rule wins where several meet. In a packed image a first byte 1 marks a
// literal line: the mark is dropped and 132 stays a byte, but a tab still gives eight blanks and
// style code 6 is still removed. Further in, 1 is a character, so {'a', 1, 132} gives "a", the
// byte 1 and " the ". In an unpacked image neither mark nor tokens apply, while tabs do.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainLineTest,
    ::testing::Values(
        DecodeCase{"plain", true, "Hello", false, "Hello"},
        DecodeCase{"tokens", true, Bytes({'A', 132, 'c', 'a', 't'}), false, "A the cat"},
        DecodeCase{"token153_is_four_blanks", true, Bytes({'a', 153, 'b'}), false, "a    b"},
        DecodeCase{"token254", true, Bytes({'b', 254}), false, "bus"},
        DecodeCase{"byte255_is_a_character", true, Bytes({'x', 255}), false, "x\xFF"},
        DecodeCase{"tab_is_eight_blanks_not_a_stop", true, "abc\tZ", false, "abc        Z"},
        DecodeCase{"styles_dropped", true, Bytes({6, 'A', 5}), false, "A"},
        DecodeCase{"styles_kept", true, Bytes({6, 'A', 5}), true, Bytes({6, 'A', 5})},
        DecodeCase{"all_six_styles_kept", true, Bytes({3, 4, 5, 6, 16, 17}), true,
                   Bytes({3, 4, 5, 6, 16, 17})},
        DecodeCase{"section_mark_kept_plain", true, "a~b", false, "a~b"},
        DecodeCase{"section_mark_kept_styled", true, "~b", true, "~b"},
        DecodeCase{"literal_line", true, Bytes({1, 132, 200, 'a'}), false, Bytes({132, 200, 'a'})},
        DecodeCase{"literal_line_keeps_tabs_and_styles", true, Bytes({1, '\t', 6, 130}), false,
                   "        " + Bytes({130})},
        DecodeCase{"mark_after_first_byte_is_a_character", true, Bytes({'a', 1, 132}), false,
                   "a\x01 the "},
        DecodeCase{"unpacked_keeps_high_bytes", false, Bytes({132, 'x', 254}), false,
                   Bytes({132, 'x', 254})},
        DecodeCase{"unpacked_keeps_leading_mark", false, Bytes({1, 'x'}), false, Bytes({1, 'x'})},
        DecodeCase{"unpacked_tab_still_eight", false, "\t.", false, "        ."},
        DecodeCase{"empty_line", true, "", false, ""},
        DecodeCase{"empty_literal_line", true, Bytes({1}), false, ""},
        DecodeCase{"other_controls_are_characters", true, Bytes({2, 7, 27}), false,
                   Bytes({2, 7, 27})}),
    [](const ::testing::TestParamInfo<DecodeCase>& param_info) {
      // GoogleTest accepts letters, digits and underscores here, and needs each name to differ
      // within the suite.
      return std::string(param_info.param.name);
    });

TEST(PlainLine, OutsideTheLinesIsEmpty) {
  ImageBuilder b;
  b.Line("one").Line("two");
  const Manuscript m = b.Get();
  EXPECT_EQ(PlainLine(m, 2, false), "two");
  EXPECT_EQ(PlainLine(m, 3, false), "");  // LineCount + 1
  EXPECT_EQ(PlainLine(m, 0, false), "");
  EXPECT_EQ(PlainLine(m, -1, false), "");
}

TEST(PlainLine, IsCutAt255Characters) {
  ImageBuilder b;
  b.Line(std::string(50, static_cast<char>(127)));  // 50 tokens of six characters
  // The tokens make 300 characters, so the cut falls inside one: 42 whole tokens give 252
  // characters and the 43rd adds its first three.
  const std::string line = PlainLine(b.Get(), 1, false);
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 12), " will  will ");
}

TEST(PlainLine, AMissingCarriageReturnEndsAtTheTextArea) {
  ImageBuilder b;
  b.Line("first");
  // A line 2 that starts 3 bytes before the end and runs off it: the writer
  // ends every line with a carriage return.
  std::vector<uint8_t>& image = b.image();
  OverwriteWord(image, offset::kLineCount, 2);
  OverwriteWord(image, offset::kLineIndex + 2, kTextSize - 3);
  image[kHeaderSize + kTextSize - 3] = 'x';
  image[kHeaderSize + kTextSize - 2] = 'y';
  image[kHeaderSize + kTextSize - 1] = 'z';
  EXPECT_EQ(PlainLine(b.Get(), 2, false), "xyz");
}

TEST(PlainLine, AnOffsetBeyondTheTextAreaIsEmpty) {
  ImageBuilder b;
  b.Line("first");
  // A line 2 whose offset lies beyond the text area, which the writer never gives.
  OverwriteWord(b.image(), offset::kLineCount, 2);
  OverwriteWord(b.image(), offset::kLineIndex + 2, 0xFFFF);
  EXPECT_EQ(PlainLine(b.Get(), 2, false), "");
  EXPECT_TRUE(b.Get().LineBytes(2).empty());
}

TEST(PlainLine, BufferFormReusesItsCapacity) {
  ImageBuilder b;
  b.Line(std::string(60, 'a')).Line("short").Line(std::string(70, 'b'));
  const Manuscript m = b.Get();
  std::string out;
  // With this room set aside first, a later change of data() means that a call replaced the buffer
  // instead of filling it.
  out.reserve(kMaxPlainLine);
  const char* storage = out.data();
  // Ending on the short line after the 70-character one also shows that old contents go: without a
  // reset, "short" would be followed by leftover letters.
  for (int n : {1, 2, 3, 2}) {
    PlainLine(m, n, true, out);
    EXPECT_EQ(out.data(), storage) << "line " << n << " reallocated";
  }
  EXPECT_EQ(out, "short");
}

TEST(LineWalker, GivesKindsAndWidths) {
  ImageBuilder b;
  b.Line(Bytes({'a', 9, 151, 6, '~', 5}));
  const Manuscript m = b.Get();
  LineWalker w(m, 1);
  EXPECT_TRUE(w.expands_tokens());
  EXPECT_FALSE(w.literal());
  struct Want {
    ElementKind kind;
    int width;
    std::string_view text;
  };
  // The section mark has width 0 although PlainLine keeps its '~', so the widths here add up to 13
  // while the plain text without styles has 14 characters.
  const Want want[] = {{ElementKind::Character, 1, ""},   {ElementKind::Tab, 8, ""},
                       {ElementKind::Token, 4, " the"},   {ElementKind::Style, 0, ""},
                       {ElementKind::SectionMark, 0, ""}, {ElementKind::Style, 0, ""}};
  // One Element serves all the calls. The Style after the Token expects an empty text, so Next has
  // to clear what the Token left.
  Element e;
  for (const Want& x : want) {
    ASSERT_TRUE(w.Next(e));
    EXPECT_EQ(e.kind, x.kind);
    EXPECT_EQ(e.width, x.width);
    EXPECT_EQ(e.text, x.text);
  }
  EXPECT_FALSE(w.Next(e));
}

TEST(LineWalker, LiteralLineSkipsTheMark) {
  ImageBuilder b;
  b.Line(Bytes({1, 200}));
  const Manuscript m = b.Get();
  LineWalker w(m, 1);
  EXPECT_TRUE(w.literal());
  EXPECT_FALSE(w.expands_tokens());
  Element e;
  ASSERT_TRUE(w.Next(e));
  EXPECT_EQ(e.kind, ElementKind::Character);
  // Token expansion is off, so 200 comes out as itself. The field must be unsigned: as a signed
  // char the byte would compare as -56.
  EXPECT_EQ(e.byte, 200);
  EXPECT_FALSE(w.Next(e));
}

}  // namespace
}  // namespace quire::manuscript
