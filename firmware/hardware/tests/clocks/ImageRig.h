#pragma once
// An instrument image on a simulated FPGA with the chip-select shadow and the part
// trains set up, the calibration defaults of a blank EEPROM in use, and the serial
// trains read back by strobe.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/hardware/CCalibDefaults.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CImageInstr.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"

class ImageRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    image.m_serialCsReg.initCntrlRegParam(0x20, 0);
    image.m_parallel.init();
    image.m_trainPartA.init(&image.m_serialCsReg, 2);
    image.m_trainPartB.init(&image.m_serialCsReg, 2);
    image.connectCalibData(&defaults);
    rig.fpga.clearLog();
  }
  void TearDown() override { CCntrlReg::closeMsgBasePort(); }

  std::vector<platform::fpga::SerialTrain> trainsTo(std::uint16_t strobe) const {
    std::vector<platform::fpga::SerialTrain> out;
    for (const auto& t : rig.fpga.trains()) {
      if (t.strobe == strobe) out.push_back(t);
    }
    return out;
  }
  std::vector<std::uint16_t> strobes() const {
    std::vector<std::uint16_t> out;
    for (const auto& t : rig.fpga.trains()) out.push_back(t.strobe);
    return out;
  }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  CCalibDefaults defaults;
  CImageInstr image;
};
