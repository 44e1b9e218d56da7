/*
 * Checks that the firmware build date and time text has the form "Mmm d yyyy hh:mm:ss".
 */
#include "firmware/foundation/build_info.h"

#include <gtest/gtest.h>

#include "firmware/foundation/TextPattern.h"

TEST(BuildInfoTest, DateTimeHasTheInstrumentsForm) {
  EXPECT_TRUE(TextPattern(R"([A-Z][a-z]{2} [1-9][0-9]? [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})")
                  .matches(GetFwBuildDateTimeStr()))
      << GetFwBuildDateTimeStr();
}
