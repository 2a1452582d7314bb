#include "bind/bind_tool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <variant>

#include "base/executable_search.h"
#include "base/held_signals.h"
#include "base/replacing_file.h"
#include "bind/bind_options.h"
#include "bind/elf_section.h"
#include "bind/input_format.h"
#include "bind/messages.h"
#include "bind/packer.h"
#include "bind/source_format.h"
#include "bind/transliteration.h"
#include "manuscript/image_locator.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"

namespace quire::bind {

namespace m = quire::manuscript;

std::optional<Image> CompileSource(std::string_view source, std::string_view file,
                                   std::vector<Diagnostic>& diagnostics) {
  ParseResult parsed = ParseSource(source, file);
  diagnostics.insert(diagnostics.end(), parsed.diagnostics.begin(), parsed.diagnostics.end());
  if (!parsed.content) return std::nullopt;
  return BuildImage(*parsed.content, file, diagnostics);
}

namespace {

std::variant<FileRange, std::string> ManuscriptSection(std::span<const uint8_t> reader) {
  auto found = FindElfSection(reader, m::kEmbeddedSectionName);
  auto* range = std::get_if<FileRange>(&found);
  if (range == nullptr) return found;
  if (range->size != m::kImageSize) {
    return "the " + std::string(m::kEmbeddedSectionName) + " section is " +
           std::to_string(range->size) + " bytes, not " + std::to_string(m::kImageSize) +
           ": this reader was built for another layout";
  }
  // A section header that points elsewhere would have the image written
  // where the program never sees it, or over the file's own headers.
  if (auto problem = UnloadedRangeProblem(reader, *range)) {
    return "the " + std::string(m::kEmbeddedSectionName) +
           " section cannot carry the image: " + *problem +
           "; this is no reader quire-bind can bind";
  }
  return found;
}

std::string SystemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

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

bool PutImageIntoReader(std::vector<uint8_t>& reader, std::span<const uint8_t> image,
                        std::string& error) {
  auto found = ManuscriptSection(reader);
  if (auto* message = std::get_if<std::string>(&found)) {
    error = *message;
    return false;
  }
  if (image.size() != m::kImageSize) {
    error = "the image is " + std::to_string(image.size()) + " bytes, not " +
            std::to_string(m::kImageSize);
    return false;
  }
  std::copy(image.begin(), image.end(),
            reader.begin() + static_cast<std::ptrdiff_t>(std::get<FileRange>(found).offset));
  return true;
}

bool DropUnboundedImage(std::vector<uint8_t>& reader, std::string& error) {
  if (!std::holds_alternative<FileRange>(FindUnboundedImage(reader))) return true;
  auto found = FindElfSection(reader, m::kLocatorSectionName);
  if (auto* message = std::get_if<std::string>(&found)) {
    error = *message;
    return false;
  }
  const std::size_t at =
      std::get<FileRange>(found).offset + offsetof(m::UnboundedImageLocator, image_size);
  std::fill_n(reader.begin() + static_cast<std::ptrdiff_t>(at), sizeof(uint64_t), 0);
  return true;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error,
                                                  std::size_t limit) {
  const bool from_stdin = path == "-";
  const int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError("cannot open");
    return std::nullopt;
  }
  const std::string too_big =
      "is larger than " + std::to_string(limit >> 20) + " MiB, the most quire-bind reads" +
      (limit == kMaxTextSize ? " of a text to bind: split it into smaller ones"
                             : ": no manuscript source, image or reader is that big");
  std::optional<std::vector<uint8_t>> bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > limit) {
    error = too_big;
  } else {
    bytes.emplace();
    // Reading into room made as it fills would leave up to twice the file.
    if (S_ISREG(st.st_mode)) bytes->reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = SystemError("cannot read");
        bytes.reset();
        break;
      }
      if (got == 0) break;
      if (bytes->size() + static_cast<std::size_t>(got) > limit) {
        error = too_big;
        bytes.reset();
        break;
      }
      bytes->insert(bytes->end(), buffer, buffer + got);
    }
  }
  if (!from_stdin) close(fd);
  return bytes;
}

