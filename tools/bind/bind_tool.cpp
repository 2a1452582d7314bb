/*
 * Binds a manuscript into a copy of a reader program, or takes one out again, as the arguments
 * ask. RunBindTool drives both ways: it compiles a source or loads a raw image, finds a reader,
 * overwrites that reader's manuscript section in memory and writes the result, while extraction
 * runs from reader bytes to an image and, on request, on to source text. The helpers hand failure
 * texts back through an error string, and RunBindTool puts the file name in front. Output goes
 * through ReplaceFile last, so an earlier failure leaves the target untouched.
 */
#include "bind_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include "elf_section.h"
#include "manuscript/embedded.h"
#include "source_format.h"

namespace quire::bind {

namespace m = quire::manuscript;

// Diagnostics are appended even when an image results, so a caller has to print them on success
// too. Without parsed content BuildImage is not reached.
std::optional<Image> CompileSource(std::string_view source, std::string_view file,
                                   std::vector<Diagnostic>& diagnostics) {
  ParseResult parsed = ParseSource(source, file);
  diagnostics.insert(diagnostics.end(), parsed.diagnostics.begin(), parsed.diagnostics.end());
  if (!parsed.content) return std::nullopt;
  return BuildImage(*parsed.content, file, diagnostics);
}

namespace {

// Both directions go through this check. The size must equal kImageSize because PutImageIntoReader
// copies exactly that many bytes over the section, and a larger image would run into whatever
// follows it in the file.
std::variant<FileRange, std::string> ManuscriptSection(std::span<const uint8_t> reader) {
  auto found = FindElfSection(reader, m::kEmbeddedSectionName);
  if (auto* range = std::get_if<FileRange>(&found); range && range->size != m::kImageSize) {
    return "the " + std::string(m::kEmbeddedSectionName) + " section is " + std::to_string(range->size) +
           " bytes, not " + std::to_string(m::kImageSize) + ": this reader was built for another layout";
  }
  return found;
}

// Reads errno at the moment of the call, so it has to come before any close or unlink, which may
// change it.
std::string SystemError(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// The result is a copy of the section's bytes, so it stays valid after the reader's buffer is
// gone.
std::optional<Image> ImageOfReader(std::span<const uint8_t> reader, std::string& error) {
  auto found = ManuscriptSection(reader);
  if (auto* message = std::get_if<std::string>(&found)) {
    error = *message;
    return std::nullopt;
  }
  const FileRange range = std::get<FileRange>(found);
  return Image(reader.begin() + static_cast<std::ptrdiff_t>(range.offset),
               reader.begin() + static_cast<std::ptrdiff_t>(range.offset + range.size));
}

// The bytes are overwritten in place: the file keeps its length and its section table. Both checks
// come before the copy, so a failed call leaves the reader unchanged.
bool PutImageIntoReader(std::vector<uint8_t>& reader, std::span<const uint8_t> image, std::string& error) {
  auto found = ManuscriptSection(reader);
  if (auto* message = std::get_if<std::string>(&found)) {
    error = *message;
    return false;
  }
  if (image.size() != m::kImageSize) {
    error = "the image is " + std::to_string(image.size()) + " bytes, not " + std::to_string(m::kImageSize);
    return false;
  }
  std::copy(image.begin(), image.end(), reader.begin() + static_cast<std::ptrdiff_t>(std::get<FileRange>(found).offset));
  return true;
}

// Reads until end of file instead of asking for the size first, so input without a known length
// works too. A read error drops what was gathered so far.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("cannot open");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is no failure; the same read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = SystemError("cannot read");
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(fd);
  return bytes;
}

// The bytes go to a temporary file that is then renamed over the path, so other programs see the
// old file or the complete new one. Each failure path after the temporary file exists removes it
// again.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file sits beside the target because rename cannot cross file systems. For
  // "out/reader" the template is "out/.reader.XXXXXX", for "reader" it is ".reader.XXXXXX".
  std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
  // mkostemp writes the chosen name into temp itself, and the later unlink and rename rely on
  // that.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("cannot create a temporary file in " + dir);
    return false;
  }
  // The message is built first, while errno still belongs to the failed call.
  const auto give_up = [&](std::string_view what) {
    error = SystemError(what);
    close(fd);
    unlink(temp.c_str());
    return false;
  };
  std::size_t done = 0;
  // write may take fewer bytes than offered, so each round continues at done. With no bytes at all
  // the loop is skipped and an empty file results.
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return give_up("cannot write");
    done += static_cast<std::size_t>(put);
  }
  // mkostemp creates the file for its owner alone. The mode is set before the rename, so the final
  // name does not appear with the wrong permissions.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return give_up("cannot set the file mode");
  // Flushing before the rename keeps the new name from pointing at data that has not reached the
  // disk.
  if (fsync(fd) != 0) return give_up("cannot flush to disk");
  // give_up is not used from here on, since it would close the descriptor a second time.
  if (close(fd) != 0) {
    error = SystemError("cannot close");
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    error = SystemError("cannot rename into place");
    unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string_view HelpText() {
  return "Usage:\n"
         "  quire-bind SOURCE -o READER [--viewer QUIRE]\n"
         "      Reads the manuscript source SOURCE, packs it and writes READER: a copy of\n"
         "      the reader program QUIRE carrying the manuscript. QUIRE defaults to the\n"
         "      quire beside quire-bind, then the installed one, then quire on PATH.\n"
         "  quire-bind --image IMAGE -o READER [--viewer QUIRE]\n"
         "      Binds a raw image (the 36946-byte header followed by the 64512-byte text\n"
         "      area) as it stands, after checking that a reader can show it.\n"
         "  quire-bind --extract READER -o IMAGE\n"
         "      Writes the raw image carried by READER.\n"
         "  quire-bind --extract READER --source -o SOURCE\n"
         "      Writes a source that binds back to the manuscript carried by READER.\n"
         "  quire-bind --help\n"
         "      Shows this text.\n"
         "\n"
         "Options:\n"
         "  -o FILE         the file to write; it is replaced only when all went well\n"
         "  --viewer QUIRE  the reader program to copy (with SOURCE or --image)\n"
         "  --image IMAGE   bind a raw image instead of a source\n"
         "  --extract FILE  read the manuscript out of a reader instead of binding\n"
         "  --source        with --extract: write a source, not an image\n"
         "  -h, --help      show this text\n"
         "\n"
         "Errors are reported as FILE:LINE:COLUMN: message, and the exit status is then 1.\n"
         "The source format is described in docs/manuscript-format.md.\n";
}

namespace {

// An empty string means that the option was not given; the checks in RunBindTool rest on this.
struct Options {
  std::string source, image, extract, output, viewer;
  bool want_source = false, help = false;
};

std::string JoinMessage(const std::string& file, const std::string& message) { return file + ": " + message + "\n"; }

}  // namespace

// Tries the tool's own directory, then the installed one, then PATH from left to right. Each path
// tried is added to looked, which the caller prints when nothing is found.
std::optional<std::string> FindDefaultViewer(const ViewerPlaces& places,
                                             std::vector<std::string>& looked) {
  std::vector<std::string> dirs = {places.self_dir, places.installed_dir};
  // An empty PATH entry means the current directory, as for a shell.
  std::size_t start = 0;
  // The bound is <= so that an empty entry at the end still counts: "/a:" gives "/a" with start 3,
  // and then, as 3 equals the size, ".".
  while (!places.path.empty() && start <= places.path.size()) {
    const std::size_t colon = std::min(places.path.find(':', start), places.path.size());
    const std::string dir = places.path.substr(start, colon - start);
    dirs.push_back(dir.empty() ? "." : dir);
    start = colon + 1;
  }
  for (const std::string& dir : dirs) {
    // Only the first two places can be empty here, as empty PATH entries have already become ".".
    if (dir.empty()) continue;
    const std::string file = (dir.back() == '/' ? dir : dir + "/") + "quire";
    // The list of tried paths also filters duplicates, so a directory named twice is checked and
    // reported once.
    if (std::find(looked.begin(), looked.end(), file) != looked.end()) continue;
    looked.push_back(file);
    struct stat st{};
    // A directory can pass the execute check as well, hence the test for a regular file.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
      return file;
    }
  }
  return std::nullopt;
}

