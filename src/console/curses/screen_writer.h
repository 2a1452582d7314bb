#pragma once
// The reader's own output: from what the terminal shows and the next
// screen, the bytes that bring it there, built in memory. It keeps its
// picture of the terminal (cells, pen, cursor) between updates, so each
// update sends only what changed and sets only what differs: no reset of
// the attributes, no cursor home while the cursor is hidden. It knows the
// terminal only through its terminfo capabilities; where those are the
// standard ECMA-48 sequences it combines them (one SGR for colours and
// renditions, a cup that leaves out a column of 1).
//
// Pure: no terminal, no curses state; tested with tables of cells in and
// bytes out.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "console/curses/terminal_caps.h"
#include "console/terminal.h"

namespace quire::console::curses {

// Colours as the terminal numbers them (ANSI order); -1: its default.
// Pens and cells are compared a great many times on each update: as the
// bytes they are, which have no padding.
struct Pen {
  int8_t fg = -1;  // 0..15
  int8_t bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool italic = false;
  bool strikethrough = false;
  friend bool operator==(const Pen& a, const Pen& b) {
    return std::memcmp(&a, &b, sizeof(Pen)) == 0;
  }
};

// A wide glyph takes two cells: the first (width 2) sends it, the second
// (width 0, glyph 0, in the same pen) is its right half, sent with it.
struct OutCell {
  char32_t glyph = U' ';      // sent as UTF-8; a letter of the line-drawing set below
  bool line_drawing = false;  // glyph is the terminal's letter in its line-drawing set
  Pen pen;
  uint8_t width = 1;
  // Not 0: the glyph is the first character of the target's cluster of
  // this number (Target::Cluster), which is sent whole.
  uint16_t cluster = 0;
  friend bool operator==(const OutCell& a, const OutCell& b) {
    return std::memcmp(&a, &b, sizeof(OutCell)) == 0;
  }
};
static_assert(std::has_unique_object_representations_v<Pen> &&
                  std::has_unique_object_representations_v<OutCell>,
              "pens and cells are compared as their bytes");

// The letter this terminal's line-drawing set shows the VT100 one
// `vt100` as (terminfo's acsc), or none where it has no such set or glyph.
std::optional<char> LineDrawingLetter(const Capabilities& caps, char vt100);

class ScreenWriter {
 public:
  ScreenWriter(Capabilities caps, int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // The terminal may show anything (started, resized, continued): the next
  // Render clears it and sends every cell.
  void Invalidate();
  void Resize(int columns, int rows);
  // The cursor is hidden now (someone else hid it).
  void CursorHidden();

  // Rows top..bottom (from 0) of the next screen are those of the shown
  // one moved by `lines` (positive: down). The next Render scrolls them on
  // the terminal, where that is possible, and sends only the rest.
  void Scroll(int top, int bottom, int lines);

  // The next screen, a row at a time. The writer remembers which rows it
  // has brought up to date and asks only for those that may have changed
  // since, or that the terminal no longer shows as they were (a scroll it
  // could not make, a clear): a present that changes one row looks at one.
  class Target {
   public:
    virtual ~Target() = default;
    // Whether row `row` (from 0) may differ from the last Render's.
    virtual bool Changed(int row) const = 0;
    // Its Columns() cells; valid until the Render returns.
    virtual const OutCell* Row(int row) = 0;
    // The characters of cluster `number` of its cells, the same for a
    // number as long as the writer lives.
    virtual std::u32string_view Cluster(uint16_t number) const {
      static_cast<void>(number);
      return {};
    }
  };

  // The bytes that make the terminal show `target`, with the cursor at
  // (cursor_row, cursor_column), from 0, shown or hidden; valid until the
  // writer's next call.
  const std::string& Render(Target& target, int cursor_row, int cursor_column, bool cursor_visible);
  // The same for a whole screen of Rows() x Columns() cells, row-major.
  // `clusters`: those the cells name.
  const std::string& Render(const std::vector<OutCell>& target, int cursor_row, int cursor_column,
                            bool cursor_visible, const ClusterTable* clusters = nullptr);

  // The bytes that leave the terminal fit for a shell: attributes and the
  // line-drawing set off, the cursor shown on the bottom row's start.
  // Everything but the line-drawing set (off) is unknown afterwards.
  std::string Leave();

 private:
  struct PendingScroll {
    int top, bottom, lines;
  };
  class VectorTarget;

  // A parametrized capability of caps_ with its parameters put in,
  // expanded once and kept: the moves ask for the same few again and again.
  const std::string& Param(const std::string& capability, int a, int b = 0) const;
  // The shortest way from the cursor to (row, column), in up to two
  // pieces, valid until the next call; none where the cursor is there.
  struct Way {
    std::string_view first, second;
    std::size_t size() const { return first.size() + second.size(); }
  };
  Way WayTo(int row, int column) const;
  std::string Move(int row, int column) const;  // WayTo's bytes
  void GoTo(int row, int column);
  std::string Transition(const std::optional<Pen>& from, const Pen& to) const;
  void SetPen(const Pen& pen);
  void SetLineDrawing(bool on);
  void PutGlyph(const OutCell& cell);
  // The bytes of the cell's glyph, or of its whole cluster; none for the
  // right half of a wide glyph.
  void AppendGlyph(const OutCell& cell);
  // Whether terminals disagree on the columns the cell's glyph takes, so
  // that the cursor's place after it is not known (base::WidthVaries).
  bool WidthVaries(const OutCell& cell) const;
  // A blank that el or ech leaves as it is: plain, in the default colours
  // or, where the terminal erases in the pen's, any.
  bool Erasable(const OutCell& cell) const {
    return cell.glyph == U' ' && !cell.line_drawing && !cell.pen.bold && !cell.pen.blink &&
           !cell.pen.reverse && !cell.pen.underline && !cell.pen.italic &&
           !cell.pen.strikethrough && (caps_.bce || (cell.pen.fg < 0 && cell.pen.bg < 0));
  }
  OutCell ErasedCell() const;
  void Clear(Target& target);
  // Where each row of the target first differs from what the terminal
  // shows (changes_), for the rows that may have changed.
  void FindChanges(Target& target);
  // Writes the changed rows that are eligible; with `pen_only`, only those
  // that start in the pen in force.
  void WriteChangedRows(bool pen_only);
  std::size_t RowCost(const OutCell* from, const OutCell* to) const;
  // Whether making the scroll and writing what is left then is shorter
  // than writing the rows over where they stand.
  bool ScrollPays(const PendingScroll& scroll, Target& target) const;
  void ApplyScroll(const PendingScroll& scroll, Target& target);
  // The pen of the blank rows a scroll brings in, the first of them
  // `first_new` (read only where the terminal erases in the pen's colours).
  Pen ErasePen(const OutCell* first_new) const;
  // What moves `n` lines: `one` for a single line, else `many` with n put
  // in, else `one` n times; empty where the terminal has neither.
  std::string Lines(const std::string& one, const std::string& many, int n) const;
  // The scroll of rows top..bottom by n lines, made with deleted and
  // inserted lines (into scroll_by_lines_; the row the cursor is left on,
  // or -1 where the terminal cannot) or with a scroll region (into
  // scroll_by_region_), for ApplyScroll to weigh. The cursor stays.
  int ScrollByLines(int top, int bottom, int n, bool up);
  void ScrollByRegion(int top, int bottom, int n, bool up);
  void DeleteLines(int row, int count, int bottom);
  void InsertLines(int row, int count, int bottom);
  // Rows whose cells the terminal shows are not known any more.
  void ForgetRows(int top, int bottom);
  // Whether target's row holds, from `from` on, a stretch of blanks to be
  // written over other cells, with more to write behind it.
  bool HasGapToErase(int row, const OutCell* target, int from) const;
  void WriteRow(int row, const OutCell* target);
  // Writes the cells of the row that the terminal does not show as
  // `target` has them, a stretch at a time.
  void WriteCells(int row, const OutCell* target);
  // WriteCells' steps, defined beside it and used nowhere else, are
  // inlined into it: its loop runs for every changed stretch of every row,
  // and calls out of it cost some 5% more instructions per screen.
  //
  // Cells c..next-1 are shown right: moved over, or written again where
  // that is shorter.
  [[gnu::always_inline]] inline void PassRightCells(int row, const OutCell* target, int c,
                                                    int next);
  // From cell c, which differs: text up to the next blank or right cell,
  // or a run of one blank, written or erased. Each gives the cell after
  // what it did (columns_ when it erased the rest of the row).
  [[gnu::always_inline]] inline int WriteText(int row, const OutCell* target, int c, int width);
  [[gnu::always_inline]] inline int WriteBlanks(int row, const OutCell* target, int c, int width);
  void BlankRows(int top, int bottom);  // erased, and not in sync
  std::size_t At(int row, int column) const {
    return static_cast<std::size_t>(row_at_[static_cast<std::size_t>(row)]) *
               static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  struct ExpandedKey {
    const std::string* capability;  // one of caps_'
    int a, b;
    friend bool operator==(const ExpandedKey&, const ExpandedKey&) = default;
  };
  struct ExpandedKeyHash {
    std::size_t operator()(const ExpandedKey& k) const {
      return std::hash<const void*>()(k.capability) ^
             (static_cast<std::size_t>(k.a) * 0x9E3779B1u) ^ (static_cast<std::size_t>(k.b) << 20);
    }
  };

  // Keyed by the address of a capability in caps_, so a copy of the
  // writer starts without.
  struct ExpandedCache {
    static constexpr int kDirect = 256;  // one parameter below this: by table
    struct Direct {
      const std::string* capability;
      std::vector<std::string> values;
      std::vector<bool> known;
    };
    std::vector<Direct> direct;
    std::unordered_map<ExpandedKey, std::string, ExpandedKeyHash> map;
    std::unordered_map<uint64_t, std::string> transitions;  // SGRs by the pens from and to
    ExpandedCache() = default;
    ExpandedCache(const ExpandedCache&) {}
    ExpandedCache& operator=(const ExpandedCache&) {
      direct.clear();
      map.clear();
      transitions.clear();
      return *this;
    }
  };

  Capabilities caps_;
  mutable ExpandedCache expanded_;
  bool ecma_sgr_ = false;                           // every SGR the entry has is CSI ... m
  bool ecma_cup_ = false;                           // cup is CSI row ; column H
  std::size_t shortest_move_ = 0;                   // the fewest bytes a move along a row can take
  std::vector<std::string> fg_params_, bg_params_;  // the parameters of setaf/setab
  int columns_;
  int rows_;

  // The picture of the terminal, a row of it at a time; row_at_ says which
  // row of shown_ holds each row of the screen. A cell whose glyph is
  // kUnknown matches nothing.
  std::vector<OutCell> shown_;
  std::vector<int> row_at_;
  // Per row: the terminal shows it as the last Render's target had it.
  std::vector<bool> in_sync_;
  std::vector<PendingScroll> pending_;
  struct RowChange {
    int first;             // the first cell that differs
    const OutCell* cells;  // the target's row; null: nothing to write
    bool eligible;         // may be written in this pass
  };
  std::vector<RowChange> changes_;  // per row, during a Render
  bool cleared_ = false;            // false: clear before the next Render
  std::optional<Pen> pen_;          // none: unknown
  bool line_drawing_ = false;
  int row_ = -1;                    // the cursor, from 0; -1 unknown
  int column_ = -1;                 // columns_: past the last column
  int cursor_visible_ = -1;         // -1 unknown
  const Target* target_ = nullptr;  // during a Render: whose clusters the cells name
  std::string out_;
  mutable std::array<char, 24> cup_;  // the cup of the latest way, where it is built here
  mutable std::string back_;          // the latest way left by cub1
  // WriteRow's trials: the row's cells before and after the first, and
  // its bytes.
  std::vector<OutCell> row_before_, row_written_;
  std::string written_bytes_;
  // ApplyScroll's two ways of scrolling, put together to be weighed.
  std::string scroll_by_lines_, scroll_by_region_;
};

}  // namespace quire::console::curses