FileBytes::~FileBytes() {
  if (map_ != nullptr) munmap(map_, size_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      read_(std::move(other.read_)) {}

std::optional<FileBytes> FileBytes::Open(const std::string& path, std::string& error) {
  FileBytes f;
  if (path != "-") {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = SystemError("cannot open");
      return std::nullopt;
    }
    struct stat st {};
    const bool mappable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (mappable) {
      void* map =
          mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      close(fd);
      if (map == MAP_FAILED) {
        error = SystemError("cannot be mapped");
        return std::nullopt;
      }
      f.map_ = map;
      f.size_ = static_cast<std::size_t>(st.st_size);
      return f;
    }
    close(fd);
  }
  auto bytes = ReadWholeFile(path, error);
  if (!bytes) return std::nullopt;
  f.read_ = std::move(*bytes);
  return f;
}

std::span<const uint8_t> FileBytes::bytes() const {
  if (map_ != nullptr) return {static_cast<const uint8_t*>(map_), size_};
  return read_;
}

std::string ProgramDirectory(const std::string& self_link) {
  std::string path(4096, '\0');
  const ssize_t n = readlink(self_link.c_str(), path.data(), path.size() - 1);
  if (n <= 0) return "";
  path.resize(static_cast<std::size_t>(n));
  // A link to no directory at all ("quire-bind") has an empty parent: the
  // place is unknown, not the working directory.
  return std::filesystem::path(path).parent_path().string();
}

std::string_view HelpText() {
  return "Usage:\n"
         "  quire-bind FILE -o READER [--viewer QUIRE] [--format FORMAT] [--label TEXT]\n"
         "             [--margin N] [--strict] [--store STORE] [-v]\n"
         "      Reads FILE, a manuscript source, a Markdown document or a plain text,\n"
         "      and writes READER: a copy of the reader program QUIRE carrying it.\n"
         "      QUIRE defaults to the quire beside quire-bind, then the installed one,\n"
         "      then quire on PATH.\n"
         "  quire-bind --image IMAGE -o READER [--viewer QUIRE]\n"
         "      Binds a raw image (the 36946-byte header followed by the 64512-byte text\n"
         "      area, or an unbounded image) as it stands, after checking that a reader\n"
         "      can show it.\n"
         "  quire-bind --extract READER -o IMAGE\n"
         "      Writes the raw image carried by READER (its unbounded one, if it has one).\n"
         "  quire-bind --extract READER --source -o SOURCE\n"
         "      Writes a source that binds back to the manuscript carried by READER.\n"
         "  quire-bind --help | --version\n"
         "      Shows this text, or the version.\n"
         "\n"
         "Options:\n"
         "  -o FILE          the file to write; it is replaced only when all went well,\n"
         "                   and only a regular file is: a device, a FIFO, a socket or a\n"
         "                   directory is refused, and so is a FILE that is one of the\n"
         "                   files read. A link is followed to its file. -o - writes to\n"
         "                   standard output (a READER only when that is no terminal)\n"
         "  --viewer QUIRE   the reader program to copy (with FILE or --image)\n"
         "  --format FORMAT  how FILE is written: source, markdown or text. Without it,\n"
         "                   a name ending in .md or .markdown is Markdown, one ending\n"
         "                   in .qm a source; otherwise FILE is a source when its first\n"
         "                   line that is not blank is a directive (@label ...), and\n"
         "                   plain text when it is not; standard input that plainly is\n"
         "                   Markdown (a heading, a code fence, a link) is Markdown\n"
         "  --label TEXT     the label at the left of the top bar (instead of the\n"
         "                   source's @label, the first Markdown heading, the file name)\n"
         "  --margin N       blank columns left of the text, 0..80, for Markdown\n"
         "                   (default 2) and plain text (default 0); a source sets its\n"
         "                   own with @margin\n"
         "  --strict         refuse a character that the reader would show replaced\n"
         "                   (by the nearest it has, ? or the stand-in for a tilde)\n"
         "  --store STORE    classic (code page 437, within the classic limits) or\n"
         "                   unbounded (UTF-8 as written, no limits). Without it, classic\n"
         "                   when the text fits it and needs no stand-in character\n"
         "  -v, --verbose    say which format FILE is read as and why, which store and\n"
         "                   why, and what was bound\n"
         "  --image IMAGE    bind a raw image instead of a FILE\n"
         "  --extract FILE   read the manuscript out of a reader instead of binding\n"
         "  --source         with --extract: write a source, not an image\n"
         "  -h, --help       show this text\n"
         "  --version        show the version\n"
         "\n"
         "A value follows its option as the next argument or joined to it (--margin=3,\n"
         "-oREADER); a long option may be shortened while it names only one (--verb).\n"
         "Options and FILE come in any order; after --, the next argument is FILE\n"
         "whatever it looks like. A lone - as FILE, IMAGE, QUIRE or the --extract FILE\n"
         "reads standard input.\n"
         "Messages about a text are FILE:LINE:COLUMN: warning: message; one that stops\n"
         "the run says error: instead (quire-bind: error: when it concerns no file). The\n"
         "warnings come first, then the errors, at most 20 of each with how many more\n"
         "there were. A run that fails (exit status 1) ends with the line quire-bind: no\n"
         "reader written (no image, or no source, written with --extract); a wrong\n"
         "command line has exit status 2 and says where to read how to write it.\n"
         "The formats are described in docs/manuscript-format.md.\n";
}

namespace {

// Standard input and output as messages name them.
std::string Shown(const std::string& path, std::string_view stdio) {
  return path == "-" ? std::string(stdio) : path;
}
std::string InputName(const std::string& path) { return Shown(path, "<stdin>"); }
std::string OutputName(const std::string& path) { return Shown(path, "<stdout>"); }

// A fatal message about a file as a whole, and one about the run.
std::string JoinMessage(const std::string& file, const std::string& message) {
  return Format(Diagnostic{file, 0, 0, message}) + "\n";
}
std::string ToolError(const std::string& message) { return "quire-bind: error: " + message + "\n"; }

// A file read, and what it is to the user.
struct Input {
  std::string_view role;
  std::string path;
};

// Which file an input is; standard input by its descriptor.
std::optional<base::FileId> InputId(const std::string& path) {
  struct stat st {};
  if (path == "-") {
    return fstat(STDIN_FILENO, &st) == 0 ? std::optional(base::FileId::Of(st)) : std::nullopt;
  }
  return base::FileIdOf(base::SystemFileOps(), path);
}

// Which file the output is. Standard output counts only as a regular file
// (`>> source`): a terminal or a pipe is no file that was read.
std::optional<base::FileId> OutputId(const std::string& path) {
  struct stat st {};
  if (path == "-") {
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)
               ? std::optional(base::FileId::Of(st))
               : std::nullopt;
  }
  return base::FileIdOf(base::SystemFileOps(), path);
}

// The input that the output would overwrite, if any.
const Input* SameFileAsOutput(const std::string& output, const std::vector<Input>& inputs) {
  const std::optional<base::FileId> out = OutputId(output);
  if (!out) return nullptr;
  for (const Input& input : inputs) {
    if (InputId(input.path) == out) return &input;
  }
  return nullptr;
}

// What -v tells of a manuscript that was bound.
std::string Summary(const ManuscriptContent& c) {
  std::size_t bytes = 0;
  for (const std::string& line : c.lines) bytes += PackLine(line, c.packed).size() + 1;
  const auto count = [](std::size_t n, std::string_view what) {
    return Grouped(static_cast<long long>(n)) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  return "quire-bind: " + count(c.lines.size(), "line") + " in " +
         count(c.section_starts.size(), "section") + " (" +
         Grouped(static_cast<long long>(c.titles.size())) + " titled); the text takes " +
         Grouped(static_cast<long long>(bytes)) + " of the " +
         Grouped(static_cast<long long>(m::kTextSize)) + " bytes a reader holds\n";
}

}  // namespace

std::optional<std::string> FindDefaultViewer(const ViewerPlaces& places,
                                             std::vector<std::string>& looked) {
  std::vector<std::string> dirs = {places.self_dir, places.installed_dir};
  // No PATH at all adds no directory; an empty entry in one is the working
  // directory, as for a shell.
  if (!places.path.empty()) {
    const std::vector<std::string> path_dirs = base::SearchPathDirectories(places.path);
    dirs.insert(dirs.end(), path_dirs.begin(), path_dirs.end());
  }
  return base::FindExecutable("quire", dirs, &looked);
}

namespace {

// A wrong command line: exit status 2.
constexpr int kUsage = 2;

int Usage(const std::string& message, std::string& err) {
  err += ToolError(message) + "Try 'quire-bind --help'.\n";
  return kUsage;
}

// An option that cannot be read, as the reader names its own.
int OptionError(const std::string& message, std::string& err) {
  err += "quire-bind: " + message + "; see quire-bind --help\n";
  return kUsage;
}

// The line that ends a failed run: what was not made.
std::string NothingWritten(const Options& o) {
  const char* what = o.extract.empty() ? "reader" : o.want_source ? "source" : "image";
  return "quire-bind: no " + std::string(what) + " written\n";
}

// Whether the file at `path` holds exactly `parts`, one after the other.
// It is read a piece at a time, not mapped: a reader of a hundred megabytes
// is not held in memory a second time to be checked.
bool ReadsBackAs(const std::string& path, const std::vector<std::span<const uint8_t>>& parts,
                 std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error = "cannot be read back: " + SystemError("cannot open"), false;
  std::vector<uint8_t> buffer(1 << 20);
  std::size_t part = 0, at = 0;  // what is to be compared next
  bool same = true, failed = false;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      error = "cannot be read back: " + SystemError("cannot read");
      break;
    }
    if (got == 0) break;
    for (std::size_t k = 0; same && k < static_cast<std::size_t>(got);) {
      while (part < parts.size() && at == parts[part].size()) ++part, at = 0;
      if (part == parts.size()) {
        same = false;  // longer than written
        break;
      }
      const std::size_t n = std::min(parts[part].size() - at, static_cast<std::size_t>(got) - k);
      same = std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(k),
                        buffer.begin() + static_cast<std::ptrdiff_t>(k + n),
                        parts[part].begin() + static_cast<std::ptrdiff_t>(at));
      k += n, at += n;
    }
    if (!same) break;
  }
  close(fd);
  if (failed) return false;
  while (part < parts.size() && at == parts[part].size()) ++part, at = 0;
  if (same && part == parts.size()) return true;
  error = "was written, but does not read back as written";
  return false;
}

