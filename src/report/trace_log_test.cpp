#include "report/trace_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast {
namespace {

namespace fs = std::filesystem;

using velkast::testing::contentOf;

struct TraceFolder : ::testing::Test {
  velkast::testing::TempFolder folder;
  fs::path home = folder.path;
  std::vector<std::string> messages() { return velkast::testing::traceMessages(contentOf(home / "Profiler.Trc")); }
};

TEST_F(TraceFolder, LinesAreStampedAndKeptUntrimmed) {
  std::ofstream(home / "Profiler.Trc") << std::string(5000, 'x') << "\r\nthe previous run, longer than this one\r\n";
  TraceLog log;
  ASSERT_TRUE(log.open(home.string()));
  log.trace("QIB Velkast Ver 3.2 / 18.01.22");
  log.trace("  blanks kept  ");
  log.trace("");
  log.close();
  log.trace("nothing after the close");
  EXPECT_EQ(messages(), (std::vector<std::string>{"QIB Velkast Ver 3.2 / 18.01.22", "  blanks kept  ", ""}));
}

TEST_F(TraceFolder, NothingIsWrittenWhileTheTraceIsNotOpen) {
  TraceLog log;
  log.trace("not written");
  const uint8_t bytes[4] = {1, 2, 3, 4};
  log.dumpHex(bytes);
  EXPECT_FALSE(fs::exists(home / "Profiler.Trc"));
  EXPECT_FALSE(log.opened());
  std::ofstream(home / "Profiler.Trc") << "the previous run\r\n";
  ASSERT_TRUE(log.open(home.string()));
  log.close();
  EXPECT_EQ(contentOf(home / "Profiler.Trc"), "") << "emptied when opened";
}

TEST_F(TraceFolder, OpenFailsInAMissingFolderAndForASecondWriter) {
  TraceLog missing;
  const Result<void> refused = missing.open((home / "absent").string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().Text, "* Trace-File failed...");
  EXPECT_NE(refused.failure().Reason.find("Profiler.Trc"), std::string::npos) << "the reason names the file";
  TraceLog first, second;
  ASSERT_TRUE(first.open(home.string()));
  first.trace("first");
  EXPECT_FALSE(second.open(home.string()));
  second.trace("not written");
  first.close();
  EXPECT_EQ(messages(), std::vector<std::string>{"first"});
}

TEST_F(TraceFolder, DumpOfFortyBytesGivesThreeLines) {
  TraceLog log;
  ASSERT_TRUE(log.open(home.string()));
  uint8_t block[40];
  for (int i = 0; i < 40; ++i) block[i] = static_cast<uint8_t>('0' + i);
  log.dumpHex(block);
  log.dumpHex(std::span(block).first(0));
  log.close();
  const auto lines = messages();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "DMP 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F   0123456789......");
  EXPECT_EQ(lines[1], "DMP 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F   .ABCDEFGHIJKLMNO");
  EXPECT_EQ(lines[2], "DMP 50 51 52 53 54 55 56 57 " + std::string(24, ' ') + "  PQRSTUVW");
  EXPECT_EQ(lines[0].size(), 70u);
  EXPECT_EQ(lines[2].find("PQRSTUVW"), 54u) << "the characters start in column 55";
}

TEST(DumpLine, ShownCharactersAndPartialLines) {
  const uint8_t seven[] = {0x41, 0x2E, 0x00, 0xFF, 0x24, 0x23, 0x7E};
  EXPECT_EQ(dumpLine(seven), "DMP 41 2E 00 FF 24 23 7E " + std::string(27, ' ') + "  A...$..");
  const uint8_t one[] = {171};
  EXPECT_EQ(dumpLine(one), "DMP AB " + std::string(45, ' ') + "  .");
  const uint8_t shown[] = {' ', '$', '-', '_', 'z', 'Z', '9', '.', '#', '~', 0x7F, 0x80};
  EXPECT_EQ(dumpLine(shown).substr(54), " $-_zZ9.....");
}

TEST_F(TraceFolder, DumpsOfSixteenSeventeenAndNoBytes) {
  TraceLog log;
  ASSERT_TRUE(log.open(home.string()));
  const std::vector<uint8_t> block(17, 'a');
  log.dumpHex(std::span(block).first(16));
  log.trace("--");
  log.dumpHex(block);
  log.trace("--");
  log.dumpHex({});
  log.close();
  const std::string full = "DMP 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61   aaaaaaaaaaaaaaaa";
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            full,
                            "--",
                            full,
                            "DMP 61                                                a",
                            "--",
                        }));
}

}  // namespace
}  // namespace velkast
