#include "search/folded_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"

namespace quire::search {
namespace {

struct FindCase {
  const char* name;
  std::string line;  // stored bytes
  std::string text;  // typed, UTF-8
  std::optional<PlainRange> found;
};

const FindCase kFindCases[] = {
    {"ASCII whatever its case", "The NeeDle here", "needle", PlainRange{4, 6}},
    {"the leftmost match", "abcabc", "BC", PlainRange{1, 2}},
    {"capital sigma for small", "\u039F\u0394\u038C\u03A3 x", "\u03C3", PlainRange{6, 2}},
    {"a Greek word in capitals", "\u03BB\u03CC\u03B3\u03BF\u03C2", "\u039B\u038C\u0393\u039F\u03A3",
     PlainRange{0, 10}},
    {"final sigma for capital", "\u03BB\u03CC\u03B3\u03BF\u03C2", "\u03A3", PlainRange{8, 2}},
    {"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442, \u041C\u0418\u0420", "\u043C\u0438\u0440",
     PlainRange{14, 6}},
    {"sharp s for double s", "Die Stra\u00DFe", "STRASSE", PlainRange{4, 7}},
    {"half the fold of a sharp s takes it whole", "Stra\u00DFe", "sse", PlainRange{4, 3}},
    {"the Kelvin sign for k", "5 \u212A", "k", PlainRange{2, 3}},
    {"after wide characters", "\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 needle", "NEEDLE",
     PlainRange{25, 6}},
    {"after an emoji", "ok \U0001F600 yes", "YES", PlainRange{8, 3}},
    {"across style codes",
     "a \x01"
     "bo\x02"
     "ld",
     "bold", PlainRange{2, 4}},
    {"across the section mark", "x\x1ey", "xy", PlainRange{0, 2}},
    {"the tilde is a character", "a~b", "~B", PlainRange{1, 2}},
    {"a tab is eight blanks", "a\tb", "a        b", PlainRange{0, 10}},
    {"a match ending in a tab", "ab\tc", "b ", PlainRange{1, 2}},
    {"a match beginning in a tab", "ab\tc", "  C", PlainRange{8, 3}},
    {"a letter with a combining mark", "e\u0301", "E", PlainRange{0, 1}},
    {"no match", "hello", "world", std::nullopt},
    {"a tab is not one blank", "b\tc", "b c", std::nullopt},
    {"an empty text finds nothing", "hello", "", std::nullopt},
    {"an empty line", "", "x", std::nullopt},
};

TEST(FoldedLineMatcher, FindsTheLeftmostMatchInThePlainTextWhateverItsCase) {
  FoldedLineMatcher matcher;
  for (const FindCase& c : kFindCases) {
    matcher.SetText(c.text);
    EXPECT_EQ(matcher.Find(c.line), c.found) << c.name;
  }
}

// The fold of a line is CaseFold of its plain text, whatever the line
// holds, so that a match is what a search of PlainLine would find.
TEST(FoldedLineMatcher, FoldsALineAsCaseFoldFoldsItsPlainLine) {
  // More characters than the matcher keeps the folds of, twice: Greek and
  // Cyrillic in both cases, then thousands of ideographs, then the same.
  std::string many;
  for (int pass = 0; pass < 2; ++pass) {
    for (char32_t ch = 0x370; ch < 0x530; ++ch) base::AppendUtf8(many, ch);
    for (char32_t ch = 0x4E00; ch < 0x6200; ++ch) base::AppendUtf8(many, ch);
  }
  manuscript::UnboundedDescription d;
  d.lines = {many,
             "Die STRASSE und die Stra\u00DFe",
             "\x01\u039F\u0394\u038C\u03A3\x02\tlast\x1e",
             "\t\t\x07\u65E5\u672C\x08 \U0001F600 e\u0301 \u212A \u0130 \uFB01",
             "~plain ASCII, 0123 @[]`{}",
             ""};
  std::vector<uint8_t> image;
  ASSERT_FALSE(manuscript::WriteUnboundedImage(d, image));
  std::string error;
  const auto m = manuscript::UnboundedManuscript::Open(image, error);
  ASSERT_TRUE(m) << error;
  FoldedLineMatcher matcher;
  std::string plain;
  for (uint64_t n = 1; n <= m->LineCount(); ++n) {
    ASSERT_TRUE(manuscript::PlainLine(*m, n, /*keep_styles=*/false, plain));
    EXPECT_EQ(matcher.Fold(*m->Line(n)), base::CaseFold(plain)) << "line " << n;
  }
}

// The room a long line took is given back when asked, that of short ones
// kept for the next scan.
TEST(FoldedLineMatcher, GivesBackTheRoomOfALongLine) {
  FoldedLineMatcher matcher;
  matcher.SetText("x");
  EXPECT_FALSE(matcher.Find(std::string(100, 'a')));
  matcher.ReleaseRoom();
  EXPECT_GE(matcher.room(), 100u) << "kept";
  EXPECT_TRUE(matcher.Find(std::string(4 << 20, 'a') + "\tX"));
  EXPECT_GT(matcher.room(), FoldedLineMatcher::kKeptRoom);
  matcher.ReleaseRoom();
  EXPECT_LE(matcher.room(), FoldedLineMatcher::kKeptRoom);
  EXPECT_EQ(matcher.Find("a\u00DFx"), (PlainRange{3, 1})) << "and works on";
}

// Lines of printable ASCII fold eight bytes at a time: any other byte, at
// any place of a line, has to take the line off that way, and the letters
// next to the bounds of A..Z must stay as they are.
TEST(FoldedLineMatcher, FoldsEveryKindOfByteAtEveryPlaceOfALine) {
  const std::string kinds[] = {"@", "[", "`",  "{",    "A",    "Z",      "a",      "z",
                               " ", "~", "\t", "\x01", "\x1e", "\u00C9", "\u65E5", "\U0001F600"};
  const std::string base = "The QUICK brown fox jumps!";
  manuscript::UnboundedDescription d;
  for (const std::string& kind : kinds) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      d.lines.push_back(base.substr(0, at) + kind + base.substr(at));
    }
  }
  std::vector<uint8_t> image;
  ASSERT_FALSE(manuscript::WriteUnboundedImage(d, image));
  std::string error;
  const auto m = manuscript::UnboundedManuscript::Open(image, error);
  ASSERT_TRUE(m) << error;
  FoldedLineMatcher matcher;
  std::string plain;
  for (uint64_t n = 1; n <= m->LineCount(); ++n) {
    ASSERT_TRUE(manuscript::PlainLine(*m, n, /*keep_styles=*/false, plain));
    ASSERT_EQ(matcher.Fold(*m->Line(n)), base::CaseFold(plain)) << d.lines.Line(n - 1);
  }
}

}  // namespace
}  // namespace quire::search

