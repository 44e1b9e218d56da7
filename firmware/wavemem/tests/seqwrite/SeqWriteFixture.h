/*
 * A gtest fixture that builds a CInstrument on a simulated FPGA rig and reads back what the
 * instrument wrote to the table port. SetUp opens the message base port, loads a factory EEPROM
 * image with hardware version "C" into the rig and gives the instrument a serial reader that
 * always returns 1234. It then publishes the instrument through gb_pCInstrument before init.
 * TearDown undoes these steps in reverse. The helpers filter the rig's logged table records by
 * kind and unpack them into tuples, so tests compare plain values.
 */
#pragma once
// An executor on the simulated FPGA with its image, segment tables and register bank,
// and helpers that read the table-port records back with the simulator's decoders.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "platform/clock.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"

namespace seqwrite_test {

using platform::fpga::Access;
using platform::fpga::RecordKind;
using platform::fpga::TableRecord;
using Rec = DWL_SEQ_TBL_INF;

// A sequence line as (start, stop, count, flags); an advanced line as (line, count, flags).
using SeqLine = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t>;
using AdvLine = std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>;

class SeqWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    platform::fpga::FactoryIdentity id;
    id.hwVersion = "C";
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    instr = std::make_unique<CInstrument>();
    instr->setSerialReader([]() { return std::optional<std::uint32_t>(1234u); });
    gb_pCInstrument = instr.get();
    // Runs after gb_pCInstrument is set, so init can reach the instrument through the global.
    instr->init(false);
    // Drops the accesses made during init, so each test sees only the ones it causes.
    rig.fpga.clearLog();
  }
  void TearDown() override {
    // Cleared before the instrument is destroyed, so the global never points at a freed object.
    gb_pCInstrument = nullptr;
    instr.reset();
    CCntrlReg::closeMsgBasePort();
  }

  CImageInstr& img() { return instr->image(); }
  CseqInf& seq(int part = 0) { return img().m_seqInf[part]; }
  CadvSeqInf& adv(int part = 0) { return img().m_advSeqInf[part]; }

  // User segments 1.. of the part's table laid out with the given lengths.
  void layOut(std::uint16_t channel, std::vector<std::uint32_t> lengths) {
    // Clears the log after the segment-table writes, so later record checks see only sequence
    // writes.
    ASSERT_EQ(img().prepareSegTable(channel, 1, static_cast<std::uint16_t>(lengths.size()), 3, lengths.data()), 0);
    rig.fpga.clearLog();
  }
  // Sequence seqIdx of part 0 (user segments, repeats given).
  void define(std::uint16_t seqIdx, const std::vector<std::pair<std::uint16_t, std::uint32_t>>& steps, int part = 0) {
    std::vector<Rec> t;
    // Each step becomes a record with the repeat count first and the segment second, with no
    // flags.
    for (auto [seg, rep] : steps) t.push_back(Rec::make(rep, seg, 0));
    ASSERT_EQ(seq(part).WriteSeqTable(seqIdx, t.data(), static_cast<std::uint32_t>(t.size()), 1), 0);
  }

  // Keeps the rig's order of records for the bank and drops every other kind.
  std::vector<TableRecord> records(int bank, RecordKind kind) const {
    std::vector<TableRecord> out;
    for (const TableRecord& r : rig.fpga.tableRecords(bank)) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  std::vector<SeqLine> seqLines(int bank) const {
    std::vector<SeqLine> out;
    for (const TableRecord& r : records(bank, RecordKind::SequenceLine)) {
      out.emplace_back(r.start(), r.stop(), r.count(), r.flags());
    }
    return out;
  }
  std::vector<AdvLine> advLines(int bank) const {
    std::vector<AdvLine> out;
    for (const TableRecord& r : records(bank, RecordKind::AdvancedStep)) {
      out.emplace_back(r.advLine(), r.advCount(), r.advFlags());
    }
    return out;
  }
  std::vector<std::uint16_t> startLines(int bank) const {
    std::vector<std::uint16_t> out;
    for (const TableRecord& r : records(bank, RecordKind::StartRecord)) out.push_back(r.startLine());
    return out;
  }
  std::uint16_t status(std::uint16_t seqIdx, int part = 0) { return seq(part).getSeqStatus(seqIdx).getStatus(); }

  platform::VirtualClock clock;
  // Members are built in declaration order, so the scope exists before the rig and instrument are
  // built and is destroyed only after them.
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  std::unique_ptr<CInstrument> instr;
};

}  // namespace seqwrite_test
