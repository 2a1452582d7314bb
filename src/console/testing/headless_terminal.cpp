/*
 * Plays a scripted keyboard to the program and keeps copies of the frames it presents. The pushing
 * methods append keys, pauses and resizes to one queue, and the reading and waiting methods
 * consume it from the front, so the program's own calls move the script on. A resize taken from
 * the queue changes the row count and stays pending until PendingResize collects it. Present
 * appends to parallel vectors that share one index, which PresentedUnicode uses to rebuild a row.
 */
#include "console/testing/headless_terminal.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "base/cp437.h"

namespace quire::console {

HeadlessTerminal::HeadlessTerminal(int rows, bool colour, bool ega_or_vga)
    : rows_(rows), colour_(colour), ega_or_vga_(ega_or_vga) {}

void HeadlessTerminal::Push(Key key) {
  script_.push_back(ScriptEntry{key, false, false, std::nullopt});
}

void HeadlessTerminal::PushText(std::string_view text) {
  // The cast keeps bytes above 127 positive where char is signed: 0x82 stays 130, not -126.
  for (const char c : text) Push(Plain(static_cast<uint8_t>(c)));
}

std::vector<Key> KeysTyping(std::string_view utf8) {
  std::vector<Key> keys;
  for (std::size_t at = 0; at < utf8.size();) {
    // DecodeUtf8At moves `at` past the character it reads, which is what advances the loop.
    const char32_t ch = base::DecodeUtf8At(utf8, at);
    // A control is the key of its code (Enter, Esc, Backspace).
    const std::optional<uint8_t> code =
        ch < 32 || ch == 127 ? static_cast<uint8_t>(ch) : base::UnicodeToCp437(ch);
    keys.push_back(code ? Plain(*code) : Key{0, false, ch});
  }
  return keys;
}

void HeadlessTerminal::PushUtf8(std::string_view text) {
  for (const Key& key : KeysTyping(text)) Push(key);
}

void HeadlessTerminal::PushPause() {
  script_.push_back(ScriptEntry{Key{}, true, false, std::nullopt});
}

void HeadlessTerminal::PushPauseUntilBlocked() {
  // Both flags are set: `pause` holds back KeyWaiting and lets ReadKey pass, `until_blocked` lets
  // WaitForKeyOr drop the entry.
  script_.push_back(ScriptEntry{Key{}, true, true, std::nullopt});
}

void HeadlessTerminal::PushResize(int columns, int rows) {
  script_.push_back(ScriptEntry{Key{}, false, false, WindowSize{columns, rows}});
}

std::size_t HeadlessTerminal::pending_keys() const {
  return static_cast<std::size_t>(std::count_if(
      script_.begin(), script_.end(), [](const ScriptEntry& e) { return !e.pause && !e.resize; }));
}

// The script, the size and a pending resize stay, so a test can go on from here with Present
// indices starting again at 0.
void HeadlessTerminal::ClearRecords() {
  rows_shown_.clear();
  attrs_shown_.clear();
  cells_shown_.clear();
  clusters_shown_.clear();
  cursors_shown_.clear();
  bright_shown_.clear();
  scroll_hints_.clear();
  total_delay_ms_ = 0;
  beep_count_ = 0;
}

void HeadlessTerminal::Present(const Frame& frame) {
  if (!recording_) {
    if (frame.dirty != nullptr) std::fill(frame.dirty->begin(), frame.dirty->end(), false);
    return;
  }
  std::vector<std::string> rows;
  std::vector<AttrRow> attrs;
  std::vector<std::pair<uint16_t, std::u32string>> clusters;
  if (frame.cells != nullptr) {
    const std::vector<Cell>& cells = *frame.cells;
    for (int y = 0; y < frame.rows; ++y) {
      std::string text;
      AttrRow attr;
      for (int x = 0; x < kColumns; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * kColumns + static_cast<std::size_t>(x);
        // A buffer shorter than rows * 80 cells reads as default blanks, so each row still has 80
        // entries.
        const Cell cell = i < cells.size() ? cells[i] : Cell{};
        text.push_back(static_cast<char>(base::UnicodeToCp437(cell.ch).value_or('?')));
        attr.push_back(cell.attr);
        if (cell.cluster != 0 && frame.clusters != nullptr) {
          // The cluster's text is copied, so a snapshot can be read without the frame's table.
          clusters.emplace_back(cell.cluster, frame.clusters->At(cell.cluster));
        }
      }
      rows.push_back(std::move(text));
      attrs.push_back(std::move(attr));
    }
    cells_shown_.push_back(cells);
  } else {
    cells_shown_.emplace_back();
  }
  rows_shown_.push_back(std::move(rows));
  attrs_shown_.push_back(std::move(attrs));
  clusters_shown_.push_back(std::move(clusters));
  cursors_shown_.push_back(
      CursorSnapshot{frame.cursor_column, frame.cursor_row, frame.cursor_visible});
  bright_shown_.push_back(frame.bright_background);
  if (frame.dirty != nullptr) std::fill(frame.dirty->begin(), frame.dirty->end(), false);
}

std::string HeadlessTerminal::PresentedUnicode(std::size_t present, int row) const {
  std::string utf8;
  if (present >= cells_shown_.size()) return utf8;
  const std::vector<Cell>& cells = cells_shown_[present];
  for (int x = 0; x < kColumns; ++x) {
    const std::size_t i = static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(x);
    if (i >= cells.size() || cells[i].ch == kWideRight) continue;
    std::u32string_view text(&cells[i].ch, 1);
    // Cluster 0 is never recorded, so a plain cell matches nothing here and keeps its own ch.
    for (const auto& [number, cluster] : clusters_shown_[present]) {
      if (number == cells[i].cluster) text = cluster;
    }
    for (const char32_t ch : text) base::AppendUtf8(utf8, ch);
  }
  return utf8;
}

void HeadlessTerminal::ScrollHint(int top, int bottom, int lines) {
  scroll_hints_.push_back(ScrollHintCall{top, bottom, lines});
}

bool HeadlessTerminal::KeyWaiting() {
  return !script_.empty() && !script_.front().pause && !script_.front().resize;
}

void HeadlessTerminal::PassToNextKey(bool stop_at_resize) {
  while (!script_.empty() && (script_.front().pause || script_.front().resize)) {
    if (const std::optional<WindowSize> size = script_.front().resize) {
      // Rows() is capped while the pending size is not: a resize to 300 rows gives 255 here and
      // 300 from PendingResize.
      rows_ = std::min(size->rows, kMaxRows);
      pending_resize_ = size;
      script_.pop_front();
      // Stopping here leaves later resizes queued. Without the stop, two in a row are both carried
      // out and the later one is what stays pending.
      if (stop_at_resize) return;
      continue;
    }
    script_.pop_front();
  }
}

std::optional<WindowSize> HeadlessTerminal::PendingResize() {
  const std::optional<WindowSize> size = pending_resize_;
  pending_resize_.reset();
  return size;
}

// A change left pending by an earlier ReadKey is reported before any key is taken, and again on
// each call until PendingResize collects it.
std::optional<Key> HeadlessTerminal::ReadKeyOrResize() {
  if (!pending_resize_) PassToNextKey(true);
  if (pending_resize_) return std::nullopt;
  return ReadKey();
}

Key HeadlessTerminal::ReadKey() {
  // Resizes at the end of the script still take effect before InputEnded is thrown.
  PassToNextKey(false);
  if (script_.empty()) throw InputEnded();
  const Key key = script_.front().key;
  script_.pop_front();
  return key;
}

namespace {

bool DescriptorReady(int fd, Readiness readiness, int milliseconds) {
  pollfd p = {fd, static_cast<short>(readiness == Readiness::kWritable ? POLLOUT : POLLIN), 0};
  for (;;) {
    const int n = poll(&p, 1, milliseconds);
    if (n < 0 && errno == EINTR) continue;
    // poll reports errors and hangups unasked, so they count as ready; a timeout or a failed poll
    // does not.
    return n > 0;
  }
}

}  // namespace

WaitEnd HeadlessTerminal::WaitForKeyOr(int fd, Readiness readiness, int milliseconds) {
  ++fd_wait_count_;
  if (KeyWaiting()) return WaitEnd::kKey;
  // Polling with no wait comes before the script moves on, so a ready descriptor leaves the
  // held-back keys in place.
  if (fd >= 0 && DescriptorReady(fd, readiness, 0)) return WaitEnd::kReady;
  if (!script_.empty() && script_.front().until_blocked) {
    // One entry is dropped per call; if a plain pause or a resize follows it, no key is waiting
    // and the wait goes on below.
    script_.pop_front();
    if (KeyWaiting()) return WaitEnd::kKey;
  }
  if (fd >= 0) {
    return DescriptorReady(fd, readiness, milliseconds) ? WaitEnd::kReady : WaitEnd::kTimeout;
  }
  // A negative limit adds nothing: waits of 500 and -1 leave the total at 500.
  total_delay_ms_ += std::max(milliseconds, 0);
  return WaitEnd::kTimeout;
}

void HeadlessTerminal::Beep() { ++beep_count_; }

}  // namespace quire::console
