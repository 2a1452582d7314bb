#pragma once
// How quire-bind tells what it found: numbers as a person reads them, and
// the messages of one run, capped so that a text in the wrong format does
// not bury the few lines that say what to do.

#include <cstddef>
#include <string>
#include <vector>

#include "bind/content.h"

namespace quire::bind {

// 81233 as "81 233": groups of three digits with a blank between.
std::string Grouped(long long n);

// "1 time" is said as nothing: "" for 1, " (37 times)" otherwise.
std::string Times(int n);

// At most this many errors, and as many warnings, are printed.
inline constexpr std::size_t kMaxMessages = 20;

// Every message on a line of its own: the warnings in order, up to
// kMaxMessages, then how many more there were ("… and 183 more
// warnings"); then the errors the same way.
std::string Report(const std::vector<Diagnostic>& diagnostics);

}  // namespace quire::bind
