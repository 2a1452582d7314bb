// A reader that carries an unbounded image, bound at test time into a copy
// of the build's quire-unbound, in a real terminal.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "bind/elf_section.h"
#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDamaged = "the manuscript bound into this reader is damaged: ";

// A copy of quire-unbound in `dir` with `image` bound into it, as its path.
std::string BindImage(const TempDir& dir, const std::vector<uint8_t>& image) {
  const std::string unbound = ReadBytes(BuiltProgram("quire-unbound"));
  EXPECT_FALSE(unbound.empty());
  const std::vector<uint8_t> reader(unbound.begin(), unbound.end());
  auto bound = bind::WriteReaderWithUnboundedImage(reader, image);
  EXPECT_TRUE(std::holds_alternative<std::vector<uint8_t>>(bound))
      << std::get<std::string>(bound);
  if (!std::holds_alternative<std::vector<uint8_t>>(bound)) return {};
  const auto& bytes = std::get<std::vector<uint8_t>>(bound);
  const fs::path path = dir.Path() / "reader";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

std::vector<uint8_t> ImageOf(const manuscript::UnboundedDescription& d) {
  std::vector<uint8_t> image;
  const auto fault = manuscript::WriteUnboundedImage(d, image);
  EXPECT_FALSE(fault) << fault->message;
  return image;
}

std::vector<uint8_t> SmallImage() {
  manuscript::UnboundedDescription d;
  d.BarLabel = "Kleine Schrift";
  d.lines = {"erste Zeile", "zweite Zeile"};
  return ImageOf(d);
}

// An image whose header, strings or sections the reader cannot take stops
// it at start-up, before the terminal is touched: the message on standard
// error, status 1, not a byte written to the terminal.
TEST(ReaderUnboundedImage, AnImageDamagedAtItsHeaderStopsTheReaderBeforeTheTerminal) {
  std::vector<uint8_t> noise(1u << 20);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  std::vector<uint8_t> cut = SmallImage();
  cut.resize(100);  // shorter than its own header
  std::vector<uint8_t> wrong_version = SmallImage();
  wrong_version[manuscript::unbounded::offset::kVersion] = 9;
  const struct {
    const char* name;
    std::vector<uint8_t> image;
  } cases[] = {
      {"bytes that are no image", noise},
      {"an image cut short", cut},
      {"an image of another version", wrong_version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    PtyOptions options = ReaderOptions(BindImage(dir, c.image));
    options.capture_stderr = true;
    auto t = StartReader(options);
    EXPECT_TRUE(EndedWith(*t, 1));
    const std::string said = t->ErrorOutput();
    EXPECT_NE(said.find(kDamaged), std::string::npos) << said;
    EXPECT_GT(said.size(), said.find(kDamaged) + kDamaged.size() + 1) << "names no fault";
    EXPECT_EQ(t->BytesWritten(), 0u) << t->Output();
  }
}

}  // namespace
}  // namespace quire::e2e