// Where the output goes: a file replaced once all of it is there, or
// standard output (the bytes are appended to `out`).
class Output {
 public:
  Output(const std::string& path, bool program)
      : path_(path),
        file_(base::SystemFileOps(), {base::SpecialFiles::kRefuse,
                                      program ? base::FileKind::kProgram : base::FileKind::kText}) {
  }
  bool ToStdout() const { return path_ == "-"; }
  // Whether the file can be written, before any work is done for it; no
  // file is made yet.
  bool Check(std::string& err) {
    if (ToStdout() || file_.Check(path_)) return true;
    err += JoinMessage(path_, file_.error());
    return false;
  }
  // The whole of the output, its `parts` one after the other, in one step
  // that a signal cannot cut short: the temporary exists only within it,
  // and the file is replaced whole or not at all. What was written is read
  // back before it counts as done.
  int Write(const std::vector<std::span<const uint8_t>>& parts, std::string& out,
            std::string& err) {
    if (ToStdout()) {
      for (const std::span<const uint8_t> part : parts) out.append(part.begin(), part.end());
      return 0;
    }
    {
      const base::HeldSignals held;
      if (!file_.Create(path_)) return err += JoinMessage(path_, file_.error()), 1;
      for (const std::span<const uint8_t> part : parts) file_.Put(part);
      if (!file_.Commit()) return err += JoinMessage(path_, file_.error()), 1;
    }
    std::string error;
    if (!ReadsBackAs(path_, parts, error)) return err += JoinMessage(path_, error), 1;
    return 0;
  }

