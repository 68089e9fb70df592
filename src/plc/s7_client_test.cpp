#include "plc/s7_client.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

snap7::DateTime record(int year, int month, int day, int hour, int minute, int second) {
  snap7::DateTime r;
  r.Year = year - 1900;
  r.Month = month - 1;
  r.Day = day;
  r.Hour = hour;
  r.Minute = minute;
  r.Second = second;
  return r;
}

TEST(PlcDateTime, ValidRecordsGiveTheirDateAndTime) {
  EXPECT_EQ(clockOf(record(2022, 1, 18, 13, 5, 9)), (DateTime{2022, 1, 18, 13, 5, 9}));
  EXPECT_EQ(clockOf(record(2024, 2, 29, 23, 59, 59)), (DateTime{2024, 2, 29, 23, 59, 59}));
  EXPECT_EQ(clockOf(record(1900, 1, 1, 12, 0, 0)), (DateTime{1900, 1, 1, 12, 0, 0}));
  EXPECT_EQ(clockOf(record(9999, 12, 31, 0, 0, 0)), (DateTime{9999, 12, 31, 0, 0, 0}));
}

TEST(PlcDateTime, InvalidRecordsGiveNone) {
  const snap7::DateTime invalid[] = {
      record(2023, 2, 29, 0, 0, 0),  // no leap year
      record(2022, 4, 31, 0, 0, 0), record(2022, 13, 1, 0, 0, 0), record(2022, 1, 0, 0, 0, 0),
      record(2022, 1, 1, 24, 0, 0),  record(2022, 1, 1, 0, 60, 0), record(2022, 1, 1, 0, 0, 60),
      record(10000, 1, 1, 0, 0, 0),
      record(1899, 12, 31, 0, 0, 0),  // years before 1900 wrap in 16 bits and fall out of range
  };
  for (const auto& r : invalid) EXPECT_FALSE(clockOf(r)) << r.Year << "/" << r.Month << "/" << r.Day;
  snap7::DateTime negative = record(2022, 1, 1, 0, 0, 0);
  negative.Hour = -1;  // its low 16 bits read as 65535
  EXPECT_FALSE(clockOf(negative));
  snap7::DateTime wide = record(2022, 1, 18, 0, 0, 0);
  wide.Hour = 0x10000 + 13;  // only the low 16 bits count
  EXPECT_EQ(clockOf(wide), (DateTime{2022, 1, 18, 13, 0, 0}));
}

TEST(S7ClientLoading, MissingLibraryIsACleanFailure) {
  TS7Client client;
  const Result<void> loaded = client.load(platform::executableDirectory(), "velkast-absent-snap7");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.failure().Text, "Error 1009: SPS Library velkast-absent-snap7 not loaded...");
  EXPECT_NE(loaded.failure().Reason.find("velkast-absent-snap7"), std::string::npos) << loaded.failure().Reason;
}

TEST(S7ClientLoading, LibraryWithoutTheClientFunctionsIsACleanFailure) {
  TS7Client client;
  const Result<void> loaded = client.load(platform::executableDirectory(), VELKAST_EMPTY_LIBRARY);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.failure().Reason.find("Cli_Create"), std::string::npos) << loaded.failure().Reason;
  EXPECT_NE(loaded.failure().Reason.find(VELKAST_EMPTY_LIBRARY), std::string::npos) << loaded.failure().Reason;
}

TEST(S7ClientLoading, TheBuiltLibraryLoadsAndNamesErrors) {
  TS7Client client;
  const Result<void> loaded = client.load(platform::executableDirectory(), platform::libraryFileName());
  ASSERT_TRUE(loaded) << loaded.failure().Reason;
  EXPECT_EQ(*client.errorText(0), "OK");
  EXPECT_NE(*client.errorText(0x00020000), "LIB : Error getting text");
}

}  // namespace
}  // namespace velkast
