/*
 * Turns a description into image bytes, then binds such bytes into a copy of the built
 * quire-unbound, leaving an executable in the test's directory. Failures are recorded as gtest
 * expectations, which let the calling test run on.
 */
#include "unbounded_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "bind/elf_section.h"
#include "pty_terminal.h"

namespace quire::e2e {

namespace fs = std::filesystem;

std::vector<uint8_t> ImageOf(const manuscript::UnboundedDescription& d) {
  std::vector<uint8_t> image;
  const auto fault = manuscript::WriteUnboundedImage(d, image);
  // The message is evaluated only when the expectation fails, so fault is not dereferenced while
  // empty.
  EXPECT_FALSE(fault) << fault->message;
  return image;
}

std::string BindImage(const TempDir& dir, const std::vector<uint8_t>& image) {
  const std::string unbound = ReadBytes(BuiltProgram("quire-unbound"));
  EXPECT_FALSE(unbound.empty());
  const std::vector<uint8_t> reader(unbound.begin(), unbound.end());
  auto bound = bind::WriteReaderWithUnboundedImage(reader, image);
  EXPECT_TRUE(std::holds_alternative<std::vector<uint8_t>>(bound)) << std::get<std::string>(bound);
  if (!std::holds_alternative<std::vector<uint8_t>>(bound)) return {};
  const auto& bytes = std::get<std::vector<uint8_t>>(bound);
  // The name is fixed, so a second call with the same directory overwrites the first reader.
  const fs::path path = dir.Path() / "reader";
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is handed out to be run.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

}  // namespace quire::e2e
