// The process's last words, shared by both platforms: the bytes to write when
// the process must end outside the run's steps, kept in step with every write
// of the run under the platform's output lock.
#include "platform/platform_detail.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace velkast::platform {

namespace {

// The words are a record or a short document around one of the run's fixed
// error texts; this holds them with room to spare.
constexpr std::size_t kWordsCapacity = 512;

// One text of the last words, in storage that a signal handler may read.
struct Text {
  char Bytes[kWordsCapacity];
  std::size_t Size = 0;

  void set(std::string_view text) {
    Size = std::min(text.size(), kWordsCapacity);
    std::memcpy(Bytes, text.data(), Size);
  }
};

struct Words {
  FileHandle Output = kNoFile;
  Text IfNotStarted;
  Text IfOpen;
  Text TraceMessage;
};

// The process-wide state of the last words. It is process-wide by its nature:
// a fault handler and the deadline can reach nothing else. Trivially
// destroyed, so that no exit-time destructor pulls it from under them.
struct LastWords {
  Words ByEnding[2];
  std::atomic<DocumentPhase> Phase{DocumentPhase::NotStarted};
  std::atomic<FileHandle> Trace{kNoFile};
  std::atomic<bool> Speaking{false};
};

LastWords& lastWords() {
  static LastWords state;
  return state;
}


Words& wordsFor(Ending ending) { return lastWords().ByEnding[ending == Ending::Fault ? 0 : 1]; }

// "hh:mm:ss" of the local time now, the trace's time stamp. The report's own
// formats are out of reach in a signal handler, so it is formatted here.
void stampNow(char (&stamp)[8]) {
  const long ofDay = detail::localSecondOfDay();
  const long parts[3] = {ofDay / 3600, ofDay / 60 % 60, ofDay % 60};
  for (int i = 0; i < 3; ++i) {
    stamp[3 * i] = static_cast<char>('0' + parts[i] / 10);
    stamp[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    if (i < 2) stamp[3 * i + 2] = ':';
  }
}

}  // namespace

void setLastWords(Ending ending, FileHandle output, std::string_view ifNotStarted, std::string_view ifOpen,
                  std::string_view traceMessage) {
  detail::lockOutput();
  Words& words = wordsFor(ending);
  words.Output = output;
  words.IfNotStarted.set(ifNotStarted);
  words.IfOpen.set(ifOpen);
  words.TraceMessage.set(traceMessage);
  detail::unlockOutput();
}

bool writeFile(FileHandle file, std::string_view bytes) {
  detail::lockOutput();
  const bool written = detail::rawWrite(file, bytes.data(), bytes.size());
  detail::unlockOutput();
  return written;
}

bool writeDocument(FileHandle file, std::string_view bytes, DocumentPhase after) {
  detail::lockOutput();
  const bool written = detail::rawWrite(file, bytes.data(), bytes.size());
  lastWords().Phase = after;
  detail::unlockOutput();
  return written;
}

void setLastWordsTrace(FileHandle trace) {
  if (trace != kNoFile) detail::prepareLocalTime();
  detail::lockOutput();
  lastWords().Trace = trace;
  detail::unlockOutput();
}

namespace detail {

void speakLastWords(Ending ending) {
  LastWords& state = lastWords();
  if (state.Speaking.exchange(true)) {
    // The other speaker ends the process; this thread must write nothing more.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const Words& words = wordsFor(ending);
  const DocumentPhase phase = state.Phase;
  const Text* document = phase == DocumentPhase::NotStarted ? &words.IfNotStarted
                         : phase == DocumentPhase::Open     ? &words.IfOpen
                                                            : nullptr;
  if (document && document->Size > 0 && words.Output != kNoFile)
    rawWrite(words.Output, document->Bytes, document->Size);
  const FileHandle trace = state.Trace;
  if (trace != kNoFile && words.TraceMessage.Size > 0) {
    static char line[8 + 1 + kWordsCapacity + 2];
    char stamp[8];
    stampNow(stamp);
    std::memcpy(line, stamp, sizeof stamp);
    line[8] = ' ';
    std::memcpy(line + 9, words.TraceMessage.Bytes, words.TraceMessage.Size);
    std::memcpy(line + 9 + words.TraceMessage.Size, "\r\n", 2);
    rawWrite(trace, line, 9 + words.TraceMessage.Size + 2);
  }
  endProcess(0);
}

}  // namespace detail

}  // namespace velkast::platform
