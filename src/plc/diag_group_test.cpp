#include "plc/diag_group.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(DiagGroup, SecondsBetweenTwoClocksSignedAcrossDaysAndYears) {
  const DateTime host{2026, 12, 17, 16, 14, 3};
  EXPECT_EQ(secondsBetween(host, host), 0);
  EXPECT_EQ(secondsBetween(host, DateTime{2026, 12, 17, 17, 14, 3}), 3600) << "a PLC an hour ahead";
  EXPECT_EQ(secondsBetween(host, DateTime{2026, 12, 17, 16, 12, 0}), -123) << "a PLC behind";
  EXPECT_EQ(secondsBetween(DateTime{2026, 12, 31, 23, 59, 59}, DateTime{2027, 1, 1, 0, 0, 0}), 1);
  EXPECT_EQ(secondsBetween(DateTime{2024, 2, 28, 0, 0, 0}, DateTime{2024, 3, 1, 0, 0, 0}), 2 * 86400) << "a leap day";
}

TEST(DiagGroup, NoSecondsForAClockThatNamesNoDateAndTime) {
  const DateTime good{2026, 12, 17, 16, 14, 3};
  const DateTime bad[] = {{2026, 13, 1, 0, 0, 0}, {2026, 2, 29, 0, 0, 0}, {2026, 1, 1, 24, 0, 0},
                          {2026, 1, 1, 0, 60, 0}, {2026, 1, 1, 0, 0, 60}, {0, 1, 1, 0, 0, 0}, {2026, 1, 0, 0, 0, 0}};
  for (const DateTime& clock : bad) {
    EXPECT_FALSE(secondsBetween(good, clock)) << clock.Year << "-" << clock.Month << "-" << clock.Day;
    EXPECT_FALSE(secondsBetween(clock, good));
  }
}

TEST(DiagGroup, TimestampAndListTexts) {
  EXPECT_EQ(timestampText(PlcTimestamp{1994, 2, 4, 23, 52, 16, 388, 6}), "04.02.94 23:52:16");
  EXPECT_EQ(timestampText(PlcTimestamp{2001, 10, 9, 8, 7, 6, 0, 1}), "09.10.01 08:07:06");
  EXPECT_EQ(szlName(kSzlCycleTimes), "SZL 16#0222 index 1");
  EXPECT_EQ(szlName(kSzlDiagnosticBuffer), "SZL 16#00A0 index 0");
}

}  // namespace
}  // namespace velkast
