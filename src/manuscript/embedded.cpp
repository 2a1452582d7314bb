#include "manuscript/embedded.h"

namespace quire::manuscript {

namespace {

constexpr std::string_view kUnboundText =
    "No manuscript is bound into this reader.  Make one with quire-bind.";

// A small valid manuscript, built by the compiler, so that an unbound
// reader shows something sensible and its section holds real file bytes
// (an all-zero object could land in .bss, which has no bytes to overwrite).
constexpr ManuscriptBlocks DefaultBlocks() {
  ManuscriptBlocks b{};
  b.header[offset::kMenuStyle] = 1;
  b.header[offset::kLineCount] = 1;  // one line, at offset 0
  for (std::size_t i = 0; i < kUnboundText.size(); ++i)
    b.text[i] = static_cast<uint8_t>(kUnboundText[i]);
  b.text[kUnboundText.size()] = kCarriageReturn;
  return b;
}

}  // namespace

// Non-const and with external linkage, so that the compiler may not assume
// the bytes it sees here are the bytes the reader will run with: quire-bind
// replaces them in the file after linking.
__attribute__((section(".manuscript"), used, aligned(64)))
ManuscriptBlocks quire_embedded_manuscript = DefaultBlocks();

Manuscript EmbeddedManuscript() {
  return Manuscript(std::span<uint8_t, kHeaderSize>(quire_embedded_manuscript.header),
                    std::span<const uint8_t, kTextSize>(quire_embedded_manuscript.text));
}

}  // namespace quire::manuscript
