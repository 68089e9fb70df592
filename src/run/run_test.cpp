#include "run/run.h"

#include "run/start.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(ArgumentLine, FirstFiveArgumentsTrimmedAtEveryStep) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"Plant.prf", "PduParams"}, "Plant.prf PduParams"},
      {{"Plant.prf", "", "Connection"}, "Plant.prf Connection"},
      {{"  ", "Plant.prf"}, "Plant.prf"},
      {{"Plant.prf", " a  b "}, "Plant.prf  a  b"},
      {{"a", "b", "c", "d", "e", "PduParams"}, "a b c d e"},
      {{"My Plant.prf", "\tx\t"}, "My Plant.prf \tx"},
  };
  for (const auto& [arguments, line] : cases) EXPECT_EQ(argumentLine(arguments), line) << line;
}

TEST(Switches, CaseSensitiveSubstrings) {
  EXPECT_TRUE(hasSwitch("MyConnection.prf", "Connection"));
  EXPECT_TRUE(hasSwitch("Plant.prf xPduParamsx", "PduParams"));
  EXPECT_FALSE(hasSwitch("Plant.prf pduparams", "PduParams"));
  EXPECT_FALSE(hasSwitch("Plant.prf Profiler.prf", "Profiler.Prf"));
  EXPECT_TRUE(hasSwitch("Profiler.Prf", "Profiler.Prf"));
  EXPECT_FALSE(hasSwitch("", "Connection"));
}

TEST(ParamsText, TheTraceShowsTheArgumentsWithoutComments) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"Profiler.Prf PduParams Connection #60", "Line 3", "Line 3 PduParams Connection"},
      {"Plant.prf PduParams (Parameters)", "any", "Plant.prf PduParams"},
      {"Profiler.Prf", "", ""},
      {"Profiler.Prf", "Line 3", "Line 3"},
      {"(Parameters) Plant.prf", "x", ""},
      {"(Par", "x", ""},
      {"Plant.prf #1 (a)", "x", "Plant.prf"},
      {"Plant.prf (a) #1", "x", "Plant.prf"},
      {"Plant.prf#1 x(a)", "x", "Plant.prf#1 x(a)"},
      {"Profiler.Prfx y", "L", "Lx y"},
      {"Plant.prf Profiler.Prf", "L", "Plant.prf Profiler.Prf"},
      {"Profiler.Prf " + std::string(120, 'a'), "L", "L " + std::string(98, 'a')},
  };
  for (const auto& [line, label, text] : cases) EXPECT_EQ(paramsText(line, label), text) << line;
}

}  // namespace
}  // namespace velkast
