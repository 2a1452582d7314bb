// The layer checker on a small tree of its own: three layers (low, mid,
// high) and a test double, each fault put in on its own.

#include "layer_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quire::layers {
namespace {

// mid_lib links low_lib privately; high_lib links mid_lib publicly; other_low
// is in the low layer but linked by nobody; app is a program over high_lib.
constexpr std::string_view kManifest = R"(# fixture
root src
layer low
layer mid low
layer high low mid
target low_lib low
source src/low/low.cpp
sees
exposes
target other_low low
source src/low/other/other.cpp
sees
exposes
target fake low
source src/low/testing/fake.cpp
sees low_lib
exposes low_lib
testing
target mid_lib mid
source src/mid/mid.cpp
sees low_lib
exposes
target high_lib high
source src/high/high.cpp
sees mid_lib
exposes mid_lib
target app high
source src/high/main.cpp
sees high_lib mid_lib
exposes
)";

// Parses the text and hands back the manifest. A parse failure is recorded with the parser's
// error, and an empty manifest is returned in place of a dereferenced empty optional, so the
// calling test still runs to its end. The default is the fixture above; a test that needs another
// build passes an edited copy.
Manifest FixtureManifest(std::string_view text = kManifest) {
  std::string error;
  const std::optional<Manifest> manifest = ParseManifest(text, error);
  EXPECT_TRUE(manifest) << error;
  return manifest.value_or(Manifest{});
}

// A tree that keeps every rule.
std::vector<SourceFile> CleanTree() {
  // The includes cover the ways a header is found: "low/low.h" from the root src, "other.h" beside
  // the including file, and "../low/low.h" relative to src/mid. The headers in angles match no
  // file of the tree and must raise no fault. mid.cpp may include low.h because low_lib is in what
  // mid_lib sees; mid.h may not, because mid_lib exposes nothing.
  return {
      {"src/low/low.h", "#pragma once\n#include <cstdint>\n"},
      {"src/low/low.cpp", "#include \"low/low.h\"\n"},
      {"src/low/other/other.h", "#pragma once\n"},
      {"src/low/other/other.cpp", "#include \"other.h\"\n"},
      {"src/low/testing/fake.h", "#pragma once\n#include \"low/low.h\"\n"},
      {"src/low/testing/fake.cpp", "#include \"low/testing/fake.h\"\n"},
      {"src/mid/mid.h", "#pragma once\n#include <string>\n"},
      {"src/mid/mid.cpp", "#include \"mid/mid.h\"\n#include \"../low/low.h\"\n"},
      {"src/high/high.h", "#pragma once\n#include \"mid/mid.h\"\n"},
      {"src/high/high.cpp", "#include \"high/high.h\"\n\n#include <vector>\n"},
      {"src/high/main.cpp", "#include \"high/high.h\"\n#include \"mid/mid.h\"\n"},
  };
}

// Takes the tree by value and changes that copy. A file whose path is already there gets the new
// text in its old place, so the tree holds no path twice; a new path goes to the end.
std::vector<SourceFile> WithFile(std::vector<SourceFile> tree, const SourceFile& file) {
  for (SourceFile& f : tree) {
    if (f.path == file.path) {
      f.text = file.text;
      return tree;
    }
  }
  tree.push_back(file);
  return tree;
}

TEST(LayerCheck, ACleanTreePasses) {
  // Comparing with an empty vector, not asking empty(), makes a failure print the faults found.
  EXPECT_EQ(CheckLayers(FixtureManifest(), CleanTree()), std::vector<std::string>{});
}

// One change to the clean tree and the single message it must cause.
struct FaultCase {
  const char* name;
  SourceFile file;  // replaces the tree's file of that path, or is added
  std::string expected;
};

class LayerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LayerFault, IsNamedWithItsFileLineAndReason) {
  const FaultCase& c = GetParam();
  // The whole result is compared, so a case also fails when the checker reports a second fault,
  // for example against a file that includes the changed one.
  EXPECT_EQ(CheckLayers(FixtureManifest(), WithFile(CleanTree(), c.file)),
            std::vector<std::string>{c.expected});
}

