#pragma once
// Checks every #include of the source tree against the layers and the links
// of the build, as the manifest that cmake/QuireLayers.cmake writes states
// them. A file may include a header of its own target; any other header
// must lie in its own layer or in a layer its layer uses, and belong to a
// library its target links (for a header: one its library exposes to its
// users). No target that is not itself a test double links one.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quire::layers {

struct Target {
  std::string layer;
  std::vector<std::string> sources;  // paths from the top folder
  std::set<std::string> sees;        // what its sources may include
  std::set<std::string> exposes;     // what its headers may include
  bool testing = false;              // a test double
};

struct Manifest {
  std::vector<std::string> roots;                       // include directories of every target
  std::map<std::string, std::set<std::string>> layers;  // layer: the layers it uses
  std::map<std::string, Target> targets;
};

// The manifest's text read; nothing, with `error` naming the line, when a
// line is not one the manifest has.
std::optional<Manifest> ParseManifest(std::string_view text, std::string& error);

// A file of the tree: its path from the top folder, with '/' between
// names, and its text.
struct SourceFile {
  std::string path;
  std::string text;
};

// The C++ files (.h, .hpp, .cpp, .cc) under each of `folders` of `root`, in
// path order.
std::vector<SourceFile> ReadTree(const std::filesystem::path& root,
                                 const std::vector<std::string>& folders);

// What breaks the rules, one message per fault: "FILE:LINE: what and why",
// or "TARGET: ..." for a link. Empty when the tree keeps them.
std::vector<std::string> CheckLayers(const Manifest& manifest,
                                     const std::vector<SourceFile>& files);

}  // namespace quire::layers
