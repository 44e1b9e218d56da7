#pragma once
// The settings cache of the instrument image: per generator part, the hardware codes
// last derived from the image, the clock last taken, the segment and sequence that
// play, and the flags of what the next re-programming must still write. The derivation
// of the codes from the image (sequencer, trigger source, operating mode, slopes, smart
// trigger, jump mode) is part of this class too; it reads the image and writes no
// hardware.
#include <array>
#include <cstdint>

#include "firmware/hardware/IDeviceProgrammer.h"

class CImageInstr;

class Csettings : public IDeviceProgrammer {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;  // no segment / sequence / code
  static constexpr double kNoSclk = -100.0;       // below every clock the instrument makes

  Csettings();
  ~Csettings() override = default;
  Csettings(const Csettings&) = default;
  Csettings& operator=(const Csettings&) = default;

  // Forgets what was written: the flags and the segment/sequence/clock marks. The codes
  // and the abort flags stay as they are.
  void init();

  // --- accessors (part 0 or 1, not checked) ---
  void setMustUpSclk(std::uint16_t part, std::uint16_t v) { m_mustUpSclk[part] = v; }
  void setMustUpRef(std::uint16_t part, std::uint16_t v) { m_mustUpRef[part] = v; }
  void setMustUpSrc(std::uint16_t part, std::uint16_t v) { m_mustUpSrc[part] = v; }
  std::uint16_t getMustUpSclk(std::uint16_t part) const { return m_mustUpSclk[part]; }
  std::uint16_t getMustUpRef(std::uint16_t part) const { return m_mustUpRef[part]; }
  std::uint16_t getMustUpSrc(std::uint16_t part) const { return m_mustUpSrc[part]; }
  void setSlopetype(std::uint16_t part, std::uint16_t v) { m_slopeType[part] = v; }
  void setHWsyncMode(std::uint16_t part, std::uint16_t v) { m_HWsyncMode[part] = v; }
  void setHWTrgSlope(std::uint16_t part, std::uint16_t v) { m_HWTrgSlope[part] = v; }
  void setHWEvenSlope(std::uint16_t part, std::uint16_t v) { m_HWEvenSlope[part] = v; }
  void setSyncAdd(std::uint16_t part, std::uint32_t address) { m_syncAdd[part] = address; }
  std::uint16_t getHWSourceType(std::uint16_t part) const { return m_HWSourceType[part]; }
  std::uint16_t getHWOperatingMode(std::uint16_t part) const { return m_HWOperatingMode[part]; }
  std::uint16_t getHWTrgSlope(std::uint16_t part) const { return m_HWTrgSlope[part]; }
  std::uint16_t getHWEvenSlope(std::uint16_t part) const { return m_HWEvenSlope[part]; }
  std::uint16_t getSlopeType(std::uint16_t part) const { return m_slopeType[part]; }
  std::uint16_t getHWsyncMode(std::uint16_t part) const { return m_HWsyncMode[part]; }
  std::uint32_t getSyncAdd(std::uint16_t part) const { return m_syncAdd[part]; }
  std::uint32_t getHWSeqCount(std::uint16_t part) const { return m_HWSeqCount[part]; }
  std::uint16_t getJumpMode(std::uint16_t part) const { return m_jumpMode[part]; }
  void setAbortArrivedFlag(std::uint16_t part) { m_abortArrived[part] = true; }
  bool getAbortArrivedFlag(std::uint16_t part) const { return m_abortArrived[part]; }
  void resetAbordArrivedFlag(std::uint16_t part) { m_abortArrived[part] = false; }

