/*
 * Works out from the VGA palette which foregrounds can be read on a scheme's background, and deals
 * them out to the styles in a fixed order. Channels pass through Linear and RelativeLuminance into
 * ContrastRatio, by which Candidates filters the sixteen colours; ChooseByRule picks from what is
 * left, and each pick narrows the next. StyleColourTable takes its colours from the viewer's
 * StyleLookFor instead, so the rule and the viewer's table stay independent and can be compared.
 */
#include "colour_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "viewer/colour_schemes.h"
#include "viewer/style_colours.h"

namespace quire::testing {
namespace {

using viewer::TextStyle;

constexpr const char* kColourNames[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

// sRGB channel to linear light, as WCAG 2 defines it.
double Linear(uint32_t channel) {
  const double c = channel / 255.0;
  // Channel 0xAA gives c = 0.667 and about 0.40 in linear light; 0x55 gives 0.333 and about 0.09.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct SchemeColours {
  int background, normal, emphasis;
};

SchemeColours ColoursOf(uint8_t scheme) {
  const viewer::Scheme& s = viewer::kSchemes[scheme];
  // An attribute holds the background in its high four bits and the foreground in the low four:
  // 0x1F is white (15) on blue (1). The emphasis background is not read, since it equals the
  // normal one.
  return {s.normal >> 4, s.normal & 0x0F, s.emphasis & 0x0F};
}

// The colours not yet taken that pass against the background.
std::vector<int> Candidates(int background, const std::vector<int>& taken) {
  std::vector<int> out;
  for (int c = 0; c < 16; ++c) {
    bool is_taken = false;
    for (int t : taken) is_taken = is_taken || t == c;
    // The background's contrast with itself is 1, so it can't become a candidate. Colours come out
    // in ascending order, which settles ties in Pick and Weakest.
    if (!is_taken && ContrastRatio(c, background) >= kMinimumContrast) out.push_back(c);
  }
  return out;
}

// The first candidate in `preferred`, else the one that stands out most.
std::optional<int> Pick(const std::vector<int>& candidates, int background,
                        std::span<const int> preferred) {
  for (int p : preferred) {
    for (int c : candidates) {
      if (c == p) return c;
    }
  }
  // Reached at once when `preferred` is empty. The strict comparison leaves a tie to the lower
  // colour number.
  std::optional<int> best;
  for (int c : candidates) {
    if (!best || ContrastRatio(c, background) > ContrastRatio(*best, background)) best = c;
  }
  return best;
}

// The faintest colour that still passes, since the candidates have met the minimum already;
// nothing if there are none.
std::optional<int> Weakest(const std::vector<int>& candidates, int background) {
  std::optional<int> best;
  for (int c : candidates) {
    if (!best || ContrastRatio(c, background) < ContrastRatio(*best, background)) best = c;
  }
  return best;
}

}  // namespace

const char* ColourName(int pc_colour) { return kColourNames[pc_colour & 0x0F]; }

double RelativeLuminance(int pc_colour) {
  const uint32_t rgb = kVgaRgb[pc_colour & 0x0F];
  return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear((rgb >> 8) & 0xFF) +
         0.0722 * Linear(rgb & 0xFF);
}

double ContrastRatio(int pc_a, int pc_b) {
  const double a = RelativeLuminance(pc_a), b = RelativeLuminance(pc_b);
  // The lighter colour goes on top, so the order of the arguments doesn't matter. White on black
  // gives 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

int FreeColourCount(uint8_t scheme) {
  const SchemeColours s = ColoursOf(scheme);
  return static_cast<int>(Candidates(s.background, {s.normal, s.emphasis}).size());
}

RuleColours ChooseByRule(uint8_t scheme) {
  const SchemeColours s = ColoursOf(scheme);
  std::vector<int> taken = {s.normal, s.emphasis};
  // Each style in turn takes its colour; one left without any takes the
  // normal colour, and its rendition alone tells it apart.
  const auto take = [&](std::optional<int> chosen) {
    if (!chosen) return s.normal;
    taken.push_back(*chosen);
    return *chosen;
  };
  constexpr int kCodeHues[] = {10, 2, 11, 3};  // the greens, then the cyans
  constexpr int kLinkHues[] = {9, 11, 3, 1};   // the blues and cyans of links
  RuleColours r;
  // The order decides the result. On black with normal 7 and emphasis 15, heading takes the
  // strongest, 14; code takes 10; strikethrough the weakest that passes, 5 at about 3.3; link
  // takes 9.
  r.heading = take(Pick(Candidates(s.background, taken), s.background, {}));
  r.code = take(Pick(Candidates(s.background, taken), s.background, kCodeHues));
  r.strikethrough = take(Weakest(Candidates(s.background, taken), s.background));
  r.link = take(Pick(Candidates(s.background, taken), s.background, kLinkHues));
  return r;
}

std::string StyleColourTable() {
  std::string out =
      "| Scheme | Background | Normal | Bold, italic, underline | Code | Heading "
      "| Strikethrough | Link |\n|---|---|---|---|---|---|---|---|\n";
  constexpr TextStyle kColumns[] = {TextStyle::kBold, TextStyle::kCode, TextStyle::kHeading,
                                    TextStyle::kStrikethrough, TextStyle::kLink};
  for (uint8_t n = 0; n < viewer::kSchemeCount; ++n) {
    const SchemeColours s = ColoursOf(n);
    const auto cell = [&](int fg) {
      char text[48];
      std::snprintf(text, sizeof text, " %s %.1f |", ColourName(fg),
                    ContrastRatio(fg, s.background));
      return std::string(text);
    };
    out += "| " + std::to_string(n) + " | " + ColourName(s.background) + " |" + cell(s.normal);
    for (TextStyle style : kColumns) {
      const int fg = viewer::StyleLookFor(n, style).attr & 0x0F;
      out += cell(fg);
      // The cell ends in " |", so two characters from the end puts the mark after the ratio: "
      // light grey 9.0 (normal) |".
      if (style != TextStyle::kBold && fg == s.normal) out.insert(out.size() - 2, " (normal)");
    }
    out += "\n";
  }
  return out;
}

}  // namespace quire::testing
