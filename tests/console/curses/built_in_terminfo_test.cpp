#include "console/curses/built_in_terminfo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/curses/exit_chain.h"
#include "console/curses/terminal_checks.h"
#include "file_test_support.h"

namespace quire::console::curses {
namespace {

using quire::testing::ReadWholeFile;
using quire::testing::TempDir;

// Sets an environment variable (or unsets it) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> saved_;
};

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(BuiltInTerminfo, HoldsEveryTypeItFallsBackTo) {
  for (const char* name : {"xterm-256color", "xterm", "screen-256color", "linux", "vt100"}) {
    SCOPED_TRACE(name);
    const BuiltInEntry* entry = FindBuiltInEntry(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_GT(entry->data.size(), 12u);
    // The compiled format's magic, 0432 or (with 32-bit numbers) 01036, and
    // the entry's names, which start with its own.
    const unsigned magic = entry->data[0] | (entry->data[1] << 8);
    EXPECT_TRUE(magic == 0432 || magic == 01036) << "magic " << magic;
    const std::string names(reinterpret_cast<const char*>(entry->data.data()) + 12,
                            std::string_view(name).size() + 1);
    EXPECT_TRUE(names == std::string(name) + "|" || names == std::string(name) + ",") << names;
    EXPECT_FALSE(entry->folder.empty());
  }
  EXPECT_EQ(FindBuiltInEntry("xterm-kitty"), nullptr);
  EXPECT_EQ(FindBuiltInEntry("dumb"), nullptr);
}

// An entry under a name no database has, so that finding it proves curses
// read the private directory.
BuiltInEntry Renamed(const char* name) {
  const BuiltInEntry* vt100 = FindBuiltInEntry("vt100");
  return {name, "q", vt100->data};
}

TEST(BuiltInTerminfo, CursesReadsTheEntryOnlyWhileItIsInstalled) {
  TempDir dir;
  for (const std::optional<std::string>& terminfo :
       {std::optional<std::string>(), std::optional<std::string>("/nowhere/terminfo")}) {
    SCOPED_TRACE(terminfo ? "TERMINFO set" : "TERMINFO unset");
    ScopedEnv tmpdir("TMPDIR", dir.path());
    ScopedEnv previous("TERMINFO", terminfo);
    ExitChain chain;
    PrivateTerminfo own(chain);
    const BuiltInEntry entry = Renamed("quire-test-vt100");
    ASSERT_FALSE(InTerminfoDatabase("quire-test-vt100"));
    std::string error;
    ASSERT_TRUE(own.Install(entry, error)) << error;
    EXPECT_EQ(std::filesystem::path(own.Directory()).parent_path(), dir.path());
    EXPECT_EQ(Env("TERMINFO"), own.Directory());
    const std::string file = own.Directory() + "/q/quire-test-vt100";
    EXPECT_EQ(ReadWholeFile(file), std::string(entry.data.begin(), entry.data.end()));
    EXPECT_TRUE(InTerminfoDatabase("quire-test-vt100"));

    own.Remove();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    EXPECT_EQ(Env("TERMINFO"), terminfo);
    EXPECT_FALSE(InTerminfoDatabase("quire-test-vt100"));
  }
}

TEST(BuiltInTerminfo, AnUnusableTmpdirGivesWayToTmp) {
  ScopedEnv tmpdir("TMPDIR", "/nonexistent-quire-test");
  ExitChain chain;
  PrivateTerminfo own(chain);
  std::string error;
  ASSERT_TRUE(own.Install(Renamed("quire-test-vt100"), error)) << error;
  EXPECT_EQ(own.Directory().rfind("/tmp/quire-terminfo-", 0), 0u) << own.Directory();
}

TEST(BuiltInTerminfo, EveryEndOfTheProgramRemovesIt) {
  // The destructor, the exit chain (std::exit, std::terminate), and a crash
  // before the owner got to it.
  enum class End { kScope, kChain, kCrash };
  for (const End end : {End::kScope, End::kChain, End::kCrash}) {
    SCOPED_TRACE(static_cast<int>(end));
    TempDir dir;
    ScopedEnv tmpdir("TMPDIR", dir.path());
    const pid_t pid = fork();
    if (pid == 0) {
      rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      ExitChain chain;
      {
        PrivateTerminfo own(chain);
        std::string error;
        if (!own.Install(Renamed("quire-test-vt100"), error)) _exit(3);
        if (end == End::kCrash) raise(SIGSEGV);
        if (end == End::kChain) {
          chain.RunAll();
          _exit(dir.Entries().empty() ? 0 : 4);
        }
      }
      _exit(dir.Entries().empty() ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (end == End::kCrash) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quire::console::curses
