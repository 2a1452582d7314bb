/*
 * Turns diagnostics into the text shown to the user. Report counts errors and warnings separately,
 * prints each through Format up to a limit per kind, and sums up the rest in closing lines.
 */
#include "messages.h"

namespace quire::bind {

std::string Format(const Diagnostic& d) {
  std::string s = d.file;
  if (d.line > 0) s += ":" + std::to_string(d.line);
  if (d.line > 0 && d.column > 0) s += ":" + std::to_string(d.column);
  s += d.warning ? ": warning: " : ": ";
  return s + d.message;
}

std::string Grouped(long long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A blank goes in wherever a multiple of three digits is left: 1234567 gives "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::string Times(int n) { return n == 1 ? "" : " (" + Grouped(n) + " times)"; }

std::string Report(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  std::size_t errors = 0, warnings = 0;
  for (const Diagnostic& d : diagnostics) {
    std::size_t& count = d.warning ? warnings : errors;
    // Counting goes on past the limit, because the closing lines need the full totals.
    if (++count <= kMaxMessages) out += Format(d) + "\n";
  }
  const auto more = [&](std::size_t count, std::string_view what) {
    if (count > kMaxMessages) {
      const std::size_t rest = count - kMaxMessages;
      out += "\u2026 and " + Grouped(static_cast<long long>(rest)) + " more " + std::string(what) +
             (rest == 1 ? "" : "s") + "\n";
    }
  };
  more(warnings, "warning");
  more(errors, "error");
  return out;
}

}  // namespace quire::bind
