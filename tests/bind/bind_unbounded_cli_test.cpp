// quire-bind run as a program on texts for the unbounded store: the image it
// writes, the readers it writes it into, what it extracts from them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bind_program.h"
#include "manuscript/manuscript.h"
#include "manuscript/unbounded.h"
#include "manuscript/unbounded_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace m = quire::manuscript;

class BindUnbounded : public quire::bind::testing::BindProgramTest {};

using quire::bind::testing::ReadText;
using quire::bind::testing::Result;
using quire::bind::testing::WriteText;

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// "αβγ ~ ξ": Greek and a tilde, which the classic store would replace.
const std::string kGreek = "\xCE\xB1\xCE\xB2\xCE\xB3 ~ \xCE\xBE";

TEST_F(BindUnbounded, AGreekTextIsStoredAsItsUtf8AndExtracted) {
  WriteText(P("greek.txt"), "first line\n" + kGreek + "\n");
  const Result bound =
      Bind({P("greek.txt"), "-o", P("r"), "--viewer", QUIRE_UNBOUND_PATH, "--store", "unbounded"});
  ASSERT_EQ(bound.status, 0) << bound.err;
  EXPECT_EQ(bound.err, "");
  const Result extracted = Bind({"--extract", P("r"), "-o", P("image")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  const std::string image = ReadText(P("image"));
  ASSERT_EQ(m::ValidateUnboundedImage(Bytes(image)), std::nullopt);
  std::string error;
  auto ms = m::UnboundedManuscript::Open(Bytes(image), error);
  ASSERT_TRUE(ms) << error;
  ASSERT_EQ(ms->LineCount(), 2u);
  EXPECT_EQ(ms->Line(1), "first line");
  EXPECT_EQ(ms->Line(2), kGreek);
  EXPECT_EQ(ms->BarLabel(), "greek.txt");

  // The copied reader's own classic image rides along untouched.
  const std::string reader = ReadText(QUIRE_UNBOUND_PATH), copy = ReadText(P("r"));
  ASSERT_EQ(Bind({"--extract", QUIRE_UNBOUND_PATH, "-o", P("classic-before")}).status, 0);
  EXPECT_NE(copy.find(ReadText(P("classic-before"))), std::string::npos);
}

// Without --store, -v says which store and why.
TEST_F(BindUnbounded, VerboseSaysWhichStoreAndWhy) {
  struct Case {
    std::string text, said;
  };
  const Case cases[] = {
      {"plain words\n", "is stored classic: it fits"},
      {"a \xCE\xBE b\n", "is stored unbounded: \xCE\xBE (U+03BE) has no form in code page 437"},
      {kGreek + "\n",
       "is stored unbounded: \xCE\xB1 (U+03B1) stands in a Greek word, which is transliterated"},
      {"a~b\n", "is stored unbounded: a tilde is the section mark of code page 437 text"},
  };
  for (const Case& c : cases) {
    WriteText(P("t.txt"), c.text);
    const Result r = Bind({P("t.txt"), "-o", P("r"), "--viewer", QUIRE_UNBOUND_PATH, "-v"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(P("t.txt") + " " + c.said + "\n"), std::string::npos) << r.err;
    fs::remove(P("r"));
  }
}

// The running stand-in shows which image it found: an unbounded one, then
// none once a classic text is bound over it.
TEST_F(BindUnbounded, ClassicOverUnboundedDropsTheUnboundedImage) {
  WriteText(P("greek.txt"), kGreek + "\n");
  WriteText(P("plain.txt"), "plain\n");
  ASSERT_EQ(Bind({P("greek.txt"), "-o", P("r1"), "--viewer", PRINT_UNBOUNDED_IMAGE_PATH}).status,
            0);
  ASSERT_EQ(Bind({"--extract", P("r1"), "-o", P("image")}).status, 0);
  const std::string size = std::to_string(ReadText(P("image")).size());
  const Result first = Run(P("r1"), {});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.substr(0, first.out.find(' ')), size) << first.out;

  const Result rebound = Bind({P("plain.txt"), "-o", P("r2"), "--viewer", P("r1")});
  ASSERT_EQ(rebound.status, 0) << rebound.err;
  const Result second = Run(P("r2"), {});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.substr(0, 2), "0 ") << second.out;
  // --extract now finds the classic image that was bound.
  ASSERT_EQ(Bind({"--extract", P("r2"), "--source", "-o", P("back.qs")}).status, 0);
  EXPECT_NE(ReadText(P("back.qs")).find("\nplain\n"), std::string::npos) << ReadText(P("back.qs"));
}

TEST_F(BindUnbounded, AnUnboundedImageBindsAsItStands) {
  WriteText(P("greek.txt"), kGreek + "\n");
  ASSERT_EQ(Bind({P("greek.txt"), "-o", P("r1"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r1"), "-o", P("image")}).status, 0);
  const Result r = Bind({"--image", P("image"), "-o", P("r2"), "--viewer", QUIRE_UNBOUND_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Bind({"--extract", P("r2"), "-o", P("image2")}).status, 0);
  EXPECT_EQ(ReadText(P("image2")), ReadText(P("image")));

  // One byte of a line changed: the full check refuses it, nothing written.
  std::string bad = ReadText(P("image"));
  bad[bad.find("\xCE\xBE")] = '\x1F';
  WriteText(P("bad"), bad);
  const Result refused = Bind({"--image", P("bad"), "-o", P("r3"), "--viewer", QUIRE_UNBOUND_PATH});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind(P("bad") + ": error: ", 0), 0u) << refused.err;
  EXPECT_FALSE(fs::exists(P("r3")));
}

std::string Code(uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// An image with all a source has to say: every style (one left on at a
// line's end, one switched on twice), levels 1..3, more Info lines and
// menu headings than a classic reader holds, an empty Info line, titles
// long, empty, with blanks or quotes at their ends, tabs, a tilde, a
// section mark, and the characters the markup gives a meaning.
m::UnboundedDescription EveryFeature() {
  namespace u = quire::manuscript::unbounded;
  m::UnboundedDescription d;
  d.BarLabel = " \xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 ~ label ";
  d.LeftMargin = 3;
  d.ColourScheme = 17;
  d.MenuStyle = 200;
  d.OutputOptions = 2;
  d.MenuHeadings = {"First", "\"Quoted\"", "", "fourth"};
  for (int i = 1; i <= 12; ++i) d.InfoLines.push_back("Info " + std::to_string(i));
  d.InfoLines[3] = "";
  d.lines = {
      Code(u::kBoldOn) + "bold" + Code(u::kBoldOff) + " " + Code(u::kItalicOn) + "it" +
          Code(u::kItalicOff) + " " + Code(u::kUnderlineOn) + "under" + Code(u::kUnderlineOff) +
          " " + Code(u::kCodeOn) + "code" + Code(u::kCodeOff) + " " + Code(u::kHeadingOn) + "head" +
          Code(u::kHeadingOff) + " " + Code(u::kStrikeOn) + "gone" + Code(u::kStrikeOff) + " " +
          Code(u::kLinkOn) + "link" + Code(u::kLinkOff),
      "\ttab\tand ~ tilde " + Code(u::kSectionMark) + "mark",
      "@the start, a \\ backslash, * star, __ underscores_" + Code(u::kUnderlineOn) + "_",
      Code(u::kBoldOn) + Code(u::kBoldOn) + "doubled, left on " + Code(u::kHeadingOn) + "here",
      "",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and \xF0\x9F\x98\x80   ",
      Code(u::kItalicOn) + "*" + Code(u::kItalicOff) + "** " + Code(u::kItalicOn),
      "last",
  };
  d.Sections = {{1, 1, "One"},
                {2, 2, std::string(300, 'T')},
                {3, 3, ""},
                {5, 1, " spaced "},
                {7, 3, "\\ * __ @ \"q\""}};
  return d;
}

// The source --extract --source writes binds back, with --store unbounded,
// to the very image it was extracted from.
TEST_F(BindUnbounded, TheSourceOfAnUnboundedImageBindsBackToIt) {
  std::vector<uint8_t> written;
  ASSERT_EQ(m::WriteUnboundedImage(EveryFeature(), written), std::nullopt);
  const std::string image(written.begin(), written.end());
  WriteText(P("image"), image);
  ASSERT_EQ(Bind({"--image", P("image"), "-o", P("r1"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  const Result source = Bind({"--extract", P("r1"), "--source", "-o", P("back.qm")});
  ASSERT_EQ(source.status, 0) << source.err;
  const std::string text = ReadText(P("back.qm"));
  EXPECT_NE(text.find("\n@level 2\n@section " + std::string(300, 'T') + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\\ttab\\tand ~ tilde \\Mmark\n"), std::string::npos) << text;
  const Result rebound =
      Bind({P("back.qm"), "--store", "unbounded", "-o", P("r2"), "--viewer", QUIRE_UNBOUND_PATH});
  ASSERT_EQ(rebound.status, 0) << rebound.err;
  EXPECT_EQ(rebound.err, "");
  ASSERT_EQ(Bind({"--extract", P("r2"), "-o", P("image2")}).status, 0);
  EXPECT_TRUE(ReadText(P("image2")) == image) << text;

  // So does the source of a Markdown document bound by default.
  WriteText(P("doc.md"),
            "# Top ~\n\nSome `code`, ~~gone~~, [a link](https://x.org) and **bold**.\n\n"
            "## Second\n\n```\n\tcode\n```\n\n### Third\n\ntext \xCE\xBE\n");
  ASSERT_EQ(Bind({P("doc.md"), "-o", P("r3"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r3"), "-o", P("md-image")}).status, 0);
  ASSERT_EQ(Bind({"--extract", P("r3"), "--source", "-o", P("md.qm")}).status, 0);
  ASSERT_EQ(
      Bind({P("md.qm"), "--store", "unbounded", "-o", P("r4"), "--viewer", QUIRE_UNBOUND_PATH})
          .status,
      0);
  ASSERT_EQ(Bind({"--extract", P("r4"), "-o", P("md-image2")}).status, 0);
  EXPECT_TRUE(ReadText(P("md-image2")) == ReadText(P("md-image"))) << ReadText(P("md.qm"));
}

// A character that reading a source turns into U+FFFD cannot be written.
TEST_F(BindUnbounded, TheSourceOfAnUnboundedImageRefusesWhatItCannotSay) {
  m::UnboundedDescription d = EveryFeature();
  d.lines[1] = "private \xEF\x9C\x85 use";  // U+F705
  std::vector<uint8_t> written;
  ASSERT_EQ(m::WriteUnboundedImage(d, written), std::nullopt);
  WriteText(P("image"), std::string(written.begin(), written.end()));
  ASSERT_EQ(Bind({"--image", P("image"), "-o", P("r"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  const Result r = Bind({"--extract", P("r"), "--source", "-o", P("back.qm")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, P("r") +
                       ": error: line 2 holds a character the source format cannot write\n"
                       "quire-bind: no source written\n");
  EXPECT_FALSE(fs::exists(P("back.qm")));
}

// Unbounded, then classic, then unbounded again into the same reader: the
// image the classic bind set aside is replaced, and the reader shows the
// last text (on a standard output that is no terminal, its lines).
TEST_F(BindUnbounded, UnboundedAgainAfterAClassicBind) {
  WriteText(P("first.txt"), "first " + kGreek + "\n");
  WriteText(P("plain.txt"), "plain\n");
  WriteText(P("last.txt"), "last " + kGreek + "\n");
  ASSERT_EQ(Bind({P("first.txt"), "-o", P("r1"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  ASSERT_EQ(Bind({P("plain.txt"), "-o", P("r2"), "--viewer", P("r1")}).status, 0);
  const Result again = Bind({P("last.txt"), "-o", P("r3"), "--viewer", P("r2")});
  ASSERT_EQ(again.status, 0) << again.err;
  // Bound as often as it may be, the copy is as long as one bound once.
  ASSERT_EQ(Bind({P("last.txt"), "-o", P("once"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  EXPECT_EQ(fs::file_size(P("r3")), fs::file_size(P("once")));
  const Result shown = Run(P("r3"), {});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "last " + kGreek + "\n");
  ASSERT_EQ(Bind({"--extract", P("r3"), "--source", "-o", P("back.qm")}).status, 0);
  EXPECT_NE(ReadText(P("back.qm")).find("\nlast " + kGreek + "\n"), std::string::npos);
}

// The image goes out in parts (the reader's head, the image's front, its
// text as held): a write that fails in the text leaves the reader that was
// there as it was, and no temporary; the same bind with room writes a
// reader whose every line reads back.
TEST_F(BindUnbounded, AWriteThatFailsMidwayLeavesTheOldReader) {
  std::string text;
  for (int n = 1; n <= 60000; ++n) text += "line " + std::to_string(n) + " \xCE\xBE of the text\n";
  WriteText(P("big.txt"), text);
  WriteText(P("small.txt"), "small\n");
  ASSERT_EQ(Bind({P("small.txt"), "-o", P("r"), "--viewer", QUIRE_UNBOUND_PATH}).status, 0);
  const std::string before = ReadText(P("r"));
  const auto head = static_cast<rlim_t>(fs::file_size(QUIRE_UNBOUND_PATH));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Past the head and the front, within the text.
    const rlimit limit = {head + text.size() / 2, head + text.size() / 2};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int said = ::open(P("said").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(said, STDERR_FILENO);
    ::execl(QUIRE_BIND_PATH, QUIRE_BIND_PATH, P("big.txt").c_str(), "-o", P("r").c_str(),
            "--viewer", QUIRE_UNBOUND_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = ReadText(P("said"));
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
  EXPECT_TRUE(ReadText(P("r")) == before) << "the old reader, untouched";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.txt", "r", "said", "small.txt"}));

  const Result bound = Bind({P("big.txt"), "-o", P("r"), "--viewer", QUIRE_UNBOUND_PATH});
  ASSERT_EQ(bound.status, 0) << bound.err;
  ASSERT_EQ(Bind({"--extract", P("r"), "-o", P("image")}).status, 0);
  const std::string image = ReadText(P("image"));
  ASSERT_EQ(m::ValidateUnboundedImage(Bytes(image)), std::nullopt);
  std::string error;
  auto ms = m::UnboundedManuscript::Open(Bytes(image), error);
  ASSERT_TRUE(ms) << error;
  ASSERT_EQ(ms->LineCount(), 60000u);
  for (const uint64_t n : {uint64_t{1}, uint64_t{29999}, uint64_t{60000}})
    EXPECT_EQ(ms->Line(n), "line " + std::to_string(n) + " \xCE\xBE of the text");
}

}  // namespace
