// Streams of sample words through the executor: the download each start asks the adapter
// for, the rows of failing streams, the end's update requests, abandoned streams, and the
// arbitrary-memory buffer in front of the real executor.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace {

using namespace dwladapter_test;
using cmds_test::scpiCode;
using cmds_test::show;
using Peer = CDwlAdapterPeer;

constexpr W16 kRowAssertion = 117;
constexpr W16 kRowIllegalValue = 18;
constexpr W16 kRowNotImplemented = 116;
constexpr W16 kRowReceiveFault = 75;
constexpr W16 kMarkerUser = 1;

class WrArbMemTest : public DwlAdapterTest {
 protected:
  void SetUp() override {
    DwlAdapterTest::SetUp();
    activateUserSegment(kSeg);
    errors();
  }
  void TearDown() override {
    SetBufferDevAPI(nullptr);
    DwlAdapterTest::TearDown();
  }
  // Sets the kind of the next transfer; 0 when taken.
  W16 params(W16 type, W16 mode) { return instr->SetDwlDatParams(type, mode); }
  // A whole stream of one waveform through the executor.
  void download(const Words& words) {
    ASSERT_EQ(params(DDT_ARB_WAVE, DAT_SRC_PC), 0);
    instr->StartWrArbMem(words.size(), 0);
    instr->WrArbMemBlock(words.data(), words.size());
    instr->DoEndWrArbMem(true);
  }
  // Codes of 12 bits shifted left by two with noise in bits 0-1 and 14-15, as a remote
  // computer sends them.
  Words remoteCodes(std::size_t n) {
    Words v = random(n);
    for (W16& w : v) w = static_cast<W16>(((w & 0x0FFF) << 2) | (w & 0xC003));
    return v;
  }
  void installEntries() {
    const tBufferDevAPI api = dev_BufferDevAPI();
    SetBufferDevAPI(&api);
  }
};

