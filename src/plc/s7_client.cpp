#include "plc/s7_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <type_traits>

#include "platform/platform.h"

namespace velkast {

std::optional<DateTime> clockOf(const snap7::DateTime& record) {
  using namespace std::chrono;
  const auto field = [](int32_t value) { return static_cast<unsigned>(static_cast<uint16_t>(value)); };
  const unsigned yearNumber = field(record.Year) + 1900;
  const unsigned monthNumber = field(record.Month) + 1;
  const unsigned dayNumber = field(record.Day);
  const unsigned hour = field(record.Hour), minute = field(record.Minute), second = field(record.Second);
  if (yearNumber < 1 || yearNumber > 9999 || hour >= 24 || minute >= 60 || second >= 60) return std::nullopt;
  const year_month_day date{year{static_cast<int>(yearNumber)}, month{monthNumber}, day{dayNumber}};
  if (!date.ok()) return std::nullopt;
  return DateTime{static_cast<int32_t>(yearNumber), monthNumber, dayNumber, hour, minute, second};
}

template <typename Call>
auto TS7Client::guarded(const char* function, Call call) -> Result<decltype(call())> {
  using Returned = decltype(call());
  if (fault_) return *fault_;
  struct Context {
    Call* Body;
    std::conditional_t<std::is_void_v<Returned>, bool, Returned> Value{};
    bool Raised = false;
    std::string What;
  } context{&call, {}, false, {}};
  const bool returned = platform::runGuarded(
      [](void* raw) {
        Context& c = *static_cast<Context*>(raw);
        try {
          if constexpr (std::is_void_v<Returned>)
            (*c.Body)();
          else
            c.Value = (*c.Body)();
        } catch (const std::exception& exception) {
          c.Raised = true;
          c.What = exception.what();
        } catch (...) {
          c.Raised = true;
        }
      },
      &context, function);
  if (!returned || context.Raised) {
    const std::string reason = !returned ? std::string("the library faulted inside ") + function
                                         : std::string("the library let an exception out of ") + function +
                                               (context.What.empty() ? "" : ": " + context.What);
    fault_ = Failure{std::string("SPS Library fault in ") + function, reason};
    return *fault_;
  }
  if constexpr (std::is_void_v<Returned>)
    return {};
  else
    return context.Value;
}

// The library is not unloaded: the run ends right after, and unmapping it
// first would only cost time.
TS7Client::~TS7Client() { (void)destroy(); }

Result<void> TS7Client::load(const std::string& folder, const std::string& fileName) {
  if (library_) return {};
  const std::string text = "Error 1009: SPS Library " + fileName + " not loaded...";
  const Result<platform::LibraryHandle> loaded = platform::loadLibrary(folder, fileName);
  if (!loaded) return Failure{text, loaded.failure().Reason};
  platform::LibraryHandle library = *loaded;
  Api api{};
  const struct {
    const char* name;
    void* slot;
  } functions[] = {
      {"Cli_Create", &api.Create},
      {"Cli_Destroy", &api.Destroy},
      {"Cli_SetConnectionType", &api.SetConnectionType},
      {"Cli_ConnectTo", &api.ConnectTo},
      {"Cli_GetConnected", &api.GetConnected},
      {"Cli_SetConnectionParams", &api.SetConnectionParams},
      {"Cli_Connect", &api.Connect},
      {"Cli_GetPduLength", &api.GetPduLength},
      {"Cli_GetPlcDateTime", &api.GetPlcDateTime},
      {"Cli_GetCpInfo", &api.GetCpInfo},
      {"Cli_GetPlcStatus", &api.GetPlcStatus},
      {"Cli_GetOrderCode", &api.GetOrderCode},
      {"Cli_GetParam", &api.GetParam},
      {"Cli_ReadMultiVars", &api.ReadMultiVars},
      {"Cli_ReadSZL", &api.ReadSzl},
      {"Cli_ErrorText", &api.ErrorText},
      {"Cli_Disconnect", &api.Disconnect},
      {"Cli_SetParam", &api.SetParam},
  };
  for (const auto& function : functions) {
    void* address = platform::findSymbol(library, function.name);
    if (!address) {
      platform::freeLibrary(library);
      return Failure{text, fileName + ": the library has no function " + function.name};
    }
    std::memcpy(function.slot, &address, sizeof address);
  }
  library_ = library;
  api_ = api;
  return {};
}

Result<void> TS7Client::create() {
  const Result<snap7::Object> handle = guarded("Cli_Create", [&] { return api_.Create(); });
  if (!handle) return handle.failure();
  handle_ = *handle;
  created_ = true;
  return {};
}

Result<void> TS7Client::destroy() {
  if (!created_ || fault_) return {};
  created_ = false;  // a fault in it leaves nothing to release twice
  const Result<void> destroyed = guarded("Cli_Destroy", [&] { api_.Destroy(&handle_); });
  handle_ = 0;
  return destroyed;
}

namespace {

// A call's result without its value: done, or its failure.
template <typename Value>
Result<void> done(const Result<Value>& result) {
  if (!result) return result.failure();
  return {};
}

}  // namespace

Result<void> TS7Client::setConnectionType(uint16_t type) {
  return done(guarded("Cli_SetConnectionType", [&] { return api_.SetConnectionType(handle_, type); }));
}

Result<int32_t> TS7Client::connectTo(const std::string& address, int32_t rack, int32_t slot) {
  return guarded("Cli_ConnectTo", [&] { return api_.ConnectTo(handle_, address.c_str(), rack, slot); });
}

Result<bool> TS7Client::connected() {
  int32_t flag = 0;
  const Result<int32_t> code = guarded("Cli_GetConnected", [&] { return api_.GetConnected(handle_, &flag); });
  if (!code) return code.failure();
  return *code == 0 && flag != 0;
}

Result<void> TS7Client::setConnectionParams(const std::string& address, uint16_t localTsap, uint16_t remoteTsap) {
  return done(guarded("Cli_SetConnectionParams",
                      [&] { return api_.SetConnectionParams(handle_, address.c_str(), localTsap, remoteTsap); }));
}

Result<int32_t> TS7Client::connect() {
  return guarded("Cli_Connect", [&] { return api_.Connect(handle_); });
}

Result<PduLengths> TS7Client::pduLengths() {
  int32_t requested = 0, negotiated = 0;
  const Result<int32_t> code =
      guarded("Cli_GetPduLength", [&] { return api_.GetPduLength(handle_, &requested, &negotiated); });
  if (!code) return code.failure();
  if (*code != 0) return PduLengths{};
  return PduLengths{requested, negotiated};
}

Result<int32_t> TS7Client::plcDateTime(DateTime& value) {
  snap7::DateTime record;
  const Result<int32_t> code = guarded("Cli_GetPlcDateTime", [&] { return api_.GetPlcDateTime(handle_, &record); });
  if (code && *code == 0) value = clockOf(record).value_or(DateTime{});
  return code;
}

Result<int32_t> TS7Client::cpInfo(CpInfo& info) {
  return guarded("Cli_GetCpInfo", [&] { return api_.GetCpInfo(handle_, &info); });
}

Result<int32_t> TS7Client::plcStatus(int32_t& status) {
  return guarded("Cli_GetPlcStatus", [&] { return api_.GetPlcStatus(handle_, &status); });
}

Result<int32_t> TS7Client::orderCode(OrderCode& code) {
  return guarded("Cli_GetOrderCode", [&] { return api_.GetOrderCode(handle_, &code); });
}

Result<int32_t> TS7Client::setParam(int32_t number, void* value) {
  return guarded("Cli_SetParam", [&] { return api_.SetParam(handle_, number, value); });
}

Result<int32_t> TS7Client::param(int32_t number, void* buffer) {
  return guarded("Cli_GetParam", [&] { return api_.GetParam(handle_, number, buffer); });
}

Result<int32_t> TS7Client::readMultiVars(snap7::DataItem* items, int32_t count) {
  return guarded("Cli_ReadMultiVars", [&] { return api_.ReadMultiVars(handle_, items, count); });
}

Result<int32_t> TS7Client::readSzl(uint16_t id, uint16_t index, std::vector<uint8_t>& list) {
  list.assign(snap7::kMostSzlBytes, 0);
  int32_t size = snap7::kMostSzlBytes;
  // The library copies bytes only: the room need not be an Szl of its own.
  auto* room = reinterpret_cast<snap7::Szl*>(list.data());
  const Result<int32_t> code = guarded("Cli_ReadSZL", [&] { return api_.ReadSzl(handle_, id, index, room, &size); });
  if (code && *code == 0)
    list.resize(static_cast<std::size_t>(std::clamp<int32_t>(size, 0, snap7::kMostSzlBytes)));
  else
    list.clear();
  return code;
}

Result<void> TS7Client::disconnect() {
  return done(guarded("Cli_Disconnect", [&] { return api_.Disconnect(handle_); }));
}

Result<std::string> TS7Client::errorText(int32_t code) {
  char text[1024] = {};
  const Result<int32_t> result = guarded("Cli_ErrorText", [&] { return api_.ErrorText(code, text, sizeof text); });
  if (!result) return result.failure();
  if (*result != 0) return std::string("LIB : Error getting text");
  return std::string(text, strnlen(text, sizeof text));
}

}  // namespace velkast
