// The work a key costs: CPU time (the task clock) and system calls, the
// reader against Debian's less on the same text, in pseudo-terminals of
// 80x25, in the same run.
//
//   key_work [--repeats N] [--keys N] [--term TYPE]... [--reader PATH] [--text PATH]
//
// Both programs are started anew for every repeat. Once a program's first
// screen is up, the kernel's counters are opened on it (perf_event_open:
// the task clock, and the raw_syscalls:sys_enter tracepoint where tracefs
// is mounted), and each key is sent on its own, as the terminal type's
// entry spells it: the counters are read before it is sent and once its
// output has come and been quiet for a while, so idle waits cost nothing
// and every key is read by itself, as when someone types. Each kind of key
// is sent --keys times in a row; the median over all of them and all the
// repeats is printed.

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/curses/terminfo_entry.h"
#include "pty_terminal.h"

namespace {

using quire::e2e::Millis;
using quire::e2e::PtyOptions;
using quire::e2e::PtyTerminal;

// A counter of the kernel's on one process (and the threads it starts).
class Counter {
 public:
  Counter(pid_t pid, uint32_t type, uint64_t config) {
    perf_event_attr attr = {};
    attr.size = sizeof attr;
    attr.type = type;
    attr.config = config;
    attr.inherit = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, pid, -1, -1, 0));
  }
  ~Counter() {
    if (fd_ >= 0) close(fd_);
  }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint64_t Read() const {
    uint64_t value = 0;
    if (fd_ < 0 || read(fd_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return 0;
    return value;
  }

 private:
  int fd_ = -1;
};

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
  std::vector<double> cpu_us;      // per key sent
  std::vector<double> syscalls;
};

// One run of a program: its start-up, then each kind of key `keys` times.
// Nothing when the counters cannot be opened.
std::optional<std::vector<Costs>> Run(const std::vector<std::string>& argv, const std::string& type,
                                      const std::vector<KeyKind>& kinds, int keys,
                                      std::optional<uint64_t> tracepoint) {
  PtyOptions options;
  options.argv = argv;
  options.columns = 80;
  options.rows = 25;
  options.term = type;
  options.environment = {{"ESCDELAY", "25"}, {"LESS", ""}, {"LESSOPEN", ""},
                         {"LESSCLOSE", ""}, {"LESSHISTFILE", "-"}, {"LESSKEYIN", "/dev/null"}};
  PtyTerminal t(options);
  t.Settle(Millis(400), Millis(8000));
  const Counter clock(t.Pid(), PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK);
  std::optional<Counter> calls;
  if (tracepoint) calls.emplace(t.Pid(), PERF_TYPE_TRACEPOINT, *tracepoint);
  if (!clock.ok()) return std::nullopt;
  std::vector<Costs> costs(kinds.size());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    for (int i = 0; i < keys; ++i) {
      const uint64_t ns = clock.Read();
      const uint64_t entered = calls && calls->ok() ? calls->Read() : 0;
      const std::size_t before = t.BytesWritten();
      t.Send(kinds[k].bytes);
      t.WaitFor([&] { return t.BytesWritten() > before; }, Millis(2000));
      t.Settle(Millis(30), Millis(2000));
      costs[k].cpu_us.push_back(static_cast<double>(clock.Read() - ns) / 1000.0);
      if (calls && calls->ok()) costs[k].syscalls.push_back(static_cast<double>(calls->Read() - entered));
    }
  }
  t.Send("q");
  (void)t.Wait(Millis(2000));
  return costs;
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
  std::printf("| TERM | key | less CPU µs | quire CPU µs | quire/less | less calls | quire calls |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const std::string& type : types) {
    const auto entry = quire::console::curses::TerminfoEntry::FromDatabase(type);
    if (!entry) {
      std::fprintf(stderr, "key_work: no terminfo entry for %s\n", type.c_str());
      return 1;
    }
    std::vector<KeyKind> kinds;
    for (const auto& [name, cap] : {std::pair{"Down", "kcud1"}, {"Up", "kcuu1"}, {"PgDn", "knp"},
                                    {"PgUp", "kpp"}}) {
      if (std::string bytes = entry->String(cap); !bytes.empty()) kinds.push_back({name, cap, bytes});
    }
    std::vector<Costs> of_quire(kinds.size()), of_less(kinds.size());
    for (int run = 0; run < repeats; ++run) {
      for (const bool is_less : {false, true}) {
        const auto costs = is_less ? Run({less, text_name}, type, kinds, keys, tracepoint)
                                   : Run({reader}, type, kinds, keys, tracepoint);
        if (!costs) {
          std::fprintf(stderr, "key_work: the kernel's counters cannot be opened (perf_event_open)\n");
          return 1;
        }
        std::vector<Costs>& into = is_less ? of_less : of_quire;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
          into[k].cpu_us.insert(into[k].cpu_us.end(), (*costs)[k].cpu_us.begin(), (*costs)[k].cpu_us.end());
          into[k].syscalls.insert(into[k].syscalls.end(), (*costs)[k].syscalls.begin(),
                                  (*costs)[k].syscalls.end());
        }
      }
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const double q = Median(of_quire[k].cpu_us), l = Median(of_less[k].cpu_us);
      const std::string lc = tracepoint ? Figure(Median(of_less[k].syscalls), "%.0f") : "-";
      const std::string qc = tracepoint ? Figure(Median(of_quire[k].syscalls), "%.0f") : "-";
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", k == 0 ? type.c_str() : "", kinds[k].name,
                  Figure(l, "%.0f").c_str(), Figure(q, "%.0f").c_str(), Ratio(q, l).c_str(), lc.c_str(),
                  qc.c_str());
    }
  }
  return 0;
}
