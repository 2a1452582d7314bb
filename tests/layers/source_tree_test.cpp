// The project's own tree against the manifest of this build: every include
// of src/ keeps to the layers and to what its target links.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layer_check.h"

namespace quire::layers {
namespace {

TEST(Layers, SourceTreeKeepsToItsLayers) {
  std::ifstream in(QUIRE_LAYER_MANIFEST);
  ASSERT_TRUE(in) << "no manifest at " << QUIRE_LAYER_MANIFEST;
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  const std::optional<Manifest> manifest = ParseManifest(text.str(), error);
  ASSERT_TRUE(manifest) << error;
  ASSERT_TRUE(manifest->targets.contains("quire-unbound") &&
              manifest->targets.contains("quire-bind"))
      << "the manifest lacks the programs";

  const std::vector<SourceFile> tree = ReadTree(QUIRE_SOURCE_DIR, {"src"});
  ASSERT_GT(tree.size(), 50u) << "the tree was not found under " << QUIRE_SOURCE_DIR;
  for (const std::string& fault : CheckLayers(*manifest, tree)) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace quire::layers
