#include "output/cp437_stand_ins.h"

#include <algorithm>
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

}  // namespace

void AppendAsCp437(std::string_view text, std::string& out) {
  // Most lines are ASCII, which is its own code page 437.
  if (std::all_of(text.begin(), text.end(), IsPrintableAscii)) {
    out += text;
    return;
  }
  std::u32string chars;
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) chars += base::DecodeUtf8At(text, at);
  const std::u32string_view view(chars);
  for (std::size_t at = 0; at < view.size();) {
    const std::size_t end = base::GraphemeEnd(view, at);
    AppendCluster(view.substr(at, end - at), out);
    at = end;
  }
}

}  // namespace quire::output
