// Any key stream into the whole reader over one fixed manuscript: the key
// loop, and every command's questions answered by whatever keys come next.
// When the keys run out the headless terminal ends the input, and every loop
// must end through it (a loop that polls forever is a hang libFuzzer
// reports). After each key the screen must be whole: rows x 80 cells, the
// cursor on it, the view inside its bounds.
//
// Input bytes are keys as the PC keyboard gives them: a byte is a plain key,
// a 0 byte makes the next byte the scan code of an extended key.
//
// Send to file really writes: each input runs in a private directory (under
// /dev/shm when it exists, so the fsync costs nothing), emptied afterwards,
// and the plain key '/' is typed as '_' so that no name can lead out of it.
// The directory is entered only while an input runs, since libFuzzer's own
// paths are relative to where it started.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/reader.h"
#include "bind/bind_tool.h"
#include "bind/image.h"
#include "console/console.h"
#include "console/testing/headless_terminal.h"
#include "fuzz_support.h"

namespace {

using namespace quire;

constexpr std::size_t kMaxKeys = 3000;

// The fixed manuscript: sections with titles and without, headings, Info
// lines, a margin, styles, tokens, tabs, literal lines, and lines long
// enough to scroll sideways. Built once; each input reads a fresh copy.
std::string FixedSource() {
  std::string s =
      "@label Fuzzing the reader\n"
      "@colours 3\n"
      "@margin 2\n"
      "@heading THE KEY STREAM\n"
      "@heading every command\n"
      "@info First Info line\n"
      "@info Second Info line, a little longer\n"
      "@output both\n"
      "@menu-style 2\n";
  for (int section = 1; section <= 12; ++section) {
    if (section <= 9) {
      s += "@section Section number " + std::to_string(section) + "\n";
    } else {
      s += "@section\n";
    }
    for (int line = 1; line <= 30; ++line) {
      s += "Line " + std::to_string(line) + " of section " + std::to_string(section) +
           ": the **quick** brown *fox* jumps over the __lazy__ dog\tand the other dog.";
      // Near the longest a line may be: 255 characters with the margin.
      if (line % 7 == 0) s += std::string(130, 'x') + " end of a long line";
      if (line % 11 == 0) s += " caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90";
      s += "\n";
    }
  }
  return s;
}

const bind::Image& FixedImage() {
  static const bind::Image image = [] {
    std::vector<bind::Diagnostic> diagnostics;
    std::optional<bind::Image> built = bind::CompileSource(FixedSource(), "fixed", diagnostics);
    if (!built) {
      for (const bind::Diagnostic& d : diagnostics)
        std::fprintf(stderr, "%s\n", bind::Format(d).c_str());
      fuzz::Fail("the fixed manuscript does not bind");
    }
    return *built;
  }();
  return image;
}

std::filesystem::path& WorkDirectory() {
  static std::filesystem::path dir;
  return dir;
}

std::filesystem::path& StartDirectory() {
  static std::filesystem::path dir;
  return dir;
}

void EmptyWorkDirectory() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(WorkDirectory(), error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
}

void CheckView(app::Reader& reader) {
  const viewer::ViewState& v = reader.viewer().view();
  fuzz::Require(v.CurrentLine == v.TopLine + 1, "CurrentLine is not TopLine + 1");
  fuzz::Require(v.ColumnOffset <= 193, "ColumnOffset beyond 193");
  fuzz::Require(v.TopLine < v.LineCount, "TopLine beyond the last line");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
  std::string dir = std::string(base) + "/quire-key-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) fuzz::Fail("no work directory");
  WorkDirectory() = dir;
  StartDirectory() = std::filesystem::current_path();
  std::atexit([] {
    EmptyWorkDirectory();
    std::error_code error;
    std::filesystem::remove(WorkDirectory(), error);
  });
  FixedImage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::current_path(WorkDirectory());
  bind::Image image = FixedImage();
  manuscript::Manuscript m = bind::ManuscriptOver(image);
  fuzz::CheckingTerminal terminal(25, true, true);
  console::Console console(terminal);
  fuzz::MemoryPrinter printer;
  app::Reader reader(console, m, printer);

  std::size_t keys = 0;
  for (std::size_t i = 0; i < size && keys < kMaxKeys; ++i, ++keys) {
    if (data[i] == 0 && i + 1 < size) {
      terminal.Push(console::Extended(data[++i]));
    } else {
      terminal.Push(console::Plain(data[i] == '/' ? '_' : data[i]));
    }
  }

  try {
    reader.StartUp(std::nullopt);
    fuzz::CheckScreens(console, terminal);
    for (;;) {
      const uint8_t code = console.ReadKeyCode();
      const bool go_on = reader.HandleKey(console::Key{code, console.ExtendedKey()});
      fuzz::CheckScreens(console, terminal);
      CheckView(reader);
      fuzz::Require(console.PopupDepth() == 0, "a pop-up left open by a finished command");
      fuzz::Require(!printer.in_job(), "a print job left open");
      if (!go_on) break;
    }
    reader.ShutDown();
  } catch (const console::InputEnded&) {
  }
  fuzz::CheckScreens(console, terminal);
  fuzz::Require(!printer.in_job(), "a print job left open");
  EmptyWorkDirectory();
  std::filesystem::current_path(StartDirectory());
  return 0;
}
