// A reader that carries an unbounded image appended by quire-bind still
// starts on its classic manuscript and shows it as before, in a real
// terminal.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "basic_screens.h"
#include "bind/elf_section.h"
#include "expected_screen.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

namespace fs = std::filesystem;

TEST(ReaderUnboundedImage, ABoundImageLeavesTheClassicManuscriptOnTheScreen) {
  const TempDir dir;
  const std::string basic = ReadBytes(QUIRE_E2E_BASIC_READER);
  ASSERT_FALSE(basic.empty());
  const std::vector<uint8_t> reader(basic.begin(), basic.end());
  std::vector<uint8_t> image(50u << 20);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  auto bound = bind::WriteReaderWithUnboundedImage(reader, image);
  ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(bound)) << std::get<std::string>(bound);
  const auto& bytes = std::get<std::vector<uint8_t>>(bound);
  const fs::path path = dir.Path() / "reader";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_all);

  auto t = StartAndSettle(ReaderOptions(path.string()));
  ASSERT_TRUE(Shows(*t, BasicScreen()));
  t->SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(Shows(*t, BasicScreen(1)));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e
