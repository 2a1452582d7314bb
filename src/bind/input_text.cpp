#include "bind/input_text.h"

#include <algorithm>

#include "base/cp437.h"

namespace quire::bind {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsContinuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& ch) {
  const base::Utf8Decoded decoded = base::DecodeUtf8(s.substr(i));
  if (decoded.status != base::Utf8Decoded::Status::kCharacter) {
    ++i;
    return false;
  }
  ch = decoded.ch;
  i += decoded.length;
  return true;
}

std::string_view BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

RichText DecodeLine(std::string_view line, uint32_t offset, uint32_t& bad) {
  RichText out;
  bad = kNoOrigin;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t at = i;
    char32_t ch = 0;
    if (!DecodeUtf8(line, i, ch)) {
      bad = offset + static_cast<uint32_t>(at);
      break;
    }
    out.Append(IsStyleSwitch(ch) ? U'\uFFFD' : ch, offset + static_cast<uint32_t>(at));
  }
  return out;
}

InputText::InputText(std::string_view written) : written_(written) {
  characters_at_.reserve(written_.size() / kCheckpoint + 1);
  uint32_t characters = 0;
  for (std::size_t i = 0; i < written_.size(); ++i) {
    if (i % kCheckpoint == 0) characters_at_.push_back(characters);
    if (!IsContinuation(written_[i])) ++characters;
  }
  const std::size_t from = written_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  text_.reserve(written_.size());
  runs_.push_back({0, static_cast<uint32_t>(from), false});
  line_starts_.push_back(static_cast<uint32_t>(from));
  int column = 0;  // characters of the line so far
  for (std::size_t i = from; i < written_.size(); ++i) {
    const char byte = written_[i];
    if (byte == '\t') {
      const int blanks = kTabStop - column % kTabStop;
      runs_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(i), true});
      text_.append(static_cast<std::size_t>(blanks), ' ');
      runs_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(i + 1), false});
      column += blanks;
      continue;
    }
    text_.push_back(byte);
    if (byte == '\n') {
      column = 0;
      line_starts_.push_back(static_cast<uint32_t>(i + 1));
    } else if (!IsContinuation(byte)) {
      ++column;
    }
  }
}

std::size_t InputText::WrittenOffset(uint32_t offset) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                      [](uint32_t value, const Run& run) { return value < run.at; });
  const Run& run = *(after - 1);
  return run.tab ? run.written : run.written + (offset - run.at);
}

Place InputText::WrittenPlace(Place expanded) const {
  if (expanded.line < 1) return expanded;
  std::size_t at = 0;
  for (int line = 1; line < expanded.line && at < text_.size(); ++line) {
    const std::size_t end = text_.find('\n', at);
    if (end == std::string::npos) return expanded;
    at = end + 1;
  }
  for (int column = 1; column < expanded.column && at < text_.size() && text_[at] != '\n'; ++column) {
    ++at;
    while (at < text_.size() && IsContinuation(text_[at])) ++at;
  }
  return PlaceOf(static_cast<uint32_t>(at));
}

std::size_t InputText::CharactersBefore(std::size_t at) const {
  if (characters_at_.empty()) return 0;  // an empty input
  const std::size_t k = std::min(at / kCheckpoint, characters_at_.size() - 1);
  const auto from = written_.begin() + static_cast<std::ptrdiff_t>(k * kCheckpoint);
  return characters_at_[k] + static_cast<std::size_t>(std::count_if(
                                 from, written_.begin() + static_cast<std::ptrdiff_t>(at),
                                 [](char c) { return !IsContinuation(c); }));
}

int InputText::LineOf(uint32_t offset) const {
  const std::size_t at = std::min(WrittenOffset(offset), written_.size());
  return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), at) - line_starts_.begin());
}

Place InputText::PlaceOf(uint32_t offset) const {
  const std::size_t at = std::min(WrittenOffset(offset), written_.size());
  const int line = LineOf(offset);
  const std::size_t start = line_starts_[static_cast<std::size_t>(line - 1)];
  const std::size_t characters = CharactersBefore(at) - CharactersBefore(start);
  return {line, static_cast<int>(characters) + 1};
}

}  // namespace quire::bind
