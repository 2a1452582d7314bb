// Reading a test manuscript from its source as quire-bind stores it: the
// fields its directives set, and each text line with its style codes, its
// escapes taken and its tabs gone out to their stops.

#include "source_manuscript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace quire::e2e {
namespace {

// The temporary stream is closed at the end of its statement, so the bytes are in the file before
// ReadSource opens it. Binary mode keeps CR LF as given. A second call with the same directory
// overwrites the file.
SourceManuscript Read(const TempDir& dir, const std::string& source) {
  const std::string path = (dir.Path() / "source.qm").string();
  std::ofstream(path, std::ios::binary) << source;
  return ReadSource(path);
}

// Keeps a code apart from the text after it; in a literal, "\x06b" would take the b as another hex
// digit.
std::string Codes(std::initializer_list<char> codes) { return std::string(codes); }

// Each case runs a whole source through ReadSource and compares just the stored lines. The é row
// shows that stops count characters: é is two bytes but one column, so seven blanks follow it, not
// six.
TEST(SourceManuscript, LinesAsTheReaderDecodesThem) {
  const struct {
    const char* name;
    std::string source;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain lines, an empty one kept", "one\n\nthree\n", {"one", "", "three"}},
      {"CR LF ends and a byte order mark", "\xEF\xBB\xBFone\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\ntwo", {"one", "two"}},
      {"directives and comments are no lines", "@label L\n@# note\nline\n", {"line"}},
      {"markup switches",
       "a **b** *i* __u__\n",
       {"a " + Codes({kBoldOn}) + "b" + Codes({kBoldOff}) + " " + Codes({kItalicOn}) + "i" +
        Codes({kItalicOff}) + " " + Codes({kUnderlineOn}) + "u" + Codes({kUnderlineOff})}},
      {"markup runs on: closed at the line's end, opened again",
       "x *y\nz* w\n",
       {"x " + Codes({kItalicOn}) + "y" + Codes({kItalicOff}),
        Codes({kItalicOn}) + "z" + Codes({kItalicOff}) + " w"}},
      {"two styles carried reopen bold first",
       "*__a\nb__*\n",
       {Codes({kItalicOn, kUnderlineOn}) + "a" + Codes({kItalicOff, kUnderlineOff}),
        Codes({kItalicOn, kUnderlineOn}) + "b" + Codes({kUnderlineOff, kItalicOff})}},
      {"an escape's style ends with its line, unclosed",
       "\\Bbold\nplain\n",
       {Codes({kBoldOn}) + "bold", "plain"}},
      {"escaped characters", "\\@at \\*star\\* \\_\\_ \\\\\n", {"@at *star* __ \\"}},
      {"a single underscore is a character", "QUIRE_PRINTER\n", {"QUIRE_PRINTER"}},
      {"tabs to stops of eight characters",
       "ab\tc\n\td\né\tf\n",
       {"ab      c", "        d", "é       f"}},
      {"a style left on ends at a section",
       "*a\n@section\nb\n",
       {Codes({kItalicOn}) + "a" + Codes({kItalicOff}), "b"}},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so no source is left over from the one before.
    const TempDir dir;
    EXPECT_EQ(Read(dir, c.source).lines, c.lines) << c.name;
  }
}

TEST(SourceManuscript, TheFieldsOfTheDirectives) {
  const TempDir dir;
  const SourceManuscript m = Read(dir,
                                  "@label   The Label  \n"
                                  "@margin 3\n"
                                  "@heading First heading\n"
                                  "@info \"  quoted  \"\n"
                                  "@info\n"
                                  "@colours 5\n"
                                  "@section Opening\n"
                                  "one\n"
                                  "two\n"
                                  "@section Second\n"
                                  "three\n"
                                  "@section\n"
                                  "four\n");
  EXPECT_EQ(m.BarLabel, "The Label");
  EXPECT_EQ(m.LeftMargin, 3);
  EXPECT_EQ(m.MenuHeadings, std::vector<std::string>{"First heading"});
  // The quoted value keeps its blanks, and a bare @info still adds an empty line.
  EXPECT_EQ(m.InfoLines, (std::vector<std::string>{"  quoted  ", ""}));
  // No text comes before the first section, so it starts at 0 + 1; "one" and "two" put the second
  // at 3, and "three" puts the last at 4.
  EXPECT_EQ(m.SectionStarts, (std::vector<int>{1, 3, 4}));
  // The untitled third section adds a start but no title, so this list is shorter than the starts.
  EXPECT_EQ(m.SectionTitles, (std::vector<std::string>{"Opening", "Second"}));
  EXPECT_EQ(m.LineCount(), 4);
  EXPECT_EQ(m.Line(3), "three");
  EXPECT_EQ(m.ShownText(1), "   one");
  // The lines run from 1 to 4, so 5 is the first number past the end.
  EXPECT_THROW(m.Line(5), std::out_of_range);
}

TEST(SourceManuscript, WhatQuireBindRefusesIsNamedByFileAndLine) {
  const TempDir dir;
  // One source fails in TextLine, the other in Directive; both do so on their second line, which
  // shows that the counter moves past a good line first.
  for (const std::string& source : {std::string("fine\n\\q\n"), std::string("fine\n@nonsense\n")}) {
    try {
      Read(dir, source);
      // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the loop go
      // on to the next source.
      ADD_FAILURE() << "read: " << source;
    } catch (const std::runtime_error& e) {
      // Position 0 means that the message begins with the path and line, not merely that it holds
      // them.
      EXPECT_EQ(std::string(e.what()).find((dir.Path() / "source.qm").string() + ":2: "), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace quire::e2e
