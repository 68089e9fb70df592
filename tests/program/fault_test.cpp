// Runs against a PLC that misbehaves (faultpeer): whatever the peer does, the
// run ends by itself with exit code 0, a complete document in its dialect with
// the library's error text and no summary, within the time the library's
// time-outs and the run's own waits add up to. An answer that is late, not
// the request's, or odd in an item gives error records, never a value. The attacks on Snap7 itself
// (fragment bombs, endless SZL slices, junk that stalled its purge, slow
// fragments, short SZL answers) end so through the project's patches to the
// library alone, not through any deadline of the run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "product.h"
#include "support/documents.h"
#include "support/loopback.h"
#include "support/temp_folder.h"
#include "support/trace_messages.h"

namespace velkast::testing {
namespace {

namespace fs = std::filesystem;

// Snap7's defaults and the run's waits, in milliseconds.
constexpr int kPing = 750;         // connect and ping time-out
constexpr int kReceive = 3000;     // receive time-out: each unanswered request
constexpr int kRetryWait = 2000;   // the run's wait before its one retry (S7 way only)
constexpr int kFinalWait = 1000;   // the run's last wait, left out when traced

struct Fault {
  const char* Mode;
  const char* FailingStep;  // the error record's operation; nullptr: no step fails, every channel is read
  int Index;                // the peer listens on host kFirstFaultPeer + Index of the block
  const char* Text;         // the library's error text in the record, where the mode decides it
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.Mode; }

// The longest a run may take: each connection attempt may wait out a connect
// and one receive; the S7 way tries twice with the retry wait between; a
// failure after the connection costs one receive time-out more.
int boundMilliseconds(const Fault& fault, bool logo, bool traced) {
  const bool inConnection = fault.FailingStep && std::string(fault.FailingStep) == "Unit Connection";
  const int attempts = inConnection && !logo ? 2 : 1;
  int bound = attempts * (kPing + kReceive) + (attempts - 1) * kRetryWait;
  if (!inConnection) bound += kReceive;
  return bound + (traced ? 0 : kFinalWait);
}

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, EndsByItselfWithACompleteDocument) {
  const Fault& fault = GetParam();
  const std::string address = setting().address(loopback::kFirstFaultPeer + fault.Index);
  const TempFolder temp;
  const fs::path& root = temp.path;
  BackgroundProgram peer({setting().FaultPeer, address, fault.Mode, "300", setting().Plc});

  struct Case {
    bool Logo;
    bool Traced;
    const char* Marker;
  };
  const Case cases[] = {{false, true, "Velkast.Prtg"}, {false, false, "Velkast.Orion"},
                        {true, true, "Velkast.ConText"}, {true, false, "Velkast.Prtg"}};
  for (const Case& c : cases) {
    const std::string label = std::string(fault.Mode) + (c.Logo ? " LOGO!" : " S7") + (c.Traced ? " traced " : " ") + c.Marker;
    fs::remove_all(root);
    Installation installation(root / "install", LibraryKind::Real);
    installation.file(c.Marker, "");
    installation.file("F.prf", profileText({.Address = address, .Type = c.Logo ? "LOGO!" : "S7 - 300", .Description = "F",
                                            .LocalTsap = "02.00", .RemoteTsap = "02.00"}));
    std::vector<std::string> arguments = {"F.prf", "PduParams", "Connection"};
    if (c.Traced) arguments.push_back("Profiler.Prf");
    const RunResult result = installation.run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << label;
    const std::string record =
        fault.FailingStep ? std::string(fault.FailingStep) + ": SPS " + (fault.Text ? fault.Text : "") : ": SPS ";
    const std::size_t recordAt = result.Out.find(record);
    EXPECT_EQ(result.Out.find("LIB : Error getting text"), std::string::npos) << label;
    if (fault.FailingStep) {
      EXPECT_NE(recordAt, std::string::npos) << label << ": the record " << record << "\n" << result.Out;
      EXPECT_EQ(result.Out.find("PDU-Parameters (PDU)"), std::string::npos) << label << ": no summary";
      EXPECT_EQ(result.Out.find("Connection-Parameter(s)"), std::string::npos) << label << ": no summary";
    } else {
      EXPECT_EQ(recordAt, std::string::npos) << label << ": no error record\n" << result.Out;
      EXPECT_NE(result.Out.find("Max PDU Length"), std::string::npos) << label << ": the CP limits";
      EXPECT_NE(result.Out.find("2048"), std::string::npos) << label << ": plcsim's PDU limit";
      EXPECT_NE(result.Out.find("PDU-Parameters (PDU)"), std::string::npos) << label << ": the PDU summary";
      EXPECT_NE(result.Out.find("Connection-Parameter(s)"), std::string::npos) << label << ": the connection summary";
    }
    if (std::string(c.Marker) == "Velkast.Prtg") {
      EXPECT_TRUE(result.Out.ends_with("\r\n</Prtg>\r\n\r\n")) << label << "\n" << result.Out;
      EXPECT_EQ(xmlComplaint(result.Out), "") << label << "\n" << result.Out;
    } else {
      EXPECT_TRUE(result.Out.ends_with("\r\n\r\n")) << label << ": the footer's empty line ends it";
    }
    const double bound = boundMilliseconds(fault, c.Logo, c.Traced) / 1000.0;
    // A loose upper bound: half as much again, and time to start the process.
    EXPECT_LT(result.Seconds, bound * 1.5 + 3.0) << label << " (bound " << bound << " s)";
    const std::string shown = !fault.FailingStep || recordAt == std::string::npos
                                  ? std::string("(no error record)")
                                  : result.Out.substr(recordAt, result.Out.find_first_of("<\r", recordAt) - recordAt);
    std::printf("[ fault    ] %-40s %6.2f s (bound %5.2f s) %s\n", label.c_str(), result.Seconds, bound, shown.c_str());
  }
}

constexpr const char* kBadPdu = "ISO : Bad PDU format";
constexpr const char* kRecvTimedOut = "ISO : An error occurred during recv TCP : Connection timed out";

const Fault kFaults[] = {
    {"silent", "Unit Connection", 0}, {"close", "Unit Connection", 1},     {"reset", "Unit Connection", 2},
    {"stall", "CP Info", 3},          {"random", "Unit Connection", 4},    {"truncated", "Unit Connection", 5},
    {"oversized", "CP Info", 6},
    // The attacks on Snap7 1.4 that its patches turn into the library's own errors.
    {"fragments", "Unit Connection", 7, "ISO : The sum of fragments data exceded maximum packet size"},
    {"szl-slices", "CP Info", 8, "CLI : Invalid data size received"},
    {"junk-at-connect", "Unit Connection", 9, kBadPdu},
    {"junk-at-disconnect", nullptr, 10},
    {"slow-fragments", "Unit Connection", 11, kRecvTimedOut},
    {"szl-length-0", "CP Info", 12, kBadPdu},
    {"szl-length-3", "CP Info", 13, kBadPdu},
    {"szl-length-4", "CP Info", 14, kBadPdu},
    {"szl-length-5", "CP Info", 15, kBadPdu},
    // A PLC that sends each answer byte by byte: slow, but every channel is read.
    {"trickle", nullptr, 16},
};

INSTANTIATE_TEST_SUITE_P(Modes, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) {
                           std::string name = info.param.Mode;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A PLC that sends each answer a byte at a time: the run waits for every
// byte, but never by waking for nothing; its CPU stays within a few times a
// normal run's (a loose bound: a wait that spun would cost a hundred times).
TEST(Trickle, AnswerByteByByteCostsAFewNormalRunsOfCpu) {
  const TempFolder temp;
  const std::string address = setting().address(loopback::kFirstFaultPeer + 17);
  BackgroundProgram peer({setting().FaultPeer, address, "trickle", "120", setting().Plc});
  Installation installation(temp.path / "install", LibraryKind::Real);
  installation.file("Velkast.ConText", "");
  const auto cpu = [&](const std::string& plc) {
    installation.file("F.prf", profileText({.Address = plc, .Description = "F"}));
    const RunResult result = installation.run({"F.prf", "PduParams", "Connection", "Profiler.Prf"});
    EXPECT_TRUE(result.Out.ends_with("# (SPS) F: Connection-Parameter(s)\r\n\r\n")) << plc << "\n" << result.Out;
    return result;
  };
  const RunResult normal = cpu(setting().Plc), trickled = cpu(address);
  std::printf("[ trickle  ] normal %.3f s, %.1f ms CPU; byte by byte %.3f s, %.1f ms CPU\n", normal.Seconds,
              normal.CpuSeconds * 1e3, trickled.Seconds, trickled.CpuSeconds * 1e3);
  EXPECT_LT(trickled.CpuSeconds, 10 * normal.CpuSeconds + 0.05);
}

// A PLC whose answers are late, foreign, short or odd: whatever such an answer
// says, no value of it is reported as the PLC's. Each read it answers is an
// error record of its own, the trace dumps only bytes the PLC sent, and the
// run ends by itself with a complete document, in ConText (traced) as in PRTG.
struct AnswerFault {
  const char* Mode;
  int Index;                        // the peer listens on host kFirstFaultPeer + Index of the block
  std::vector<std::string> Groups;  // the run's switches
  std::vector<std::string> Values;  // its value lines: NAME; ADDRESS; TYPE (plcsim's memory, tools/plcsim)
  std::string Document;             // the whole ConText document; "(ms)" stands for the connect time
  std::vector<std::string> Dumps;   // the trace's dumps of the items read, in order: the bytes the PLC sent
};

void PrintTo(const AnswerFault& fault, std::ostream* out) { *out << fault.Mode; }

class AnswerFaultTest : public ::testing::TestWithParam<AnswerFault> {};

// The lines of a ConText document that are records of a failed read, without "# Error: ".
std::vector<std::string> errorTexts(const std::string& document) {
  std::vector<std::string> texts;
  const std::regex record("# Error: ([^\r]*)\r\n");
  for (auto at = std::sregex_iterator(document.begin(), document.end(), record); at != std::sregex_iterator(); ++at)
    texts.push_back((*at)[1]);
  return texts;
}

// The channel names of a ConText document's channel lines ("ConText.KEY VALUE, <NAME (UNIT)>").
std::vector<std::string> channelNames(const std::string& document) {
  std::vector<std::string> names;
  const std::regex line("ConText\\.[^ ]+ [^,]+, <(.*) \\([^()]*\\)>\r\n");
  for (auto at = std::sregex_iterator(document.begin(), document.end(), line); at != std::sregex_iterator(); ++at)
    names.push_back((*at)[1]);
  return names;
}

TEST_P(AnswerFaultTest, NoValueOfSuchAnAnswerIsReportedAsThePlcs) {
  const AnswerFault& fault = GetParam();
  const std::string address = setting().address(loopback::kFirstFaultPeer + fault.Index);
  const TempFolder temp;
  BackgroundProgram peer({setting().FaultPeer, address, fault.Mode, "300", setting().Plc});
  std::string profile = profileText({.Address = address, .Type = "S7 - 300", .Description = "F"});
  for (const std::string& value : fault.Values) profile += "SPS-Value..: " + value + "\r\n";
  std::vector<std::string> arguments = {"F.prf"};
  arguments.insert(arguments.end(), fault.Groups.begin(), fault.Groups.end());
  // Connect, at most two receive time-outs, the last wait: a loose upper bound.
  const double bound = (kPing + 2 * kReceive + kFinalWait) / 1000.0 * 1.5 + 3.0;

  // ConText, traced: the document as a whole, and what the trace dumps.
  Installation traced(temp.path / "context", LibraryKind::Real);
  traced.file("Velkast.ConText", "");
  traced.file("F.prf", profile);
  arguments.push_back("Profiler.Prf");
  const RunResult context = traced.run(arguments);
  arguments.pop_back();
  EXPECT_EQ(context.ExitCode, 0) << fault.Mode << " " << context.summary();
  EXPECT_LT(context.Seconds, bound) << fault.Mode;
  const std::string document =
      std::regex_replace(context.Out, std::regex("(ConText\\.Connect_Time )[0-9]+(, )"), "$1(ms)$2");
  EXPECT_EQ(document, fault.Document) << fault.Mode;
  const std::vector<std::string> trace = traceMessages(traced.read("Profiler.Trc"));
  std::vector<std::string> dumps;  // the hex bytes of the dump after each item read
  for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
    if (!trace[i].starts_with("SPS Item ") || !trace[i + 1].starts_with("DMP ")) continue;
    EXPECT_TRUE(trace[i].ends_with(": OK")) << fault.Mode << ": " << trace[i] << " is dumped: " << trace[i + 1];
    const std::string hex = trace[i + 1].substr(4, 16 * 3);
    dumps.push_back(hex.substr(0, hex.find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(dumps, fault.Dumps) << fault.Mode << ": the trace dumps only bytes the PLC sent";
  for (const std::string& value : fault.Values) {
    const std::string name = value.substr(0, value.find(';'));
    if (document.find("# Error: Value " + name + ": ") == std::string::npos) continue;
    for (const std::string& message : trace)
      EXPECT_FALSE(message.starts_with("SPS Item ") && message.ends_with(" (" + name + "): OK"))
          << fault.Mode << ": " << message;
  }

  // PRTG: the same records and channels, as a complete XML document.
  Installation prtg(temp.path / "prtg", LibraryKind::Real);
  prtg.file("Velkast.Prtg", "");
  prtg.file("F.prf", profile);
  const RunResult xml = prtg.run(arguments);
  EXPECT_EQ(xml.ExitCode, 0) << fault.Mode << " " << xml.summary();
  EXPECT_LT(xml.Seconds, bound) << fault.Mode;
  EXPECT_TRUE(xml.Out.ends_with("\r\n</Prtg>\r\n\r\n")) << fault.Mode << "\n" << xml.Out;
  EXPECT_EQ(xmlComplaint(xml.Out), "") << fault.Mode << "\n" << xml.Out;
  for (const std::string& text : errorTexts(fault.Document))
    EXPECT_NE(xml.Out.find("<Error>1</Error>\r\n<Text>" + text + "</Text>"), std::string::npos)
        << fault.Mode << ": " << text << "\n" << xml.Out;
  const std::vector<std::string> channels = channelNames(fault.Document);
  EXPECT_EQ(occurrences(xml.Out, "<Result>"), static_cast<std::ptrdiff_t>(channels.size()))
      << fault.Mode << "\n" << xml.Out;
  for (const std::string& name : channels)
    EXPECT_NE(xml.Out.find("<Result><Channel>" + name + "</Channel>"), std::string::npos) << fault.Mode << ": " << name;
  std::printf("[ answer   ] %-18s ConText %5.2f s, PRTG %5.2f s, %zu error records, %zu channels\n", fault.Mode,
              context.Seconds, xml.Seconds, errorTexts(fault.Document).size(), channels.size());
}

// A ConText record of a read that the library refused with `text`.
std::string refused(const std::string& step, const std::string& text) {
  return "# Error: " + step + ": SPS " + text + "\r\n";
}

// The status group's lines after a failed status read: the connection's two channels.
const std::string kStatusAfterItsRead =
    "ConText.Connect_Time (ms), <Connect Time (mSec)>\r\n"
    "ConText.Negotiated_PDU_Length 480, <Negotiated PDU Length (Bytes)>\r\n";

// The channel of MW20 (1500), read whole after an item that failed; its trace dump is 05 DC.
const std::string kMotorSpeed = "ConText.Motor_speed 1500, <Motor speed (#)>\r\n";

const AnswerFault kAnswerFaults[] = {
    // Answers that come after the receive time-out: the connection is given
    // up, and every request after it fails at once with the time-out's error.
    {"late-values", 18, {"PlcValues"},
     {"Tank level; DB10.DBD4; REAL", "Cycles; DB10.DBD8; UDINT", "Tenth; DB10.DBD16; REAL",
      "Double int; DB10.DBD12; DINT"},
     refused("Value Tank level", kRecvTimedOut) + refused("Value Cycles", kRecvTimedOut) +
         refused("Value Tenth", kRecvTimedOut) + refused("Value Double int", kRecvTimedOut) + "\r\n"},
    {"late-cp-info", 19, {"PduParams", "PlcStatus", "PlcValues"}, {"Tank level; DB10.DBD4; REAL"},
     refused("CP Info", kRecvTimedOut) + refused("PLC Status", kRecvTimedOut) + kStatusAfterItsRead +
         refused("Value Tank level", kRecvTimedOut) + "\r\n"},
    // Answers that are not the request's: another PDU reference, function,
    // user-data group or subfunction, or another SZL than the one asked for.
    {"wrong-reference", 20, {"PduParams", "PlcStatus", "PlcValues"},
     {"Tank level; DB10.DBD4; REAL", "Motor speed; MW20; INT"},
     refused("CP Info", kBadPdu) + refused("PLC Status", kBadPdu) + kStatusAfterItsRead +
         refused("Value Tank level", kBadPdu) + refused("Value Motor speed", kBadPdu) + "\r\n"},
    {"wrong-function", 21, {"PlcValues"}, {"Tank level; DB10.DBD4; REAL", "Motor speed; MW20; INT"},
     refused("Value Tank level", kBadPdu) + refused("Value Motor speed", kBadPdu) + "\r\n"},
    {"wrong-group", 22, {"PduParams", "PlcStatus"}, {},
     refused("CP Info", kBadPdu) + refused("PLC Status", kBadPdu) + kStatusAfterItsRead + "\r\n"},
    {"wrong-subfunction", 23, {"PduParams", "PlcStatus"}, {},
     refused("CP Info", kBadPdu) + refused("PLC Status", kBadPdu) + kStatusAfterItsRead + "\r\n"},
    {"wrong-szl", 24, {"PduParams", "PlcStatus"}, {},
     refused("CP Info", kBadPdu) + refused("PLC Status", kBadPdu) + kStatusAfterItsRead + "\r\n"},
    // A CPU's refusal of a whole request, an acknowledgement without
    // parameters, still reaches the read as the CPU's own error.
    {"read-refused", 25, {"PlcValues"}, {"Tank level; DB10.DBD4; REAL", "Motor speed; MW20; INT"},
     refused("Value Tank level", "CPU : Function not available") +
         refused("Value Motor speed", "CPU : Function not available") + "\r\n"},
    // Items of an answer that are short, long, without a return code of
    // either kind, or of a transport size that does not fit them: each is an
    // error of its own, and the item after it is still read.
    {"short-item", 26, {"PlcValues"}, {"Cycles; DB10.DBD8; UDINT", "Motor speed; MW20; INT"},
     refused("Value Cycles", "CLI : Invalid data size received") + kMotorSpeed + "\r\n", {"05 DC"}},
    {"long-item", 27, {"PlcValues"}, {"Int; DB10.DBW2; INT", "Motor speed; MW20; INT"},
     refused("Value Int", "CLI : Invalid data size received") + kMotorSpeed + "\r\n", {"05 DC"}},
    {"item-code-0", 28, {"PlcValues"}, {"Tank level; DB10.DBD4; REAL", "Motor speed; MW20; INT"},
     refused("Value Tank level", "CLI : invalid CPU answer") + kMotorSpeed + "\r\n", {"05 DC"}},
    {"bit-as-bytes", 29, {"PlcValues"}, {"Pump running; DB10.DBX0.1; BOOL", "Motor speed; MW20; INT"},
     refused("Value Pump running", "CPU : Invalid Transport size") + kMotorSpeed + "\r\n", {"05 DC"}},
};

INSTANTIATE_TEST_SUITE_P(Modes, AnswerFaultTest, ::testing::ValuesIn(kAnswerFaults),
                         [](const auto& info) {
                           std::string name = info.param.Mode;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A network namespace of the test's own with loopback up, left again when destroyed.
class OwnNetwork {
 public:
  // Empty when entered, otherwise why the test cannot have one.
  std::string enter() {
    previous_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (previous_ < 0) return std::string("cannot open /proc/self/ns/net: ") + std::strerror(errno);
    if (unshare(CLONE_NEWNET) != 0) return std::string("cannot make a network namespace: ") + std::strerror(errno);
    entered_ = true;
    if (std::system("ip link set lo up") != 0) return "cannot bring loopback up (ip from iproute2)";
    return {};
  }
  ~OwnNetwork() {
    if (entered_ && setns(previous_, CLONE_NEWNET) != 0) std::abort();  // the tests after it need the network back
    if (previous_ >= 0) close(previous_);
  }

 private:
  int previous_ = -1;
  bool entered_ = false;
};

// Whether an ICMP echo to `address` gets its reply within `ms` (a raw socket: root only).
bool echoAnswered(const std::string& address, int ms) {
  const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0) throw std::runtime_error(std::string("no raw ICMP socket: ") + std::strerror(errno));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  icmphdr echo{};
  echo.type = ICMP_ECHO;
  echo.un.echo.id = htons(static_cast<uint16_t>(getpid()));
  echo.un.echo.sequence = htons(1);
  const auto* words = reinterpret_cast<const uint16_t*>(&echo);
  uint32_t sum = 0;
  for (std::size_t i = 0; i < sizeof echo / 2; ++i) sum += words[i];
  sum = (sum >> 16) + (sum & 0xFFFF);
  echo.checksum = static_cast<uint16_t>(~(sum + (sum >> 16)));
  bool answered = false;
  if (sendto(fd, &echo, sizeof echo, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == sizeof echo) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    pollfd p{fd, POLLIN, 0};
    while (!answered && std::chrono::steady_clock::now() < end && poll(&p, 1, 50) >= 0) {
      uint8_t packet[256];
      if (!(p.revents & POLLIN) || recv(fd, packet, sizeof packet, 0) < 20 + 8) continue;
      const auto* reply = reinterpret_cast<const icmphdr*>(packet + (packet[0] & 0x0F) * 4);
      answered = reply->type == ICMP_ECHOREPLY && reply->un.echo.id == echo.un.echo.id;
    }
  }
  close(fd);
  return answered;
}

// Answers to the PLC status group's reads that are too short for what the
// library reads from them: the status is an error record, the order code only
// leaves the CPU out of the summary; neither reports stale bytes as the PLC's.
TEST(StatusFault, ShortStatusAndOrderCodeAnswersAreBadPdus) {
  const TempFolder temp;
  const std::pair<std::string, std::string> cases[] = {
      {"status-length-11", "# Error: PLC Status: SPS ISO : Bad PDU format\r\n"},
      {"order-code-length-29", "# (SPS) F: PLC-Status\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [mode, record] = cases[i];
    const std::string address = setting().address(loopback::kFirstOwnPeer + 10 + static_cast<int>(i));
    BackgroundProgram peer({setting().FaultPeer, address, mode, "120", setting().Plc});
    Installation installation(temp.path / mode, LibraryKind::Real);
    installation.file("Velkast.ConText", "");
    installation.file("F.prf", profileText({.Address = address, .Description = "F"}));
    const RunResult result = installation.run({"F.prf", "PlcStatus", "Profiler.Prf"});
    EXPECT_EQ(result.ExitCode, 0) << mode;
    EXPECT_NE(result.Out.find(record), std::string::npos) << mode << "\n" << result.Out;
    if (mode.starts_with("order")) {
      EXPECT_EQ(result.Out.find("Error"), std::string::npos) << mode << "\n" << result.Out;
      EXPECT_NE(installation.read("Profiler.Trc").find("SPS Order Code --> SPS ISO : Bad PDU format\r\n"),
                std::string::npos);
    }
  }
}

// Under Wine the sockets and the ICMP echoes of a program are made by the Wine
// server's processes, in the network namespace they started in. The run in the
// test's own namespace gets a server of its own there: it uses a copy of the
// prefix (hard links, the registry copied), which no server serves yet.
class OwnWineServer {
 public:
  explicit OwnWineServer(const fs::path& folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    previous_ = prefix ? prefix : (fs::path(std::getenv("HOME")) / ".wine").string();
    copy_ = folder / "wine-prefix";
    fs::remove_all(copy_);
    // Symbolic links stay links: dosdevices/z: leads to the root folder.
    fs::copy(previous_, copy_,
             fs::copy_options::recursive | fs::copy_options::create_hard_links | fs::copy_options::copy_symlinks);
    for (const char* registry : {"system.reg", "user.reg", "userdef.reg"}) {
      if (!fs::exists(fs::path(previous_) / registry)) continue;
      fs::remove(copy_ / registry);
      fs::copy_file(fs::path(previous_) / registry, copy_ / registry);
    }
    setenv("WINEPREFIX", copy_.c_str(), 1);
  }
  ~OwnWineServer() {
    const fs::path server = fs::path(setting().Runner).parent_path() / "wineserver";
    std::system(("'" + (fs::exists(server) ? server.string() : std::string("wineserver")) + "' -k").c_str());
    if (prefixWasSet_) setenv("WINEPREFIX", previous_.c_str(), 1);
    else unsetenv("WINEPREFIX");
    fs::remove_all(copy_);
  }

 private:
  std::string previous_;
  bool prefixWasSet_ = std::getenv("WINEPREFIX") != nullptr;
  fs::path copy_;
};

// A PLC behind a firewall that drops ICMP but passes TCP port 102: the run
// connects and reads every channel, as when ICMP passes. Snap7 for Windows
// once sent an ICMP echo before each connection and gave up without its reply
// ("TCP : Unreachable peer"); the POSIX build never pinged.
TEST(IcmpDropped, ConnectsAndReadsEveryChannel) {
  const TempFolder temp;
  const fs::path& root = temp.path;
  const std::string profileText = "IP-Addr....: ADDRESS\r\nSPS-Rack...: 0\r\nSPS-Slot...: 2\r\nSPS-Type...: S7 - 300\r\n"
                                  "SPS-ConTyp.: PG\r\nDescription: Behind a firewall\r\n";
  const auto runAgainst = [&](const std::string& address) {
    Installation installation(root / "install", LibraryKind::Real);
    installation.file("Velkast.ConText", "");
    std::string text = profileText;
    text.replace(text.find("ADDRESS"), 7, address);
    installation.file("F.prf", text);
    return installation.run({"F.prf", "PduParams", "Connection"});
  };
  // The document of a run whose ICMP passes, against the suite's simulated PLC.
  const RunResult passing = runAgainst(setting().Plc);
  ASSERT_EQ(passing.Out.find("Error"), std::string::npos) << passing.Out;

  OwnNetwork network;
  const std::string why = network.enter();
  if (why.rfind("cannot make a network namespace", 0) == 0 && std::getenv("CI") == nullptr) {
    GTEST_SKIP() << "needs a network namespace of its own (root, or CAP_SYS_ADMIN): " << why;
  }
  ASSERT_EQ(why, "");
  const std::string address = setting().address(loopback::kFirstOwnPeer);
  BackgroundProgram plc({setting().PlcSim, address, "300"});
  ASSERT_TRUE(echoAnswered(address, 2000)) << "loopback answers ICMP echoes before the rule";
  ASSERT_EQ(std::system(("iptables -w -A OUTPUT -p icmp -d " + address + " -j DROP").c_str()), 0)
      << "iptables cannot drop ICMP in the test's network namespace";
  ASSERT_FALSE(echoAnswered(address, 1000)) << "the rule drops ICMP echoes to " << address;

  std::unique_ptr<OwnWineServer> wine;
  if (!setting().Runner.empty()) wine = std::make_unique<OwnWineServer>(root);
  const RunResult dropped = runAgainst(address);
  wine.reset();
  plc.stop();

  EXPECT_EQ(dropped.ExitCode, 0);
  EXPECT_EQ(dropped.Out, passing.Out) << "every channel, as when ICMP passes";
  EXPECT_NE(dropped.Out.find("ConText.Initial_Pdu_length_request 480,"), std::string::npos) << dropped.Out;
  std::printf("[ icmp     ] ICMP to %s dropped: %.2f s, %s\n", address.c_str(), dropped.Seconds,
              dropped.Out == passing.Out ? "every channel read" : "not every channel read");
}

}  // namespace
}  // namespace velkast::testing