namespace quire::search {
namespace {

// A line of printable ASCII is searched in place, eight places at a time:
// at every place and length it finds what the folded line holds, and a
// line with anything else in it (a tab, 0x7F, a letter beyond ASCII) is
// folded first, as every other line is.
TEST(FoldedLineMatcher, ALineOfPrintableAsciiIsSearchedAsItsFoldIs) {
  const std::string alphabet = "aBcAbC xyZ";
  for (std::size_t n = 0; n <= 30; ++n) {
    std::string line(n, ' ');
    for (std::size_t i = 0; i < n; ++i) line[i] = alphabet[(i * 7 + n) % alphabet.size()];
    for (const char odd : {'\0', '\t', '\x7F', '\xC3'}) {
      for (std::size_t from = 0; from < n; ++from) {
        for (std::size_t m = 2; from + m <= n && m <= 11; ++m) {
          std::string text = line.substr(from, m);
          for (char& c : text) c = static_cast<char>(c ^ 0x20 * (c >= 'A'));  // another case
          FoldedLineMatcher matcher;
          matcher.SetText(text);
          std::string probe = line;
          if (odd != '\0') probe[(from + m + 3) % n] = odd;
          if (odd == '\xC3') probe.insert((from + m + 3) % n + 1, "\xA9");  // é
          const std::string_view fold = matcher.Fold(probe);
          const std::size_t want = fold.find(matcher.folded_text());
          const std::optional<PlainRange> got = matcher.Find(probe);
          ASSERT_EQ(got.has_value(), want != std::string_view::npos)
              << n << " " << from << " " << m << " " << int(odd);
          if (got && odd == '\0') {
            EXPECT_EQ(got->first, want) << n << " " << from << " " << m;
            EXPECT_EQ(got->length, m);
          }
          EXPECT_EQ(matcher.LastWasPrintableAscii(), odd == '\0') << n << " " << int(odd);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quire::search