TEST_F(WrArbMemTest, StartAsksForTheActiveSegmentInTheUserMode) {
  struct Case {
    W16 chan;
    W32 userMode;
    W32 resolution;
    W16 source;
    int userMarker;  // control of the channel's part whose source is USER, -1 none
    W32 mode;
    W16 flags;
  };
  const Case cases[] = {
      {1, DWM_DUPLICATE, 0, DAT_SRC_PC, -1, DWM_DUPLICATE, 0x8000},
      {1, DWM_DUPLICATE, 1, DAT_SRC_PC, -1, DWM_DUPLICATE, 0x9000},
      {1, DWM_COMBINED, 0, DAT_SRC_PC, 1, DWM_COMBINED, 0x8000},  // channel 1 follows control 0
      {1, DWM_SINGLE, 0, DAT_SRC_NATIVE, 0, DWM_SINGLE, 0x4000},
      {2, DWM_COMBINED, 0, DAT_SRC_NATIVE, 1, DWM_COMBINED, 0x4000},
      {2, DWM_ZEROED, 0, DAT_SRC_PC, 0, DWM_ZEROED, 0x8000},
      {3, DWM_ZEROED, 1, DAT_SRC_NATIVE, 0, DWM_ZEROED, 0x5000},
      {4, DWM_DUPLICATE, 0, DAT_SRC_PC, 1, DWM_DUPLICATE, 0xC000},
      {4, DWM_DUPLICATE, 1, DAT_SRC_PC, 0, DWM_DUPLICATE, 0x9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.chan << " mode " << c.userMode << " resolution "
                                    << c.resolution << " source " << c.source << " marker " << c.userMarker);
    ASSERT_LE(img().setActiveChannel(c.chan), 1);
    img().m_userExtWave.setUserDownloadMode(c.userMode);
    img().m_userExtWave.SetWaveResolution(c.resolution);
    const W16 part = c.chan >= 3 ? 1 : 0;
    for (int m = 0; m < 2; ++m) img().m_markers[part][m].setSource(m == c.userMarker ? kMarkerUser : 0);
    ASSERT_EQ(params(DDT_ARB_WAVE, c.source), 0);
    EXPECT_EQ(instr->StartWrArbMem(192, 0x1234), 0);
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_ON);
    EXPECT_EQ(Peer::chanNo(adapter()), c.chan);
    EXPECT_EQ(Peer::dwlMode(adapter()), c.mode);
    EXPECT_EQ(Peer::dwlFlags(adapter()), c.flags);
    EXPECT_EQ(Peer::dwlDatLen(adapter()), 192u);
    EXPECT_EQ(instr->AbortWrArbMem(), 0);
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(WrArbMemTest, DigitalDataFollowsThePodSelection) {
  seedDigitalOption('1');
  img().m_segInf[0].setActiveUserSegment(kSeg);
  for (const auto& [pod, mode] : {std::pair<W16, W32>{2, DWM_DOUBLE}, {0, DWM_DUPLICATE}, {1, DWM_DUPLICATE}}) {
    SCOPED_TRACE(pod);
    img().m_digitalPods.selectPort(pod);
    img().m_userExtWave.SetWaveResolution(1);  // a waveform setting plays no part
    ASSERT_EQ(params(DDT_DIG_OUT_DATA, DAT_SRC_PC), 0);
    EXPECT_EQ(instr->StartWrArbMem(192, 0), 0);
    EXPECT_EQ(Peer::chanNo(adapter()), 5);
    EXPECT_EQ(Peer::dwlMode(adapter()), mode);
    EXPECT_EQ(Peer::dwlFlags(adapter()), 0);
    instr->AbortWrArbMem();
    EXPECT_TRUE(errors().empty());
  }
  // Without the option the start is refused once and nothing reaches the digital bank.
  seedDigitalOption('0');
  rig.fpga.clearLog();
  ASSERT_EQ(params(DDT_DIG_OUT_DATA, DAT_SRC_PC), 0);
  instr->StartWrArbMem(2, 0);
  const Words w = random(2);
  instr->WrArbMemBlock(w.data(), 2);
  instr->DoEndWrArbMem(true);
  // The refusal first; the block and the end then find no download running.
  EXPECT_EQ(errors(), codes({kRowNotImplemented, 119, 119}));
  EXPECT_TRUE(rig.fpga.memoryRanges(2).empty());
}

TEST_F(WrArbMemTest, TransferKindIsCheckedAndDataWithoutAKindIsRefused) {
  ASSERT_EQ(params(DDT_ARB_WAVE, DAT_SRC_NATIVE), 0);
  EXPECT_EQ(params(24, DAT_SRC_PC), kRowIllegalValue);
  EXPECT_EQ(params(DDT_ARB_WAVE, 3), kRowIllegalValue);
  EXPECT_EQ(params(DDT_ARB_WAVE, 0), kRowIllegalValue);
  W16 type = 0, mode = 0;
  instr->GetDwlDatParams(&type, nullptr);
  instr->GetDwlDatParams(nullptr, &mode);
  EXPECT_EQ(type, DDT_ARB_WAVE);
  EXPECT_EQ(mode, DAT_SRC_NATIVE);
  EXPECT_EQ(params(DDT_ALL_SEQ_TBL, DAT_SRC_PC), 0);

  ASSERT_EQ(params(DDT_NONE, DAT_SRC_PC), 0);
  const std::string log = stderrOf([&] { EXPECT_EQ(instr->StartWrArbMem(192, 0), 0); });
  EXPECT_NE(log.find("ERR: CInstrument::StartWrArbMem() (line="), std::string::npos) << log;
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  EXPECT_EQ(Peer::dwlMode(adapter()), DWM_MAX);  // never started
  EXPECT_EQ(errors(), codes({kRowAssertion}));
}

TEST_F(WrArbMemTest, FailingBlocksReportOnce) {
  // A start refused for its kind leaves the adapter off: every block fails the same way.
  ASSERT_EQ(params(DDT_NONE, DAT_SRC_PC), 0);
  instr->StartWrArbMem(40, 0);
  const Words w = random(4);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(instr->WrArbMemBlock(w.data(), 4), 0);
  const std::vector<int> once = errors();
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0], scpiCode(kRowAssertion));

  // Two sessions failing at once still leave one row.
  instr->StartWrArbMem(40, 0);
  errors();
  auto fail = [&] {
    for (int i = 0; i < 200; ++i) instr->WrArbMemBlock(w.data(), 4);
  };
  std::thread other(fail);
  fail();
  other.join();
  EXPECT_EQ(errors(), std::vector<int>{once[1]});
}

