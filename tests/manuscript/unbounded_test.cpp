/*
 * Checks the unbounded image format from both ends: WriteUnboundedImage turns a description into
 * bytes, and UnboundedManuscript reads them back as a view over those bytes. Good descriptions
 * must survive the round trip, bad ones must be refused with an exact message, and damaged images
 * must be reported by ValidateUnboundedImage and by the view. The view checks header and tables in
 * Open but a line only when it is read, and several tests rest on that split. Since the view holds
 * no copy, each test keeps its image in a named buffer for as long as the view is used.
 */
#include "manuscript/unbounded.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "manuscript/image_writer.h"
#include "manuscript/unbounded_checks.h"
#include "manuscript/unbounded_writer.h"

namespace quire::manuscript {
namespace {

namespace u = unbounded;
using Section = UnboundedDescription::Section;

UnboundedDescription WithLines(std::vector<std::string> lines) {
  UnboundedDescription d;
  d.lines = std::move(lines);
  return d;
}

// A function that returns a value can't use the ASSERT macros, so a refusal is recorded as a
// failure and the test goes on with an empty vector, which the checks after it then reject.
std::vector<uint8_t> Written(const UnboundedDescription& d) {
  std::vector<uint8_t> image;
  const auto fault = WriteUnboundedImage(d, image);
  if (fault) ADD_FAILURE() << fault->message;
  return image;
}

UnboundedManuscript Opened(std::vector<uint8_t>&&) = delete;  // the view would outlive its bytes
// Throws when the image does not open, because there is no view to return; GoogleTest reports the
// exception as a failure of the running test and shows the reason Open gave.
UnboundedManuscript Opened(std::span<const uint8_t> image) {
  std::string error;
  std::optional<UnboundedManuscript> m = UnboundedManuscript::Open(image, error);
  if (!m) throw std::logic_error(error);
  return *m;
}

// Reads eight bytes stored low byte first, independent of the machine's own byte order. The loop
// goes from the highest byte down to k = 0: for the bytes 0x26, 0x01 and six zeros, value is 1
// after k = 1 and 0x126 = 294 after k = 0.
uint64_t Get64(const std::vector<uint8_t>& image, std::size_t at) {
  uint64_t value = 0;
  for (std::size_t k = 8; k-- > 0;) value = (value << 8) | image[at + k];
  return value;
}

// The inverse of Get64: byte k receives bits 8k to 8k + 7. It overwrites in place and never
// resizes, so a view opened on the same vector stays valid and sees the change.
void Set64(std::vector<uint8_t>& image, std::size_t at, uint64_t value) {
  for (std::size_t k = 0; k < 8; ++k) image[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// What the view reads of every field the description sets.
UnboundedDescription ReadBack(const UnboundedManuscript& m) {
  // The view hands out string_views into the image, and the description takes copies, so the
  // result no longer depends on the image. Headings, sections, info lines and lines are all
  // numbered from 1.
  UnboundedDescription d;
  d.BarLabel = m.BarLabel();
  d.LeftMargin = m.LeftMargin();
  d.ColourScheme = m.ColourScheme();
  d.MenuStyle = m.MenuStyle();
  for (uint64_t i = 1; i <= m.HeadingCount(); ++i) d.MenuHeadings.emplace_back(m.MenuHeading(i));
  for (uint64_t k = 1; k <= m.SectionCount(); ++k) {
    const UnboundedSection s = m.Section(k);
    d.Sections.push_back({s.FirstLine, s.Level, std::string(s.Title)});
  }
  for (uint64_t i = 1; i <= m.InfoCount(); ++i) d.InfoLines.emplace_back(m.InfoLine(i));
  d.OutputOptions = m.OutputOptions();
  for (uint64_t n = 1; n <= m.LineCount(); ++n) {
    const std::optional<std::string_view> line = m.Line(n);
    if (!line) ADD_FAILURE() << m.LineFault(n);
    // A line that can't be read still adds an entry, so the lines after it keep their places and
    // the comparison fails on the content of this one.
    d.lines.emplace_back(line.value_or("<unread>"));
  }
  return d;
}

// The fields in which two descriptions differ, by name.
std::string Differences(const UnboundedDescription& a, const UnboundedDescription& b) {
  // Stays empty when the descriptions agree. A differing label and line list give "BarLabel,
  // lines", which makes a failed expectation name the fields without printing thousands of lines.
  std::string out;
  const auto field = [&](const char* name, bool same) {
    if (!same) out += std::string(out.empty() ? "" : ", ") + name;
  };
  const auto same_sections = [&] {
    // The sizes are compared first, so the loop below can index both lists with one k.
    if (a.Sections.size() != b.Sections.size()) return false;
    for (std::size_t k = 0; k < a.Sections.size(); ++k)
      if (a.Sections[k].FirstLine != b.Sections[k].FirstLine ||
          a.Sections[k].Level != b.Sections[k].Level || a.Sections[k].Title != b.Sections[k].Title)
        return false;
    return true;
  };
  field("BarLabel", a.BarLabel == b.BarLabel);
  field("LeftMargin", a.LeftMargin == b.LeftMargin);
  field("ColourScheme", a.ColourScheme == b.ColourScheme);
  field("MenuStyle", a.MenuStyle == b.MenuStyle);
  field("MenuHeadings", a.MenuHeadings == b.MenuHeadings);
  field("Sections", same_sections());
  field("InfoLines", a.InfoLines == b.InfoLines);
  field("OutputOptions", a.OutputOptions == b.OutputOptions);
  field("lines", a.lines == b.lines);
  return out;
}

// Builds "1" + tail, "2" + tail and so on up to count. The number in front makes each string
// different, so a swapped or repeated entry shows up in a comparison.
std::vector<std::string> Numbered(std::size_t count, const std::string& tail) {
  std::vector<std::string> lines;
  for (std::size_t i = 1; i <= count; ++i) lines.push_back(std::to_string(i) + tail);
  return lines;
}

// 300 sections on three levels, titled past any classic slot, with the
// header's strings longer than the classic store holds.
UnboundedDescription ManySections() {
  UnboundedDescription d = WithLines(Numbered(900, " a line"));
  // Sections start at 3k + 1, that is 1, 4, 7 up to 898, in ascending order and within the 900
  // lines. The levels run 1, 2, 3 and start over.
  for (uint64_t k = 0; k < 300; ++k)
    d.Sections.push_back({3 * k + 1, static_cast<uint8_t>(k % 3 + 1),
                          "Section " + std::to_string(k + 1) + std::string(60, 't')});
  d.BarLabel = std::string(100, 'L');
  d.MenuHeadings = Numbered(5, std::string(70, 'h'));
  d.InfoLines = Numbered(25, std::string(90, 'i'));
  // Margin and colour scheme take the largest values the writer accepts, and MenuStyle the largest
  // a byte can hold.
  d.LeftMargin = kMaxLeftMargin;
  d.ColourScheme = kMaxColourScheme;
  d.MenuStyle = 255;
  d.OutputOptions = 0;
  return d;
}

// Every code a line may hold, each on and off, with the tab and the mark.
UnboundedDescription EveryCode() {
  // Each pair of codes encloses one letter, so the text left after the codes are removed is
  // "biuchsl", a tab's blanks and "~". The section mark of this format is a code of its own, and
  // '~' is an ordinary character.
  const std::string codes = {u::kBoldOn,
                             'b',
                             u::kBoldOff,
                             u::kItalicOn,
                             'i',
                             u::kItalicOff,
                             u::kUnderlineOn,
                             'u',
                             u::kUnderlineOff,
                             u::kCodeOn,
                             'c',
                             u::kCodeOff,
                             u::kHeadingOn,
                             'h',
                             u::kHeadingOff,
                             u::kStrikeOn,
                             's',
                             u::kStrikeOff,
                             u::kLinkOn,
                             'l',
                             u::kLinkOff,
                             u::kTabByte,
                             u::kSectionMark,
                             '~'};
  return WithLines({codes, std::string(1, u::kSectionMark) + "Mark first"});
}

UnboundedDescription Scripts() {
  // Covers characters of two, three and four bytes, emoji joined from several code points, and an
  // accented e written both as letter plus combining mark and as one code point. Both forms must
  // come back byte for byte. The empty last line begins where the text ends.
  UnboundedDescription d =
      WithLines({"Ελληνικά κείμενα", "日本語のテキスト",
                 "emoji 😀 👩‍👩‍👧 🇬🇷 ✔️", "e\xCC\x81t\xC3\xA9", ""});
  d.BarLabel = "Ο τίτλος 日本";
  d.Sections = {{1, 1, "Ελληνικά"}, {2, 2, "日本語"}, {3, 3, "😀"}};
  d.InfoLines = {"ℹ️ Info"};
  return d;
}

// Holds a function instead of a finished description, so that the large ones, such as 100000
// lines, are built when their test runs and not when the cases are registered.
struct HoldCase {
  const char* name;
  std::function<UnboundedDescription()> describe;
};

// GoogleTest calls this to show the parameter of a test; without it the object would be printed as
// raw bytes.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class WrittenUnboundedTest : public ::testing::TestWithParam<HoldCase> {};

// Every description the format allows reads back whole, through the view,
// and its image passes the full check.
TEST_P(WrittenUnboundedTest, ReadsBackAsDescribed) {
  const UnboundedDescription d = GetParam().describe();
  // The image needs a name: Opened is deleted for a temporary vector, and the view reads from
  // these bytes until ReadBack has copied them.
  const std::vector<uint8_t> image = Written(d);
  EXPECT_EQ(ValidateUnboundedImage(image), std::nullopt);
  EXPECT_EQ(Differences(ReadBack(Opened(image)), d), "");
}

// The cases go for size and content. The long lines, 1048576 and 70000 bytes, exceed what a 16-bit
// length could hold, and the empty line between them has the same start and end in the index.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenUnboundedTest,
    ::testing::Values(
        HoldCase{"one_empty_line", [] { return WithLines({""}); }},
        HoldCase{"many_lines", [] { return WithLines(Numbered(100000, "")); }},
        HoldCase{"long_lines",
                 [] {
                   return WithLines({std::string(1 << 20, 'x'), "", std::string(70000, 'y')});
                 }},
        HoldCase{"every_code", EveryCode}, HoldCase{"greek_japanese_emoji", Scripts},
        HoldCase{"three_hundred_sections_on_three_levels", ManySections}),
    [](const ::testing::TestParamInfo<HoldCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Equal descriptions give equal bytes, whatever the vector held before;
// every byte no field uses is 0.
TEST(WriteUnboundedImage, EqualDescriptionsGiveEqualBytes) {
  const UnboundedDescription d = ManySections();
  // One vector starts far smaller than the image of about 50000 bytes and the other larger, each
  // filled with a different value. Bytes that the writer failed to set, or a length it failed to
  // cut, would make the two results differ.
  std::vector<uint8_t> first(17, 0xAA), second(1 << 16, 0x55);
  ASSERT_FALSE(WriteUnboundedImage(d, first));
  // Writes from a copy, so that equal bytes depend on equal values and not on using the same
  // object.
  ASSERT_FALSE(WriteUnboundedImage(UnboundedDescription(d), second));
  EXPECT_EQ(first, second);
  for (std::size_t at = u::offset::kReserved; at < u::kHeaderSize; ++at)
    EXPECT_EQ(first[at], 0) << "header byte " << at;
}

// One small image, its every field at the offset the format gives it.
TEST(WriteUnboundedImage, LaysOutTheFieldsAsDocumented) {
  UnboundedDescription d = WithLines({"a", "bb", "ccc"});
  d.BarLabel = "Label";
  d.MenuHeadings = {"H"};
  d.InfoLines = {"I"};
  d.Sections = {{1, 1, "One"}, {3, 2, "Two"}};
  d.LeftMargin = 2;
  d.ColourScheme = 3;
  d.MenuStyle = 4;
  d.OutputOptions = 1;
  const std::vector<uint8_t> image = Written(d);
  // The parts add up as follows: header 128, five string entries of 16 bytes = 80, 13 string bytes
  // padded to 16, two section entries of 16 bytes = 32, four index entries of 8 bytes = 32, and 6
  // bytes of text.
  ASSERT_EQ(image.size(), 294u);
  // The length is passed explicitly because the signature contains a zero byte, at which a plain C
  // string would end.
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), std::string("QUIRE\0U1", 8));
  // Version 1 and HeaderSize 128, low byte first.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 8, image.begin() + 16),
            (std::vector<uint8_t>{1, 0, 0, 0, 128, 0, 0, 0}));
  // ImageSize, LineCount, SectionCount, HeadingCount, InfoCount, StringCount,
  // StringTableOffset, StringTableSize, SectionTableOffset, LineIndexOffset,
  // TextOffset, TextSize.
  const std::vector<uint64_t> want = {294, 3, 2, 1, 1, 5, 128, 96, 224, 256, 288, 6};
  // Twelve fields of eight bytes follow each other from 0x10 and end at 0x70, where the
  // single-byte fields begin.
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(Get64(image, 0x10 + 8 * i), want[i]) << "header field at " << 0x10 + 8 * i;
  // LeftMargin, ColourScheme, MenuStyle and OutputOptions, one byte each. Their values all differ,
  // so two swapped fields would be noticed.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x70, image.begin() + 0x74),
            (std::vector<uint8_t>{2, 3, 4, 1}));
  // The string entries (offset, length), then their bytes in order.
  const std::vector<uint64_t> entries = {0, 5, 5, 1, 6, 1, 7, 3, 10, 3};
  // Offsets count from the first string byte, at 128 + 5 * 16 = 208, not from the start of the
  // image. The order is label, menu headings, info lines, section titles; "Two" has offset 10
  // because 5 + 1 + 1 + 3 bytes precede it.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(Get64(image, 128 + 8 * i), entries[i]);
  // Three zero bytes pad the 13 characters, so that the section table starts at 224, a multiple of
  // 8.
  EXPECT_EQ(std::string(image.begin() + 208, image.begin() + 224),
            std::string("LabelHIOneTwo\0\0\0", 16));
  // A section entry takes 16 bytes: the first line in eight, then the level in one. The title is
  // not stored here but found among the strings, after those of the label, headings and info
  // lines.
  EXPECT_EQ(Get64(image, 224), 1u);
  EXPECT_EQ(image[232], 1);
  EXPECT_EQ(Get64(image, 240), 3u);
  EXPECT_EQ(image[248], 2);
  for (const auto& [at, value] : {std::pair{256, 0}, {264, 1}, {272, 3}, {280, 6}})
    EXPECT_EQ(Get64(image, at), static_cast<uint64_t>(value)) << "index entry at " << at;
  // Lines follow each other without any separator; the index alone tells them apart, so an entry
  // that is off by one moves a character into the neighbouring line.
  EXPECT_EQ(std::string(image.begin() + 288, image.end()), "abbccc");
}

// `line` keeps its default 0 when the fault lies in the header fields, sections or strings; for a
// bad line it is that line's number.
struct RefusedCase {
  const char* name;
  std::function<void(UnboundedDescription&)> change;  // made to one line "x"
  std::string message;
  uint64_t line = 0;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedUnboundedTest : public ::testing::TestWithParam<RefusedCase> {};

// A description no image may hold writes nothing; the fault names the
// field or line and the byte at fault.
TEST_P(RefusedUnboundedTest, NamesTheFaultAndLeavesTheImage) {
  const RefusedCase& c = GetParam();
  UnboundedDescription d = WithLines({"x"});
  c.change(d);
  // Three arbitrary bytes stand in the vector beforehand, so a writer that clears or grows it
  // before it has checked the description fails the last expectation.
  std::vector<uint8_t> image = {1, 2, 3};
  const std::optional<UnboundedFault> fault = WriteUnboundedImage(d, image);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->message, c.message);
  EXPECT_EQ(fault->line, c.line);
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));
}

