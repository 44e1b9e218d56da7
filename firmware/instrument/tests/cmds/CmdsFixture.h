#pragma once
// An executor on the simulated FPGA with the register bank and the part trains set up,
// the coupling objects put into a state, fakes for the coupling link and the waveform
// units, and helpers
// that read the update requests and the error rows a setting left.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/GccWarnings.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/ExecutorRig.h"
#include "firmware/instrument/tests/RecordingLink.h"
#include "firmware/remotecore/CIEEE4882.h"
#include "platform/clock.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"

namespace cmds_test {

class FakeUnits final : public IFuncModeUnits {
 public:
  std::uint16_t stdWaveShape(std::uint16_t p, std::uint16_t ch) const override { return shape[p & 1][ch & 1]; }
  void setStdWaveChannelFlags(std::uint16_t p, std::uint8_t flags) override {
    calls.push_back("flags(" + std::to_string(p) + "," + std::to_string(flags) + ")");
  }
  void clearUserSegmentsAndSequences(std::uint16_t p) override { calls.push_back("clear(" + std::to_string(p) + ")"); }
  void onChangeActFuncModule(CInstrument&, std::uint16_t op, std::uint16_t om, std::uint16_t np,
                             std::uint16_t nm) override {
    calls.push_back("module(" + std::to_string(op) + "," + std::to_string(om) + "," + std::to_string(np) + "," +
                    std::to_string(nm) + ")");
  }
  std::array<std::array<std::uint16_t, 2>, 2> shape{};
  std::vector<std::string> calls;
};

// Update requests of both parts as the Parts write them: "0:1.08,5.01 1:3.20" is bit
// 0x08 of byte 1 and bit 0x01 of byte 5 of part 0, bit 0x20 of byte 3 of part 1.
using Flags = std::array<std::array<std::uint8_t, 8>, 2>;
inline Flags bits(const std::string& text) {
  Flags f{};
  std::istringstream in(text);
  std::string group;
  while (in >> group) {
    const int part = group.at(0) - '0';
    std::istringstream items(group.substr(2));
    std::string item;
    while (std::getline(items, item, ',')) {
      const auto dot = item.find('.');
      const int byte = std::stoi(item.substr(0, dot));
      f.at(part).at(byte) |= static_cast<std::uint8_t>(std::stoul(item.substr(dot + 1), nullptr, 16));
    }
  }
  return f;
}

inline std::string show(const Flags& f) {
  std::string s;
  for (int p = 0; p < 2; ++p) {
    std::string g;
    for (int b = 0; b < 8; ++b) {
      for (int m = 0x80; m != 0; m >>= 1) {
        if ((f[p][b] & m) == 0) continue;
        char item[16];
        std::snprintf(item, sizeof item, "%s%d.%02X", g.empty() ? "" : ",", b, m);
        g += item;
      }
    }
    ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
    if (!g.empty()) s += (s.empty() ? "" : " ") + std::to_string(p) + ":" + g;
    ARB_GCC_IGNORE_END
  }
  return s;
}

// The SCPI error number of a row.
inline int scpiCode(std::uint16_t row) {
  char text[128];
  PrintErrMsg(row, text, sizeof text);
  return std::atoi(text);
}

struct SettingCase;

class CmdsTest : public ::testing::Test {
 protected:
  void SetUp() override { start("C"); }
  void TearDown() override {
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
  }

  // A fresh executor on a board of the given hardware version ("B" revision 0, "B1"
  // revision 1, "C" revision 2).
  void start(const std::string& hwVersion) {
    ASSERT_NO_FATAL_FAILURE(exec_rig::newExecutor(instr, rig.fpga, hwVersion));
    CImageInstr& img = instr->image();
    img.m_devOpts.Init();
    instr->init(false);  // the power-up state, as start-up makes it
    img.m_xInstCouple.setLink(&link);  // what the coupling link would send the partner
    CIEEE4882& st = *CIEEE4882::GetInstance();
    st.SetESEReg(0);
    st.SetSREReg(0);
    st.GetESRReg();
    instr->resetUpdateFlags();
    rig.fpga.clearLog();
    sent.clear();
  }

  CImageInstr& img() { return instr->image(); }

  std::string send(const std::string& msg) { return exec_rig::send(msg); }

  // The SCPI numbers of every row in the remote error queue, oldest first; empties it.
  std::vector<int> errors() {
    std::vector<int> out;
    for (;;) {
      const std::string e = send(":SYST:ERR?");
      const int code = std::atoi(e.c_str());
      if (code == 0) return out;
      out.push_back(code);
    }
  }
  std::vector<int> codes(std::initializer_list<std::uint16_t> rows) {
    std::vector<int> out;
    for (std::uint16_t r : rows) out.push_back(scpiCode(r));
    return out;
  }

