#include "report/held_writer.h"

#include "report/format.h"

namespace velkast {

std::optional<std::string> HeldWriter::channel(const Channel& channel, int32_t) {
  run_.Channels.push_back(rendered(channel));
  run_.Connected = true;
  return std::string();
}

std::string HeldWriter::failedRead(const FailedRead& failed) {
  run_.Errors.push_back(failed.Step + ": " + failed.Text);
  if (failed.Step != kConnectionStep) run_.Connected = true;
  return {};
}

std::string HeldWriter::error(std::string_view text) {
  run_.Errors.emplace_back(text);
  return {};
}

std::string HeldWriter::fatal(std::string_view text) { return document(run_, {text, {}}); }

std::string HeldWriter::earlyError(std::string_view text, std::string_view reason) {
  return document(run_, {text, reason});
}

LastWords HeldWriter::lastWords(std::string_view text) const {
  // Nothing is written before the end: the words are the whole document.
  const std::string words = document(run_, {text, {}});
  return {words, words, 0, 1};
}

std::vector<std::string_view> errorsOf(const HeldRun& run, const HeldEnd& end) {
  std::vector<std::string_view> errors(run.Errors.begin(), run.Errors.end());
  if (!end.Error.empty()) errors.push_back(end.Error);
  return errors;
}

std::string HeldWriter::channelIdentity(std::string_view name) const { return utf8Text(name, true); }

}  // namespace velkast
