#pragma once
// The printer as tests see it: bytes collected in memory, readiness and
// failures set by the test.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "output/printer_device.h"

namespace quire::testing {

class MemoryPrinter : public output::PrinterPort {
 public:
  bool Ready() override { return ready; }
  std::string NotReadyCause() const override { return cause; }
  bool BeginJob() override {
    ++jobs_begun;
    in_job = true;
    return can_begin;
  }
  output::JobStatus Write(std::string_view data, const output::PrinterWait&) override {
    EXPECT_TRUE(in_job) << "written outside a job";
    ++writes;
    if (fail_at_write && writes >= *fail_at_write) return output::JobStatus::kFailed;
    bytes += data;
    return output::JobStatus::kOk;
  }
  output::JobStatus EndJob(const output::PrinterWait&) override {
    ++jobs_ended;
    in_job = false;
    const bool failed = fail_at_end || (fail_at_write && writes >= *fail_at_write);
    return failed ? output::JobStatus::kFailed : output::JobStatus::kOk;
  }
  void CancelJob() override {
    if (in_job) ++jobs_cancelled;
    in_job = false;
  }

  bool ready = true;
  std::string cause;  // what the ready test found wrong
  bool can_begin = true;
  std::optional<int> fail_at_write;  // this write and all later ones fail
  bool fail_at_end = false;          // as a spooler that exits with a failure
  std::string bytes;
  int writes = 0;
  int jobs_begun = 0;
  int jobs_ended = 0;
  int jobs_cancelled = 0;
  bool in_job = false;
};

}  // namespace quire::testing
