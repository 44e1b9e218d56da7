#pragma once
// An executor started on the simulated FPGA (an EEPROM of the given board revision whose
// calibration block holds the defaults) with a clock that notes every wait, and the
// event lines of what the firmware did since a mark, compared with golden files of the
// source tree. ARB_UPDATE_GOLDEN=1 in the environment writes the files instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/tests/ExecutorRig.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"
#include "platform/fpga/trace_events.h"

namespace image_trace {

// The EEPROM word holding byte address a keeps it in its low (even a) or high byte.
inline void putEepromByte(platform::fpga::EepromWords& w, std::uint16_t a, std::uint8_t b) {
  std::uint16_t& word = w[a & 0xFEu];
  word = (a & 1u) != 0 ? static_cast<std::uint16_t>((word & 0x00FF) | (b << 8))
                       : static_cast<std::uint16_t>((word & 0xFF00) | b);
}
// Block byte i of the calibration block lies at EEPROM byte 10 + i.
inline void putCalibByte(platform::fpga::EepromWords& w, std::uint16_t i, std::uint8_t b) {
  putEepromByte(w, static_cast<std::uint16_t>(10 + i), b);
}
inline void putCalib16(platform::fpga::EepromWords& w, std::uint16_t i, std::int16_t v) {
  putCalibByte(w, i, static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF));
  putCalibByte(w, static_cast<std::uint16_t>(i + 1), static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

// The golden files lie in the source tree (the test program is told where).
inline std::string goldenPath(const std::string& name) {
  return std::string(ARB_IMAGE_GOLDEN_DIR) + "/" + name + ".txt";
}

// Compares event lines with a golden file and shows the first difference.
inline void expectGolden(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = goldenPath(name);
  if (const char* update = std::getenv("ARB_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    std::ofstream out(path);
    for (const auto& l : lines) out << l << '\n';
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no golden file " << path;
  std::vector<std::string> want;
  for (std::string l; std::getline(in, l);) want.push_back(l);
  const std::size_t n = std::min(want.size(), lines.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (want[i] != lines[i]) {
      ADD_FAILURE() << name << ": line " << i + 1 << " is \"" << lines[i] << "\", the golden file has \"" << want[i]
                    << "\"";
      return;
    }
  }
  EXPECT_EQ(lines.size(), want.size()) << name << ": the lines differ in number after line " << n;
}

class ImageTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { start("C"); }
  void TearDown() override {
    gb_pCInstrument = nullptr;
    instr.reset();
    CCntrlReg::closeMsgBasePort();
  }

  // A fresh executor on an EEPROM of the given hardware version, started as at power-up;
  // the start writes the default calibration block, so later initialisations only read it.
  void start(const std::string& hwVersion) {
    ASSERT_NO_FATAL_FAILURE(exec_rig::newExecutor(instr, rig.fpga, hwVersion));
    instr->init(true);
    mark();
  }

  CImageInstr& image() { return instr->image(); }

  std::string send(const std::string& msg) { return exec_rig::send(msg); }

  // From here on the events count.
  void mark() {
    from = rig.fpga.accessCount();
    recorder.clear();
  }
  std::vector<platform::fpga::Access> accessesSinceMark() const {
    std::vector<platform::fpga::Access> out;
    for (const auto& a : rig.fpga.log()) {
      if (a.seq > from) out.push_back(a);
    }
    return out;
  }
  std::vector<std::string> events() const { return platform::fpga::formatEvents(accessesSinceMark(), recorder.waits()); }
  // The trains sent to a strobe since the mark, in order.
  std::vector<platform::fpga::SerialTrain> trainsTo(std::uint16_t strobe) const {
    std::vector<platform::fpga::SerialTrain> out;
    for (const auto& t : rig.fpga.trains()) {
      if (t.seq > from && t.strobe == strobe) out.push_back(t);
    }
    return out;
  }
  void editEeprom(const std::function<void(platform::fpga::EepromWords&)>& edit) {
    auto w = rig.fpga.eepromWords();
    edit(w);
    rig.fpga.setEepromWords(w);
  }

  platform::fpga::SimulatedFpgaConfig observed() {
    platform::fpga::SimulatedFpgaConfig config;
    config.observer = [this](const platform::fpga::Access& a) {
      if (onAccess) onAccess(a);
    };
    return config;
  }

  // Called with every access of the FPGA (after it took effect); a test may throw from it.
  std::function<void(const platform::fpga::Access&)> onAccess;
  platform::fpga::SimRig rig{observed()};
  platform::fpga::WaitRecorder recorder{rig.fpga};
  platform::ScopedClock clockScope{recorder};
  std::unique_ptr<CInstrument> instr;
  std::uint64_t from = 0;
};

}  // namespace image_trace
