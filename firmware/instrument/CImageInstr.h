#pragma once
// The instrument image: the one object that holds the complete settings of the
// instrument (two generator parts of two channels each) and every hardware object that
// acts on them. Hardware classes are handed a CImageInstr* for the length of a call and
// reach the register bank, the serial trains and the calibration data through it.
//
// Members are public: the executor and the hardware classes use them by name.
#include <array>
#include <cstdint>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/COperatingMode.h"
#include "firmware/hardware/Carm.h"
#include "firmware/hardware/CparalleleInfProg.h"
#include "firmware/instrument/Csettings.h"
#include "firmware/instrument/ImageInputs.h"

class CImageInstr {
 public:
  CImageInstr() = default;
  virtual ~CImageInstr() = default;
  CImageInstr(const CImageInstr&) = delete;
  CImageInstr& operator=(const CImageInstr&) = delete;

  // --- active channel ---
  // 2 for 0 or above 4 (nothing changes), 0 for the channel already active, else 1.
  std::uint16_t setActiveChannel(std::uint16_t ch);
  std::uint16_t getUserActiveChannel() const { return m_userActiveChannel; }
  std::uint16_t getFirmwareActivePart() const { return m_firmwareActivePart; }
  std::uint16_t getfirmwareActiveChanPart() const { return m_firmwareActiveChanPart; }
  std::uint16_t getFirmwareActiveChannel() const { return m_firmwareActiveChannel; }
  // The power-up selection: user channel 1 and marker 0 of both parts.
  void resetActiveChannel();

  // Main-board revision (0 and 1 are revision B, 2 C, 3 D).
  std::uint16_t getMainBoardRev() const;

  // --- inputs from the sequence tables, the coupling and the modulation units ---
  void connectSequenceInputs(ISequenceInputs* in) { m_seqInputs = in; }
  void connectCouplingInputs(ICouplingInputs* in) { m_couplingInputs = in; }
  void connectRepTriggerInputs(IRepTriggerInputs* in) { m_repTriggerInputs = in; }
  const ISequenceInputs& sequenceInputs() const;
  const ICouplingInputs& couplingInputs() const;
  IRepTriggerInputs& repTriggerInputs();
  // Inter-instrument coupling status 2 or 4: this instrument follows its partner.
  bool isXInstSlave() const;

  // --- members, in construction order ---
  CCntrlReg m_serialCsReg;        // shadow of 0x20, the chip select of the serial trains
  CparalleleInfProg m_parallel;   // the FPGA control-register bank and its programming
  std::array<Carm, 2> m_arm{};    // by part
  std::array<COperatingMode, 2> m_operatingMode{};  // by part
  Csettings m_settings;
  std::uint16_t m_userActiveChannel = 1;
  std::uint16_t m_firmwareActivePart = 0;
  std::uint16_t m_firmwareActiveChanPart = 1;
  std::uint16_t m_firmwareActiveChannel = 1;
  std::array<std::uint16_t, 2> m_activeMarker{};  // by part, 0 or 1

 private:
  ISequenceInputs* m_seqInputs = nullptr;
  ICouplingInputs* m_couplingInputs = nullptr;
  IRepTriggerInputs* m_repTriggerInputs = nullptr;
};
