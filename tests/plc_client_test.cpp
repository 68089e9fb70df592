// TS7Client against plcsim, a real Snap7 server on loopback.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(LoadedClient, AnAddressWithoutAServerIsRefused) {
  const int32_t result = *client.connectTo(hostAddress(testing::loopback::kNoPlc), 0, 2);
  EXPECT_NE(result, 0);
  EXPECT_FALSE(*client.connected());
  EXPECT_NE(*client.errorText(result), "LIB : Error getting text");
}

}  // namespace
}  // namespace velkast
