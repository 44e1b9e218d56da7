#pragma once
// A programmer with the two flashes of an instrument, on a simulated FPGA behind an open
// register window, a virtual clock and a fresh instrument root that holds the public
// half of a throwaway update key.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/storage/CFpgaProgrammer.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"

class FpgaProgrammerTest : public update_test::KeyedRootTest {
 protected:
  void SetUp() override {
    KeyedRootTest::SetUp();
    std::filesystem::create_directories(root / "tmp");
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    programmer = CFpgaProgrammer::init();
    for (std::size_t i = 0; i < regs.size(); ++i) {
      regs[i] = std::make_unique<ISpiRegisters>(CFpgaProgrammer::kImages[i].bankId);
      ASSERT_EQ(programmer->AddSpiFlash(std::make_unique<CSpiFlash>(regs[i].get())), 0);
    }
    rig.fpga.clearLog();
  }
  void TearDown() override {
    CFpgaProgrammer::close();
    CCntrlReg::closeMsgBasePort();
    KeyedRootTest::TearDown();
  }

  // A signed FPGA package of the entries, written under the root's "/tmp/".
  std::string stagePackage(const std::vector<update_test::TarEntry>& entries, const std::string& name = "u.fpga") {
    const std::string path = (root / "tmp" / name).string();
    update_test::writeFile(path, update_test::makePackage(key, 2, update_test::makeTar(entries)), 0600);
    return path;
  }
  // What is left in the root's "/tmp/" besides the staged packages.
  std::vector<std::string> unpackLeftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root / "tmp")) {
      if (e.path().extension() != ".fpga") out.push_back(e.path().filename().string());
    }
    return out;
  }
  // The flash content the image leaves: its bytes, then erased bytes.
  static std::vector<std::uint8_t> flashHolding(const std::string& image) {
    std::vector<std::uint8_t> out(platform::fpga::SpiConfigFlash::kSize, 0xFF);
    std::copy(image.begin(), image.end(), out.begin());
    return out;
  }
  static std::string randomBytes(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x & 0xFF);
    }
    return out;
  }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  CFpgaProgrammer* programmer = nullptr;
  std::array<std::unique_ptr<ISpiRegisters>, 2> regs;
};
