/*
 * Holds the image writer to two promises: a description within the limits comes back whole through
 * the store's own reading methods, and one past a limit is refused without touching the caller's
 * image. The accepted descriptions are written, validated, read back into a second description and
 * compared field by field; the text area is then walked line by line. The refused ones start from
 * one valid line, take a single change and must yield the exact fault. Further tests fix the bytes
 * of the smallest image and the fault for text that overflows its area by one byte.
 */
#include "manuscript/image_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quire::manuscript {
namespace {

// Sets only the lines; the other fields keep the defaults of ImageDescription, which the writer
// accepts.
ImageDescription WithLines(std::vector<std::string> lines) {
  ImageDescription d;
  d.lines = std::move(lines);
  return d;
}

std::vector<std::string> Repeated(std::size_t count, const std::string& line) {
  return std::vector<std::string>(count, line);
}

// "1", "2", ... "count": strings of their own, so a slot read from the
// wrong place shows.
std::vector<std::string> Numbered(std::size_t count, std::size_t width) {
  std::vector<std::string> strings;
  for (std::size_t i = 1; i <= count; ++i) {
    std::string s = std::to_string(i);
    // Pads the number to the full width with a letter that changes with it: for a width of 4, the
    // first string is "1bbb" and the second "2ccc". Neighbouring slots thus differ in their last
    // byte as well as in their first. A number longer than the width would be cut, so the width
    // has to hold the digits of count.
    s.resize(width, static_cast<char>('a' + i % 26));
    strings.push_back(s);
  }
  return strings;
}

// The starts 1, 2, ... count rise by one, as sections must, and are valid only in a description
// with at least count lines.
std::vector<uint16_t> Starts(std::size_t count) {
  std::vector<uint16_t> starts;
  for (std::size_t k = 1; k <= count; ++k) starts.push_back(static_cast<uint16_t>(k));
  return starts;
}

// What the store reads of every field the description sets.
ImageDescription ReadBack(const Manuscript& m) {
  // Goes through the store's public methods alone, so that reading is tested along with writing. A
  // field added to ImageDescription needs a line here and one in Differences, or the round trip
  // will not compare it.
  ImageDescription d;
  d.LeftMargin = m.LeftMargin();
  d.ColourScheme = m.ColourScheme();
  d.BarLabel = m.BarLabel();
  for (int i = 1; i <= m.HeadingCount(); ++i) d.MenuHeadings.push_back(m.MenuHeading(i));
  d.MenuStyle = m.MenuStyle();
  for (int i = 1; i <= m.TitleCount(); ++i) d.SectionTitles.push_back(m.SectionTitle(i));
  // Starts are counted apart from titles, because a section may have none.
  for (int k = 1; k <= m.StartCount(); ++k) d.SectionStarts.push_back(m.SectionStart(k));
  d.DictionaryPacked = m.DictionaryPacked();
  for (int i = 1; i <= m.InfoCount(); ++i) d.InfoLines.push_back(m.InfoLine(i));
  d.OutputOptions = m.OutputOptions();
  for (int n = 1; n <= m.LineCount(); ++n) {
    // These bytes do not include the carriage return that ends the line in the image, so they
    // compare directly with the described line.
    const auto bytes = m.LineBytes(n);
    d.lines.emplace_back(bytes.begin(), bytes.end());
  }
  return d;
}

// The fields in which two descriptions differ, by name.
std::string Differences(const ImageDescription& a, const ImageDescription& b) {
  // An empty result means that the descriptions agree. A test that expects "" then fails with
  // something like "BarLabel, lines" and not with the contents of thousands of lines.
  std::string out;
  const auto field = [&](const char* name, bool same) {
    if (!same) out += std::string(out.empty() ? "" : ", ") + name;
  };
  field("LeftMargin", a.LeftMargin == b.LeftMargin);
  field("ColourScheme", a.ColourScheme == b.ColourScheme);
  field("BarLabel", a.BarLabel == b.BarLabel);
  field("MenuHeadings", a.MenuHeadings == b.MenuHeadings);
  field("MenuStyle", a.MenuStyle == b.MenuStyle);
  field("SectionTitles", a.SectionTitles == b.SectionTitles);
  field("SectionStarts", a.SectionStarts == b.SectionStarts);
  field("DictionaryPacked", a.DictionaryPacked == b.DictionaryPacked);
  field("InfoLines", a.InfoLines == b.InfoLines);
  field("OutputOptions", a.OutputOptions == b.OutputOptions);
  field("lines", a.lines == b.lines);
  return out;
}

// A named description, kept as a function and built when its test runs.
struct HoldCase {
  const char* name;
  std::function<ImageDescription()> describe;
};

// GoogleTest finds this by the type's namespace and shows the name in its messages; without it the
// case would be printed as raw bytes.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

// Runs the round trip below once for each description.
class WrittenImageTest : public ::testing::TestWithParam<HoldCase> {};

// Every description the format allows reads back whole, and its image passes
// the check a reader's image is held to.
TEST_P(WrittenImageTest, ReadsBackAsDescribed) {
  const ImageDescription d = GetParam().describe();
  std::vector<uint8_t> image;
  const auto fault = WriteImage(d, image);
  // Fatal, because the image that the rest reads would not have been written.
  ASSERT_FALSE(fault) << fault->message;
  ASSERT_EQ(image.size(), kImageSize);
  // The writer and the validator have to agree on the limits: an image that was written must not
  // be refused when it is read.
  EXPECT_EQ(ValidateImage(image), std::nullopt);
  const Manuscript m = ManuscriptOver(image);
  EXPECT_EQ(Differences(ReadBack(m), d), "");
  // Each line starts right after the carriage return of the one before.
  std::size_t at = 0;
  // Walks the text area with an offset of its own. For the lines "ab" and "c" the first starts at
  // 0, its carriage return is at 2, and the second starts at 3. The first mismatch ends the test,
  // since the offsets after it would be wrong as well.
  for (std::size_t n = 1; n <= d.lines.size(); ++n) {
    ASSERT_EQ(m.LineIndex(static_cast<int>(n)), at) << "line " << n;
    at += d.lines[n - 1].size();
    ASSERT_EQ(m.text()[at], kCarriageReturn) << "line " << n;
    ++at;
  }
}

ImageDescription FullHeader() {
  // There are 140 sections here, each starting on a line of its own, so the description needs as
  // many lines.
  ImageDescription d = WithLines(Repeated(kMaxSections, "x"));
  d.LeftMargin = kMaxLeftMargin;
  d.ColourScheme = kMaxColourScheme;
  d.BarLabel = std::string(kLabelCapacity, 'L');
  d.MenuHeadings = Numbered(kMaxHeadings, kTitleCapacity);
  d.MenuStyle = 255;
  d.SectionTitles = Numbered(kMaxTitles, kTitleCapacity);
  d.SectionStarts = Starts(kMaxSections);
  // This field and OutputOptions are set to 0 because their defaults are not 0; a writer that
  // ignored the description would be noticed.
  d.DictionaryPacked = 0;
  d.InfoLines = Numbered(kMaxInfoLines, kInfoCapacity);
  d.OutputOptions = 0;
  return d;
}

// Stored bytes of every kind: tokens, the tab, style codes, the literal
// mark, glyphs below 32, byte 255, an empty line.
ImageDescription StoredBytes() {
  // The literals are split where a letter from a to f follows a hexadecimal escape. Written in one
  // piece, "\x84cat" would take the c and the a into the escape.
  return WithLines({std::string("A\x84"
                                "cat"),
                    "\t.",
                    std::string("\x06"
                                "b\x05"),
                    std::string("\x01\xC8"
                                "a"),
                    std::string("\x07\x1B\xFF"), "", "~"});
}

// 252 lines of 255 bytes and their carriage returns fill the text area.
ImageDescription FullText() { return WithLines(Repeated(kTextSize / 256, std::string(255, 'f'))); }

// The case with the most lines holds 16800 lines of two letters, 50400 bytes with their carriage
// returns, so it meets the limit on lines well inside the text area of 64512 bytes. The case with
// full text does the reverse, with only 252 lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenImageTest,
    ::testing::Values(HoldCase{"one_line_and_the_defaults", [] { return WithLines({"x"}); }},
                      HoldCase{"every_field_at_its_limit", FullHeader},
                      HoldCase{"stored_bytes_of_every_kind", StoredBytes},
                      HoldCase{"the_text_area_full", FullText},
                      HoldCase{"the_most_lines",
                               [] { return WithLines(Repeated(kMaxLines, "ab")); }},
                      HoldCase{"untitled_sections_after_titled_ones",
                               [] {
                                 ImageDescription d = WithLines(Repeated(5, "s"));
                                 // Three sections and one title: titles belong to the first
                                 // sections, and the two after it have none. The title count must
                                 // read back as 1, not as the number of sections.
                                 d.SectionStarts = {1, 3, 5};
                                 d.SectionTitles = {"First"};
                                 return d;
                               }}),
    [](const ::testing::TestParamInfo<HoldCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Every byte that no field or line takes is 0, so that equal descriptions
// give equal images: one line "x" sets six bytes.
TEST(WriteImage, LeavesEveryOtherByteZero) {
  std::vector<uint8_t> image;
  ASSERT_FALSE(WriteImage(WithLines({"x"}), image));
  std::vector<std::size_t> set;
  for (std::size_t at = 0; at < image.size(); ++at)
    if (image[at] != 0) set.push_back(at);
  // Four header bytes are set: the line count of 1, whose high byte is 0, and three fields with
  // defaults other than 0. The text adds the x and its carriage return. The offsets stand in
  // rising order because the loop above collects them that way.
  const std::vector<std::size_t> want = {
      offset::kMenuStyle,     offset::kLineCount, offset::kDictionaryPacked,
      offset::kOutputOptions, kHeaderSize,        kHeaderSize + 1};
  EXPECT_EQ(set, want);
  EXPECT_EQ(image[kHeaderSize], 'x');
  EXPECT_EQ(image[kHeaderSize + 1], kCarriageReturn);
}

// One change to a valid description and the fault it must cause. The line stays 0 for a fault that
// is about a field and not about one of the lines.
struct RefusedCase {
  const char* name;
  std::function<void(ImageDescription&)> change;  // made to one valid line "x"
  ImageLimit limit;
  std::string message;
  int line = 0;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Runs each refused description through the writer with an image that already has content.
class RefusedImageTest : public ::testing::TestWithParam<RefusedCase> {};

// A description past a limit writes nothing: the image handed in stays as
// it was, and the fault names the limit and the field's value.
TEST_P(RefusedImageTest, NamesTheFieldAndLeavesTheImage) {
  const RefusedCase& c = GetParam();
  ImageDescription d = WithLines({"x"});
  c.change(d);
  // Arbitrary bytes, far too short for an image; a writer that cleared or resized its output
  // before checking would change them.
  std::vector<uint8_t> image = {1, 2, 3};
  const std::optional<ImageFault> fault = WriteImage(d, image);
  // Fatal, because the fault is read right after it.
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->limit, c.limit) << fault->message;
  EXPECT_EQ(fault->message, c.message);
  EXPECT_EQ(fault->line, c.line);
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));
}