 private:
  std::string path_;
  base::ReplacingFile file_;
};

// The unbounded image a reader carries, written out once it is checked.
int ExtractUnbounded(const Options& o, std::span<const uint8_t> image, Output& output,
                     std::string& out, std::string& err) {
  const std::string name = InputName(o.extract);
  if (auto problem = m::ValidateUnboundedImage(image)) return err += JoinMessage(name, *problem), 1;
  if (!o.want_source) return output.Write({image}, out, err);
  std::string error;
  const auto opened = m::UnboundedManuscript::Open(image, error);
  std::optional<std::string> source;
  if (opened) source = WriteUnboundedSource(*opened, error);
  if (!source) return err += JoinMessage(name, error), 1;
  return output.Write({{reinterpret_cast<const uint8_t*>(source->data()), source->size()}}, out,
                      err);
}

// The image or source carried by a reader, written out.
int Extract(const Options& o, Output& output, std::string& out, std::string& err) {
  std::string error;
  const std::string name = InputName(o.extract);
  auto reader = FileBytes::Open(o.extract, error);
  if (!reader) return err += JoinMessage(name, error), 1;
  const std::span<const uint8_t> file = reader->bytes();
  const auto unbounded = FindUnboundedImage(file);
  if (const auto* range = std::get_if<FileRange>(&unbounded)) {
    return ExtractUnbounded(o, file.subspan(range->offset, range->size), output, out, err);
  }
  auto image = ImageOfReader(file, error);
  if (!image) return err += JoinMessage(name, error), 1;
  if (auto problem = ValidateImage(*image)) return err += JoinMessage(name, *problem), 1;
  std::vector<uint8_t> bytes = std::move(*image);
  if (o.want_source) {
    Image copy = bytes;
    auto source = WriteSource(ReadContent(ManuscriptOver(copy)), error);
    if (!source) return err += JoinMessage(name, error), 1;
    bytes.assign(source->begin(), source->end());
  }
  return output.Write({bytes}, out, err);
}

