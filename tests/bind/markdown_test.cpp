#include "bind/markdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "bind/style_codes.h"
#include "manuscript/manuscript.h"

namespace quire::bind {
namespace {

namespace m = quire::manuscript;

// A rendered line in UTF-8, its style switches written as <b> </b> <i> </i>
// <u> </u> (and <code> <h> <s> <a> for the unbounded store's own), so that
// expected lines read as they look.
std::string Shown(const RichText& line) {
  std::string out;
  for (char32_t ch : line.text) {
    if (!IsStyleSwitch(ch)) {
      base::AppendUtf8(out, ch);
      continue;
    }
    switch (StyleCodeOf(ch)) {
      case m::kBoldOn: out += "<b>"; break;
      case m::kBoldOff: out += "</b>"; break;
      case m::kItalicOn: out += "<i>"; break;
      case m::kItalicOff: out += "</i>"; break;
      case m::kUnderlineOn: out += "<u>"; break;
      case m::kUnderlineOff: out += "</u>"; break;
      case style_codes::kCodeOn: out += "<code>"; break;
      case style_codes::kCodeOff: out += "</code>"; break;
      case style_codes::kHeadingOn: out += "<h>"; break;
      case style_codes::kHeadingOff: out += "</h>"; break;
      case style_codes::kStrikeOn: out += "<s>"; break;
      case style_codes::kStrikeOff: out += "</s>"; break;
      case style_codes::kLinkOn: out += "<a>"; break;
      case style_codes::kLinkOff: out += "</a>"; break;
      default: out += "<?>"; break;
    }
  }
  return out;
}

// Of RenderedText's lines or of its Info lines and headings.
template <typename Lines>
std::vector<std::string> Shown(const Lines& lines) {
  std::vector<std::string> out;
  for (const RichText& line : lines) out.push_back(Shown(line));
  return out;
}

std::string Listing(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "[" + line + "]\n";
  return out;
}

std::vector<std::string> Messages(const RenderedText& r) {
  std::vector<std::string> out;
  for (const Diagnostic& d : r.diagnostics) out.push_back(Format(d));
  return out;
}

// What every rendering must hold, whatever the input: a stored line starts
// with all styles off and switches each one only from off to on and back,
// ending with all off; the origins run beside the text; no blank line
// starts or ends the text or follows another.
void ExpectWellFormed(const RenderedText& r) {
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const RichText& line = r.lines[i];
    SCOPED_TRACE(::testing::Message() << "line " << i << ": " << Shown(line));
    EXPECT_EQ(line.text.size(), line.origin.size());
    std::array<bool, style_codes::kStyles.size()> state{};
    for (char32_t ch : line.text) {
      if (!IsStyleSwitch(ch)) continue;
      bool on = false;
      const StyleCodes* style = StyleOfSwitch(StyleCodeOf(ch), on);
      ASSERT_NE(style, nullptr) << "a switch of no style";
      bool& was = state[static_cast<std::size_t>(style - style_codes::kStyles.data())];
      EXPECT_NE(was, on) << "a switch that changes nothing";
      was = on;
    }
    EXPECT_EQ(std::count(state.begin(), state.end(), true), 0)
        << "a style left on at the end of the line";
    if (!line.text.empty()) {
      EXPECT_NE(line.text.back(), U' ') << "a trailing blank";
    }
  }
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    if (!r.lines[i].text.empty()) continue;
    EXPECT_NE(i, 0u) << "a blank first line";
    EXPECT_NE(i + 1, r.lines.size()) << "a blank last line";
    if (i > 0) {
      EXPECT_FALSE(r.lines[i - 1].text.empty()) << "two blank lines at " << i;
    }
  }
}

struct LayoutCase {
  const char* name;
  std::string markdown;
  int width;
  std::vector<std::string> lines;
};

class RenderMarkdownLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RenderMarkdownLayout, GivesTheLines) {
  const LayoutCase& c = GetParam();
  const RenderedText r = RenderMarkdown(c.markdown, "case.md", MarkdownOptions{c.width});
  const std::vector<std::string> lines = Shown(r.lines);
  EXPECT_EQ(lines, c.lines) << "got:\n" << Listing(lines) << "from:\n" << c.markdown;
  ExpectWellFormed(r);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderMarkdownLayout,
    ::testing::Values(
        // Paragraphs
        LayoutCase{"wrapped_at_word_boundaries",
                   "The quick brown fox jumps over the lazy dog\nand keeps running.\n",
                   20,
                   {"The quick brown fox", "jumps over the lazy", "dog and keeps", "running."}},
        LayoutCase{"a_word_that_fills_the_width_fits",
                   "aaaa bbbbbbbbbb cc\n",
                   10,
                   {"aaaa", "bbbbbbbbbb", "cc"}},
        LayoutCase{"a_word_one_past_the_margin_wraps",
                   "aaaa bbbbb\naaaa bbbbbb\n",
                   10,
                   {"aaaa bbbbb", "aaaa", "bbbbbb"}},
        LayoutCase{"a_word_longer_than_the_width_is_cut",
                   "see abcdefghijklmnopqrstuvwxyz now\n",
                   10,
                   {"see", "abcdefghij", "klmnopqrst", "uvwxyz now"}},
        LayoutCase{"blanks_inside_a_line_stay", "two  blanks\n", 78, {"two  blanks"}},
        LayoutCase{"paragraphs_one_blank_apart", "one\n\n\n\ntwo\n", 78, {"one", "", "two"}},
        LayoutCase{"hard_breaks_end_lines",
                   "first  \nsecond\\\nthird\n",
                   78,
                   {"first", "second", "third"}},
        // Styles
        LayoutCase{"emphasis_strong_strikethrough",
                   "*it* **bold** ~~gone~~ ***both***\n",
                   78,
                   {"<i>it</i> <b>bold</b> <u>gone</u> <b><i>both</i></b>"}},
        LayoutCase{"a_style_across_the_wrap_closes_and_reopens",
                   "plain **bold words that run over** end\n",
                   16,
                   {"plain <b>bold words</b>", "<b>that run over</b>", "end"}},
        LayoutCase{"styles_reopen_in_their_order",
                   "*a **b ~~c d~~ e** f*\n",
                   5,
                   {"<i>a <b>b <u>c</u></b></i>", "<i><b><u>d</u> e</b> f</i>"}},
        LayoutCase{"a_style_across_soft_breaks", "a *b\nc* d\n", 78, {"a <i>b c</i> d"}},
        LayoutCase{"code_span_keeps_its_text",
                   "run `**not bold**  here` now\n",
                   78,
                   {"run **not bold**  here now"}},
        LayoutCase{"a_bullet_with_blanks_is_a_bullet",
                   "*   Import the thing\n",
                   78,
                   {"• Import the thing"}},
        // Headings
        LayoutCase{"headings_bold_with_a_blank_line_around",
                   "# One\ntext\n## Two *it*\n### Three\nmore\n#### Four\n",
                   78,
                   {"<b>One</b>", "", "text", "", "<b>Two <i>it</i></b>", "", "<b>Three</b>", "",
                    "more", "", "<b>Four</b>"}},
        LayoutCase{
            "setext_headings", "Title\n=====\nSub\n---\n", 78, {"<b>Title</b>", "", "<b>Sub</b>"}},
        LayoutCase{"a_long_heading_wraps_bold",
                   "## A heading too long\n",
                   10,
                   {"<b>A heading</b>", "<b>too long</b>"}},
        // Lists
        LayoutCase{"bullets_with_a_hanging_indent",
                   "- first item wraps here\n- second\n",
                   14,
                   {"• first item", "  wraps here", "• second"}},
        LayoutCase{"nested_lists_indent_further",
                   "- a\n  - b\n    1. c\n    2. d\n       - e\n- f\n",
                   78,
                   {"• a", "  • b", "    1. c", "    2. d", "       • e", "• f"}},
        LayoutCase{"ordered_from_the_start_numbers_aligned",
                   "8) h\n9) i\n10) jj kk\n",
                   8,
                   {" 8) h", " 9) i", "10) jj", "    kk"}},
        LayoutCase{"task_items",
                   "- [ ] open and long\n- [x] done\n",
                   12,
                   {"• [ ] open", "      and", "      long", "• [x] done"}},
        LayoutCase{"loose_list_items_one_blank_apart",
                   "1. a\n\n   more a\n2. b\n",
                   78,
                   {"1. a", "", "   more a", "", "2. b"}},
        LayoutCase{"an_empty_item_keeps_its_bullet", "-\n- b\n", 78, {"•", "• b"}},
        LayoutCase{
            "code_in_an_item", "- run:\n\n  ```\n  make\n  ```\n", 78, {"• run:", "", "    make"}},
        // Quotes
        LayoutCase{"quotes_nest",
                   "> a\n>\n> > b\n> > c\n>\n> d\n",
                   78,
                   {"│ a", "│", "│ │ b c", "│", "│ d"}},
        LayoutCase{
            "a_quote_wraps_inside_its_bar", "> one two three\n", 9, {"│ one two", "│ three"}},
        LayoutCase{"a_list_in_a_quote", "> - a\n> - b\n", 78, {"│ • a", "│ • b"}},
        // Code and HTML blocks
        LayoutCase{"fenced_code_literal_indented_by_two",
                   "```c\nint  main() {\n    **x**;\n}\n```\n",
                   78,
                   {"  int  main() {", "      **x**;", "  }"}},
        LayoutCase{
            "indented_code", "text\n\n    a  b\n\n    c\n", 78, {"text", "", "  a  b", "", "  c"}},
        LayoutCase{"code_wider_than_the_width_is_kept",
                   "```\n0123456789 0123456789\n```\n",
                   10,
                   {"  0123456789 0123456789"}},
        LayoutCase{
            "html_block_and_inline_tags_read_for_their_text",
            "<div align=\"center\">\n  <b>x</b>\n</div>\n\nsome <span>inline</span> <br> tags\n",
            78,
            {"<b>x</b>", "", "some inline", "tags"}},
        // HTML, read for its text
        LayoutCase{"html_comments_show_nothing",
                   "<!--introduced_in=v0.10.0-->\n\nsome <!-- a comment\nof two lines --> text\n\n"
                   "<!-- YAML\nadded: v0.1.90\nchanges:\n  - version: v1\n-->\n\nend\n",
                   78,
                   {"some text", "", "end"}},
        LayoutCase{"a_centred_logo_is_its_alt_text",
                   "<p align=\"center\"><img src=\"https://raw.githubusercontent.com/example/"
                   "project/main/docs/images/logo.png\" alt=\"Zstandard\"></p>\n\n"
                   "<p align=\"center\">\n  <img src=\"badge.svg\">\n</p>\n",
                   78,
                   {"[image: Zstandard]", "", "[image]"}},
        LayoutCase{"an_inline_image_stands_between_blanks",
                   "a <img alt=\"Inline logo\"> b <IMG SRC=\"x.png\"> c\n",
                   78,
                   {"a [image: Inline logo] b [image] c"}},
        // An anchor gives nothing, and leaves one blank where it stood.
        LayoutCase{"anchors_give_nothing",
                   "a <a name=\"x\"></a> b <a id=\"y\"/> c\nd\n<a name=\"z\"></a>\ne\n\n"
                   "<a name=\"output-formats\" />\n\n## Output Formats\n",
                   78,
                   {"a b c d e", "", "<b>Output Formats</b>"}},
        LayoutCase{"details_with_markdown_between_its_blocks",
                   "<details>\n<summary>Hi &amp; more</summary>\n\nMarkdown **here**\n\n"
                   "</details>\n",
                   78,
                   {"<b>Hi & more</b>", "", "Markdown <b>here</b>"}},
        LayoutCase{"inline_tags_style_the_text_between_them",
                   "<kbd>Ctrl</kbd>+<kbd>C</kbd>, <b>bold <i>both</i></b>, <em>it</em>, "
                   "<strong>s</strong>, H<sub>2</sub>O<sup>3</sup>, <del>x</del> <B>up</B>\n",
                   78,
                   {"Ctrl+C, <b>bold <i>both</i></b>, <i>it</i>, <b>s</b>, H2O3, <u>x</u> "
                    "<b>up</b>"}},
        LayoutCase{"an_inline_tag_ends_with_its_paragraph",
                   "<b>bold\n\nplain</b> text </i>\n",
                   78,
                   {"<b>bold</b>", "", "plain text"}},
        LayoutCase{"scripts_and_style_sheets_show_nothing",
                   "a <script>var x = 1;</script>b <style>p { color: red }</style>c\n\n"
                   "<script>\nalert(1)\n</script>\n\n<style>\np { }\n</style>\n",
                   78,
                   {"a b c"}},
        LayoutCase{"html_links_show_their_address_as_markdown_links_do",
                   "<a href=\"https://e.org/x\">a link</a>, <a href=\"https://e.org/\">"
                   "https://e.org/</a>, <a href=\"#here\">here</a>\n\n"
                   "<p><a href=\"docs/guide.md\"><b>Guide</b></a> <a href=\"#top\">Top</a></p>\n",
                   78,
                   {"a link <https://e.org/x>, https://e.org/, here", "",
                    "<b>Guide</b> <docs/guide.md> Top"}},
        LayoutCase{"a_picture_shows_its_image",
                   "<picture>\n  <source srcset=\"dark.png\">\n  <img alt=\"Logo\">\n</picture>\n\n"
                   "<picture><source srcset=\"only.png\"></picture>\n\nend\n",
                   78,
                   {"[image: Logo]", "", "end"}},
        LayoutCase{"html_blanks_and_line_ends_are_one_blank",
                   "<div>  one\n   two  <b> three </b>  four&nbsp;five &copy; &lt;x&gt;</div>\n",
                   78,
                   {"one two <b>three</b> four\u00A0five \u00A9 <x>"}},
        LayoutCase{"html_paragraphs_and_breaks",
                   "<div>\none\n<p>two<br>three</p>\nfour\n</div>\n",
                   78,
                   {"one", "", "two", "three", "", "four"}},
        LayoutCase{
            "html_lists_and_quotes",
            "<ul>\n  <li>one <b>bold</b></li>\n  <li>two<ul><li>nested</li></ul></li>\n</ul>\n"
            "\n<ol start=\"9\"><li>nine</li><li>ten</li></ol>\n\n"
            "<blockquote><p>quoted</p></blockquote>\n",
            78,
            {"\u2022 one <b>bold</b>", "\u2022 two", "  \u2022 nested", "", " 9. nine", "10. ten",
             "", "\u2502 quoted"}},
        LayoutCase{"html_pre_keeps_its_lines",
                   "<pre>\n  keep   this\n    <b>as</b> written &lt;x&gt;\n</pre>\n",
                   78,
                   {"    keep   this", "      <b>as</b> written <x>"}},
        LayoutCase{"an_html_table_is_a_table",
                   "<table>\n  <tr><th>Name</th><th align=\"right\">Size</th></tr>\n"
                   "  <tr><td>a &amp; b</td><td align=\"right\">12</td></tr>\n"
                   "  <tr><td>c<br>d</td><td>3</td></tr>\n</table>\n",
                   78,
                   {"\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252C\u2500\u2500\u2500\u2500"
                    "\u2500\u2500\u2510",
                    "\u2502 <b>Name</b>  \u2502 <b>Size</b> \u2502",
                    "\u251C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253C\u2500\u2500\u2500\u2500"
                    "\u2500\u2500\u2524",
                    "\u2502 a & b \u2502   12 \u2502",
                    "\u251C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253C\u2500\u2500\u2500\u2500"
                    "\u2500\u2500\u2524",
                    "\u2502 c     \u2502    3 \u2502", "\u2502 d     \u2502      \u2502",
                    "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500"
                    "\u2500\u2500\u2518"}},
        LayoutCase{"a_doctype_and_a_full_page",
                   "<!DOCTYPE html>\n<html><head><title>Page</title></head>\n"
                   "<body><h2>Head</h2><p>Body</p></body></html>\n",
                   78,
                   {"<b>Head</b>", "", "Body"}},
        // Links, images, entities, rules
        LayoutCase{"links_show_their_address_autolinks_once",
                   "[text](https://a.example/) <https://b.example/> www.c.example <d@e.example> "
                   "f@g.example\n",
                   78,
                   {"text <https://a.example/> https://b.example/ www.c.example d@e.example",
                    "f@g.example"}},
        LayoutCase{"a_styled_link", "**[bold](x.md)**\n", 78, {"<b>bold <x.md></b>"}},
        // A place in the same text: its address says nothing on a screen.
        LayoutCase{"an_anchor_link_shows_its_text_alone",
                   "* [Input](#input) and [its notes](#input-notes), [another](other.md#input)\n",
                   78,
                   {"\u2022 Input and its notes, another <other.md#input>"}},
        LayoutCase{"images_show_their_alt_text",
                   "![a logo](l.png) ![](empty.png) [![badge](b.svg)](ci)\n",
                   78,
                   {"[image: a logo] [image] [image: badge] <ci>"}},
        LayoutCase{"entities_decoded",
                   "&amp; &lt;&gt; &copy; &mdash; &#233; &#x263A; &#0; &nosuch; &bull;\n",
                   78,
                   {"& <> © — é ☺ \uFFFD &nosuch; •"}},
        LayoutCase{"thematic_break_across_the_width",
                   "a\n\n***\n\nb\n",
                   12,
                   {"a", "", "────────────", "", "b"}},
        LayoutCase{"a_rule_inside_a_quote", "> ---\n", 6, {"│ ────"}},
        // Tables
        LayoutCase{
            "table_sized_to_its_content_aligned",
            "| Name | Size | Mid |\n|:--|--:|:-:|\n| a | 1 | x |\n| long name | 12345 | y |\n",
            78,
            {"┌───────────┬───────┬─────┐", "│ <b>Name</b>      │  <b>Size</b> │ <b>Mid</b> │",
             "├───────────┼───────┼─────┤", "│ a         │     1 │  x  │",
             "│ long name │ 12345 │  y  │", "└───────────┴───────┴─────┘"}},
        LayoutCase{
            "table_wider_than_the_width_wraps_its_widest_cells",
            "| id | text |\n|---|---|\n| 1 | a long description of the row |\n| 2 | short |\n",
            24,
            {"┌────┬─────────────────┐", "│ <b>id</b> │ <b>text</b>            │",
             "├────┼─────────────────┤", "│ 1  │ a long          │", "│    │ description of  │",
             "│    │ the row         │", "├────┼─────────────────┤", "│ 2  │ short           │",
             "└────┴─────────────────┘"}},
        // 3 columns of 41 fit 78 as 23, 23 and 22: the two columns left
        // over once each is cut to 22 go to the first columns.
        LayoutCase{
            "table_shrunk_to_the_width_takes_all_of_it",
            "| First column | Second column | Third |\n|---|---|---|\n"
            "| aaaaaaaaaa bbbbbbbbbbbb cccccccccc dddddd | eeeeeeeeeeee ffffffffff gggggggggg "
            "hhhhhh | iiiiiiiiii jjjjjjjjjjj kkkkkkkkkk llllll |\n",
            78,
            {"┌─────────────────────────┬─────────────────────────┬────────────────────────┐",
             "│ <b>First column</b>            │ <b>Second column</b>           │ <b>Third</b>     "
             "             │",
             "├─────────────────────────┼─────────────────────────┼────────────────────────┤",
             "│ aaaaaaaaaa bbbbbbbbbbbb │ eeeeeeeeeeee ffffffffff │ iiiiiiiiii jjjjjjjjjjj │",
             "│ cccccccccc dddddd       │ gggggggggg hhhhhh       │ kkkkkkkkkk llllll      │",
             "└─────────────────────────┴─────────────────────────┴────────────────────────┘"}},
        LayoutCase{"table_cells_keep_their_styles",
                   "| *a* |\n|---|\n| `b` **c** |\n",
                   78,
                   {"┌─────┐", "│ <b><i>a</i></b>   │", "├─────┤", "│ b <b>c</b> │", "└─────┘"}},
        // Blank lines
        LayoutCase{"no_blank_lines_at_the_ends_or_doubled",
                   "\n\n```\n\n\na\n\n\n\nb\n\n```\n\n\n",
                   78,
                   {"  a", "", "  b"}},
        LayoutCase{"nothing_to_show", "<!-- only a comment -->\n", 78, {}},
        LayoutCase{"empty", "", 78, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param_info) {
      return std::string(param_info.param.name);
    });

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::size_t Columns(const RichText& line) {
  return static_cast<std::size_t>(std::count_if(line.text.begin(), line.text.end(),
                                                [](char32_t ch) { return !IsStyleSwitch(ch); }));
}

std::vector<std::string> Titles(const RenderedText& r) {
  std::vector<std::string> out;
  for (const RenderedSection& s : r.sections) out.push_back(Shown(s.title));
  return out;
}

std::vector<std::size_t> FirstLines(const RenderedText& r) {
  std::vector<std::size_t> out;
  for (const RenderedSection& s : r.sections) out.push_back(s.first_line);
  return out;
}

TEST(RenderMarkdown, HeadingsOfTheFirstTwoLevelsStartSections) {
  const RenderedText r = RenderMarkdown(
      "Before any heading.\n\n# The *Guide*\n\nintro\n\n## Part [one](one.md)\n\n### Detail\n\n> # "
      "quoted\n\n"
      "## ![logo](l.png) Two ![badge](b.svg)\n\n#\n\n# ![Only an image](i.png)\n",
      "docs/guide.md", {});
  EXPECT_EQ(Shown(r.lines),
            (std::vector<std::string>{
                "Before any heading.", "", "<b>The <i>Guide</i></b>", "", "intro", "",
                "<b>Part one</b>", "", "<b>Detail</b>", "", "│ <b>quoted</b>", "",
                "<b>[image: logo] Two [image: badge]</b>", "", "<b>[image: Only an image]</b>"}));
  // A heading's images show on its line and stay out of its title, unless
  // they are all it holds.
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"The Guide", "The Guide", "Part one", "Two",
                                                 "Only an image"}));
  EXPECT_EQ(FirstLines(r), (std::vector<std::size_t>{0, 2, 6, 12, 14}));
  EXPECT_EQ(Shown(r.label), "The Guide");
  EXPECT_TRUE(r.diagnostics.empty()) << Messages(r).front();
}

