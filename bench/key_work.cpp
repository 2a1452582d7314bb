// The work a key costs: CPU time (the task clock) and system calls, the
// reader against Debian's less on the same text, in pseudo-terminals of
// 80x25, in the same run.
//
//   key_work [--repeats N] [--keys N] [--term TYPE]... [--reader PATH] [--text PATH]
//
// Both programs are started anew for every repeat, side by side. Once
// their first screens are up, the kernel's counters are opened on them
// (perf_event_open: the task clock, and the raw_syscalls:sys_enter
// tracepoint where tracefs is mounted), and each key is sent on its own,
// as the terminal type's entry spells it, to the reader and then to less:
// the counters are read before it is sent and once its output has come and
// been quiet for a while, so idle waits cost nothing and every key is read
// by itself, as when someone types. Each kind of key is sent --keys times;
// the median over all of them and all the repeats is printed. The bench
// keeps itself and both programs on the one CPU it starts on, so that
// neither program has a CPU and its caches to itself.

#include <linux/perf_event.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/curses/terminfo_entry.h"
#include "kernel_counter.h"
#include "pty_terminal.h"

namespace {

using quire::bench::Counter;
using quire::e2e::Millis;
using quire::e2e::PtyOptions;
using quire::e2e::PtyTerminal;

// The tracepoint of every system call's entry, where tracefs shows it.
std::optional<uint64_t> SyscallTracepoint() {
  for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                           "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
    std::ifstream in(path);
    uint64_t id = 0;
    if (in >> id) return id;
  }
  return std::nullopt;
}

struct KeyKind {
  const char* name;
  const char* capability;
  std::string bytes;
};

struct Costs {
  std::vector<double> cpu_us;  // per key sent
  std::vector<double> syscalls;
};

// A program in its pseudo-terminal, with the kernel's counters on it.
struct Measured {
  std::unique_ptr<PtyTerminal> terminal;
  std::unique_ptr<Counter> clock;
  std::unique_ptr<Counter> calls;  // null without the tracepoint
};

Measured Start(const std::vector<std::string>& argv, const std::string& type,
               std::optional<uint64_t> tracepoint) {
  PtyOptions options;
  options.argv = argv;
  options.columns = 80;
  options.rows = 25;
  options.term = type;
  options.environment = {{"ESCDELAY", "25"}, {"LESS", ""},          {"LESSOPEN", ""},
                         {"LESSCLOSE", ""},  {"LESSHISTFILE", "-"}, {"LESSKEYIN", "/dev/null"}};
  Measured m;
  m.terminal = std::make_unique<PtyTerminal>(options);
  m.terminal->Settle(Millis(400), Millis(8000));
  m.clock =
      std::make_unique<Counter>(m.terminal->Pid(), PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK);
  if (tracepoint)
    m.calls = std::make_unique<Counter>(m.terminal->Pid(), PERF_TYPE_TRACEPOINT, *tracepoint);
  return m;
}

// Sends one key and waits for its output to come and settle; what it cost.
void SendKey(Measured& m, const std::string& bytes, Costs& costs) {
  PtyTerminal& t = *m.terminal;
  const uint64_t ns = m.clock->Read();
  const uint64_t entered = m.calls && m.calls->ok() ? m.calls->Read() : 0;
  const std::size_t before = t.BytesWritten();
  t.Send(bytes);
  t.WaitFor([&] { return t.BytesWritten() > before; }, Millis(2000));
  t.Settle(Millis(30), Millis(2000));
  costs.cpu_us.push_back(static_cast<double>(m.clock->Read() - ns) / 1000.0);
  if (m.calls && m.calls->ok())
    costs.syscalls.push_back(static_cast<double>(m.calls->Read() - entered));
}

