#pragma once
// The keys of a print as a user types them, and where a print waits: for
// the spooler to take more, for it to end, or at the pause question.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

#include "pty_terminal.h"
#include "test_spooler.h"

namespace quire::e2e {

using quire::testing::TestSpooler;

inline constexpr std::string_view kScopeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

inline constexpr std::string_view kPrintBanner = "  PRINTING (press Esc to cancel)  ";

// Prints the whole manuscript on Epson at page length 13 (one text line a
// page: the long manuscript is then far more than a pipe holds) and returns
// the spooler's pid once it runs and the banner is up.
std::optional<pid_t> StartPrint(PtyTerminal& t, const TestSpooler& spooler, bool pause = false);

enum class PrintWait { kWrite, kSpoolerEnd, kPauseQuestion };

// Waits until the reader must be waiting where `wait` says: the spooler's
// pipe full, the spooler done reading (the stream closed), or the question
// on the screen; the banner (or the question) up at the same time.
::testing::AssertionResult ReaderWaits(PtyTerminal& t, const TestSpooler& spooler, PrintWait wait);

}  // namespace quire::e2e
