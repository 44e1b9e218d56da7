// Waveform blocks through the manager, the arbitrary-memory buffer and the real executor
// into the simulated memory: every way a block can end leaves the download ended or
// abandoned exactly once, reports as the manager reports it, and lets the next block land.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/withexec/SocketExecRig.h"
#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace {

using dwladapter_test::ExpectedWaveUnits;
using dwladapter_test::Words;
using remote_test::Client;
using remote_test::FakeIntf;

constexpr std::uint32_t kFirstUnit = 2061;  // lead-in unit of user segment 1 (the active one)
constexpr std::uint32_t kUnits = 13;        // its 192 points

// The arbitrary-memory buffer with a count of how each prepared block was finished.
class CountingBuffer : public CBuffer {
 public:
  explicit CountingBuffer(CBuffer& inner) : m_inner(inner) {}
  int PrepareBuffer(unsigned long length, bufmode_t mode) override {
    ++prepares;
    const int r = m_inner.PrepareBuffer(length, mode);
    return failPrepare ? -1 : r;
  }
  int WriteBlockToBuffer(const unsigned char* data, unsigned long length) override {
    return m_inner.WriteBlockToBuffer(data, length);
  }
  int EndOfBuffer() override {
    ++ends;
    return m_inner.EndOfBuffer();
  }
  void AbortBuffer() override {
    ++aborts;
    m_inner.AbortBuffer();
  }
  void setDataBufferType(int type) override { m_inner.setDataBufferType(type); }
  int GetType() const override { return m_inner.GetType(); }

  int prepares = 0;
  int ends = 0;
  int aborts = 0;
  bool failPrepare = false;

 private:
  CBuffer& m_inner;
};

// Codes of 12 bits shifted left by two with noise in bits 0-1 and 14-15.
Words RemoteCodes(unsigned seed) {
  Words w(192);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const unsigned v = (seed * 2654435761u) ^ static_cast<unsigned>(i * 40503u);
    w[i] = static_cast<std::uint16_t>((((v >> 3) & 0x0FFF) << 2) | (v & 0xC003));
  }
  return w;
}
std::string Bytes(const Words& w) { return std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size()); }

class WaveBlockExecTest : public remote_test::ExecRig {
 protected:
  void SetUp() override {
    ExecRig::SetUp();
    m_buffers[0] = &m_counting;
  }
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    char answer[256];
    for (;;) {
      SendToParser(":SYST:ERR?", answer, sizeof answer);
      if (std::strncmp(answer, "0,", 2) == 0) return out;
      out.emplace_back(answer);
    }
  }
  Words memory() { return m_rig.fpga.memoryUnits(0, kFirstUnit, kUnits); }
  static Words expected(const Words& codes) { return ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, codes, 192, {}); }
  bool burstsClosed() {
    for (const auto& b : m_rig.fpga.bursts(0)) {
      if (b.overrun != 6) return false;
    }
    return true;
  }
  // One whole block through a device interface.
  void land(const Words& codes) {
    FakeIntf intf(m_manager.get(), IFC_TYPE_GPIB);
    intf.messages = {":TRAC:DATA #3384"};
    intf.blockData = Bytes(codes);
    EXPECT_EQ(m_manager->processFifoCmd(&intf), 0);
  }

  CountingBuffer m_counting{m_memBuffer};
};

