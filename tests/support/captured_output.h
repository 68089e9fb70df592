// Points a run's Output at a file of the test's own, and reads back every
// byte the run wrote there.
#pragma once

#include <string>

#include "platform/platform.h"
#include "run_state.h"
#include "support/temp_folder.h"

namespace velkast::testing {

struct CapturedOutput {
  TempFolder folder;
  std::string path = (folder.path / "output.txt").string();

  explicit CapturedOutput(RunState& state) {
    std::string error;
    state.Output = platform::createExclusiveFile(path, error);
    EXPECT_NE(state.Output, platform::kNoFile) << error;
    output_ = state.Output;
  }
  ~CapturedOutput() { platform::closeFile(output_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string text() const { return contentOf(path); }

 private:
  platform::FileHandle output_;
};

}  // namespace velkast::testing
