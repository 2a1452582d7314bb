#pragma once
// The T command: writes a run of manuscript lines to a plain-text file the
// reader names. Each line is the decoded text behind the left margin, the
// emphasis marked with "<" and ">", CR LF at its end, after two empty lines.
// A line of an unbounded manuscript goes without style markers, in UTF-8
// with LF ends or in code page 437 (see AppendUnboundedFileLine).
//
// The file is replaced only when it is complete: an existing file under the
// name survives Esc and write failures unchanged (see base/replacing_file.h).
// A device or a FIFO under the name takes the text as it is written, and
// while it takes no more the reader waits with the keyboard watched: Esc
// cancels there too, and a signal or a closed terminal ends the wait.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/replacing_file.h"
#include "dialogs/prompts.h"
#include "output/output_scope.h"
#include "viewer/viewer.h"

namespace quire::output {

// How the characters reach the file. Code page 437 writes the manuscript's
// own bytes; UTF-8 writes the glyph each byte shows on a PC screen.
enum class TextEncoding : uint8_t { kCp437, kUtf8 };

// The value of QUIRE_TEXT_ENCODING (nullptr when unset), in any case:
// "utf-8" or "utf8" is UTF-8; unset, empty, "cp437", "ibm437" or "437" code
// page 437; anything else is not known (nothing), not guessed at.
std::optional<TextEncoding> TextEncodingFromSetting(const char* value);

// Two empty lines open every file.
inline constexpr std::string_view kFileStart = "\r\n\r\n";

// Appends the bytes one manuscript line becomes in the file: the margin and
// the line (PlainLine with the style codes kept) cut together to 255
// characters, emphasis-on codes as "<", emphasis-off codes as ">", the
// section mark dropped, every other byte as itself (or its glyph in UTF-8),
// then CR LF.
void AppendFileLine(std::string_view margin, std::string_view plain_line, TextEncoding encoding,
                    std::string& out);
std::string FileLine(std::string_view margin, std::string_view plain_line, TextEncoding encoding);

// A file of an unbounded manuscript has the same shape, but in UTF-8 its
// line ends are LF, as every UTF-8 tool expects; in code page 437 they stay
// CR LF, as the classic file has them.
std::string_view FileLineEnd(TextEncoding encoding);
// The two empty lines that open it.
std::string UnboundedFileStart(TextEncoding encoding);
// Appends the bytes one line of an unbounded manuscript becomes: the margin
// and the line (its PlainLine without style codes: no section mark, a tab
// as eight blanks), whole however long, then the line end. UTF-8 is
// written as stored; code page 437 through AppendAsCp437, a stand-in for
// each character the code page lacks.
void AppendUnboundedFileLine(std::string_view margin, std::string_view plain_line,
                             TextEncoding encoding, std::string& out);

// Why a file could not be made or written, in short words for the message:
// "no such directory", "permission denied", "disk full"; strerror's words
// for the errors without such.
std::string FileErrorReason(int error_number);

// The messages, kept to the bottom row: "Cannot create NAME (REASON)", the
// start of a long name cut, and "File write error (REASON)".
std::string CannotCreateMessage(std::string_view name, int error_number);
std::string FileWriteErrorMessage(int error_number);

struct FileSenderState {
  // The name last entered, as typed (code page 437, or UTF-8 over an
  // unbounded manuscript); the default of the next prompt.
  std::string OutputFileName;
};

class FileSender {
 public:
  // `encoding` is the QUIRE_TEXT_ENCODING setting; `ops` the file layer's
  // system calls (tests pass a faulty one).
  FileSender(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
             TextEncoding encoding = TextEncoding::kCp437,
             base::FileOps& ops = base::SystemFileOps());

  FileSenderState& state() { return state_; }
  TextEncoding encoding() const { return encoding_; }

  // The T command. Returns with the bars repainted; after Esc during the
  // writing the text pane is repainted too.
  void SendToFile();

 private:
  // Reads a waiting key, if any; true when it is a plain Esc.
  bool EscPressed();
  // How a write in place waits for the device or FIFO: false on Esc.
  bool WaitToWrite(int fd, int milliseconds);
  // The lines of the range chosen; false, with the file cancelled or failed
  // and said so, when they could not all be written.
  bool WriteClassicLines(base::ReplacingFile& file);
  bool WriteUnboundedLines(base::ReplacingFile& file, const manuscript::UnboundedManuscript& m);
  // Puts `bytes` into the file; false, the file given up, when Esc was
  // pressed or the write failed.
  bool PutAndGoOn(base::ReplacingFile& file, std::string_view bytes);
  // After Esc: nothing more is written and the screen is restored.
  void Cancel(base::ReplacingFile& file);
  void Fail(base::ReplacingFile& file);

  viewer::Viewer& viewer_;
  console::Console& console_;
  dialogs::Prompts& prompts_;
  OutputScope& scope_;
  TextEncoding encoding_;
  base::FileOps& ops_;
  FileSenderState state_;
};

}  // namespace quire::output