// The layer cases reach a higher layer from a source, from a header, by a relative path, in angles
// and inside #if 0, whose branch is still read; there the message shows the directive without its
// odd spacing. The link cases keep to permitted layers, so that only the link rule can object:
// high may use low, yet app sees just high_lib and mid_lib, and low_lib stops at mid_lib. The
// stray file's include is a valid one, so its one message is about the file itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerFault,
    ::testing::Values(
        FaultCase{"UpwardInclude",
                  {"src/low/low.cpp", "#include \"low/low.h\"\n#include \"mid/mid.h\"\n"},
                  "src/low/low.cpp:2: #include \"mid/mid.h\": src/mid/mid.h is in the mid layer, "
                  "which the low layer may not use"},
        FaultCase{
            "UpwardIncludeFromAHeader",
            {"src/mid/mid.h", "#pragma once\n#include \"high/high.h\"\n"},
            "src/mid/mid.h:2: #include \"high/high.h\": src/high/high.h is in the high layer, "
            "which the mid layer may not use"},
        FaultCase{"UpwardIncludeByARelativePath",
                  {"src/mid/mid.cpp", "#include \"../high/high.h\"\n"},
                  "src/mid/mid.cpp:1: #include \"../high/high.h\": src/high/high.h is in the high "
                  "layer, which the mid layer may not use"},
        FaultCase{"UpwardIncludeInAngles",
                  {"src/low/low.cpp", "#include <mid/mid.h>\n"},
                  "src/low/low.cpp:1: #include <mid/mid.h>: src/mid/mid.h is in the mid layer, "
                  "which the low layer may not use"},
        FaultCase{"UpwardIncludeInADisabledBranch",
                  {"src/low/low.cpp", "#if 0\n  #  include \"mid/mid.h\"\n#endif\n"},
                  "src/low/low.cpp:2: #include \"mid/mid.h\": src/mid/mid.h is in the mid layer, "
                  "which the low layer may not use"},
        FaultCase{
            "ALibraryNotLinked",
            {"src/high/high.cpp", "#include \"high/high.h\"\n#include \"low/other/other.h\"\n"},
            "src/high/high.cpp:2: #include \"low/other/other.h\": src/low/other/other.h is of "
            "other_low, which high_lib does not link"},
        FaultCase{"ALibraryLinkedPrivatelyBelow",
                  {"src/high/main.cpp", "#include \"low/low.h\"\n"},
                  "src/high/main.cpp:1: #include \"low/low.h\": src/low/low.h is of low_lib, which "
                  "app does not link"},
        FaultCase{"AHeaderOfAPrivateLink",
                  {"src/mid/mid.h", "#pragma once\n#include \"low/low.h\"\n"},
                  "src/mid/mid.h:2: #include \"low/low.h\": src/low/low.h is of low_lib, which "
                  "mid_lib does not pass on to its users (link it PUBLIC)"},
        FaultCase{
            "ATestDoubleInTheProduct",
            {"src/mid/mid.cpp", "#include \"low/testing/fake.h\"\n"},
            "src/mid/mid.cpp:1: #include \"low/testing/fake.h\": src/low/testing/fake.h is of "
            "fake, which mid_lib does not link"},
        FaultCase{"AnIncludeOfNoFile",
                  {"src/high/high.cpp", "#include \"high/gone.h\"\n"},
                  "src/high/high.cpp:1: #include \"high/gone.h\": names no file of the tree"},
        FaultCase{"AFileOfNoTarget",
                  {"src/stray/stray.cpp", "#include \"low/low.h\"\n"},
                  "src/stray/stray.cpp: belongs to no target of the build, so no layer holds it"}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) {
      // GoogleTest accepts only letters, digits and underscores here, and the names must differ
      // within the suite.
      return std::string(param_info.param.name);
    });

TEST(LayerCheck, AProgramThatLinksATestDoubleIsNamed) {
  std::string manifest(kManifest);
  // The searched text is 21 characters long and occurs once, in app's entry; high_lib's line reads
  // "sees mid_lib". No file of the tree is changed, so the fault comes from the link alone and
  // carries no line number.
  manifest.replace(manifest.find("sees high_lib mid_lib"), 21, "sees high_lib mid_lib fake");
  EXPECT_EQ(CheckLayers(FixtureManifest(manifest), CleanTree()),
            std::vector<std::string>{"app: links fake, a test double that only tests may link"});
}

TEST(LayerCheck, ReadsTheTreeFromDisk) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("quire-layers-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, since a stray file would
  // change the count below.
  std::filesystem::remove_all(root);
  for (const SourceFile& f :
       WithFile(CleanTree(), {"src/low/low.cpp", "#include \"mid/mid.h\"\n"})) {
    // An ofstream creates no folders, so the parent must exist before the file is opened.
    std::filesystem::create_directories((root / f.path).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // ReadTree runs.
    std::ofstream(root / f.path) << f.text;
  }
  std::ofstream(root / "src/low/CMakeLists.txt") << "#include \"high/high.h\"\n";  // no C++ file
  std::filesystem::create_directories(root / "tests");
  // No target holds this file, so reading it would add a fault and break the comparison below.
  std::ofstream(root / "tests/t.cpp") << "#include \"high/high.h\"\n";  // outside the folders read

  const std::vector<SourceFile> tree = ReadTree(root, {"src"});
  // The files are in memory by now, so the folder can go before the checks and a failed one leaves
  // nothing behind.
  std::filesystem::remove_all(root);
  // low.cpp was replaced, not added, so the count is still that of the clean tree, 11; either
  // decoy would make it 12.
  EXPECT_EQ(tree.size(), CleanTree().size());
  EXPECT_EQ(
      CheckLayers(FixtureManifest(), tree),
      std::vector<std::string>{"src/low/low.cpp:1: #include \"mid/mid.h\": src/mid/mid.h is in "
                               "the mid layer, which the low layer may not use"});
}

TEST(LayerManifest, RefusesWhatItCannotRead) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The first three texts fail on a line of their own, and the error gives its number, counted
  // from 1. In the last three each line is well formed but names a layer or target that is not
  // declared, and the error names the entry that refers to it instead of a line.
  const Case cases[] = {
      {"layer low\nsees low_lib\n", "manifest line 2: sees before the first target"},
      {"layer low\ntarget a low b\n", "manifest line 2: cannot read \"target a low b\""},
      {"layer low\nfloor 1\n", "manifest line 2: cannot read \"floor 1\""},
      {"layer low mid\n", "layer low uses mid, which is no layer"},
      {"layer low\ntarget a mid\n", "target a is in layer mid, which is no layer"},
      {"layer low\ntarget a low\nsees b\n", "target a links b, which is no target"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseManifest(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace quire::layers
