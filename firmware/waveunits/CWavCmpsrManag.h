#pragma once
// The two wave composers of the instrument: composer 0 serves part 0 (channels 1 and 2),
// composer 1 part 1 (channels 3 and 4).
#include <cstdint>

#include "firmware/foundation/Log.h"
#include "firmware/waveunits/CWaveComposer.h"

class CWavCmpsrManag {
 public:
  CWavCmpsrManag() : m_first(0), m_second(0) {}
  virtual ~CWavCmpsrManag() = default;  // the second composer (declared last) goes first
  CWavCmpsrManag(const CWavCmpsrManag&) = delete;
  CWavCmpsrManag& operator=(const CWavCmpsrManag&) = delete;

  // Composer i gets part i and the logger; both parameter sets of each are reset.
  void Init(ILogger* logger) {
    m_first.Init(0, logger);
    m_second.Init(1, logger);
  }
  static int NumItems() { return 2; }
  // No range check: 1 is the second composer, any other index the first.
  CWaveComposer& operator[](int i) { return i == 1 ? m_second : m_first; }
  const CWaveComposer& operator[](int i) const { return i == 1 ? m_second : m_first; }

 private:
  CWaveComposer m_first;
  CWaveComposer m_second;
};
