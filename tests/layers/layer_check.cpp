/*
 * Checks that the #include lines of a source tree keep to the layers and links that a manifest
 * declares. ParseManifest turns the manifest text into layers and targets and rejects undeclared
 * names, which lets CheckLayers look them up with at(). ReadTree loads the files under paths
 * relative to the root, the form in which the manifest must name its sources for the two to match.
 * CheckLayers finds the targets owning each file, resolves its includes within the tree, and
 * compares layers first and links second.
 */
#include "layer_check.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace quire::layers {
namespace {

// Splits at spaces, tabs and carriage returns, so a manifest with CRLF line ends reads the same.
// No word is ever empty, which ParseManifest relies on when it looks at words[0][0].
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    if (end > i) words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool IsHeader(std::string_view path) { return EndsWith(path, ".h") || EndsWith(path, ".hpp"); }

bool IsCppFile(std::string_view path) {
  return IsHeader(path) || EndsWith(path, ".cpp") || EndsWith(path, ".cc");
}

// "a/b/c.h" gives "a/b"; a path without a slash gives the empty string.
std::string Folder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

// The path without its extension: a header and the source that defines it
// share it.
std::string Stem(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder name: "a.b/c" has no extension and is returned
  // whole, while "a.b/c.h" gives "a.b/c".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::string(path);
  }
  return std::string(path.substr(0, dot));
}

// "a/./b/../c" as "a/c"; nothing for a path that climbs above the top.
std::optional<std::string> Normalise(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string_view name = path.substr(i, slash - i);
    // For "a/./b/../c" the list grows to a, b, loses b at "..", and ends as a, c. Empty names are
    // dropped as well, so a leading or doubled slash has no effect.
    if (name == "..") {
      if (names.empty()) return std::nullopt;
      names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    i = slash + 1;
  }
  std::string joined;
  for (std::string_view name : names) {
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  return joined;
}

std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += between;
    out += w;
  }
  return out;
}

// An include as written: line counts from 1, and name is the text between the delimiters, not yet
// resolved to a file.
struct Include {
  int line = 0;
  std::string name;
  bool angled = false;  // <name> rather than "name"
};

// The #include directives of a file, by line. Those in a disabled #if
// branch or a block comment count too: a file keeps to its layer in every
// configuration.
std::vector<Include> IncludesOf(std::string_view text) {
  std::vector<Include> includes;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // The min turns npos into the end of the text, so a last line without a newline is still read.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string_view::npos || line.substr(i, 7) != "include") continue;
    i = line.find_first_not_of(" \t", i + 7);
    // Anything but a quote or an angle bracket here, such as a macro name, is passed over, since
    // it names no file directly.
    if (i == std::string_view::npos || (line[i] != '"' && line[i] != '<')) continue;
    const char close = line[i] == '"' ? '"' : '>';
    const std::size_t last = line.find(close, i + 1);
    if (last == std::string_view::npos) continue;
    // In #include "a/b.h" the quotes stand at 9 and 15, so the name is the 5 characters from 10.
    includes.push_back({number, std::string(line.substr(i + 1, last - i - 1)), close == '>'});
  }
  return includes;
}

// Which targets each file of the tree belongs to.
class Ownership {
 public:
  explicit Ownership(const Manifest& manifest) {
    for (const auto& [name, target] : manifest.targets) {
      for (const std::string& source : target.sources) {
        // A target is added once per source, so the folder lists in particular repeat names;
        // Unique removes the repeats on lookup.
        by_source_[source].push_back(name);
        by_stem_[Stem(source)].push_back(name);
        by_folder_[Folder(source)].push_back(name);
      }
    }
  }

  // A source belongs to the targets that compile it; a header to the
  // targets that compile the source of the same name beside it, and
  // without one to every target with sources in its folder.
  std::vector<std::string> Of(const std::string& path) const {
    // The most exact match wins: the listed path, then the stem, then the folder. With
    // "ui/menu.cpp" listed, "ui/menu.h" is found by the stem "ui/menu". A file other than a header
    // that no target lists gets no owner.
    if (const auto it = by_source_.find(path); it != by_source_.end()) return Unique(it->second);
    if (!IsHeader(path)) return {};
    if (const auto it = by_stem_.find(Stem(path)); it != by_stem_.end()) return Unique(it->second);
    if (const auto it = by_folder_.find(Folder(path)); it != by_folder_.end())
      return Unique(it->second);
    return {};
  }

