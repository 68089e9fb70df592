#include "run/start.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace velkast {
namespace {

TEST(TextfilePath, TheProfilesNameInTheFolderWhateverItHolds) {
  const std::string sep(1, platform::pathSeparator());
  const struct {
    std::string profile, file;
  } cases[] = {
      {"Press3.prf", "velkast_Press3.prom"},
      {"Press.3.prf", "velkast_Press.3.prom"},
      {"Press3", "velkast_Press3.prom"},
      {"/etc/velkast/Press3.prf", "velkast_Press3.prom"},
      {"..\\..\\Press3.prf", "velkast_Press3.prom"},
      {"../../x/..", "velkast_..prom"},
      {"Halle S\xC3\xBC" "d $(x).prf", "velkast_Halle_S__d___x_.prom"},
      {"", "velkast_.prom"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textfilePath("dir", c.profile), "dir" + sep + c.file) << c.profile;
  }
  EXPECT_EQ(textfilePath("dir" + sep, "P.prf"), "dir" + sep + "velkast_P.prom") << "no separator doubled";
}

}  // namespace
}  // namespace velkast
