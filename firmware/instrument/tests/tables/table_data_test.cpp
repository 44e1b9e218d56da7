// Whole tables through the executor: written to their owners with the requests of each
// kind, refused tables and types, read back in the caller's buffer, and the end of a
// table block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/waveunits/DigPodTableRecord.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/instrument_paths.h"

namespace cmds_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes le32(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return out;
}

Bytes records(std::initializer_list<DWL_SEQ_TBL_INF> rs) {
  Bytes out;
  for (const auto& r : rs) out.insert(out.end(), r.bytes, r.bytes + DWL_SEQ_TBL_INF::kSize);
  return out;
}

class TableDataTest : public CmdsTest {
 protected:
  void SetUp() override {
    CmdsTest::SetUp();
    // The updates that run: part 0's passes.
    instr->setUpdatePassWatcher([this](std::uint16_t part, SUPDATE_FLAG&) { updates += part == 0 ? 1 : 0; });
  }
  // A table write without the update, so the requests stay readable.
  void write(std::uint16_t type, const Bytes& data, std::uint16_t channel = 0xFFFF) {
    instr->WriteTableData(type, channel, DAT_SRC_PC, data.data(), static_cast<std::uint32_t>(data.size()), true);
  }
  std::uint32_t segLength(int part, std::uint16_t seg) {
    const CRAMSegEntry* e = img().m_segInf[part].GetRamSegEntry(seg);
    return e->isDefined() ? e->getLength() : 0;
  }
  int updates = 0;
};

TEST_F(TableDataTest, SegmentTablesAndTheirRequests) {
  // Any alignment of the lengths.
  Bytes block = le32({192, 0, 384});
  block.insert(block.begin(), 0xEE);
  instr->WriteTableData(DDT_SEG_TBL, 0xFFFF, DAT_SRC_PC, block.data() + 1, 12, true);
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(segLength(0, 3), 192u);
  EXPECT_EQ(segLength(0, 4), 0u);
  EXPECT_EQ(segLength(0, 5), 384u);
  EXPECT_EQ(show(flags()), show(bits("0:2.40,2.80,3.01,3.02,4.04")));
  EXPECT_EQ(img().m_segInf[0].getMustWriteExtMem(), 1);

  // Refused at its fifth length: the old table stays, nothing is requested.
  instr->resetUpdateFlags();
  write(DDT_SEG_TBL, le32({192, 192, 192, 192, 100}));
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(segLength(0, 3), 192u);
  EXPECT_EQ(segLength(0, 5), 384u);
  EXPECT_EQ(show(flags()), "");

  // 65536 lengths or more: 117.
  write(DDT_SEG_TBL, Bytes(4 * 65536, 0));
  EXPECT_EQ(errors(), codes({117}));

  // Channel 3 addresses part 1; with the jump source external the jump table follows.
  ASSERT_EQ(img().m_segInf[1].setJumpSource(1), 1);
  instr->resetUpdateFlags();
  write(DDT_SEG_TBL, le32({192}), 3);
  EXPECT_EQ(segLength(1, 3), 192u);
  EXPECT_EQ(show(flags()), show(bits("1:2.40,2.80,3.01,3.02,3.40,4.04")));
}

TEST_F(TableDataTest, ChannelsTypesAndTheUpdate) {
  struct Case {
    std::uint16_t type, channel;
    std::uint16_t row;
    bool updated;
  };
  const Case cases[] = {
      {DDT_SEG_TBL, 0, 18, false},      {DDT_SEG_TBL, 5, 18, false},      {DDT_NONE, 1, 116, true},
      {DDT_DIG_OUT_DATA, 1, 116, true}, {DDT_ARB_WAVE, 1, 116, true},     {DDT_UPDATE_FIRMWARE, 1, 116, true},
      {DDT_UPDATE_FPGA, 1, 116, true},  {24, 1, 18, true},
  };
  const Bytes data = le32({192});
  for (const Case& c : cases) {
    updates = 0;
    testing::internal::CaptureStderr();
    instr->WriteTableData(c.type, c.channel, DAT_SRC_PC, data.data(), 4, false);
    testing::internal::GetCapturedStderr();
    const bool updated = updates > 0;  // before the error queries, which run their own
    EXPECT_EQ(errors(), codes({c.row})) << "type " << c.type << " channel " << c.channel;
    EXPECT_EQ(updated, c.updated) << "type " << c.type << " channel " << c.channel;
  }
}