// One run: both programs started, then each kind of key `keys` times, to
// the reader and to less by turns, so that whatever the machine does
// meanwhile falls on both alike. The errno of the task clock's open when
// it cannot be opened, else 0.
int Run(const std::vector<std::string>& reader, const std::vector<std::string>& less,
        const std::string& type, const std::vector<KeyKind>& kinds, int keys,
        std::optional<uint64_t> tracepoint, std::vector<Costs>& of_reader,
        std::vector<Costs>& of_less) {
  Measured q = Start(reader, type, tracepoint);
  Measured l = Start(less, type, tracepoint);
  if (!q.clock->ok()) return q.clock->error();
  if (!l.clock->ok()) return l.clock->error();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (int i = 0; i < keys; ++i) {
      SendKey(q, kinds[k].bytes, of_reader[k]);
      SendKey(l, kinds[k].bytes, of_less[k]);
    }
  }
  for (Measured* m : {&q, &l}) {
    m->terminal->Send("q");
    (void)m->terminal->Wait(Millis(2000));
  }
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Ratio(double a, double b) {
  if (b <= 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", a / b);
  return text;
}

std::string Figure(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The exit status when the kernel will not count: the smoke test skips.
constexpr int kNoCounters = 77;

}  // namespace

int main(int argc, char** argv) {
  int repeats = 3;
  int keys = 10;
  std::vector<std::string> types;
  std::string reader = QUIRE_BENCH_READER;
  std::string text = QUIRE_BENCH_TEXT;
  std::string less = "/usr/bin/less";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--repeats" && has_value) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keys" && has_value) {
      keys = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--term" && has_value) {
      types.emplace_back(argv[++i]);
    } else if (arg == "--reader" && has_value) {
      reader = argv[++i];
    } else if (arg == "--text" && has_value) {
      text = argv[++i];
    } else if (arg == "--less" && has_value) {
      less = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: key_work [--repeats N] [--keys N] [--term TYPE]... [--reader PATH] "
                   "[--text PATH] [--less PATH]\n");
      return 2;
    }
  }
  if (types.empty()) types = {"xterm-256color", "linux"};
  if (!std::filesystem::exists(less)) {
    std::fprintf(stderr, "key_work: no %s to measure beside\n", less.c_str());
    return 1;
  }
  if (const int cpu = sched_getcpu(); cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  const std::optional<uint64_t> tracepoint = SyscallTracepoint();
  if (!tracepoint) {
    std::fprintf(stderr,
                 "key_work: no raw_syscalls:sys_enter tracepoint (tracefs is not mounted); "
                 "system calls are not counted\n");
  }
  std::error_code error;
  const std::filesystem::path text_path = std::filesystem::absolute(text, error);
  reader = std::filesystem::absolute(reader, error).string();
  std::filesystem::current_path(text_path.parent_path(), error);
  const std::string text_name = text_path.filename().string();

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
  std::printf("CPU time and system calls per key, 80x25, median of %d keys x %d runs, %s\n\n", keys,
              repeats, date);
  std::printf(
      "| TERM | key | less CPU µs | quire CPU µs | quire/less | less calls | quire calls |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const std::string& type : types) {
    const auto entry = quire::console::curses::TerminfoEntry::FromDatabase(type);
    if (!entry) {
      std::fprintf(stderr, "key_work: no terminfo entry for %s\n", type.c_str());
      return 1;
    }
    std::vector<KeyKind> kinds;
    for (const auto& [name, cap] :
         {std::pair{"Down", "kcud1"}, {"Up", "kcuu1"}, {"PgDn", "knp"}, {"PgUp", "kpp"}}) {
      if (std::string bytes = entry->String(cap); !bytes.empty())
        kinds.push_back({name, cap, bytes});
    }
    std::vector<Costs> of_quire(kinds.size()), of_less(kinds.size());
    for (int run = 0; run < repeats; ++run) {
      if (const int failed =
              Run({reader}, {less, text_name}, type, kinds, keys, tracepoint, of_quire, of_less);
          failed != 0) {
        std::fprintf(stderr,
                     "key_work: the kernel's task clock cannot be opened on the programs "
                     "(perf_event_open: %s); "
                     "kernel.perf_event_paranoid must be 2 or lower\n",
                     std::strerror(failed));
        return kNoCounters;
      }
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const double q = Median(of_quire[k].cpu_us), l = Median(of_less[k].cpu_us);
      // "-" where the calls could not be counted (no tracefs, or no right to it).
      const auto calls = [](const Costs& c) {
        return c.syscalls.empty() ? std::string("-") : Figure(Median(c.syscalls), "%.0f");
      };
      const std::string lc = calls(of_less[k]), qc = calls(of_quire[k]);
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", k == 0 ? type.c_str() : "",
                  kinds[k].name, Figure(l, "%.0f").c_str(), Figure(q, "%.0f").c_str(),
                  Ratio(q, l).c_str(), lc.c_str(), qc.c_str());
    }
  }
  return 0;
}
