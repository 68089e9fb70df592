#include "run/value_line.h"

#include <gtest/gtest.h>

namespace velkast {
namespace {

TEST(ParseAddress, EveryFormInAnyLetterCase) {
  const struct {
    std::string_view text;
    PlcAddress address;
  } cases[] = {
      {"DB10.DBX0.1", {Area::DataBlock, 10, 0, 1, 0}},   {"db10.dbb7", {Area::DataBlock, 10, 7, 0, 1}},
      {"DB65535.DBW65535", {Area::DataBlock, 65535, 65535, 0, 2}}, {"DB1.DBD4", {Area::DataBlock, 1, 4, 0, 4}},
      {"M10.7", {Area::Marker, 0, 10, 7, 0}},             {"MB3", {Area::Marker, 0, 3, 0, 1}},
      {"mw20", {Area::Marker, 0, 20, 0, 2}},              {"MD24", {Area::Marker, 0, 24, 0, 4}},
      {"I0.3", {Area::Input, 0, 0, 3, 0}},                {"E0.3", {Area::Input, 0, 0, 3, 0}},
      {"IB2", {Area::Input, 0, 2, 0, 1}},                 {"EW4", {Area::Input, 0, 4, 0, 2}},
      {"ID0", {Area::Input, 0, 0, 0, 4}},                 {"Q0.0", {Area::Output, 0, 0, 0, 0}},
      {"A0.0", {Area::Output, 0, 0, 0, 0}},               {"AW2", {Area::Output, 0, 2, 0, 2}},
      {"QD8", {Area::Output, 0, 8, 0, 4}},                {"V0.2", {Area::DataBlock, 1, 0, 2, 0}},
      {"VB10", {Area::DataBlock, 1, 10, 0, 1}},           {"vw20", {Area::DataBlock, 1, 20, 0, 2}},
      {"VD30", {Area::DataBlock, 1, 30, 0, 4}},
      // TIA Portal's forms, the peripheral area, counters and timers
      {"%DB10.DBD4", {Area::DataBlock, 10, 4, 0, 4}},     {"%MW20", {Area::Marker, 0, 20, 0, 2}},
      {"%I0.3", {Area::Input, 0, 0, 3, 0}},               {"%iw64", {Area::Input, 0, 64, 0, 2}},
      {"PIW256", {Area::Peripheral, 0, 256, 0, 2}},       {"PEW256", {Area::Peripheral, 0, 256, 0, 2}},
      {"pib3", {Area::Peripheral, 0, 3, 0, 1}},           {"PID8", {Area::Peripheral, 0, 8, 0, 4}},
      {"PQW272", {Area::Peripheral, 0, 272, 0, 2}},       {"PAD8", {Area::Peripheral, 0, 8, 0, 4}},
      {"%PQB0", {Area::Peripheral, 0, 0, 0, 1}},          {"PAB0", {Area::Peripheral, 0, 0, 0, 1}},
      {"C3", {Area::Counter, 0, 3, 0, 2}},                {"z3", {Area::Counter, 0, 3, 0, 2}},
      {"T5", {Area::Timer, 0, 5, 0, 2}},                  {"%T65535", {Area::Timer, 0, 65535, 0, 2}},
  };
  for (const auto& c : cases) {
    const auto address = parseAddress(c.text);
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(*address, c.address) << c.text;
  }
}

TEST(ParseAddress, OtherTextsAreNoAddress) {
  for (const std::string_view text :
       {"", "DB0.DBB0", "DB65536.DBB0", "DB10.DBB65536", "DB10.DBX0.8", "DB10.DBX0", "DB10.DBB0.1", "DB10.DBQ0",
        "DB10DBB0", "DB10.DBW", "M10", "M10.", "MB", "MB1.2", "I", "X0.0", "DB10.DBW-1", "MW 20", " MW20", "MW20x",
        "DB10.DBW00000002", "%%MW20", "% MW20", "MW20%", "PI0.1", "PIW", "PIX0", "P0", "C", "T65536", "C3.1",
        "TW3", "\"Tank\".Level"})
    EXPECT_FALSE(parseAddress(text)) << text;
}

TEST(ReadValueLine, FieldsTrimmedAndUnitsAndLimits) {
  const ValueLine tank = readValueLine(4, "  Tank level ; DB10.DBD4; real ;Percent; ; ;90; 95 ", 99);
  ASSERT_TRUE(tank.Value) << tank.Problem;
  EXPECT_EQ(tank.Number, 4);
  EXPECT_EQ(tank.Label, "Tank level");
  EXPECT_EQ(tank.Value->Name, "Tank level");
  EXPECT_EQ(tank.Value->AddressText, "DB10.DBD4");
  EXPECT_EQ(tank.Value->Type, ValueType::Real);
  EXPECT_EQ(tank.Value->Unit.Kind, UnitKind::Percent);
  EXPECT_EQ(tank.Value->Unit.Text, "Percent");
  EXPECT_FALSE(tank.Value->Limits.MinError);
  EXPECT_FALSE(tank.Value->Limits.MinWarning);
  EXPECT_EQ(tank.Value->Limits.MaxWarning, 90.0);
  EXPECT_EQ(tank.Value->Limits.MaxError, 95.0);

  // PRTG's unit names in PRTG's spelling, with what they count; the program's own words exactly.
  const struct {
    std::string_view text;
    UnitKind kind;
    std::string unit;
    States names;
    std::string lookup;
  } units[] = {
      {"N; MW20; INT; rpm", UnitKind::Custom, "rpm", States::None, ""},
      {"N; MW20; INT; percent", UnitKind::Percent, "Percent", States::None, ""},
      {"N; MW20; INT; cpu", UnitKind::Percent, "CPU", States::None, ""},
      {"N; MW20; INT; BytesDisk", UnitKind::Bytes, "BytesDisk", States::None, ""},
      {"N; MW20; INT; speednet", UnitKind::Custom, "SpeedNet", States::None, ""},
      {"N; MW20; INT; mSec", UnitKind::Milliseconds, "mSec", States::None, ""},
      {"N; MW20; INT; msec", UnitKind::Custom, "msec", States::None, ""},
      {"N; I0.3; BOOL; lookup:velkast.onoff", UnitKind::None, "", States::OnOff, ""},
      {"N; I0.3; BOOL; lookup:Plant.Valve", UnitKind::None, "", States::Named, "Plant.Valve"},
      {"N; MD24; TIME", UnitKind::Milliseconds, "", States::None, ""},
      {"N; MD24; TIME; TimeSeconds", UnitKind::Seconds, "TimeSeconds", States::None, ""},
      {"N; MW20; WORD", UnitKind::None, "", States::None, ""},
  };
  for (const auto& u : units) {
    const ValueLine line = readValueLine(1, u.text, 99);
    ASSERT_TRUE(line.Value) << u.text << ": " << line.Problem;
    EXPECT_EQ(line.Value->Unit.Kind, u.kind) << u.text;
    EXPECT_EQ(line.Value->Unit.Text, u.unit) << u.text;
    EXPECT_EQ(line.Value->Names.Kind, u.names) << u.text;
    EXPECT_EQ(line.Value->Names.Id, u.lookup) << u.text;
  }
  const ValueLine limits = readValueLine(1, "N; MW20; INT; ; -5; -2.5; 1e3; +70000", 99);
  ASSERT_TRUE(limits.Value) << limits.Problem;
  EXPECT_EQ(limits.Value->Limits.MinError, -5.0);
  EXPECT_EQ(limits.Value->Limits.MinWarning, -2.5);
  EXPECT_EQ(limits.Value->Limits.MaxWarning, 1000.0);
  EXPECT_EQ(limits.Value->Limits.MaxError, 70000.0);
  EXPECT_EQ(readValueLine(1, "N; MW20; INT; ; +-5", 99).Problem, "MIN ERROR +-5 is no number");
}

TEST(ReadValueLine, WideTypesCountersTimersAndScale) {
  const struct {
    std::string_view text;
    TypeSpec type;
    uint16_t size;
    UnitKind unit;
  } cases[] = {
      {"Batch end; DB20.DBB0; DT", {S7Type::DateAndTime, 0}, 8, UnitKind::Seconds},
      {"N; %DB20.DBB8; dtl", {S7Type::Dtl, 0}, 12, UnitKind::Seconds},
      {"N; MB40; DATE", {S7Type::Date, 0}, 2, UnitKind::Seconds},
      {"N; DB20.DBB0; S5TIME", {S7Type::S5Time, 0}, 2, UnitKind::Milliseconds},
      {"N; DB20.DBB0; TOD", {S7Type::TimeOfDay, 0}, 4, UnitKind::Milliseconds},
      {"N; DB20.DBB0; STRING[20]", {S7Type::String, 20}, 22, UnitKind::None},
      {"N; DB20.DBB0; WSTRING[254]", {S7Type::WString, 254}, 512, UnitKind::None},
      {"N; DB20.DBB0; ULINT; Count", {S7Type::ULInt, 0}, 8, UnitKind::Count},
      {"N; Z4; COUNTER", {S7Type::Counter, 0}, 2, UnitKind::None},
      {"N; T2; TIMER", {S7Type::Timer, 0}, 2, UnitKind::Milliseconds},
      {"N; PIB0; CHAR", {S7Type::Char, 0}, 1, UnitKind::None},
  };
  for (const auto& c : cases) {
    const ValueLine line = readValueLine(1, c.text, 99);
    ASSERT_TRUE(line.Value) << c.text << ": " << line.Problem;
    ASSERT_TRUE(line.Value->Wide) << c.text;
    EXPECT_EQ(*line.Value->Wide, c.type) << c.text;
    EXPECT_EQ(line.Value->Address.Size, c.size) << c.text;
    EXPECT_EQ(line.Value->Unit.Kind, c.unit) << c.text;
  }
  EXPECT_FALSE(readValueLine(1, "N; MW20; INT", 99).Value->Wide) << "the types up to the double word stay as they are";

  // SCALE maps the raw number; a decimal comma is a point in it and in the limits.
  const ValueLine level = readValueLine(1, "Level; %PIW256; INT; Percent; 5; 10,5; 90; 95; 0:27648=0:100", 99);
  ASSERT_TRUE(level.Value) << level.Problem;
  ASSERT_TRUE(level.Value->Scale);
  EXPECT_EQ(level.Value->Scale->of(0), 0.0);
  EXPECT_EQ(level.Value->Scale->of(13824), 50.0);
  EXPECT_EQ(level.Value->Scale->of(27648), 100.0);
  EXPECT_EQ(level.Value->Limits.MinWarning, 10.5);
  const ValueLine comma = readValueLine(1, "N; MW2; INT; ; ; ; ; ; 4000:20000 = -20,5:60", 99);
  ASSERT_TRUE(comma.Value) << comma.Problem;
  EXPECT_EQ(comma.Value->Scale->of(4000), -20.5);
  EXPECT_EQ(comma.Value->Scale->of(20000), 60.0);
  EXPECT_TRUE(readValueLine(1, "N; MW2; INT; ; 1; 1; 1; 1", 99).Value) << "equal limits rise";
}

TEST(ReadValueLine, WhatIsWrongNamesTheField) {
  const std::string kForms = "the forms: DB1.DBX0.0, DB1.DBB0, DB1.DBW0, DB1.DBD0; M0.0, MB0, MW0, MD0; inputs I or E and outputs Q or A the same; PIW0 or PEW0, PQW0 or PAW0; C0 or Z0, T0; V0.0, VB0, VW0, VD0; each also with %)";
  const std::pair<std::string_view, std::string> cases[] = {
      {"", "NAME is missing"},
      {"; DB10.DBB7; BYTE", "NAME is missing"},
      {"N", "ADDRESS is missing"},
      {"N; DB10.DBQ7; BYTE", "ADDRESS DB10.DBQ7 is no address of a known form (" + kForms},
      {"N; DB10.DBD 4; REAL", "ADDRESS DB10.DBD 4 is no address of a known form (a blank inside it; " + kForms},
      {"N; DB10.DBX0,1; BOOL", "ADDRESS DB10.DBX0,1 is no address of a known form (a comma where a point belongs; " + kForms},
      {"N; M2.8; BOOL", "ADDRESS M2.8 is no address of a known form (bit 8, where a bit is 0 to 7; " + kForms},
      {"N; DB10.DBB7", "TYPE is missing"},
      {"N; DB10.DBB7; FLOAT", "TYPE FLOAT is no known type"},
      {"N; DB10.DBB7; int", "TYPE INT needs a word address (W), not DB10.DBB7 (DB1.DBW0, MW0, IW0 or EW0, QW0 or AW0, PIW0 or PEW0, PQW0 or PAW0, VW0)"},
      {"N; DB10.DBW2; BOOL", "TYPE BOOL needs a bit address, not DB10.DBW2 (DB1.DBX0.0, M0.0, I0.0 or E0.0, Q0.0 or A0.0, V0.0)"},
      {"N; M0.1; REAL", "TYPE REAL needs a double-word address (D), not M0.1 (DB1.DBD0, MD0, ID0 or ED0, QD0 or AD0, PID0 or PED0, PQD0 or PAD0, VD0)"},
      {"N; DB10.DBX0.1; BYTE", "TYPE BYTE needs a byte address (B), not DB10.DBX0.1 (DB1.DBB0, MB0, IB0 or EB0, QB0 or AB0, PIB0 or PEB0, PQB0 or PAB0, VB0)"},
      {"N; MW2; INT; lookup:", "UNIT lookup: names no lookup"},
      {"N; MW2; INT; ; abc", "MIN ERROR abc is no number"},
      {"N; MW2; INT; ; ; ; nan", "MAX WARNING nan is no number"},
      {"N; MW2; INT; ; ; ; ; 1,5,0", "MAX ERROR 1,5,0 is no number"},
      {"N; MW2; INT; a; 1; 2; 3; 4; 0:1=0:1; 5", "the line has 10 fields; it takes at most 9"},
      {"N; \"Tank\".Level; REAL", "ADDRESS \"Tank\".Level is a symbolic name: an optimized block cannot be read by "
                                  "address; give the value an absolute address in a block without optimized access"},
      {"N; DB10.DBW20; DT", "TYPE DT needs a byte address (B), not DB10.DBW20 (DB1.DBB0, MB0, IB0 or EB0, QB0 or AB0, PIB0 or PEB0, PQB0 or PAB0, VB0)"},
      {"N; C3; STRING[8]", "TYPE STRING[8] needs a byte address (B), not C3 (DB1.DBB0, MB0, IB0 or EB0, QB0 or AB0, PIB0 or PEB0, PQB0 or PAB0, VB0)"},
      {"N; DB10.DBB2; COUNTER", "TYPE COUNTER needs a counter (C or Z), not DB10.DBB2"},
      {"N; C3; TIMER", "TYPE TIMER needs a timer (T), not C3"},
      {"N; T3; INT", "TYPE INT needs a word address (W), not T3 (DB1.DBW0, MW0, IW0 or EW0, QW0 or AW0, PIW0 or PEW0, PQW0 or PAW0, VW0)"},
      {"N; DB10.DBB0; STRING[255]", "TYPE STRING[255]: the length of a STRING is 1 to 254 characters"},
      {"N; DB10.DBB65530; LREAL", "TYPE LREAL at DB10.DBB65530 ends past byte 65535"},
      {"N; MW2; INT; ; 10; 5", "MIN WARNING 5 is below MIN ERROR 10: the limits must rise (MIN ERROR, MIN WARNING, "
                               "MAX WARNING, MAX ERROR)"},
      {"N; MW2; INT; ; 10; ; ; 5", "MAX ERROR 5 is below MIN ERROR 10: the limits must rise (MIN ERROR, MIN WARNING, "
                                   "MAX WARNING, MAX ERROR)"},
      {"N; MW2; INT; ; ; ; ; ; 0:27648", "SCALE 0:27648 is not RAWLOW:RAWHIGH=LOW:HIGH with RAWLOW not RAWHIGH"},
      {"N; MW2; INT; ; ; ; ; ; 5:5=0:100", "SCALE 5:5=0:100 is not RAWLOW:RAWHIGH=LOW:HIGH with RAWLOW not RAWHIGH"},
      {"N; MW2; INT; ; ; ; ; ; a:1=0:1", "SCALE a:1=0:1 is not RAWLOW:RAWHIGH=LOW:HIGH with RAWLOW not RAWHIGH"},
      {"N; M0.1; BOOL; ; ; ; ; ; 0:1=0:100", "SCALE is for numbers, not TYPE BOOL"},
      {"N; DB10.DBB0; DT; ; ; ; ; ; 0:1=0:100", "SCALE is for numbers, not TYPE DT"},
  };
  for (const auto& [text, problem] : cases) {
    const ValueLine line = readValueLine(7, text, 99);
    EXPECT_FALSE(line.Value) << text;
    EXPECT_EQ(line.Problem, problem) << text;
  }
  EXPECT_EQ(readValueLine(7, "; DB10.DBB7; INT", 99).Label, "DB10.DBB7") << "a line without a name is named by its address";
  const ValueLine longLine = readValueLine(7, "N; MW2; INT; " + std::string(90, 'u'), 99);
  EXPECT_EQ(longLine.Problem, "the line is longer than 99 characters after its key");
}

}  // namespace
}  // namespace velkast
