// TS7Client against plcsim, a real Snap7 server on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plc/diagnostics.h"
#include "plc/s7_client.h"
#include "report/format.h"
#include "support/loopback.h"

namespace velkast {
namespace {

// A host of this build's loopback block, which VELKAST_TEST_NET names.
std::string hostAddress(int host) {
  const char* net = std::getenv("VELKAST_TEST_NET");
  return testing::loopback::address(net ? net : "127.0.1", host);
}

std::string plcAddress() { return hostAddress(testing::loopback::kPlcSim); }

struct LoadedClient : ::testing::Test {
  TS7Client client;
  void SetUp() override {
    const Result<void> loaded = client.load(platform::executableDirectory(), platform::libraryFileName());
    ASSERT_TRUE(loaded) << loaded.failure().Reason;
    ASSERT_TRUE(client.create());
  }
};

TEST_F(LoadedClient, ReadsTheSimulatedCpu) {
  ASSERT_TRUE(client.setConnectionType(1));
  const Result<int32_t> connected = client.connectTo(plcAddress(), 0, 2);
  ASSERT_EQ(*connected, 0) << *client.errorText(*connected);
  EXPECT_TRUE(*client.connected());
  EXPECT_EQ(client.pduLengths()->Requested, 480);
  EXPECT_EQ(client.pduLengths()->Negotiated, 480);

  DateTime clock;
  EXPECT_EQ(*client.plcDateTime(clock), 0);
  EXPECT_GT(clock.Year, 2009) << "a valid clock: " << formatDateTime(clock);

  CpInfo info;
  ASSERT_EQ(*client.cpInfo(info), 0);
  EXPECT_EQ(info.MaxPduLength, 2048);
  EXPECT_EQ(info.MaxConnections, 1024);
  EXPECT_EQ(info.MaxMpiRate, 12000000);
  EXPECT_EQ(info.MaxBusRate, 187500);

  uint8_t buffer[8] = {};
  ASSERT_EQ(*client.param(2, buffer), 0);
  EXPECT_EQ(buffer[0] | buffer[1] << 8, 102);
  ASSERT_TRUE(client.disconnect());
  EXPECT_FALSE(*client.connected());
}

TEST_F(LoadedClient, ConnectsTheLogoWayByTsaps) {
  ASSERT_TRUE(client.setConnectionParams(plcAddress(), 0x0200, 0x0200));
  EXPECT_EQ(*client.connect(), 0);
  EXPECT_TRUE(*client.connected());
  EXPECT_EQ(client.pduLengths()->Negotiated, 480);
  ASSERT_TRUE(client.disconnect());
}

// plcsim's server answers every list of the diagnostics with its fixed
// answers, which Snap7 took from a real CPU (the lists 0074 and 00A0 whatever
// index is asked); a list it lacks is refused as the CPU refuses it.
TEST_F(LoadedClient, ReadsTheSimulatedCpusDiagnosticLists) {
  ASSERT_EQ(*client.connectTo(plcAddress(), 0, 2), 0);
  std::vector<uint8_t> list;
  const auto read = [&](SzlExtract extract) { return *client.readSzl(extract.Id, extract.Index, list); };

  ASSERT_EQ(read(kSzlCycleTimes), 0);
  const auto cycle = decodeCycleTimes(list);
  ASSERT_TRUE(cycle) << cycle.failure().Text;
  EXPECT_EQ(*cycle, (CycleTimes{0, 0, 1}));

  ASSERT_EQ(read(kSzlLeds), 0);
  const auto leds = decodeLeds(list);
  ASSERT_TRUE(leds) << leds.failure().Text;
  EXPECT_EQ(*leds, (LedStates{LedState::Off, LedState::Off, LedState::Off, LedState::Off}));

  ASSERT_EQ(read(kSzlProtection), 0);
  const auto protection = decodeProtection(list);
  ASSERT_TRUE(protection) << protection.failure().Text;
  EXPECT_EQ(*protection, (ProtectionStatus{1, 2, "16#020075F4", "16#1001337B"}));

  ASSERT_EQ(read(kSzlConnections), 0);
  const auto free = decodeFreeConnections(list);
  ASSERT_TRUE(free) << free.failure().Text;
  EXPECT_EQ(*free, 14);

  ASSERT_EQ(read(kSzlDiagnosticBuffer), 0);
  const auto buffer = decodeDiagnosticBuffer(list);
  ASSERT_TRUE(buffer) << buffer.failure().Text;
  EXPECT_EQ(*buffer, (DiagnosticBuffer{10, DiagEvent{0x4302, PlcTimestamp{1994, 2, 4, 23, 52, 16, 388, 6}}}));

  const int32_t refused = read(SzlExtract{0x0222, 0x0002});
  EXPECT_EQ(*client.errorText(refused), "CPU : Item not available");
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(client.disconnect());
}

TEST_F(LoadedClient, AnAddressWithoutAServerIsRefused) {
  const int32_t result = *client.connectTo(hostAddress(testing::loopback::kNoPlc), 0, 2);
  EXPECT_NE(result, 0);
  EXPECT_FALSE(*client.connected());
  EXPECT_NE(*client.errorText(result), "LIB : Error getting text");
}

}  // namespace
}  // namespace velkast
