// quire-bind's wall time and peak memory on a large Markdown document and a
// large plain text, against Debian's cmark rendering the same files to HTML
// in the same run. The Markdown is CommonMark's own document of its syntax
// repeated, each copy under a heading of its own; the text is the GPL
// repeated. Both are made in a temporary directory, removed at the end.
//
//     build/bench/bind_peak [--size MB] [--repeats N] [--check] [--cmark PATH]
//
// Each program is run as a child `repeats` times; the table shows the
// median wall time, CPU time and peak resident memory (wait4's rusage), the
// time against cmark's on the same file and the peak against the input's
// size. With --check the exit status is 1 when quire-bind takes more than
// three times cmark's time on the Markdown or more than four times the
// input's size in memory on either file.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kTimeBound = 3.0;  // quire-bind's time on Markdown, in cmark's
constexpr double kPeakBound = 4.0;  // peak memory, in the input's size

struct Measure {
  double wall = 0, cpu = 0, peak_mb = 0;
  int status = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run of `argv`, its standard output into `out`, errors into `err`.
Measure RunOnce(const std::vector<std::string>& argv, const std::string& out,
                const std::string& err) {
  Measure m;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) _exit(126);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    m.status = -1;
    return m;
  }
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  m.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  m.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

// The median of each measure over `repeats` runs; a failed run is fatal.
Measure Run(const std::vector<std::string>& argv, const fs::path& dir, int repeats) {
  std::vector<double> wall, cpu, peak;
  for (int k = 0; k < repeats; ++k) {
    const Measure m = RunOnce(argv, (dir / "out").string(), (dir / "err").string());
    if (m.status != 0) {
      std::fprintf(stderr, "bind_peak: %s ended with status %d\n", argv[0].c_str(), m.status);
      std::exit(2);
    }
    wall.push_back(m.wall), cpu.push_back(m.cpu), peak.push_back(m.peak_mb);
  }
  return {Median(wall), Median(cpu), Median(peak), 0};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `piece` repeated to `size` bytes or a little past; each copy of the
// Markdown under its own heading, so that the document has sections.
std::size_t MakeFile(const fs::path& path, const std::string& piece, std::size_t size,
                     bool headed) {
  std::ofstream out(path, std::ios::binary);
  std::size_t written = 0;
  for (int k = 1; written < size; ++k) {
    const std::string heading = headed ? "# Part " + std::to_string(k) + "\n\n" : "";
    out << heading << piece;
    written += heading.size() + piece.size();
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size_mb = 100;
  int repeats = 3;
  bool check = false;
  std::string cmark = "/usr/bin/cmark";
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--size" && i + 1 < argc) {
      size_mb = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (option == "--repeats" && i + 1 < argc) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--cmark" && i + 1 < argc) {
      cmark = argv[++i];
    } else if (option == "--check") {
      check = true;
    } else {
      std::fprintf(stderr, "bind_peak: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::string commonmark = ReadFile(QUIRE_BENCH_COMMONMARK),
                    licence = ReadFile(QUIRE_BENCH_LICENCE);
  if (commonmark.empty() || licence.empty() || access(cmark.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bind_peak: needs %s, %s and %s\n", QUIRE_BENCH_COMMONMARK,
                 QUIRE_BENCH_LICENCE, cmark.c_str());
    return 2;
  }
  std::string tmpl = (fs::temp_directory_path() / "bind-peak-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 2;
  const fs::path dir = tmpl;
  const std::size_t size = size_mb << 20;
  const fs::path md = dir / "big.md", txt = dir / "big.txt", reader = dir / "reader";
  const double md_mb = static_cast<double>(MakeFile(md, commonmark + "\n", size, true)) / (1 << 20);
  const double txt_mb = static_cast<double>(MakeFile(txt, licence, size, false)) / (1 << 20);

  const auto bind = [&](const fs::path& input, const char* store) {
    std::vector<std::string> a = {QUIRE_BIND,      input.string(), "-o",
                                  reader.string(), "--viewer",     QUIRE_UNBOUND};
    if (store != nullptr) a.insert(a.end(), {"--store", store});
    return a;
  };
  struct Row {
    const char* input;
    const char* program;
    double input_mb;
    Measure m;
    double cmark_wall;
    bool bounded_time;
  };
  std::vector<Row> rows;
  const Measure cmark_md = Run({cmark, md.string()}, dir, repeats);
  const Measure cmark_txt = Run({cmark, txt.string()}, dir, repeats);
  rows.push_back({"Markdown", "cmark", md_mb, cmark_md, cmark_md.wall, false});
  rows.push_back({"Markdown", "quire-bind --store unbounded", md_mb,
                  Run(bind(md, "unbounded"), dir, repeats), cmark_md.wall, true});
  rows.push_back(
      {"Markdown", "quire-bind", md_mb, Run(bind(md, nullptr), dir, repeats), cmark_md.wall, true});
  rows.push_back({"plain text", "cmark", txt_mb, cmark_txt, cmark_txt.wall, false});
  rows.push_back({"plain text", "quire-bind --store unbounded", txt_mb,
                  Run(bind(txt, "unbounded"), dir, repeats), cmark_txt.wall, false});
  rows.push_back({"plain text", "quire-bind", txt_mb, Run(bind(txt, nullptr), dir, repeats),
                  cmark_txt.wall, false});
  fs::remove_all(dir);

  std::printf(
      "| input | MiB | program | wall s | CPU s | peak MiB | time / cmark | peak / input |\n"
      "|---|---:|---|---:|---:|---:|---:|---:|\n");
  bool within = true;
  for (const Row& r : rows) {
    const double time_ratio = r.m.wall / r.cmark_wall, peak_ratio = r.m.peak_mb / r.input_mb;
    std::printf("| %s | %.0f | %s | %.2f | %.2f | %.0f | %.2f | %.2f |\n", r.input, r.input_mb,
                r.program, r.m.wall, r.m.cpu, r.m.peak_mb, time_ratio, peak_ratio);
    if (std::string_view(r.program) == "cmark") continue;
    if ((r.bounded_time && time_ratio > kTimeBound) || peak_ratio > kPeakBound) within = false;
  }
  std::printf("\nbounds: time on Markdown <= %.0fx cmark's, peak <= %.0fx the input: %s\n",
              kTimeBound, kPeakBound, within ? "kept" : "exceeded");
  return check && !within ? 1 : 0;
}
