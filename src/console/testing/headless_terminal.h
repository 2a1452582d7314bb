#pragma once
// A terminal without a screen, for tests: keys come from a script, and every
// Present, wait, bell and scroll hint is recorded so a test can check what
// the user would have seen while the program waited.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/terminal.h"

namespace quire::console {

// The keys that type UTF-8 `utf8` as the terminal's decoder gives them: a
// control or a character of code page 437 as its code, any other as the
// character.
std::vector<Key> KeysTyping(std::string_view utf8);

class HeadlessTerminal : public Terminal {
 public:
  struct ScrollHintCall {
    int top = 0;
    int bottom = 0;
    int lines = 0;
    friend bool operator==(const ScrollHintCall&, const ScrollHintCall&) = default;
    friend std::ostream& operator<<(std::ostream& os, const ScrollHintCall& c) {
      return os << "{" << c.top << ", " << c.bottom << ", " << c.lines << "}";
    }
  };

  struct CursorSnapshot {
    int column = 1;
    int row = 1;
    bool visible = true;
  };

  // One row's attribute bytes, 80 of them.
  using AttrRow = std::vector<uint8_t>;

  explicit HeadlessTerminal(int rows = 25, bool colour = true, bool ega_or_vga = true);

  // --- The key script ---------------------------------------------------
  void Push(Key key);
  void PushText(std::string_view text);  // each byte as a plain key
  void PushUtf8(std::string_view text);  // each character as KeysTyping gives it
  // Keys pushed after a pause are typed only once the program waits for
  // them: KeyWaiting is false while a pause is next, ReadKey passes it.
  void PushPause();
  // Keys pushed after this are typed once the program is blocked on a
  // descriptor (WaitForKeyOr, say for a printer that takes no more), or
  // waits for a key; KeyWaiting is false while it is next.
  void PushPauseUntilBlocked();
  // The terminal changes to `columns` x `rows` when the program's waiting
  // reaches this point of the script: a ReadKey passes it (the change then
  // pending), a ReadKeyOrResize stops at it. KeyWaiting is false while it is
  // next, as for a pause.
  void PushResize(int columns, int rows);
  std::size_t pending_keys() const;  // keys left, pauses and resizes not counted

  // --- What was recorded --------------------------------------------------
  // One entry per Present: the screen's rows as text (rows[0] is row 1),
  // their attributes, the cursor.
  const std::vector<std::vector<std::string>>& presented_rows() const { return rows_shown_; }
  const std::vector<std::vector<AttrRow>>& presented_attrs() const { return attrs_shown_; }
  // The cells of each Present as they were (renditions and all), and a
  // row of them as UTF-8: each cell's whole cluster, nothing for the right
  // half of a wide character (presented_rows gives '?' for what code page
  // 437 lacks). `present` and `row` from 0.
  const std::vector<std::vector<Cell>>& presented_cells() const { return cells_shown_; }
  std::string PresentedUnicode(std::size_t present, int row) const;
  const std::vector<CursorSnapshot>& presented_cursors() const { return cursors_shown_; }
  const std::vector<bool>& presented_bright_background() const { return bright_shown_; }
  int present_count() const { return static_cast<int>(rows_shown_.size()); }
  const std::vector<ScrollHintCall>& scroll_hints() const { return scroll_hints_; }
  int total_delay_ms() const { return total_delay_ms_; }
  int beep_count() const { return beep_count_; }
  // WaitForKeyOr calls: how often the program waited for a descriptor.
  int fd_wait_count() const { return fd_wait_count_; }
  void ClearRecords();
  // Long runs (benchmarks, fuzzing) switch the per-Present snapshots off;
  // the other records stay.
  void set_recording(bool on) { recording_ = on; }

  // --- Terminal -------------------------------------------------------------
  int Rows() const override { return rows_; }
  bool IsColour() const override { return colour_; }
  bool HasEgaOrVga() const override { return ega_or_vga_; }
  void Present(const Frame& frame) override;
  void ScrollHint(int top, int bottom, int lines) override;
  bool KeyWaiting() override;
  Key ReadKey() override;
  // A key that is next ends the wait at once; so does `fd` when it is
  // ready now. Otherwise keys pushed after PushPauseUntilBlocked are typed
  // now, during the wait. With no key to come, `fd` is waited for for real
  // (up to `milliseconds`); the time alone is only recorded, as by Delay.
  WaitEnd WaitForKeyOr(int fd, Readiness readiness, int milliseconds) override;
  void Beep() override;
  std::optional<WindowSize> PendingResize() override;
  std::optional<Key> ReadKeyOrResize() override;

 private:
  struct ScriptEntry {
    Key key;
    bool pause = false;
    bool until_blocked = false;  // a pause that a descriptor wait passes too
    std::optional<WindowSize> resize;
  };
  // Drops pauses and carries out resizes up to the next key.
  void PassToNextKey(bool stop_at_resize);

  int rows_;
  std::optional<WindowSize> pending_resize_;
  bool colour_;
  bool ega_or_vga_;
  std::deque<ScriptEntry> script_;
  std::vector<std::vector<std::string>> rows_shown_;
  std::vector<std::vector<AttrRow>> attrs_shown_;
  std::vector<std::vector<Cell>> cells_shown_;
  // Per Present, the clusters its cells name (only those: most have none).
  std::vector<std::vector<std::pair<uint16_t, std::u32string>>> clusters_shown_;
  std::vector<CursorSnapshot> cursors_shown_;
  std::vector<bool> bright_shown_;
  std::vector<ScrollHintCall> scroll_hints_;
  bool recording_ = true;
  int total_delay_ms_ = 0;
  int beep_count_ = 0;
  int fd_wait_count_ = 0;
};

}  // namespace quire::console
