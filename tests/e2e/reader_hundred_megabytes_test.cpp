// A text of 100 MB (the GPL-3 over and over, in sections that form feeds
// start), bound by the build's quire-bind as it stores such a text by
// default, and read on the screen: the menu it opens on, the first page, a
// section in the middle reached through the menu, and the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bind_reader.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "shown_lines.h"
#include "temp_dir.h"

namespace quire::e2e {
namespace {

constexpr const char* kLicence = "/usr/share/common-licenses/GPL-3";
constexpr int kSections = 40;
constexpr const char* kLastLine = "The last line of the whole text.";

// The text: kSections sections, each a title ("Stretch 7 of 40") behind a
// form feed and then `copies` of the licence, and a last line of its own.
// It is written to a file, never held whole.
class LicenceText {
 public:
  LicenceText(std::vector<std::string> licence, int64_t copies)
      : licence_(std::move(licence)), copies_(copies) {}

  int64_t SectionLines() const { return 1 + copies_ * static_cast<int64_t>(licence_.size()); }
  int64_t LineCount() const { return kSections * SectionLines() + 1; }
  int64_t SectionStart(int k) const { return 1 + (k - 1) * SectionLines(); }
  static std::string Title(int k) {
    return "Stretch " + std::to_string(k) + " of " + std::to_string(kSections);
  }

  std::string Line(int64_t n) const {
    if (n == LineCount()) return kLastLine;
    const int64_t at = (n - 1) % SectionLines();
    if (at == 0) return Title(static_cast<int>((n - 1) / SectionLines()) + 1);
    return licence_[static_cast<std::size_t>((at - 1) % static_cast<int64_t>(licence_.size()))];
  }

  bool WriteTo(const std::filesystem::path& path) const {
    std::string copy;
    for (const std::string& line : licence_) copy += line + '\n';
    std::ofstream out(path, std::ios::binary);
    for (int k = 1; k <= kSections; ++k) {
      out << '\f' << Title(k) << '\n';
      for (int64_t c = 0; c < copies_; ++c) out << copy;
    }
    out << kLastLine << '\n';
    out.close();
    return static_cast<bool>(out);
  }

 private:
  std::vector<std::string> licence_;
  int64_t copies_;
};

std::vector<std::string> ReadLines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReaderHundredMegabytes, TheMenuTheStartAMiddleSectionAndTheEndShowAsWritten) {
  std::vector<std::string> licence = ReadLines(kLicence);
  if (licence.empty()) GTEST_SKIP() << "no " << kLicence << " to make the text of";
  std::size_t licence_bytes = 0;
  for (const std::string& line : licence) licence_bytes += line.size() + 1;
  // QUIRE_E2E_BIG_TEXT_MB: 100, less in the sanitizers' build, where
  // binding 100 MB would take minutes and gigabytes more.
  const auto copies =
      static_cast<int64_t>(QUIRE_E2E_BIG_TEXT_MB * 1000000 / kSections / licence_bytes + 1);
  const LicenceText text(std::move(licence), copies);
  const TempDir dir;
  const std::filesystem::path source = dir.Path() / "licence.txt";
  ASSERT_TRUE(text.WriteTo(source));
  ASSERT_GE(std::filesystem::file_size(source), QUIRE_E2E_BIG_TEXT_MB * 1000000u);
  const std::string reader = (dir.Path() / "reader").string();
  const std::string said = (dir.Path() / "said").string();
  ASSERT_TRUE(BindFile(source.string(), reader, {}, said)) << ReadBytes(said);
  std::filesystem::remove(source);  // the reader holds the text now

  const TextLine line = [&](int64_t n) { return text.Line(n); };
  const int64_t count = text.LineCount();
  PtyOptions options;
  options.argv = {reader};
  auto t = StartAndSettle(options, "type letters");
  for (const int k : {1, kSections / 2 + 1, kSections}) {
    EXPECT_TRUE(t->ScreenContains(LicenceText::Title(k))) << t->ScreenText();
  }
  t->SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(ShowsLinesFrom(*t, 1, count, line));

  // The menu again, down to the section in the middle.
  const int middle = kSections / 2 + 1;
  t->Send("M");
  ASSERT_TRUE(t->WaitForText("type letters")) << t->ScreenText();
  for (int k = 1; k < middle; ++k) t->SendKey(VTERM_KEY_DOWN);
  t->SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(ShowsLinesFrom(*t, text.SectionStart(middle), count, line));

  t->SendKey(VTERM_KEY_END);
  const int step = t->Rows() - 3;  // the text rows less the one kept in view
  EXPECT_TRUE(ShowsLinesFrom(*t, count - step, count, line));
  EXPECT_TRUE(t->RowText(t->Rows()).find("100%") != std::string::npos) << t->RowText(t->Rows());
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e