TEST(RenderMarkdown, WithoutSuchHeadingsTheFileNameTitlesTheOneSection) {
  for (const char* markdown : {"just text\n", "### only a deep heading\n\ntext\n"}) {
    SCOPED_TRACE(markdown);
    const RenderedText r = RenderMarkdown(markdown, "some/dir/notes.md", {});
    EXPECT_EQ(Titles(r), (std::vector<std::string>{"notes.md"}));
    EXPECT_EQ(FirstLines(r), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(r.label.empty());
  }
}

TEST(RenderMarkdown, TextBeforeTheFirstHeadingIsASectionTitledByTheLabel) {
  const struct {
    std::string markdown;
    std::vector<std::string> titles;
    std::vector<std::size_t> first_lines;
    std::string label;
  } cases[] = {
      // Titled by the first level-1 heading, the label, wherever it stands.
      {"Intro line.\n\n## Part\n\ntext\n\n# Whole\n",
       {"Whole", "Part", "Whole"},
       {0, 2, 6},
       "Whole"},
      {"---\ntitle: From front matter\n---\nIntro.\n\n# Head\n",
       {"From front matter", "Head"},
       {0, 2},
       "From front matter"},
      // No label: the file's name, which input_format gives as the label.
      {"Intro.\n\n## Only level two\n", {"intro.md", "Only level two"}, {0, 2}, ""},
      // A heading of level 3 and a heading demoted to a bold line are text.
      {"### Deep\n\n# Head\n", {"Head", "Head"}, {0, 2}, "Head"},
      // Nothing shown before the first heading: no introduction.
      {"# Head\n\ntext\n", {"Head"}, {0}, "Head"},
      {"\n\n\n# Head\n\ntext\n", {"Head"}, {0}, "Head"},
      {"---\ntitle: T\n---\n\n# Head\n", {"Head"}, {0}, "T"},
      {"[ref]: https://example.com\n\n[other]: /x \"t\"\n\n# Head\n\nSee [ref].\n",
       {"Head"},
       {0},
       "Head"},
      // No heading at all: one section titled by the file's name.
      {"Only text.\n\nMore.\n", {"intro.md"}, {0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    const RenderedText r = RenderMarkdown(c.markdown, "dir/intro.md", {});
    EXPECT_EQ(Titles(r), c.titles);
    EXPECT_EQ(FirstLines(r), c.first_lines);
    EXPECT_EQ(Shown(r.label), c.label);
    EXPECT_TRUE(r.diagnostics.empty()) << Messages(r).front();
  }
}

// Headings at every level, in order, each with a line of text.
std::string Headings(int ones, int twos) {
  std::string out;
  for (int i = 0; i < std::max(ones, twos); ++i) {
    if (i < ones) out += "# One " + std::to_string(i) + "\n\ntext\n\n";
    if (i < twos) out += "## Two " + std::to_string(i) + "\n\ntext\n\n";
  }
  return out;
}

TEST(RenderMarkdown, MoreHeadingsThanTheMenuHoldsGiveWayLowestLevelFirst) {
  const struct {
    int ones, twos;
    std::size_t sections;
    std::string first_title, last_title;
    std::vector<std::string> warnings;
  } cases[] = {
      {28, 28, 56, "One 0", "Two 27", {}},
      {20,
       40,
       20,
       "One 0",
       "One 19",
       {"many.md:5:4: warning: the document has 60 headings of levels 1 and 2, and a reader's menu "
        "holds 56 "
        "sections: the 40 level-2 headings are shown as bold lines, not as sections"}},
      {60,
       1,
       56,
       "One 0",
       "One 55",
       {"many.md:5:4: warning: the document has 61 headings of levels 1 and 2, and a reader's menu "
        "holds 56 "
        "sections: the 1 level-2 heading is shown as a bold line, not as a section",
        "many.md:229:3: warning: the document has 61 headings of levels 1 and 2, and a reader's "
        "menu holds 56 "
        "sections: the 4 headings of level 1 after the first 56 are shown as bold lines, not as "
        "sections"}},
      {0,
       57,
       56,
       "Two 0",
       "Two 55",
       {"many.md:225:4: warning: the document has 57 headings of levels 1 and 2, and a reader's "
        "menu holds 56 "
        "sections: the 1 heading of level 2 after the first 56 is shown as a bold line, not as a "
        "section"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ones << " level-1 headings, " << c.twos << " level-2");
    const RenderedText r = RenderMarkdown(Headings(c.ones, c.twos), "many.md", {});
    ASSERT_FALSE(r.sections.empty());
    EXPECT_EQ(r.sections.size(), c.sections);
    EXPECT_EQ(Shown(r.sections.front().title), c.first_title);
    EXPECT_EQ(Shown(r.sections.back().title), c.last_title);
    EXPECT_EQ(Messages(r), c.warnings);
    // Every heading is still a bold line of the text.
    const auto bold = std::count_if(r.lines.begin(), r.lines.end(),
                                    [](const RichText& l) { return Shown(l).starts_with("<b>"); });
    EXPECT_EQ(bold, c.ones + c.twos);
  }
}

// For the unbounded store a heading of any of the first three levels starts
// a section, however many there are; for the classic one the menu's room
// decides, and the rendering says what that cost.
TEST(RenderMarkdown, ForTheUnboundedStoreEveryHeadingOfThreeLevelsIsASection) {
  std::string doc;
  for (int i = 0; i < 60; ++i) {
    doc += "# One " + std::to_string(i) + "\n\ntext\n\n## Two " + std::to_string(i) +
           "\n\ntext\n\n### Three " + std::to_string(i) + "\n\ntext\n\n";
  }
  doc += "#### Four\n\ntext\n\n# " + std::string(200, 'L') + "\n\ntext\n";
  MarkdownOptions options;
  options.unbounded = true;
  const RenderedText r = RenderMarkdown(doc, "many.md", options);
  ASSERT_EQ(r.sections.size(), 181u);
  for (std::size_t k = 0; k < 180; ++k) {
    EXPECT_EQ(r.sections[k].level, k % 3 + 1) << k;
    const char* names[] = {"One ", "Two ", "Three "};
    EXPECT_EQ(Shown(r.sections[k].title), names[k % 3] + std::to_string(k / 3)) << k;
  }
  EXPECT_EQ(Shown(r.sections.back().title), std::string(200, 'L'));
  EXPECT_EQ(Shown(r.lines[r.sections[2].first_line]), "<h>Three 0</h>");
  EXPECT_EQ(Messages(r), std::vector<std::string>{});
  EXPECT_EQ(r.lost_to_classic, "");
  ExpectWellFormed(r);

  const RenderedText classic = RenderMarkdown(doc, "many.md", {});
  EXPECT_EQ(classic.sections.size(), 56u);
  EXPECT_EQ(classic.lost_to_classic,
            "the document has 121 headings of levels 1 and 2, and a reader's menu holds 56 "
            "sections");
  // Within the menu's room a classic rendering loses nothing.
  EXPECT_EQ(RenderMarkdown(Headings(28, 28), "many.md", {}).lost_to_classic, "");
}

// For the unbounded store each block is stored as soon as md4c has read
// it, the sections, the introduction and the label chosen as the blocks
// come; a document with footnotes is read whole first. Both ways give the
// same: here the same document with a reference to no note after it, read
// whole, is the measure, besides what each case says itself.
struct AsReadCase {
  const char* name;
  std::string markdown;
  std::string label;
  std::vector<std::string> sections;  // each as "level title @first_line"
  std::vector<std::string> messages;
};

TEST(RenderMarkdown, ForTheUnboundedStoreBlocksAsReadGiveWhatTheWholeDocumentGives) {
  const std::vector<AsReadCase> cases = {
      {"introduction_then_the_label_from_the_first_level_1",
       "Some text.\n\n## Two\n\n# One\n\n# Later\n",
       "One",
       {"1 One @0", "2 Two @2", "1 One @4", "1 Later @6"},
       {}},
      {"headings_with_no_title_and_one_from_html",
       "#\n\n## \t\n\n#### Four\n\n<h2>From <b>HTML</b></h2>\n\ntext\n",
       "",
       {"1 many.md @0", "2 From HTML @2"},
       {}},
      {"nothing_shown_before_the_first_heading",
       "<!-- a comment -->\n\n[ref]: https://example.org\n\n### Three ![logo](x.png)\n\nx\n",
       "",
       {"3 Three @0"},
       {}},
      {"the_front_matter_titles_it",
       "---\ntitle: Front\n---\n\nText.\n\n# One\n",
       "Front",
       {"1 Front @0", "1 One @2"},
       {}},
      {"no_heading", "Just text.\n\n> quoted\n", "", {"1 many.md @0"}, {}},
      {"a_fault_placed_after_the_blocks_are_gone",
       "# H\n\npara\n\n- item &#0; here\n",
       "H",
       {"1 H @0"},
       {"many.md:5:8: warning: &#0; names no character: shown as U+FFFD, the replacement "
        "character"}},
  };
  MarkdownOptions options;
  options.unbounded = true;
  const auto sections = [](const RenderedText& r) {
    std::vector<std::string> out;
    for (const RenderedSection& s : r.sections) {
      out.push_back(std::to_string(s.level) + " " + Shown(s.title) + " @" +
                    std::to_string(s.first_line));
    }
    return out;
  };
  for (const AsReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedText r = RenderMarkdown(c.markdown, "many.md", options);
    const RenderedText whole =
        RenderMarkdown(c.markdown + "\n\nLast [^none].\n", "many.md", options);
    EXPECT_EQ(Shown(r.label), c.label);
    EXPECT_EQ(Shown(r.label), Shown(whole.label));
    EXPECT_EQ(sections(r), c.sections);
    EXPECT_EQ(sections(r), sections(whole));
    ASSERT_LT(r.lines.size(), whole.lines.size());
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      EXPECT_EQ(r.lines[i].text, whole.lines[i].text) << i;
      EXPECT_EQ(r.lines[i].origin, whole.lines[i].origin) << i;
    }
    EXPECT_EQ(Messages(r), c.messages);
    std::vector<std::string> whole_messages = Messages(whole);
    std::erase_if(whole_messages, [](const std::string& m) { return m.find("[^none]") != m.npos; });
    EXPECT_EQ(whole_messages, c.messages);
    ExpectWellFormed(r);
  }
}

struct StyleCase {
  const char* name;
  std::string markdown;
  std::string unbounded, classic;  // the first line, as each store is given it
};

// Each of Markdown's styles as the unbounded store takes it, and as the
// classic store always showed it (a heading bold, strikethrough
// underlined, code and links as plain text).
TEST(RenderMarkdown, EachStyleForTheUnboundedStoreAndAsTheClassicShowsIt) {
  const StyleCase cases[] = {
      {"heading", "# Head *it*\n", "<h>Head <i>it</i></h>", "<b>Head <i>it</i></b>"},
      {"bold_in_a_heading", "## a **b** c\n", "<h>a <b>b</b> c</h>", "<b>a b c</b>"},
      {"code_span", "a `x  y` b\n", "a <code>x  y</code> b", "a x  y b"},
      {"strikethrough", "~~gone~~ *and ~~it~~*\n", "<s>gone</s> <i>and <s>it</s></i>",
       "<u>gone</u> <i>and <u>it</u></i>"},
      {"link_and_its_address", "see [the site](https://x.org).\n",
       "see <a>the site <https://x.org></a>.", "see the site <https://x.org>."},
      {"autolink", "<https://x.org>\n", "<a>https://x.org</a>", "https://x.org"},
      {"code_block", "```\nint x;\n```\n", "  <code>int x;</code>", "  int x;"},
      {"bold_link", "**[b](https://x.org)**\n", "<b><a>b <https://x.org></a></b>",
       "<b>b <https://x.org></b>"},
      {"html", "<del>d</del> <code>c</code> <a href=\"https://x.org\">t</a> <ins>u</ins>\n",
       "<s>d</s> <code>c</code> <a>t <https://x.org></a> <u>u</u>",
       "<u>d</u> c t <https://x.org> <u>u</u>"},
      {"html_block", "<p><s>s</s> <kbd>k</kbd></p>\n", "<s>s</s> <code>k</code>", "<u>s</u> k"},
      {"html_pre", "<pre>pre</pre>\n", "  <code>pre</code>", "  pre"},
      {"html_anchor", "a <a name=\"n\">t</a> <a href=\"https://x.org\">u</a>\n",
       "a t <a>u <https://x.org></a>", "a t u <https://x.org>"},
      {"html_block_anchor", "<p><a name=\"n\">t</a></p>\n", "t", "t"},
  };
  MarkdownOptions unbounded;
  unbounded.unbounded = true;
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedText u = RenderMarkdown(c.markdown, "styles.md", unbounded);
    const RenderedText classic = RenderMarkdown(c.markdown, "styles.md", {});
    ASSERT_FALSE(u.lines.empty());
    ASSERT_FALSE(classic.lines.empty());
    EXPECT_EQ(Shown(u.lines[0]), c.unbounded);
    EXPECT_EQ(Shown(classic.lines[0]), c.classic);
    ExpectWellFormed(u);
    ExpectWellFormed(classic);
  }
}

TEST(RenderMarkdown, AnIntroductionTakesAPlaceInTheMenu) {
  // 56 headings fill the menu alone; with the text before them one must go,
  // and the level-2 headings give way.
  const RenderedText r = RenderMarkdown("Intro.\n\n" + Headings(28, 28), "many.md", {});
  ASSERT_EQ(r.sections.size(), 29U);
  EXPECT_EQ(Shown(r.sections[0].title), "One 0");
  EXPECT_EQ(r.sections[0].first_line, 0U);
  EXPECT_EQ(Shown(r.sections[1].title), "One 0");
  EXPECT_EQ(r.sections[1].first_line, 2U);
  EXPECT_EQ(Messages(r),
            (std::vector<std::string>{
                "many.md:7:4: warning: the document has 56 headings of levels 1 and 2, and a "
                "reader's menu holds 56 sections, the first of them the text before the first "
                "heading: the 28 level-2 headings are shown as bold lines, not as sections"}));
  // Level 2 alone: the last of them gives way.
  const RenderedText twos = RenderMarkdown("Intro.\n\n" + Headings(0, 56), "many.md", {});
  ASSERT_EQ(twos.sections.size(), 56U);
  EXPECT_EQ(Shown(twos.sections[0].title), "many.md");
  EXPECT_EQ(Shown(twos.sections.back().title), "Two 54");
  EXPECT_EQ(Messages(twos).size(), 1U);
}

// HTML's <pre> is code; the rest of its HTML is text, wrapped.
TEST(RenderMarkdown, CodeLinesWiderThanTheWidthAreOneWarning) {
  const std::string markdown = "text\n\n```\nshort\n" + std::string(11, 'w') +
                               "\n```\n\n- item\n\n      " + std::string(9, 'x') + "\n\n<pre>" +
                               std::string(20, 'h') + "</pre>\n\n<div>" + std::string(20, 'd') +
                               "</div>\n";
  const RenderedText r = RenderMarkdown(markdown, "code.md", MarkdownOptions{12});
  EXPECT_EQ(Shown(r.lines), (std::vector<std::string>{
                                "text", "", "  short", "  " + std::string(11, 'w'), "", "• item",
                                "", "    " + std::string(9, 'x'), "", "  " + std::string(20, 'h'),
                                "", std::string(12, 'd'), std::string(8, 'd')}));
  EXPECT_EQ(
      Messages(r),
      (std::vector<std::string>{
          "code.md:5:1: warning: 3 lines of code blocks are wider than 12 columns; the reader "
          "scrolls sideways to show them"}));
  EXPECT_TRUE(
      RenderMarkdown("```\n" + std::string(10, 'w') + "\n```\n", "code.md", MarkdownOptions{12})
          .diagnostics.empty());
}

TEST(RenderMarkdown, ATableThatCannotFitEvenWrappedIsAWarning) {
  const std::string table =
      "text\n\n| a | b | c | d | e | f |\n|---|---|---|---|---|---|\n| 1 | 2 | 3 | 4 | 5 | 6 |\n";
  // Six columns take 19 columns of frame and one each for the text.
  EXPECT_TRUE(RenderMarkdown(table, "t.md", MarkdownOptions{25}).diagnostics.empty());
  const RenderedText r = RenderMarkdown(table, "t.md", MarkdownOptions{24});
  EXPECT_EQ(Shown(r.lines.back()), "└───┴───┴───┴───┴───┴───┘");
  EXPECT_EQ(Messages(r),
            (std::vector<std::string>{
                "t.md:3:3: warning: 1 table has too many columns to fit 24 columns even with its "
                "cells wrapped; the reader scrolls sideways to show it"}));
}

// A table too wide for the screen is fitted to the whole width, whatever
// is left once its columns are cut to a common cap.
TEST(RenderMarkdown, ATableThatMustShrinkTakesTheWholeWidth) {
  std::string table = "| a | b | c | d |\n|---|---|---|---|\n|";
  for (const int words : {9, 7, 12, 5}) table += " " + Repeat("word ", words) + "|";
  table += "\n";
  for (int width = 40; width <= 78; ++width) {
    const RenderedText r = RenderMarkdown(table, "t.md", MarkdownOptions{width});
    ASSERT_FALSE(r.lines.empty());
    for (const RichText& line : r.lines) {
      EXPECT_EQ(Columns(line), static_cast<std::size_t>(width))
          << "at " << width << ": " << Shown(line);
    }
    EXPECT_TRUE(r.diagnostics.empty()) << width;
  }
}

TEST(RenderMarkdown, FrontMatterGivesTheLabelAndInfoLines) {
  const std::string markdown =
      "---\n"
      "layout: post\n"
      "date: 2024-01-02\n"
      "title: 'Quoted title'\n"
      "author:\n"
      "  - Ann\n"
      "  - Bob\n"
      "description: \"A long description that takes more than the fifty-eight columns of one Info "
      "line\"\n"
      "---\n"
      "# Heading\n\ntext\n";
  const RenderedText r = RenderMarkdown(markdown, "fm.md", {});
  EXPECT_EQ(Shown(r.label), "Quoted title");
  EXPECT_EQ(Shown(r.info_lines),
            (std::vector<std::string>{"A long description that takes more than the fifty-eight",
                                      "columns of one Info line", "Ann, Bob", "2024-01-02"}));
  EXPECT_EQ(Shown(r.lines), (std::vector<std::string>{"<b>Heading</b>", "", "text"}));
  EXPECT_EQ(FirstLines(r), (std::vector<std::size_t>{0}));
  // Each character of a value comes from its place in the front matter.
  const auto at = [&markdown](const RichText& t, std::size_t i) {
    return markdown.substr(t.origin.at(i), 1);
  };
  EXPECT_EQ(r.label.origin.front(), markdown.find("Quoted"));
  EXPECT_EQ(r.info_lines[0].origin.front(), markdown.find("A long"));
  EXPECT_EQ(at(r.info_lines[2], 5), "B");
  EXPECT_EQ(r.info_lines[2].origin[3], kNoOrigin) << "the comma is made";
  EXPECT_EQ(r.info_lines[3].origin.front(), markdown.find("2024"));
}

TEST(RenderMarkdown, WhatIsNotFrontMatterIsMarkdown) {
  const struct {
    std::string markdown;
    std::vector<std::string> lines;
  } cases[] = {
      {"---\ntitle: never closed\n", {Repeat("─", 78), "", "title: never closed"}},
      {"text\n---\ntitle: x\n---\n", {"<b>text</b>", "", "<b>title: x</b>"}},
      {"---\n---\nbody\n", {"body"}},
      {"---\nAn opening paragraph: not YAML\n---\n",
       {Repeat("─", 78), "", "<b>An opening paragraph: not YAML</b>"}},
  };
  for (const auto& c : cases) {
    const RenderedText r = RenderMarkdown(c.markdown, "x.md", {});
    EXPECT_EQ(Shown(r.lines), c.lines) << c.markdown;
    EXPECT_TRUE(r.info_lines.empty());
  }
}

TEST(RenderMarkdown, CharactersKeepTheirPlaceInTheInput) {
  const std::string markdown = "# Ti\n\n> *é* [l](u) &amp;\n";
  const RenderedText r = RenderMarkdown(markdown, "o.md", {});
  ASSERT_EQ(Shown(r.lines), (std::vector<std::string>{"<b>Ti</b>", "", "│ <i>é</i> l <u> &"}));
  const RichText& line = r.lines[2];
  std::vector<std::string> from;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    if (IsStyleSwitch(line.text[i])) continue;
    from.push_back(line.origin[i] == kNoOrigin ? "-" : markdown.substr(line.origin[i], 1));
  }
  // The bar, the blank after it and the brackets around the address are
  // made; é's origin is its first byte.
  EXPECT_EQ(from,
            (std::vector<std::string>{"-", "-", "\xC3", " ", "l", "-", "-", "u", "-", " ", "&"}));
  EXPECT_EQ(r.sections.at(0).title.origin, (std::vector<uint32_t>{2, 3}));
}

// Each character of a line, as the byte of `markdown` it came from; "-"
// for one that was made.
std::vector<std::string> Places(const std::string& markdown, const RichText& line) {
  std::vector<std::string> from;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    if (IsStyleSwitch(line.text[i])) continue;
    from.push_back(line.origin[i] == kNoOrigin ? "-" : markdown.substr(line.origin[i], 1));
  }
  return from;
}

