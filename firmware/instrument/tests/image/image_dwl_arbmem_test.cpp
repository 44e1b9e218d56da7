// The image's IDwlArbMem operations whose target objects are not in this build answer
// "not implemented".
#include <gtest/gtest.h>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

TEST(ImageDwlArbMem, OperationsWithoutTheirWritersAnswerNotImplemented) {
  CImageInstr image;
  IDwlArbMem& mem = image;
  const std::uint16_t samples[16] = {};
  const std::uint32_t words[4] = {};
  const DWL_SEQ_TBL_INF rec = DWL_SEQ_TBL_INF::make(1, 3, 0);
  EXPECT_EQ(mem.prepareDownloadSeg(1, 3, 192, DWM_SINGLE), 116);
  EXPECT_EQ(mem.downloadBlock(1, 16, samples, nullptr), 116);
  EXPECT_EQ(mem.downloadDigitalBlock(5, 4, words), 116);
  EXPECT_EQ(mem.writeSeqTable(1, 1, &rec, 1), 116);
  mem.endDownload(1, DWL_END_LAST);  // does nothing
}

}  // namespace
