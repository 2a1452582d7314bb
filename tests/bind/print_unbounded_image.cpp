// Prints the size and an FNV-1a checksum of the unbounded image bound into
// this executable, and whether the brk heap begins past it: the stand-in
// reader of the unbounded image's tests. It may open no file while it
// finds the image, so a way of finding it that opened one (its own
// program, /proc/self) would fail here and show as an empty image; the
// limit is lifted again for what a sanitizer reads at exit.

#include <sys/resource.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "manuscript/embedded.h"

int main() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 2;
  const rlimit none{0, files.rlim_max};
  if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 2;
  const auto image = quire::manuscript::EmbeddedUnboundedImage();
  if (setrlimit(RLIMIT_NOFILE, &files) != 0) return 2;
  uint64_t hash = 14695981039346656037u;
  for (const uint8_t byte : image) hash = (hash ^ byte) * 1099511628211u;
  const auto heap = reinterpret_cast<uintptr_t>(sbrk(0));
  const auto end = reinterpret_cast<uintptr_t>(image.data() + image.size());
  std::printf("%zu %016" PRIx64 " %s\n", image.size(), hash,
              image.empty() || heap >= end ? "heap-after" : "heap-below");
  return 0;
}
