#include "output/send_to_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "base/cp437.h"
#include "manuscript/line_decoder.h"
#include "output/cp437_stand_ins.h"
#include "output/keyboard_watch.h"
#include "output/message_fit.h"

namespace quire::output {
namespace {

// An unbounded text of any length is written a piece at a time: Esc is
// looked for between pieces, not between lines, which may be millions.
constexpr std::size_t kUnboundedPiece = 64 * 1024;

void AppendChar(uint8_t byte, TextEncoding encoding, std::string& out) {
  // Below 32 and at 127 the PC shows glyphs, which is what a reader of the
  // UTF-8 file must see too; in code page 437 those codes are control
  // bytes to everything else (an escape would act on a terminal that
  // shows the file), so they are written as their stand-ins.
  if (encoding == TextEncoding::kUtf8 && !(byte >= 32 && byte < 127)) {
    base::AppendUtf8(out, base::Cp437ToUnicode(byte));
  } else if (base::IsControlByte(byte)) {
    out += base::AsciiStandIn(byte);
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

std::optional<TextEncoding> TextEncodingFromSetting(const char* value) {
  if (value == nullptr) return TextEncoding::kCp437;
  std::string folded;
  for (const char* p = value; *p != '\0'; ++p) {
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  if (folded == "utf-8" || folded == "utf8") return TextEncoding::kUtf8;
  if (folded.empty() || folded == "cp437" || folded == "ibm437" || folded == "437")
    return TextEncoding::kCp437;
  return std::nullopt;
}

void AppendFileLine(std::string_view margin, std::string_view plain_line, TextEncoding encoding,
                    std::string& out) {
  // The cut comes before the mapping: it counts the margin and every byte
  // of the decoded line, style codes and section marks included.
  const std::size_t total =
      std::min<std::size_t>(margin.size() + plain_line.size(), manuscript::kMaxPlainLine);
  for (std::size_t i = 0; i < total; ++i) {
    const auto byte =
        static_cast<uint8_t>(i < margin.size() ? margin[i] : plain_line[i - margin.size()]);
    if (manuscript::IsStyleCode(byte)) {
      out += manuscript::IsStyleOn(byte) ? '<' : '>';
    } else if (byte != manuscript::kSectionMark) {
      AppendChar(byte, encoding, out);
    }
  }
  out += "\r\n";
}

std::string FileLine(std::string_view margin, std::string_view plain_line, TextEncoding encoding) {
  std::string out;
  AppendFileLine(margin, plain_line, encoding, out);
  return out;
}

std::string_view FileLineEnd(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? "\n" : "\r\n";
}

std::string UnboundedFileStart(TextEncoding encoding) {
  const std::string_view end = FileLineEnd(encoding);
  return std::string(end) + std::string(end);
}

void AppendUnboundedFileLine(std::string_view margin, std::string_view plain_line,
                             TextEncoding encoding, std::string& out) {
  out += margin;
  if (encoding == TextEncoding::kUtf8) {
    out += plain_line;
  } else {
    AppendAsCp437(plain_line, out);
  }
  out += FileLineEnd(encoding);
}

std::string FileErrorReason(int error_number) {
  constexpr ErrorWords kReasons[] = {
      // ENOTDIR: a part of the path is a file.
      {ENOENT, "no such directory"},
      {ENOTDIR, "no such directory"},
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {EROFS, "read-only file system"},
      {EISDIR, "is a directory"},
      {ENOSPC, "disk full"},
      {EDQUOT, "disk quota full"},
      {EFBIG, "file too large"},
      {ENAMETOOLONG, "name too long"},
      // A FIFO that nobody reads (also a socket); one whose reader left.
      {ENXIO, "nothing reads it"},
      {EPIPE, "nothing reads it any more"},
      {ELOOP, "a link that cannot be followed"},
  };
  return ErrorText(error_number, kReasons);
}

std::string CannotCreateMessage(std::string_view name, int error_number) {
  const std::string reason = name.empty() ? "no file name" : FileErrorReason(error_number);
  return FitMessage("Cannot create ", name, " (" + reason + ")");
}

std::string FileWriteErrorMessage(int error_number) {
  return FitMessage("File write error", "", " (" + FileErrorReason(error_number) + ")");
}

FileSender::FileSender(viewer::Viewer& viewer, dialogs::Prompts& prompts, OutputScope& scope,
                       TextEncoding encoding, base::FileOps& ops)
    : viewer_(viewer),
      console_(viewer.console()),
      prompts_(prompts),
      scope_(scope),
      encoding_(encoding),
      ops_(ops) {}

bool FileSender::EscPressed() {
  if (!console_.KeyPressed()) return false;
  const uint8_t key = console_.ReadKeyCode();
  return key == console::kEsc && !console_.ExtendedKey();
}

bool FileSender::WaitToWrite(int fd, int milliseconds) {
  return WaitWatchingTheKeyboard(console_, fd, console::Readiness::kWritable, milliseconds,
                                 EscRule::kPlainEscOnly);
}

void FileSender::Cancel(base::ReplacingFile& file) {
  file.Abandon();
  viewer_.DrawBars();
  viewer_.RedrawText();
}

void FileSender::Fail(base::ReplacingFile& file) {
  if (file.cancelled()) return Cancel(file);
  // The message waits for Esc; a temporary left until then would hold on to
  // the room a full disk most needs.
  const int error_number = file.error_number();
  file.Abandon();
  prompts_.ShowMessage(FileWriteErrorMessage(error_number));
  viewer_.DrawBars();
}

void FileSender::SendToFile() {
  scope_.ChooseOutputScope();
  if (prompts_.PromptExitKey() == dialogs::kCancelled) return;

  // After Esc the prompt gives back the old name, so storing it keeps
  // nothing of what was typed.
  // Over an unbounded manuscript the name is typed in UTF-8, the file
  // system's own; the classic field's code page 437 is made UTF-8 for it.
  const bool utf8 = viewer_.unbounded() != nullptr;
  state_.OutputFileName =
      utf8 ? prompts_.PromptUtf8Line("Filename to send to: ", state_.OutputFileName)
           : prompts_.PromptLine("Filename to send to: ", state_.OutputFileName);
  if (prompts_.PromptExitKey() == dialogs::kCancelled) {
    viewer_.DrawBars();
    return;
  }
  const std::string path = utf8 ? state_.OutputFileName : base::Cp437ToUtf8(state_.OutputFileName);
  // The messages are code page 437: a UTF-8 name shows with stand-ins.
  std::string name;
  if (utf8) {
    AppendAsCp437(path, name);
  } else {
    name = state_.OutputFileName;
  }

  // stat, not a trial open for reading: a file that may be written but not
  // read must not be replaced without the question either.
  if (base::NameExists(ops_, path)) {
    const uint8_t answer = prompts_.AskChoice(" File already exists, Overwrite? (Y/N) Y ",
                                              {console::kEnter, console::kEsc, 'N', 'Y'});
    prompts_.ResetOutputAttr();
    viewer_.DrawBars();
    if (answer == console::kEsc || answer == 'N') return;
  }

  // /dev/null, a printer port or a FIFO that a program reads are written
  // where they are: a user who names one means it.
  base::ReplacingFile file(
      ops_, {base::SpecialFiles::kWriteInPlace, base::FileKind::kText},
      [this](int fd, int milliseconds) { return WaitToWrite(fd, milliseconds); });
  if (!file.Create(path)) {
    prompts_.ShowMessage(CannotCreateMessage(name, file.error_number()));
    viewer_.DrawBars();
    return;
  }

  const viewer::ViewerState& vs = viewer_.state();
  viewer_.ClearBottomRow(vs.palette.PromptColour);
  console_.PutString(1, vs.view.ScreenRows, vs.palette.PromptColour,
                     " . . . sending text to " + console::Console::UpperCase(name) + " ");

  const manuscript::UnboundedManuscript* unbounded = viewer_.unbounded();
  file.Put(unbounded != nullptr ? UnboundedFileStart(encoding_) : std::string(kFileStart));
  if (file.failed()) return Fail(file);
  if (!(unbounded != nullptr ? WriteUnboundedLines(file, *unbounded) : WriteClassicLines(file)))
    return;

  if (!file.Commit()) return Fail(file);
  viewer_.DrawBars();
}

bool FileSender::WriteClassicLines(base::ReplacingFile& file) {
  const manuscript::LineRange range = scope_.range();
  std::string plain;
  std::string bytes;
  for (int n = range.FirstLine; n <= range.LastLine; ++n) {
    manuscript::PlainLine(viewer_.manuscript(), n, true, plain);
    bytes.clear();
    AppendFileLine(viewer_.state().MarginString, plain, encoding_, bytes);
    if (!PutAndGoOn(file, bytes)) return false;
  }
  return true;
}

bool FileSender::PutAndGoOn(base::ReplacingFile& file, std::string_view bytes) {
  file.Put(bytes);
  if (!file.cancelled() && EscPressed()) {
    Cancel(file);
    return false;
  }
  if (file.failed()) {
    Fail(file);
    return false;
  }
  return true;
}

bool FileSender::WriteUnboundedLines(base::ReplacingFile& file,
                                     const manuscript::UnboundedManuscript& m) {
  const OutputLines range = scope_.lines();
  std::string plain;
  std::string piece;
  for (uint64_t n = range.FirstLine; n <= range.LastLine; ++n) {
    // The file, not yet committed, is abandoned on the way out.
    if (!manuscript::PlainLine(m, n, false, plain)) throw viewer::DamagedLine{m.LineFault(n)};
    AppendUnboundedFileLine(viewer_.state().MarginString, plain, encoding_, piece);
    if (piece.size() < kUnboundedPiece && n < range.LastLine) continue;
    if (!PutAndGoOn(file, piece)) return false;
    piece.clear();
  }
  return true;
}

}  // namespace quire::output
