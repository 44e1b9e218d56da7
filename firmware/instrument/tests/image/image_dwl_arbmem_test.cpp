// The image's sequence-table operation answers "not implemented" while the sequence
// writers do not exist.
#include <gtest/gtest.h>

#include "firmware/instrument/CImageInstr.h"

namespace {

TEST(ImageDwlArbMem, SequenceTablesWithoutTheirWriterAnswerNotImplemented) {
  CImageInstr image;
  IDwlArbMem& mem = image;
  const DWL_SEQ_TBL_INF rec = DWL_SEQ_TBL_INF::make(1, 3, 0);
  EXPECT_EQ(mem.writeSeqTable(1, 1, &rec, 1), 116);
}

}  // namespace
