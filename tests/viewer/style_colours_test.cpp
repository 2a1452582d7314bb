#include "viewer/style_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "colour_contrast.h"
#include "viewer/colour_schemes.h"

namespace quire::testing {
namespace {

using viewer::StyleLook;
using viewer::StyleLookFor;
using viewer::TextStyle;

const char* StyleName(TextStyle style) {
  constexpr const char* kNames[] = {"bold",    "italic",        "underline", "code",
                                    "heading", "strikethrough", "link"};
  return kNames[static_cast<int>(style)];
}

// The contrast figures the rule rests on, from the WCAG definition.
TEST(ColourContrast, FollowsTheWcagDefinitionOverTheVgaPalette) {
  const struct {
    int a, b;
    double ratio;
  } cases[] = {
      {15, 0, 21.0},  // the most there is
      {0, 0, 1.0},    // the least
      {7, 0, 9.04},   // light grey on black
      {1, 0, 1.58},   // blue on black: too dark to read
      {15, 9, 5.09},  // white on light blue
      {0, 6, 4.01},   // black on brown
      {13, 1, 5.06},  // light magenta on blue
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.005)
        << ColourName(c.a) << " on " << ColourName(c.b);
    EXPECT_DOUBLE_EQ(ContrastRatio(c.a, c.b), ContrastRatio(c.b, c.a));
  }
}

// Every style of every scheme: its letters on the normal text's background,
// bit 7 included, and readable there.
TEST(StyleColours, EveryStyleReadsOnItsSchemesBackground) {
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    const uint8_t normal = viewer::kSchemes[n].normal;
    for (TextStyle style : viewer::kTextStyles) {
      const StyleLook look = StyleLookFor(n, style);
      SCOPED_TRACE(std::string("scheme ") + std::to_string(n) + ", " + StyleName(style));
      EXPECT_EQ(look.attr & 0xF0, normal & 0xF0) << "not the scheme's background";
      EXPECT_GE(ContrastRatio(look.attr & 0x0F, normal >> 4), kMinimumContrast)
          << ColourName(look.attr & 0x0F) << " on " << ColourName(normal >> 4);
    }
  }
}

// The table in the viewer is what the rule of docs/colours.md chooses.
TEST(StyleColours, AreTheColoursTheRuleChooses) {
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    const RuleColours rule = ChooseByRule(n);
    const RuleColours table = {StyleLookFor(n, TextStyle::kCode).attr & 0x0F,
                               StyleLookFor(n, TextStyle::kHeading).attr & 0x0F,
                               StyleLookFor(n, TextStyle::kStrikethrough).attr & 0x0F,
                               StyleLookFor(n, TextStyle::kLink).attr & 0x0F};
    EXPECT_EQ(table.code, rule.code) << "scheme " << int(n);
    EXPECT_EQ(table.heading, rule.heading) << "scheme " << int(n);
    EXPECT_EQ(table.strikethrough, rule.strikethrough) << "scheme " << int(n);
    EXPECT_EQ(table.link, rule.link) << "scheme " << int(n);
  }
}

// Normal text and the seven styles: no two look the same in a scheme where
// the terminal has every rendition. A new style that shares its colour with
// another look is an exception, told apart by its rendition alone; there
// are exactly those docs/colours.md lists, as few as the colours that pass
// allow.
TEST(StyleColours, EachStyleIsToldApartWithTheFewestSharedColours) {
  const std::map<int, std::vector<std::string>> kExceptions = {
      {15, {"link"}}, {16, {"link"}}, {17, {"link"}}, {18, {"link"}}};
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    SCOPED_TRACE("scheme " + std::to_string(n));
    std::vector<std::pair<std::string, StyleLook>> looks = {
        {"normal", {viewer::kSchemes[n].normal, viewer::kPlain}}};
    for (TextStyle style : viewer::kTextStyles)
      looks.emplace_back(StyleName(style), StyleLookFor(n, style));
    std::vector<std::string> sharing;
    for (std::size_t i = 0; i < looks.size(); ++i) {
      bool shares = false;
      for (std::size_t j = 0; j < looks.size(); ++j) {
        if (i == j) continue;
        EXPECT_FALSE(i < j && looks[i].second == looks[j].second)
            << looks[i].first << " looks as " << looks[j].first;
        shares = shares || looks[i].second.attr == looks[j].second.attr;
      }
      // The classic three share the emphasis colour by design.
      if (i >= 4 && shares) sharing.push_back(looks[i].first);
    }
    const auto listed = kExceptions.find(n);
    EXPECT_EQ(sharing, listed == kExceptions.end() ? std::vector<std::string>{} : listed->second);
    EXPECT_EQ(static_cast<int>(sharing.size()), std::max(0, 4 - FreeColourCount(n)))
        << "more shared colours than the scheme's free colours make needed";
  }
}

