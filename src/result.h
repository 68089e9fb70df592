// The one way a step of the run says it could not be done: a Result holds its
// value or a Failure, and the Failure carries its context. The run alone turns
// a Failure into the document's record, the trace line and standard error
// (run/run.cpp), so no step below it writes any of them for its own failure.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velkast {

// Why a step failed: the fixed text that the document and the trace show,
// and the reason behind it for a person at a console.
struct Failure {
  std::string Text;    // "Error 1009: SPS Library libsnap7.so not loaded...", "SPS Library fault in Cli_GetCpInfo"
  std::string Reason;  // the file, the call and the system's words; empty when the text says it all
};

// A step's value, or the failure that stopped it. (std::expected comes with C++23.)
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  // Only for a result that holds no value.
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// A step that gives no value: done, or the failure that stopped it.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return !failure_; }
  // Only for a result that failed.
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace velkast
