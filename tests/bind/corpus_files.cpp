/*
 * Gathers Markdown documents from a directory tree, reads them plain or through gzip, and
 * separates footnotes from the text around them. Child programs run through OutputOf, which
 * returns either their whole standard output or a reason in `why`, so a caller tests `why` before
 * using `out`. SplitFootnotes goes through a document line by line, moves definitions into `notes`
 * and collects their labels; WithoutFootnoteReferences can then take those labels and drop the
 * references from a text. The line helpers work on views into the caller's text, which must
 * outlive them.
 */
#include "corpus_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace quire::bind::corpus {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the final name over the six X characters in place, so it needs a writable
  // string. If it fails, path_ is left unset and the destructor has nothing to remove.
  std::string name = (fs::temp_directory_path() / "quire-corpus-XXXXXX").string();
  if (mkdtemp(name.data()) != nullptr) path_ = name;
}

TempDir::~TempDir() {
  // The overload with an error code is used because an exception leaving a destructor would end
  // the program.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

namespace {

// How long a child may take: cmark and gzip need a fraction of a second
// for any document here.
constexpr int kChildMilliseconds = 60'000;

std::string Described(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by ") + strsignal(WTERMSIG(status));
  return "ended with wait status " + std::to_string(status);
}

// Everything the child writes, until it closes its output or the time is up.
bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kChildMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the wait ran out and a negative value means poll failed; either way the output
    // counts as incomplete.
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A read of zero bytes means that no writer holds the pipe any longer, which is the one
    // successful way out.
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ProgramOutput OutputOf(const std::string& program, const std::vector<std::string>& args) {
  ProgramOutput result;
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child, while the copy that dup2 makes as its
  // standard output stays open across the exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    result.why = std::string("no pipe for ") + program + ": " + strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write end has to be closed before reading, or the pipe would never report its end
  // and ReadAll would wait for its timeout.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    // posix_spawn returns the error number itself, so that value is described and not errno.
    result.why = "cannot run " + program + ": " + strerror(spawned);
    return result;
  }
  std::string out;
  const bool whole = ReadAll(pipe_fds[0], out);
  close(pipe_fds[0]);
  // Killed before the wait below, which would otherwise block for as long as the child keeps
  // running.
  if (!whole) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!whole) {
    result.why = program + " gave no end to its output within a minute: killed";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.why = program + " " + Described(status);
  } else {
    // Output is handed over after a normal exit with status 0; what a failed child wrote is
    // dropped.
    result.out = std::move(out);
  }
  return result;
}

