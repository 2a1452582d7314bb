#include "manuscript/embedded.h"

#include <link.h>

#include <cstring>

#include "manuscript/image_locator.h"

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

// Signed, with no image: quire-bind recognises the locator by its
// signature, and the non-zero bytes keep it out of .bss.
constexpr UnboundedImageLocator UnboundLocator() {
  UnboundedImageLocator l{};
  for (std::size_t i = 0; i < kLocatorSignatureSize; ++i)
    l.signature[i] = static_cast<uint8_t>(kLocatorSignature[i]);
  return l;
}

// Whether [at, at + size) lies in the file bytes of a segment the program
// was loaded with. `strip` keeps the locator but drops an image that lies in
// no section, leaving its segment empty; the headers in memory say so
// without a file.
struct Span {
  uintptr_t at;
  uint64_t size;
  bool loaded;
};

int FindInProgram(dl_phdr_info* info, std::size_t, void* data) {
  Span& s = *static_cast<Span*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (s.at >= start && s.size <= ph.p_filesz && s.at - start <= ph.p_filesz - s.size)
      s.loaded = true;
  }
  return 1;  // the program itself comes first; its libraries do not matter
}

}  // namespace

// Non-const and with external linkage, so that the compiler may not assume
// the bytes it sees here are the bytes the reader will run with: quire-bind
// replaces them in the file after linking.
__attribute__((section(".manuscript"), used, aligned(64)))
ManuscriptBlocks quire_embedded_manuscript = DefaultBlocks();

// Non-const and external for the same reason as the blocks.
__attribute__((section(".manuscript_locator"), used, aligned(32)))
UnboundedImageLocator quire_unbounded_image_locator = UnboundLocator();

Manuscript EmbeddedManuscript() {
  return Manuscript(std::span<uint8_t, kHeaderSize>(quire_embedded_manuscript.header),
                    std::span<const uint8_t, kTextSize>(quire_embedded_manuscript.text));
}

std::span<const uint8_t> EmbeddedUnboundedImage() {
  const UnboundedImageLocator& l = quire_unbounded_image_locator;
  if (std::memcmp(l.signature, kLocatorSignature.data(), kLocatorSignatureSize) != 0) return {};
  if (l.image_size == 0 || l.image_size > kMaxUnboundedImageSize) return {};
  // quire-bind places the image past every segment, so above the locator.
  if (l.image_offset < static_cast<int64_t>(sizeof l)) return {};
  const uintptr_t here = reinterpret_cast<uintptr_t>(&l);
  const uintptr_t at = here + static_cast<uintptr_t>(l.image_offset);
  if (at < here || UINTPTR_MAX - at < l.image_size) return {};
  Span span{at, l.image_size, false};
  dl_iterate_phdr(FindInProgram, &span);
  if (!span.loaded) return {};
  return {reinterpret_cast<const uint8_t*>(at), static_cast<std::size_t>(l.image_size)};
}

}  // namespace quire::manuscript
