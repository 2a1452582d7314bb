/*
 * Copies a scheme's three colours into a palette and picks the prompt colour separately.
 */
#include "viewer/colour_schemes.h"

#include <algorithm>

namespace quire::viewer {

void ApplyScheme(Palette& palette, uint8_t n) {
  const Scheme& s = kSchemes[std::min(n, kLastScheme)];
  palette.NormalColour = s.normal;
  palette.EmphasisColour = s.emphasis;
  palette.BarColour = s.bar;
  // The clamped number is stored, so 200 leaves 18.
  palette.scheme = std::min(n, kLastScheme);
}

uint8_t PromptColourFor(uint8_t header_scheme) {
  return (header_scheme == 4 || header_scheme == 7) ? 0x0F : 0x1F;
}

}  // namespace quire::viewer
