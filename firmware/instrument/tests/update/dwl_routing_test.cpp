// The image's six download operations: which part, writer or row each channel reaches
// with and without the digital-data option, and the row of a failure caught inside them.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/instrument/tests/ImageTrace.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

using image_trace::ImageTraceTest;

class DwlRoutingTest : public ImageTraceTest {
 protected:
  // Writes factory EEPROM words with hardware version "C" and the given digital-option byte, then
  // calls m_devOpts.Init() so the image's options follow the new words; the order matters, since
  // Init run before the write would see the old option.
  void withDigitalOption(char option) {
    platform::fpga::FactoryIdentity id;
    id.hwVersion = "C";
    id.digitalOption = option;
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    image().m_devOpts.Init();
  }
  // Gives the image through its IDwlArbMem interface, so the tests call the download operations
  // the way that interface's callers do.
  IDwlArbMem& mem() { return image(); }
};

// Where a channel goes: the part whose tables or user-wave context it uses, the digital
// writer, or a row.
constexpr int kPart0 = 0, kPart1 = 1, kDigital = 2, kRow116 = 116, kRow123 = 123;

TEST_F(DwlRoutingTest, OperationsByChannelAndOption) {
  struct Case {
    std::uint16_t chan;
    // Each field is an expected outcome: kPart0 or kPart1 index m_segInf/m_seqInf, kDigital the
    // digital writer, and a row the code returned; e.g. channel 5 with the option puts its segment
    // in part 0, downloads to the digital writer and gets 123 for sequence rows, while without the
    // option its download gets 116.
    int segTable, downloadSeg, digitalBlock, seqTable;  // option installed
    int downloadSegNoOption, digitalBlockNoOption;
  };
  const Case cases[] = {
      {1, kPart0, kPart0, kRow123, kPart0, kPart0, kRow116},
      {2, kPart0, kPart0, kRow123, kPart0, kPart0, kRow116},
      {3, kPart1, kPart1, kRow123, kPart1, kPart1, kRow116},
      {4, kPart1, kPart1, kRow123, kPart1, kPart1, kRow116},
      {5, kPart0, kDigital, kDigital, kRow123, kRow116, kRow116},
      {6, kRow123, kPart1, kRow123, kRow123, kPart1, kRow116},
      {7, kRow123, kPart1, kRow123, kRow123, kPart1, kRow116},
  };
  const std::uint32_t len = 192;
  const std::vector<DWL_SEQ_TBL_INF> rows(3, DWL_SEQ_TBL_INF::make(1, 3, 0));
  const std::uint32_t words[4] = {};
  // start("C") and the option are set again for every case, so each case runs under the option
  // being tested.
  for (const char option : {'1', '0'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "channel " << c.chan << " option " << option);
      start("C");
      withDigitalOption(option);
      const bool installed = option == '1';
      // Segment table: the part's table defines the segment and is marked for its jump
      // table.
      static constexpr std::uint16_t seg = 3;
      const std::uint16_t r = mem().prepareSegTable(c.chan, 1, 1, seg, &len);
      if (c.segTable == kRow123) {
        EXPECT_EQ(r, 123);
      } else {
        EXPECT_EQ(r, 0);
        const CsegInf& t = image().m_segInf[c.segTable];
        const auto length = [](const CsegInf& table) {
          const CRAMSegEntry* e = table.GetRamSegEntry(seg);
          return e != nullptr ? e->getLength() : 0u;
        };
        EXPECT_EQ(length(t), 192u);
        EXPECT_EQ(t.getMustWriteExtMem(), 1);
        // The other part (1 - part) must still lack the segment, showing that only one part's
        // table was written.
        EXPECT_EQ(length(image().m_segInf[1 - c.segTable]), 0u);
      }
      // Segment download: the user-wave context of a part, or the digital writer.
      const std::uint32_t lenBoth = 192;
      // Defines segment 3 in both parts through channels 1 and 3, so the download finds a defined
      // segment whichever part the channel reaches.
      for (std::uint16_t ch : {std::uint16_t{1}, std::uint16_t{3}}) {
        ASSERT_EQ(mem().prepareSegTable(ch, 1, 1, seg, &lenBoth), 0);
      }
      const int target = installed ? c.downloadSeg : c.downloadSegNoOption;
      const std::uint16_t d = mem().prepareDownloadSeg(c.chan, seg, 192, DWM_COMBINED);
      if (target == kRow116) {
        EXPECT_EQ(d, 116);
      } else {
        EXPECT_EQ(d, 0);
        // The digital writer has no download part to check, so only part targets are compared with
        // getDownloadPart().
        if (target != kDigital) {
          EXPECT_EQ(image().m_userExtWave.getDownloadPart(), target);
        }
      }
      // Ends the transfer and clears both temporary infos so the next operation does not meet a
      // download still in progress.
      mem().endDownload(c.chan, DWL_END_LAST);
      image().m_userExtWave.resetTempInf();
      image().m_digitalWave.ResetTempInf();
      // Digital words: only channel 5 with the option; the option is looked at first.
      const int digital = installed ? c.digitalBlock : c.digitalBlockNoOption;
      // A kDigital outcome means success, 0; otherwise the expected row itself is the return
      // value.
      EXPECT_EQ(mem().downloadDigitalBlock(c.chan, 0, words), digital == kDigital ? 0 : digital);
      // Sequence rows: the part's user tables, marked for their jump table.
      const std::uint16_t q = mem().writeSeqTable(c.chan, 12, rows.data(), rows.size());
      if (c.seqTable == kRow123) {
        EXPECT_EQ(q, 123);
      } else {
        EXPECT_EQ(q, 0);
        EXPECT_EQ(image().m_seqInf[c.seqTable].getMustWriteExtMem(), 1);
        // The other part's sequence table must stay unmarked.
        EXPECT_EQ(image().m_seqInf[1 - c.seqTable].getMustWriteExtMem(), 0);
      }
    }
  }
}