TEST_F(WrArbMemTest, EndRequestsTheDeviceUpdateOnlyForACompleteDownload) {
  img().m_markers[0][1].setSource(kMarkerUser);
  struct Case {
    const char* name;
    std::size_t sent;
    std::vector<int> rows;
    const char* requests;
  };
  const Case cases[] = {
      {"complete", 192, {}, "0:1.10,2.40"},
      // A download from a file that ends short: the marker request stays for the next update.
      {"short", 100, {scpiCode(kRowReceiveFault)}, "0:2.40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    instr->resetUpdateFlags();
    ASSERT_EQ(params(DDT_ARB_WAVE, DAT_SRC_PC), 0);
    instr->StartWrArbMem(192, 0);
    const Words w = random(c.sent);
    instr->WrArbMemBlock(w.data(), w.size());
    EXPECT_EQ(instr->DoEndWrArbMem(true), 0);
    EXPECT_EQ(errors(), c.rows);
    EXPECT_EQ(show(flags()), c.requests);
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  }
}

TEST_F(WrArbMemTest, AbandonedDownloadIsClosedSilentlyAndTheNextLands) {
  ASSERT_EQ(params(DDT_ARB_WAVE, DAT_SRC_PC), 0);
  instr->StartWrArbMem(192, 0);
  const Words part = remoteCodes(100);
  instr->WrArbMemBlock(part.data(), part.size());
  instr->resetUpdateFlags();
  EXPECT_EQ(instr->AbortWrArbMem(), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(show(flags()), "0:2.80,2.40");
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(kSeg)->getLength(), 192u);
  std::string why;
  EXPECT_TRUE(burstsClosed(0, &why)) << why;
  // Nothing of the abandoned stream reaches the port afterwards.
  const std::size_t logged = rig.fpga.bursts(0).size();
  instr->WrArbMemBlock(part.data(), part.size());
  EXPECT_EQ(rig.fpga.bursts(0).size(), logged);
  errors();

  const Words whole = remoteCodes(192);
  download(whole);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(units(0, kStart, 13), ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, whole, 192, {}));
  // Aborting with nothing running changes nothing.
  EXPECT_EQ(instr->AbortWrArbMem(), 0);
  EXPECT_TRUE(errors().empty());
}

TEST_F(WrArbMemTest, BufferPiecesOfAnyLengthGiveTheSameMemory) {
  installEntries();
  const Words words = remoteCodes(192);
  const std::string bytes(reinterpret_cast<const char*>(words.data()), 2 * words.size());
  auto viaBuffer = [&](const std::vector<std::size_t>& sizes) {
    CArbitraryMemoryBuffer buffer;
    EXPECT_EQ(params(DDT_ARB_WAVE, DAT_SRC_PC), 0);
    EXPECT_EQ(buffer.PrepareBuffer(bytes.size(), 1), 0);
    std::size_t at = 0;
    for (std::size_t n : sizes) {
      EXPECT_EQ(buffer.WriteBlockToBuffer(reinterpret_cast<const unsigned char*>(bytes.data()) + at, n), 0);
      at += n;
    }
    EXPECT_EQ(buffer.EndOfBuffer(), 0);
    EXPECT_TRUE(errors().empty());
    return units(0, kStart, 13);
  };
  const Words whole = viaBuffer({bytes.size()});
  EXPECT_EQ(whole, ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, words, 192, {}));
  rig.fpga.clearLog();
  EXPECT_EQ(viaBuffer({3, 1, 4, 1, bytes.size() - 9}), whole);
  std::string why;
  EXPECT_TRUE(burstsClosed(0, &why)) << why;

  // An odd block: its last byte is never written, the download ends one word short.
  CArbitraryMemoryBuffer buffer;
  ASSERT_EQ(params(DDT_ARB_WAVE, DAT_SRC_PC), 0);
  ASSERT_EQ(buffer.PrepareBuffer(5, 1), 0);
  EXPECT_EQ(Peer::dwlDatLen(adapter()), 2u);
  EXPECT_EQ(buffer.WriteBlockToBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), 5), 0);
  // An abandoned block drops the held byte and closes the download without a row.
  buffer.AbortBuffer();
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  EXPECT_EQ(buffer.getDataBufferType(), 0);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
