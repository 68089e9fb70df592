// The process's last words, shared by both platforms: the bytes to write when
// the process must end outside the run's steps, kept in step with every write
// of the run under the platform's output lock.
#include "platform/platform_detail.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace velkast::platform {

namespace {

// The words are a record or a short document around one of the run's fixed
// error texts; this holds them with room to spare.
constexpr std::size_t kWordsCapacity = kMostLastWordsBytes;
// A library call's name as the words show it.
constexpr std::size_t kCallCapacity = kMostCallNameBytes;

// One text of the last words, in storage that a signal handler may read.
struct Text {
  char Bytes[kWordsCapacity];
  std::size_t Size = 0;
  std::size_t CallAt = std::string_view::npos;  // where the cause's name goes, if anywhere

  void set(std::string_view text, std::size_t callAt) {
    Size = std::min(text.size(), kWordsCapacity);
    std::memcpy(Bytes, text.data(), Size);
    const bool placeholder = callAt <= Size && Size - callAt >= kCallPlaceholder.size() &&
                             std::string_view(Bytes + callAt, kCallPlaceholder.size()) == kCallPlaceholder;
    CallAt = placeholder ? callAt : std::string_view::npos;
  }
};

struct Words {
  FileHandle Output = kNoFile;
  Text IfNotStarted;
  Text IfOpen;
  Text TraceMessage;
  int ExitCode = 0;
  int UndeliveredExitCode = 1;
};

// The process-wide state of the last words. It is process-wide by its nature:
// a fault handler and the deadline can reach nothing else. Trivially
// destroyed, so that no exit-time destructor pulls it from under them.
struct LastWords {
  Words ByEnding[4];
  std::atomic<DocumentPhase> Phase{DocumentPhase::NotStarted};
  std::atomic<int> CompleteExitCode{0};   // the code of a document that is complete
  std::atomic<bool> OutputFailed{false};  // a write of the document failed or was given up
  std::atomic<FileHandle> Trace{kNoFile};
  std::atomic<bool> Speaking{false};  // words are being spoken, or the run's end has begun
};

LastWords& lastWords() {
  static LastWords state;
  return state;
}

Words& wordsFor(Ending ending) { return lastWords().ByEnding[static_cast<int>(ending)]; }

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

// Copies `text` to `out`, its call placeholder replaced by `call` (nothing
// when there is none); gives the length. `out` holds kWordsCapacity +
// kCallCapacity bytes.
std::size_t withCall(const Text& text, const char* call, char* out) {
  const std::size_t at = text.CallAt;
  if (at == std::string_view::npos) {
    std::memcpy(out, text.Bytes, text.Size);
    return text.Size;
  }
  const std::size_t callSize = call ? strnlen(call, kCallCapacity) : 0;
  const std::size_t rest = text.Size - at - kCallPlaceholder.size();
  std::memcpy(out, text.Bytes, at);
  std::memcpy(out + at, call, callSize);
  std::memcpy(out + at + callSize, text.Bytes + at + kCallPlaceholder.size(), rest);
  return at + callSize + rest;
}

}  // namespace

void setLastWords(Ending ending, FileHandle output, const LastWordsText& text) {
  detail::lockOutput();
  Words& words = wordsFor(ending);
  words.Output = output;
  words.IfNotStarted.set(text.IfNotStarted, text.CallIfNotStarted);
  words.IfOpen.set(text.IfOpen, text.CallIfOpen);
  words.TraceMessage.set(text.TraceMessage, text.TraceMessage.find(kCallPlaceholder));
  words.ExitCode = text.ExitCode;
  words.UndeliveredExitCode = text.UndeliveredExitCode;
  detail::setUndeliveredExitCode(text.UndeliveredExitCode);
  detail::unlockOutput();
}

bool writeFile(FileHandle file, std::string_view bytes) {
  detail::lockOutput();
  const bool written = detail::rawWrite(file, bytes.data(), bytes.size()) == detail::Written::All;
  detail::unlockOutput();
  return written;
}

bool writeDocument(FileHandle file, std::string_view bytes, DocumentPhase after, int exitCode) {
  detail::lockOutput();
  const detail::Written written = detail::rawWrite(file, bytes.data(), bytes.size());
  LastWords& state = lastWords();
  // A record the deadline gave up left the document where it stood: the
  // last words go on from there. A record refused or cut spoils the document.
  if (written != detail::Written::GivenUp) {
    state.CompleteExitCode = exitCode;
    state.Phase = after;
  }
  if (written == detail::Written::Failed) state.OutputFailed = true;
  detail::unlockOutput();
  return written == detail::Written::All;
}

Result<void> publishPendingFile(bool written) {
  detail::lockOutput();
  std::string error;
  const bool published = detail::publishPending(written, &error);
  detail::unlockOutput();
  if (!published) return Failure{{}, error};
  return {};
}

void setLastWordsTrace(FileHandle trace) {
  if (trace != kNoFile) detail::prepareLocalTime();
  detail::lockOutput();
  lastWords().Trace = trace;
  detail::unlockOutput();
}

namespace detail {

void speakLastWords(Ending ending, const char* call) {
  holdSignals();
  LastWords& state = lastWords();
  if (state.Speaking.exchange(true)) {
    // The other speaker ends the process, within the words' bound; should it
    // not (this very thread was speaking, and faulted), the process ends here.
    pauseMilliseconds(kLastWordsMilliseconds + 1000);
    endProcess(1);
  }
  const Words& words = wordsFor(ending);
  static char bytes[kWordsCapacity + kCallCapacity + 16];
  // The trace first: a file takes its line at once, while standard output may
  // keep the words waiting until their time is up.
  const FileHandle trace = state.Trace;
  if (trace != kNoFile && words.TraceMessage.Size > 0) {
    char stamp[8];
    stampNow(stamp);
    std::memcpy(bytes, stamp, sizeof stamp);
    bytes[8] = ' ';
    const std::size_t size = 9 + withCall(words.TraceMessage, call, bytes + 9);
    std::memcpy(bytes + size, "\r\n", 2);
    writeNow(trace, bytes, size + 2);
  }
  const bool toOutput = takeOutput(ending);
  // Where the document stands once the run's writes are out of the way.
  const DocumentPhase phase = state.Phase;
  const Text* document = phase == DocumentPhase::NotStarted ? &words.IfNotStarted
                         : phase == DocumentPhase::Open     ? &words.IfOpen
                                                            : nullptr;
  bool delivered = !state.OutputFailed && toOutput;
  if (toOutput && document && document->Size > 0) {
    const std::size_t size = withCall(*document, call, bytes);
    delivered = words.Output != kNoFile && writeWithin(words.Output, bytes, size, kLastWordsMilliseconds) && delivered;
  }
  // A file that the run writes in place of standard output is put in place with its words.
  if (!publishPending(delivered, nullptr)) delivered = false;
  // A complete document keeps the code it ended with: the words add nothing to it.
  const int exitCode = phase == DocumentPhase::Complete ? state.CompleteExitCode.load() : words.ExitCode;
  endProcess(delivered ? exitCode : words.UndeliveredExitCode);
}

bool closeLastWords() { return !lastWords().Speaking.exchange(true); }

}  // namespace detail

void endRun(int exitCode) {
  detail::lockOutput();  // never given back: nothing is written after the run's end
  if (!detail::closeLastWords()) {
    // Words are being spoken on another thread; they end the process.
    for (;;) detail::pauseMilliseconds(1000);
  }
  detail::stopDeadline();
  std::exit(exitCode);
}

}  // namespace velkast::platform
