#include "console/curses/built_in_terminfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/curses/terminfo_entry.h"

namespace quire::console::curses {
namespace {

TEST(BuiltInTerminfo, HoldsEveryTypeItFallsBackTo) {
  for (const char* name : {"xterm-256color", "xterm", "screen-256color", "linux", "vt100"}) {
    SCOPED_TRACE(name);
    const BuiltInEntry* entry = FindBuiltInEntry(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_GT(entry->data.size(), 12u);
    // The compiled format's magic, 0432 or (with 32-bit numbers) 01036, and
    // the entry's names, which start with its own.
    const unsigned magic = entry->data[0] | (entry->data[1] << 8);
    EXPECT_TRUE(magic == 0432 || magic == 01036) << "magic " << magic;
    const std::string names(reinterpret_cast<const char*>(entry->data.data()) + 12,
                            std::string_view(name).size() + 1);
    EXPECT_TRUE(names == std::string(name) + "|" || names == std::string(name) + ",") << names;
  }
  EXPECT_EQ(FindBuiltInEntry("xterm-kitty"), nullptr);
  EXPECT_EQ(FindBuiltInEntry("dumb"), nullptr);
}

// The reader's own entries are read from memory: no file is written to
// read one (a private terminfo directory was, which a kill in the first
// milliseconds could leave behind), and they give what the database's
// entries of the same types give.
TEST(BuiltInTerminfo, EachReadsFromMemoryAsTheDatabasesEntry) {
  for (const BuiltInEntry& built_in : BuiltInEntries()) {
    SCOPED_TRACE(std::string(built_in.name));
    const std::unique_ptr<TerminfoEntry> own = TerminfoEntry::FromMemory(built_in.data);
    ASSERT_NE(own, nullptr);
    const std::unique_ptr<TerminfoEntry> system =
        TerminfoEntry::FromDatabase(std::string(built_in.name));
    ASSERT_NE(system, nullptr) << "the build machine's database has it";
    for (const char* name : {"cup", "smcup", "kcuu1", "kf1", "kPRV5", "setaf", "sgr0"}) {
      EXPECT_EQ(own->String(name), system->String(name)) << name;
    }
    EXPECT_EQ(own->Number("colors"), system->Number("colors"));
    EXPECT_EQ(own->Flag("am"), system->Flag("am"));
  }
}

TEST(BuiltInTerminfo, BytesThatAreNoEntryGiveNone) {
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(TerminfoEntry::FromMemory(junk), nullptr);
  EXPECT_EQ(TerminfoEntry::FromMemory({}), nullptr);
}

}  // namespace
}  // namespace quire::console::curses