  // --- derived codes of one part (read the image, write no hardware) ---
  void setHWSeqMode(std::uint16_t part, CImageInstr* image, std::uint16_t* seqMode, std::uint16_t* advSeqMode,
                    std::uint32_t* count, std::uint8_t shortWave, std::uint16_t burstStatus);
  void setHWSeqModeSlave(std::uint16_t part, CImageInstr* image, std::uint16_t* seqMode,
                         std::uint16_t* advSeqMode, std::uint32_t* count, std::uint8_t shortWave,
                         std::uint16_t burstStatus);
  std::uint16_t updateHWOperatingMode(std::uint16_t part, std::uint16_t runMode, std::uint16_t funcMode,
                                      std::uint32_t delay, std::uint16_t arm, std::uint16_t advanceMode,
                                      std::uint16_t controlSource, std::uint16_t boardRev);
  std::uint16_t setHWOperatingMode(std::uint16_t part, CImageInstr* image);
  std::uint16_t setHWOperatingMode(CImageInstr* image);
  std::uint16_t updateHWSourceType(std::uint16_t part, CImageInstr* image);
  std::uint16_t setHWSourceType(std::uint16_t part, CImageInstr* image);
  std::uint16_t setSmartTrgType(std::uint16_t part, CImageInstr* image);
  std::uint16_t setSmartTypeNumbers(std::uint16_t part, std::uint16_t type, CImageInstr* image);
  std::uint16_t setSlopetype(std::uint16_t part, CImageInstr* image);
  std::uint16_t setJumpMode(std::uint16_t part, CImageInstr* image);

  // --- derived settings variables (read the image, write no hardware) ---
  // The segment (or sequence) the part has to play by its function mode; 0xFFFF when
  // none.
  std::uint16_t setHwActiveSeg(std::uint16_t part, CImageInstr* image);
  // Function mode, run mode, trigger source, clock, segment or sequence with its place
  // and the sequencer's advance mode and count of one part; 1 when the clock, the
  // segment or the sequence took a new value.
  std::uint16_t actualizeSettingsVariables(std::uint16_t part, CImageInstr* image);
  // Coupled parts: part 1's variables from part 0's (derived before).
  void actualizeSettingsVariables(CImageInstr* image);
  // The active segment or sequence and its place brought up to date; 1 on a change.
  std::uint16_t updateSettingsSeg(std::uint16_t part, CImageInstr* image);
  // The derivation and every hardware code of one part, compared with the cache; 1 on a
  // change, which is also kept until the re-programming (while it is kept, nothing is
  // derived again; with suppress 0 the segment is refreshed once instead).
  std::uint16_t updateSettingsVariables(std::uint16_t part, std::uint16_t suppress, CImageInstr* image);
  // Coupled parts: both parts' codes, part 1 following part 0.
  std::uint16_t updateSettingsVariables(CImageInstr* image);

  // --- clock, skew and coupling writes ---
  // Clock range, clock-compensation line and the banks' compensation registers for
  // sample clock f.
  void setCLKXComp(std::uint16_t part, double f, CImageInstr* image);
  void sendHWCLKXComp(std::uint16_t part, std::int16_t number, CImageInstr* image);
  // Part 0 on the external clock (or the partner instrument's): source, divider and
  // compensation; nothing for part 1.
  void setSclkExternal(std::uint16_t part, CImageInstr* image);
  // Part 1 fed from part 0.
  void setSclkSlave(CImageInstr* image);
  void setXinstSkew(std::uint16_t part, CImageInstr* image);
  void setHwXInstCoupleBits(CImageInstr* image);
  // Moves the part's clock-compensation line to the number it holds.
  void setDelayClkx(std::uint16_t part, CImageInstr* image);
  void setInterChanSkewVal(std::uint16_t part, CImageInstr* image);

  // --- outputs and sync output ---
  // The outputs of a part as the user set them.
  void UpdateOutputState(std::uint16_t part, CImageInstr* image);
  // One software trigger of part 0 and the coupling's fast offset, when part 0 starts
  // by trigger.
  void sendEnable(CImageInstr* image);
  // Sync-output mode code and address (16-point units) of a part; pure.
  std::uint16_t setHWsyncMode(std::uint16_t part, CImageInstr* image);
  std::uint32_t setSyncAdd(std::uint16_t part, CImageInstr* image);