// Frequency-hop rows as a PC sends them: (frequency, dwell time) in little-endian doubles.
Bytes hopRows(std::initializer_list<double> values) {
  Bytes out(8 * values.size());
  std::size_t i = 0;
  for (double v : values) std::memcpy(out.data() + 8 * i++, &v, 8);
  return out;
}

TEST_F(TableDataTest, ModulationTablesGoToThePartsUnit) {
  const Bytes first = hopRows({1e6, 100e-6, 2e6, 100e-6, 4e6, 100e-6});
  // A new table requests the modulation wave of the channel's part; the same again nothing.
  write(DDT_FHOP_VAR_TBL, first, 3);
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(show(flags()), show(bits("1:1.04")));
  instr->resetUpdateFlags();
  write(DDT_FHOP_VAR_TBL, first, 3);
  EXPECT_EQ(show(flags()), "");
  // A refused table queues the unit's row and keeps the old table.
  write(DDT_FHOP_VAR_TBL, hopRows({1e6, 100e-6, 9999, 100e-6, 4e6, 100e-6}), 3);
  EXPECT_EQ(errors(), codes({77}));
  EXPECT_EQ(show(flags()), "");
  // Read back in a PC's format: the block byte for byte; in the instrument's own format
  // each double as the generator holds it.
  Bytes back(first.size() + 8, 0xAA);
  std::uint32_t count = 0, itemSize = 0;
  EXPECT_EQ(instr->ReadTableData(DDT_FHOP_VAR_TBL, 3, DAT_SRC_PC, back.data(), static_cast<std::uint32_t>(back.size()),
                                 &count, &itemSize),
            0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(itemSize, 16u);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 48), first);
  EXPECT_EQ(Bytes(back.begin() + 48, back.end()), Bytes(8, 0xAA));
  Bytes native(48);
  EXPECT_EQ(instr->ReadTableData(DDT_FHOP_VAR_TBL, 4, DAT_SRC_NATIVE, native.data(), 48, &count, &itemSize), 0);
  Bytes held(48);
  for (std::size_t i = 0; i < 6; ++i) {
    const double v = xchg_win_arm(first.data() + 8 * i);
    std::memcpy(held.data() + 8 * i, &v, 8);
  }
  EXPECT_EQ(native, held);
  // A buffer of 20 bytes: the full row count, one row converted, the rest zero.
  Bytes small(20, 0xAA);
  EXPECT_EQ(instr->ReadTableData(DDT_FHOP_VAR_TBL, 3, DAT_SRC_PC, small.data(), 20, &count, &itemSize), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Bytes(small.begin(), small.begin() + 16), Bytes(first.begin(), first.begin() + 16));
  EXPECT_EQ(Bytes(small.begin() + 16, small.end()), Bytes(4, 0));
  // Part 0 kept its own (default) table.
  EXPECT_EQ(instr->ReadTableData(DDT_FHOP_VAR_TBL, 1, DAT_SRC_PC, back.data(), 48, &count, &itemSize), 0);
  EXPECT_NE(Bytes(back.begin(), back.begin() + 48), first);
  EXPECT_EQ(errors(), std::vector<int>{});
}

TEST_F(TableDataTest, SequenceTableWrittenAndReadBack) {
  write(DDT_SEG_TBL, le32({192, 0, 384}));
  instr->resetUpdateFlags();
  const Bytes seq = records({DWL_SEQ_TBL_INF::make(100, 1, 0), DWL_SEQ_TBL_INF::make(2, 3, 1),
                             DWL_SEQ_TBL_INF::make(1, 1, 0)});
  write(DDT_SEQ_TBL, seq);
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(show(flags()), show(bits("0:3.01,3.02")));

  // Read back through the device API in the remote format.
  S_TblRdArgs rd;
  rd.type = DDT_SEQ_TBL;
  rd.source = DAT_SRC_PC;
  Bytes buf(64, 0xAA);
  rd.buffer = buf.data();
  rd.bufferSize = static_cast<std::uint32_t>(buf.size());
  EXPECT_EQ(dev_ReadTable(&rd), 0);
  EXPECT_EQ(rd.count, 3u);
  EXPECT_EQ(rd.itemSize, 8u);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 24), seq);

  // A buffer of 20 bytes: two records and four zero bytes.
  Bytes small(20, 0xAA);
  std::uint32_t count = 0, itemSize = 0;
  EXPECT_EQ(instr->ReadTableData(DDT_SEQ_TBL, 1, DAT_SRC_PC, small.data(), 20, &count, &itemSize), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Bytes(small.begin(), small.begin() + 16), Bytes(seq.begin(), seq.begin() + 16));
  EXPECT_EQ(Bytes(small.begin() + 16, small.end()), Bytes(4, 0));

  // A refused table leaves the old one.
  write(DDT_SEQ_TBL, records({DWL_SEQ_TBL_INF::make(1, 1, 0), DWL_SEQ_TBL_INF::make(1, 1, 0)}));
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(instr->ReadTableData(DDT_SEQ_TBL, 1, DAT_SRC_PC, buf.data(), 64, &count, &itemSize), 0);
  EXPECT_EQ(count, 3u);
}