// Every operation whose FPGA access throws must return row 115, never 0, and print the exception
// text to stderr.
TEST_F(DwlRoutingTest, AFailureCaughtInsideIsNeverSuccess) {
  withDigitalOption('1');
  const std::uint32_t len = 192;
  // Segment 3 through channel 1 and segment 4 through channel 5, so the block writes below have
  // segments to prepare.
  ASSERT_EQ(mem().prepareSegTable(1, 1, 1, 3, &len), 0);
  ASSERT_EQ(mem().prepareSegTable(5, 0, 1, 4, &len), 0);
  const std::vector<std::uint16_t> samples(64, 0x0800);
  const std::vector<std::uint32_t> words(16, 0);
  const std::vector<DWL_SEQ_TBL_INF> rows(3, DWL_SEQ_TBL_INF::make(1, 3, 0));
  struct Case {
    const char* op;
    std::function<std::uint16_t()> call;
    // When false, only the bus-fault text is checked, not the CImageInstr prefix.
    bool caughtByTheImage = true;  // else the writer behind it catches and reports it
  };
  const Case cases[] = {
      {"prepareDownloadSeg", [&] { return mem().prepareDownloadSeg(1, 3, 192, DWM_COMBINED); }, false},
      {"downloadBlock",
       [&] {
         // The hook is cleared so the preparation succeeds, then restored so only the block write
         // fails.
         onAccess = nullptr;
         EXPECT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_COMBINED), 0);
         onAccess = [](const platform::fpga::Access&) { throw std::runtime_error("bus fault"); };
         return mem().downloadBlock(1, 16, samples.data(), nullptr);
       }},
      {"downloadDigitalBlock",
       [&] {
         onAccess = nullptr;
         EXPECT_EQ(mem().prepareDownloadSeg(5, 4, 192, DWM_COMBINED), 0);
         onAccess = [](const platform::fpga::Access&) { throw std::runtime_error("bus fault"); };
         return mem().downloadDigitalBlock(5, 16, words.data());
       }},
      {"writeSeqTable", [&] { return mem().writeSeqTable(1, 1001, rows.data(), rows.size()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // From here on every FPGA access throws.
    onAccess = [](const platform::fpga::Access&) { throw std::runtime_error("bus fault"); };
    testing::internal::CaptureStderr();
    const std::uint16_t r = c.call();
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared before the checks and resets, so the cleanup below does not throw.
    onAccess = nullptr;
    EXPECT_EQ(r, 115);
    if (c.caughtByTheImage) {
      EXPECT_NE(err.find(std::string("ERR: CImageInstr::") + c.op + "() (line "), std::string::npos) << err;
    }
    EXPECT_NE(err.find("): bus fault.\n"), std::string::npos) << err;
    // Resetting both temporary infos keeps a half-prepared download from reaching the next case.
    image().m_userExtWave.resetTempInf();
    image().m_digitalWave.ResetTempInf();
  }
}

}  // namespace
