// The one-line field editor behind every typed answer, and case folding.
// The editor works through the console cursor and OutputAttr, so the text
// cursor follows the editing position.

#include <algorithm>

#include "base/cp437.h"
#include "base/unicode.h"
#include "console/console.h"

namespace quire::console {

namespace {

constexpr uint8_t kMonoFieldAttr = 0x70;
constexpr uint8_t kColourFieldAttr = 0x1F;

bool EndsField(Key key) {
  return key.extended ? (key.code == kUp || key.code == kDown)
                      : (key.code == kEnter || key.code == kEsc);
}

// The character a key types into a UTF-8 field: one that code page 437
// lacks, or the glyph of a code page 437 code; 127 (Delete on many
// keyboards) as the control it is; 0 for a key that types nothing.
char32_t TypedCharacter(Key key) {
  if (key.character != 0) return key.character;
  if (key.extended || key.code < 32) return 0;
  return key.code == 127 ? char32_t{0x7F} : base::Cp437ToUnicode(key.code);
}

// The start of the grapheme cluster that ends at or holds `pos`, walked
// from the text's start (clusters are only known that way).
std::size_t ClusterStartBefore(std::u32string_view text, std::size_t pos) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < pos && at < text.size(); at = base::GraphemeEnd(text, at)) {
    start = at;
  }
  return start;
}

// The first cluster boundary at or after `pos`.
std::size_t ClusterBoundaryFrom(std::u32string_view text, std::size_t pos) {
  std::size_t at = 0;
  while (at < pos && at < text.size()) at = base::GraphemeEnd(text, at);
  return std::min(at, text.size());
}

}  // namespace

bool Console::InsertMode() const { return state_.InsertMode; }
bool Console::MonoDisplay() const { return state_.MonoDisplay; }

std::string Console::UpperCase(std::string_view s) {
  std::string result(s.substr(0, kMaxStringLength));
  for (char& c : result) c = static_cast<char>(FoldCase(static_cast<uint8_t>(c)));
  return result;
}

// A manuscript line cannot hold the tilde, which marks a section, and 127
// is no character.
bool Console::IsFieldChar(uint8_t code) { return code >= 32 && code != 126 && code != 127; }

void Console::EchoAt(int x, int y, std::string_view s) {
  CursorTo(x, y);
  WriteText(s);
}

void Console::UnderlineCursor() {
  if (state_.MonoDisplay) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}

// What the editor works on: the text, the editing position (from 1, at
// most one behind the text and never beyond the capacity), and the first
// character the field's window shows.
struct Console::FieldEdit {
  std::string text;
  int pos = 1;
  int view = 0;
  int width = 1;
  int capacity = 1;
  int first_column = 1;
  int row = 1;

  int length() const { return static_cast<int>(text.size()); }
  void Erase() {
    if (pos >= 1 && pos <= length()) text.erase(static_cast<std::size_t>(pos - 1), 1);
  }
};

// Writes the window of the field, blanks behind the text, and puts the
// cursor on the editing position, after scrolling the window just as far
// as keeps that position in view (and no further than the text needs).
void Console::ShowField(FieldEdit& f) {
  f.view = std::clamp(f.view, std::max(f.pos - f.width, 0), f.pos - 1);
  f.view = std::min(f.view, std::max(f.length() + 1 - f.width, 0));
  std::string shown =
      f.text.substr(std::min<std::size_t>(static_cast<std::size_t>(f.view), f.text.size()),
                    static_cast<std::size_t>(f.width));
  shown.resize(static_cast<std::size_t>(f.width), ' ');
  EchoAt(f.first_column, f.row, shown);
  CursorTo(f.first_column + f.pos - 1 - f.view, f.row);
}

void Console::TypeInField(FieldEdit& f, char c) {
  if (state_.InsertMode) {
    if (f.length() >= f.capacity) {
      Beep();  // full: the character is refused, never dropped unseen
      return;
    }
    f.text.insert(static_cast<std::size_t>(f.pos - 1), 1, c);
  } else if (f.pos <= f.length()) {
    f.text[static_cast<std::size_t>(f.pos - 1)] = c;
  } else {
    f.text.push_back(c);
  }
  // On the last place the position stays: it never leaves the capacity.
  if (f.pos < f.capacity) ++f.pos;
}

