#include "bind/input_text.h"

#include <algorithm>
#include <filesystem>

#include "base/utf8.h"

namespace quire::bind {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string BaseName(std::string_view path) {
  const std::filesystem::path p(path);
  if (!p.has_relative_path()) return p.empty() ? "" : "/";  // "/", "//"
  // A path that ends in a slash has an empty file name: "dir/" names dir.
  return (p.has_filename() ? p.filename() : p.parent_path().filename()).string();
}

RichText DecodeLine(std::string_view line, uint32_t offset, uint32_t& bad) {
  RichText out;
  bad = kNoOrigin;
  for (std::size_t i = 0; i < line.size();) {
    const base::Utf8Decoded decoded = base::DecodeUtf8(line.substr(i));
    if (decoded.status != base::Utf8Decoded::Status::kCharacter) {
      bad = offset + static_cast<uint32_t>(i);
      break;
    }
    const char32_t ch = IsStyleSwitch(decoded.ch) ? base::kReplacementCharacter : decoded.ch;
    out.Append(ch, offset + static_cast<uint32_t>(i));
    i += decoded.length;
  }
  return out;
}

// Characters are counted as the formats read them: each byte that begins
// none counts as one (a Windows-1252 quote, a Latin-1 letter), so that a
// tab after it goes where the reader shows the text, and a column in a
// message is where an editor shows it.
InputText::InputText(std::string_view written) : written_(written) {
  checkpoints_.reserve(written_.size() / kCheckpoint + 1);
  const std::size_t from = written_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  text_.reserve(written_.size());
  runs_.push_back({0, static_cast<uint32_t>(from), false});
  line_starts_.push_back(static_cast<uint32_t>(from));
  int column = 0;           // characters of the line so far
  uint32_t characters = 0;  // of written_ before i
  for (std::size_t i = 0; i < written_.size(); ++characters) {
    if (i / kCheckpoint >= checkpoints_.size()) {
      checkpoints_.push_back({static_cast<uint32_t>(i), characters});
    }
    const char byte = written_[i];
    if (i < from) {
      i = from;  // the byte order mark: a character of the file, none of the text
    } else if (byte == '\t') {
      const int blanks = kTabStop - column % kTabStop;
      runs_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(i), true});
      text_.append(static_cast<std::size_t>(blanks), ' ');
      runs_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(i + 1), false});
      column += blanks;
      ++i;
    } else if (byte == '\n') {
      text_.push_back(byte);
      column = 0;
      line_starts_.push_back(static_cast<uint32_t>(++i));
    } else {
      const std::size_t start = i;
      base::DecodeUtf8At(written_, i);
      text_.append(written_, start, i - start);
      ++column;
    }
  }
}

std::size_t InputText::WrittenOffset(uint32_t offset) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), offset,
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
  for (int column = 1; column < expanded.column; ++column) {
    if (at == text_.size() || text_[at] == '\n') break;
    base::DecodeUtf8At(text_, at);
  }
  return PlaceOf(static_cast<uint32_t>(at));
}

std::size_t InputText::CharactersBefore(std::size_t at) const {
  if (checkpoints_.empty()) return 0;  // an empty input
  const auto after =
      std::upper_bound(checkpoints_.begin(), checkpoints_.end(), at,
                       [](std::size_t value, const Checkpoint& c) { return value < c.at; });
  const Checkpoint& checkpoint = *(after - 1);
  std::size_t characters = checkpoint.characters;
  for (std::size_t pos = checkpoint.at; pos < at; ++characters) base::DecodeUtf8At(written_, pos);
  return characters;
}

int InputText::LineOf(uint32_t offset) const {
  const std::size_t at = std::min(WrittenOffset(offset), written_.size());
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
  return static_cast<int>(after - line_starts_.begin());
}

Place InputText::PlaceOf(uint32_t offset) const {
  const std::size_t at = std::min(WrittenOffset(offset), written_.size());
  const int line = LineOf(offset);
  const std::size_t start = line_starts_[static_cast<std::size_t>(line - 1)];
  const std::size_t characters = CharactersBefore(at) - CharactersBefore(start);
  return {line, static_cast<int>(characters) + 1};
}

}  // namespace quire::bind
