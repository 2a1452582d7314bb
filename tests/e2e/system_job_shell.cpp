// A job-control shell in miniature, for the suspend tests. A program run
// straight in a pseudo-terminal leads its own session, and the system drops
// a stop sent to such an orphaned process group; under this shell it is a
// job that really stops.
//
// Runs its arguments as the foreground job in a process group of their own.
// When the job stops, takes the terminal back, writes "[job stopped]" and
// waits for a line; then gives the job the terminal again and continues it,
// as `fg` does. Ends with the job's exit status (128 + signal when killed).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

void Say(const char* text) { (void)!write(STDOUT_FILENO, text, std::strlen(text)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A shell in the background of its own job must still reach the terminal.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);

  const pid_t job = fork();
  if (job < 0) return 126;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    for (int s : {SIGTTOU, SIGTTIN, SIGTSTP}) signal(s, SIG_DFL);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  // Both sides set the group, so neither waits on the other.
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);

  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return 126;
    }
    if (WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      Say("\r\n[job stopped]\r\n");
      char c = 0;
      while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n' && c != '\r') {
      }
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
      continue;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  }
}
