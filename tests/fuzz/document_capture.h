// The document a fuzz target writes for a reader's failure: a pipe whose
// other end the fuzz target reads after each input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>


namespace velkast::fuzzing {

// The pipe's two ends, made once; its reading end does not block.
inline const int* documentPipe() {
  static int ends[2] = {-1, -1};
  if (ends[0] < 0 && (pipe(ends) != 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)) std::abort();
  return ends;
}

// All that was written to the pipe since the last call.
inline std::string capturedDocument() {
  std::string document;
  char buffer[4096];
  for (ssize_t n; (n = read(documentPipe()[0], buffer, sizeof buffer)) > 0;)
    document.append(buffer, static_cast<std::size_t>(n));
  return document;
}

}  // namespace velkast::fuzzing
