// How long quire-bind takes to read and store texts of shapes that once took
// time growing with the square of a line's length, beside an ordinary
// document of the same size: if binding is linear in the size of the input,
// every ratio stays near 1 whatever the size. Most of these texts are far
// too large for a reader and are refused; refusing them must be as quick.
//
//     build/bench/bind_bench [--sizes MB,MB,...] [--repeats N] [--ordinary PATH]
//
// Prints one table row per shape and size: the median time of the repeats,
// its time per MiB, and its ratio to the ordinary document of that size.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bind/content.h"
#include "bind/image.h"
#include "bind/input_format.h"
#include "bind/transliteration.h"

namespace {

using quire::bind::InputFormat;

struct Shape {
  const char* name;
  InputFormat format;
  // The text, about `size` bytes of it.
  std::function<std::string(std::size_t size, const std::string& ordinary)> make;
};

std::string Repeated(std::string_view piece, std::size_t size) {
  std::string out;
  out.reserve(size + piece.size());
  while (out.size() < size) out += piece;
  return out;
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"ordinary Markdown", InputFormat::kMarkdown,
       [](std::size_t size, const std::string& ordinary) { return Repeated(ordinary, size); }},
      {"one word", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) { return std::string(size, 'x') + "\n"; }},
      {"a link reference definition", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) {
         return "[a]: /" + std::string(size, 'x') + "\n\n[a]\n";
       }},
      {"backtick runs", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) {
         std::string s;
         for (std::size_t k = 1; s.size() < size; ++k) s += std::string(k % 4000 + 1, '`') + "x";
         return s + "\n";
       }},
      {"a paragraph on one line", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) { return Repeated("word ", size) + "\n"; }},
      // A note for every sentence, each numbered and moved to the end.
      {"footnotes", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) {
         std::string text, notes;
         for (std::size_t k = 1; text.size() + notes.size() < size; ++k) {
           const std::string label = "[^" + std::to_string(k) + "]";
           text += "A sentence with a note" + label + ".\n\n";
           notes += label + ": The note's text,\n    and its second line.\n";
         }
         return text + notes;
       }},
      {"footnote references on one line", InputFormat::kMarkdown,
       [](std::size_t size, const std::string&) {
         return Repeated("word[^a] [^b", size) + "\n\n[^a]: The note.\n";
       }},
      {"ordinary plain text", InputFormat::kText,
       [](std::size_t size, const std::string& ordinary) { return Repeated(ordinary, size); }},
      {"a plain text line", InputFormat::kText,
       [](std::size_t size, const std::string&) { return Repeated("word ", size) + "\n"; }},
  };
  return shapes;
}

double SecondsToBind(const std::string& text, InputFormat format) {
  quire::bind::Transliterator transliterator;
  const auto start = std::chrono::steady_clock::now();
  quire::bind::ReadResult read =
      quire::bind::ReadManuscript(text, "bench", {format, {}, {}, false}, transliterator);
  if (read.content) {
    std::vector<quire::bind::Diagnostic> diagnostics;
    (void)quire::bind::BuildImage(*read.content, "bench", diagnostics);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::size_t> ParseSizes(const char* list) {
  std::vector<std::size_t> sizes;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const unsigned long mib = std::strtoul(p, &end, 10);
    if (end == p || mib == 0) break;
    sizes.push_back(mib << 20);
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {std::size_t{1} << 20, std::size_t{4} << 20,
                                    std::size_t{20} << 20};
  int repeats = 3;
  std::string ordinary_path = "/usr/share/common-licenses/GPL-3";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--sizes") {
      sizes = ParseSizes(argv[i + 1]);
    } else if (option == "--repeats") {
      repeats = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--ordinary") {
      ordinary_path = argv[i + 1];
    } else {
      std::fprintf(stderr, "bind_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::ifstream in(ordinary_path, std::ios::binary);
  const std::string ordinary((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (ordinary.empty() || sizes.empty()) {
    std::fprintf(stderr, "bind_bench: no ordinary text at %s, or no sizes\n",
                 ordinary_path.c_str());
    return 2;
  }

  std::printf("| shape | MiB | seconds | s/MiB | ratio to ordinary |\n|---|---:|---:|---:|---:|\n");
  for (const std::size_t size : sizes) {
    double markdown_baseline = 0, text_baseline = 0;
    for (const Shape& shape : Shapes()) {
      const std::string text = shape.make(size, ordinary);
      std::vector<double> times;
      for (int r = 0; r < repeats; ++r) times.push_back(SecondsToBind(text, shape.format));
      const double t = Median(times);
      double& baseline = shape.format == InputFormat::kText ? text_baseline : markdown_baseline;
      if (baseline == 0) baseline = t;
      const double mib = static_cast<double>(text.size()) / (1 << 20);
      std::printf("| %s | %.0f | %.3f | %.3f | %.2f |\n", shape.name, mib, t, t / mib,
                  t / baseline);
      std::fflush(stdout);
    }
  }
  return 0;
}
