#include "plc/connection.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(ParseHex4, FourDigitsOrZero) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"1a2b", 6699}, {"$1A2B", 6699}, {"$12345", 4660}, {"12345", 0}, {"$", 0},   {"$12", 0},
      {"", 0},        {"0x12", 18},    {"0200", 512},    {"FFFF", 65535}, {"ffff", 65535}, {"g0g1", 1},
      {"$$123", 291}, {"0000", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseHex4(text), value) << text;
}

TEST(Ipv4Address, WhatAPersonReadsOrNothing) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"192.168.0.10", "192.168.0.10"},
      {"192.168.000.010", "192.168.0.10"},  // decimal, never octal
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"10.0.0.1  \t", "10.0.0.1"},
      {"127.1", std::nullopt},
      {"2130706433", std::nullopt},
      {"0x7f.0.0.1", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.4x", std::nullopt},
      {"1.2.3.4 x", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"-1.2.3.4", std::nullopt},
      {"plc.local", std::nullopt},
      {"", std::nullopt},
      {"0001.2.3.00000000000000000004", "1.2.3.4"},
  };
  for (const auto& [text, address] : cases) EXPECT_EQ(ipv4Address(text), address) << text;
}

TEST(ConnectionTypeLabel, KnownTypesAndTheNumberOtherwise) {
  EXPECT_EQ(connectionTypeLabel(1), "PG");
  EXPECT_EQ(connectionTypeLabel(2), "OP");
  EXPECT_EQ(connectionTypeLabel(3), "S7 Basic");
  EXPECT_EQ(connectionTypeLabel(0), "0");
  EXPECT_EQ(connectionTypeLabel(7), "7");
}

}  // namespace
}  // namespace velkast

namespace velkast {
namespace {

TEST(ConnectionTarget, RackAndSlotOrTheLogosTsaps) {
  Profile s7;
  s7.Address = "10.0.0.5";
  s7.Rack = 0;
  s7.Slot = 2;
  EXPECT_EQ(connectionTarget(s7), "10.0.0.5 rack 0 slot 2");
  Profile logo = s7;
  logo.PlcType = "LOGO!";
  logo.LocalTsap = "02.00";
  logo.RemoteTsap = "20.00";
  EXPECT_EQ(connectionTarget(logo), "10.0.0.5 local TSAP 02.00 remote TSAP 20.00");
}

}  // namespace
}  // namespace velkast