TEST_F(TableDataTest, DigitalDataAndPodTablesNeedTheOption) {
  std::vector<std::uint32_t> words(70, 7);
  std::uint32_t count = 5, itemSize = 5;
  EXPECT_EQ(instr->ReadTableData(DDT_DIG_OUT_DATA, 1, DAT_SRC_PC, words.data(), 4 * 70, &count, &itemSize), 121);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(itemSize, 1u);
  EXPECT_EQ(instr->ReadTableData(DDT_CH_PARAM_TBL, 1, DAT_SRC_PC, words.data(), 4 * 70, &count, &itemSize), 121);
  EXPECT_EQ(errors(), codes({121, 121}));
  EXPECT_EQ(instr->ReadTableData(DDT_NONE, 1, DAT_SRC_PC, words.data(), 4, &count, &itemSize), 116);
  EXPECT_EQ(instr->ReadTableData(30, 1, DAT_SRC_PC, words.data(), 4, &count, &itemSize), 18);
  errors();
}

TEST_F(TableDataTest, DigitalDataWithTheOption) {
  platform::fpga::FactoryIdentity id;
  id.digitalOption = '1';
  rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
  img().m_devOpts.Init();
  ASSERT_EQ(instr->GetDevDigitalOpt(), 1);
  std::vector<std::uint32_t> words(70, 7);
  std::uint32_t count = 5, itemSize = 5;
  // The active digital segment undefined: no data.
  img().m_segInf[0].setActiveUserSegment(3);
  EXPECT_EQ(instr->ReadTableData(DDT_DIG_OUT_DATA, 1, DAT_SRC_PC, words.data(), 4 * 70, &count, &itemSize), 121);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(errors(), codes({121}));
  // 32 points left after the read offset: 64 words, those beyond the segment zero (the
  // digital memory itself reads as zeros), the rest of the buffer untouched.
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);
  instr->SetDPodGuiRdOffset(160);
  EXPECT_EQ(instr->ReadTableData(DDT_DIG_OUT_DATA, 1, DAT_SRC_PC, words.data(), 4 * 70, &count, &itemSize), 0);
  EXPECT_EQ(count, 64u);
  EXPECT_EQ(itemSize, 4u);
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 64), std::vector<std::uint32_t>(64, 0));
  EXPECT_EQ(std::vector<std::uint32_t>(words.begin() + 64, words.end()), std::vector<std::uint32_t>(6, 7));
  EXPECT_TRUE(errors().empty());
  // Any point of a longer segment, on or off the memory's rows of 16 points, up to its
  // last point: 64 words, no error. Past its end: zeros, no error either.
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 2048), 0);
  for (std::uint32_t offset : {1000u, 1008u, 1u, 2040u, 2047u, 2048u, 100000u}) {
    SCOPED_TRACE(offset);
    instr->SetDPodGuiRdOffset(offset);
    words.assign(70, 7);
    count = 5;
    EXPECT_EQ(instr->ReadTableData(DDT_DIG_OUT_DATA, 1, DAT_SRC_PC, words.data(), 4 * 70, &count, &itemSize), 0);
    EXPECT_EQ(count, 64u);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.begin() + 64), std::vector<std::uint32_t>(64, 0));
    EXPECT_TRUE(errors().empty());
    std::array<std::uint32_t, 64> chunk{};
    chunk.fill(9);
    EXPECT_EQ(instr->ReadDigDatChunk(chunk.data(), 64), 0);
    EXPECT_EQ(chunk, decltype(chunk){});
  }
}

