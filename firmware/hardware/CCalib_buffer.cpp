/*
 * Fills every byte of the block with calib_layout's blank-EEPROM defaults for fill byte f.
 */
#include "firmware/hardware/CCalib_buffer.h"

#include "firmware/hardware/CalibLayout.h"

CCalib_buffer& CCalib_buffer::operator=(std::uint8_t f) {
  m_bytes = calib_layout::defaultBlock(f);
  return *this;
}