void Console::EditKeyInField(FieldEdit& f, Key key) {
  if (!key.extended) {
    if (key.code == kBackspace && f.pos > 1) {
      --f.pos;
      f.Erase();
    }
    return;
  }
  switch (key.code) {
    case kDel: f.Erase(); break;
    case kIns: state_.InsertMode = !state_.InsertMode; break;
    case kLeft:
      if (f.pos > 1) --f.pos;
      break;
    case kRight:
      if (f.pos < f.capacity && f.pos < f.length() + 1) ++f.pos;
      break;
    case kHome: f.pos = 1; break;
    // A full field: the position stays on its last character.
    case kEnd: f.pos = f.length() < f.capacity ? f.length() + 1 : std::max(f.length(), 1); break;
    default: break;
  }
}

std::string Console::EditField(int x, int y, int width, int capacity, std::string_view initial,
                               uint8_t& end_key) {
  FieldEdit f;
  f.width = std::clamp(width, 1, static_cast<int>(kMaxStringLength));
  f.capacity = std::clamp(capacity, f.width, static_cast<int>(kMaxStringLength));
  const std::string saved(initial.substr(0, static_cast<std::size_t>(f.capacity)));
  f.text = saved;
  CursorTo(x, y);
  f.first_column = CursorX();
  f.row = CursorY();
  f.pos = std::min(f.length() + 1, f.capacity);
  ShowField(f);
  UnderlineCursor();

  bool first_key = true;
  Key key;
  do {
    key = ReadKey();
    const bool typed = !key.extended && IsFieldChar(key.code);
    // Typing replaces a proposed answer; an editing key keeps it.
    if (first_key && typed) {
      f.text.clear();
      f.pos = 1;
    }
    first_key = false;
    if (typed) {
      TypeInField(f, static_cast<char>(key.code));
    } else if (key.character != 0 || (!key.extended && (key.code == 126 || key.code == 127))) {
      Beep();  // a character the field cannot hold is refused, never dropped unseen
    } else if (!key.extended && key.code == kEsc) {
      f.text = saved;
      f.pos = std::min(f.length() + 1, f.capacity);
    } else {
      EditKeyInField(f, key);
    }
    ShowField(f);
  } while (!EndsField(key));

  end_key = key.code;
  return f.text;
}

uint8_t Console::DrawFieldLabel(int x, int y, int width, std::string_view label) {
  CursorTo(x, y);
  const uint8_t saved_attr = state_.OutputAttr;
  state_.OutputAttr = static_cast<uint8_t>((saved_attr & 0x70) | 0x0F);
  WriteText(label);
  state_.OutputAttr = state_.MonoDisplay ? kMonoFieldAttr : kColourFieldAttr;
  WriteText(std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));
  return saved_attr;
}

void Console::InputField(int x, int y, int width, int capacity, std::string_view label,
                         std::string& text, uint8_t& end_key) {
  const uint8_t saved_attr = DrawFieldLabel(x, y, width, label);

  text = EditField(x + static_cast<int>(label.size()), y, width, capacity, text, end_key);

  // The answer is shown from its start, as much as the field holds.
  state_.OutputAttr = saved_attr;
  std::string shown(label);
  shown += std::string_view(text).substr(0, static_cast<std::size_t>(std::max(width, 0)));
  EchoAt(x, y, shown);
  const int rest = width - static_cast<int>(text.size());
  if (rest > 0) WriteText(std::string(static_cast<std::size_t>(rest), ' '));
}

// The UTF-8 field's text as characters, the editing position (a character
// offset, always on a cluster boundary, from 0 to the text's end) and the
// first column its window shows.
struct Console::Utf8FieldEdit {
  std::u32string text;
  std::size_t pos = 0;
  int view = 0;
  int width = 1;
  std::size_t capacity = 1;
  int first_column = 1;  // absolute
  int row = 1;

  std::size_t ClusterEnd() const { return pos < text.size() ? base::GraphemeEnd(text, pos) : pos; }
};

int Console::TextColumns(std::u32string_view text) {
  return static_cast<int>(LayOutText(text, 0).size());
}

// As ShowField, by columns: the window scrolls as far as keeps the whole
// cluster at the editing position in view, a wide character both halves.
void Console::ShowUtf8Field(Utf8FieldEdit& f) {
  const std::u32string_view text = f.text;
  const int before = TextColumns(text.substr(0, f.pos));
  const int here = f.pos < text.size() ? TextColumns(text.substr(0, f.ClusterEnd())) - before : 1;
  // A field narrower than the cluster keeps at least the cursor's column.
  f.view = std::max(std::min(f.view, before), before + std::min(here, f.width) - f.width);
  f.view = std::max(std::min(f.view, TextColumns(text) + 1 - f.width), 0);
  std::vector<Cell> cells = LayOutText(text, state_.OutputAttr, 0, f.view, f.width);
  cells.resize(static_cast<std::size_t>(f.width), Cell{U' ', state_.OutputAttr, 0});
  PutCells(f.first_column, f.row, cells);
  PlaceCursor(f.first_column + before - f.view, f.row);
}

