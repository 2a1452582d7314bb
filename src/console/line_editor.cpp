// The one-line field editor behind every typed answer, and case folding.
// The editor works through the console cursor and OutputAttr, so the text
// cursor follows the editing position.

#include <algorithm>

#include "console/console.h"

namespace quire::console {

namespace {

constexpr uint8_t kMonoFieldAttr = 0x70;
constexpr uint8_t kColourFieldAttr = 0x1F;

bool EndsField(Key key) {
  return key.extended ? (key.code == kUp || key.code == kDown)
                      : (key.code == kEnter || key.code == kEsc);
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

void Console::InputField(int x, int y, int width, int capacity, std::string_view label,
                         std::string& text, uint8_t& end_key) {
  CursorTo(x, y);
  const uint8_t saved_attr = state_.OutputAttr;
  state_.OutputAttr = static_cast<uint8_t>((saved_attr & 0x70) | 0x0F);
  WriteText(label);
  state_.OutputAttr = state_.MonoDisplay ? kMonoFieldAttr : kColourFieldAttr;
  WriteText(std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));

  text = EditField(x + static_cast<int>(label.size()), y, width, capacity, text, end_key);

  // The answer is shown from its start, as much as the field holds.
  state_.OutputAttr = saved_attr;
  std::string shown(label);
  shown += std::string_view(text).substr(0, static_cast<std::size_t>(std::max(width, 0)));
  EchoAt(x, y, shown);
  const int rest = width - static_cast<int>(text.size());
  if (rest > 0) WriteText(std::string(static_cast<std::size_t>(rest), ' '));
}

}  // namespace quire::console
