// An unbounded image appended to a copy of a reader: where quire-bind puts
// it, how it finds it again, what it refuses, and the bound programs run.

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "base/executable_search.h"
#include "bind/bind_tool.h"
#include "bind/elf_section.h"
#include "manuscript/image_locator.h"

namespace quire::bind {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as an empty vector rather than an error, so a caller that
// needs the contents has to check the size, as SetUp does.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes no two positions of which repeat in step with a page, so that an
// image read from the wrong offset shows.
Bytes Blob(std::size_t size, uint32_t seed) {
  Bytes b(size);
  // The product wraps modulo 2^32, and the added 1 gives seed 0 a nonzero start. An xorshift state
  // of zero would stay zero and fill the blob with zeros; none of the seeds used here gets there.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : b) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    byte = static_cast<uint8_t>(x);
  }
  return b;
}

// Unwraps the tool's variant. A refusal is recorded as a test failure with the tool's own message
// and gives an empty vector, which has no ELF header to read.
Bytes Bound(const Bytes& reader, const Bytes& image) {
  auto bound = WriteReaderWithUnboundedImage(reader, image);
  if (auto* message = std::get_if<std::string>(&bound)) ADD_FAILURE() << *message;
  return std::get_if<Bytes>(&bound) ? std::get<Bytes>(bound) : Bytes{};
}

// The table's place and length come straight from the ELF header, so the bytes must be a whole
// ELF64 file. Copying into real Elf64_Phdr objects avoids reading the byte vector through a
// pointer of another type.
std::vector<Elf64_Phdr> ProgramHeaders(const Bytes& elf) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  std::vector<Elf64_Phdr> entries(eh.e_phnum);
  std::memcpy(entries.data(), elf.data() + eh.e_phoff, eh.e_phnum * sizeof(Elf64_Phdr));
  return entries;
}

std::size_t Count(const std::vector<Elf64_Phdr>& entries, uint32_t type) {
  return static_cast<std::size_t>(std::count_if(
      entries.begin(), entries.end(), [&](const Elf64_Phdr& ph) { return ph.p_type == type; }));
}

class UnboundedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quire-unbounded-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the directory's real name only after
    // the call, and dir_ is set from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    reader_ = ReadFile(QUIRE_UNBOUND_PATH);
    ASSERT_GT(reader_.size(), 4096u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before the file is made executable and run. Linux refuses to execute a file that is still
    // open for writing.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // What a program prints on its standard output, which goes to a file in
  // the test's directory; empty when it fails.
  std::string Run(const std::string& program, const std::vector<std::string>& args = {}) {
    const std::string out = (dir_ / "out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened in the child, not in the test. O_TRUNC matters because runs within a
    // test reuse the same file, and a shorter output would otherwise keep the tail of a longer
    // one.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child gets an empty environment, so variables such as LD_LIBRARY_PATH set for the tests
    // do not reach it.
    char* envp[] = {nullptr};
    pid_t pid = 0;
    // With -1, WIFEXITED is false, so a spawn that fails falls into the failure branch below
    // without a check of its own.
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp) == 0)
      waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << program << " ended with status " << status;
      return "";
    }
    const Bytes printed = ReadFile(out);
    return std::string(printed.begin(), printed.end());
  }

  fs::path dir_;
  Bytes reader_;
};

// The line a bound program should print: the image's size, its 64-bit FNV-1a hash as 16 hex
// digits, and a fixed word. With no bytes the loop leaves the starting value, cbf29ce484222325 in
// hex, which is what the tests expect from a program that sees no image.
std::string Expected(const Bytes& image) {
  uint64_t hash = 14695981039346656037u;
  for (const uint8_t byte : image) hash = (hash ^ byte) * 1099511628211u;
  char line[80];
  std::snprintf(line, sizeof line, "%zu %016" PRIx64 " heap-after\n", image.size(), hash);
  return line;
}

