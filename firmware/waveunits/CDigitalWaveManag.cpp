/*
 * Keeps a three-field download context (mode, segment, status) for writing one digital segment.
 * prepareDownloadSeg checks the segment, opens its hardware window and sets the status to
 * prepared. downloadBlock streams words to the digital data port and moves the status to first or
 * later blocks. endDownload closes the burst and marks the context ended. A prepare is refused
 * while blocks are streaming, and blocks are refused before a prepare or after an end.
 */
#include "firmware/waveunits/CDigitalWaveManag.h"

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/DWM_MODE.h"

void CDigitalWaveManag::ResetTempInf() {
  m_dwlMode = kNoMode;
  m_segNo = 0;
  m_downloadStatus = kIdle;
}

std::uint16_t CDigitalWaveManag::prepareDownloadSeg(std::uint16_t part, std::uint16_t seg, std::uint32_t len,
                                                    std::uint16_t mode, CImageInstr* img) {
  // A prepare is refused only while a stream is running. From prepared or ended it starts over,
  // and it drops the status to idle first, so any rejection below leaves a context that
  // downloadBlock refuses.
  if (m_downloadStatus == kFirstBlock || m_downloadStatus == kLaterBlocks) return kRowReceiveFault;
  m_downloadStatus = kIdle;
  if (seg == 0 || seg > 32000) return kRowIllegalArgument;
  const CRAMSegEntry* entry = img->m_segInf[0].GetRamSegEntry(seg);
  if (!entry || !entry->isDefined() || entry->getLength() < len) return kRowIllegalArgument;
  if (mode >= DWM_MAX) return kRowIllegalArgument;  // flag bits are not accepted
  // Segment and mode are stored before the window opens, so after a failed prepareHW4write they
  // hold the new values while the status stays idle.
  m_segNo = seg;
  m_dwlMode = mode;
  if (!prepareHW4write(part, seg, kWrite, img)) return kRowUndefined;  // nothing may be streamed
  m_downloadStatus = kPrepared;
  return 0;
}

std::uint16_t CDigitalWaveManag::downloadBlock(std::uint16_t, std::uint32_t n, const std::uint32_t* words,
                                               CImageInstr*) {
  if (m_downloadStatus == kIdle || m_downloadStatus == kEnded) return kRowReceiveFault;
  if (n % 8 != 0 || !words) return kRowReceiveFault;
  switch (m_dwlMode) {
    case DWM_SINGLE:
    case DWM_DUPLICATE:
    case DWM_ZEROED:
      return kRowReceiveFault;
    case DWM_COMBINED:
      // The first block after a prepare moves the status to first block, and every later block to
      // later blocks: prepared, then first, then later, later.
      m_downloadStatus = m_downloadStatus == kPrepared ? kFirstBlock : kLaterBlocks;
      CCntrlReg::writeWordBuffer(kDataPortDigital, words, n, 0);
      return 0;
    default:
      return 0;  // a context opened with any other mode writes nothing
  }
}

void CDigitalWaveManag::endDownload(CImageInstr*) {
  CCntrlReg::write_stam(kDataPortDigital);
  // The status is set to ended even without a preceding prepare, and a new prepare may follow
  // without ResetTempInf.
  m_downloadStatus = kEnded;
}
