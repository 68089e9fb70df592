#include "report/document.h"

#include <gtest/gtest.h>

#include <functional>

#include "report/line_writer.h"
#include "support/captured_output.h"

namespace velkast {
namespace {

// Runs `steps` against a fresh document in `dialect` and gives every byte written.
std::string document(Dialect dialect, const std::function<void(Document&)>& steps) {
  const velkast::testing::CapturedOutput out;
  Document document(out.handle);
  document.setDialect(dialect);
  steps(document);
  return out.text();
}

// A channel whose unit is its words alone (none when empty).
Channel channel(std::string name, int64_t value, std::string unit, UnitKind kind = UnitKind::Custom,
                ValueNames names = {}) {
  return Channel{std::move(name), value, {unit.empty() && kind == UnitKind::Custom ? UnitKind::None : kind, std::move(unit)},
                 std::move(names), {}, Role::Other, {}};
}

TEST(Document, EarlyErrorDocument) {
  const auto early = [](Document& d) { d.writeEarlyError("  Error 1006: Profile x missing...  "); };
  EXPECT_EQ(document(Dialect::Prtg, early),
            "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>Error 1006: Profile x missing...</Text>\r\n\r\n</Prtg>\r\n");
  EXPECT_EQ(document(Dialect::Orion, early), "  Error 1006: Profile x missing...  \r\n");
  EXPECT_EQ(document(Dialect::ConText, early), "  Error 1006: Profile x missing...  \r\n");
}

TEST(Document, WholeDocumentWithTwoGroups) {
  const auto run = [](Document& d) {
    d.writeHeader();
    d.writeChannel(channel("Max PDU Length", 2048, "Bytes"));
    d.writeReading(channel("Max Connections", 1024, ""));
    d.writeSummary(" (SPS) Press: PDU-Parameters (PDU) ");
    d.writeChannel(channel("IsoTcp Dest. Reference", 0, ""));
    d.writeSummary("(SPS) Press: Connection-Parameter(s)");
    d.writeFooter();
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n"
            "\r\n<Result><Channel>Max PDU Length</Channel>\r\n<Unit>Custom</Unit>\r\n"
            "<CustomUnit>Bytes</CustomUnit>\r\n<Value>2048</Value></Result>\r\n"
            "\r\n<Result><Channel>Max Connections</Channel>\r\n<Value>1024</Value></Result>\r\n"
            "\r\n<Text>(SPS) Press: PDU-Parameters (PDU)</Text>\r\n"
            "\r\n<Result><Channel>IsoTcp Dest. Reference</Channel>\r\n<Value>0</Value></Result>\r\n"
            "\r\n<Text>(SPS) Press: Connection-Parameter(s)</Text>\r\n"
            "\r\n</Prtg>\r\n\r\n");
  EXPECT_EQ(document(Dialect::Orion, run),
            "Message.Max_PDU_Length: Max PDU Length (Bytes)\r\nStatistic.Max_PDU_Length: 2048\r\n\r\n"
            "Message.Max_Connections: Max Connections (#)\r\nStatistic.Max_Connections: 1024\r\n\r\n"
            "# (SPS) Press: PDU-Parameters (PDU)\r\n"
            "Message.IsoTcp_Dest._Reference: IsoTcp Dest. Reference (#)\r\n"
            "Statistic.IsoTcp_Dest._Reference: 0\r\n\r\n"
            "# (SPS) Press: Connection-Parameter(s)\r\n"
            "\r\n");
  EXPECT_EQ(document(Dialect::ConText, run),
            "ConText.Max_PDU_Length 2048, <Max PDU Length (Bytes)>\r\n"
            "ConText.Max_Connections 1024, <Max Connections (#)>\r\n"
            "# (SPS) Press: PDU-Parameters (PDU)\r\n"
            "ConText.IsoTcp_Dest._Reference 0, <IsoTcp Dest. Reference (#)>\r\n"
            "# (SPS) Press: Connection-Parameter(s)\r\n"
            "\r\n");
}

TEST(Document, FailedConnectionDocument) {
  const auto run = [](Document& d) {
    d.writeHeader();
    d.writeReading(FailedRead{"Unit Connection", "SPS Library Error (-1)", false});
    d.writeFooter();
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Unit Connection: SPS Library Error (-1)</Text>\r\n\r\n"
            "\r\n</Prtg>\r\n\r\n");
  EXPECT_EQ(document(Dialect::Orion, run), "# Error: Unit Connection: SPS Library Error (-1)\r\n\r\n");
  EXPECT_EQ(document(Dialect::ConText, run), "# Error: Unit Connection: SPS Library Error (-1)\r\n\r\n");
}

TEST(Document, FatalErrorEndsTheDocument) {
  const auto run = [](Document& d) {
    d.writeHeader();
    d.writeFatalError(" Error 1008: SPS Date/Time failed... ");
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Error 1008: SPS Date/Time failed...</Text>\r\n\r\n</Prtg>\r\n");
  EXPECT_EQ(document(Dialect::Orion, run), "# Error: Error 1008: SPS Date/Time failed...\r\n");
  EXPECT_EQ(document(Dialect::ConText, run), "# Error: Error 1008: SPS Date/Time failed...\r\n");
}

TEST(Document, ErrorRecordsAreTrimmed) {
  for (const Dialect dialect : {Dialect::Prtg, Dialect::Orion, Dialect::ConText}) {
    EXPECT_EQ(document(dialect, [](Document& d) { d.writeError("\t \x01"); }),
              dialect == Dialect::Prtg ? "<Error>1</Error>\r\n<Text></Text>\r\n\r\n" : "# Error: \r\n");
  }
}

TEST(Document, ChannelUnitForms) {
  const auto blankUnit = [](Document& d) { d.writeChannel(channel("N", -7, " ")); };
  EXPECT_EQ(document(Dialect::Prtg, blankUnit),
            "\r\n<Result><Channel>N</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit> </CustomUnit>\r\n"
            "<Value>-7</Value></Result>\r\n");
  EXPECT_EQ(document(Dialect::Orion, blankUnit), "Message.N: N ( )\r\nStatistic.N: -7\r\n\r\n");
  EXPECT_EQ(document(Dialect::ConText, blankUnit), "ConText.N -7, <N ( )>\r\n");
  // A unit of a kind without words, and values that name states, in each dialect's own form.
  const auto forms = [](Document& d) {
    d.writeChannel(channel("T", 12, "", UnitKind::Milliseconds));
    d.writeChannel(channel("S", 8, "", UnitKind::None, {States::CpuState, {}}));
  };
  EXPECT_EQ(document(Dialect::Prtg, forms),
            "\r\n<Result><Channel>T</Channel>\r\n<Unit>TimeResponse</Unit>\r\n<Value>12</Value></Result>\r\n"
            "\r\n<Result><Channel>S</Channel>\r\n<ValueLookup>velkast.plcstatus</ValueLookup>\r\n"
            "<Value>8</Value></Result>\r\n");
  EXPECT_EQ(document(Dialect::ConText, forms), "ConText.T 12, <T (mSec)>\r\nConText.S 8, <S (#)>\r\n");
}

TEST(Document, OrionShowsTheFirstTenChannelsOnly) {
  for (const Dialect dialect : {Dialect::Prtg, Dialect::Orion, Dialect::ConText}) {
    const velkast::testing::CapturedOutput out;
    Document document(out.handle);
    document.setDialect(dialect);
    std::size_t lengthAfterTen = 0;
    for (int i = 1; i <= 13; ++i) {
      document.writeChannel(channel("C" + std::to_string(i), 1, ""));
      if (i == 10) lengthAfterTen = out.text().size();
    }
    if (dialect == Dialect::Orion) {
      EXPECT_EQ(out.text().size(), lengthAfterTen);
      EXPECT_NE(out.text().find("Statistic.C10: 1\r\n"), std::string::npos);
    } else {
      EXPECT_NE(out.text().find("C13"), std::string::npos);
    }
  }
}

TEST(Document, PhaseOfTheDocumentAndAFailedWrite) {
  using platform::DocumentPhase;
  const velkast::testing::CapturedOutput out;
  Document document(out.handle);
  EXPECT_EQ(document.phase(), DocumentPhase::NotStarted);
  document.writeHeader();
  EXPECT_EQ(document.phase(), DocumentPhase::Open);
  document.writeError("x");
  document.writeChannel(channel("C", 1, ""));
  EXPECT_EQ(document.phase(), DocumentPhase::Open);
  document.writeFooter();
  EXPECT_EQ(document.phase(), DocumentPhase::Complete);
  EXPECT_FALSE(document.failed());

  // After a record that cannot be written, nothing more is written.
  Document failing(platform::kNoFile);
  failing.writeHeader();
  EXPECT_TRUE(failing.failed());
  failing.writeFatalError("y");
  EXPECT_EQ(failing.phase(), DocumentPhase::Complete) << "the phase moves on all the same";
}

TEST(Document, ChannelKeys) {
  EXPECT_EQ(channelKey("Max PDU Length"), "Max_PDU_Length");
  EXPECT_EQ(channelKey("IsoTcp Dest. Reference"), "IsoTcp_Dest._Reference");
  EXPECT_EQ(channelKey("a/b\\c[d]e*f(g)h:i.j#k"), "a_b_c_d_e_f_g_h_i.j#k");
  EXPECT_EQ(channelKey(""), "");
  const std::string hundred = std::string(50, 'x') + " " + std::string(49, 'y');
  EXPECT_EQ(channelKey(hundred), std::string(50, 'x') + "_" + std::string(49, 'y'));
  // Past 100 characters, each replacement keeps only the 99 after it.
  EXPECT_EQ(channelKey("a " + std::string(120, 'z')), "a_" + std::string(99, 'z'));
}

TEST(Document, PrtgTextsAreEscapedAndTheOtherDialectsKeepTheirBytes) {
  const auto run = [](Document& d) {
    d.writeHeader();
    d.writeChannel(channel("R&D <1>", 5, "a<b"));
    d.writeSummary("(SPS) Tom & Jerry: PDU-Parameters (PDU)");
    d.writeError("x < y");
    d.writeFooter();
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n\r\n<Result><Channel>R&amp;D &lt;1&gt;</Channel>\r\n<Unit>Custom</Unit>\r\n"
            "<CustomUnit>a&lt;b</CustomUnit>\r\n<Value>5</Value></Result>\r\n"
            "\r\n<Text>(SPS) Tom &amp; Jerry: PDU-Parameters (PDU)</Text>\r\n"
            "<Error>1</Error>\r\n<Text>x &lt; y</Text>\r\n\r\n\r\n</Prtg>\r\n\r\n");
  EXPECT_EQ(document(Dialect::Prtg, [](Document& d) { d.writeEarlyError("a&b"); }),
            "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>a&amp;b</Text>\r\n\r\n</Prtg>\r\n");
  // The other dialects take every byte as it is, but a control.
  EXPECT_EQ(document(Dialect::Orion, [](Document& d) { d.writeSummary("Presse Halle S\xFC" "d \x01&#0;"); }),
            "# Presse Halle S\xFC" "d  &#0;\r\n");
  EXPECT_EQ(document(Dialect::ConText, run),
            "ConText.R&D_<1> 5, <R&D <1> (a<b)>\r\n# (SPS) Tom & Jerry: PDU-Parameters (PDU)\r\n"
            "# Error: x < y\r\n\r\n");
  EXPECT_EQ(document(Dialect::Orion, [](Document& d) { d.writeEarlyError("a&b<"); }), "a&b<\r\n");
}

TEST(Document, ValueChannelsWithFloatAndLimits) {
  Channel tank{"Tank level", 21.5f, {UnitKind::Percent, "Percent"}, {}, {}, Role::PlantValue, {}};
  tank.Limits.MaxWarning = 90;
  tank.Limits.MaxError = 95;
  tank.Limits.MinError = -0.5;
  const auto run = [&](Document& d) {
    d.writeChannel(tank);
    d.writeChannel(Channel{"Pump", true, {}, {States::OnOff, {}}, {}, Role::PlantValue, {}});
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Result><Channel>Tank level</Channel>\r\n<Unit>Percent</Unit>\r\n<Float>1</Float>\r\n"
            "<LimitMode>1</LimitMode>\r\n<LimitMinError>-0.5</LimitMinError>\r\n<LimitMaxWarning>90</LimitMaxWarning>\r\n"
            "<LimitMaxError>95</LimitMaxError>\r\n<Value>21.5</Value></Result>\r\n"
            "\r\n<Result><Channel>Pump</Channel>\r\n<ValueLookup>velkast.onoff</ValueLookup>\r\n"
            "<Value>1</Value></Result>\r\n");
  EXPECT_EQ(document(Dialect::ConText, run),
            "ConText.Tank_level 21.5, <Tank level (Percent)>\r\nConText.Pump 1, <Pump (#)>\r\n");
}

TEST(Document, ATextValueIsNoChannelOfTheLineDialects) {
  // PRTG, Orion and ConText have no text channel: a text is left out, and not counted.
  const Channel recipe{"Recipe", std::string("Brot 500"), {}, {}, {}, Role::PlantValue, {}};
  for (const Dialect dialect : {Dialect::Prtg, Dialect::Orion, Dialect::ConText}) {
    const velkast::testing::CapturedOutput out;
    Document document(out.handle);
    document.setDialect(dialect);
    const int32_t room = document.channelRoom();
    document.writeChannel(recipe);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(document.channelRoom(), room);
  }
}

TEST(Document, EachDialectTakesItsOwnMostChannelsAndWaits) {
  struct Case {
    velkast::Dialect Dialect;
    int32_t Most;
    bool Waits;
  };
  for (const Case& c : {Case{Dialect::Prtg, 50, true}, Case{Dialect::Orion, 50, true}, Case{Dialect::ConText, 50, true},
                        Case{Dialect::Nagios, 50, false}, Case{Dialect::Influx, 50, false},
                        Case{Dialect::Checkmk, 50, false}}) {
    Document document(platform::kNoFile);
    document.setDialect(c.Dialect);
    EXPECT_EQ(document.channelRoom(), c.Most);
    EXPECT_EQ(document.waitsAfterDocument(), c.Waits);
  }
}

}  // namespace
}  // namespace velkast
