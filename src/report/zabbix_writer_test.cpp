#include "report/zabbix_writer.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

Channel channel(std::string name, Value value, Unit unit = {}, Limits limits = {}) {
  return Channel{std::move(name), std::move(value), std::move(unit), {}, limits, Role::Other, {}};
}

TEST(ZabbixWriter, TextsEscapedAsJsonWants) {
  const struct {
    std::string_view text, json;
  } cases[] = {
      {"Tank level", R"("Tank level")"},
      {"Bob's \"best\" = speed, 2", R"("Bob's \"best\" = speed, 2")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"line\r\nnext\ttab", R"("line\r\nnext\ttab")"},
      {std::string_view("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
      {"S\xC3\xBC" "d", "\"S\xC3\xBC" "d\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
  // A byte that is no UTF-8 is read in the ANSI code page: the text stays UTF-8.
  EXPECT_EQ(jsonString("S\xFC" "d").find('\xFC'), std::string::npos);
}

TEST(ZabbixWriter, OneObjectOfTheWholeRun) {
  const auto writer = makeZabbixWriter();
  writer->setTitle("Press \"3\"");
  writer->setAddress("127.0.0.1");
  EXPECT_EQ(writer->opening(), "");
  EXPECT_EQ(writer->channel(channel("PLC Status", int64_t{8}), 1), "");
  EXPECT_EQ(writer->channel(channel("Tank level", 21.5f, {UnitKind::Percent, "Percent"}, Limits{{}, {}, 90, 95}), 2), "");
  writer->channel(channel("Connect Time", int64_t{3}, {UnitKind::Milliseconds, ""}), 3);
  writer->channel(channel("Pump", true), 4);
  writer->channel(channel("Name", std::string("Line \"A\"\r\n")), 5);
  EXPECT_EQ(writer->closing(),
            R"({"plc":"Press \"3\"","address":"127.0.0.1","ok":true,"channels":[)"
            R"({"name":"PLC Status","value":8,"unit":""},)"
            R"({"name":"Tank level","value":21.5,"unit":"Percent","limits":{"maxWarning":90,"maxError":95}},)"
            R"({"name":"Connect Time","value":3,"unit":"ms"},)"
            R"({"name":"Pump","value":1,"unit":""},)"
            R"({"name":"Name","value":"Line \"A\"\r\n","unit":""}],"errors":[]})"
            "\n");
  EXPECT_FALSE(writer->speaksOnStandardError());
  EXPECT_FALSE(writer->waitsAfterDocument());
  EXPECT_EQ(writer->exitCode(false), 0);
}

TEST(ZabbixWriter, ErrorsMakeItNotOk) {
  const auto writer = makeZabbixWriter();
  writer->setTitle("P");
  writer->failedRead({"Value Far", "SPS CPU : Address out of range", false});
  EXPECT_EQ(writer->fatal("Error 1010: Run time exceeded 30 s..."),
            R"({"plc":"P","address":"","ok":false,"channels":[],"errors":["Value Far: SPS CPU : Address out of range",)"
            R"("Error 1010: Run time exceeded 30 s..."]})"
            "\n");
  EXPECT_EQ(makeZabbixWriter()->earlyError("Error 1006: Profile X", "no such file"),
            R"({"plc":"","address":"","ok":false,"channels":[],"errors":["Error 1006: Profile X"],"reason":"no such file"})"
            "\n");
  const LastWords words = writer->lastWords("Error: the run failed inside the program");
  EXPECT_EQ(words.IfNotStarted, words.IfOpen);
  EXPECT_NE(words.IfOpen.find(R"("ok":false)"), std::string::npos);
  EXPECT_EQ(words.ExitCode, 0);
}

}  // namespace
}  // namespace velkast
