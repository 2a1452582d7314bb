/*
 * Walks a manuscript line by line, gathering text in `piece`, which goes to the sink when it
 * reaches kPlainTextPiece and once more at the end for the rest. The classic store's bytes are
 * converted here, while the unbounded store's lines go through AppendUnboundedFileLine.
 * DescriptorSink makes a sink that writes to a descriptor.
 */
#include "output/plain_text.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/cp437.h"
#include "console/terminal.h"
#include "manuscript/line_decoder.h"
#include "output/send_to_file.h"

namespace quire::output {
namespace {

// The margin as the text pane lays it out: never wider than the screen.
std::size_t MarginWidth(const manuscript::Manuscript& m) {
  return std::min<std::size_t>(m.LeftMargin(), console::kColumns);
}

// Adds to `out` without clearing it, so that many lines gather in one piece; `line` is scratch
// space the caller keeps between calls.
void AppendLine(const manuscript::Manuscript& m, int n, std::string& line, std::string& out) {
  out.append(MarginWidth(m), ' ');
  manuscript::PlainLine(m, n, false, line);
  for (const char c : line) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == manuscript::kSectionMark) continue;
    // Below 32 and at 127 the PC shows glyphs, and a pager must see them
    // too, never a control character.
    base::AppendUtf8(out, base::Cp437ToUnicode(byte));
  }
}

}  // namespace

std::string PlainTextLine(const manuscript::Manuscript& m, int n) {
  std::string line, out;
  AppendLine(m, n, line, out);
  return out;
}

bool WritePlainText(const manuscript::Manuscript& m, const TextSink& sink) {
  std::string line, piece;
  for (int n = 1; n <= m.LineCount(); ++n) {
    AppendLine(m, n, line, piece);
    piece += '\n';
    // Tested only after a whole line, so a piece may run past the limit by part of a line, but no
    // line is split between two sink calls.
    if (piece.size() >= kPlainTextPiece) {
      if (!sink(piece)) return false;
      piece.clear();
    }
  }
  return piece.empty() || sink(piece);
}

PlainTextEnd WritePlainText(const manuscript::UnboundedManuscript& m, const TextSink& sink,
                            std::string& fault) {
  const std::string margin(m.LeftMargin(), ' ');
  std::string line, piece;
  for (uint64_t n = 1; n <= m.LineCount(); ++n) {
    if (!manuscript::PlainLine(m, n, false, line)) {
      fault = m.LineFault(n);
      // The sink's answer is not needed: the damage is the result even if it refuses.
      if (!piece.empty()) sink(piece);
      return PlainTextEnd::kDamaged;
    }
    AppendUnboundedFileLine(margin, line, TextEncoding::kUtf8, piece);
    if (piece.size() >= kPlainTextPiece) {
      if (!sink(piece)) return PlainTextEnd::kRefused;
      piece.clear();
    }
  }
  return piece.empty() || sink(piece) ? PlainTextEnd::kWritten : PlainTextEnd::kRefused;
}

// The sink keeps a reference to `error`, so that variable must outlive it; it is set only on
// failure. The descriptor stays open.
TextSink DescriptorSink(int fd, int& error) {
  return [fd, &error](std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == 0) {
        error = EIO;  // no descriptor takes nothing for ever; do not spin on it
        return false;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The result of poll is not looked at, because the next write shows whether there is room
        // or an error.
        pollfd p = {fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
      } else if (errno != EINTR) {
        error = errno;
        return false;
      }
    }
    return true;
  };
}

}  // namespace quire::output
