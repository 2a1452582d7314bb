#pragma once
// When a long scan shows its progress on the terminal: not at all in its
// first 100 ms (most scans are over by then, and what flashed by would be
// bytes nobody sees), then at most ten times a second. The figure is
// written to the cells each time; only presenting them is paced.

#include <chrono>
#include <functional>
#include <utility>

namespace quire::search {

class ProgressPacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{100};

  // The scan starts now.
  explicit ProgressPacer(Clock clock) : clock_(std::move(clock)), next_(clock_() + kInterval) {}

  // Whether the progress is to be presented now; true moves the next time on.
  bool Due() {
    const auto now = clock_();
    if (now < next_) return false;
    next_ = now + kInterval;
    return true;
  }

 private:
  Clock clock_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace quire::search
