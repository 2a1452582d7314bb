// The reader ignores SIGPIPE and SIGXFSZ for its whole run (its exit chain
// does, console/curses/exit_chain.h), and the output layer counts on it: a
// spooler that stops reading, or a file-size limit, is a failed write. These
// tests run the output layer without the chain, so they ignore both too.

#include <gtest/gtest.h>
#include <signal.h>

namespace quire::testing {
namespace {

class IgnoreAsTheReaderDoes : public ::testing::Environment {
 public:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
  }
};

[[maybe_unused]] const ::testing::Environment* const kIgnored =
    ::testing::AddGlobalTestEnvironment(new IgnoreAsTheReaderDoes);

}  // namespace
}  // namespace quire::testing
