/*
 * Checks how section starts divide a manuscript into line ranges, and how section titles are
 * brought to one width. SectionRange, SectionFirstLine and SectionLastLine must agree for the same
 * line. NormaliseTitles changes the titles in the image and returns the common width.
 */
#include "manuscript/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "image_builder.h"

namespace quire::manuscript {
namespace {

using testing::ImageBuilder;

struct RangeCase {
  uint16_t line;
  LineRange want;
};

TEST(SectionRange, SectionsAt4And30Of50) {
  ImageBuilder b;
  b.Lines(50).SectionAt(4).SectionAt(30);
  const Manuscript m = b.Get();
  const RangeCase cases[] = {{1, {4, 29}},  {2, {4, 29}},   {4, {4, 29}},
                             {29, {4, 29}}, {30, {30, 50}}, {50, {30, 50}}};
  for (const RangeCase& c : cases) {
    EXPECT_EQ(SectionRange(m, c.line), c.want) << "line " << c.line;
    EXPECT_EQ(SectionFirstLine(m, c.line), c.want.FirstLine) << "line " << c.line;
    EXPECT_EQ(SectionLastLine(m, c.line), c.want.LastLine) << "line " << c.line;
  }
}

TEST(SectionRange, OneSectionAt4) {
  ImageBuilder b;
  b.Lines(50).SectionAt(4);
  const Manuscript m = b.Get();
  for (uint16_t line : std::initializer_list<uint16_t>{1, 4, 50}) {
    EXPECT_EQ(SectionRange(m, line), (LineRange{4, 50})) << line;
  }
}

TEST(SectionRange, NoSectionsIsTheWholeManuscript) {
  ImageBuilder b;
  b.Lines(50);
  const Manuscript m = b.Get();
  for (uint16_t line : std::initializer_list<uint16_t>{1, 25, 50}) {
    EXPECT_EQ(SectionRange(m, line), (LineRange{1, 50})) << line;
  }
}

TEST(NormaliseTitles, PadsToTheLongestTrimmedTitle) {
  ImageBuilder b;
  b.Lines(3).SectionAt(1).SectionAt(2).SectionAt(3);
  // Trailing blanks are trimmed before measuring and leading ones are kept, so " Printing " counts
  // 9 characters. The longest, 12, becomes the width, and the third title gains three blanks.
  b.Title("Start   ").Title("Installation  ").Title(" Printing ");  // 5, 12, 9 characters
  Manuscript m = b.Get();
  EXPECT_EQ(NormaliseTitles(m), 12);
  EXPECT_EQ(m.SectionTitle(1), "Start       ");
  EXPECT_EQ(m.SectionTitle(2), "Installation");
  EXPECT_EQ(m.SectionTitle(3), " Printing   ");
}

TEST(NormaliseTitles, BlankOnlyTitleBecomesPadding) {
  ImageBuilder b;
  b.Lines(2).SectionAt(1).SectionAt(2).Title("      ").Title("Menu");
  Manuscript m = b.Get();
  // The blank title trims to nothing, so its own six blanks don't set the width; "Menu" does.
  EXPECT_EQ(NormaliseTitles(m), 4);
  EXPECT_EQ(m.SectionTitle(1), "    ");
  EXPECT_EQ(m.SectionTitle(2), "Menu");
}

TEST(NormaliseTitles, NoTitlesTouchesNothing) {
  ImageBuilder b;
  b.Lines(2);
  // A title in the first slot, beyond TitleCount 0, where the writer puts none.
  const std::string unused = "unused slot  ";
  b.image()[offset::kSectionTitles] = static_cast<uint8_t>(unused.size());
  std::copy(unused.begin(), unused.end(),
            b.image().begin() + static_cast<std::ptrdiff_t>(offset::kSectionTitles + 1));
  Manuscript m = b.Get();
  EXPECT_EQ(NormaliseTitles(m), 0);
  // The trailing blanks are still there: with a title count of 0 the slot is neither trimmed nor
  // padded.
  EXPECT_EQ(m.SectionTitle(1), "unused slot  ");
}

}  // namespace
}  // namespace quire::manuscript
