// The one-line field editor behind every typed answer, and case folding.
// The editor works through the console cursor and OutputAttr, so the text
// cursor follows the editing position.

#include <algorithm>

#include "console/console.h"

namespace quire::console {

namespace {

constexpr uint8_t kMonoFieldAttr = 0x70;
constexpr uint8_t kColourFieldAttr = 0x1F;

bool EndsField(uint8_t key, bool extended) {
  return extended ? (key == kUp || key == kDown) : (key == kEnter || key == kEsc);
}

}  // namespace

bool Console::InsertMode() const { return state_.InsertMode; }
bool Console::MonoDisplay() const { return state_.MonoDisplay; }

std::string Console::UpperCase(std::string_view s) {
  std::string result(s.substr(0, kMaxStringLength));
  for (char& c : result) c = static_cast<char>(FoldCase(static_cast<uint8_t>(c)));
  return result;
}

// The tilde and everything from 127 up cannot be typed into a field.
bool Console::IsFieldChar(uint8_t code) { return code >= 32 && code <= 125; }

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

void Console::DeleteInField(std::string& text, int pos, int first_column, int row) {
  if (pos < 1 || pos > static_cast<int>(text.size())) return;
  const int column = CursorX();
  text.erase(static_cast<std::size_t>(pos - 1), 1);
  CursorTo(first_column, row);
  WriteText(text);
  WriteText(" ");  // erases the old last character
  CursorTo(column, row);
}

std::string Console::EditField(int x, int y, int max_len, std::string_view initial,
                               uint8_t& end_key) {
  const std::string saved(initial.substr(0, kMaxStringLength));
  std::string text = saved;
  bool first_key = true;

  CursorTo(x, y);
  const int first_column = CursorX();
  const int row = CursorY();
  EchoAt(x, y, text);
  UnderlineCursor();
  int pos = static_cast<int>(text.size()) + 1;

  uint8_t key = 0;
  bool extended = false;
  do {
    key = ReadKeyCode();
    extended = ExtendedKey();
    const bool typed = !extended && IsFieldChar(key);
    const int length = static_cast<int>(text.size());

    // Typing replaces a proposed answer; an editing key keeps it.
    if (first_key && typed) {
      text.clear();
      pos = 1;
      CursorTo(first_column, row);
      WriteText(std::string(static_cast<std::size_t>(std::max(max_len, 0)), ' '));
      CursorTo(first_column, row);
    }
    first_key = false;

    if (typed) {
      if (pos <= max_len) {
        const char c = static_cast<char>(key);
        const int column = CursorX();
        if (state_.InsertMode) {
          if (static_cast<int>(text.size()) < max_len) {
            text.insert(static_cast<std::size_t>(pos - 1), 1, c);
            CursorTo(first_column, row);
            WriteText(text);
            // On the last cell the cursor stays: it never leaves the field.
            if (pos == max_len) {
              CursorTo(column, row);
            } else {
              CursorTo(column + 1, row);
              ++pos;
            }
          }
        } else {
          if (pos <= static_cast<int>(text.size())) {
            text[static_cast<std::size_t>(pos - 1)] = c;
          } else {
            text.push_back(c);
          }
          WriteText(std::string_view(&c, 1));
          if (pos == max_len) {
            CursorTo(column, row);
          } else {
            ++pos;
          }
        }
      }
    } else if (!extended) {
      if (key == kBackspace) {
        if (pos > 1) {
          --pos;
          DeleteInField(text, pos, first_column, row);
          CursorTo(CursorX() - 1, row);
        }
      } else if (key == kEsc) {
        text = saved;
        CursorTo(first_column, row);
        WriteText(text);
        const int rest = max_len - static_cast<int>(text.size());
        if (rest > 0) WriteText(std::string(static_cast<std::size_t>(rest), ' '));
      }
    } else {
      switch (key) {
        case kDel:
          DeleteInField(text, pos, first_column, row);
          break;
        case kIns:
          state_.InsertMode = !state_.InsertMode;
          break;
        case kLeft:
          if (pos != 1) {
            CursorTo(CursorX() - 1, row);
            --pos;
          }
          break;
        case kRight:
          if (pos < max_len && pos < length + 1) {
            CursorTo(CursorX() + 1, row);
            ++pos;
          }
          break;
        case kHome:
          CursorTo(first_column, row);
          pos = 1;
          break;
        case kEnd:
          if (length < max_len) {
            CursorTo(first_column + length, row);
            pos = length + 1;
          } else if (length > 0) {
            // A full field: the cursor stays on its last character.
            CursorTo(first_column + length - 1, row);
            pos = length;
          }
          break;
        default:
          break;
      }
    }
  } while (!EndsField(key, extended));

  end_key = key;
  return text;
}

void Console::InputField(int x, int y, int width, std::string_view label, std::string& text,
                         uint8_t& end_key) {
  CursorTo(x, y);
  const uint8_t saved_attr = state_.OutputAttr;
  state_.OutputAttr = static_cast<uint8_t>((saved_attr & 0x70) | 0x0F);
  WriteText(label);
  state_.OutputAttr = state_.MonoDisplay ? kMonoFieldAttr : kColourFieldAttr;
  WriteText(std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));

  text = EditField(x + static_cast<int>(label.size()), y, width, text, end_key);

  state_.OutputAttr = saved_attr;
  std::string shown(label);
  shown += text;
  EchoAt(x, y, shown);
  const int rest = width - static_cast<int>(text.size());
  if (rest > 0) WriteText(std::string(static_cast<std::size_t>(rest), ' '));
}

}  // namespace quire::console
