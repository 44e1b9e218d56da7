// The waveform content of an archive. The waveform tables are reset here; the writers and
// readers of the waveform files come with their own module: until then a store or
// restore that needs one is refused with row 116 ("not implemented") before anything
// changes.
#include <vector>

#include "firmware/foundation/FileUtils.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/wavemem/CsegInf.h"

namespace {

constexpr std::uint16_t kRowNotImplemented = 116;
constexpr std::uint16_t kUserTableReset = 4;

bool AnyUserSegment(const CImageInstr& image) {
  for (const CsegInf& seg : image.m_segInf) {
    for (std::uint32_t n = CsegInf::kFirstUserSeg; n <= seg.getLastDefinedSegment(); ++n) {
      const CRAMSegEntry* entry = seg.GetRamSegEntry(n);
      if (entry != nullptr && entry->isDefined()) return true;
    }
  }
  return false;
}

}  // namespace

std::uint32_t CStoreRecall::CalcWaveLenToStore(CImageInstr&) { return 0; }

std::uint32_t CStoreRecall::CalcWaveLenToRecall(CImageInstr&) { return 0; }

std::uint16_t CStoreRecall::DoStoreWave(CImageInstr& image, const std::string&) {
  return AnyUserSegment(image) ? kRowNotImplemented : 0;
}

std::uint16_t CStoreRecall::RecallContentMissing(strcOpt_t option) {
  if ((option & 2) != 0) {
    std::vector<std::string> files;
    CPathUtils::ListFilesInDir(m_workDir, "(W[0-9]{5}C[0-9]|D[0-9]{5})\\.WAV", true, false, &files);
    if (!files.empty()) return kRowNotImplemented;
  }
  return 0;
}

std::uint16_t CStoreRecall::DoRecallWave(CImageInstr&) { return 0; }

void CStoreRecall::ResetWave(CImageInstr& image) {
  for (CsegInf& seg : image.m_segInf) seg.initUserTable(kUserTableReset);
}