// An image to bind, of either kind. One that quire-bind made of a text is
// written in two parts: the front of the image, then the lines of
// `description` as they are held, with no copy of them.
struct BoundImage {
  std::vector<uint8_t> bytes;  // the image, or its front
  bool unbounded = false;
  std::optional<m::UnboundedDescription> description;

  std::vector<std::span<const uint8_t>> Parts() const {
    if (!description) return {bytes};
    const std::string_view text = description->lines.Bytes();
    return {bytes, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}};
  }
  std::size_t size() const {
    return bytes.size() + (description ? description->lines.Bytes().size() : 0);
  }
};

// The front of the unbounded image of a description, or the error that
// keeps it from one.
std::optional<std::vector<uint8_t>> WriteUnbounded(const m::UnboundedDescription& d,
                                                   const std::string& name, std::string& err) {
  std::vector<uint8_t> front;
  if (auto fault = m::WriteUnboundedImageFront(d, front)) {
    err += Report({Diagnostic{name, static_cast<int>(fault->line), 0, fault->message, false}});
    return std::nullopt;
  }
  return front;
}

// What -v tells of an unbounded manuscript that was bound.
std::string UnboundedSummary(const m::UnboundedDescription& d, std::size_t image_size) {
  return "quire-bind: " + Grouped(static_cast<long long>(d.lines.size())) +
         (d.lines.size() == 1 ? " line in " : " lines in ") +
         Grouped(static_cast<long long>(d.Sections.size())) +
         (d.Sections.size() == 1 ? " section" : " sections") + "; the unbounded image takes " +
         Grouped(static_cast<long long>(image_size)) + " bytes\n";
}

// The image of the FILE to bind, its messages reported; nothing when it
// has errors (`status` then says which kind).
std::optional<BoundImage> ImageOfSource(const Options& o, int& status, std::string& err) {
  std::string error;
  status = 1;
  const std::string name = InputName(o.source);
  auto bytes = ReadWholeFile(o.source, error, kMaxTextSize);
  if (!bytes) return err += JoinMessage(name, error), std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  FormatChoice choice = ChooseFormat(o.source == "-" ? "" : o.source, text);
  if (o.format) choice = {*o.format, "--format names it"};
  if (o.verbose) {
    err += "quire-bind: " + name + " is read as " + std::string(Described(choice.format)) + ": " +
           choice.reason + "\n";
  }
  if (o.margin && choice.format == InputFormat::kSource) {
    status = Usage("--margin goes with Markdown and plain text; " + name +
                       " is read as a manuscript source, which sets its margin with @margin",
                   err);
    return std::nullopt;
  }
  Transliterator transliterator;
  ReadResult reading = ReadManuscript(
      text, name, {choice.format, o.label, o.margin, o.strict, o.store.value_or(StoreKind::kAuto)},
      transliterator);
  bytes.reset();  // read: what is bound is all in `reading` now
  if (o.verbose) {
    for (const std::string& note : reading.notes) err += "quire-bind: " + name + ": " + note + "\n";
    err += "quire-bind: " + name + " is stored " +
           (reading.chosen == StoreKind::kUnbounded ? "unbounded: " : "classic: ") +
           reading.store_reason + "\n";
  }
  std::vector<Diagnostic> diagnostics = std::move(reading.diagnostics);
  if (reading.unbounded) {
    err += Report(diagnostics);
    auto front = WriteUnbounded(*reading.unbounded, name, err);
    if (!front) return std::nullopt;
    BoundImage image{std::move(*front), true, std::move(reading.unbounded)};
    if (o.verbose) err += UnboundedSummary(*image.description, image.size());
    status = 0;
    return image;
  }
  std::optional<Image> image;
  if (reading.content) image = BuildImage(*reading.content, name, diagnostics);
  err += Report(diagnostics);
  if (!image) {
    if (reading.plain_text_would_do) {
      err += "quire-bind: " + name + " was read as a manuscript source (" + choice.reason +
             "); to show it as written, with no markup or directives, bind it with --format text\n";
    }
    return std::nullopt;
  }
  if (o.verbose) err += Summary(*reading.content);
  status = 0;
  return BoundImage{std::move(*image), false, std::nullopt};
}