TEST_F(WaveBlockExecTest, EveryWayOutEndsTheDownloadOnceAndTheNextBlockLands) {
  struct Case {
    const char* name;
    std::uint16_t type;
    std::size_t delivered;
    bool stall;        // the block stops arriving: it times out
    bool closes;       // the session goes while the block is open
    bool failPrepare;
    long status;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> remoteErr = {"-234, remote-interface err"};
  const Case cases[] = {
      {"complete", IFC_TYPE_GPIB, 384, false, false, false, 0, {}},
      {"short", IFC_TYPE_GPIB, 200, false, false, false, IF_ERROR_INV_LENGTH, remoteErr},
      {"timed out", IFC_TYPE_GPIB, 201, true, false, false, IF_FAILED, remoteErr},
      {"closed mid-block", IFC_TYPE_TCPIP, 99, true, true, false, 0, {}},
      {"prepare failed", IFC_TYPE_GPIB, 384, false, false, true, -1, {}},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors();
    m_rig.fpga.clearLog();
    m_counting.prepares = m_counting.ends = m_counting.aborts = 0;
    m_counting.failPrepare = c.failPrepare;
    const Words codes = RemoteCodes(seed++);
    FakeIntf intf(m_manager.get(), c.type, c.type == IFC_TYPE_TCPIP ? "TCPIP" : "GPIB");
    intf.messages = {":TRAC:DATA #3384"};
    intf.blockData = Bytes(codes);
    intf.deliverBytes = c.delivered;
    intf.stayInBlock = c.stall;
    intf.onGetState = [&] {
      if (c.closes) intf.closed = true;
      if (c.stall) m_clock.advanceMs(1000);
    };
    EXPECT_EQ(m_manager->processFifoCmd(&intf), c.status);
    EXPECT_EQ(m_counting.prepares, 1);
    EXPECT_EQ(m_counting.ends + m_counting.aborts, 1);
    EXPECT_EQ(m_counting.ends, c.delivered == 384 && !c.failPrepare ? 1 : 0);
    EXPECT_EQ(gb_pCInstrument->image().m_dwlAdapter.GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
    EXPECT_TRUE(burstsClosed());
    EXPECT_EQ(errors(), c.rows);
    if (c.delivered == 384 && !c.failPrepare) {
      EXPECT_EQ(memory(), expected(codes));
    }
    // A piece arriving late finds no block and writes nothing.
    const std::size_t bursts = m_rig.fpga.bursts(0).size();
    EXPECT_EQ(m_manager->writeBlockToBuffer(reinterpret_cast<const unsigned char*>("late"), 4), IF_ERR_NO_IO_BUF);
    EXPECT_EQ(m_rig.fpga.bursts(0).size(), bursts);

    // The next whole block lands intact.
    m_counting.failPrepare = false;
    const Words next = RemoteCodes(seed++);
    land(next);
    EXPECT_EQ(memory(), expected(next));
    EXPECT_TRUE(errors().empty());
  }
}

using SocketWaveBlockTest = remote_test::SocketExecRig;

TEST_F(SocketWaveBlockTest, ClientThatLeavesRightAfterItsBlockStillLandsIt) {
  const Words codes = RemoteCodes(7);
  {
    Client c(port());
    c.send("*CLS\n:TRAC:DATA #3384" + Bytes(codes));
    c.close();
  }
  // Sessions are served side by side: on a busy machine the first one's block can land
  // after the next client's first query, so the memory is looked at until it holds it.
  const Words want = ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, codes, 192, {});
  Client next(port());
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    ASSERT_EQ(next.query("*OPC?"), "1");
    stopLoop();  // the memory is read while nothing runs
    const bool landed = m_rig.fpga.memoryUnits(0, kFirstUnit, kUnits) == want;
    startLoop();
    if (landed || std::chrono::steady_clock::now() > limit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(next.query(":SYST:ERR?"), "0, No error");
  stopLoop();
  EXPECT_EQ(m_rig.fpga.memoryUnits(0, kFirstUnit, kUnits), want);
}

TEST_F(SocketWaveBlockTest, ClientThatLeavesMidBlockLeavesNothingForTheNext) {
  const Words codes = RemoteCodes(8);
  {
    Client c(port());
    c.send("*CLS\n:TRAC:DATA #3384" + Bytes(codes).substr(0, 150));
    c.close();
  }
  Client next(port());
  EXPECT_EQ(next.query("*OPC?"), "1");
  EXPECT_EQ(next.query(":SYST:ERR?"), "0, No error");
  next.send(":TRAC:DATA #3384" + Bytes(codes) + "\n");
  EXPECT_EQ(next.query("*OPC?"), "1");
  EXPECT_EQ(next.query(":SYST:ERR?"), "0, No error");
  stopLoop();
  EXPECT_EQ(m_rig.fpga.memoryUnits(0, kFirstUnit, kUnits),
            ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, codes, 192, {}));
  for (const auto& b : m_rig.fpga.bursts(0)) EXPECT_EQ(b.overrun, 6u);
}

}  // namespace
