#include "bind/messages.h"

namespace quire::bind {

std::string Format(const Diagnostic& d) {
  std::string s = d.file;
  if (d.line > 0) s += ":" + std::to_string(d.line);
  if (d.line > 0 && d.column > 0) s += ":" + std::to_string(d.column);
  s += d.warning ? ": warning: " : ": error: ";
  return s + d.message;
}

std::string Grouped(long long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::string Times(int n) { return n == 1 ? "" : " (" + Grouped(n) + " times)"; }

std::string Report(const std::vector<Diagnostic>& diagnostics) {
  // Warnings first and errors last, each kind capped on its own, so that a
  // run with many warnings still ends with what stopped it.
  std::string out;
  const auto kind = [&](bool warnings, std::string_view what) {
    std::size_t count = 0;
    for (const Diagnostic& d : diagnostics) {
      if (d.warning == warnings && ++count <= kMaxMessages) out += Format(d) + "\n";
    }
    if (count > kMaxMessages) {
      const std::size_t rest = count - kMaxMessages;
      out += "\u2026 and " + Grouped(static_cast<long long>(rest)) + " more " + std::string(what) +
             (rest == 1 ? "" : "s") + "\n";
    }
  };
  kind(true, "warning");
  kind(false, "error");
  return out;
}

}  // namespace quire::bind
