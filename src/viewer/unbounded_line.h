#pragma once
// A line of the unbounded store as the text pane lays it out: its UTF-8
// characters in the cells their widths take, a tab to the next stop of
// eight, each stretch in the look of the styles in force (CombinedLook),
// the section mark as nothing.

#include <string_view>
#include <vector>

#include "console/console.h"
#include "viewer/colour_schemes.h"

namespace quire::viewer {

inline constexpr int kTabStop = 8;

// The cells that show columns first..first+width-1 of `line` (its stored
// bytes) laid out from column 0; a wide character cut by either edge shows
// as a blank. `columns` gets the columns the whole line takes.
std::vector<console::Cell> UnboundedLineCells(console::Console& console, const Palette& palette,
                                              std::string_view line, int first, int width,
                                              int& columns);

}  // namespace quire::viewer
