#pragma once
// A register window opened on a simulated FPGA for one test.
#include <gtest/gtest.h>

#include "firmware/hardware/CCntrlReg.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"

class HwWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    rig.fpga.clearLog();
  }
  void TearDown() override { CCntrlReg::closeMsgBasePort(); }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
};