// Symbolic links to files count as files here, but linked directories are not entered. A root that
// cannot be opened gives an empty list, and sorting makes the order independent of the file
// system's.
std::vector<std::string> MarkdownFilesUnder(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code error;
  const auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator(root, options, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The name is already in lower case, so "README.MD.gz" becomes "readme.md" and is taken; the
    // path stored keeps its own spelling.
    if (name.ends_with(".gz")) name.resize(name.size() - 3);
    if (name.ends_with(".md") || name.ends_with(".markdown")) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

ProgramOutput ReadMarkdownFile(const std::string& path, const std::string& gzip) {
  if (path.ends_with(".gz")) return OutputOf(gzip, {"-dc", "--", path});
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ProgramOutput result;
  // An empty file is no failure: it leaves `in` open and not bad, and gives empty output with no
  // reason.
  if (in.bad() || !in.is_open()) {
    result.why = "cannot read " + path;
  } else {
    result.out = bytes.str();
  }
  return result;
}

namespace {

// Columns of blanks before a line's text, a tab to the next stop of four.
int Indent(std::string_view line) {
  int columns = 0;
  for (char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      // After one blank a tab adds 4 - 1 = 3 columns and reaches 4; at column 4 it adds a full 4.
      columns += 4 - columns % 4;
    } else {
      break;
    }
  }
  return columns;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t\r") == line.npos; }

// The label of a footnote reference "[^label]" at text[at], if one is
// there; where it ends.
std::optional<std::string_view> LabelAt(std::string_view text, std::size_t at, std::size_t& end) {
  if (text.substr(at, 2) != "[^") return std::nullopt;
  std::size_t close = at + 2;
  while (close < text.size() && text[close] != ']' &&
         std::isspace(static_cast<unsigned char>(text[close])) == 0)
    ++close;
  // An empty label, one broken by white space and one without its closing bracket are all refused,
  // so "[^]" and "[^a b]" stay ordinary text.
  if (close == at + 2 || close == text.size() || text[close] != ']') return std::nullopt;
  end = close + 1;
  return text.substr(at + 2, close - at - 2);
}

// After "[^label]:" at the start of a line, where its text begins.
std::size_t DefinitionBody(std::string_view line) {
  const std::size_t open = line.find_first_not_of(' ');
  std::size_t end = 0;
  if (open == line.npos || open > 3 || !LabelAt(line, open, end) || line.substr(end, 1) != ":")
    return 0;
  // Zero can stand for "no definition" because the shortest one, "[^a]:", already gives 5. For
  // "[^a]: x" the one blank is skipped and the result is 6.
  return end + 1 < line.size() && line[end + 1] == ' ' ? end + 2 : end + 1;
}

// The fence a line opens or closes: ``` or ~~~ and more, indented less
// than a code block.
std::string_view Fence(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == line.npos || Indent(line) >= 4) return {};
  line.remove_prefix(start);
  if (!line.starts_with("```") && !line.starts_with("~~~")) return {};
  // The run of fence characters alone is returned, so "````cpp" gives "````" and the caller can
  // compare both character and length.
  return line.substr(0, std::min(line.find_first_not_of(line[0]), line.size()));
}

std::string Dedented(std::string_view line) {
  if (line.starts_with('\t')) return std::string(line.substr(1));
  // Removes at most four blanks: six leave two. A line of blanks alone has no other character to
  // find, so its own length is the limit.
  const std::size_t blanks = std::min({std::size_t{4}, line.size(), line.find_first_not_of(' ')});
  return std::string(line.substr(blanks));
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, and an empty text
// gives none.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// The lines after lines[first] that belong to its definition: lazy lines
// of its first paragraph, then blank lines and lines indented four columns.
std::size_t DefinitionEnd(const std::vector<std::string_view>& lines, std::size_t first) {
  std::size_t end = first + 1;
  while (end < lines.size()) {
    const std::string_view line = lines[end];
    if (Blank(line)) {
      std::size_t next = end;
      while (next < lines.size() && Blank(lines[next])) ++next;
      // Blank lines belong to the definition if indented text follows them. For "[^1]: a", "b",
      // "", "    c", "", "d" the result is 4: "b" is lazy, "    c" continues the note, and the
      // last blank line stays in the text with "d".
      if (next == lines.size() || Indent(lines[next]) < 4) return end;
      end = next;
    } else if (Indent(line) >= 4 ||
               (!Blank(lines[end - 1]) && DefinitionBody(line) == 0 && Fence(line).empty())) {
      ++end;
    } else {
      return end;
    }
  }
  return end;
}

}  // namespace

FootnoteSplit SplitFootnotes(std::string_view markdown) {
  FootnoteSplit split;
  const std::vector<std::string_view> lines = LinesOf(markdown);
  std::string_view open_fence;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view line = lines[i];
    const std::string_view fence = Fence(line);
    if (!open_fence.empty()) {
      // A fence closes on the same character in a run at least as long, so "```" leaves "````"
      // open. Until then no line is tested as a definition, which keeps footnote syntax in code
      // samples in the text.
      if (fence.size() >= open_fence.size() && fence[0] == open_fence[0]) open_fence = {};
    } else if (!fence.empty()) {
      open_fence = fence;
    } else if (const std::size_t body = DefinitionBody(line); body > 0) {
      const std::size_t end = DefinitionEnd(lines, i);
      std::size_t label_end = 0;
      // Dereferenced without a check because DefinitionBody above zero means that a label was read
      // at this same bracket.
      split.labels.emplace(*LabelAt(line, line.find('['), label_end));
      split.notes += std::string(line.substr(body)) + '\n';
      for (std::size_t k = i + 1; k < end; ++k) split.notes += Dedented(lines[k]) + '\n';
      // The blank line keeps the next definition's first paragraph from joining this one.
      split.notes += '\n';
      i = end;
      continue;
    }
    split.text += std::string(line) + '\n';
    ++i;
  }
  return split;
}

std::string WithoutFootnoteReferences(std::string_view text, const std::set<std::string>& labels) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = 0;
    const std::optional<std::string_view> label = LabelAt(text, i, end);
    // A reference whose label is not in the set is copied as it stands: with "1" alone in the set,
    // "a[^1]b[^2]" becomes "ab[^2]".
    if (label && labels.contains(std::string(*label))) {
      i = end;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace quire::bind::corpus