using L = ImageLimit;

// Each change breaks one limit and adds whatever keeps the others satisfied, so the expected fault
// does not depend on which check comes first. The case with too many lines uses empty ones: 16801
// of them take 16801 bytes, which the text area could hold. Entries are numbered from 1 in the
// messages, and so are bytes within a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedImageTest,
    ::testing::Values(
        RefusedCase{"no_lines", [](ImageDescription& d) { d.lines.clear(); }, L::kNoLines,
                    "LineCount is 0, must be 1..16800"},
        RefusedCase{"too_many_lines",
                    [](ImageDescription& d) { d.lines = Repeated(kMaxLines + 1, ""); }, L::kLines,
                    "LineCount is 16801, must be 1..16800", kMaxLines + 1},
        RefusedCase{"too_many_sections",
                    [](ImageDescription& d) {
                      // 141 lines, so that every one of the 141 starts lies on an existing line
                      // and only their number is wrong.
                      d.lines = Repeated(kMaxSections + 1, "s");
                      d.SectionStarts = Starts(kMaxSections + 1);
                    },
                    L::kSections, "StartCount is 141, must be 0..140"},
        RefusedCase{"too_many_titles",
                    [](ImageDescription& d) {
                      // 57 lines and 57 sections go with the 57 titles; otherwise the titles would
                      // also outnumber the sections.
                      d.lines = Repeated(kMaxTitles + 1, "s");
                      d.SectionStarts = Starts(kMaxTitles + 1);
                      d.SectionTitles = Repeated(kMaxTitles + 1, "t");
                    },
                    L::kTitles, "TitleCount is 57, must be 0..56"},
        RefusedCase{"titles_beyond_sections",
                    [](ImageDescription& d) {
                      d.SectionStarts = {1};
                      d.SectionTitles = {"One", "Two"};
                    },
                    L::kTitlesBeyondSections, "TitleCount is 2, must not exceed StartCount 1"},
        RefusedCase{"too_many_headings",
                    [](ImageDescription& d) { d.MenuHeadings = Repeated(kMaxHeadings + 1, "h"); },
                    L::kHeadings, "HeadingCount is 4, must be 0..3"},
        RefusedCase{"too_many_info_lines",
                    [](ImageDescription& d) { d.InfoLines = Repeated(kMaxInfoLines + 1, "i"); },
                    L::kInfoLines, "InfoCount is 11, must be 0..10"},
        RefusedCase{"left_margin", [](ImageDescription& d) { d.LeftMargin = 81; }, L::kLeftMargin,
                    "LeftMargin is 81, must be 0..80"},
        RefusedCase{"colour_scheme", [](ImageDescription& d) { d.ColourScheme = 19; },
                    L::kColourScheme, "ColourScheme is 19, must be 0..18"},
        RefusedCase{"bar_label", [](ImageDescription& d) { d.BarLabel = std::string(31, 'L'); },
                    L::kFieldLength, "the length of BarLabel is 31, above its capacity 30"},
        RefusedCase{"menu_heading",
                    [](ImageDescription& d) {
                      // The first heading is valid, so the message has to pick out the second.
                      d.MenuHeadings = {"h", std::string(41, 'h')};
                    },
                    L::kFieldLength, "the length of MenuHeadings 2 is 41, above its capacity 40"},
        RefusedCase{"section_title",
                    [](ImageDescription& d) {
                      // A title needs a section to name, so one is given and only the title's
                      // length is at fault.
                      d.SectionStarts = {1};
                      d.SectionTitles = {std::string(41, 't')};
                    },
                    L::kFieldLength, "the length of SectionTitles 1 is 41, above its capacity 40"},
        RefusedCase{"info_line",
                    [](ImageDescription& d) {
                      // Nine valid lines come first and the long one is the tenth, which keeps the
                      // count at its limit of 10 and not above it.
                      d.InfoLines = Repeated(kMaxInfoLines - 1, "i");
                      d.InfoLines.push_back(std::string(59, 'i'));
                    },
                    L::kFieldLength, "the length of InfoLines 10 is 59, above its capacity 58"},
        RefusedCase{"section_start_zero", [](ImageDescription& d) { d.SectionStarts = {0}; },
                    L::kSectionStarts, "SectionStarts 1 is 0, must lie in 1..LineCount 1"},
        RefusedCase{"section_start_beyond_the_lines",
                    [](ImageDescription& d) {
                      // The description has a single line, so the second start points just past
                      // the end.
                      d.SectionStarts = {1, 2};
                    },
                    L::kSectionStarts, "SectionStarts 2 is 2, must lie in 1..LineCount 1"},
        RefusedCase{"section_starts_out_of_order",
                    [](ImageDescription& d) {
                      // Both starts lie within the three lines, so only their order is at fault.
                      // Equal starts are refused too, as the first section would then have no
                      // lines.
                      d.lines = Repeated(3, "s");
                      d.SectionStarts = {2, 2};
                    },
                    L::kSectionStarts,
                    "SectionStarts 2 is 2, must be above the entry before it, 2"},
        RefusedCase{"a_nul_in_a_line",
                    [](ImageDescription& d) {
                      // The length 4 is needed: without it the string would end at the zero byte,
                      // and the line would be the valid "ab".
                      d.lines = {"x", std::string("ab\0c", 4)};
                    },
                    L::kLineByte, "line 2 holds the byte 0x00 at byte 3, which no line holds", 2},
        RefusedCase{"a_carriage_return_in_a_line",
                    [](ImageDescription& d) {
                      // The writer ends lines with this byte, so the line would read back as two,
                      // "a" and "b".
                      d.lines = {"a\rb", "c"};
                    },
                    L::kLineByte,
                    "line 1 holds the byte 0x0D at byte 2, which would end the line there", 1}),
    [](const ::testing::TestParamInfo<RefusedCase>& param_info) {
      return std::string(param_info.param.name);
    });

// One byte past the full text area: the fault says what the lines need and
// which is the first that does not fit.
TEST(WriteImage, TextPastTheAreaNamesTheFirstLineThatDoesNotFit) {
  // The full text fits exactly, and an empty line still needs one byte for its carriage return:
  // 64512 + 1 = 64513.
  ImageDescription d = FullText();
  d.lines.push_back("");
  std::vector<uint8_t> image;
  const std::optional<ImageFault> fault = WriteImage(d, image);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->limit, ImageLimit::kText);
  EXPECT_EQ(fault->needed, kTextSize + 1);
  // 64512 / 256 gives the 252 lines that fit, so the line named is 253.
  EXPECT_EQ(fault->line, static_cast<int>(kTextSize / 256 + 1));
  EXPECT_EQ(fault->message,
            "the lines take 64513 bytes with their carriage returns; the text area holds 64512 "
            "(line 253 is the first that does not fit)");
  // The image was empty before the call and has to be so after it; nothing is written of the lines
  // that would have fitted.
  EXPECT_TRUE(image.empty());
}

}  // namespace
}  // namespace quire::manuscript
