#include "report/document.h"

#include <algorithm>

#include "report/writer_factory.h"

namespace velkast {

namespace {

// The same length as the placeholder, unlike it from its first character on,
// and written alike by every dialect (no character any of them escapes).
constexpr std::string_view kCallMarker = "(call)";

// How often the placeholder stands in `words`.
std::size_t placeholders(std::string_view words) {
  std::size_t count = 0;
  for (std::size_t at = words.find(platform::kCallPlaceholder); at != std::string_view::npos;
       at = words.find(platform::kCallPlaceholder, at + 1))
    ++count;
  return count;
}

// Where the placeholder of the ending's text stands in `words`: the first
// byte by which they differ from `marked`, the same words made with the
// marker in the placeholder's place. npos where there is none: `words` is
// then written as it is. A placeholder in the run's data (a channel's name,
// a text the PLC gave) stands in both alike, and is not taken for it.
std::size_t callIn(std::string_view words, std::string_view marked) {
  const std::size_t at =
      static_cast<std::size_t>(std::mismatch(words.begin(), words.end(), marked.begin(), marked.end()).first -
                               words.begin());
  return words.substr(at).starts_with(platform::kCallPlaceholder) ? at : std::string_view::npos;
}

}  // namespace

Document::Document(platform::FileHandle output) : output_(output), writer_(makeWriter(kDefaultDialect.Dialect)) {}

void Document::setDialect(Dialect dialect, std::vector<Threshold> thresholds) {
  writer_ = makeWriter(dialect);
  writer_->setThresholds(std::move(thresholds));
  armLastWords();
}

void Document::setOutput(platform::FileHandle output) {
  output_ = output;
  armLastWords();
}

void Document::setLastWords(std::vector<std::pair<platform::Ending, std::string>> words) {
  lastWords_ = std::move(words);
  armLastWords();
}

void Document::setTitle(std::string title, std::string target) {
  writer_->setTitle(std::move(title));
  writer_->setTarget(std::move(target));
  armLastWords();
}

void Document::setAddress(std::string address) {
  writer_->setAddress(std::move(address));
  armLastWords();
}

void Document::armLastWords(bool onlyWhatFits) const {
  for (const auto& [ending, text] : lastWords_) {
    const LastWords words = writer_->lastWords(text);
    const std::size_t most = platform::kMostLastWordsBytes;
    if (onlyWhatFits && (words.IfNotStarted.size() > most || words.IfOpen.size() > most)) continue;
    const std::string trace = "SPS " + text;
    platform::LastWordsText given{words.IfNotStarted, words.IfOpen, trace};
    given.ExitCode = words.ExitCode;
    given.UndeliveredExitCode = words.UndeliveredExitCode;
    if (const std::size_t at = text.find(platform::kCallPlaceholder); at != std::string::npos) {
      // Words that hold the placeholder once hold the text's own (no writer
      // drops a part of these short texts); only where the run's data hold
      // it too are the words made once more, to tell which is the text's.
      given.CallIfNotStarted = words.IfNotStarted.find(platform::kCallPlaceholder);
      given.CallIfOpen = words.IfOpen.find(platform::kCallPlaceholder);
      if (placeholders(words.IfNotStarted) > 1 || placeholders(words.IfOpen) > 1) {
        const std::string markedText =
            text.substr(0, at) + std::string(kCallMarker) + text.substr(at + platform::kCallPlaceholder.size());
        const LastWords marked = writer_->lastWords(markedText);
        given.CallIfNotStarted = callIn(words.IfNotStarted, marked.IfNotStarted);
        given.CallIfOpen = callIn(words.IfOpen, marked.IfOpen);
      }
    }
    platform::setLastWords(ending, output_, given);
  }
}

void Document::renewLastWords() const {
  if (writer_->holdsOutput()) armLastWords(true);
}

void Document::emit(const std::string& record, platform::DocumentPhase after) {
  // An empty record that moves the phase still tells the platform, whose
  // last words go by it.
  const bool moves = after != phase_;
  phase_ = after;
  if (failed_ || (record.empty() && !moves)) return;
  if (!platform::writeDocument(output_, record, after, exitCode())) failed_ = true;
}

void Document::writeEarlyError(std::string_view text, std::string_view reason) {
  emit(writer_->earlyError(text, reason), platform::DocumentPhase::Complete);
}

void Document::writeHelp(std::string_view text) { emit(writer_->help(text), platform::DocumentPhase::Complete); }

void Document::writeHeader() { emit(writer_->opening(), platform::DocumentPhase::Open); }

void Document::writeReading(const Reading& reading) {
  if (const auto* channel = std::get_if<Channel>(&reading))
    writeChannel(*channel);
  else
    emit(writer_->failedRead(std::get<FailedRead>(reading)), phase_);
}

void Document::writeChannel(const Channel& channel) {
  if (const std::optional<std::string> record = writer_->channel(channel, channelCount_ + 1)) {
    ++channelCount_;
    emit(*record, phase_);
  }
}

void Document::writeSummary(std::string_view text) { emit(writer_->summary(text), phase_); }

void Document::writeError(std::string_view text) { emit(writer_->error(text), phase_); }

void Document::writeFatalError(std::string_view text) {
  emit(writer_->fatal(text), platform::DocumentPhase::Complete);
}

void Document::writeFooter() { emit(writer_->closing(), platform::DocumentPhase::Complete); }

}  // namespace velkast
