// Characters beyond ASCII typed as the terminal sends them, in UTF-8: a
// field and the section menu take every one a manuscript line can hold,
// as its code page 437 code, and refuse the rest with a beep.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bind_reader.h"
#include "printing_steps.h"
#include "pty_terminal.h"
#include "reader_session.h"
#include "temp_dir.h"
#include "test_readers.h"

namespace quire::e2e {
namespace {

// Sixty lines, the word on line 40; three sections for the menu.
std::string Manuscript() {
  std::string text =
      "@label Typed characters\n@colours 0\n@margin 2\n@output file\n@section Alpha\n";
  for (int n = 1; n <= 60; ++n) {
    if (n == 21)
      text +=
          "@section \xC3\x9C"
          "ber uns\n";  // Über uns
    if (n == 41) text += "@section Zeiten\n";
    text += n == 40 ? "The meeting is in Z\xC3\xBCrich, by the lake.\n"
                    : "Line " + std::to_string(n) + " of the text\n";
  }
  return text;
}

class TypedCharacters : public ::testing::Test {
 protected:
  void SetUp() override {
    reader_ = BindReader(dir_, Manuscript());
    t_ = StartAndSettle(ReaderOptions(reader_), "Use arrow keys or type letters");
  }

  void LeaveMenu() {
    t_->Send("\033");
    ASSERT_TRUE(t_->WaitForText("<Q>uit")) << t_->ScreenText();
    ASSERT_TRUE(t_->WaitUntilIdle());
  }

  TempDir dir_;
  std::string reader_;
  std::unique_ptr<PtyTerminal> t_;
};

TEST_F(TypedCharacters, AWordWithAnUmlautIsFound) {
  LeaveMenu();
  t_->Send("f");
  ASSERT_TRUE(t_->WaitForText("Text to find: ")) << t_->ScreenText();
  // The euro sign has no code in code page 437: refused with a beep, the
  // rest goes in.
  t_->Send(
      "Z\xC3\xBCr\xE2\x82\xAC"
      "ich");
  ASSERT_TRUE(t_->WaitForText("Text to find: Z\xC3\xBCrich")) << t_->ScreenText();
  EXPECT_TRUE(t_->WaitFor([&] { return t_->Bells() == 1; })) << t_->Bells() << " bells";
  t_->Send("\r");
  ASSERT_TRUE(t_->WaitForText("<G>lobal or <L>ocal search? ")) << t_->ScreenText();
  t_->Send("g");
  // Line 40 on row 12; "Zürich" from its 19th character, after the margin
  // of 2 from column 21, in the found colour.
  ASSERT_TRUE(t_->WaitFor([&] { return t_->CellsText(21, 12, 6) == "Z\xC3\xBCrich"; }))
      << t_->ScreenText();
  EXPECT_EQ(t_->CellAt(22, 12).background, Colour::Indexed(6));
  EXPECT_NE(t_->RowText(12).find("The meeting is in Z\xC3\xBCrich"), std::string::npos);
  EXPECT_EQ(t_->Bells(), 1);
}

TEST_F(TypedCharacters, AFileIsWrittenUnderTheNameTyped) {
  LeaveMenu();
  const std::filesystem::path file = dir_.Path() / "caf\xC3\xA9.txt";
  t_->Send("t");
  ASSERT_TRUE(t_->WaitForText(kScopeQuestion)) << t_->ScreenText();
  t_->Send("c");
  ASSERT_TRUE(t_->WaitForText("Filename to send to: ")) << t_->ScreenText();
  t_->Send(file.string());
  ASSERT_TRUE(t_->WaitForText("caf\xC3\xA9.txt")) << t_->ScreenText();
  t_->Send("\r");
  EXPECT_TRUE(t_->WaitFor([&] { return std::filesystem::exists(file); }, Millis(3000)))
      << t_->ScreenText();
  EXPECT_TRUE(t_->WaitForText("<Q>uit")) << t_->ScreenText();
  EXPECT_NE(ReadBytes(file).find("Line 1 of the text"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "caf.txt"));
  EXPECT_EQ(t_->Bells(), 0);
}

TEST_F(TypedCharacters, TheMenuFindsATitleByItsFirstLetterBeyondAscii) {
  // Ü chooses "Über uns"; a character without a code is refused.
  t_->Send("\xC3\x9C");
  ASSERT_TRUE(t_->WaitForText("type letters: \xC3\x9C")) << t_->ScreenText();
  t_->Send("\xE2\x82\xAC");
  EXPECT_TRUE(t_->WaitFor([&] { return t_->Bells() == 1; })) << t_->Bells() << " bells";
  t_->Send("\r");
  // The second section starts at line 21.
  EXPECT_TRUE(t_->WaitFor([&] {
    return t_->RowText(2).find("Line 21 of the text") != std::string::npos;
  })) << t_->ScreenText();
  EXPECT_NE(t_->RowText(1).find("\xC3\x9C"
                                "ber uns"),
            std::string::npos)
      << t_->RowText(1);
}

}  // namespace
}  // namespace quire::e2e
