#include "manuscript/manuscript.h"

#include <gtest/gtest.h>

#include "image_builder.h"

namespace quire::manuscript {
namespace {

using testing::ImageBuilder;

TEST(Manuscript, ReadsFieldsAtTheirOffsets) {
  ImageBuilder b;
  b.Line("x").Byte(offset::kLeftMargin, 4).Byte(offset::kColourScheme, 7).String(offset::kBarLabel, "Label");
  b.Byte(offset::kHeadingCount, 2).String(offset::kMenuHeadings + 41, "Second heading");
  b.Byte(offset::kMenuStyle, 2).Byte(offset::kOutputOptions, 1);
  b.Byte(offset::kInfoCount, 10).String(offset::kInfoLines + 59 * 9, "Last info");
  b.SectionAt(1).Title("One");
  b.String(offset::kSectionTitles + 41 * 55, "Slot 56");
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
  EXPECT_EQ(m.MenuHeading(0), "");
  EXPECT_EQ(m.MenuHeading(4), "");
  EXPECT_EQ(m.SectionTitle(57), "");
  EXPECT_EQ(m.InfoLine(11), "");
  EXPECT_EQ(m.SectionStart(141), 0);
  EXPECT_EQ(m.LineIndex(16801), 0);
}

TEST(Manuscript, ALengthBeyondTheCapacityStopsAtTheSlot) {
  ImageBuilder b;
  b.Line("x").String(offset::kBarLabel, std::string(30, 'L'), 200);
  b.String(offset::kInfoLines + 59 * 9, std::string(58, 'i'), 255);
  const Manuscript m = b.Get();
  EXPECT_EQ(m.BarLabel(), std::string(30, 'L'));
  EXPECT_EQ(m.InfoLine(10), std::string(58, 'i'));  // the last slot ends 1 byte before OutputOptions
}

TEST(Manuscript, SettersChangeTheHeaderInPlace) {
  ImageBuilder b;
  b.Line("x").SectionAt(1).Title("Old");
  Manuscript m = b.Get();
  m.SetColourScheme(12);
  m.SetMenuStyle(3);
  m.SetSectionTitle(1, std::string(50, 'T'));
  EXPECT_EQ(b.image()[offset::kColourScheme], 12);
  EXPECT_EQ(m.MenuStyle(), 3);
  EXPECT_EQ(m.SectionTitle(1), std::string(40, 'T'));
  EXPECT_EQ(b.image()[offset::kSectionTitles + 41], 0) << "the next slot's length byte was overwritten";
}

TEST(Manuscript, ALineCountAboveTheIndexReadsNoFurther) {
  ImageBuilder b;
  b.Line("x").Word(offset::kLineCount, 0xFFFF);
  const Manuscript m = b.Get();
  EXPECT_TRUE(m.LineBytes(16801).empty());
  EXPECT_EQ(m.LineBytes(1).size(), 1u);
}

}  // namespace
}  // namespace quire::manuscript
