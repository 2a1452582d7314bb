/*
 * Checks the classic store's field access: getters read the header at fixed offsets, and setters
 * write back into the same bytes. Slots are numbered from 1, and strings are stored as a length
 * byte followed by their characters. Several tests poke bytes into the builder's image that its
 * writer would not produce, then call Get() to see that reads stay inside their slot or array.
 */
#include "manuscript/manuscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_builder.h"

namespace quire::manuscript {
namespace {

using testing::ImageBuilder;
using testing::OverwriteWord;

TEST(Manuscript, ReadsFieldsAtTheirOffsets) {
  ImageDescription d;
  d.lines = {"x"};
  d.LeftMargin = 4;
  d.ColourScheme = 7;
  d.BarLabel = "Label";
  // An empty heading still takes its slot and counts, so HeadingCount is 2 and the second heading
  // keeps its number.
  d.MenuHeadings = {"", "Second heading"};
  d.MenuStyle = 2;
  d.OutputOptions = 1;
  d.InfoLines.resize(9);
  d.InfoLines.push_back("Last info");
  d.SectionStarts = {1};
  d.SectionTitles = {"One"};
  ImageBuilder b(d);
  // The last title slot, beyond TitleCount 1, where the writer puts nothing:
  // the store reads a slot whatever the count says.
  const std::string slot56 = "Slot 56";
  // Slot 56 has index 55 from zero. Its length byte goes first and the characters start one byte
  // later.
  const std::size_t at56 = offset::kSectionTitles + kTitleSlot * 55;
  b.image()[at56] = static_cast<uint8_t>(slot56.size());
  std::copy(slot56.begin(), slot56.end(),
            b.image().begin() + static_cast<std::ptrdiff_t>(at56 + 1));
  const Manuscript m = b.Get();
  EXPECT_EQ(m.LeftMargin(), 4);
  EXPECT_EQ(m.ColourScheme(), 7);
  EXPECT_EQ(m.BarLabel(), "Label");
  EXPECT_EQ(m.HeadingCount(), 2);
  EXPECT_EQ(m.MenuHeading(2), "Second heading");
  EXPECT_EQ(m.MenuStyle(), 2);
  EXPECT_EQ(m.TitleCount(), 1);
  EXPECT_EQ(m.SectionTitle(1), "One");
  EXPECT_EQ(m.SectionTitle(56), "Slot 56");
  EXPECT_EQ(m.StartCount(), 1);
  EXPECT_EQ(m.SectionStart(1), 1);
  EXPECT_EQ(m.DictionaryPacked(), 1);
  EXPECT_EQ(m.InfoCount(), 10);
  EXPECT_EQ(m.InfoLine(10), "Last info");
  EXPECT_EQ(m.OutputOptions(), 1);
  EXPECT_EQ(m.LineCount(), 1);
}

TEST(Manuscript, SlotsOutsideTheirArraysReadEmpty) {
  ImageBuilder b;
  b.Line("x");
  const Manuscript m = b.Get();
  // The numbers tried are 0 or one past the last slot: 3 headings, 56 titles, 10 info lines, 140
  // section starts and 16800 index entries. Strings read as empty and numbers as 0.
  EXPECT_EQ(m.MenuHeading(0), "");
  EXPECT_EQ(m.MenuHeading(4), "");
  EXPECT_EQ(m.SectionTitle(57), "");
  EXPECT_EQ(m.InfoLine(11), "");
  EXPECT_EQ(m.SectionStart(141), 0);
  EXPECT_EQ(m.LineIndex(16801), 0);
}

TEST(Manuscript, ALengthBeyondTheCapacityStopsAtTheSlot) {
  ImageDescription d;
  d.lines = {"x"};
  d.BarLabel = std::string(30, 'L');
  d.InfoLines.resize(9);
  d.InfoLines.push_back(std::string(58, 'i'));
  ImageBuilder b(d);
  // Length bytes beyond the capacities, which the writer refuses to store.
  b.image()[offset::kBarLabel] = 200;
  b.image()[offset::kInfoLines + kInfoSlot * 9] = 255;
  const Manuscript m = b.Get();
  EXPECT_EQ(m.BarLabel(), std::string(30, 'L'));
  EXPECT_EQ(m.InfoLine(10),
            std::string(58, 'i'));  // the last slot ends 1 byte before OutputOptions
}

TEST(Manuscript, SettersChangeTheHeaderInPlace) {
  ImageBuilder b;
  b.Line("x").SectionAt(1).Title("Old");
  Manuscript m = b.Get();
  m.SetColourScheme(12);
  m.SetMenuStyle(3);
  m.SetSectionTitle(1, std::string(50, 'T'));
  // Read from the builder's bytes, not through m, to show that the setter reached the image
  // itself.
  EXPECT_EQ(b.image()[offset::kColourScheme], 12);
  EXPECT_EQ(m.MenuStyle(), 3);
  EXPECT_EQ(m.SectionTitle(1), std::string(40, 'T'));
  // A title slot is one length byte and 40 characters, so offset 41 is where the second slot
  // begins. Copying all 50 characters would run into it.
  EXPECT_EQ(b.image()[offset::kSectionTitles + 41], 0)
      << "the next slot's length byte was overwritten";
}

TEST(Manuscript, ALineCountAboveTheIndexReadsNoFurther) {
  ImageBuilder b;
  b.Line("x");
  OverwriteWord(b.image(), offset::kLineCount, 0xFFFF);  // past the index, which the writer refuses
  const Manuscript m = b.Get();
  EXPECT_TRUE(m.LineBytes(16801).empty());
  EXPECT_EQ(m.LineBytes(1).size(), 1u);
}

}  // namespace
}  // namespace quire::manuscript