// Text from HTML keeps its place too, in a block inside a quote (whose bars
// md4c leaves out of the block's text), in an attribute, and where a
// character reference stands for it.
TEST(RenderMarkdown, HtmlTextKeepsItsPlaceInTheInput) {
  const std::string block = "> <div>\n> q &eacute;<b>r</b>\n> <img alt=\"A&amp;B\">\n> </div>\n";
  const RenderedText r = RenderMarkdown(block, "o.md", {});
  ASSERT_EQ(Shown(r.lines), (std::vector<std::string>{"│ q é<b>r</b> [image: A&B]"}));
  EXPECT_EQ(Places(block, r.lines[0]),
            (std::vector<std::string>{"-", "-", "q", " ", "&", "r", "-", "-", "-", "-", "-", "-",
                                      "-", "-", "-", "A", "&", "B", "-"}));

  const std::string text = "x <kbd>y</kbd> <img alt=\"z&lt;\"> <a href=\"/w\">v</a>\n";
  const RenderedText t = RenderMarkdown(text, "o.md", {});
  ASSERT_EQ(Shown(t.lines), (std::vector<std::string>{"x y [image: z<] v </w>"}));
  EXPECT_EQ(Places(text, t.lines[0]),
            (std::vector<std::string>{"x", " ", "y", " ", "-", "-", "-", "-", "-", "-", "-",
                                      "-", "z", "&", "-", " ", "v", "-", "-", "/", "w", "-"}));
}

