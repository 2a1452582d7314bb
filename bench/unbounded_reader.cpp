// The reader over a big unbounded text: a 100 MB text (the GPL-3 over and
// over, and a last line of its own) and the guide, each bound by the
// build's quire-bind with --store unbounded into a reader, in a temporary
// folder, measured beside their peers in the same run:
//
//   start-up  from the spawn in a pseudo-terminal of 80x25 until the bottom
//             row of the first screen is drawn (the bar under the text's
//             first page, or the frame of the section menu that the guide
//             opens on), the big reader against the guide's, the two by
//             turns --startups times each;
//   End       from sending the key until the screen shows the text's last
//             line and the bar 100 %, against less's G on the same text in
//             the same terminal; and the reader's own CPU time for the key
//             (the kernel's task clock of the process, from before the key
//             until it rests in its wait again);
//   search    a word in neither text, from the key that starts the global
//             search until the reader says it is not there, against
//             `grep -F -i -c` on the same file;
//   memory    the reader's anonymous memory after End and the search (from
//             /proc/PID/smaps_rollup): its heap, stack and data, none of the
//             mapped text, the big reader's against the guide's.
//
//   unbounded_reader [--megabytes N] [--repeats N] [--startups N] [--less PATH]
//                    [--grep PATH]
//
// Every program starts anew for each repeat of End, the search and the
// memory, all of them by turns; the median is printed, with
// the bound each figure is held to. Where the reader offers no search over
// the unbounded store (its bottom bar names no Find) the search row says
// so instead of a figure.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind_reader.h"
#include "console/curses/terminfo_entry.h"
#include "kernel_counter.h"
#include "pty_terminal.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quire::bench::Counter;
using quire::e2e::Millis;
using quire::e2e::PtyOptions;
using quire::e2e::PtyTerminal;
using Clock = std::chrono::steady_clock;

constexpr int kHeight = 25;
constexpr std::string_view kLastLine = "The last line of the benchmark's text.";
// In neither the licence nor the guide.
constexpr std::string_view kMissingWord = "quinquagenarian";

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Settings {
  int megabytes = 100;
  int repeats = 5;
  int startups = 21;  // of each reader
  std::string less = "/usr/bin/less";
  std::string grep = "/usr/bin/grep";
  std::string licence = "/usr/share/common-licenses/GPL-3";
  std::string guide = QUIRE_BENCH_GUIDE;
};

// --- The texts and their readers ----------------------------------------------

