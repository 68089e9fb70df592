#include "report/monitor_output.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/captured_output.h"

namespace velkast {
namespace {

// Runs `steps` against a fresh run in `dialect` and gives every byte written.
std::string document(Dialect dialect, const std::function<void(RunState&)>& steps) {
  RunState state;
  state.Dialect = dialect;
  const velkast::testing::CapturedOutput out(state);
  steps(state);
  return out.text();
}

TEST(MonitorOutput, EarlyErrorDocument) {
  const auto early = [](RunState& s) { s.ErrorFlag = false; writeEarlyError(s, "  Error 1006: Profile x missing...  "); };
  EXPECT_EQ(document(Dialect::Prtg, early),
            "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>Error 1006: Profile x missing...</Text>\r\n\r\n</Prtg>\r\n");
  EXPECT_EQ(document(Dialect::Orion, early), "  Error 1006: Profile x missing...  \r\n");
  EXPECT_EQ(document(Dialect::ConText, early), "  Error 1006: Profile x missing...  \r\n");
  RunState state;
  const velkast::testing::CapturedOutput out(state);
  writeEarlyError(state, "x");
  EXPECT_FALSE(state.ErrorFlag) << "an early error leaves the flag alone";
}

TEST(MonitorOutput, WholeDocumentWithTwoGroups) {
  const auto run = [](RunState& s) {
    writeHeader(s);
    writeChannel(s, "Max PDU Length", "2048", "Bytes");
    writeChannel(s, "Max Connections", "1024", "");
    writeSummary(s, " (SPS) Press: PDU-Parameters (PDU) ");
    writeChannel(s, "IsoTcp Dest. Reference", "0", "");
    writeSummary(s, "(SPS) Press: Connection-Parameter(s)");
    writeFooter(s);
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

TEST(MonitorOutput, FailedConnectionDocument) {
  const auto run = [](RunState& s) {
    writeHeader(s);
    writeError(s, "Unit Connection: SPS Library Error (-1)");
    writeFooter(s);
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Unit Connection: SPS Library Error (-1)</Text>\r\n\r\n"
            "\r\n</Prtg>\r\n\r\n");
  EXPECT_EQ(document(Dialect::Orion, run), "# Error: Unit Connection: SPS Library Error (-1)\r\n\r\n");
  EXPECT_EQ(document(Dialect::ConText, run), "# Error: Unit Connection: SPS Library Error (-1)\r\n\r\n");
}

TEST(MonitorOutput, FatalErrorEndsTheDocument) {
  const auto run = [](RunState& s) {
    writeHeader(s);
    writeFatalError(s, " Error 1008: SPS Date/Time failed... ");
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n<Error>1</Error>\r\n<Text>Error 1008: SPS Date/Time failed...</Text>\r\n\r\n</Prtg>\r\n");
  EXPECT_EQ(document(Dialect::Orion, run), "# Error: Error 1008: SPS Date/Time failed...\r\n");
  EXPECT_EQ(document(Dialect::ConText, run), "# Error: Error 1008: SPS Date/Time failed...\r\n");
}

TEST(MonitorOutput, ErrorRecordsTrimAndSetTheFlag) {
  for (const Dialect dialect : {Dialect::Prtg, Dialect::Orion, Dialect::ConText}) {
    RunState state;
    state.Dialect = dialect;
    const velkast::testing::CapturedOutput out(state);
    writeError(state, "\t \x01");
    EXPECT_TRUE(state.ErrorFlag);
    EXPECT_EQ(out.text(), dialect == Dialect::Prtg ? "<Error>1</Error>\r\n<Text></Text>\r\n\r\n" : "# Error: \r\n");
  }
}

TEST(MonitorOutput, ChannelUnitForms) {
  const auto blankUnit = [](RunState& s) { writeChannel(s, "N", " V ", " "); };
  EXPECT_EQ(document(Dialect::Prtg, blankUnit),
            "\r\n<Result><Channel>N</Channel>\r\n<Unit>Custom</Unit>\r\n<CustomUnit> </CustomUnit>\r\n"
            "<Value> V </Value></Result>\r\n");
  EXPECT_EQ(document(Dialect::Orion, blankUnit), "Message.N: N ( )\r\nStatistic.N:  V \r\n\r\n");
  EXPECT_EQ(document(Dialect::ConText, blankUnit), "ConText.N  V , <N ( )>\r\n");
}

TEST(MonitorOutput, OrionShowsTheFirstTenChannelsOnly) {
  for (const Dialect dialect : {Dialect::Prtg, Dialect::Orion, Dialect::ConText}) {
    RunState state;
    state.Dialect = dialect;
    const velkast::testing::CapturedOutput out(state);
    std::size_t lengthAfterTen = 0;
    for (int i = 1; i <= 13; ++i) {
      writeChannel(state, "C" + std::to_string(i), "1", "");
      if (i == 10) lengthAfterTen = out.text().size();
    }
    EXPECT_EQ(state.ChannelCount, 13);
    if (dialect == Dialect::Orion) {
      EXPECT_EQ(out.text().size(), lengthAfterTen);
      EXPECT_NE(out.text().find("Statistic.C10: 1\r\n"), std::string::npos);
    } else {
      EXPECT_NE(out.text().find("C13"), std::string::npos);
    }
  }
}

TEST(MonitorOutput, PhaseOfTheDocumentAndAFailedWrite) {
  using platform::DocumentPhase;
  RunState state;
  const velkast::testing::CapturedOutput out(state);
  EXPECT_EQ(state.Document, DocumentPhase::NotStarted);
  writeHeader(state);
  EXPECT_EQ(state.Document, DocumentPhase::Open);
  writeError(state, "x");
  writeChannel(state, "C", "1", "");
  EXPECT_EQ(state.Document, DocumentPhase::Open);
  writeFooter(state);
  EXPECT_EQ(state.Document, DocumentPhase::Complete);
  EXPECT_FALSE(state.OutputFailed);

  // After a record that cannot be written, nothing more is written.
  RunState failing;
  failing.Output = platform::kNoFile;
  writeHeader(failing);
  EXPECT_TRUE(failing.OutputFailed);
  writeFatalError(failing, "y");
  EXPECT_EQ(failing.Document, DocumentPhase::Complete) << "the phase moves on all the same";
  EXPECT_TRUE(failing.ErrorFlag);
}

TEST(MonitorOutput, ChannelKeys) {
  EXPECT_EQ(channelKey("Max PDU Length"), "Max_PDU_Length");
  EXPECT_EQ(channelKey("IsoTcp Dest. Reference"), "IsoTcp_Dest._Reference");
  EXPECT_EQ(channelKey("a/b\\c[d]e*f(g)h:i.j#k"), "a_b_c_d_e_f_g_h_i.j#k");
  EXPECT_EQ(channelKey(""), "");
  const std::string hundred = std::string(50, 'x') + " " + std::string(49, 'y');
  EXPECT_EQ(channelKey(hundred), std::string(50, 'x') + "_" + std::string(49, 'y'));
  // Past 100 characters, each replacement keeps only the 99 after it.
  EXPECT_EQ(channelKey("a " + std::string(120, 'z')), "a_" + std::string(99, 'z'));
}

TEST(MonitorOutput, PrtgTextsAreEscapedAndTheOtherDialectsKeepTheirBytes) {
  const auto run = [](RunState& s) {
    writeHeader(s);
    writeChannel(s, "R&D <1>", "5&#60;", "a<b");
    writeSummary(s, "(SPS) Tom & Jerry: PDU-Parameters (PDU)");
    writeError(s, "x < y");
    writeFooter(s);
  };
  EXPECT_EQ(document(Dialect::Prtg, run),
            "\r\n<Prtg>\r\n\r\n<Result><Channel>R&amp;D &lt;1&gt;</Channel>\r\n<Unit>Custom</Unit>\r\n"
            "<CustomUnit>a&lt;b</CustomUnit>\r\n<Value>5&#60;</Value></Result>\r\n"
            "\r\n<Text>(SPS) Tom &amp; Jerry: PDU-Parameters (PDU)</Text>\r\n"
            "<Error>1</Error>\r\n<Text>x &lt; y</Text>\r\n\r\n\r\n</Prtg>\r\n\r\n");
  EXPECT_EQ(document(Dialect::Prtg, [](RunState& s) { writeEarlyError(s, "a&b"); }),
            "<Prtg>\r\n\r\n<Error>1</Error>\r\n<Text>a&amp;b</Text>\r\n\r\n</Prtg>\r\n");
  // The other dialects take every byte as it is.
  EXPECT_EQ(document(Dialect::Orion, [](RunState& s) { writeSummary(s, "Presse Halle S\xFC" "d \x01&#0;"); }),
            "# Presse Halle S\xFC" "d \x01&#0;\r\n");
  EXPECT_EQ(document(Dialect::ConText, run),
            "ConText.R&D_<1> 5&#60;, <R&D <1> (a<b)>\r\n# (SPS) Tom & Jerry: PDU-Parameters (PDU)\r\n"
            "# Error: x < y\r\n\r\n");
  EXPECT_EQ(document(Dialect::Orion, [](RunState& s) { writeEarlyError(s, "a&b<"); }), "a&b<\r\n");
}

}  // namespace
}  // namespace velkast
