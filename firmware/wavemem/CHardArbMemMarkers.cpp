// Marker moves: the old marker bits are cleared and the new ones set by reading the
// affected memory back, changing only the marker bits and writing it again.
#include <exception>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/sysport.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CHardArbMem.h"

namespace {
constexpr std::uint16_t kMarkerDataFlag[2] = {CRAMSegEntry::kMarker1Data, CRAMSegEntry::kMarker2Data};
constexpr std::uint16_t kRowUndefined = 115;
constexpr std::uint16_t kRowAssertion = 117;
constexpr std::uint16_t kRowIllegalArgument = 123;
}  // namespace

std::uint16_t CHardArbMem::changeControlsManager(std::uint16_t part, std::uint16_t which, CImageInstr* img) {
  if (which < 1 || which > 3 || part > 1 || img == nullptr) return 0;
  try {
    const bool standard = img->m_operatingMode[part].getFuncMode() == 0;
    for (std::uint16_t m = 0; m < 2; ++m) {
      if ((which & (1u << m)) == 0) continue;
      if (standard) {
        changeMarker(part, m, static_cast<std::uint16_t>(kMarkerEntryStd + m), 0, img);
      } else {
        changeMarker(part, m, static_cast<std::uint16_t>(kMarkerEntryUser + m),
                     img->m_segInf[part].getActiveUserSegment(), img);
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
  return 1;
}

void CHardArbMem::changeMarker(std::uint16_t part, std::uint16_t marker, std::uint16_t controlEntry, std::uint16_t seg,
                               CImageInstr* img) {
  try {
    if (part > 1 || marker > 1 || img == nullptr) return;
    CsegInf& table = img->m_segInf[part];
    CRAMSegEntry* e = table.GetRamSegEntry(seg);
    if (e == nullptr || e->getStatus() != CRAMSegEntry::kDefined) return;
    const std::uint16_t flag = kMarkerDataFlag[marker];
    const std::uint16_t mask = marker_mask[marker];
    const std::uint32_t length = e->getLength();
    const std::uint32_t start = e->getStartAdd();
    const std::uint16_t status = e->getStatus1();
    // The old bits: over the whole segment once when its data carried them, else over
    // the window the control entry still describes.
    if (seg != 0 && (status & flag) != 0) {
      updateControlBits(part, seg, mask, 0, marker, 0, img);
      e->setStatus(static_cast<std::uint16_t>(status & ~flag));
    } else {
      updateControlBits(part, controlEntry, mask, 0, marker, 0, img);
    }
    img->m_markers[part][marker].setControlParams(seg, length, markerParams[marker]);
    table.defineControlEntry(controlEntry, start + 1, markerParams[marker]);
    updateControlBits(part, controlEntry, mask, 1, marker, 0, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}

std::uint16_t CHardArbMem::updateControlBits(std::uint16_t part, std::uint16_t seg, std::uint16_t mask,
                                             std::uint16_t setMode, std::uint16_t marker, std::uint8_t applyDevice,
                                             CImageInstr* img) {
  try {
    return updateControlBits1(part, seg, mask, setMode, marker, applyDevice, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
  return 0;
}

std::uint16_t CHardArbMem::updateControlBits1(std::uint16_t part, std::uint16_t seg, std::uint16_t mask,
                                              std::uint16_t setMode, std::uint16_t marker, std::uint8_t applyDevice,
                                              CImageInstr* img) {
  std::uint16_t error = 0;
  int errorLine = 0;
  std::uint16_t result = 0;
  const auto fail = [&](std::uint16_t row, int line) {
    error = row;
    errorLine = line;
  };
  CRAMSegEntry* entry = nullptr;
  CRAMSegEntry* work = nullptr;
  if (part > 1 || img == nullptr || marker > 1) {
    fail(kRowIllegalArgument, __LINE__);
  } else {
    entry = img->m_segInf[part].GetRamSegEntry(seg);
    work = img->m_segInf[part].GetRamSegEntry(kWorkEntry);
    if (entry == nullptr || work == nullptr) {
      fail(kRowAssertion, __LINE__);
    } else if (entry->getStatus() == CRAMSegEntry::kDefined && entry->getLength() % 16 != 0) {
      fail(kRowAssertion, __LINE__);
    } else if (entry->getStatus() != CRAMSegEntry::kDefined || entry->getLength() == 0) {
      return 0;
    }
  }
  if (error == 0) {
    result = 1;
    // The working entry describes each window; it is given back whatever happens.
    const CRAMSegEntry saved = *work;
    try {
      std::uint32_t start = entry->getStartAdd();
      // A marker-control entry starts at the marked data unit. A segment starts with its
      // prefix unit, and a window of n points from its start reaches n / 16 units: the
      // pass covers the prefix and every data unit, L + 16 points, and its records count
      // from the first data unit, one unit into the stream.
      const bool isSegment = seg < kMarkerEntryUser || seg > kMarkerEntryStd + 1;
      const std::uint32_t length = entry->getLength() + (isSegment ? 16 : 0);
      const std::uint16_t port = dataPortOf(part);
      std::uint32_t remaining = setMode == 0 ? length / 2 : markerParams[marker].wordCount;
      std::uint32_t index = setMode == 0 ? 8 : markerParams[marker].firstWord + (isSegment ? 32u : 0u);
      std::vector<std::uint16_t> buffer(2 * kMarkerWindowPoints);
      const SYSPORT_HANDLE io = CCntrlReg::getSysPortHandle();
      std::uint32_t done = 0;
      while (done < length && remaining != 0) {
        const std::uint32_t n = done + kMarkerWindowPoints < length ? kMarkerWindowPoints : length - done;
        if (n < kMinWindowPoints) {
          LOG_WRN("CHardArbMem::%s() (line %d): m=%lu (< %lu).\n", "updateControlBits1", __LINE__,
                  static_cast<unsigned long>(n), static_cast<unsigned long>(kMinWindowPoints));
        }
        work->defineEntry(n < kMinWindowPoints ? n : n - 16, start);
        if (!prepareHW4write(part, kWorkEntry, kRead, img)) {
          fail(kRowUndefined, __LINE__);
          break;
        }
        // Every word twice: the first read of a pair is not the memory's word.
        for (std::uint32_t k = 0; k < 2 * n; ++k) {
          (void)sysport_inw(io, port);
          buffer[k] = sysport_inw(io, port);
        }
        WrStamPtsToHw(port);
        setHWControlBits1(buffer.data(), 2 * n, 2 * done, remaining, index, setMode, mask);
        writePartArbMemory(part, kWorkEntry, n, applyDevice, buffer.data(), img);
        done += n;
        start += n / 16;
      }
      if (done != length && error == 0) fail(kRowAssertion, __LINE__);
    } catch (const std::exception& e) {
      LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
      fail(kRowUndefined, __LINE__);
    } catch (...) {
      LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
      fail(kRowUndefined, __LINE__);
    }
    *work = saved;
  }
  if (error != 0) {
    LOG_ERR("CHardArbMem::%s(): %s (at line %d)\n", "updateControlBits1", GetErrMsgStr(error), errorLine);
    return 0;
  }
  return result;
}
