#pragma once
// A reader with an unbounded image bound at test time into a copy of the
// build's quire-unbound, as quire-bind's ELF writer binds one.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "bind/elf_section.h"
#include "manuscript/unbounded_writer.h"
#include "pty_terminal.h"
#include "temp_dir.h"

namespace quire::e2e {

// A copy of quire-unbound in `dir` with `image` bound into it, as its path.
inline std::string BindImage(const TempDir& dir, const std::vector<uint8_t>& image) {
  const std::string unbound = ReadBytes(BuiltProgram("quire-unbound"));
  EXPECT_FALSE(unbound.empty());
  const std::vector<uint8_t> reader(unbound.begin(), unbound.end());
  auto bound = bind::WriteReaderWithUnboundedImage(reader, image);
  EXPECT_TRUE(std::holds_alternative<std::vector<uint8_t>>(bound)) << std::get<std::string>(bound);
  if (!std::holds_alternative<std::vector<uint8_t>>(bound)) return {};
  const auto& bytes = std::get<std::vector<uint8_t>>(bound);
  const std::filesystem::path path = dir.Path() / "reader";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

inline std::vector<uint8_t> ImageOf(const manuscript::UnboundedDescription& d) {
  std::vector<uint8_t> image;
  const auto fault = manuscript::WriteUnboundedImage(d, image);
  EXPECT_FALSE(fault) << fault->message;
  return image;
}

}  // namespace quire::e2e