// Changes line 2 of three to `bytes`.
std::function<void(UnboundedDescription&)> SecondLine(std::string bytes) {
  // The closure captures the bytes by value because it runs long after SecondLine has returned.
  // The faulty line stands between two good ones, so a line number counted from 0 would be
  // noticed.
  return [bytes](UnboundedDescription& d) { d.lines = {"x", bytes, "z"}; };
}

// Messages count bytes from 1 and name the first byte of the offending character: the cut-off
// "ab\xF0\x9F\x98" is reported at byte 3, not at its end. The UTF-8 cases cover the forms the
// standard excludes: 0xC0 0xAF is an overlong '/', 0xED 0xA0 0x80 would be the surrogate U+D800,
// and 0xF4 0x90 0x80 0x80 would be U+110000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedUnboundedTest,
    ::testing::Values(
        RefusedCase{"no_lines", [](UnboundedDescription& d) { d.lines.clear(); },
                    "the manuscript has no line, and needs at least one"},
        RefusedCase{"left_margin", [](UnboundedDescription& d) { d.LeftMargin = 81; },
                    "LeftMargin is 81, must be 0..80"},
        RefusedCase{"colour_scheme", [](UnboundedDescription& d) { d.ColourScheme = 19; },
                    "ColourScheme is 19, must be 0..18"},
        RefusedCase{"section_at_line_0",
                    [](UnboundedDescription& d) {
                      d.Sections = {{0, 1, "S"}};
                    },
                    "section 1 starts at line 0, must lie in 1..LineCount 1"},
        RefusedCase{"section_past_the_lines",
                    [](UnboundedDescription& d) {
                      d.Sections = {{1, 1, "S"}, {2, 1, "T"}};
                    },
                    "section 2 starts at line 2, must lie in 1..LineCount 1"},
        RefusedCase{
            "sections_out_of_order",
            [](UnboundedDescription& d) {
              // Three lines keep both starts in range, so the order is the sole fault. Equal
              // starts are refused too: each section must start strictly after the one before it.
              d.lines = {"a", "b", "c"};
              d.Sections = {{2, 1, "S"}, {2, 1, "T"}};
            },
            "section 2 starts at line 2, must start after the section before it, at line 2"},
        RefusedCase{"level_0",
                    [](UnboundedDescription& d) {
                      d.Sections = {{1, 0, "S"}};
                    },
                    "section 1 has the level 0, must be 1..3"},
        RefusedCase{"level_4",
                    [](UnboundedDescription& d) {
                      d.Sections = {{1, 4, "S"}};
                    },
                    "section 1 has the level 4, must be 1..3"},
        RefusedCase{"a_tab_in_the_label", [](UnboundedDescription& d) { d.BarLabel = "a\tb"; },
                    "BarLabel: byte 2 (0x09) is a control character"},
        RefusedCase{"a_style_code_in_a_title",
                    [](UnboundedDescription& d) {
                      // The byte 0x01 is accepted within a line but not in a title: strings
                      // outside the lines may hold no control character at all.
                      d.Sections = {{1, 1, std::string("\x01T", 2)}};
                    },
                    "the title of section 1: byte 1 (0x01) is a control character"},
        RefusedCase{"no_utf8_in_an_info_line",
                    [](UnboundedDescription& d) {
                      // 0xE9 is a Latin-1 accented e. In UTF-8 it opens a three-byte character,
                      // and nothing follows it here. The good first entry shows that info lines
                      // are numbered from 1.
                      d.InfoLines = {"ok", "caf\xE9"};
                    },
                    "InfoLine 2: byte 4 (0xE9) begins no UTF-8 character"},
        RefusedCase{"a_menu_heading_cut_inside_a_character",
                    [](UnboundedDescription& d) { d.MenuHeadings = {"\xE2\x82"}; },
                    "MenuHeading 1: byte 1 (0xE2) begins no UTF-8 character"},
        RefusedCase{"a_nul", SecondLine(std::string("ab\0", 3)),
                    "line 2: byte 3 (0x00) is a control character that is no code of a line", 2},
        RefusedCase{"a_line_feed", SecondLine("a\nb"),
                    "line 2: byte 2 (0x0A) is a control character that is no code of a line", 2},
        RefusedCase{"a_carriage_return", SecondLine("\r"),
                    "line 2: byte 1 (0x0D) is a control character that is no code of a line", 2},
        RefusedCase{"an_escape", SecondLine("\x1B[2J"),
                    "line 2: byte 1 (0x1B) is a control character that is no code of a line", 2},
        RefusedCase{"delete", SecondLine("\x7F"),
                    "line 2: byte 1 (0x7F) is a control character that is no code of a line", 2},
        RefusedCase{"a_c1_control", SecondLine("a\xC2\x9B"),
                    "line 2: byte 2 (0xC2) begins the control character U+009B", 2},
        RefusedCase{"a_stray_continuation_byte", SecondLine("\x80"),
                    "line 2: byte 1 (0x80) begins no UTF-8 character", 2},
        RefusedCase{"an_overlong_form", SecondLine("\xC0\xAF"),
                    "line 2: byte 1 (0xC0) begins no UTF-8 character", 2},
        RefusedCase{"a_surrogate", SecondLine("\xED\xA0\x80"),
                    "line 2: byte 1 (0xED) begins no UTF-8 character", 2},
        RefusedCase{"past_u10ffff", SecondLine("\xF4\x90\x80\x80"),
                    "line 2: byte 1 (0xF4) begins no UTF-8 character", 2},
        RefusedCase{"cut_off_at_the_end", SecondLine("ab\xF0\x9F\x98"),
                    "line 2: byte 3 (0xF0) begins no UTF-8 character", 2}),
    [](const ::testing::TestParamInfo<RefusedCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A line is checked eight printable bytes at a time: a bad byte is found at
// every place, whichever of the eight it is and whatever stands around it.
TEST(UnboundedLineBytes, ABadByteIsFoundAtEveryPlace) {
  // The bytes sit at the edges of what is allowed: 0x1F just below the blank, 0x7F just above '~',
  // 0x80 as a continuation byte without a start, and 0xFF, which occurs nowhere in UTF-8.
  const struct {
    char byte;
    std::string_view why;
  } bad[] = {
      {'\x00', "is a control character that is no code of a line"},
      {'\x1F', "is a control character that is no code of a line"},
      {'\x7F', "is a control character that is no code of a line"},
      {'\x80', "begins no UTF-8 character"},
      {'\xFF', "begins no UTF-8 character"},
  };
  for (const auto& b : bad) {
    // 24 places make three groups of eight, so the bad byte is tried at each position of a first,
    // a middle and a last group.
    for (std::size_t at = 0; at < 24; ++at) {
      // '~' is the highest printable ASCII character. As a neighbour it would expose a check in
      // which arithmetic on one byte carries over into the next.
      std::string line(24, '~');
      line[at] = b.byte;
      const std::optional<std::string> fault = u::LineBytesFault(line);
      ASSERT_TRUE(fault) << at;
      // The blank after the number matters: without it, "byte 1" would also match "byte 12".
      EXPECT_NE(fault->find("byte " + std::to_string(at + 1) + " "), std::string::npos) << *fault;
      EXPECT_NE(fault->find(b.why), std::string::npos) << *fault;
    }
  }
  // A line without a fault: blanks, the lowest printable character, then codes and a two-byte
  // letter. The literal is split because "\x01b" would be read as the single byte 0x1B.
  EXPECT_FALSE(u::LineBytesFault(std::string(24, ' ') + "\x01"
                                                        "b\x02 ~\xCE\xB1"));
}

// The small image whose layout is pinned above: lines "a", "bb", "ccc" at
// text offset 288, the index at 256, sections at 224 (level at 232, 248),
// string entries from 128 and their bytes from 208.
std::vector<uint8_t> SmallImage() {
  // Leaves margin, colour scheme, menu style and output options at their defaults. These take one
  // byte each whatever their value, so the offsets stay the same as in the layout test.
  UnboundedDescription d = WithLines({"a", "bb", "ccc"});
  d.BarLabel = "Label";
  d.MenuHeadings = {"H"};
  d.InfoLines = {"I"};
  d.Sections = {{1, 1, "One"}, {3, 2, "Two"}};
  return Written(d);
}

// `message` is the full text expected from ValidateUnboundedImage. With `opens` set, the view must
// open in spite of the damage; otherwise Open must fail with that same text.
struct CorruptCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> corrupt;
  std::string message;
  bool opens = false;  // a fault of the lines, found when they are read
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptUnboundedTest : public ::testing::TestWithParam<CorruptCase> {};

// The full check names the field or line at fault. A fault of the header or
// tables keeps the view from opening, with the same message; one of a line
// lets it open, and reading that line gives the message.
TEST_P(CorruptUnboundedTest, NamesTheFault) {
  const CorruptCase& c = GetParam();
  std::vector<uint8_t> image = SmallImage();
  c.corrupt(image);
  EXPECT_EQ(ValidateUnboundedImage(image), c.message);
  std::string error;
  const std::optional<UnboundedManuscript> m = UnboundedManuscript::Open(image, error);
  // A fault in header, tables or strings ends the case here, since there is no view to read lines
  // from.
  if (!c.opens) {
    EXPECT_FALSE(m);
    EXPECT_EQ(error, c.message);
    return;
  }
  ASSERT_TRUE(m) << error;
  std::vector<std::string> faults;
  // Reads each line and collects the faults in line order. One wrong index entry can spoil two
  // lines, as it ends one and starts the next, so only the first fault is compared below.
  for (uint64_t n = 1; n <= m->LineCount(); ++n)
    if (!m->Line(n)) faults.push_back(m->LineFault(n));
  // The sizes differ when bytes follow the image: the view then covers the 294 bytes that
  // ImageSize names, its lines are all good, and there is no line fault to compare.
  if (image.size() == m->image().size()) {
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults.front(), c.message);
  }
}