// No screen of the classic store changes: bold, italic and underline keep
// the emphasis colour each scheme has always had, and ask each for its own
// rendition.
TEST(StyleColours, ClassicStylesKeepTheEmphasisColour) {
  constexpr uint8_t kEmphasis[viewer::kSchemeCount] = {
      0x0E, 0x0C, 0x0C, 0x0E, 0x0F, 0x0E, 0x03, 0x0F, 0x0F, 0x0F,
      0x1E, 0x1E, 0x1E, 0x1F, 0x1F, 0x9E, 0x5F, 0x8E, 0x6F,
  };
  const struct {
    TextStyle style;
    viewer::Renditions renditions;
  } kClassic[] = {{TextStyle::kBold, viewer::kBoldRendition},
                  {TextStyle::kItalic, viewer::kItalicRendition},
                  {TextStyle::kUnderline, viewer::kUnderlineRendition}};
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    viewer::Palette p;
    viewer::ApplyScheme(p, n);
    EXPECT_EQ(p.EmphasisColour, kEmphasis[n]) << "scheme " << int(n);
    for (const auto& c : kClassic) {
      const StyleLook look = viewer::StyleLookOf(p, c.style);
      EXPECT_EQ(look.attr, kEmphasis[n]) << "scheme " << int(n) << ", " << StyleName(c.style);
      EXPECT_EQ(look.renditions, c.renditions) << StyleName(c.style);
    }
  }
}

// The palette carries the scheme it was set to, as ApplyScheme takes it:
// past the last, the last.
TEST(StyleColours, FollowTheSchemeThePaletteWasSetTo) {
  const struct {
    uint8_t applied, shown;
  } cases[] = {{0, 0}, {12, 12}, {18, 18}, {19, 18}, {255, 18}};
  for (const auto& c : cases) {
    viewer::Palette p;
    viewer::ApplyScheme(p, c.applied);
    EXPECT_EQ(p.scheme, c.shown);
    for (TextStyle style : viewer::kTextStyles)
      EXPECT_EQ(viewer::StyleLookOf(p, style), StyleLookFor(c.shown, style))
          << int(c.applied) << ", " << StyleName(style);
    EXPECT_EQ(StyleLookFor(c.applied, TextStyle::kLink), StyleLookFor(c.shown, TextStyle::kLink));
  }
  EXPECT_EQ(viewer::StyleLookOf(viewer::Palette{}, TextStyle::kCode),
            StyleLookFor(0, TextStyle::kCode))
      << "a palette never set shows scheme 0, as its colours do";
}

TEST(StyleColours, RenditionsOfTheNewStyles) {
  const struct {
    TextStyle style;
    viewer::Renditions renditions;
  } cases[] = {{TextStyle::kCode, viewer::kPlain},
               {TextStyle::kHeading, viewer::kBoldRendition},
               {TextStyle::kStrikethrough, viewer::kStrikethroughRendition},
               {TextStyle::kLink, viewer::kUnderlineRendition}};
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    for (const auto& c : cases)
      EXPECT_EQ(StyleLookFor(n, c.style).renditions, c.renditions) << StyleName(c.style);
  }
}

