// The installed options as the executor reports and changes them.
#include "firmware/instrument/CInstrument.h"

// Casts the digital-data option code to 16 bits; doQuery passes this value to the qualifier
// resolver with every query.
std::uint16_t CInstrument::GetDevDigitalOpt() const {
  return static_cast<std::uint16_t>(m_image->m_devOpts.GetDigDatOpt());
}

std::uint32_t CInstrument::GetArbMemCapacity() const { return m_image->m_devOpts.GetArbMemCapacity(); }

std::uint16_t CInstrument::GetDevArbMemOpt() const {
  return static_cast<std::uint16_t>(m_image->m_devOpts.GetArbMemOpt());
}

// Passes the code and the store flag straight to the options object and returns its result
// unchanged.
std::uint16_t CInstrument::SetArbMemOpt(std::uint16_t code, bool store) {
  return m_image->m_devOpts.SetArbMemOpt(code, store);
}

std::uint16_t CInstrument::SetDevDigitalOpt(std::uint16_t value, bool store) {
  return m_image->m_devOpts.SetDigDatOpt(value, store);
}
