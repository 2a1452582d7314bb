#pragma once
// quire-bind's work, apart from main() so that tests can run it on files and
// bytes of their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "bind/image.h"

namespace quire::bind {

// Parses and packs a source; messages (errors and warnings) are appended.
std::optional<Image> CompileSource(std::string_view source, std::string_view file,
                                   std::vector<Diagnostic>& diagnostics);

// The image inside a reader executable's .manuscript section.
std::optional<Image> ImageOfReader(std::span<const uint8_t> reader, std::string& error);

// Writes `image` into the reader executable's section, in place.
bool PutImageIntoReader(std::vector<uint8_t>& reader, std::span<const uint8_t> image,
                        std::string& error);

// Has a reader that carries an unbounded image show its classic one: the
// locator's size is set to 0, which the reader takes for no image. The
// image's bytes stay in the file, unused.
bool DropUnboundedImage(std::vector<uint8_t>& reader, std::string& error);

// The most any input is read to: a reader program is a few MiB (more when
// built with sanitizers), a source or an image far less; what goes on
// beyond that is no manuscript (/dev/zero, say).
inline constexpr std::size_t kMaxInputSize = std::size_t{32} << 20;
// The most a text to bind is read to: the unbounded store holds far more
// than a classic reader, and a text is held in memory several times over.
inline constexpr std::size_t kMaxTextSize = std::size_t{1} << 30;

// The bytes of `path`, or of standard input for "-", up to `limit`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error,
                                                  std::size_t limit = kMaxInputSize);

// The bytes of a file: mapped where it is a regular file, so that a reader
// carrying an image of any size is read without a cap and without a copy;
// read up to kMaxInputSize otherwise (standard input for "-", a device).
class FileBytes {
 public:
  static std::optional<FileBytes> Open(const std::string& path, std::string& error);
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&&) = delete;
  ~FileBytes();
  std::span<const uint8_t> bytes() const;

 private:
  FileBytes() = default;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::vector<uint8_t> read_;
};

// The directory of the running program, from the link `self_link` (the
// system's /proc/self/exe); empty when that cannot be read, so that the
// place is left out instead of guessed.
std::string ProgramDirectory(const std::string& self_link = "/proc/self/exe");

// Where the default viewer, `quire`, is looked for, in this order: beside
// quire-bind (a build tree, or an installation moved as a whole), the bin
// directory the build was configured to install into, then PATH. Empty
// places are skipped.
struct ViewerPlaces {
  std::string self_dir;
  std::string installed_dir;
  std::string path;  // the PATH variable, directories separated by ':'
};

// The first executable regular file named quire in those places; otherwise
// nothing. `looked` gets every file tried, in order.
std::optional<std::string> FindDefaultViewer(const ViewerPlaces& places,
                                             std::vector<std::string>& looked);

// The whole command line (without the program name). What is written with
// "-o -" is appended to `out`, like the help text; the messages to `err`,
// which ends with NothingWrittenBy(args) when the status is 1.
int RunBindTool(const std::vector<std::string>& args, const ViewerPlaces& places, std::string& out,
                std::string& err);

// The line that ends a run of `args` that failed: "quire-bind: no reader
// written" (or image, or source); empty for a wrong command line.
std::string NothingWrittenBy(const std::vector<std::string>& args);

std::string_view HelpText();

}  // namespace quire::bind