// An HTML heading is a heading as Markdown's is: its level, a section
// where it is of the first two, a title without its images or addresses.
TEST(RenderMarkdown, HtmlHeadingsAreHeadings) {
  const RenderedText r = RenderMarkdown(
      "<h1 align=\"center\">\n  <img src=\"logo.png\" alt=\"Logo\"><br>\n  Name\n</h1>\n\n"
      "text\n\n<h2>Part <a href=\"two.md\">two</a> <a name=\"two\"></a></h2>\n\n"
      "## <img alt=\"icon\"> Inline <b>three</b> <a name=\"three\"></a>\n\n<h3>Deep</h3>\n",
      "h.md", {});
  EXPECT_EQ(Shown(r.lines),
            (std::vector<std::string>{"<b>[image: Logo]</b>", "<b>Name</b>", "", "text", "",
                                      "<b>Part two</b>", "", "<b>[image: icon] Inline three</b>",
                                      "", "<b>Deep</b>"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Name", "Part two", "Inline three"}));
  EXPECT_EQ(Shown(r.label), "Name");
  EXPECT_TRUE(r.diagnostics.empty()) << Messages(r).front();
}

// The words of the lines, in order.
std::vector<std::string> Words(const RenderedText& r) {
  std::vector<std::string> out;
  for (const RichText& line : r.lines) {
    std::istringstream words(Shown(line));
    for (std::string w; words >> w;) out.push_back(w);
  }
  return out;
}

// However deep HTML nests, and however many tags a block holds, its text
// comes out whole and in order, soon, and with the stack to spare; past
// the deepest nesting read for what it is, without its styles.
TEST(RenderMarkdown, HtmlNestedDeepOrLongKeepsItsText) {
  const RenderedText deep =
      RenderMarkdown(Repeat("<div>", 20000) + "deep <b>bold</b>\n", "deep.md", {});
  EXPECT_EQ(Shown(deep.lines), (std::vector<std::string>{"deep bold"}));
  const RenderedText inline_tags = RenderMarkdown(
      "x " + Repeat("<b>", 20000) + "y" + Repeat("</b>", 20000) + " z\n", "deep.md", {});
  EXPECT_EQ(Shown(inline_tags.lines), (std::vector<std::string>{"x <b>y</b> z"}));

  // Split across lines or not, with blanks at the cuts of its parts.
  for (const char* between : {" ", "\n", "  \n "}) {
    std::string words;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
      words += "<span>w" + std::to_string(i) + "</span>" + between;
      expected.push_back("w" + std::to_string(i));
    }
    const std::vector<std::string> shown =
        Words(RenderMarkdown("<div>" + words + "</div>\n", "many.md", {}));
    EXPECT_TRUE(shown == expected) << Listing(shown).substr(0, 2000);
  }
}

// A list `levels` deep, one item a level, each holding its level's number.
std::string NestedList(int levels) {
  std::string list;
  for (int i = 0; i < levels; ++i)
    list += std::string(2 * i, ' ') + "- " + std::to_string(i) + "\n";
  return list;
}

// Nested deeper than the width leaves room for, a list or quote stands in
// the column of the one around it: each level keeps its bullet, the text
// its twenty columns (half of a narrow width), and no line is wider than
// the width, so nothing needs a warning.
TEST(RenderMarkdown, NestingDeeperThanTheWidthAllowsStopsIndenting) {
  const struct {
    std::string markdown;
    int width;
    std::size_t lines;
    std::string first, last;  // the first and the last line
    std::size_t text_column;  // where the text of the deepest line starts
  } cases[] = {
      {NestedList(20), 78, 20, "• 0", std::string(38, ' ') + "• 19", 40},
      // Twenty-nine levels leave 78 - 58 = 20 columns; deeper ones stay there.
      {NestedList(200), 78, 200, "• 0", std::string(58, ' ') + "• 199", 60},
      {NestedList(200), 40, 200, "• 0", std::string(20, ' ') + "• 199", 22},
      {Repeat("> ", 100000) + "deep\n", 78, 1, Repeat("│ ", 29) + "deep", "", 58},
      {Repeat("> ", 100000) + "deep\n", 40, 1, Repeat("│ ", 10) + "deep", "", 20},
      // Quotes and lists in turn: the fifteenth quote still has room for
      // its bar, its list no more for an indent, and an item that holds
      // only what is nested in it has its bullet on that one's first line.
      {Repeat("> - ", 16) + "deep\n", 78, 1, Repeat("│ • ", 14) + "│ • • deep", "", 62},
      // Past the depth the tree goes, the items are one list, in one column,
      // each with its bullet.
      {Repeat("- ", 300) + "deep\n", 78, 253, Repeat("• ", 38) + "•", Repeat("  ", 29) + "• deep",
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.markdown.substr(0, 40) << "... at " << c.width);
    const RenderedText r = RenderMarkdown(c.markdown, "deep.md", MarkdownOptions{c.width});
    const std::vector<std::string> lines = Shown(r.lines);
    ASSERT_EQ(lines.size(), c.lines) << Listing(lines);
    EXPECT_EQ(lines.front(), c.first);
    if (!c.last.empty()) {
      EXPECT_EQ(lines.back(), c.last);
    }
    std::size_t text_column = 0;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      const std::u32string& text = r.lines[i].text;
      EXPECT_LE(Columns(r.lines[i]), static_cast<std::size_t>(c.width)) << lines[i];
      const auto word = std::find_if(text.begin(), text.end(), [](char32_t ch) {
        return (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9');
      });
      if (word != text.end()) {
        text_column = std::max(text_column, static_cast<std::size_t>(word - text.begin()));
      }
    }
    EXPECT_EQ(text_column, c.text_column);
    EXPECT_TRUE(r.diagnostics.empty()) << Messages(r).front();
  }
}

// However deep, every item keeps its marker, and its text all its words.
// Past the depth the tree goes, an item of a numbered list has a bullet.
TEST(RenderMarkdown, EveryItemOfADeepListKeepsItsMarker) {
  for (const int levels : {20, 200}) {
    std::string list;
    for (int i = 0; i < levels; ++i) {
      list += std::string(3 * static_cast<std::size_t>(i), ' ') + (i % 2 == 0 ? "- [ ] " : "1. ") +
              "level " + std::to_string(i) + " has words enough to wrap in twenty columns\n";
    }
    const std::string shown = Listing(Shown(RenderMarkdown(list, "deep.md", {}).lines));
    for (int i = 0; i < levels; ++i) {
      const std::string text = "level " + std::to_string(i) + " ";
      const std::size_t at = shown.find(text);
      ASSERT_NE(at, std::string::npos) << text << "\n" << shown;
      const std::string before = shown.substr(0, at);
      const bool marked =
          i % 2 == 0 ? before.ends_with("• [ ] ") : before.ends_with(i < 48 ? "1. " : "• ");
      EXPECT_TRUE(marked) << text << "\n" << shown;
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'),
              std::count(shown.begin(), shown.end(), '[') - levels / 2)
        << "a line to a level: " << shown;
  }
}

// Tabs as CommonMark reads them, at stops of four where they build the
// blocks (its examples 1 to 11 and three nested lists), a tab left in a
// code line at the next stop of eight from the start of that line, and
// one in running text a blank.
TEST(RenderMarkdown, TabsAsCommonMarkReadsThem) {
  const struct {
    std::string markdown;
    std::vector<std::string> lines;
  } cases[] = {
      {"\tfoo\tbaz\t\tbim", {"  foo     baz             bim"}},
      {"  \tfoo\tbaz\t\tbim", {"  foo     baz             bim"}},
      {"    a\ta\n    \u1F50\ta", {"  a       a", "  \u1F50       a"}},
      {"  - foo\n\n\tbar", {"• foo", "", "  bar"}},
      {"- foo\n\n\t\tbar", {"• foo", "", "      bar"}},
      {">\t\tfoo", {"│     foo"}},
      {"-\t\tfoo", {"•     foo"}},
      {"    foo\n\tbar", {"  foo", "  bar"}},
      {" - foo\n   - bar\n\t - baz", {"• foo", "  • bar", "    • baz"}},
      {"#\tFoo", {"<b>Foo</b>"}},
      {"*\t*\t*\t", {Repeat("─", 78)}},
      {"- foo\n\t- bar\n\t\t- baz", {"• foo", "  • bar", "    • baz"}},
      {"- item one\n\t- sub item\n- item two\n\tcontinued",
       {"• item one", "  • sub item", "• item two continued"}},
      // Code: the stops count from where the code line starts, wherever
      // the block stands. A tab that indents a code line is indentation,
      // which CommonMark reads at stops of four.
      {"```\nab\tc\nabcdefgh\tx\n1\t\t2\n```",
       {"  ab      c", "  abcdefgh        x", "  1               2"}},
      {"```\n\tx\ty\n```", {"      x   y"}},
      {"- item\n\n  ```\n  ab\tc\n  ```", {"• item", "", "    ab      c"}},
      {"> ```\n> a\tb\n> ```", {"│   a       b"}},
      // Running text, a heading, a table's cell.
      {"a\tb\t\tc\td", {"a b  c d"}},
      {"## Two\tparts", {"<b>Two parts</b>"}},
      {"| a\tb |\n|---|\n| c\t\td |",
       {"┌──────┐", "│ <b>a b</b>  │", "├──────┤", "│ c  d │", "└──────┘"}},
  };
  for (const auto& c : cases) {
    const RenderedText r = RenderMarkdown(c.markdown + "\n", "tabs.md", {});
    EXPECT_EQ(Shown(r.lines), c.lines) << c.markdown << "\n" << Listing(Shown(r.lines));
    ExpectWellFormed(r);
  }
}

// A heading's title and the front matter's fields hold no tab either.
TEST(RenderMarkdown, TitlesAndFrontMatterTakeATabAsABlank) {
  const RenderedText r = RenderMarkdown(
      "---\ntitle:\tTabbed\ttitle\t\nauthor:\n\t- Ann\n---\n# One\ttwo\n\ntext\n", "t.md", {});
  EXPECT_EQ(Shown(r.label), "Tabbed title");
  EXPECT_EQ(Shown(r.info_lines), std::vector<std::string>{"Ann"});
  EXPECT_EQ(Titles(r), std::vector<std::string>{"One two"});
  EXPECT_EQ(Shown(r.lines), (std::vector<std::string>{"<b>One two</b>", "", "text"}));
}

// A word too long for its line breaks after a '/', '?', '&' or '=' where
// one leaves the line no wider (an address), else at the width, but not
// inside a number where that can be helped: prose and table cells alike.
TEST(RenderMarkdown, LongWordsBreakWhereAnAddresssPartsMeet) {
  const struct {
    std::string markdown;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"see https://example.org/some/long/path?query=value&other=thing now",
       24,
       {"see", "https://example.org/", "some/long/path?query=", "value&other=thing now"}},
      {"<https://example.org/averyveryverylongname>",
       16,
       {"https://", "example.org/", "averyveryverylon", "gname"}},
      {"abcdefgh12345 and abcdefgh1,234.56", 10, {"abcdefgh", "12345 and", "abcdefgh", "1,234.56"}},
      // A number wider than the width is cut: prose never scrolls.
      {"x 123456789012345", 10, {"x", "1234567890", "12345"}},
      // A character shown wider is never cut from its columns (kWidening,
      // U+F720, after it).
      {"abcdefghi\u2014jk", 10, {"abcdefghi", "\u2014\uF720jk"}},
  };
  for (const auto& c : cases) {
    MarkdownOptions options{c.width};
    options.stored_columns = [](char32_t ch) -> std::size_t { return ch == U'\u2014' ? 2 : 1; };
    const RenderedText r = RenderMarkdown(c.markdown + "\n", "w.md", options);
    EXPECT_EQ(Shown(r.lines), c.lines) << c.markdown << "\n" << Listing(Shown(r.lines));
  }
}

// A table cell of images and badges alone shows their alt texts on one
// line, its column widened for it while the table still fits; a number
// is never split, its column as wide as it is even when the table is then
// wider than the width; addresses break where their parts meet.
TEST(RenderMarkdown, TableCellsKeepBadgesAndNumbersWhole) {
  const std::string passing =
      "[![Build](https://img.shields.io/badge/build-passing-green.svg)](https://ci.example.org/"
      "job/x) [![Coverage](https://img.shields.io/badge/coverage-98%25-green.svg)](https://"
      "cov.example.org/x)";
  const std::string failing =
      "[![Build](https://img.shields.io/badge/build-failing-red.svg)](https://ci.example.org/"
      "job/y) [![Coverage](https://img.shields.io/badge/coverage-12%25-red.svg)](https://"
      "cov.example.org/y)";
  const std::string badges =
      "| Package | Description | Status |\n|---|---|---|\n"
      "| quire-core | The core library with the reader and the layout of the text | " +
      passing + " |\n| quire-bind | The authoring tool | " + failing + " |\n";
  const struct {
    std::string markdown;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"| Badges |\n|---|\n| " + passing + " |\n| " + failing + " |\n| " + passing + " |\n",
       78,
       {"┌──────────────────────────────────┐", "│ <b>Badges</b>                           │",
        "├──────────────────────────────────┤", "│ [image: Build] [image: Coverage] │",
        "│ [image: Build] [image: Coverage] │", "│ [image: Build] [image: Coverage] │",
        "└──────────────────────────────────┘"}},
      {badges,
       64,
       {"┌────────────┬──────────────┬──────────────────────────────────┐",
        "│ <b>Package</b>    │ <b>Description</b>  │ <b>Status</b>                           │",
        "├────────────┼──────────────┼──────────────────────────────────┤",
        "│ quire-core │ The core     │ [image: Build] [image: Coverage] │",
        "│            │ library with │                                  │",
        "│            │ the reader   │                                  │",
        "│            │ and the      │                                  │",
        "│            │ layout of    │                                  │",
        "│            │ the text     │                                  │",
        "├────────────┼──────────────┼──────────────────────────────────┤",
        "│ quire-bind │ The          │ [image: Build] [image: Coverage] │",
        "│            │ authoring    │                                  │",
        "│            │ tool         │                                  │",
        "└────────────┴──────────────┴──────────────────────────────────┘"}},
      // Too narrow to keep the badges on one line and every other column
      // its eight: the badges wrap at their blanks.
      {badges,
       40,
       {"┌────────────┬────────────┬────────────┐",
        "│ <b>Package</b>    │ <b>Descriptio</b> │ <b>Status</b>     │",
        "│            │ <b>n</b>          │            │",
        "├────────────┼────────────┼────────────┤", "│ quire-core │ The core   │ [image:    │",
        "│            │ library    │ Build]     │", "│            │ with the   │ [image:    │",
        "│            │ reader and │ Coverage]  │", "│            │ the layout │            │",
        "│            │ of the     │            │", "│            │ text       │            │",
        "├────────────┼────────────┼────────────┤", "│ quire-bind │ The        │ [image:    │",
        "│            │ authoring  │ Build]     │", "│            │ tool       │ [image:    │",
        "│            │            │ Coverage]  │", "└────────────┴────────────┴────────────┘"}},
      // A badge beside words is a link like any other: its address shows.
      {"| a |\n|---|\n| see [![b](b.svg)](https://ci.example.org/b) |\n",
       78,
       {"┌───────────────────────────────────────────┐",
        "│ <b>a</b>                                         │",
        "├───────────────────────────────────────────┤",
        "│ see [image: b] <https://ci.example.org/b> │",
        "└───────────────────────────────────────────┘"}},
      {"| Item | Amount | Notes |\n|---|--:|---|\n"
       "| rent | 1,234,567.89 | see https://example.org/some/long/path?query=value&other=x |\n",
       40,
       {"┌──────┬──────────────┬────────────────┐",
        "│ <b>Item</b> │       <b>Amount</b> │ <b>Notes</b>          │",
        "├──────┼──────────────┼────────────────┤", "│ rent │ 1,234,567.89 │ see            │",
        "│      │              │ https://       │", "│      │              │ example.org/   │",
        "│      │              │ some/long/     │", "│      │              │ path?query=    │",
        "│      │              │ value&other=x  │", "└──────┴──────────────┴────────────────┘"}},
      // Numbers wider than what the width leaves them: the table is wider.
      {"| a | b |\n|---|---|\n| 123456789012 | 1.000.000,25 and more |\n",
       24,
       {"┌──────────────┬──────────────┐", "│ <b>a</b>            │ <b>b</b>            │",
        "├──────────────┼──────────────┤", "│ 123456789012 │ 1.000.000,25 │",
        "│              │ and more     │", "└──────────────┴──────────────┘"}},
  };
  for (const auto& c : cases) {
    const std::string& markdown = c.markdown;
    const RenderedText r = RenderMarkdown(markdown, "t.md", MarkdownOptions{c.width});
    EXPECT_EQ(Shown(r.lines), c.lines) << markdown << "\n" << Listing(Shown(r.lines));
    ExpectWellFormed(r);
  }
}

