#include "bind/rendered.h"

#include <algorithm>
#include <stdexcept>

#include "base/utf8.h"

namespace quire::bind {

namespace {

// Beyond what UTF-8 holds in four bytes, which no format makes.
constexpr char32_t kLargest = 0x1FFFFF;

// The character at `at` of bytes that RichLines wrote itself with
// base::AppendUtf8, `at` moved past it: unlike base::DecodeUtf8At it takes
// a surrogate back as the value it was, so that every line comes back as
// it went in.
char32_t ReadBack(std::string_view bytes, std::size_t& at) {
  const auto lead = static_cast<uint8_t>(bytes[at++]);
  if (lead < 0x80) return lead;
  const std::size_t more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t ch = lead & (0x3F >> more);
  for (std::size_t k = 0; k < more; ++k) ch = ch << 6 | (static_cast<uint8_t>(bytes[at++]) & 0x3F);
  return ch;
}

// Whether a character `bytes` bytes into its line, from `origin`, carries
// on `run`.
bool Continues(uint32_t run_at, uint32_t run_origin, uint64_t bytes, uint32_t origin) {
  if (run_origin == kNoOrigin || origin == kNoOrigin) return run_origin == origin;
  return uint64_t{run_origin} + (bytes - run_at) == origin;
}

}  // namespace

void RichLines::push_back(const RichText& line) {
  const std::size_t start = bytes_.size();
  const std::size_t first_run = runs_.size();
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const uint64_t at = bytes_.size() - start;
    // A line of four gigabytes would take more memory than any text it
    // could come from.
    if (at > UINT32_MAX) throw std::length_error("a line too long to hold");
    const uint32_t origin = i < line.origin.size() ? line.origin[i] : kNoOrigin;
    if (runs_.size() == first_run || !Continues(runs_.back().at, runs_.back().origin, at, origin))
      runs_.push_back({static_cast<uint32_t>(at), origin});
    const char32_t ch = line.text[i];
    base::AppendUtf8(bytes_, ch <= kLargest ? ch : base::kReplacementCharacter);
  }
  lines_.push_back({bytes_.size(), first_run});
}

std::string_view RichLines::Bytes(std::size_t i) const {
  const std::size_t from = i == 0 ? 0 : lines_[i - 1].end;
  return std::string_view(bytes_).substr(from, lines_[i].end - from);
}

RichText RichLines::operator[](std::size_t i) const {
  const std::string_view bytes = Bytes(i);
  const std::size_t last_run = i + 1 < lines_.size() ? lines_[i + 1].first_run : runs_.size();
  RichText out;
  out.text.reserve(bytes.size());
  out.origin.reserve(bytes.size());
  std::size_t run = lines_[i].first_run;
  for (std::size_t at = 0; at < bytes.size();) {
    while (run + 1 < last_run && runs_[run + 1].at <= at) ++run;
    const Run& r = runs_[run];
    const uint32_t origin =
        r.origin == kNoOrigin ? kNoOrigin : static_cast<uint32_t>(r.origin + (at - r.at));
    out.Append(ReadBack(bytes, at), origin);
  }
  return out;
}

RichText RichLines::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("no such line");
  return (*this)[i];
}

std::size_t RichLines::ShownLength(std::size_t i) const {
  const std::string_view bytes = Bytes(i);
  std::size_t shown = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    if (!IsStyleSwitch(ReadBack(bytes, at))) ++shown;
  }
  return shown;
}

uint32_t RichLines::FirstOrigin(std::size_t i) const {
  const std::size_t last_run = i + 1 < lines_.size() ? lines_[i + 1].first_run : runs_.size();
  for (std::size_t run = lines_[i].first_run; run < last_run; ++run)
    if (runs_[run].origin != kNoOrigin) return runs_[run].origin;
  return kNoOrigin;
}

}  // namespace quire::bind
