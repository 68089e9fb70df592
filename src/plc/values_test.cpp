#include "plc/values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkast {
namespace {

std::vector<PlcAddress> items(std::size_t count, uint8_t size) {
  return std::vector<PlcAddress>(count, PlcAddress{Area::DataBlock, 10, 0, 0, size});
}

TEST(PlanRequests, AsFewAsThePduAllows) {
  EXPECT_EQ(planRequests({}, 240), std::vector<std::size_t>{});
  // A request of n items takes 12 + 12 n bytes: 19 fit in 240, 20 in 480 (at most 20).
  EXPECT_EQ(planRequests(items(19, 4), 240), std::vector<std::size_t>{19});
  EXPECT_EQ(planRequests(items(20, 4), 240), (std::vector<std::size_t>{19, 1}));
  EXPECT_EQ(planRequests(items(45, 2), 240), (std::vector<std::size_t>{19, 19, 7}));
  EXPECT_EQ(planRequests(items(21, 4), 480), (std::vector<std::size_t>{20, 1}));
  EXPECT_EQ(planRequests(items(50, 0), 960), (std::vector<std::size_t>{20, 20, 10}));
  // The answer bounds it too: 14 + 8 for each double word, and a fill byte
  // after an odd byte: 4 items fit in 48 bytes of request, and so does their answer.
  EXPECT_EQ(planRequests(items(5, 4), 60), (std::vector<std::size_t>{4, 1}));
  EXPECT_EQ(planRequests(items(6, 1), 84), (std::vector<std::size_t>{6}));
  EXPECT_EQ(planRequests(items(3, 4), 30), (std::vector<std::size_t>{1, 1, 1})) << "one item a request at the least";
}

TEST(PlanRequests, ItemsByTheirRealSizeAndTooLargeOnesInParts) {
  // A STRING[254] takes 256 bytes: alone it is too large for one answer at PDU 240 (222 bytes at most).
  const PlcAddress text{Area::DataBlock, 20, 100, 0, 256};
  const std::vector<PlcAddress> parts = splitItem(text, 240);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], (PlcAddress{Area::DataBlock, 20, 100, 0, 222}));
  EXPECT_EQ(parts[1], (PlcAddress{Area::DataBlock, 20, 322, 0, 34}));
  EXPECT_EQ(splitItem(text, 480), std::vector<PlcAddress>{text}) << "at PDU 480 it fits";
  const PlcAddress wide{Area::DataBlock, 20, 0, 0, 512};  // a WSTRING[254]
  EXPECT_EQ(splitItem(wide, 480).size(), 2u);
  EXPECT_EQ(splitItem(wide, 240).size(), 3u);
  EXPECT_EQ(splitItem(wide, 960), std::vector<PlcAddress>{wide});
  const PlcAddress counter{Area::Counter, 0, 3, 0, 2};
  EXPECT_EQ(splitItem(counter, 240), std::vector<PlcAddress>{counter});
  // Planned by their real size: 14 + 4 + 222 fill one answer of 240; 14 + 2 * (4 + 8) + 4 + 22 fit 64.
  EXPECT_EQ(planRequests(parts, 240), (std::vector<std::size_t>{1, 1}));
  const std::vector<PlcAddress> mixed{{Area::DataBlock, 20, 0, 0, 8}, {Area::DataBlock, 20, 8, 0, 8},
                                      {Area::DataBlock, 20, 16, 0, 22}, {Area::DataBlock, 20, 38, 0, 22}};
  EXPECT_EQ(planRequests(mixed, 64), (std::vector<std::size_t>{3, 1}));
}

TEST(DecodeValue, BigEndianAsThePlcStoresThem) {
  const auto bytes = [](std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); };
  const struct {
    ValueType type;
    std::vector<uint8_t> bytes;
    Value value;
  } cases[] = {
      {ValueType::Bool, bytes({0x01}), true},         {ValueType::Bool, bytes({0x00}), false},
      {ValueType::Byte, bytes({200}), int64_t{200}},  {ValueType::USInt, bytes({200}), int64_t{200}},
      {ValueType::SInt, bytes({200}), int64_t{-56}},  {ValueType::Word, bytes({0x9C, 0x40}), int64_t{40000}},
      {ValueType::UInt, bytes({0x9C, 0x40}), int64_t{40000}},
      {ValueType::Int, bytes({0xFB, 0x2E}), int64_t{-1234}},
      {ValueType::DWord, bytes({0xEE, 0x6B, 0x28, 0x00}), int64_t{4000000000}},
      {ValueType::UDInt, bytes({0xEE, 0x6B, 0x28, 0x00}), int64_t{4000000000}},
      {ValueType::DInt, bytes({0xFF, 0xFE, 0x1D, 0xC0}), int64_t{-123456}},
      {ValueType::Time, bytes({0xFF, 0xFF, 0xF6, 0x3C}), int64_t{-2500}},
      {ValueType::Real, bytes({0x41, 0xAC, 0x00, 0x00}), 21.5f},
      {ValueType::Real, bytes({0x3D, 0xCC, 0xCC, 0xCD}), 0.1f},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeValue(c.type, c.bytes), c.value) << static_cast<int>(c.type);
  EXPECT_TRUE(std::isnan(std::get<float>(decodeValue(ValueType::Real, bytes({0x7F, 0xC0, 0, 0})))));
}

}  // namespace
}  // namespace velkast
