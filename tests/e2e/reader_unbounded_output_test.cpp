// The Info box, Send to file and printing of a reader that carries an
// unbounded image, in a real terminal: the box on the screen, the bytes of
// the file and the bytes the spooler receives.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "manuscript/unbounded_writer.h"
#include "printing_steps.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"
#include "unbounded_images.h"

namespace quire::e2e {
namespace {

// Each line as stored, as a file in UTF-8, and in code page 437.
struct TextLine {
  std::string stored;
  std::string utf8;
  std::string cp437;
};

const TextLine kText[] = {
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0",
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0",
     std::string(12, '?')},
    {"\x01\xE5\xA4\xAA\xE5\xAD\x97\x02 and \x10\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xAF\x11",
     "\xE5\xA4\xAA\xE5\xAD\x97 and \xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xAF", "???? and ??????"},
    {"\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 \xCE\xB1\tend",
     "\xCE\x9B\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 \xCE\xB1        end", "????? \xE0        end"},
    {"\x1E"
     "emoji \xF0\x9F\x98\x80",
     "emoji \xF0\x9F\x98\x80", "emoji ??"},
    {"", "", ""},
};

manuscript::UnboundedDescription JapaneseText() {
  manuscript::UnboundedDescription d;
  d.BarLabel = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  d.LeftMargin = 1;
  for (const TextLine& l : kText) d.lines.push_back(l.stored);
  d.InfoLines = {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
                 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xAA\xAC\xE6\x98\x8E",
                 std::string(70, 'x')};
  return d;
}

bool WaitForBytes(PtyTerminal& t, const std::filesystem::path& path, std::size_t size) {
  return t.WaitFor(
      [&] {
        std::error_code error;
        return std::filesystem::file_size(path, error) == size && !error;
      },
      Millis(3000));
}

struct FileCase {
  const char* name;
  std::optional<std::string> setting;  // QUIRE_TEXT_ENCODING
  bool utf8;
};

TEST(ReaderUnboundedOutput, SendsAJapaneseTextToAFileByteForByte) {
  const FileCase cases[] = {
      {"utf-8", "utf-8", true},
      {"utf-8 when unset", std::nullopt, true},
      {"utf-8 when empty", "", true},
      {"code page 437 when asked for", "cp437", false},
  };
  for (const FileCase& c : cases) {
    const TempDir dir;
    PtyOptions options = ReaderOptions(BindImage(dir, ImageOf(JapaneseText())));
    if (c.setting) options.environment = {{"QUIRE_TEXT_ENCODING", *c.setting}};
    auto t = StartAndSettle(options);
    EXPECT_TRUE(t->RowText(25).find("<P>rint, <T>o file, <Q>uit") != std::string::npos)
        << c.name << t->RowText(25);
    t->Send("t");
    ASSERT_TRUE(t->WaitForText(kScopeQuestion)) << t->ScreenText();
    t->Send("w");
    ASSERT_TRUE(t->WaitForText("Filename to send to: ")) << t->ScreenText();
    const std::filesystem::path path = dir.Path() / "ja.txt";
    t->Send(path.string() + "\r");
    const std::string end = c.utf8 ? "\n" : "\r\n";
    std::string want = end + end;
    for (const TextLine& l : kText) want += " " + (c.utf8 ? l.utf8 : l.cp437) + end;
    ASSERT_TRUE(WaitForBytes(*t, path, want.size())) << c.name << "\n" << t->ScreenText();
    ASSERT_TRUE(t->WaitForText("<Q>uit")) << c.name << t->ScreenText();
    EXPECT_EQ(ReadBytes(path), want) << c.name;
    t->Send("q");
    EXPECT_TRUE(EndedWithZero(*t)) << c.name;
  }
}

TEST(ReaderUnboundedOutput, TheInfoBoxShowsTheImagesNotesByColumns) {
  const TempDir dir;
  auto t = StartAndSettle(ReaderOptions(BindImage(dir, ImageOf(JapaneseText()))));
  EXPECT_EQ(t->CellsText(65, 1, 16), "         <I>nfo ");
  const std::string before = t->ScreenText();
  t->Send("i");
  // Centred in columns 10..70: 8 columns of Greek, 12 of Japanese, and the
  // 70 x's cut to 60 and an ellipsis.
  ASSERT_TRUE(t->WaitFor([&] { return t->CellsText(10 + (61 - 8) / 2, 8, 8) == "Ελληνικά"; }))
      << t->ScreenText();
  const std::u32string japanese = U"日本語の説明";
  for (std::size_t i = 0; i < japanese.size(); ++i) {
    const int column = 10 + (61 - 12) / 2 + 2 * static_cast<int>(i);
    EXPECT_EQ(t->CellAt(column, 9).chars, japanese.substr(i, 1)) << column << t->ScreenText();
  }
  EXPECT_EQ(t->CellsText(10 + (61 - 12) / 2 - 1, 9, 1), " ");
  EXPECT_EQ(t->CellsText(10, 10, 61), std::string(60, 'x') + "…") << t->ScreenText();
  EXPECT_EQ(t->CellsText(9, 8, 1), "│");
  EXPECT_EQ(t->CellsText(71, 10, 1), "│");
  t->Send(" ");
  ASSERT_TRUE(t->WaitFor([&] { return t->ScreenText() == before; })) << t->ScreenText();
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

// Whether `bytes` hold a character of UTF-8 of more than one byte.
bool HoldsUtf8Sequence(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const base::Utf8Decoded d = base::DecodeUtf8(bytes.substr(at));
    if (d.status == base::Utf8Decoded::Status::kCharacter && d.length > 1) return true;
  }
  return false;
}

TEST(ReaderUnboundedOutput, ThePrinterGetsCodePage437AndNoByteOfUtf8) {
  const TempDir dir;
  TestSpooler spooler(TestSpooler::Input::kReadsAllThenStays);
  PtyOptions options = ReaderOptions(BindImage(dir, ImageOf(JapaneseText())));
  options.environment = {{"QUIRE_PRINTER", spooler.Setting()}};
  auto t = StartAndSettle(options);
  const std::optional<pid_t> pid = StartPrint(*t, spooler);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(ReaderWaits(*t, spooler, PrintWait::kSpoolerEnd));
  // Epson, one text line a page: the page-length code for 13 and the code
  // page, then each page's header, its line and a form feed.
  std::string want =
      "\x1B"
      "C\x0D\x1Bt\x01";
  int page = 0;
  for (const TextLine& l : kText) {
    const std::string number = std::to_string(++page);
    want += std::string(73 - number.size(), ' ') + number + ".\r\n\r\n\r\n\r\n\r\n\r\n";
    std::string printed = l.cp437;
    if (page == 2) {  // bold and a link: Epson's bold and underline
      printed =
          "\x1B"
          "E????\x1B"
          "F and " +
          std::string("\x1B-\x01", 3) + "??????" + std::string("\x1B-\x00", 3);
    }
    want += " " + printed + "\r\n\x0C";
  }
  const std::string spooled = spooler.Spooled();
  EXPECT_EQ(spooled, want);
  EXPECT_FALSE(HoldsUtf8Sequence(spooled));
  // The stream is done; the job waits for the spooler, which stays: Esc
  // ends it.
  t->Send("\033");
  EXPECT_TRUE(t->WaitFor([&] { return TestSpooler::Gone(*pid); }, Millis(2000)));
  t->Send("q");
  EXPECT_TRUE(EndedWithZero(*t));
}

}  // namespace
}  // namespace quire::e2e