TEST_F(TableDataTest, PodTablesOfOneOrBothPods) {
  // Records of 1 V high, 0 V low, no delay, line on.
  auto podTable = [](std::size_t n) {
    S_DigPodDwellEntry e{};
    e.state = 1;
    e.high = 1.0f;
    e.low = 0.0f;
    Bytes out(n * dig_pod_record::kSize);
    for (std::size_t i = 0; i < n; ++i) {
      dig_pod_record::encode(e, dig_pod_record::DoubleOrder::Remote, out.data() + i * dig_pod_record::kSize);
    }
    return out;
  };
  write(DDT_CH_PARAM_TBL, podTable(14));
  EXPECT_EQ(errors(), std::vector<int>{});
  write(DDT_CH_PARAM_TBL, podTable(28));
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_FLOAT_EQ(img().m_digitalPods.getParamTable(20).high, 1.0f);
  write(DDT_GUI_CH_PARAM_TBL, podTable(13));
  EXPECT_EQ(errors(), codes({122}));
  EXPECT_EQ(show(flags()), "");
}

TEST_F(TableDataTest, FrontPanelWriteReportsInItsOwnQueue) {
  const Bytes data = le32({192, 100});
  S_TblWrArgs args;
  args.type = DDT_SEG_TBL;
  args.data = data.data();
  args.count = 2;
  args.itemSize = 4;
  args.source = DAT_SRC_NATIVE;
  testing::internal::CaptureStdout();
  const std::uint16_t row = dev_WriteTable(&args);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(row, 0);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 1);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);
  EXPECT_EQ(instr->GetCurrCmdSender(), SENDER_REMOTE);
  EXPECT_EQ(dev_WriteTable(nullptr), 123);
}

TEST_F(TableDataTest, EndOfABlockResetsTheTransfer) {
  const Bytes data = le32({192, 384});
  for (std::uint16_t type : {std::uint16_t{DDT_SEG_TBL}, std::uint16_t{DDT_NONE}, std::uint16_t{DDT_SEQ_TBL}}) {
    ASSERT_EQ(instr->SetDwlDatParams(type, DAT_SRC_PC), 0);
    testing::internal::CaptureStdout();
    const int r = dev_WriteDwlData(data.data(), data.size());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, type == DDT_SEG_TBL ? 0 : -1) << type;
    EXPECT_EQ(instr->dwlDatParms().type, DDT_NONE);
    EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC);
    errors();
  }
  EXPECT_EQ(segLength(0, 3), 192u);
  EXPECT_EQ(segLength(0, 4), 384u);

  // An update package goes to its preparation, which refuses one that is not signed.
  char tmpl[] = "/tmp/arb-tables-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path saved = platform::instrumentRoot();
  platform::setInstrumentRoot(tmpl);
  ASSERT_EQ(instr->SetDwlDatParams(DDT_UPDATE_FIRMWARE, DAT_SRC_PC), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dev_WriteDwlData("not a package", 13), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors(), codes({98}));
  EXPECT_EQ(instr->dwlDatParms().type, DDT_NONE);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(tmpl) / "tmp/firmware.bin"));
  platform::setInstrumentRoot(saved);
  std::filesystem::remove_all(tmpl);
}

TEST_F(TableDataTest, SequenceBlocksSelectTheirTransfer) {
  struct Case {
    std::uint16_t id;
    DataDownloadType type;
  };
  for (const Case c : {Case{1096, DDT_SEQ_TBL}, Case{1097, DDT_ALL_SEQ_TBL}, Case{1112, DDT_ASEQ_TBL}}) {
    ASSERT_EQ(instr->SetDwlDatParams(DDT_NONE, DAT_SRC_NATIVE), 0);
    run(c.id, u16(0));
    EXPECT_EQ(instr->dwlDatParms().type, c.type) << c.id;
    EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC) << c.id;
    CEXE_CMD q;
    q.id = c.id;
    signed char buf[16];
    EXPECT_EQ(instr->doQuery(q, buf, sizeof buf, nullptr, 0), 3) << c.id;
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "N/A");
  }
  EXPECT_EQ(errors(), std::vector<int>{});
}

}  // namespace
}  // namespace cmds_test