// The licence over and over until the text has `megabytes` million bytes,
// then the last line.
bool WriteText(const Settings& s, const fs::path& path) {
  std::ifstream in(s.licence, std::ios::binary);
  const std::string licence((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (licence.empty()) {
    std::fprintf(stderr, "unbounded_reader: cannot read %s\n", s.licence.c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  const auto size = static_cast<std::size_t>(s.megabytes) * 1000000;
  for (std::size_t written = 0; written < size; written += licence.size()) out << licence;
  out << kLastLine << '\n';
  out.close();
  if (!out) std::fprintf(stderr, "unbounded_reader: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool Bind(const fs::path& source, const fs::path& reader) {
  const std::string said = reader.string() + ".said";
  const auto start = Clock::now();
  const bool bound = quire::e2e::BindFile(source, reader, {"--store", "unbounded"}, said);
  if (!bound) {
    std::fprintf(stderr, "unbounded_reader: quire-bind failed on %s:\n%s", source.c_str(),
                 quire::e2e::ReadBytes(said).c_str());
    return false;
  }
  std::printf("bound %s in %.1f s\n", source.filename().c_str(),
              Milliseconds(Clock::now() - start) / 1000);
  return true;
}

// --- Programs in the terminal ---------------------------------------------------

PtyOptions Options(const std::vector<std::string>& argv) {
  PtyOptions options;
  options.argv = argv;
  options.columns = 80;
  options.rows = kHeight;
  options.term = "xterm-256color";
  options.environment = {{"ESCDELAY", "25"}, {"LESS", ""},          {"LESSOPEN", ""},
                         {"LESSCLOSE", ""},  {"LESSHISTFILE", "-"}, {"LESSKEYIN", "/dev/null"}};
  return options;
}

bool BottomRowHas(const PtyTerminal& t, std::string_view text) {
  return t.RowText(kHeight).find(text) != std::string::npos;
}

// Waits for `done`; says what the screen showed when it did not come.
bool Await(PtyTerminal& t, const std::function<bool()>& done, Millis limit, const char* what) {
  if (t.WaitFor(done, limit)) return true;
  std::fprintf(stderr, "unbounded_reader: %s did not come within %lld ms; the screen:\n%s\n", what,
               static_cast<long long>(limit.count()), t.ScreenText().c_str());
  return false;
}

// What one key cost: the time until the screen showed its outcome, and
// the program's CPU time until it rested again (none without the clock).
struct KeyCost {
  double ms = 0;
  std::optional<double> cpu_us;
};

std::optional<KeyCost> TimeKey(PtyTerminal& t, std::string_view key,
                               const std::function<bool()>& shown, Millis limit, const char* what) {
  const Counter clock(t.Pid(), PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK);
  const uint64_t ns = clock.Read();
  const auto start = Clock::now();
  t.Send(key);
  if (!Await(t, shown, limit, what)) return std::nullopt;
  KeyCost cost{Milliseconds(Clock::now() - start), std::nullopt};
  (void)t.WaitUntilIdle(Millis(5000));
  if (clock.ok()) cost.cpu_us = static_cast<double>(clock.Read() - ns) / 1000.0;
  return cost;
}

// The process's anonymous memory in KiB: what it allocated, its stack and
// its written data; the file it maps (the text in the reader) is none of it.
long AnonymousKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Anonymous:")) return std::atol(line.c_str() + 10);
  }
  return -1;
}

// --- A reader's run ---------------------------------------------------------------

struct ReaderRun {
  KeyCost end;
  std::optional<KeyCost> search;  // none: not offered
  long anonymous_kib = 0;
};

// The end of the text on the screen: its last line where the text's is
// known (not the guide's), and the bar's 100 %.
bool TextEndShown(const PtyTerminal& t, std::string_view last_line) {
  return (last_line.empty() || t.ScreenContains(last_line)) && BottomRowHas(t, "100%");
}

bool SearchAnswered(const PtyTerminal& t) {
  return t.ScreenContains("unsuccessful") || t.ScreenContains("not found");
}

// The search for the missing word, global where the reader asks: timed from
// the key that starts it.
std::optional<KeyCost> SearchMissing(PtyTerminal& t) {
  t.Send("F");
  if (!Await(
          t, [&] { return t.ScreenContains("find"); }, Millis(3000), "the search prompt")) {
    return std::nullopt;
  }
  t.Send(kMissingWord);
  (void)t.WaitUntilIdle(Millis(3000));
  const auto asked = [&] { return t.ScreenContains("<G>lobal") || SearchAnswered(t); };
  auto cost = TimeKey(t, "\r", asked, Millis(120000), "the search's answer");
  if (cost && !SearchAnswered(t)) {
    cost = TimeKey(
        t, "G", [&] { return SearchAnswered(t); }, Millis(120000), "the search's answer");
  }
  return cost;
}

// Starts the reader and waits for its first screen: the text's first page
// with its bar, or the section menu with its frame over it. The first frame
// is written top to bottom, so its bottom row comes last. The time from
// the spawn until then in `startup_ms`.
std::unique_ptr<PtyTerminal> StartReader(const std::string& reader, double& startup_ms) {
  const auto start = Clock::now();
  auto t = std::make_unique<PtyTerminal>(Options({reader}));
  const auto first = [&] { return BottomRowHas(*t, "<Q>uit") || BottomRowHas(*t, "F1 help"); };
  if (!Await(*t, first, Millis(20000), "the first screen")) return nullptr;
  startup_ms = Milliseconds(Clock::now() - start);
  return t;
}

// Starts the reader, takes End, the search and the memory.
std::optional<ReaderRun> RunReader(const std::string& reader, const std::string& end_key,
                                   std::string_view last_line) {
  ReaderRun run;
  double startup_ms = 0;
  const std::unique_ptr<PtyTerminal> started = StartReader(reader, startup_ms);
  if (started == nullptr) return std::nullopt;
  PtyTerminal& t = *started;
  (void)t.WaitUntilIdle(Millis(5000));
  if (BottomRowHas(t, "Esc goes to the text")) {
    t.Send("\033");
    (void)t.WaitUntilIdle(Millis(5000));
  }
  const auto end = TimeKey(
      t, end_key, [&] { return TextEndShown(t, last_line); }, Millis(20000), "the text's end");
  if (!end) return std::nullopt;
  run.end = *end;
  if (BottomRowHas(t, "<F>ind")) {
    run.search = SearchMissing(t);
    if (!run.search) return std::nullopt;
  }
  run.anonymous_kib = AnonymousKiB(t.Pid());
  t.Send("q");
  (void)t.Wait(Millis(3000));
  return run;
}

// --- The peers ----------------------------------------------------------------------

// less on the text, given its name alone in its folder; its G timed until
// the last line and (END) show.
std::optional<KeyCost> RunLess(const Settings& s, const std::string& text_name) {
  PtyTerminal t(Options({s.less, text_name}));
  if (!Await(
          t, [&] { return BottomRowHas(t, text_name); }, Millis(20000), "less's first screen")) {
    return std::nullopt;
  }
  (void)t.WaitUntilIdle(Millis(5000));
  const auto shown = [&] { return t.ScreenContains(kLastLine) && BottomRowHas(t, "(END)"); };
  auto cost = TimeKey(t, "G", shown, Millis(60000), "less's end of the text");
  t.Send("q");
  (void)t.Wait(Millis(3000));
  return cost;
}

// `grep -F -i -c` for the missing word: its time from the spawn to its end
// and its CPU time, its output to a file beside the text.
std::optional<KeyCost> RunGrep(const Settings& s, const fs::path& text) {
  const std::string out = text.string() + ".grep";
  std::vector<std::string> args = {s.grep,       "-F", "-i", "-c", std::string(kMissingWord),
                                   text.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = Clock::now();
  pid_t pid = -1;
  int status = -1;
  KeyCost cost;
  if (posix_spawn(&pid, s.grep.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    cost.cpu_us = 1e6 * static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  cost.ms = Milliseconds(Clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out);
  std::string count;
  in >> count;
  // grep ends with 1 when it finds nothing, as here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 || count != "0") {
    std::fprintf(stderr, "unbounded_reader: %s did not count 0 lines of %s (said \"%s\")\n",
                 s.grep.c_str(), std::string(kMissingWord).c_str(), count.c_str());
    return std::nullopt;
  }
  return cost;
}

// --- The table ------------------------------------------------------------------------

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Figure(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One row: the figure, its peer's, their ratio and the bound on the ratio
// (or on the figure, where `absolute`); a bound of 0: none, the row is for
// understanding the others.
void Row(const char* what, double figure, const char* peer, double peers, const char* format,
         double bound, bool absolute = false) {
  const double ratio = peers > 0 ? figure / peers : 0;
  const double held = absolute ? figure : ratio;
  const std::string bound_text = bound <= 0
                                     ? "-"
                                     : (absolute ? Figure(bound, format) : Figure(bound, "%.2f")) +
                                           (held <= bound ? " met" : " missed");
  std::printf("| %s | %s | %s | %s | %s | %s |\n", what, Figure(figure, format).c_str(), peer,
              peers > 0 ? Figure(peers, format).c_str() : "-",
              peers > 0 ? Figure(ratio, "%.2f").c_str() : "-", bound_text.c_str());
}

std::string Machine() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(in, line)) {
    if (line.starts_with("model name")) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, " + model;
}

struct Figures {
  std::vector<double> startup, guide_startup, end_ms, end_cpu_us, less_ms, less_cpu_us;
  std::vector<double> search_ms, search_cpu_ms, grep_ms, grep_cpu_ms, anonymous_mib,
      guide_anonymous_mib;
  bool search_offered = true;
};

void PrintTable(const Settings& s, const Figures& f) {
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
  std::printf(
      "\nThe reader over %d MB unbounded, 80x25, median of %d start-ups and %d repeats, "
      "%s, %s\n\n",
      s.megabytes, s.startups, s.repeats, date, Machine().c_str());
  std::printf("| figure | quire | peer | peer's | ratio | bound |\n");
  std::printf("|---|---:|---|---:|---:|---|\n");
  Row("start-up to the first screen, ms", Median(f.startup), "the guide's reader",
      Median(f.guide_startup), "%.1f", 1.2);
  Row("End until the last line shows, ms", Median(f.end_ms), "less, G", Median(f.less_ms), "%.2f",
      1.0);
  if (!f.end_cpu_us.empty()) {
    Row("End, the reader's CPU time, µs", Median(f.end_cpu_us), "less, G", Median(f.less_cpu_us),
        "%.0f", 1000, true);
  }
  if (f.search_offered) {
    Row("a search that misses, ms", Median(f.search_ms), "grep -F -i -c", Median(f.grep_ms), "%.0f",
        2.0);
    if (!f.search_cpu_ms.empty()) {
      Row("the same search, CPU time, ms", Median(f.search_cpu_ms), "grep -F -i -c",
          Median(f.grep_cpu_ms), "%.0f", 0);
    }
  } else {
    std::printf(
        "| a search that misses | not offered: the bottom bar names no Find | "
        "grep -F -i -c | %.0f | - | 2.00 |\n",
        Median(f.grep_ms));
  }
  Row("anonymous memory after End and a search, MiB", Median(f.anonymous_mib), "the guide's reader",
      Median(f.guide_anonymous_mib), "%.1f", 16, true);
}

}  // namespace

namespace {

std::optional<Settings> ParseArguments(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--megabytes" && has_value) {
      s.megabytes = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--startups" && has_value) {
      s.startups = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--repeats" && has_value) {
      s.repeats = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--less" && has_value) {
      s.less = argv[++i];
    } else if (arg == "--grep" && has_value) {
      s.grep = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: unbounded_reader [--megabytes N] [--repeats N] [--startups N] "
                   "[--less PATH] "
                   "[--grep PATH]\n");
      return std::nullopt;
    }
  }
  return s;
}

// The start-ups, the two readers by turns, each ended once its first
// screen is up.
bool StartUps(const Settings& s, const std::string& big, const std::string& guide, Figures& f) {
  for (int i = 0; i < s.startups; ++i) {
    for (auto [reader, times] : {std::pair{&big, &f.startup}, {&guide, &f.guide_startup}}) {
      double ms = 0;
      if (StartReader(*reader, ms) == nullptr) return false;
      times->push_back(ms);
    }
  }
  return true;
}

// One repeat of every program, the readers and their peers by turns, so
// that whatever the machine does meanwhile falls on all alike.
bool Repeat(const Settings& s, const fs::path& text, const std::string& big,
            const std::string& guide, const std::string& end_key, Figures& f) {
  const auto run = RunReader(big, end_key, kLastLine);
  const auto guide_run = RunReader(guide, end_key, "");
  const auto less = RunLess(s, text.filename().string());
  const auto grep = RunGrep(s, text);
  if (!run || !guide_run || !less || !grep) return false;
  f.end_ms.push_back(run->end.ms);
  f.less_ms.push_back(less->ms);
  if (run->end.cpu_us && less->cpu_us) {
    f.end_cpu_us.push_back(*run->end.cpu_us);
    f.less_cpu_us.push_back(*less->cpu_us);
  }
  f.search_offered = run->search.has_value();
  if (run->search) f.search_ms.push_back(run->search->ms);
  f.grep_ms.push_back(grep->ms);
  f.grep_cpu_ms.push_back(grep->cpu_us.value_or(0) / 1000);
  if (run->search && run->search->cpu_us) f.search_cpu_ms.push_back(*run->search->cpu_us / 1000);
  f.anonymous_mib.push_back(static_cast<double>(run->anonymous_kib) / 1024);
  f.guide_anonymous_mib.push_back(static_cast<double>(guide_run->anonymous_kib) / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Settings> settings = ParseArguments(argc, argv);
  if (!settings) return 2;
  const Settings& s = *settings;
  for (const std::string& program : {s.less, s.grep}) {
    if (!fs::exists(program)) {
      std::fprintf(stderr, "unbounded_reader: no %s to measure beside\n", program.c_str());
      return 1;
    }
  }
  const auto entry = quire::console::curses::TerminfoEntry::FromDatabase("xterm-256color");
  const std::string end_key = entry ? entry->String("kend") : "";
  if (end_key.empty()) {
    std::fprintf(stderr, "unbounded_reader: no End key in the xterm-256color entry\n");
    return 1;
  }
  const quire::e2e::TempDir dir;
  const fs::path text = dir.Path() / "licence.txt";
  const fs::path big = dir.Path() / "reader-big", guide = dir.Path() / "reader-guide";
  if (!WriteText(s, text) || !Bind(text, big) || !Bind(s.guide, guide)) return 1;
  // less finds the text by its name, in its folder.
  std::error_code error;
  fs::current_path(dir.Path(), error);
  Figures f;
  if (!StartUps(s, big.string(), guide.string(), f)) return 1;
  for (int r = 0; r < s.repeats; ++r) {
    if (!Repeat(s, text, big.string(), guide.string(), end_key, f)) return 1;
  }
  PrintTable(s, f);
  return 0;
}
