/*
 * Builds and resets the settings cache, and passes caught exceptions on with the image's failure
 * mark.
 */
#include "firmware/instrument/Csettings.h"

#include "firmware/instrument/CFailureMark.h"
#include "firmware/instrument/CImageInstr.h"

// Every field starts at zero (the member initialisers); init then sets what it owns.
Csettings::Csettings() { init(); }

void Csettings::init() {
  m_mustWrite.fill(false);
  m_varsUpdated = false;
  m_segUpdated = false;
  m_HWSeqCount.fill(0);
  m_slopeType.fill(0);
  // The clock and the segment and sequence marks are set to values meant to match no real clock,
  // segment or sequence.
  m_sclk.fill(kNoSclk);
  m_activeSeg.fill(kNone);
  m_activeSeq.fill(kNone);
  m_device = 0;
  m_segStartAdd.fill(0);
  m_segLength.fill(0);
  // The clock and the reference start marked for writing, and the source does not.
  m_mustUpSclk.fill(1);
  m_mustUpSrc.fill(0);
  m_mustUpRef.fill(1);
  m_mustWriteTrigDel.fill(0);
}

void Csettings::reportFailure(const char* op, int line, CImageInstr* image) noexcept {
  // With a null image, no failure mark is passed on.
  reportCaughtException("CSettings", op, line, image != nullptr ? &image->m_failureMark : nullptr);
}
