#include "report/checkmk_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/format.h"
#include "report/plugin_verdict.h"
#include "report/plugin_writer.h"

namespace velkast {

namespace {

class CheckmkWriter final : public DialectWriter {
 public:
  std::string opening() override { return {}; }

  // Takes a channel, judged; a number is a metric, a text only judged.
  std::optional<std::string> channel(const Channel& channel, int32_t) override {
    const PluginVerdict::Ranges ranges = verdict_.channel(channel);
    if (std::holds_alternative<std::string>(channel.Value)) return std::string();
    // Two channels whose names give one metric name: the later is numbered.
    std::string name = checkmkMetricName(channel.Name);
    const std::string base = name;
    for (int n = 2; std::find(metricNames_.begin(), metricNames_.end(), name) != metricNames_.end(); ++n)
      name = base + "_" + std::to_string(n);
    metricNames_.push_back(name);
    std::string metric = name + "=" + valueText(channel.Value);
    const std::optional<double> levels[] = {upperLevel(ranges.Warning), upperLevel(ranges.Critical)};
    const std::size_t used = levels[1] ? 2 : levels[0] ? 1 : 0;
    for (std::size_t i = 0; i < used; ++i) metric += ";" + (levels[i] ? numberText(*levels[i]) : std::string());
    metrics_.push_back(metric);
    return std::string();
  }

  std::string failedRead(const FailedRead& failed) override {
    verdict_.failedRead(failed);
    return {};
  }
  std::string summary(std::string_view) override { return {}; }
  std::string error(std::string_view text) override {
    verdict_.error(text);
    return {};
  }
  std::string fatal(std::string_view text) override { return unknown(text); }
  std::string closing() override {
    const PluginVerdict::Outcome outcome = verdict_.outcome();
    return line(outcome.State, outcome.Text);
  }
  std::string earlyError(std::string_view text, std::string_view) override { return unknown(text); }
  // A usage is for a person: as it is.
  std::string help(std::string_view text) override { return std::string(text); }
  LastWords lastWords(std::string_view text) const override {
    const std::string words = unknown(text);
    return {words, words, 0, 1};
  }

  int exitCode(bool failed) const override { return failed ? 1 : 0; }
  bool waitsAfterDocument() const override { return false; }
  bool holdsOutput() const override { return true; }
  int32_t mostChannels() const override { return 50; }
  std::string channelIdentity(std::string_view name) const override { return labelIdentity(name); }

  void setTitle(std::string title) override { verdict_.setTitle(std::move(title)); }
  void setTarget(std::string target) override { verdict_.setTarget(std::move(target)); }
  void setThresholds(std::vector<Threshold> thresholds) override { verdict_.setThresholds(std::move(thresholds)); }

 private:
  std::string unknown(std::string_view text) const { return line(PluginState::Unknown, verdict_.unknownText(text)); }

  // The local check's line; `text` is plugin text already.
  std::string line(PluginState state, std::string_view text) const {
    std::string metrics;
    for (const std::string& metric : metrics_) metrics += (metrics.empty() ? "" : "|") + metric;
    const std::string service = checkmkServiceName(verdict_.title());
    return std::to_string(static_cast<int>(state)) + " \"S7" + (service.empty() ? "" : " " + service) + "\" " +
           (metrics.empty() ? "-" : metrics) + " " + std::string(text) + "\n";
  }

  PluginVerdict verdict_;
  std::vector<std::string> metrics_;      // one a number channel
  std::vector<std::string> metricNames_;  // the metrics' names, each once
};

}  // namespace

std::string checkmkMetricName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!kept) c = '_';
  }
  return out;
}

std::string checkmkServiceName(std::string_view name) {
  std::string out = pluginText(name);
  std::replace(out.begin(), out.end(), '"', '\'');
  return out;
}

std::optional<double> upperLevel(const std::optional<Range>& range) {
  if (!range || range->Inside || !std::isfinite(range->End)) return std::nullopt;
  return range->End;
}

std::unique_ptr<DialectWriter> makeCheckmkWriter() { return std::make_unique<CheckmkWriter>(); }

}  // namespace velkast
