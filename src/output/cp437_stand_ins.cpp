#include "output/cp437_stand_ins.h"

#include <cstdint>
#include <optional>

#include "base/cp437.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace quire::output {
namespace {

bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

void AppendCluster(std::u32string_view cluster, std::string& out) {
  const int width = base::ClusterWidth(cluster);
  const std::optional<uint8_t> code = base::UnicodeToCp437(cluster.front());
  if (width == 1 && code) {
    out += base::IsControlByte(*code) ? base::AsciiStandIn(*code) : static_cast<char>(*code);
  } else {
    // A cluster refused by the width (no checked line holds one) still
    // takes a column.
    out.append(static_cast<std::size_t>(width < 0 ? 1 : width), kCp437StandIn);
  }
}

void AppendClusters(std::string_view text, std::u32string& chars, std::string& out) {
  chars.clear();
  for (std::size_t at = 0; at < text.size();) chars += base::DecodeUtf8At(text, at);
  const std::u32string_view view(chars);
  for (std::size_t at = 0; at < view.size();) {
    const std::size_t end = base::CellClusterEnd(view, at);
    AppendCluster(view.substr(at, end - at), out);
    at = end;
  }
}

}  // namespace

void AppendAsCp437(std::string_view text, std::string& out) {
  // No rule of the clusters joins two printable ASCII characters, so a
  // cluster boundary lies between any two; an ASCII character with such
  // neighbours (most of a Latin text) is its own code, and the rest goes
  // cluster by cluster between such boundaries.
  const auto ascii = [text](std::size_t i) { return IsPrintableAscii(text[i]); };
  std::u32string chars;
  for (std::size_t at = 0; at < text.size();) {
    if (ascii(at) && (at + 1 == text.size() || ascii(at + 1))) {
      out += text[at++];
      continue;
    }
    std::size_t next = at + 1;
    while (next < text.size() && !(ascii(next - 1) && ascii(next))) ++next;
    AppendClusters(text.substr(at, next - at), chars, out);
    at = next;
  }
}

}  // namespace quire::output