// Styles together: every rendition, the colour of the one that tells most.
TEST(CombinedLook, TakesEveryRenditionAndTheFirstColourInItsOrder) {
  using viewer::StyleBit;
  viewer::Palette p;
  viewer::ApplyScheme(p, 10);
  const auto fg = [](TextStyle s) { return StyleLookFor(10, s).attr; };
  const struct {
    viewer::StyleSet styles;
    uint8_t attr;
    viewer::Renditions renditions;
  } cases[] = {
      {0, 0x1F, viewer::kPlain},
      {StyleBit(TextStyle::kBold), 0x1E, viewer::kBoldRendition},
      {StyleBit(TextStyle::kBold) | StyleBit(TextStyle::kItalic), 0x1E,
       viewer::kBoldRendition | viewer::kItalicRendition},
      {StyleBit(TextStyle::kBold) | StyleBit(TextStyle::kLink), fg(TextStyle::kLink),
       viewer::kBoldRendition | viewer::kUnderlineRendition},
      {StyleBit(TextStyle::kCode) | StyleBit(TextStyle::kLink), fg(TextStyle::kLink),
       viewer::kUnderlineRendition},
      {StyleBit(TextStyle::kHeading) | StyleBit(TextStyle::kCode), fg(TextStyle::kCode),
       viewer::kBoldRendition},
      {StyleBit(TextStyle::kStrikethrough) | StyleBit(TextStyle::kHeading), fg(TextStyle::kHeading),
       viewer::kBoldRendition | viewer::kStrikethroughRendition},
      {StyleBit(TextStyle::kUnderline) | StyleBit(TextStyle::kStrikethrough),
       fg(TextStyle::kStrikethrough),
       viewer::kUnderlineRendition | viewer::kStrikethroughRendition},
  };
  for (const auto& c : cases) {
    const StyleLook look = viewer::CombinedLook(p, c.styles);
    EXPECT_EQ(look.attr, c.attr) << "styles " << int(c.styles);
    EXPECT_EQ(look.renditions, c.renditions) << "styles " << int(c.styles);
  }
}

// docs/colours.md shows the table this build gives; on a change, the
// failure prints the table to put there (or run style-colour-table).
TEST(ColourDocument, ShowsTheTableOfThisBuild) {
  std::ifstream in(COLOURS_DOC_PATH);
  ASSERT_TRUE(in) << COLOURS_DOC_PATH;
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const std::string begin = "<!-- generated: style-colour-table -->\n";
  const std::string end = "<!-- end of the generated table -->";
  const std::size_t from = doc.find(begin);
  const std::size_t to = doc.find(end);
  ASSERT_NE(from, std::string::npos) << begin;
  ASSERT_NE(to, std::string::npos) << end;
  ASSERT_LT(from, to);
  const std::string shown = doc.substr(from + begin.size(), to - from - begin.size());
  EXPECT_EQ(shown, StyleColourTable());
}

// The guide names each new style's colour in scheme 0, the one it is bound
// in, on a line of its own: "  code                light green".
TEST(ColourDocument, TheGuideNamesTheColoursOfSchemeZero) {
  std::ifstream in(GUIDE_PATH);
  ASSERT_TRUE(in) << GUIDE_PATH;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (TextStyle style :
       {TextStyle::kCode, TextStyle::kHeading, TextStyle::kStrikethrough, TextStyle::kLink}) {
    std::string key = std::string("  ") + StyleName(style);
    key.resize(22, ' ');
    const std::string colour = ColourName(StyleLookFor(0, style).attr & 0x0F);
    int found = 0;
    for (const std::string& line : lines) {
      if (line.rfind(key, 0) != 0) continue;
      ++found;
      EXPECT_EQ(line.substr(key.size(), colour.size()), colour) << line;
    }
    EXPECT_EQ(found, 1) << "the guide's line for " << StyleName(style);
  }
}

}  // namespace
}  // namespace quire::testing
