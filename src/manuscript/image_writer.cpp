/*
 * Turns a description into a fixed-size image and checks images that arrive as bytes, with one set
 * of limit checks behind both. WriteImage runs DescriptionFault over the whole description before
 * it fills a zeroed buffer, so the Put functions narrow sizes and compute offsets without testing
 * them again. ValidateImage reads the counts back out of the bytes and goes from the outside in:
 * the total size before any field, the counts before the arrays they govern, the line index before
 * the lines. Either way the first fault found ends the check, and its message gives the field and
 * the value.
 */
#include "manuscript/image_writer.h"

#include <algorithm>
#include <string_view>

namespace quire::manuscript {

namespace {

using Bytes = std::span<const uint8_t>;

// A string field of the header: one slot, or an array of slots `slot`
// bytes apart, each a length byte and up to `capacity` characters.
struct StringField {
  std::string_view name;
  // Where the first slot's length byte lies in the image; the characters start one byte later.
  std::size_t at;
  std::size_t slot;  // 0: a single string
  std::size_t capacity;
};

constexpr StringField kBarLabelField{"BarLabel", offset::kBarLabel, 0, kLabelCapacity};
constexpr StringField kHeadingsField{"MenuHeadings", offset::kMenuHeadings, kTitleSlot,
                                     kTitleCapacity};
constexpr StringField kTitlesField{"SectionTitles", offset::kSectionTitles, kTitleSlot,
                                   kTitleCapacity};
constexpr StringField kInfoField{"InfoLines", offset::kInfoLines, kInfoSlot, kInfoCapacity};

std::string Number(std::size_t value) { return std::to_string(value); }

// "1..16800": the values a field may take.
std::string Range(std::size_t low, std::size_t high) {
  return "must be " + Number(low) + ".." + Number(high);
}

// "StartCount is 141, must be 0..140"
std::string FieldMessage(std::string_view name, std::size_t value, std::string_view want) {
  return std::string(name) + " is " + Number(value) + ", " + std::string(want);
}

ImageFault FieldFault(ImageLimit limit, std::string_view name, std::size_t value,
                      std::string_view want) {
  return {limit, FieldMessage(name, value, want)};
}

// Slots are numbered from 1 in messages: index 2 of MenuHeadings reads "MenuHeadings 3". A single
// string goes by its bare name and ignores `i`.
std::string SlotName(const StringField& field, std::size_t i) {
  return field.slot == 0 ? std::string(field.name) : std::string(field.name) + " " + Number(i + 1);
}

// Serves both directions: `length` is a string's size when writing and the stored length byte when
// validating. A string that fills its slot exactly passes.
std::optional<ImageFault> LengthFault(const StringField& field, std::size_t i, std::size_t length) {
  if (length <= field.capacity) return std::nullopt;
  return ImageFault{ImageLimit::kFieldLength, "the length of " + SlotName(field, i) + " is " +
                                                  Number(length) + ", above its capacity " +
                                                  Number(field.capacity)};
}

// Low byte first, whatever the host's byte order: the bytes 0x34 0x12 give 0x1234. Two bytes must
// exist at `at`.
uint16_t GetWord(Bytes image, std::size_t at) {
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

// The counterpart of GetWord: 300 is stored as 0x2C 0x01. Bits above the sixteenth are dropped by
// the cast, so the value has to be within range before it gets here.
void PutWord(std::vector<uint8_t>& image, std::size_t at, std::size_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The header's counts and the two settings with a range, as the
// description gives them or as an image holds them.
struct HeaderCounts {
  // As wide as the list sizes of a description, because the limits must be tested before PutHeader
  // narrows the counts. Cut to a byte first, 257 titles would pass as 1.
  std::size_t LineCount, StartCount, TitleCount, HeadingCount, InfoCount;
  unsigned LeftMargin, ColourScheme;
};

// Must run before anything that loops over a count or stores one, since those steps rely on the
// limits tested here.
std::optional<ImageFault> CountFault(const HeaderCounts& c) {
  using L = ImageLimit;
  // The count is unsigned, so below 1 means exactly 0, and the message can give that value
  // outright.
  if (c.LineCount < 1) return FieldFault(L::kNoLines, "LineCount", 0, Range(1, kMaxLines));
  if (c.LineCount > kMaxLines) {
    ImageFault fault = FieldFault(L::kLines, "LineCount", c.LineCount, Range(1, kMaxLines));
    fault.line = kMaxLines + 1;
    return fault;
  }
  if (c.LeftMargin > kMaxLeftMargin)
    return FieldFault(L::kLeftMargin, "LeftMargin", c.LeftMargin, Range(0, kMaxLeftMargin));
  if (c.ColourScheme > kMaxColourScheme)
    return FieldFault(L::kColourScheme, "ColourScheme", c.ColourScheme, Range(0, kMaxColourScheme));
  if (c.StartCount > kMaxSections)
    return FieldFault(L::kSections, "StartCount", c.StartCount, Range(0, kMaxSections));
  if (c.TitleCount > kMaxTitles)
    return FieldFault(L::kTitles, "TitleCount", c.TitleCount, Range(0, kMaxTitles));
  // Both counts can be within their own limits and still disagree: 5 titles over 3 starts would
  // leave two titles without a section to name.
  if (c.TitleCount > c.StartCount)
    return FieldFault(L::kTitlesBeyondSections, "TitleCount", c.TitleCount,
                      "must not exceed StartCount " + Number(c.StartCount));
  if (c.HeadingCount > kMaxHeadings)
    return FieldFault(L::kHeadings, "HeadingCount", c.HeadingCount, Range(0, kMaxHeadings));
  if (c.InfoCount > kMaxInfoLines)
    return FieldFault(L::kInfoLines, "InfoCount", c.InfoCount, Range(0, kMaxInfoLines));
  return std::nullopt;
}

// Each section starts inside the lines, after the one before it.
std::optional<ImageFault> StartsFault(std::span<const uint16_t> starts, std::size_t line_count) {
  // Starting from 0 lets the first entry through the order test, as the range test has already
  // required at least 1.
  unsigned previous = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::string name = "SectionStarts " + Number(k + 1);
    if (starts[k] < 1 || starts[k] > line_count)
      return FieldFault(ImageLimit::kSectionStarts, name, starts[k],
                        "must lie in 1..LineCount " + Number(line_count));
    // Equal starts are refused too: 1, 10, 10 in a text of 20 lines fails at SectionStarts 3, so
    // no section is empty.
    if (starts[k] <= previous)
      return FieldFault(ImageLimit::kSectionStarts, name, starts[k],
                        "must be above the entry before it, " + Number(previous));
    previous = starts[k];
  }
  return std::nullopt;
}

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

// Every byte of a stored line is a code of its own (a tab, a style switch,
// the literal mark) or a glyph of code page 437, those below 32 included
// (quire-bind stores a bullet as 7 and an arrow as 27; the printer and the
// files give them as stand-ins, never as control bytes). Only 0 has no
// glyph, and the carriage return would end the line where it stands.
std::optional<ImageFault> LineByteFault(std::size_t n, Bytes line) {
  const auto bad = std::find_if(line.begin(), line.end(),
                                [](uint8_t b) { return b == 0 || b == kCarriageReturn; });
  if (bad == line.end()) return std::nullopt;
  const std::string why = *bad == 0 ? "which no line holds" : "which would end the line there";
  ImageFault fault{ImageLimit::kLineByte, "line " + Number(n) + " holds the byte " + Hex(*bad) +
                                              " at byte " + Number(bad - line.begin() + 1) + ", " +
                                              why};
  fault.line = static_cast<int>(n);
  return fault;
}

// A view, not a copy: it is valid only as long as the string's own storage.
Bytes AsBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The lines and their carriage returns in the text area; the fault names
// the first line that does not fit and what they all need.
std::optional<ImageFault> TextFault(const std::vector<std::string>& lines) {
  std::size_t needed = 0;
  int first_over = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    needed += lines[i].size() + 1;
    // Lines count from 1, so 0 can stand for "none yet" and keeps later lines from replacing the
    // first.
    if (needed > kTextSize && first_over == 0) first_over = static_cast<int>(i + 1);
  }
  if (needed <= kTextSize) return std::nullopt;
  return ImageFault{ImageLimit::kText,
                    "the lines take " + Number(needed) + " bytes with their carriage returns; " +
                        "the text area holds " + Number(kTextSize) + " (line " +
                        Number(static_cast<std::size_t>(first_over)) +
                        " is the first that does not fit)",
                    first_over, needed};
}

std::optional<ImageFault> DescriptionFault(const ImageDescription& d) {
  const HeaderCounts counts{d.lines.size(),        d.SectionStarts.size(), d.SectionTitles.size(),
                            d.MenuHeadings.size(), d.InfoLines.size(),     d.LeftMargin,
                            d.ColourScheme};
  // The counts come first: they bound the number of lines, which TextFault and LineByteFault
  // convert to int for the fault.
  if (auto fault = CountFault(counts)) return fault;
  if (auto fault = TextFault(d.lines)) return fault;
  if (auto fault = LengthFault(kBarLabelField, 0, d.BarLabel.size())) return fault;
  const std::pair<const StringField*, const std::vector<std::string>*> arrays[] = {
      {&kHeadingsField, &d.MenuHeadings},
      {&kTitlesField, &d.SectionTitles},
      {&kInfoField, &d.InfoLines}};
  for (const auto& [field, strings] : arrays)
    for (std::size_t i = 0; i < strings->size(); ++i)
      if (auto fault = LengthFault(*field, i, (*strings)[i].size())) return fault;
  if (auto fault = StartsFault(d.SectionStarts, d.lines.size())) return fault;
  for (std::size_t i = 0; i < d.lines.size(); ++i)
    if (auto fault = LineByteFault(i + 1, AsBytes(d.lines[i]))) return fault;
  return std::nullopt;
}

// Writes the length byte and then the characters; the rest of the slot keeps the buffer's zeros. A
// field whose slot is 0 may be given one string only, as a second would land on top of the first.
void PutStrings(std::vector<uint8_t>& image, const StringField& field,
                const std::vector<std::string>& strings) {
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const std::size_t at = field.at + field.slot * i;
    image[at] = static_cast<uint8_t>(strings[i].size());
    std::copy(strings[i].begin(), strings[i].end(),
              image.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
}

// Fills every header field but the line index, which PutLines writes because it depends on where
// each line lands.
void PutHeader(const ImageDescription& d, std::vector<uint8_t>& image) {
  image[offset::kLeftMargin] = d.LeftMargin;
  image[offset::kColourScheme] = d.ColourScheme;
  PutStrings(image, kBarLabelField, {d.BarLabel});
  image[offset::kHeadingCount] = static_cast<uint8_t>(d.MenuHeadings.size());
  PutStrings(image, kHeadingsField, d.MenuHeadings);
  image[offset::kMenuStyle] = d.MenuStyle;
  image[offset::kTitleCount] = static_cast<uint8_t>(d.SectionTitles.size());
  PutStrings(image, kTitlesField, d.SectionTitles);
  PutWord(image, offset::kLineCount, d.lines.size());
  image[offset::kStartCount] = static_cast<uint8_t>(d.SectionStarts.size());
  for (std::size_t k = 0; k < d.SectionStarts.size(); ++k)
    PutWord(image, offset::kSectionStarts + 2 * k, d.SectionStarts[k]);
  image[offset::kDictionaryPacked] = d.DictionaryPacked;
  image[offset::kInfoCount] = static_cast<uint8_t>(d.InfoLines.size());
  PutStrings(image, kInfoField, d.InfoLines);
  image[offset::kOutputOptions] = d.OutputOptions;
}

// Index entries count from the start of the text area, while the bytes go kHeaderSize further into
// the image. The lines "ab", "" and "c" get the offsets 0, 3 and 4.
void PutLines(const std::vector<std::string>& lines, std::vector<uint8_t>& image) {
  std::size_t at = 0;  // in the text area
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PutWord(image, offset::kLineIndex + 2 * i, at);
    std::copy(lines[i].begin(), lines[i].end(),
              image.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + at));
    at += lines[i].size();
    // An empty line still takes this one byte, so no two lines share an offset.
    image[kHeaderSize + at++] = kCarriageReturn;
  }
}

// Looks only at the first `count` slots; whatever the later ones hold is ignored.
std::optional<ImageFault> StringsFault(Bytes image, const StringField& field, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (auto fault = LengthFault(field, i, image[field.at + field.slot * i])) return fault;
  return std::nullopt;
}

// Where each line starts and that a carriage return ends it inside the text
// area; then what it holds.
std::optional<std::string> LinesFault(Bytes image, std::size_t line_count) {
  const Bytes text = image.subspan(kHeaderSize);
  for (std::size_t n = 1; n <= line_count; ++n) {
    const unsigned at = GetWord(image, offset::kLineIndex + 2 * (n - 1));
    const std::string name = "LineIndex " + Number(n);
    // Has to precede the search below, which would otherwise begin past the end of the text.
    if (at >= kTextSize) return FieldMessage(name, at, "lies beyond the text area");
    // Each entry is followed on its own and not compared with its neighbours, so the lines need
    // not lie in order or back to back as PutLines stores them.
    const auto end = std::find(text.begin() + at, text.end(), kCarriageReturn);
    if (end == text.end())
      return FieldMessage(name, at,
                          "starts a line with no carriage return before the end of the text area");
    // The span stops short of the first carriage return, so a 0 is the only byte that can still be
    // faulted here.
    if (auto fault = LineByteFault(n, Bytes(text.begin() + at, end))) return fault->message;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageFault> WriteImage(const ImageDescription& d, std::vector<uint8_t>& image) {
  if (auto fault = DescriptionFault(d)) return fault;
  std::vector<uint8_t> written(kImageSize, 0);
  PutHeader(d, written);
  PutLines(d.lines, written);
  // The caller's vector is replaced only once the new image is complete.
  image = std::move(written);
  return std::nullopt;
}

std::optional<std::string> ValidateImage(Bytes image) {
  // Every read below uses a fixed offset into the image, so nothing may be read before the size is
  // known to be right.
  if (image.size() != kImageSize)
    return "an image is " + Number(kImageSize) + " bytes, this one is " + Number(image.size());
  const HeaderCounts counts{GetWord(image, offset::kLineCount), image[offset::kStartCount],
                            image[offset::kTitleCount],         image[offset::kHeadingCount],
                            image[offset::kInfoCount],          image[offset::kLeftMargin],
                            image[offset::kColourScheme]};
  // A count byte can claim up to 255 entries; holding it to its limit here keeps the loops below
  // within their arrays.
  if (auto fault = CountFault(counts)) return fault->message;
  if (auto fault = StringsFault(image, kBarLabelField, 1)) return fault->message;
  if (auto fault = StringsFault(image, kHeadingsField, counts.HeadingCount)) return fault->message;
  if (auto fault = StringsFault(image, kTitlesField, counts.TitleCount)) return fault->message;
  if (auto fault = StringsFault(image, kInfoField, counts.InfoCount)) return fault->message;
  // Decoded into real words so that StartsFault can take the same type here as from a description.
  std::vector<uint16_t> starts(counts.StartCount);
  for (std::size_t k = 0; k < starts.size(); ++k)
    starts[k] = GetWord(image, offset::kSectionStarts + 2 * k);
  if (auto fault = StartsFault(starts, counts.LineCount)) return fault->message;
  return LinesFault(image, counts.LineCount);
}

// Both spans point into the vector's own storage, so anything that replaces or reallocates it,
// WriteImage into the same vector included, leaves the store dangling. The header is handed over
// writable, the text read-only.
Manuscript ManuscriptOver(std::vector<uint8_t>& image) {
  return Manuscript(std::span<uint8_t, kHeaderSize>(image.data(), kHeaderSize),
                    std::span<const uint8_t, kTextSize>(image.data() + kHeaderSize, kTextSize));
}

}  // namespace quire::manuscript
