// The waveform content of an archive: the user segment tables of both channel pairs are
// emptied before a recall rebuilds them from the waveform files (CStoreRecallWaveStore.cpp
// and CStoreRecallWaveRecall.cpp).
#include "firmware/instrument/CImageInstr.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/wavemem/CsegInf.h"

namespace {

constexpr std::uint16_t kUserTableReset = 4;

}  // namespace

void CStoreRecall::ResetWave(CImageInstr& image) {
  for (CsegInf& seg : image.m_segInf) seg.initUserTable(kUserTableReset);
}
