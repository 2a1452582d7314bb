/*
 * Collects the description of a manuscript piece by piece, then turns it into a written image and
 * a store over that image, each made on first demand and kept. The describing methods reach the
 * description through Describe(), which throws once image_ is set. Get() goes through image(), so
 * a call to either closes the description.
 */
#include "test_manuscript.h"

#include <stdexcept>
#include <string>

namespace quire::testing {

manuscript::ImageDescription& TestManuscript::Describe() {
  if (image_)
    throw std::logic_error("the test manuscript is described after its image was written");
  return description_;
}

TestManuscript& TestManuscript::Line(std::string_view bytes) {
  Describe().lines.emplace_back(bytes);
  return *this;
}

TestManuscript& TestManuscript::NumberedLines(int count) {
  for (int i = 1; i <= count; ++i) Line("Line " + std::to_string(Describe().lines.size() + 1));
  return *this;
}

TestManuscript& TestManuscript::BarLabel(std::string_view s) {
  Describe().BarLabel = s;
  return *this;
}

TestManuscript& TestManuscript::Heading(std::string_view s) {
  Describe().MenuHeadings.emplace_back(s);
  return *this;
}

TestManuscript& TestManuscript::Section(uint16_t first_line) {
  Describe().SectionStarts.push_back(first_line);
  return *this;
}

TestManuscript& TestManuscript::Section(uint16_t first_line, std::string_view title) {
  Describe().SectionTitles.emplace_back(title);
  return Section(first_line);
}

TestManuscript& TestManuscript::Info(std::string_view s) {
  Describe().InfoLines.emplace_back(s);
  return *this;
}

std::vector<uint8_t>& TestManuscript::image() {
  if (!image_) {
    auto written = std::make_unique<std::vector<uint8_t>>();
    if (auto fault = manuscript::WriteImage(description_, *written))
      throw std::logic_error("the image writer refuses the test manuscript: " + fault->message);
    // Kept only once the writer has accepted it, so after a refusal image_ is still null and the
    // description still open.
    image_ = std::move(written);
  }
  return *image_;
}

manuscript::Manuscript& TestManuscript::Get() {
  if (!manuscript_) manuscript_.emplace(manuscript::ManuscriptOver(image()));
  return *manuscript_;
}

}  // namespace quire::testing
