/*
 * Keeps a shape number and a cycle count for each channel of a pair and builds the part's active
 * user segment. createUserWaveForm sizes one period per channel with periodOf, has the borrowed
 * shape objects fill those periods, and passes both periods with the segment length to
 * writeArbMemory1. Shape pointers must be set through setWaveShapePtr before a build; otherwise
 * that channel stays zero.
 */
#include "firmware/waveunits/CUserWaveManag.h"

#include <exception>
#include <new>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CArbWaveBase.h"

CUserWaveManag::CUserWaveManag() : CHardArbMem(0) {}

void CUserWaveManag::init() {
  m_activeShape = {kShapeSine, kShapeSine};
  m_cycles = {kMinCycles, kMinCycles};
}

std::uint16_t CUserWaveManag::setActiveWaveShape(std::uint16_t shape, std::uint16_t chan) {
  if (shape >= kShapeLimit) return 2;
  // chan & 1 maps any channel number to entry 0 or 1. Shape 8 is stored as given.
  m_activeShape[chan & 1] = shape;
  return 1;
}

std::uint16_t CUserWaveManag::setCycle(std::uint16_t count, std::uint16_t chan) {
  if (count < kMinCycles || count > kMaxCycles) return 2;
  std::uint16_t& c = m_cycles[chan & 1];
  if (c == count) return 0;
  c = count;
  return 1;
}

std::uint32_t CUserWaveManag::periodOf(std::uint16_t chan, std::uint32_t len) const {
  const std::uint16_t c = chan & 1;
  // Only the sine, the triangle and the square repeat; the fixed patterns fill the
  // whole segment with their own pattern.
  if (m_shapes[c] == nullptr || m_cycles[c] <= 1 || m_activeShape[c] > kShapeSquare) return len;
  return len / m_cycles[c];
}

std::uint16_t CUserWaveManag::createUserWaveForm(CImageInstr* img, std::uint16_t part) {
  if (img == nullptr) return 0;
  const std::uint16_t p = part & 1;
  const CsegInf& table = img->m_segInf[p];
  const std::uint16_t seg = table.getActiveUserSegment();
  const CRAMSegEntry* entry = table.GetRamSegEntry(seg);
  const std::uint32_t len = entry != nullptr ? entry->getLength() : 0;
  // A missing entry or a zero length returns 0 with nothing written.
  if (len == 0) return 0;
  LOG_INF("Beginning of CUserWaveManag::%s() (line=%d): wave_len=%lu.\n", "createUserWaveForm", __LINE__,
          static_cast<unsigned long>(len));
  std::uint16_t row = 0;
  int errLine = 0;
  try {
    // One period per channel, zero-filled: the fixed patterns leave the samples after
    // their last whole pattern as they find them.
    std::array<std::vector<std::uint16_t>, 2> period;
    std::array<std::uint32_t, 2> points{};
    for (std::uint16_t c = 0; c < 2 && row == 0; ++c) {
      points[c] = periodOf(c, len);
      // A period of 0 (more cycles than points) leaves that channel's buffer empty, and the writer
      // gets 0 points for it.
      if (points[c] == 0) continue;
      try {
        period[c].assign(points[c], 0);
      } catch (const std::bad_alloc&) {
        row = kRowAllocation;
        errLine = __LINE__;
        break;
      }
      // The user shapes keep their parameters under the channel-in-part for both parts.
      if (m_shapes[c] != nullptr) m_shapes[c]->CreateWaveShape(points[c], period[c].data(), c);
    }
    if (row == 0) {
      // Written only after both periods were built, so a failure leaves the segment untouched.
      writeArbMemory1(p, seg, len, period[0].data(), points[0], period[1].data(), points[1], img);
    }
  } catch (const std::bad_alloc&) {
    row = kRowAllocation;
    errLine = __LINE__;
  } catch (...) {
    // Any other exception is reported as row 115.
    row = kRowUndefined;
    errLine = __LINE__;
  }
  if (row != 0) {
    LOG_ERR("CUserWaveManag::%s(): %s (at line %d).\n", "createUserWaveForm", GetErrMsgStr(row), errLine);
    return row;
  }
  LOG_INF("End of CUserWaveManag::%s() (line=%d).\n", "createUserWaveForm", __LINE__);
  return 0;
}
