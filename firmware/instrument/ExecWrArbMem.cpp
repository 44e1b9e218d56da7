// Streams of sample words into arbitrary memory (waveform and digital-data blocks, files
// later) through the image's download adapter, the kind of the next data transfer, and
// the executor's IDwlArbMem, which hands every operation to the image.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

using instrument_rows::kRowIllegalValue;
using instrument_rows::kRowAssertion;

// Flag bits of the download mode word.
constexpr std::uint16_t kModeMask = 0x0FFF;
constexpr std::uint16_t kFlagTwoPointsPerWord = 0x1000;
constexpr std::uint16_t kFlagMarkersInData = 0x4000;
constexpr std::uint16_t kFlagRemoteFormat = 0x8000;

constexpr std::uint16_t kDigitalChannel = 5;
constexpr std::uint16_t kBothPods = 2;
constexpr std::uint16_t kMarkerSourceWave = 0;
constexpr std::uint16_t kMarkerSourceUser = 1;

// Words handed over per call when a block does not start on a word boundary.
constexpr std::size_t kAlignedChunk = 2048;

// Runs one stream operation: an exception is logged (in the image's name, whose
// download it is) and queues nothing; the operation's result is always 0.
template <typename Body>
int Guarded(const char* func, int line, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", func, line, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", func, line);
  }
  return 0;
}

}  // namespace

// ---- the kind of the next transfer ------------------------------------------------------

std::uint16_t CInstrument::SetDwlDatParams(std::uint16_t type, std::uint16_t mode) {
  if (type > DDT_ALL_SEQ_TBL || (mode != DAT_SRC_NATIVE && mode != DAT_SRC_PC)) return kRowIllegalValue;
  m_dwlParms.type = static_cast<DataDownloadType>(type);
  m_dwlParms.mode = static_cast<E_DatSrc>(mode);
  return 0;
}

void CInstrument::GetDwlDatParams(std::uint16_t* type, std::uint16_t* mode) const {
  if (type != nullptr) *type = static_cast<std::uint16_t>(m_dwlParms.type);
  if (mode != nullptr) *mode = static_cast<std::uint16_t>(m_dwlParms.mode);
}

// ---- the stream -----------------------------------------------------------------------

void CInstrument::resetDwlContext() {
  if (m_dwlParms.type == DDT_ARB_WAVE) {
    m_image->m_userExtWave.resetTempInf();
  } else if (m_dwlParms.type == DDT_DIG_OUT_DATA) {
    m_image->m_digitalWave.ResetTempInf();
  }
}

void CInstrument::requestWaveMarkers(std::uint16_t part) {
  // The markers that follow the waveform are placed anew by the next update.
  for (std::uint16_t m = 0; m < 2; ++m) {
    if (m_image->m_markers[part & 1][m].getSource() == kMarkerSourceWave) {
      m_updFlag[part & 1].raise(SUPDATE_FLAG::markers(m));
    }
  }
}

void CInstrument::logDwlError(const char* func, int line, std::uint16_t row) {
  LOG_ERR("CInstrument::%s() (line=%d): %s.\n", func, line, GetErrMsgStr(row));
}

int CInstrument::StartWrArbMem(unsigned long wordCount, unsigned long /*ignored*/) {
  const char* func = __func__;
  return Guarded(func, __LINE__, [&] {
    CImageInstr& img = *m_image;
    std::uint16_t row = 0;
    std::uint16_t chan = 0;
    std::uint16_t seg = 0;
    std::uint16_t modeWord = 0;
    if (m_dwlParms.type == DDT_ARB_WAVE) {
      chan = img.getUserActiveChannel();
      const std::uint16_t part = img.getFirmwareActivePart();
      seg = img.m_segInf[part & 1].getActiveUserSegment();
      const CUserExtWave& uw = img.m_userExtWave;
      modeWord = static_cast<std::uint16_t>(uw.getUserDownloadMode() & kModeMask);
      if (uw.GetWaveResolution() == 1) modeWord |= kFlagTwoPointsPerWord;
      if (m_dwlParms.mode == DAT_SRC_PC) modeWord |= kFlagRemoteFormat;
      // User channels 2 and 4 take their markers from the part's second control.
      const std::uint16_t marker = (chan == 2 || chan == 4) ? 1 : 0;
      if (img.m_markers[part & 1][marker].getSource() == kMarkerSourceUser) modeWord |= kFlagMarkersInData;
      resetDwlContext();
    } else if (m_dwlParms.type == DDT_DIG_OUT_DATA) {
      chan = kDigitalChannel;
      seg = img.m_segInf[0].getActiveUserSegment();
      modeWord = img.m_digitalPods.getSelectedPod() == kBothPods ? DWM_DOUBLE : DWM_DUPLICATE;
      resetDwlContext();
    } else {
      row = kRowAssertion;
    }
    if (row == 0) {
      row = img.m_dwlAdapter.StartWrArbMem(static_cast<std::uint32_t>(wordCount), modeWord, chan, seg);
      if (row != 0) resetDwlContext();
    }
    if (row != 0) {
      AddError(row);
      logDwlError(func, __LINE__, row);
    }
  });
}