  // --- stopping a bank for a memory or table access ---
  // Bank 0 or 1: run enable dropped, the part's outputs and markers off, a 10 ms pause,
  // the neutral trigger set-up (operating mode 3, no smart trigger, no delay, jump mode
  // 0) and +0x08 bit 0 set. Bank 2 (digital data): run enable set and the same trigger
  // set-up, without the output, marker and pause steps. Once per bank: nothing while
  // m_mustWrite[bank] is set; the re-programming of the part clears it.
  void prepHw4Settings(std::uint16_t bank, CImageInstr* image);
  // The outputs of a part off: by the part train's relay bits, or (device option "New
  // Output On/Off Algorithm") each channel that is on through its output path and LED.
  void TurnOutputStateOff(std::uint16_t part, CImageInstr* image);

  // --- re-programming a part ---
  // Device 0 or 1 re-programs that part (with the digital-data option, part 0 together
  // with the digital bank); 3 or more re-programs both parts coupled. Clears the
  // m_mustWrite marks of the banks it programmed and the derivation marks.
  void setDevice(CImageInstr* image, std::uint16_t device) override;
  // The single-part sequence for part m_device.
  void setSegment(CImageInstr* image);
  // The single-part sequence for part 0 and the digital bank.
  void setSegmentDigital(CImageInstr* image);
  // Both parts (and, in the digital form, the digital bank) as one coupled instrument.
  void SetDeviceCouple(CImageInstr* image);
  void SetDeviceCoupleDigital(CImageInstr* image);
  // The part's DDS tuned to `sclk` and the clock compensation for it; refOsc 0 internal,
  // 1 external reference oscillator.
  void setNewSclkVal(std::uint16_t part, double sclk, std::uint8_t refOsc, CImageInstr* image);
  // First stage of the re-programming of a bank: stopped, memory and address modes,
  // what to play, and the run-control pulses; the bank is left with run enable clear.
  void R7FirstPart(std::uint16_t bank, CImageInstr* image);

  // Logs the exception being handled as the failure of operation `op` and sets the
  // image's failure mark; called inside a catch block.
  static void reportFailure(const char* op, int line, CImageInstr* image) noexcept;

  // Fields: the re-programming code reads and writes them directly.
  std::array<bool, 3> m_mustWrite{};  // per bank
  bool m_varsUpdated = false;
  bool m_segUpdated = false;
  std::array<bool, 2> m_abortArrived{};
  std::array<std::uint16_t, 2> m_HWOperatingMode{};
  std::array<std::uint16_t, 2> m_startTrigger{};
  std::array<std::uint16_t, 2> m_smartTrgType{};
  std::array<std::uint16_t, 2> m_HWSourceType{};
  std::array<std::uint16_t, 2> m_HWSeqMode{};
  std::array<std::uint16_t, 2> m_HWAdvSeqMode{};
  std::array<std::uint32_t, 2> m_HWSeqCount{};
  std::array<std::uint16_t, 2> m_slopeType{};
  std::array<std::uint16_t, 2> m_HWTrgSlope{};
  std::array<std::uint16_t, 2> m_HWEvenSlope{};
  std::array<std::uint16_t, 2> m_armSource{};
  std::array<std::uint16_t, 2> m_funcMode{};
  std::array<std::uint16_t, 2> m_runMode{};
  std::array<std::uint16_t, 2> m_trgSource{};
  std::array<double, 2> m_sclk{};
  std::array<std::uint16_t, 2> m_activeSeg{};
  std::array<std::uint16_t, 2> m_activeSeq{};
  std::array<std::uint16_t, 2> m_HWsyncMode{};
  std::array<std::uint32_t, 2> m_syncAdd{};
  std::uint16_t m_device = 0;
  std::array<std::uint16_t, 2> m_jumpMode{};
  std::array<std::uint32_t, 2> m_segStartAdd{};
  std::array<std::uint32_t, 2> m_segLength{};
  std::array<std::uint16_t, 2> m_advanceMode{};
  std::array<std::uint16_t, 2> m_mustUpSclk{};
  std::array<std::uint16_t, 2> m_mustUpSrc{};
  std::array<std::uint16_t, 2> m_mustUpRef{};
  std::array<std::uint16_t, 2> m_mustWriteTrigDel{};

 private:
  // Pieces of the re-programming sequences.
  void writeArmSource(std::uint16_t part, CImageInstr* image);
  void serveReferenceAndClock(std::uint16_t part, CImageInstr* image);
  void programCoupled(bool digital, CImageInstr* image);
};