// A hostile nesting costs the layout no stack: the tree stops growing
// deeper, and the items past that depth are one list, each with its bullet.
TEST(RenderMarkdown, ATreeNestedAHundredThousandDeepKeepsEveryBullet) {
  const RenderedText r = RenderMarkdown(Repeat("- ", 100000) + "deep\n", "deep.md", {});
  std::size_t bullets = 0;
  for (const RichText& line : r.lines)
    bullets += std::count(line.text.begin(), line.text.end(), U'•');
  EXPECT_EQ(bullets, 100000u);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(Shown(r.lines.back()), std::string(58, ' ') + "• deep");
}

// What a character reference stands for, in running text and in a link's
// address, and the warning where it stands for no character a line holds.
TEST(RenderMarkdown, CharacterReferences) {
  const std::string no_character = ": shown as U+FFFD, the replacement character";
  const std::string control = " is a control character, which a manuscript cannot hold";
  const struct {
    std::string markdown;
    std::string line;
    std::vector<std::string> messages;
  } cases[] = {
      {"caf&eacute; &Auml; &frac12; &alpha; &rarr; &hearts; &amp;", "café Ä ½ α → ♥ &", {}},
      {"&NotEqualTilde; &ThickSpace;", "\u2242\u0338 \u205F\u200A", {}},
      {"&#233; &#xE9; &#XE9; &#0000233; &#x0000E9;", "é é é é é", {}},
      {"a&#9;b&Tab;c", "a b c", {}},
      {"&nosuch; &eacute &#233 &#12345678; &#x1234567; &; &#;",
       "&nosuch; &eacute &#233 &#12345678; &#x1234567; &; &#;",
       {}},
      {"x &#0; &#x110000; &#1114112; &#xD800; &#xdfff;",
       "x \uFFFD \uFFFD \uFFFD \uFFFD \uFFFD",
       {"case.md:1:3: warning: &#0; names no character" + no_character,
        "case.md:1:8: warning: &#x110000; names no character" + no_character,
        "case.md:1:19: warning: &#1114112; names no character" + no_character,
        "case.md:1:30: warning: &#xD800; names no character" + no_character,
        "case.md:1:39: warning: &#xdfff; names no character" + no_character}},
      {"&#1; &#x1B; &#127; &#150; &NewLine; &#1;",
       "\uFFFD \uFFFD \uFFFD \uFFFD \uFFFD \uFFFD",
       {"case.md:1:1: warning: &#1;" + control + no_character + " (2 times)",
        "case.md:1:6: warning: &#x1B;" + control + no_character,
        "case.md:1:13: warning: &#127;" + control + no_character,
        "case.md:1:20: warning: &#150;" + control + no_character,
        "case.md:1:27: warning: &NewLine;" + control + no_character}},
      // A link's address, and an autolink's text, which md4c leaves as written.
      {"[a](/f&ouml;&ouml;?q=1&amp;r=&#50;)", "a </föö?q=1&r=2>", {}},
      {"<https://a.example/?q&amp;r> <https://b.example/&eacute;>",
       "https://a.example/?q&r https://b.example/é",
       {}},
      {"<https://c.example/?a&b=&#12345678;&#x1F600;&c>",
       "https://c.example/?a&b=&#12345678;\U0001F600&c",
       {}},
      // md4c copies such an address: its warning is placed at the link's text.
      {"&#0; [a](/x&#0;) [b](/&#1;)",
       "\uFFFD a </x\uFFFD> b </\uFFFD>",
       {"case.md:1:1: warning: &#0; names no character" + no_character + " (2 times)",
        "case.md:1:19: warning: &#1;" + control + no_character}},
      {"[a](/x&nosuch;) `&eacute;`", "a </x&nosuch;> &eacute;", {}},
  };
  for (const auto& c : cases) {
    const RenderedText r = RenderMarkdown(c.markdown + "\n", "case.md", {});
    EXPECT_EQ(Shown(r.lines), std::vector<std::string>{c.line}) << c.markdown;
    EXPECT_EQ(Messages(r), c.messages) << c.markdown;
  }
}

