// A file of the test's own to stand in for standard output, and every byte
// written there read back.
#pragma once

#include <string>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace velkast::testing {

struct CapturedOutput {
  TempFolder folder;
  std::string path = (folder.path / "output.txt").string();
  platform::FileHandle handle = platform::kNoFile;

  CapturedOutput() {
    const Result<platform::FileHandle> created = platform::createExclusiveFile(path);
    EXPECT_TRUE(created) << (created ? "" : created.failure().Reason);
    if (created) handle = *created;
  }
  ~CapturedOutput() { platform::closeFile(handle); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string text() const { return contentOf(path); }
};

}  // namespace velkast::testing