std::function<void(std::vector<uint8_t>&)> Field(std::size_t at, uint64_t value) {
  // Captures both numbers by value, because the closure runs after Field has returned. The value
  // replaces eight bytes, a whole header field or table entry.
  return [at, value](std::vector<uint8_t>& image) { Set64(image, at, value); };
}

std::function<void(std::vector<uint8_t>&)> Byte(std::size_t at, uint8_t value) {
  // For fields of a single byte, or for damage to one character; the bytes around it keep their
  // values.
  return [at, value](std::vector<uint8_t>& image) { image[at] = value; };
}

namespace at = u::offset;  // the classic offsets stay `offset`

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptUnboundedTest,
    ::testing::Values(
        CorruptCase{"shorter_than_the_header", [](auto& image) { image.resize(100); },
                    "the image is 100 bytes, shorter than its 128-byte header"},
        CorruptCase{"cut_short", [](auto& image) { image.pop_back(); },
                    "ImageSize is 294, but only 293 bytes are there: the image is cut short"},
        CorruptCase{"signature", Byte(5, 'X'),
                    "the image does not begin with the signature \"QUIRE\\0U1\""},
        CorruptCase{"version", Byte(at::kVersion, 2), "Version is 2, this reader reads version 1"},
        CorruptCase{"header_size", Byte(at::kHeaderSize, 64), "HeaderSize is 64, must be 128"},
        CorruptCase{"reserved_header_byte", Byte(127, 1),
                    "the reserved header byte at 127 is not 0"},
        CorruptCase{"left_margin", Byte(at::kLeftMargin, 81), "LeftMargin is 81, must be 0..80"},
        CorruptCase{"colour_scheme", Byte(at::kColourScheme, 19),
                    "ColourScheme is 19, must be 0..18"},
        CorruptCase{"no_lines", Field(at::kLineCount, 0), "LineCount is 0, must be at least 1"},
        CorruptCase{"line_count_against_the_index", Field(at::kLineCount, 2),
                    "TextOffset is 288, must be 280, where the line index ends"},
        CorruptCase{"line_count_past_64_bits", Field(at::kLineCount, uint64_t{1} << 61),
                    "the line index of LineCount + 1 entries runs past ImageSize 294"},
        CorruptCase{"section_count_against_the_strings", Field(at::kSectionCount, 3),
                    "StringCount is 5, must be 1 + HeadingCount + InfoCount + SectionCount"},
        CorruptCase{"section_count_against_its_table",
                    [](auto& image) {
                      // Raising both counts keeps the sum right, 1 + 1 + 1 + 3 = 6, and six
                      // entries of 16 bytes just fill the string table's 96. The mismatch then
                      // appears where three sections would end, at 224 + 48 = 272.
                      Set64(image, at::kSectionCount, 3);
                      Set64(image, at::kStringCount, 6);
                    },
                    "LineIndexOffset is 256, must be 272, where the section table ends"},
        CorruptCase{"counts_past_64_bits", Field(at::kSectionCount, UINT64_MAX),
                    "StringCount is 5, must be 1 + HeadingCount + InfoCount + SectionCount"},
        CorruptCase{"string_count_past_its_table",
                    [](auto& image) {
                      // The sum 1 + 1 + 1 + 2^60 agrees with StringCount, so the size check has to
                      // catch this one. Multiplied by 16 in 64 bits, the count wraps round to 48,
                      // which would seem to fit into 96; the comparison must therefore avoid that
                      // product.
                      Set64(image, at::kSectionCount, uint64_t{1} << 60);
                      Set64(image, at::kStringCount, (uint64_t{1} << 60) + 3);
                    },
                    "StringTableSize is 96, too small for the 1152921504606846979 entries of "
                    "StringCount"},
        CorruptCase{"string_table_offset", Field(at::kStringTableOffset, 136),
                    "StringTableOffset is 136, must be 128, where the header ends"},
        CorruptCase{"string_table_size", Field(at::kStringTableSize, 104),
                    "SectionTableOffset is 224, must be 232, where the string table ends"},
        CorruptCase{"string_table_past_the_image", Field(at::kStringTableSize, 1000),
                    "the string table runs past ImageSize 294"},
        CorruptCase{"a_table_off_its_alignment",
                    [](auto& image) {
                      // 93 is the 80 bytes of entries and the 13 of characters without padding,
                      // and 128 + 93 = 221 matches the new offset. The tables thus join up, and
                      // alignment is the remaining fault.
                      Set64(image, at::kStringTableSize, 93);
                      Set64(image, at::kSectionTableOffset, 221);
                    },
                    "SectionTableOffset is 221, must be a multiple of 8"},
        CorruptCase{"section_table_offset", Field(at::kSectionTableOffset, 232),
                    "SectionTableOffset is 232, must be 224, where the string table ends"},
        CorruptCase{"text_size", Field(at::kTextSize, 7),
                    "TextSize is 7, must be ImageSize 294 less TextOffset 288"},
        CorruptCase{"image_size_short_of_the_text", Field(at::kImageSize, 293),
                    "TextSize is 6, must be ImageSize 293 less TextOffset 288"},
        CorruptCase{"first_index_entry", Field(256, 1),
                    "line 1 starts at 1 (LineIndex entry 0), must be 0"},
        CorruptCase{"last_index_entry", Field(280, 5),
                    "line 3 ends at 5 (LineIndex entry 3), must end at TextSize 6"},
        CorruptCase{"index_entries_out_of_order",
                    [](auto& image) {
                      Set64(image, 264, 4);
                      Set64(image, 272, 3);
                    },
                    "line 2 starts at 4 (LineIndex entry 1) but ends at 3: the entries are out of "
                    "order",
                    true},
        CorruptCase{"index_entry_past_the_text", Field(264, 100),
                    "line 1 ends at 100 (LineIndex entry 1), past TextSize 6", true},
        CorruptCase{"a_line_that_is_no_utf8", Byte(289, 0xFF),
                    "line 2: byte 1 (0xFF) begins no UTF-8 character", true},
        CorruptCase{"a_control_byte_in_a_line", Byte(292, 0x1B),
                    "line 3: byte 2 (0x1B) is a control character that is no code of a line", true},
        CorruptCase{"a_string_past_its_table", Field(128 + 16, 100),
                    "MenuHeading 1 (string 1) runs from 100 for 1 bytes, past the string "
                    "table's 16"},
        CorruptCase{"a_string_length_past_64_bits", Field(128 + 8, UINT64_MAX),
                    "BarLabel (string 0) runs from 0 for 18446744073709551615 bytes, past the "
                    "string table's 16"},
        CorruptCase{"a_string_that_is_no_utf8", Byte(208, 0xC3),
                    "BarLabel: byte 1 (0xC3) begins no UTF-8 character"},
        CorruptCase{"a_title_with_a_control_byte", Byte(218, 0x07),
                    "the title of section 2: byte 1 (0x07) is a control character"},
        CorruptCase{"section_past_the_lines", Field(240, 4),
                    "section 2 starts at line 4, must lie in 1..LineCount 3"},
        CorruptCase{"sections_out_of_order", Field(240, 1),
                    "section 2 starts at line 1, must start after the section before it, at "
                    "line 1"},
        CorruptCase{"section_level", Byte(248, 0), "section 2 has the level 0, must be 1..3"},
        CorruptCase{"section_reserved_byte", Byte(250, 1),
                    "section 2: its reserved byte 10 is not 0"},
        CorruptCase{"bytes_past_the_image", [](auto& image) { image.push_back(0); },
                    "the image is 295 bytes, its ImageSize says 294", true}),
    [](const ::testing::TestParamInfo<CorruptCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A line is read, and checked, only when asked for: an image whose every
// line but one is corrupt opens, its good line reads, and each corrupt one
// is reported when read, as are numbers outside the lines.
TEST(UnboundedManuscript, ChecksALineWhenItIsRead) {
  // The damage is done before the view is opened, which shows that Open looks neither at the text
  // nor at the middle of the index.
  std::vector<uint8_t> image = SmallImage();
  image[288] = 0xFF;     // line 1
  Set64(image, 264, 4);  // line 1 now takes "\xFFbbc", line 2 ends before it starts
  Set64(image, 272, 3);
  const UnboundedManuscript m = Opened(image);
  EXPECT_FALSE(m.Line(1));
  EXPECT_EQ(m.LineFault(1), "line 1: byte 1 (0xFF) begins no UTF-8 character");
  EXPECT_FALSE(m.Line(2));
  EXPECT_EQ(m.LineFault(2),
            "line 2 starts at 4 (LineIndex entry 1) but ends at 3: the entries are out of order");
  EXPECT_EQ(m.Line(3), "ccc");
  EXPECT_EQ(m.LineFault(3), "");
  // 0 and 4 lie just outside the lines. UINT64_MAX is there for the arithmetic: adding 1 to it
  // gives 0, so the number must be compared with LineCount before an index entry is worked out
  // from it.
  for (const uint64_t n : {uint64_t{0}, uint64_t{4}, UINT64_MAX}) {
    EXPECT_FALSE(m.Line(n));
    EXPECT_FALSE(m.IndexedLine(n));
    EXPECT_EQ(m.LineFault(n), "line " + std::to_string(n) + " is outside 1..LineCount 3");
  }
  // Checked by its index alone, line 1 is its bytes, good or not; line 2
  // is still refused.
  EXPECT_EQ(m.IndexedLine(1),
            "\xFF"
            "bbc");
  EXPECT_FALSE(m.IndexedLine(2));
  EXPECT_EQ(m.IndexedLine(3), "ccc");
  // The view sees this change at once, since it reads the index from the same vector on each call.
  Set64(image, 272, 100);  // line 2 past the text
  EXPECT_FALSE(m.IndexedLine(2));
  Set64(image, 272, 3);
  // The full check reads the whole index before any line's bytes.
  EXPECT_EQ(ValidateUnboundedImage(image), m.LineFault(2));
  // Old contents show that a failed PlainLine empties the buffer, so a caller who ignores the
  // result does not see the text of an earlier line.
  std::string plain = "left over";
  EXPECT_FALSE(PlainLine(m, 1, false, plain));
  EXPECT_EQ(plain, "");
  EXPECT_TRUE(PlainLine(m, 3, false, plain));
  EXPECT_EQ(plain, "ccc");
}

// Opening an image and reading its first and last lines touches nothing of
// the text between: the pages that hold only the long second line are made
// unreadable, and a read of them would end the test with SIGSEGV.
TEST(UnboundedManuscript, OpensWithoutReadingTheText) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  UnboundedDescription d = WithLines({"first", std::string(8 * page, 'm'), "last"});
  d.Sections = {{1, 1, "One"}, {3, 1, "Three"}};
  const std::vector<uint8_t> written = Written(d);
  // The image is copied into a mapping of its own because mprotect works on whole pages; within a
  // vector it could also lock memory belonging to other objects.
  void* mapping = mmap(nullptr, written.size() + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(mapping);
  std::memcpy(bytes, written.data(), written.size());
  const std::size_t line_2 = Get64(written, u::offset::kTextOffset) + 5;
  const std::size_t first_page = (line_2 + page - 1) / page * page;
  ASSERT_EQ(mprotect(bytes + first_page, 6 * page, PROT_NONE), 0);
  const std::span<const uint8_t> image(bytes, written.size());
  const UnboundedManuscript m = Opened(image);
  EXPECT_EQ(m.Line(1), "first");
  EXPECT_EQ(m.Line(3), "last");
  EXPECT_EQ(m.Section(2).Title, "Three");
  EXPECT_EQ(m.LineCount(), 3u);
  munmap(mapping, written.size() + page);
}

struct PlainCase {
  const char* name;
  std::string line;
  std::string plain;   // without style codes
  std::string styled;  // with them
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class UnboundedPlainLineTest : public ::testing::TestWithParam<PlainCase> {};

// The characters of a line: a tab as eight blanks, no section mark, the
// style codes only when kept.
TEST_P(UnboundedPlainLineTest, GivesTheCharacters) {
  const PlainCase& c = GetParam();
  // The line under test comes second, so its text does not start at offset 0 and its index entry
  // has to be used.
  const std::vector<uint8_t> image = Written(WithLines({"before", c.line}));
  const UnboundedManuscript m = Opened(image);
  std::string out;
  ASSERT_TRUE(PlainLine(m, 2, false, out));
  EXPECT_EQ(out, c.plain);
  // The same buffer is passed again without clearing it, so the second call must replace the first
  // result and not append to it.
  ASSERT_TRUE(PlainLine(m, 2, true, out));
  EXPECT_EQ(out, c.styled);
}

// The codes are single characters. As strings they can be joined to literals with +, whereas a
// char plus a literal would move a pointer.
const std::string kBold = std::string(1, u::kBoldOn), kUnbold = std::string(1, u::kBoldOff);
const std::string kLink = std::string(1, u::kLinkOn), kUnlink = std::string(1, u::kLinkOff);
const std::string kMark = std::string(1, u::kSectionMark);

// A tab gives eight blanks wherever it stands, not the distance to a tab stop, and the section
// mark leaves nothing in either form. `styled` differs from `plain` by the style codes alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnboundedPlainLineTest,
    ::testing::Values(
        PlainCase{"empty", "", "", ""}, PlainCase{"text_alone", "a ~ b", "a ~ b", "a ~ b"},
        PlainCase{"a_tab", "a\tb", "a        b", "a        b"},
        PlainCase{"styles", kBold + "Ελλάδα" + kUnbold + " " + kLink + "日本" + kUnlink,
                  "Ελλάδα 日本", kBold + "Ελλάδα" + kUnbold + " " + kLink + "日本" + kUnlink},
        PlainCase{"the_section_mark", kMark + "Title" + kMark, "Title", "Title"},
        PlainCase{"every_code", EveryCode().lines[0], "biuchsl        ~",
                  [] {
                    std::string want = EveryCode().lines[0];
                    // In this line the section mark directly follows the tab. Replacing two bytes
                    // therefore turns the tab into its eight blanks and removes the mark in one
                    // step.
                    want.replace(want.find('\t'), 2, "        ");
                    return want;
                  }()}),
    [](const ::testing::TestParamInfo<PlainCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A buffer grown to the longest line is reused for every shorter one.
TEST(UnboundedPlainLine, ReusesTheBuffer) {
  const std::vector<uint8_t> image =
      Written(WithLines({std::string(5000, 'l'), "short", kBold + "x\ty" + kUnbold}));
  const UnboundedManuscript m = Opened(image);
  std::string out;
  ASSERT_TRUE(PlainLine(m, 1, true, out));
  const char* grown = out.data();
  for (const uint64_t n : {2, 3, 1}) {
    ASSERT_TRUE(PlainLine(m, n, true, out));
    EXPECT_EQ(out.data(), grown) << "line " << n;
  }
}

// The two kinds of image are told apart by their first bytes, and neither
// check takes the other kind.
TEST(UnboundedImage, IsToldFromAClassicImage) {
  ImageDescription classic;
  classic.lines = {"x"};
  std::vector<uint8_t> classic_image;
  ASSERT_FALSE(WriteImage(classic, classic_image));
  const std::vector<uint8_t> unbounded_image = SmallImage();
  EXPECT_FALSE(IsUnboundedImage(classic_image));
  EXPECT_TRUE(IsUnboundedImage(unbounded_image));
  // The signature has eight bytes, so seven are too few to decide and count as no unbounded image.
  EXPECT_FALSE(IsUnboundedImage(std::span(unbounded_image).first(7)));
  EXPECT_EQ(ValidateUnboundedImage(classic_image),
            "the image does not begin with the signature \"QUIRE\\0U1\"");
  EXPECT_EQ(ValidateImage(unbounded_image), "an image is 101458 bytes, this one is 294");
  // A classic image has one fixed size, which is checked first. Padding the unbounded image with
  // zeros to that size gets it past this check, so that the field checks behind it are tested as
  // well.
  std::vector<uint8_t> classic_sized = unbounded_image;
  classic_sized.resize(kImageSize);
  classic_sized[offset::kLineCount] = 1;  // past the line count, the check reaches the margin
  // 85 is the code of 'U', a letter of the signature, which the classic layout takes for its
  // margin.
  EXPECT_EQ(ValidateImage(classic_sized), "LeftMargin is 85, must be 0..80");
}

}  // namespace
}  // namespace quire::manuscript
