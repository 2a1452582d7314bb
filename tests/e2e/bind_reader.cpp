/*
 * Makes a reader by running quire-bind as a child process. BindReader puts the text into a file in
 * the test's directory and passes the paths to BindFile, which spawns the program with its
 * standard error going to a file and waits for it. The messages then come back from that file,
 * whether or not the run succeeded.
 */
#include "bind_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "pty_terminal.h"

namespace quire::e2e {

bool BindFile(const std::string& source, const std::string& reader,
              const std::vector<std::string>& options, const std::string& said) {
  const std::string bind = BuiltProgram("quire-bind");
  std::vector<std::string> args = {bind,   source,     "-o",
                                   reader, "--viewer", BuiltProgram("quire-unbound")};
  args.insert(args.end(), options.begin(), options.end());
  // The pointers lead into the strings of args, so args must not change from here until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // Stays -1 if the spawn fails, which WIFEXITED does not take for a normal exit, so the result is
  // false.
  int status = -1;
  if (posix_spawn(&pid, bind.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string BindReader(const TempDir& dir, std::string_view source, std::string* messages,
                       std::string_view file_name) {
  const std::string source_path = (dir.Path() / file_name).string();
  const std::string reader = (dir.Path() / "reader").string();
  const std::string said = (dir.Path() / "bind-messages").string();
  // The unnamed stream closes at the end of this statement, so the text is in the file before
  // quire-bind opens it.
  std::ofstream(source_path, std::ios::binary) << source;
  const bool bound = BindFile(source_path, reader, {}, said);
  if (messages != nullptr) *messages = ReadBytes(said);
  EXPECT_TRUE(bound) << "quire-bind failed: " << ReadBytes(said);
  return reader;
}

}  // namespace quire::e2e
