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

// A style switch made by a format (kNoOrigin) between characters as
// written, as a line of Markdown has one wherever its style changes: the
// run goes on over it, which gives it no origin and counts none of its
// bytes. A switch that starts a run takes the run's origin as any other
// character.
bool Skipped(uint32_t run_at, uint32_t run_origin, uint64_t bytes, char32_t ch) {
  return run_origin != kNoOrigin && bytes != run_at && IsStyleSwitch(ch);
}

// The origin that `run` gives the character `ch`, `bytes` bytes into its
// line, past `skipped` bytes of switches that it goes on over; beyond
// UINT32_MAX where none can carry on the run.
uint64_t OriginOnRun(uint32_t run_at, uint32_t run_origin, uint64_t skipped, uint64_t bytes,
                     char32_t ch) {
  if (run_origin == kNoOrigin || Skipped(run_at, run_origin, bytes, ch)) return kNoOrigin;
  return uint64_t{run_origin} + (bytes - run_at - skipped);
}

}  // namespace

std::string& RichLines::BlockFor(std::size_t most) {
  // A block is made with its room and never given more, so its bytes never
  // move.
  // Places in a block are 32 bits.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < most ||
      blocks_.back().size() + most > UINT32_MAX) {
    if (blocks_.size() > UINT32_MAX) throw std::length_error("too many blocks to hold");
    blocks_.emplace_back().reserve(std::max(block_bytes_, most));
  }
  return blocks_.back();
}

void RichLines::ReleaseBefore(std::size_t i) {
  if (i == 0 || i > lines_.size()) return;
  // The block of line i, or of the last line when i is past it, stays.
  const uint64_t keep = BlockOf(lines_[std::min(i, lines_.size() - 1)].end);
  for (uint64_t b = 0; b < keep && b < blocks_.size(); ++b) std::string().swap(blocks_[b]);
}

void RichLines::push_back(const RichText& line) {
  // Four bytes at most for each character: the line fits its block whole.
  std::string& bytes_ = BlockFor(4 * line.text.size());
  const std::size_t start = bytes_.size();
  // So many runs would take more memory than any text they could come from.
  if (runs_.size() > UINT32_MAX) throw std::length_error("too many runs to hold");
  Line entry{0, kNoOrigin, static_cast<uint32_t>(runs_.size())};
  Run run{0, kNoOrigin};  // the one the characters carry on
  uint64_t skipped = 0;   // bytes of the run's switches that take no origin
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    const uint64_t at = bytes_.size() - start;
    // A line of four gigabytes would take more memory than any text it
    // could come from.
    if (at > UINT32_MAX) throw std::length_error("a line too long to hold");
    const uint32_t origin = i < line.origin.size() ? line.origin[i] : kNoOrigin;
    const char32_t ch = line.text[i] <= kLargest ? line.text[i] : base::kReplacementCharacter;
    if (i == 0) {
      entry.origin = origin;
      run = {0, origin};
    } else if (OriginOnRun(run.at, run.origin, skipped, at, ch) != origin) {
      run = {static_cast<uint32_t>(at), origin};
      skipped = 0;
      runs_.push_back(run);
    }
    base::AppendUtf8(bytes_, ch);
    if (Skipped(run.at, run.origin, at, ch)) skipped += bytes_.size() - start - at;
  }
  byte_size_ += bytes_.size() - start;
  entry.end = (uint64_t{blocks_.size() - 1} << 32) | bytes_.size();
  lines_.push_back(entry);
}

std::string_view RichLines::Bytes(std::size_t i) const {
  const uint64_t end = lines_[i].end, block = BlockOf(end);
  const uint64_t from =
      i > 0 && BlockOf(lines_[i - 1].end) == block ? lines_[i - 1].end : end & ~0xFFFFFFFFULL;
  if ((end & 0xFFFFFFFF) > blocks_[block].size()) throw std::out_of_range("a line let go of");
  return std::string_view(blocks_[block]).substr(from & 0xFFFFFFFF, (end - from) & 0xFFFFFFFF);
}

RichText RichLines::operator[](std::size_t i) const {
  const std::string_view bytes = Bytes(i);
  const std::size_t last = MoreEnd(i);
  RichText out;
  out.text.reserve(bytes.size());
  out.origin.reserve(bytes.size());
  Run run{0, lines_[i].origin};
  uint64_t skipped = 0;
  std::size_t next = lines_[i].more;
  for (std::size_t at = 0; at < bytes.size();) {
    while (next < last && runs_[next].at <= at) run = runs_[next++], skipped = 0;
    const std::size_t from = at;
    const char32_t ch = ReadBack(bytes, at);
    out.Append(ch, static_cast<uint32_t>(OriginOnRun(run.at, run.origin, skipped, from, ch)));
    if (Skipped(run.at, run.origin, from, ch)) skipped += at - from;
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
  // From the entries alone, so that it holds for lines let go of.
  const uint64_t end = lines_[i].end;
  const bool empty = i > 0 ? lines_[i - 1].end == end : (end & 0xFFFFFFFF) == 0;
  if (empty || lines_[i].origin != kNoOrigin) return lines_[i].origin;
  for (std::size_t run = lines_[i].more; run < MoreEnd(i); ++run)
    if (runs_[run].origin != kNoOrigin) return runs_[run].origin;
  return kNoOrigin;
}

}  // namespace quire::bind
