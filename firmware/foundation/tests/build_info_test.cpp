#include "firmware/foundation/build_info.h"

#include <gtest/gtest.h>

#include <regex>

TEST(BuildInfoTest, DateTimeHasTheInstrumentsForm) {
  EXPECT_TRUE(std::regex_match(GetFwBuildDateTimeStr(),
                               std::regex(R"([A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})")))
      << GetFwBuildDateTimeStr();
}
