// What the dialects that render a run as one data document share (Zabbix's
// JSON, Prometheus' exposition, InfluxDB's line): nothing is written before the end; the
// channels and the error records are kept as they come and the document is
// made of them once, when the run closes, fails or ends outside its steps.
// Each error record keeps the text the other dialects write ("CP Info: SPS
// CPU : Address out of range"). The exit code is 0 whenever the document was
// written; nothing waits after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readings.h"
#include "report/dialect_writer.h"

namespace velkast {

// A channel as a held dialect renders it, once, when it is kept: the part
// of the document it goes in (the dialect's own numbering) and its text.
struct RenderedChannel {
  int Part = 0;
  std::string Text;
};

// A run as the held dialects render it.
struct HeldRun {
  std::string Plc;      // the profile's description, else its address; empty before the profile is read
  std::string Address;  // the profile's IP-Addr; empty before the profile is read
  std::vector<RenderedChannel> Channels;  // in the order they came
  std::vector<std::string> Errors;  // every error record's text, in order
  bool Connected = false;           // a reading came from the PLC: a channel, or a read past the connection
};

// How a held document ends: the error record that ends it, if any, after the
// run's own; and what an early error adds, where the dialect shows it.
struct HeldEnd {
  std::string_view Error;
  std::string_view Reason;
};

// Every error record of a document: the run's, then its end's.
std::vector<std::string_view> errorsOf(const HeldRun& run, const HeldEnd& end);

class HeldWriter : public DialectWriter {
 public:
  std::string opening() override { return {}; }
  // Keeps the channel; it counts.
  std::optional<std::string> channel(const Channel& channel, int32_t number) override;
  // Keeps the error record "STEP: TEXT".
  std::string failedRead(const FailedRead& failed) override;
  std::string summary(std::string_view) override { return {}; }
  std::string error(std::string_view text) override;
  // The whole document: what was kept, and `text` as the last error record.
  std::string fatal(std::string_view text) override;
  std::string closing() override { return document(run_, {}); }
  std::string earlyError(std::string_view text, std::string_view reason) override;
  // The usage or the version as it is: a person asked for it.
  std::string help(std::string_view text) override { return std::string(text); }
  LastWords lastWords(std::string_view text) const override;
  int exitCode(bool failed) const override { return failed ? 1 : 0; }
  bool waitsAfterDocument() const override { return false; }
  bool holdsOutput() const override { return true; }
  int32_t mostChannels() const override { return 50; }
  // Its name as the document shows it, letter case and all.
  std::string channelIdentity(std::string_view name) const override;
  void setTitle(std::string title) override { run_.Plc = std::move(title); }
  void setAddress(std::string address) override { run_.Address = std::move(address); }

 protected:
  // A channel as the dialect's document holds it; made once, as it is kept,
  // since the last words make the document again after each group.
  virtual RenderedChannel rendered(const Channel& channel) const = 0;
  // The whole document of `run` that `end` ends, ended by LF.
  virtual std::string document(const HeldRun& run, const HeldEnd& end) const = 0;

 private:
  HeldRun run_;
};

}  // namespace velkast