// Footnotes as GitHub writes them: each reference a number, the notes at
// the end under "Notes", each behind its number as behind a list's marker.
TEST(RenderMarkdown, Footnotes) {
  const std::string notes = "<b>Notes</b>";
  const std::string undefined = ": text\": it is shown as written";
  const struct {
    const char* name;
    std::string markdown;
    std::vector<std::string> lines;
    std::vector<std::string> messages;
  } cases[] = {
      {"numbered_in_the_order_of_first_use",
       "b[^b] a[^a] b again[^b], a[^A]\n\n[^a]: Note a.\n[^b]: Note b.\n",
       {"b[1] a[2] b again[1], a[2]", "", notes, "", "[1] Note b.", "", "[2] Note a."},
       {}},
      {"labels_match_whatever_their_case",
       "x[^Straße] y[^STRASSE]\n\n[^strasse]: folded.\n",
       {"x[1] y[1]", "", notes, "", "[1] folded."},
       {}},
      {"a_note_of_paragraphs_a_list_and_code",
       "t[^1]\n\n[^1]: First paragraph\n    goes on\nlazily.\n\n    Second *one*.\n\n"
       "    - item one\n    - item two\n\n    ```\n    code  kept\n    ```\n\nAfter.\n",
       {"t[1]", "", "After.", "", notes, "", "[1] First paragraph goes on lazily.", "",
        "    Second <i>one</i>.", "", "    • item one", "    • item two", "", "      code  kept"},
       {}},
      // The definition ends the paragraph it interrupts, and a block that
      // starts a line ends the definition.
      {"a_definition_interrupts_and_is_interrupted",
       "para[^1]\n[^1]: note\nlazy\n- item\n\n[^2]: ten\n\n        code\n",
       {"para[1]", "", "• item", "", notes, "", "[1] note lazy", "", "[2] ten", "", "      code"},
       {"case.md:6:1: warning: the footnote [^2] is never referred to: it is shown in Notes as "
        "[2]"}},
      {"a_reference_to_no_note_stays_as_written",
       "a[^x] b[^x] c[^y]\n",
       {"a[^x] b[^x] c[^y]"},
       {"case.md:1:2: warning: the footnote [^x] is not defined by a line \"[^x]" + undefined +
            " (2 times)",
        "case.md:1:14: warning: the footnote [^y] is not defined by a line \"[^y]" + undefined}},
      {"code_escapes_and_links_are_no_references",
       "`[^1]` \\[^1] \\\\[^1] [^1](u) [^1][^2] <https://x.example/[^1]>\n\n"
       "```\n[^1]: not a note\n```\n\n    [^2]: indented code\n\n[^1]: one\n[^2]: two\n",
       {"[^1] [^1] \\[1] ^1 <u> [1][2]", "https://x.example/[^1]", "", "  [^1]: not a note", "",
        "  [^2]: indented code", "", notes, "", "[1] one", "", "[2] two"},
       {}},
      {"a_note_refers_to_a_note",
       "a[^1]\n\n[^1]: see[^2]\n\nb[^3]\n\n[^3]: three\n[^2]: two\n",
       {"a[1]", "", "b[3]", "", notes, "", "[1] see[2]", "", "[2] two", "", "[3] three"},
       {}},
      {"in_a_heading_and_a_table",
       "# Title[^t]\n\n| a[^c] |\n|---|\n| b |\n\n[^c]: cell\n[^t]: title\n",
       {"<b>Title[1]</b>", "", "┌──────┐", "│ <b>a[2]</b> │", "├──────┤", "│ b    │", "└──────┘",
        "", notes, "", "[1] title", "", "[2] cell"},
       {}},
      {"unreferenced_and_doubled_definitions_follow",
       "x[^a]\n\n[^b]: bee\n[^a]: first\n[^A]: second\n",
       {"x[1]", "", notes, "", "[1] first", "", "[2] bee", "", "[3] second"},
       {"case.md:3:1: warning: the footnote [^b] is never referred to: it is shown in Notes as [2]",
        "case.md:5:1: warning: the footnote [^A] is defined again: its references lead to the "
        "first definition, this one is shown in Notes as [3]"}},
      {"an_empty_note_and_crlf_line_ends",
       "x[^1] y[^2]\r\n\r\n[^1]:\r\n[^2]: a\r\n    b\r\n",
       {"x[1] y[2]", "", notes, "", "[1]", "", "[2] a b"},
       {}},
      // As on GitHub, such a line is a link's reference definition.
      {"a_label_with_a_blank_is_no_label", "x[^a b]\n\n[^a b]: text\n", {"x^a b <text>"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedText r = RenderMarkdown(c.markdown, "case.md", MarkdownOptions{40});
    const std::vector<std::string> lines = Shown(r.lines);
    EXPECT_EQ(lines, c.lines) << "got:\n" << Listing(lines);
    EXPECT_EQ(Messages(r), c.messages);
    ExpectWellFormed(r);
  }
}

// The numbers stand right-aligned, so that every note's text starts in one
// column, and its lines wrap to that column.
TEST(RenderMarkdown, TheNotesTextsLineUp) {
  std::string markdown;
  for (int n = 1; n <= 10; ++n) markdown += "[^" + std::to_string(n) + "]";
  markdown += "\n\n";
  for (int n = 1; n <= 9; ++n) markdown += "[^" + std::to_string(n) + "]: note\n";
  markdown += "[^10]: ten words that wrap at the width of forty columns\n";
  const RenderedText r = RenderMarkdown(markdown, "case.md", MarkdownOptions{40});
  const std::vector<std::string> lines = Shown(r.lines);
  ASSERT_EQ(lines.size(), 24U) << Listing(lines);
  EXPECT_EQ(lines[0], "[1][2][3][4][5][6][7][8][9][10]");
  EXPECT_EQ(lines[4], " [1] note");
  EXPECT_EQ((std::vector<std::string>(lines.end() - 4, lines.end())),
            (std::vector<std::string>{" [9] note", "", "[10] ten words that wrap at the width of",
                                      "     forty columns"}));
}

// Inside a fenced code block or an HTML block a line is no definition.
TEST(RenderMarkdown, ADefinitionInsideABlockOfCodeOrHtmlIsText) {
  for (const std::string block :
       {"```\n[^1]: code\n```\n", "~~~~\n[^1]: code\n~~~\n~~~~\n", "- ```\n  [^1]: code\n  ```\n",
        "<div>\n[^1]: html\n</div>\n", "<!--\n\n[^1]: comment\n-->\n"}) {
    SCOPED_TRACE(block);
    const RenderedText r = RenderMarkdown("x[^1]\n\n" + block, "case.md", {});
    EXPECT_EQ(Messages(r), (std::vector<std::string>{
                               "case.md:1:2: warning: the footnote [^1] is not defined by a line "
                               "\"[^1]: text\": it is shown as written"}));
    EXPECT_EQ(Titles(r), (std::vector<std::string>{"case.md"}));
  }
}

TEST(RenderMarkdown, NotesAreASectionAtTheLevelOfTheOthers) {
  const std::string note = "\n\nx[^1]\n\n[^1]: n\n";
  const struct {
    std::string markdown;
    std::vector<std::string> titles;
    std::string label;
    std::vector<std::string> messages;
  } cases[] = {
      {"# Title\n\nText.\n\n## Part" + note, {"Title", "Part", "Notes"}, "Title", {}},
      // A menu title leaves its heading's note out, and so does the label.
      {"# Title[^1]\n\nText.\n\n## Part [^1] two" + note,
       {"Title", "Part two", "Notes"},
       "Title",
       {}},
      // Level 2 when the document has no heading of level 1: the Notes never
      // become its label.
      {"## One\n\ntext\n\n## Two" + note, {"One", "Two", "Notes"}, "", {}},
      {"Just text." + note, {"notes.md", "Notes"}, "", {}},
      // Of level 1, they stay when the level-2 headings give way.
      {Headings(3, 54) + note,
       {"One 0", "One 1", "One 2", "Notes"},
       "One 0",
       {"notes.md:5:4: warning: the document has 58 headings of levels 1 and 2, and a reader's "
        "menu holds 56 sections: the 54 level-2 headings are shown as bold lines, not as "
        "sections"}},
      // They count as any heading does against the menu's size.
      {Headings(56, 0) + note,
       {},
       "One 0",
       {"notes.md: warning: the document has 57 headings of levels 1 and 2, and a reader's menu "
        "holds 56 sections: the 1 heading of level 1 after the first 56 is shown as a bold line, "
        "not as a section"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown.substr(0, 40));
    const RenderedText r = RenderMarkdown(c.markdown, "notes.md", {});
    if (!c.titles.empty()) {
      EXPECT_EQ(Titles(r), c.titles);
      ASSERT_EQ(r.sections.size(), c.titles.size());
      EXPECT_EQ(Shown(r.lines.at(r.sections.back().first_line)), "<b>Notes</b>");
    } else {
      EXPECT_EQ(r.sections.size(), 56U);
      EXPECT_EQ(Shown(r.sections.back().title), "One 55");
    }
    EXPECT_EQ(Shown(r.label), c.label);
    EXPECT_EQ(Messages(r), c.messages);
  }
}

// A note's characters keep their places in the input, though md4c reads
// them moved, behind a quote's marker, without their indentation.
TEST(RenderMarkdown, ANotesTextKeepsItsPlaceInTheInput) {
  const std::string markdown =
      "Text[^n] here.\n\n"
      "[^n]: A note &#0; in it,\n"
      "    then &#1; indented\n"
      "lazily &#0; too.\n"
      "\n"
      "        " +
      std::string(30, 'w') + "\n";
  const RenderedText r = RenderMarkdown(markdown, "o.md", MarkdownOptions{30});
  EXPECT_EQ(Messages(r),
            (std::vector<std::string>{
                "o.md:3:14: warning: &#0; names no character: shown as U+FFFD, the replacement "
                "character (2 times)",
                "o.md:4:10: warning: &#1; is a control character, which a manuscript cannot hold: "
                "shown as U+FFFD, the replacement character",
                "o.md:7:9: warning: 1 line of a code block is wider than 30 columns; the reader "
                "scrolls sideways to show it"}));
  ASSERT_GE(r.lines.size(), 2U);
  // "[1]" stands where the reference does.
  EXPECT_EQ(Shown(r.lines[0]), "Text[1] here.");
  for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(r.lines[0].origin[i], markdown.find("[^n]"));
  // Every other character comes from its own place: a blank may stand for
  // a line end.
  std::size_t checked = 0;
  for (std::size_t n = 0; n < r.lines.size(); ++n) {
    const RichText& line = r.lines[n];
    for (std::size_t i = n == 0 ? 7 : 0; i < line.text.size(); ++i) {
      const uint32_t o = line.origin[i];
      if (o == kNoOrigin || line.text[i] == U'\uFFFD') continue;
      ASSERT_LT(o, markdown.size());
      const char written = markdown[o] == '\n' ? ' ' : markdown[o];
      EXPECT_EQ(static_cast<char32_t>(written), line.text[i]) << Shown(line) << " at " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 60U);
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(FIXTURES_PATH) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RenderMarkdown, ReadmeFixture) {
  const std::string markdown = Fixture("readme.md");
  ASSERT_FALSE(markdown.empty());
  const RenderedText r = RenderMarkdown(markdown, "tests/bind/fixtures/readme.md", {});
  ExpectWellFormed(r);
  EXPECT_EQ(Shown(r.label), "Tally: counting from the shell");
  EXPECT_EQ(Shown(r.info_lines),
            (std::vector<std::string>{"A small counter for the command line, kept in a plain file",
                                      "beside your work.", "The Tally authors", "2024-03-09"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Tally", "Installing", "Using it", "Status",
                                                 "Writing to us"}));
  const std::vector<std::string> lines = Shown(r.lines);
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    EXPECT_EQ(lines.at(r.sections[i].first_line), "<b>" + Shown(r.sections[i].title) + "</b>");
  }
  for (const char* landmark : {
           "<b>Tally</b>",
           "<b>Keeping several files</b>",
           "  • tally up NAME 5 adds five.",
           "     make && make check",
           "│ │ A counter set back to zero stays in the file; remove its line by hand if",
           "│ tally get  │ the value alone │ 1 if absent │",
           "• [ ] counters that expire after a time",
           "│ 1.2     │ 2024-03-09 │ A counter may   │ People who      │ Files written   │",
           "Send patches to tally@example.org or read the project page",
           "<https://tally.example.org/> — the address is also on www.example.org. The",
           "logo is [image: a tally mark of five strokes].",
           // The badges' <div> and <img>: a paragraph, no longer code.
           "[image: build status of the main branch on the continuous integration service]",
           "A note closes the page: Tally is © 2024 its authors & free software; the",
           "version sign № and # come from numeric entities, &madeup; stays as written.",
       }) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), landmark), lines.end()) << landmark << "\n"
                                                                            << Listing(lines);
  }
  EXPECT_EQ(
      Messages(r),
      (std::vector<std::string>{
          "tests/bind/fixtures/readme.md:90:5: warning: 1 line of a code block is wider than 78 "
          "columns; the reader scrolls sideways to show it"}));
}

// At any width, the only lines wider than it are the code lines the
// warning counts.
TEST(RenderMarkdown, OnlyCountedCodeLinesStandOutAtAnyWidth) {
  const std::string markdown = Fixture("readme.md");
  for (int width : {32, 50, 78}) {
    SCOPED_TRACE(width);
    const RenderedText r = RenderMarkdown(markdown, "readme.md", MarkdownOptions{width});
    ExpectWellFormed(r);
    std::size_t wider = 0;
    for (const RichText& line : r.lines)
      wider += Columns(line) > static_cast<std::size_t>(width) ? 1 : 0;
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(wider, static_cast<std::size_t>(std::stoi(r.diagnostics[0].message)))
        << r.diagnostics[0].message;
  }
}

}  // namespace
}  // namespace quire::bind