TEST_F(UnboundedImageTest, ImageIsLoadedPastEverySegmentAndFoundAgain) {
  // 100,001 is 24 pages of 4096 bytes and 1,697 bytes more, so a size rounded to whole pages would
  // fail the checks below.
  const Bytes image = Blob(100'001, 1);
  const Bytes bound = Bound(reader_, image);
  ASSERT_FALSE(bound.empty());

  auto found = FindUnboundedImage(bound);
  // The message after << is evaluated only when the assertion fails, so taking the string out of
  // the variant does not throw on success.
  ASSERT_TRUE(std::holds_alternative<FileRange>(found)) << std::get<std::string>(found);
  const FileRange range = std::get<FileRange>(found);
  // The loader maps whole pages, so a segment's file offset and address must agree modulo the page
  // size; here both are checked to be multiples of 4096.
  EXPECT_EQ(range.offset % 4096, 0u);
  EXPECT_EQ(range.offset + range.size, bound.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bound.begin() + range.offset));

  const auto before = ProgramHeaders(reader_);
  const auto after = ProgramHeaders(bound);
  // The table keeps its length: one PT_NOTE entry gives way to the PT_LOAD of the image, so one
  // count rises by one and the other falls by one.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(Count(after, PT_LOAD), Count(before, PT_LOAD) + 1);
  EXPECT_EQ(Count(after, PT_NOTE), Count(before, PT_NOTE) - 1);
  EXPECT_EQ(Count(after, PT_GNU_PROPERTY), Count(before, PT_GNU_PROPERTY));
  // The loader may read the GNU properties through their PT_NOTE too.
  for (const Elf64_Phdr& property : before) {
    if (property.p_type != PT_GNU_PROPERTY) continue;
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Elf64_Phdr& ph) {
      return ph.p_type == PT_NOTE && ph.p_offset == property.p_offset;
    })) << "the note of the GNU properties was taken";
  }
  uint64_t last_end = 0;
  const Elf64_Phdr* last = nullptr;
  for (const Elf64_Phdr& ph : after) {
    if (ph.p_type != PT_LOAD) continue;
    // ELF wants PT_LOAD entries in ascending address order. Comparing with the end of the previous
    // segment, p_vaddr + p_memsz, also rules out overlap, and leaves last at the highest segment,
    // which must be the image's.
    EXPECT_GE(ph.p_vaddr, last_end) << "loaded segments out of the order of their addresses";
    last_end = ph.p_vaddr + ph.p_memsz;
    last = &ph;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->p_offset, range.offset);
  EXPECT_EQ(last->p_filesz, image.size());
  EXPECT_EQ(last->p_memsz, image.size());
  EXPECT_EQ(last->p_flags, uint32_t{PF_R});
  EXPECT_EQ(last->p_vaddr % 4096, 0u);
  auto section = FindElfSection(bound, kImageSectionName);
  ASSERT_TRUE(std::holds_alternative<FileRange>(section)) << std::get<std::string>(section);
  EXPECT_EQ(std::get<FileRange>(section).offset, range.offset);
  EXPECT_EQ(std::get<FileRange>(section).size, range.size);

  // The classic store is left as it was.
  std::string before_error, after_error;
  const auto classic_before = ImageOfReader(reader_, before_error);
  const auto classic_after = ImageOfReader(bound, after_error);
  ASSERT_TRUE(classic_before && classic_after) << before_error << after_error;
  EXPECT_EQ(*classic_before, *classic_after);
}