void Console::TypeInUtf8Field(Utf8FieldEdit& f, char32_t ch) {
  // A mark joins the letter before it in either mode: it overwrites none.
  const bool joins = base::CharWidth(ch) == 0;
  if (state_.InsertMode || joins || f.pos == f.text.size()) {
    if (f.text.size() >= f.capacity) {
      Beep();  // full: the character is refused, never dropped unseen
      return;
    }
    f.text.insert(f.pos, 1, ch);
  } else {
    f.text.replace(f.pos, f.ClusterEnd() - f.pos, 1, ch);
  }
  f.pos = ClusterBoundaryFrom(f.text, f.pos + 1);
}

void Console::EditKeyInUtf8Field(Utf8FieldEdit& f, Key key) {
  if (!key.extended) {
    if (key.code == kBackspace && f.pos > 0) {
      const std::size_t start = ClusterStartBefore(f.text, f.pos);
      f.text.erase(start, f.pos - start);
      f.pos = start;
    }
    return;
  }
  switch (key.code) {
    case kDel: f.text.erase(f.pos, f.ClusterEnd() - f.pos); break;
    case kIns: state_.InsertMode = !state_.InsertMode; break;
    case kLeft: f.pos = ClusterStartBefore(f.text, f.pos); break;
    case kRight: f.pos = f.ClusterEnd(); break;
    case kHome: f.pos = 0; break;
    case kEnd: f.pos = f.text.size(); break;
    default: break;
  }
}

std::string Console::EditUtf8Field(int x, int y, int width, int capacity, std::string_view initial,
                                   uint8_t& end_key) {
  Utf8FieldEdit f;
  f.width = std::clamp(width, 1, static_cast<int>(kMaxStringLength));
  f.capacity =
      static_cast<std::size_t>(std::clamp(capacity, 1, static_cast<int>(kMaxStringLength)));
  std::u32string saved;
  for (std::size_t at = 0; at < initial.size() && saved.size() < f.capacity;) {
    saved.push_back(base::DecodeUtf8At(initial, at));
  }
  f.text = saved;
  f.pos = f.text.size();
  CursorTo(x, y);
  f.first_column = state_.cursor_column;
  f.row = state_.cursor_row;
  ShowUtf8Field(f);
  UnderlineCursor();

  bool first_key = true;
  Key key;
  do {
    key = ReadKey();
    const char32_t ch = TypedCharacter(key);
    const bool typed = ch != 0 && !base::IsControlOrInvalid(ch);
    // Typing replaces a proposed answer; an editing key keeps it.
    if (first_key && typed) {
      f.text.clear();
      f.pos = 0;
    }
    first_key = false;
    if (typed) {
      TypeInUtf8Field(f, ch);
    } else if (ch != 0) {
      Beep();  // a control is refused, never dropped unseen
    } else if (!key.extended && key.code == kEsc) {
      f.text = saved;
      f.pos = f.text.size();
    } else {
      EditKeyInUtf8Field(f, key);
    }
    ShowUtf8Field(f);
  } while (!EndsField(key));

  end_key = key.code;
  std::string result;
  for (const char32_t c : f.text) base::AppendUtf8(result, c);
  return result;
}

void Console::InputUtf8Field(int x, int y, int width, int capacity, std::string_view label,
                             std::string& text, uint8_t& end_key) {
  const uint8_t saved_attr = DrawFieldLabel(x, y, width, label);

  text = EditUtf8Field(x + static_cast<int>(label.size()), y, width, capacity, text, end_key);

  // The answer is shown from its start, as many columns as the field has.
  state_.OutputAttr = saved_attr;
  EchoAt(x, y, label);
  const int columns = std::max(width, 0);
  std::vector<Cell> cells = LayOutUtf8(text, saved_attr, 0, 0, columns);
  cells.resize(static_cast<std::size_t>(columns), Cell{U' ', saved_attr, 0});
  PutCells(state_.cursor_column, state_.cursor_row, cells);
}

}  // namespace quire::console
