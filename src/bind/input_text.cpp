#include "bind/input_text.h"

#include <algorithm>
#include <filesystem>

#include "base/utf8.h"
#include "bind/messages.h"

namespace quire::bind {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes 0x80..0x9F as Windows-1252 has them; the rest of Latin-1 is
// Unicode's own first block. Undefined codes are U+FFFD.
constexpr char16_t kWindows1252[32] = {
    u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD',
    u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178',
};

char32_t Windows1252(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : byte;
}

}  // namespace

std::optional<Diagnostic> NoUtf8Warning(const InputText& input, std::string_view file) {
  const InputText::Guessed& g = input.guessed();
  if (g.bytes == 0) return std::nullopt;
  const Place place = input.PlaceOf(g.first);
  return Diagnostic{std::string(file), place.line, place.column,
                    Grouped(g.bytes) + (g.bytes == 1 ? " byte" : " bytes") + " on " +
                        Grouped(g.lines) + (g.lines == 1 ? " line" : " lines") +
                        (g.bytes == 1 ? " is" : " are") +
                        " no UTF-8, read as Windows-1252 (Latin-1); if the text is in another "
                        "encoding, convert it first (iconv -f ENCODING -t UTF-8)",
                    true};
}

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
InputText::InputText(std::string_view written, Tabs tabs) : written_(written) {
  checkpoints_.reserve(written_.size() / kCheckpoint + 1);
  from_ = written_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  runs_.push_back({0, static_cast<uint32_t>(from_), false});
  line_starts_.push_back(static_cast<uint32_t>(from_));
  int column = 0;              // characters of the line so far
  uint32_t characters = 0;     // of written_ before i
  std::size_t guessed_on = 0;  // the last line with a guessed byte, from 1
  for (std::size_t i = 0; i < written_.size(); ++characters) {
    if (i / kCheckpoint >= checkpoints_.size()) {
      checkpoints_.push_back({static_cast<uint32_t>(i), characters});
    }
    const char byte = written_[i];
    if (i < from_) {
      i = from_;  // the byte order mark: a character of the file, none of the text
    } else if (byte == '\t' && tabs == Tabs::kExpanded) {
      const int blanks = kTabStop - column % kTabStop;
      AppendWhole(i++, std::string(static_cast<std::size_t>(blanks), ' '));
      column += blanks;
    } else if (byte == '\n') {
      AppendWritten(i, 1);
      column = 0;
      line_starts_.push_back(static_cast<uint32_t>(++i));
    } else {
      const std::size_t start = i;
      // A byte that begins no character is read alone; U+FFFD as written
      // takes three.
      if (base::DecodeUtf8At(written_, i) == base::kReplacementCharacter && i - start == 1) {
        if (guessed_.bytes++ == 0) guessed_.first = static_cast<uint32_t>(read_);
        if (guessed_on != line_starts_.size()) ++guessed_.lines, guessed_on = line_starts_.size();
        std::string read;
        base::AppendUtf8(read, Windows1252(static_cast<uint8_t>(byte)));
        AppendWhole(start, read);
      } else {
        AppendWritten(start, i - start);
      }
      ++column;
    }
  }
}

void InputText::AppendWritten(std::size_t i, std::size_t n) {
  if (copied_) text_.append(written_, i, n);
  read_ += n;
}

void InputText::AppendWhole(std::size_t i, std::string_view read) {
  if (!copied_) {
    text_.reserve(written_.size() - from_ + read.size());
    text_.assign(written_.substr(from_, read_));
    copied_ = true;
  }
  runs_.push_back({static_cast<uint32_t>(read_), static_cast<uint32_t>(i), true});
  text_.append(read);
  read_ += read.size();
  runs_.push_back({static_cast<uint32_t>(read_), static_cast<uint32_t>(i + 1), false});
}

std::size_t InputText::WrittenOffset(uint32_t offset) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), offset,
                       [](uint32_t value, const Run& run) { return value < run.at; });
  const Run& run = *(after - 1);
  return run.whole ? run.written : run.written + (offset - run.at);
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