TEST_F(UnboundedImageTest, BindingAgainReplacesTheImage) {
  const Bytes small = Blob(5'000, 2);
  const Bytes once = Bound(reader_, small);
  const Bytes big_then_small = Bound(Bound(reader_, Blob(300'000, 3)), small);
  // Byte equality shows that nothing of the 300,000-byte image, neither its content nor its size
  // in some header, outlives binding again with 5,000 bytes.
  EXPECT_EQ(big_then_small, once);
  EXPECT_EQ(Bound(once, small), once);

  const Bytes other = Blob(7'000, 4);
  const Bytes rebound = Bound(once, other);
  auto found = FindUnboundedImage(rebound);
  ASSERT_TRUE(std::holds_alternative<FileRange>(found)) << std::get<std::string>(found);
  EXPECT_EQ(std::get<FileRange>(found).size, other.size());
  EXPECT_TRUE(
      std::equal(other.begin(), other.end(), rebound.begin() + std::get<FileRange>(found).offset));
}

TEST_F(UnboundedImageTest, HeadAndImageWrittenApartMakeTheSameReader) {
  const Bytes image = Blob(12'345, 5);
  // The head is made from the image's size alone, so a writer can put it out first and append the
  // image afterwards.
  auto head = ReaderHeadForUnboundedImage(reader_, image.size());
  ASSERT_TRUE(std::holds_alternative<Bytes>(head)) << std::get<std::string>(head);
  Bytes joined = std::get<Bytes>(head);
  joined.insert(joined.end(), image.begin(), image.end());
  EXPECT_EQ(joined, Bound(reader_, image));
}

// Where `name` is spelt in the file: the section name table's copy.
std::size_t NameAt(const Bytes& elf, std::string_view name) {
  // Gives the first match. 0 can stand for not found because an ELF file starts with its magic
  // number, so no name lies there.
  const auto at = std::search(elf.begin(), elf.end(), name.begin(), name.end());
  return at == elf.end() ? 0 : static_cast<std::size_t>(at - elf.begin());
}

TEST_F(UnboundedImageTest, FaultyReadersAreRefusedWithTheirFault) {
  const Bytes image = Blob(1'000, 6);
  const auto headers = ProgramHeaders(reader_);
  Elf64_Ehdr eh;
  std::memcpy(&eh, reader_.data(), sizeof eh);

  Bytes no_note = reader_;  // the build ID's notes are gone; the properties' stay
  for (std::size_t i = 0; i < headers.size(); ++i) {
    Elf64_Phdr ph = headers[i];
    if (ph.p_type != PT_NOTE || ph.p_offset == 0) continue;
    bool property = false;
    // A PT_NOTE at the same file offset as a PT_GNU_PROPERTY entry describes the same note. It is
    // spared so that the refusal below proves the tool will not take it.
    for (const auto& other : headers)
      property |= other.p_type == PT_GNU_PROPERTY && other.p_offset == ph.p_offset;
    if (property) continue;
    // Overwriting the type keeps the table's length and the places of the other entries. The
    // expected refusal also shows that a PT_NULL entry is not taken for the image.
    ph.p_type = PT_NULL;
    std::memcpy(no_note.data() + eh.e_phoff + i * sizeof ph, &ph, sizeof ph);
  }
  // Without its PT_GNU_PROPERTY, the properties' PT_NOTE is known by its note.
  Bytes properties_unlisted = no_note;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    Elf64_Phdr ph = headers[i];
    if (ph.p_type != PT_GNU_PROPERTY) continue;
    ph.p_type = PT_NULL;
    std::memcpy(properties_unlisted.data() + eh.e_phoff + i * sizeof ph, &ph, sizeof ph);
  }
  Bytes no_locator = reader_;
  const std::size_t name = NameAt(no_locator, manuscript::kLocatorSectionName);
  ASSERT_NE(name, 0u);
  no_locator[name + 1] = 'M';
  Bytes unsigned_locator = reader_;
  const auto locator = FindElfSection(reader_, manuscript::kLocatorSectionName);
  ASSERT_TRUE(std::holds_alternative<FileRange>(locator));
  unsigned_locator[std::get<FileRange>(locator).offset] ^= 0xff;
  const Bytes cut_short(reader_.begin(), reader_.begin() + reader_.size() / 2);
  // An ELF header alone, with neither program nor section headers.
  Bytes bare(sizeof(Elf64_Ehdr), 0);
  // Only the identification bytes are copied, so the file passes for ELF while e_phoff, e_phnum
  // and the section fields stay 0.
  std::memcpy(bare.data(), reader_.data(), EI_NIDENT);
  Bytes text = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};

  struct Case {
    const char* what;
    Bytes reader;
    const char* message;
  } cases[] = {
      {"no ELF", text, "not an ELF executable"},
      {"bare header", bare, "no program header table"},
      {"no note to take", no_note, "no program header to load an unbounded image with"},
      {"only the properties' note", properties_unlisted,
       "no program header to load an unbounded image with"},
      {"no locator", no_locator, "no .manuscript_locator section"},
      {"damaged locator", unsigned_locator, "holds no locator quire-bind knows"},
      {"cut short", cut_short, "cut short"},
  };
  for (const Case& c : cases) {
    auto bound = WriteReaderWithUnboundedImage(c.reader, image);
    ASSERT_TRUE(std::holds_alternative<std::string>(bound)) << c.what;
    EXPECT_NE(std::get<std::string>(bound).find(c.message), std::string::npos)
        << c.what << ": " << std::get<std::string>(bound);
  }
  auto empty = WriteReaderWithUnboundedImage(reader_, {});
  ASSERT_TRUE(std::holds_alternative<std::string>(empty));
  EXPECT_EQ(std::get<std::string>(empty), "the unbounded image is empty");
}

TEST_F(UnboundedImageTest, FindingTellsWhyThereIsNoImage) {
  const Bytes bound = Bound(reader_, Blob(50'000, 7));
  // One missing byte is enough: the recorded range then ends one past the file.
  const Bytes cut_short(bound.begin(), bound.end() - 1);
  struct Case {
    const char* what;
    Bytes reader;
    const char* message;
  } cases[] = {
      {"unbound", reader_, "this reader carries no unbounded image"},
      {"image cut short", cut_short, "cut short"},
  };
  for (const Case& c : cases) {
    auto found = FindUnboundedImage(c.reader);
    ASSERT_TRUE(std::holds_alternative<std::string>(found)) << c.what;
    EXPECT_NE(std::get<std::string>(found).find(c.message), std::string::npos)
        << c.what << ": " << std::get<std::string>(found);
  }
}

// The programs run with the image: a position-independent one, linked
// dynamically like the tests, and one linked statically like the reader.
TEST_F(UnboundedImageTest, BoundProgramsSeeTheImageInMemory) {
  std::vector<std::string> programs = {PRINT_UNBOUNDED_IMAGE_PATH};
  // An empty path means there is no static program to run. The literal is wrapped in std::string
  // so that the comparison is of characters, not pointers.
  if (std::string(PRINT_UNBOUNDED_IMAGE_STATIC_PATH) != "")
    programs.push_back(PRINT_UNBOUNDED_IMAGE_STATIC_PATH);
  const Bytes image = Blob(50u << 20, 8);
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const Bytes stand_in = ReadFile(program);
    const std::string unbound = Write("unbound", stand_in);
    EXPECT_EQ(Run(unbound), "0 cbf29ce484222325 heap-after\n");
    const std::string bound = Write("bound", Bound(stand_in, image));
    EXPECT_EQ(Run(bound), Expected(image));
    fs::remove(bound);
  }
}

// strip keeps the image, which has a section of its own; its segment and
// the locator still find it, in the program and for quire-bind.
TEST_F(UnboundedImageTest, AReaderStrippedAfterBindingKeepsItsImage) {
  const Bytes image = Blob(1u << 20, 9);
  const std::string bound = Write("bound", Bound(ReadFile(PRINT_UNBOUNDED_IMAGE_PATH), image));
  const char* path = std::getenv("PATH");
  const auto strip = base::FindExecutable("strip", path != nullptr ? path : "/usr/bin:/bin");
  if (!strip) GTEST_SKIP() << "no strip on PATH";
  Run(*strip, {bound});
  EXPECT_EQ(Run(bound), Expected(image));
  const Bytes stripped = ReadFile(bound);
  auto found = FindUnboundedImage(stripped);
  ASSERT_TRUE(std::holds_alternative<FileRange>(found)) << std::get<std::string>(found);
  EXPECT_TRUE(
      std::equal(image.begin(), image.end(), stripped.begin() + std::get<FileRange>(found).offset));

  // strip wrote its section names and headers after the image; binding
  // again moves them down in place of the old image, and no further.
  const Bytes other = Blob(3'000, 11);
  const Bytes rebound = Bound(stripped, other);
  EXPECT_LT(rebound.size(), stripped.size());
  // Binding the same image once more must change nothing. If the moved section names and headers
  // crept further with each binding, the two files would differ.
  EXPECT_EQ(Bound(rebound, other), rebound);
  EXPECT_EQ(Run(Write("rebound", rebound)), Expected(other));
}

// A program whose image's segment has lost its bytes (a tool that rewrote
// the file and kept only the sections it knew) sees no image rather than
// reading memory it does not have.
TEST_F(UnboundedImageTest, ASegmentEmptiedOfItsImageShowsNone) {
  Bytes bound = Bound(ReadFile(PRINT_UNBOUNDED_IMAGE_PATH), Blob(1u << 20, 10));
  Elf64_Ehdr eh;
  std::memcpy(&eh, bound.data(), sizeof eh);
  const auto headers = ProgramHeaders(bound);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    Elf64_Phdr ph = headers[i];
    // The image's segment is recognised by its file size, exactly 1,048,576 bytes. Were none to
    // match, the program would still find its image and the last check would fail.
    if (ph.p_type != PT_LOAD || ph.p_filesz != 1u << 20) continue;
    // Both sizes go to 0, since ELF does not allow a file size above the memory size. The image's
    // bytes stay in the file but this segment no longer maps them.
    ph.p_filesz = ph.p_memsz = 0;
    std::memcpy(bound.data() + eh.e_phoff + i * sizeof ph, &ph, sizeof ph);
  }
  EXPECT_EQ(Run(Write("emptied", bound)), "0 cbf29ce484222325 heap-after\n");
}

}  // namespace
}  // namespace quire::bind