 private:
  // std::unique drops only neighbouring repeats, so the sort must come first. It also puts the
  // owners in name order, which CheckLayers depends on when it takes the first.
  static std::vector<std::string> Unique(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }

  std::map<std::string, std::vector<std::string>> by_source_;
  std::map<std::string, std::vector<std::string>> by_stem_;
  std::map<std::string, std::vector<std::string>> by_folder_;
};

// Messages in the order found, each once.
class Findings {
 public:
  void Add(std::string message) {
    // The set keeps a copy and tells whether the message is new; only then is the original moved
    // into the ordered list.
    if (seen_.insert(message).second) messages_.push_back(std::move(message));
  }
  // Moves the list out, so this is the last call to make on the object.
  std::vector<std::string> Take() { return std::move(messages_); }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> messages_;
};

}  // namespace

// Reads one statement per line, then checks the names used across statements. On failure it sets
// error and returns nothing; on success error is left untouched.
std::optional<Manifest> ParseManifest(std::string_view text, std::string& error) {
  Manifest manifest;
  // The entry of the latest target line, which the source, sees, exposes and testing lines after
  // it fill in.
  Target* target = nullptr;
  int number = 0;
  std::size_t start = 0;
  const auto fail = [&](const std::string& why) {
    error = "manifest line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<std::string> words = Words(text.substr(start, end - start));
    start = end + 1;
    ++number;
    // Skipped lines have already been counted, so the numbers in errors match the text. A # marks
    // a comment only at the start of the first word.
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& keyword = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (keyword == "root" && rest.size() == 1) {
      manifest.roots.push_back(rest[0]);
    } else if (keyword == "layer" && !rest.empty()) {
      // "layer ui core base" lets ui use core and base. A second line for the same layer replaces
      // the set, whereas a repeated target line reopens its entry and keeps the sources gathered
      // so far.
      manifest.layers[rest[0]] = std::set<std::string>(rest.begin() + 1, rest.end());
    } else if (keyword == "target" && rest.size() == 2) {
      target = &manifest.targets[rest[0]];
      target->layer = rest[1];
    } else if (target == nullptr && (keyword == "source" || keyword == "sees" ||
                                     keyword == "exposes" || keyword == "testing")) {
      return fail(keyword + " before the first target");
    } else if (keyword == "source" && rest.size() == 1) {
      target->sources.push_back(rest[0]);
    } else if (keyword == "sees") {
      target->sees.insert(rest.begin(), rest.end());
    } else if (keyword == "exposes") {
      target->exposes.insert(rest.begin(), rest.end());
    } else if (keyword == "testing" && rest.empty()) {
      target->testing = true;
    } else {
      // A known keyword with the wrong number of words ends up here too, for example "root" with
      // two paths.
      return fail("cannot read \"" + Joined(words, " ") + "\"");
    }
  }
  // Names are checked only after the whole text is read, so a layer or target may be mentioned
  // before the line that declares it. These errors therefore carry no line number.
  for (const auto& [name, uses] : manifest.layers) {
    for (const std::string& used : uses) {
      if (!manifest.layers.contains(used)) {
        error = "layer " + name + " uses " + used + ", which is no layer";
        return std::nullopt;
      }
    }
  }
  for (const auto& [name, t] : manifest.targets) {
    if (!manifest.layers.contains(t.layer)) {
      error = "target " + name + " is in layer " + t.layer + ", which is no layer";
      return std::nullopt;
    }
    for (const std::set<std::string>* names : {&t.sees, &t.exposes}) {
      for (const std::string& other : *names) {
        if (!manifest.targets.contains(other)) {
          error = "target " + name + " links " + other + ", which is no target";
          return std::nullopt;
        }
      }
    }
  }
  return manifest;
}

