// Prints the table of the styles' colours and their contrast, as
// docs/colours.md shows it.

#include <cstdio>

#include "colour_contrast.h"

int main() {
  const std::string table = quire::testing::StyleColourTable();
  return std::fwrite(table.data(), 1, table.size(), stdout) == table.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 1;
}