// A copy of the reader program `viewer` carrying the FILE or --image.
int Bind(const Options& o, const std::string& viewer, Output& output, std::string& out,
         std::string& err) {
  std::string error;
  std::optional<BoundImage> image;
  if (!o.source.empty()) {
    int status = 0;
    image = ImageOfSource(o, status, err);
    if (!image) return status;
  } else {
    const std::string name = InputName(o.image);
    auto bytes = ReadWholeFile(o.image, error);
    if (!bytes) return err += JoinMessage(name, error), 1;
    const bool unbounded = m::IsUnboundedImage(*bytes);
    auto problem = unbounded ? m::ValidateUnboundedImage(*bytes) : ValidateImage(*bytes);
    if (problem) return err += JoinMessage(name, *problem), 1;
    image = BoundImage{std::move(*bytes), unbounded, std::nullopt};
  }
  const std::string viewer_name = InputName(viewer);
  auto reader = FileBytes::Open(viewer, error);
  if (!reader) return err += JoinMessage(viewer_name, error), 1;
  if (image->unbounded) {
    // The reader's classic image stays as it is; the unbounded one follows
    // the head, written from where it lies.
    auto head = ReaderHeadForUnboundedImage(reader->bytes(), image->size());
    if (auto* message = std::get_if<std::string>(&head)) {
      return err += JoinMessage(viewer_name, *message), 1;
    }
    std::vector<std::span<const uint8_t>> parts = image->Parts();
    parts.insert(parts.begin(), std::get<std::vector<uint8_t>>(head));
    return output.Write(parts, out, err);
  }
  std::vector<uint8_t> bound(reader->bytes().begin(), reader->bytes().end());
  if (!PutImageIntoReader(bound, image->bytes, error) || !DropUnboundedImage(bound, error)) {
    return err += JoinMessage(viewer_name, error), 1;
  }
  return output.Write({bound}, out, err);
}

// The run once the options are known to fit together.
int Run(const Options& o, const ViewerPlaces& places, std::string& out, std::string& err) {
  const bool binding = o.extract.empty();
  std::string viewer = o.viewer;
  if (binding && viewer.empty()) {
    std::vector<std::string> looked;
    std::optional<std::string> found = FindDefaultViewer(places, looked);
    if (!found) {
      std::string message = "no reader program quire found; looked for";
      for (const std::string& file : looked) message += "\n  " + file;
      err += ToolError(message + "\nName one with --viewer QUIRE.");
      return 1;
    }
    viewer = *found;
  }

  // Writing over a file that is still to be read would leave neither.
  std::vector<Input> read;
  if (!o.source.empty()) read.push_back({"source", o.source});
  if (!o.image.empty()) read.push_back({"image", o.image});
  if (!o.extract.empty()) read.push_back({"reader", o.extract});
  if (!viewer.empty()) read.push_back({"reader program", viewer});
  if (const Input* same = SameFileAsOutput(o.output, read)) {
    err += ToolError(OutputName(o.output) + " is the same file as the " + std::string(same->role) +
                     " " + InputName(same->path) +
                     "; writing it would destroy what is read. Name another -o FILE.");
    return 1;
  }

  // The output is checked before anything is read, so that a refused name
  // costs no work; it is made only once it is ready.
  Output output(o.output, binding);
  if (output.ToStdout() && binding && isatty(STDOUT_FILENO)) {
    err += ToolError(
        "standard output is a terminal: a reader program is not written there. "
        "Redirect it, or name a file with -o FILE.");
    return 1;
  }
  if (!output.Check(err)) return 1;
  return binding ? Bind(o, viewer, output, out, err) : Extract(o, output, out, err);
}

}  // namespace

int RunBindTool(const std::vector<std::string>& args, const ViewerPlaces& places, std::string& out,
                std::string& err) {
  auto parsed = ParseOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) return OptionError(*message, err);
  const Options& o = std::get<Options>(parsed);
  if (o.help) {
    out += HelpText();
    return 0;
  }
  if (o.version) {
    out += "quire-bind " QUIRE_VERSION "\n";
    return 0;
  }
  if (auto message = MismatchedOptions(o)) return Usage(*message, err);
  const int status = Run(o, places, out, err);
  if (status == 1) err += NothingWritten(o);
  return status;
}

std::string NothingWrittenBy(const std::vector<std::string>& args) {
  auto parsed = ParseOptions(args);
  const Options* o = std::get_if<Options>(&parsed);
  return o != nullptr ? NothingWritten(*o) : "";
}

}  // namespace quire::bind
