#pragma once
// The image of an executor on the simulated FPGA (EEPROM of revision C) put into its
// power-up state once more and with the standard wave of both parts built, so that a
// re-programming starts from one known state; the register writes, trains and waits of
// what follows are read back as event lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/ImageTrace.h"

namespace device_test {

class DeviceTest : public image_trace::ImageTraceTest {
 protected:
  void SetUp() override {
    ImageTraceTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(powerUp(false));
  }
  void TearDown() override {
    SetDevOpts(0);
    ImageTraceTest::TearDown();
  }

  // The digital-data option as the EEPROM says (byte 5), the image initialised and the
  // standard waves built; the mark is set after them.
  void powerUp(bool digital) {
    editEeprom([&](platform::fpga::EepromWords& w) { image_trace::putEepromByte(w, 5, digital ? '1' : '0'); });
    image().m_devOpts.Init();
    ASSERT_EQ(image().m_devOpts.GetDigDatOpt(), digital ? 1 : 0);
    image().init(0);
    for (std::uint16_t p = 0; p < 2; ++p) image().m_stdWave[p].createStdWaveForm(p, &image());
    mark();
  }

  Csettings& s() { return image().m_settings; }
  CparalleleInfProg& par() { return image().m_parallel; }

  std::vector<std::uint16_t> writes(std::uint16_t address) const {
    std::vector<std::uint16_t> out;
    for (const auto& a : accessesSinceMark()) {
      if (a.address == address && a.kind == platform::fpga::Access::Kind::Write) out.push_back(a.value);
    }
    return out;
  }
  // Writes to a register with the given bits set.
  int writesWith(std::uint16_t address, std::uint16_t mask) const {
    int n = 0;
    for (std::uint16_t v : writes(address)) n += (v & mask) == mask ? 1 : 0;
    return n;
  }
  // Pulses of a bit: a write with it set followed by one with it clear.
  int pulses(std::uint16_t address, std::uint16_t mask) const {
    const auto w = writes(address);
    int n = 0;
    for (std::size_t i = 1; i < w.size(); ++i) n += (w[i - 1] & mask) != 0 && (w[i] & mask) == 0 ? 1 : 0;
    return n;
  }
  // Writes of +0x00 with bit 5 (the software trigger) set while the bank's run enable
  // (+0x08 bit 8) was last written set: the first stage's pulses and start triggers.
  int runningPulses(std::uint16_t bank) const {
    const std::uint16_t base = bank == 0 ? 0x1400 : bank == 1 ? 0x1800 : 0x0100;
    bool run = false;
    int n = 0;
    for (const auto& a : accessesSinceMark()) {
      if (a.kind != platform::fpga::Access::Kind::Write) continue;
      if (a.address == base + 0x08) run = (a.value & 0x0100) != 0;
      if (a.address == base && run && (a.value & 0x0020) != 0) ++n;
    }
    return n;
  }
  // Every write to the registers of bank 0 (0x1400..), 1 (0x1800..) or 2 (0x0100..).
  int bankWrites(std::uint16_t bank) const {
    const std::uint16_t base = bank == 0 ? 0x1400 : bank == 1 ? 0x1800 : 0x0100;
    int n = 0;
    for (const auto& a : accessesSinceMark()) {
      n += a.kind == platform::fpga::Access::Kind::Write && a.address >= base && a.address < base + 0x90 ? 1 : 0;
    }
    return n;
  }
  // The table-port records of a bank since the mark, without their raw words.
  std::vector<std::string> records(std::uint16_t bank) const {
    const std::string head = "table bank" + std::to_string(bank) + " ";
    std::vector<std::string> out;
    for (const std::string& l : events()) {
      if (l.rfind(head, 0) == 0) out.push_back(l.substr(head.size(), l.find(" [") - head.size()));
    }
    return out;
  }
  // The codes of a part as a derivation left them, not yet written: the sequence takes
  // them as they are.
  void keepCodes(const std::function<void(Csettings&)>& edit) {
    s().updateSettingsVariables(0, 0, &image());
    s().updateSettingsVariables(1, 0, &image());
    edit(s());
    s().m_varsUpdated = true;
    s().m_segUpdated = true;
    mark();
  }
  // The waits since the mark, in milliseconds.
  std::vector<std::uint32_t> waitsMs() const {
    std::vector<std::uint32_t> out;
    for (const std::string& l : events()) {
      unsigned ms = 0;
      if (std::sscanf(l.c_str(), "wait %u ms", &ms) == 1) out.push_back(ms);
    }
    return out;
  }
};

}  // namespace device_test