  // The requests the settings raised since the start (or the last resetUpdateFlags()),
  // whether the update has performed them or not.
  Flags flags() const { return Flags{instr->requestsSinceReset(0).bytes, instr->requestsSinceReset(1).bytes}; }

  // Sends a message and calls `look` as the update after it begins, before its first
  // pass performs what the message asked for.
  void sendLookingBeforeUpdate(const std::string& msg, const std::function<void()>& look) {
    bool looked = false;
    instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) {
      if (!std::exchange(looked, true)) look();
    });
    send(msg);
    instr->setUpdatePassWatcher(nullptr);
    EXPECT_TRUE(looked);
  }
  // The standard-waveform managers' rebuild masks of both parts as a message leaves them
  // for the update.
  std::array<std::uint8_t, 2> rebuildMasksOf(const std::string& msg) {
    std::array<std::uint8_t, 2> masks{0xFF, 0xFF};
    sendLookingBeforeUpdate(msg, [&]() {
      for (std::uint16_t p = 0; p < 2; ++p) masks[p] = img().m_stdWave[p].getUpdateFlags();
    });
    return masks;
  }

  // One setting record run directly (a fast id or an origin SCPI text cannot give).
  void run(std::uint16_t id, _ALL_TYPE_ value, std::int32_t origin = kCmdOriginScpi) {
    CEXE_CMD c;
    c.id = id;
    c.arg[0] = value;
    c.origin = origin;
    instr->doCommand(c);
  }
  static _ALL_TYPE_ u16(std::uint16_t v) {
    _ALL_TYPE_ a{};
    a.usVal = v;
    return a;
  }
  static _ALL_TYPE_ dbl(double v) {
    _ALL_TYPE_ a{};
    a.dVal = v;
    return a;
  }

  // The image's coupling objects and sequence stores put into a state, as the coupling
  // commands, the partner instrument and the sequence commands would.
  void setLinkStatus(std::uint16_t status) { coupling_state::putXInstStatus(img(), status); }
  void setPartsCoupled(std::uint16_t state) { coupling_state::putPartsCoupled(img(), state); }
  void setSequenceSources(std::uint16_t control, std::uint16_t jump) {
    for (std::uint16_t p = 0; p < 2; ++p) {
      ASSERT_NE(img().m_seqInf[p].setControlSource(control), 2);
      ASSERT_NE(img().m_segInf[p].setJumpSource(jump), 2);
    }
  }

  // Runs one table row on a fresh executor.
  void check(const SettingCase& c);

  // Whether the part was re-programmed since the FPGA log was last cleared: its run
  // enable (bit 8 of its bank's +0x08) was dropped and is set again at the end.
  bool reprogrammed(std::uint16_t part) const {
    const std::vector<std::uint16_t> run = rig.fpga.writesTo(part == 0 ? 0x1408 : 0x1808);
    const bool dropped = std::any_of(run.begin(), run.end(), [](std::uint16_t v) { return (v & 0x0100) == 0; });
    return dropped && (run.back() & 0x0100) != 0;
  }

  // One setting and the fast record it sends to the partner instrument (0: nothing sent).
  struct ForwardCase {
    const char* setting;
    int fastId;
  };
  void expectForwarded(const ForwardCase& c) {
    SCOPED_TRACE(c.setting);
    sent.clear();
    send(c.setting);
    if (c.fastId == 0) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].id(), c.fastId);
    }
  }

  // The double that record `i` sent to the partner carries as its first value.
  double sentDouble(std::size_t i) const {
    double d = 0;
    std::memcpy(&d, sent.at(i).value(0), sizeof d);
    return d;
  }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  coupling_state::RecordingLink link;
  std::vector<fastCmd_t>& sent = link.records;
  std::unique_ptr<CInstrument> instr;
};

// One row of a Part's table: the active user channel, a setting, the error rows it
// queues, the update requests it leaves, and a query with its answer afterwards.
struct SettingCase {
  std::uint16_t channel;
  const char* setting;
  std::vector<std::uint16_t> rows;
  const char* requests;
  const char* query;
  const char* answer;
};

inline std::ostream& operator<<(std::ostream& os, const SettingCase& c) { return os << c.setting; }

inline void CmdsTest::check(const SettingCase& c) {
  SCOPED_TRACE(std::string("channel ") + std::to_string(c.channel) + ": " + c.setting);
  start("C");
  ASSERT_NE(img().setActiveChannel(c.channel), 2);
  EXPECT_EQ(send(c.setting), "");
  EXPECT_EQ(show(flags()), show(bits(c.requests)));
  std::vector<int> want;
  for (std::uint16_t r : c.rows) want.push_back(scpiCode(r));
  EXPECT_EQ(errors(), want);
  if (c.query != nullptr) {
    EXPECT_EQ(send(c.query), c.answer);
  }
}

}  // namespace cmds_test
