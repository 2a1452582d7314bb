#pragma once
// The basic reader's screens: its text rows from manuscripts/basic.txt and
// its bars as the user sees them, typed out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "expected_screen.h"
#include "test_readers.h"

namespace quire::e2e {

inline constexpr std::string_view kBasicTopBar =
    "E2E Test Label                      §-Introduction               <I>nfo, <M>enu ";

// The bottom bar with line `last` the last one on the screen: its number
// and how far through the 80 lines it is.
inline std::string BasicBottomBar(int last) {
  static constexpr struct {
    int last;
    std::string_view counter;
  } kCounters[] = {
      {23, "   23  29%"}, {24, "   24  30%"}, {25, "   25  31%"}, {26, "   26  33%"},
      {42, "   42  53%"}, {44, "   44  55%"}, {45, "   45  56%"}, {46, "   46  57%"},
      {48, "   48  60%"}, {57, "   57  71%"}, {60, "   60  75%"}, {67, "   67  84%"},
      {68, "   68  85%"}, {72, "   72  90%"}, {80, "   80 100%"},
  };
  const auto* c = std::find_if(std::begin(kCounters), std::end(kCounters),
                               [&](const auto& e) { return e.last == last; });
  if (c == std::end(kCounters)) {
    ADD_FAILURE() << "no bottom bar typed out here for line " << last << " last on the screen";
    return "";
  }
  return " L:" + std::string(c->counter) +
         " ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ";
}

// The view whose first text row shows line top + 1, on `rows` rows.
inline ExpectedScreen BasicScreen(int top = 0, const SchemeColours& c = kScheme0, int rows = 25) {
  const int last = std::min(top + rows - 2, Basic().LineCount());
  return WithBars(TextPage(Basic(), top, c, rows), c.bar, kBasicTopBar, BasicBottomBar(last));
}

}  // namespace quire::e2e