int CInstrument::WrArbMemBlock(const void* data, unsigned long wordCount) {
  const char* func = __func__;
  return Guarded(func, __LINE__, [&] {
    CDwlAdapter& adapter = m_image->m_dwlAdapter;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint16_t row = 0;
    if (bytes == nullptr || reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::uint16_t) == 0) {
      row = adapter.WrArbMemBlock(reinterpret_cast<const std::uint16_t*>(bytes), static_cast<std::uint32_t>(wordCount));
    } else {
      // A piece that does not start on a word boundary is copied in word-aligned chunks.
      std::array<std::uint16_t, kAlignedChunk> words;
      unsigned long left = wordCount;
      do {
        const std::size_t n = std::min<unsigned long>(left, kAlignedChunk);
        std::memcpy(words.data(), bytes, n * sizeof(std::uint16_t));
        row = adapter.WrArbMemBlock(words.data(), static_cast<std::uint32_t>(n));
        bytes += n * sizeof(std::uint16_t);
        left -= n;
      } while (row == 0 && left > 0);
    }
    if (row != 0) {
      resetDwlContext();
      // A download that fails on every later block reports its row once.
      if (AddErrorForOnce(m_currSender, row)) logDwlError(func, __LINE__, row);
    }
  });
}

int CInstrument::DoEndWrArbMem(bool noUpdate) {
  const char* func = __func__;
  return Guarded(func, __LINE__, [&] {
    CImageInstr& img = *m_image;
    const std::uint16_t row = img.m_dwlAdapter.EndWrArbMem();
    std::uint16_t part = 0;
    if (m_dwlParms.type == DDT_ARB_WAVE) {
      part = img.getFirmwareActivePart() & 1;
      requestWaveMarkers(part);  // whatever the result
    }
    resetDwlContext();
    if (row == 0) {
      m_updFlag[part].raise(UPD_SET_DEVICE);
      if (!noUpdate) updateHw();
    } else {
      AddError(row);
      logDwlError(func, __LINE__, row);
    }
  });
}

int CInstrument::AbortWrArbMem() {
  const char* func = __func__;
  return Guarded(func, __LINE__, [&] {
    CImageInstr& img = *m_image;
    img.m_dwlAdapter.AbortWrArbMem();
    if (m_dwlParms.type == DDT_ARB_WAVE) requestWaveMarkers(img.getFirmwareActivePart() & 1);
    resetDwlContext();
  });
}

// ---- IDwlArbMem -----------------------------------------------------------------------

std::uint16_t CInstrument::prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                           std::uint16_t firstSeg, const std::uint32_t* lengths) {
  return m_image->prepareSegTable(chan, mode, numSegs, firstSeg, lengths);
}

std::uint16_t CInstrument::prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                              std::uint16_t modeWord) {
  return m_image->prepareDownloadSeg(chan, seg, len, modeWord);
}

std::uint16_t CInstrument::downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                                         const std::uint16_t* bufB) {
  return m_image->downloadBlock(chan, n, bufA, bufB);
}

std::uint16_t CInstrument::downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) {
  return m_image->downloadDigitalBlock(chan, n, words);
}

void CInstrument::endDownload(std::uint16_t chan, std::uint16_t code) { m_image->endDownload(chan, code); }

std::uint16_t CInstrument::writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                                         std::uint32_t count) {
  return m_image->writeSeqTable(chan, seqNo, table, count);
}