std::vector<SourceFile> ReadTree(const std::filesystem::path& root,
                                 const std::vector<std::string>& folders) {
  std::vector<SourceFile> files;
  for (const std::string& folder : folders) {
    const std::filesystem::path top = root / folder;
    // A folder that does not exist is skipped and adds no files.
    if (!std::filesystem::is_directory(top)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      if (!entry.is_regular_file()) continue;
      // generic_string uses forward slashes on every platform, as Folder, Stem and Normalise
      // expect.
      const std::string path = entry.path().lexically_relative(root).generic_string();
      if (!IsCppFile(path)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files.push_back({path, text.str()});
    }
  }
  // Directory iteration has no specified order; sorting keeps the findings in the same order from
  // run to run.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::vector<std::string> CheckLayers(const Manifest& manifest,
                                     const std::vector<SourceFile>& files) {
  Findings findings;
  for (const auto& [name, target] : manifest.targets) {
    // A testing target may itself link test doubles, so its own links are not examined here.
    if (target.testing) continue;
    for (const std::string& other : target.sees) {
      if (manifest.targets.at(other).testing) {
        findings.Add(name + ": links " + other + ", a test double that only tests may link");
      }
    }
  }

  const Ownership ownership(manifest);
  std::set<std::string> in_tree;
  for (const SourceFile& file : files) in_tree.insert(file.path);

  // Where an include names a file of the tree, as the compiler looks: a
  // quoted name beside the including file first, then in the roots.
  const auto resolve = [&](const std::string& from,
                           const Include& include) -> std::optional<std::string> {
    std::vector<std::string> candidates;
    // For a file at the top, Folder is empty and the candidate starts with a slash, which
    // Normalise drops.
    if (!include.angled) candidates.push_back(Folder(from) + "/" + include.name);
    for (const std::string& root : manifest.roots) candidates.push_back(root + "/" + include.name);
    for (const std::string& candidate : candidates) {
      const std::optional<std::string> path = Normalise(candidate);
      // The first candidate found in the tree wins, so the order of the roots in the manifest
      // matters. A path that climbs above the top gives no value and is passed over.
      if (path && in_tree.contains(*path)) return path;
    }
    return std::nullopt;
  };

  for (const SourceFile& file : files) {
    const std::vector<std::string> owners = ownership.Of(file.path);
    if (owners.empty()) {
      findings.Add(file.path + ": belongs to no target of the build, so no layer holds it");
      continue;
    }
    for (const Include& include : IncludesOf(file.text)) {
      const std::string at =
          file.path + ":" + std::to_string(include.line) + ": #include " +
          (include.angled ? "<" + include.name + ">" : "\"" + include.name + "\"");
      const std::optional<std::string> header = resolve(file.path, include);
      if (!header) {
        // An angled name outside the tree is a system or library header.
        if (!include.angled) findings.Add(at + ": names no file of the tree");
        continue;
      }
      const std::vector<std::string> header_owners = ownership.Of(*header);
      if (header_owners.empty()) continue;  // reported as a file of its own
      // Owners are in name order, so when a header has several, the first by name supplies the
      // layer.
      const std::string& header_layer = manifest.targets.at(header_owners.front()).layer;
      // Each owner of the including file is checked separately: a file compiled into two targets
      // must satisfy both.
      for (const std::string& name : owners) {
        if (std::find(header_owners.begin(), header_owners.end(), name) != header_owners.end())
          continue;
        const Target& target = manifest.targets.at(name);
        const std::set<std::string>& uses = manifest.layers.at(target.layer);
        // A layer may always use itself. Otherwise only the layers on its own line count: if ui
        // uses core and core uses base, ui may not include from base unless it lists base too.
        if (header_layer != target.layer && !uses.contains(header_layer)) {
          findings.Add(at + ": " + *header + " is in the " + header_layer + " layer, which the " +
                       target.layer + " layer may not use");
          // A layer breach ends the check for this owner, so the same include is not also reported
          // as a missing link.
          continue;
        }
        const bool header_of_target = IsHeader(file.path);
        // What a header includes reaches everyone who includes that header, so it must be in
        // exposes; a source's includes stay inside the target and need only sees. The sets are
        // looked up separately, so a target listed only in exposes does not cover a source's
        // include.
        const std::set<std::string>& allowed = header_of_target ? target.exposes : target.sees;
        // One linked owner is enough, since a header may belong to several targets. Links of links
        // are not followed.
        const bool reached = std::any_of(header_owners.begin(), header_owners.end(),
                                         [&](const std::string& o) { return allowed.contains(o); });
        if (reached) continue;
        if (header_of_target) {
          findings.Add(at + ": " + *header + " is of " + Joined(header_owners, " or ") +
                       ", which " + name + " does not pass on to its users (link it PUBLIC)");
        } else {
          findings.Add(at + ": " + *header + " is of " + Joined(header_owners, " or ") +
                       ", which " + name + " does not link");
        }
      }
    }
  }
  return findings.Take();
}

}  // namespace quire::layers