// Returns 0 on success, 1 when the work fails and 2 for wrong usage. Nothing is printed here: the
// texts are appended to out and err for the caller.
int RunBindTool(const std::vector<std::string>& args, const ViewerPlaces& places, std::string& out,
                std::string& err) {
  Options o;
  const auto usage = [&](const std::string& message) {
    err += "quire-bind: " + message + "\nTry 'quire-bind --help'.\n";
    return 2;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands and moves i past it, so in "-o --source" the output
    // file is named "--source".
    const auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-o") {
      if (!value(o.output)) return usage("-o needs a file name");
    } else if (a == "--viewer") {
      if (!value(o.viewer)) return usage("--viewer needs a file name");
    } else if (a == "--image") {
      if (!value(o.image)) return usage("--image needs a file name");
    } else if (a == "--extract") {
      if (!value(o.extract)) return usage("--extract needs a file name");
    } else if (a == "--source") {
      // A lone "-" is too short to count as an option and is taken as the SOURCE name.
      o.want_source = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else if (o.source.empty()) {
      o.source = a;
    } else {
      return usage("only one SOURCE may be given");
    }
  }
  // Help is answered after the whole command line is read, so an unknown option still gives status
  // 2, while missing or clashing inputs do not matter.
  if (o.help) {
    out += HelpText();
    return 0;
  }
  const int inputs = !o.source.empty() + !o.image.empty() + !o.extract.empty();
  if (inputs == 0) return usage("nothing to do: give a SOURCE, --image or --extract");
  if (inputs > 1) return usage("give only one of SOURCE, --image and --extract");
  if (o.output.empty()) return usage("-o names the file to write");
  if (o.want_source && o.extract.empty()) return usage("--source goes with --extract");
  if (!o.extract.empty() && !o.viewer.empty()) return usage("--viewer goes with SOURCE or --image, not --extract");

  std::string error;
  if (!o.extract.empty()) {
    auto reader = ReadWholeFile(o.extract, error);
    // The comma expression appends the message and then yields 1 as the exit status; the lines
    // below use the same form.
    if (!reader) return err += JoinMessage(o.extract, error), 1;
    auto image = ImageOfReader(*reader, error);
    if (!image) return err += JoinMessage(o.extract, error), 1;
    // The image is checked before it is decoded or written, so an extracted file has passed the
    // same test as one given with --image.
    if (auto problem = ValidateImage(*image)) return err += JoinMessage(o.extract, *problem), 1;
    std::vector<uint8_t> bytes = std::move(*image);
    if (o.want_source) {
      Image copy = bytes;
      auto source = WriteSource(ReadContent(ManuscriptOver(copy)), error);
      if (!source) return err += JoinMessage(o.extract, error), 1;
      bytes.assign(source->begin(), source->end());
    }
    if (!ReplaceFile(o.output, bytes, 0644, error)) return err += JoinMessage(o.output, error), 1;
    return 0;
  }

  std::optional<Image> image;
  if (!o.source.empty()) {
    auto text = ReadWholeFile(o.source, error);
    if (!text) return err += JoinMessage(o.source, error), 1;
    std::vector<Diagnostic> diagnostics;
    image = CompileSource(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), o.source,
                          diagnostics);
    // Warnings are reported here as well, and binding goes on after them as long as there is an
    // image.
    for (const Diagnostic& d : diagnostics) err += Format(d) + "\n";
    if (!image) return 1;
  } else {
    auto bytes = ReadWholeFile(o.image, error);
    if (!bytes) return err += JoinMessage(o.image, error), 1;
    if (auto problem = ValidateImage(*bytes)) return err += JoinMessage(o.image, *problem), 1;
    image = std::move(*bytes);
  }

  std::string viewer = o.viewer;
  if (viewer.empty()) {
    std::vector<std::string> looked;
    std::optional<std::string> found = FindDefaultViewer(places, looked);
    if (!found) {
      err += "quire-bind: no reader program quire found; looked for";
      for (const std::string& file : looked) err += "\n  " + file;
      err += "\nName one with --viewer QUIRE.\n";
      return 1;
    }
    viewer = *found;
  }
  auto reader = ReadWholeFile(viewer, error);
  if (!reader) return err += JoinMessage(viewer, error), 1;
  if (!PutImageIntoReader(*reader, *image, error)) return err += JoinMessage(viewer, error), 1;
  struct stat st{};
  if (stat(viewer.c_str(), &st) != 0) return err += JoinMessage(viewer, SystemError("cannot stat")), 1;
  // Keeps the viewer's permission bits, drops set-user-ID and the like, and makes sure that the
  // owner can run the result: 0644 becomes 0744.
  const unsigned mode = (st.st_mode & 0777) | S_IXUSR;
  if (!ReplaceFile(o.output, *reader, mode, error)) return err += JoinMessage(o.output, error), 1;
  return 0;
}

}  // namespace quire::bind
