#pragma once
// The instrument image: the one object that holds the complete settings of the
// instrument (two generator parts of two channels each) and every hardware object that
// acts on them. Hardware classes are handed a CImageInstr* for the length of a call and
// reach the register bank, the serial trains and the calibration data through it.
//
// Members are public: the executor and the hardware classes use them by name.
#include <array>
#include <cstdint>

#include "firmware/hardware/CCalib.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/CCompensation.h"
#include "firmware/hardware/CDDSInf.h"
#include "firmware/hardware/CDelays.h"
#include "firmware/hardware/COperatingMode.h"
#include "firmware/hardware/COutput.h"
#include "firmware/hardware/CSclk.h"
#include "firmware/hardware/CSerialTrain1.h"
#include "firmware/hardware/CSerialTrain2.h"
#include "firmware/hardware/Carm.h"
#include "firmware/hardware/CoutputHard.h"
#include "firmware/hardware/CparalleleInfProg.h"
#include "firmware/hardware/CsyncOut.h"
#include "firmware/hardware/ICalibData.h"
#include "firmware/instrument/CCouple.h"
#include "firmware/instrument/CDevOpts.h"
#include "firmware/instrument/CFailureMark.h"
#include "firmware/instrument/CXInstCouple.h"
#include "firmware/instrument/Csettings.h"
#include "firmware/instrument/SUPDATE_FLAG.h"
#include "firmware/storage/CStoreManag.h"
#include "firmware/wavemem/CControlBits.h"
#include "firmware/wavemem/CadvSeqInf.h"
#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/CsegInf.h"
#include "firmware/wavemem/CseqInf.h"
#include "firmware/wavemem/IDwlArbMem.h"
#include "firmware/wavemem/SeqStepList.h"
#include "firmware/waveunits/CDigitalPodManag.h"
#include "firmware/waveunits/CStdDc.h"
#include "firmware/waveunits/CStdExponent.h"
#include "firmware/waveunits/CStdGauss.h"
#include "firmware/waveunits/CStdNoise.h"
#include "firmware/waveunits/CStdRamp.h"
#include "firmware/waveunits/CStdSinc.h"
#include "firmware/waveunits/CStdSine.h"
#include "firmware/waveunits/CStdSquare.h"
#include "firmware/waveunits/CStdTriangle.h"
#include "firmware/waveunits/CStdWaveManag.h"
#include "firmware/waveunits/CDigitalWaveManag.h"
#include "firmware/waveunits/CModulatGenUnit.h"
#include "firmware/waveunits/CDPulsGenUnit.h"
#include "firmware/waveunits/CPattGenUnit.h"
#include "firmware/waveunits/CUserExtWave.h"
#include "firmware/waveunits/CUserWaveManag.h"
#include "firmware/waveunits/CSine4.h"
#include "firmware/waveunits/CSquare16.h"
#include "firmware/waveunits/CSquare2.h"
#include "firmware/waveunits/CSquare4.h"
#include "firmware/waveunits/CWavCmpsrManag.h"
#include "wavgen/core/CBaseConsts.h"

class CWavGenUnit;

class CImageInstr : public IDwlArbMem {
 public:
  // Gives the four sequence node pools their nodes (part 0 sequences, part 0 advanced,
  // part 1 sequences, part 1 advanced) and connects the digital pods to the calibration.
  CImageInstr();
  // Frees the pools' nodes in the same order before the members go.
  ~CImageInstr() override;
  CImageInstr(const CImageInstr&) = delete;
  CImageInstr& operator=(const CImageInstr&) = delete;

  // --- active channel ---
  // 2 for 0 or above 4 (nothing changes), 0 for the channel already active, else 1.
  std::uint16_t setActiveChannel(std::uint16_t ch);
  std::uint16_t getUserActiveChannel() const { return m_userActiveChannel; }
  std::uint16_t getFirmwareActivePart() const { return m_firmwareActivePart; }
  std::uint16_t getfirmwareActiveChanPart() const { return m_firmwareActiveChanPart; }
  std::uint16_t getFirmwareActiveChannel() const { return m_firmwareActiveChannel; }
  // Main-board revision (0 and 1 are revision B, 2 C, 3 D), from the options record.
  std::uint16_t getMainBoardRev() const { return m_devOpts.GetMainBoardRev(); }

  // Brings every setting and the hardware into the power-up state: mode 0 full, 1 one
  // calibration step (the calibration buffers, the active channel, the calibrated delays,
  // the output numbers and the compensation ranges are left alone), 5 full with the
  // store manager left alone. A failure is logged, ends the initialisation early and
  // sets the failure mark.
  void init(std::uint16_t mode);

  // The calibration data the hardware classes read: the factory calibration (m_calib),
  // or, for tests of the hardware classes, another object connected in its place.
  void connectCalibData(const ICalibData* calib) { m_calibData = calib; }
  const ICalibData& calib() const;

  // Writes the computed amplitude and offset numbers of firmware channel 0..3 (with the
  // new on/off algorithm only while the output is on).
  void WriteAmplOffsNumbers(int channel);
  // The amplitude calibration byte of channel c for its voltage-limit calibration index.
  std::uint8_t amplCalByte(std::uint16_t c) const;

  // The hardware update of one part: its pending requests in their fixed order, each
  // cleared as it is handled. 0 when done (also after an exception, which is logged and
  // leaves the requests not reached pending), else an error row or a request code for
  // the caller.
  std::uint16_t doUpdateHardware(SUPDATE_FLAG* flags, std::uint16_t part);

  // A computed waveform: the unit designs (when it must) and writes its wave for the
  // active user channel, then 1.10 is raised and the design's amplitude and offset go to
  // the part's outputs. An error row, 0 on success; a failed build changes no request and
  // no output. `kind` (3 modulation, 4 pattern, 5 digital pulse) changes nothing.
  std::uint16_t CreateWave(SUPDATE_FLAG* flags, std::uint16_t part, std::uint16_t userChannel, std::uint16_t kind,
                           CWavGenUnit& unit);
  // Applies design amplitudes and offsets (two per design channel, mask bits 0/1 and 2/3)
  // to the part's outputs; an amplitude outside the channel's range is row 16 and leaves
  // that output alone.
  std::uint16_t UpdateDevOutputSettings(std::uint16_t part, float* ampl, float* offs, std::uint8_t mask);

  // The standard shape object of a shape number 0..8; any other number gives the sine.
  // Changes nothing: the caller makes it a channel's shape object.
  CArbWaveBase* setActiveWavePtr(std::uint16_t shape);
  // The user shape object of a user-shape number 0..7; any other number (8 included)
  // gives the user sine. Changes nothing.
  CArbWaveBase* setUserActiveWavePtr(std::uint16_t shape);

  // --- the settings of a factory-calibration point (on the active part and channel) ---
  // A standard wave.
  void setCalibSettings(std::uint16_t shape, double freq, std::uint16_t run, float ampl, float offs,
                        std::uint8_t voltLimit, std::uint16_t markers, SUPDATE_FLAG* flags);
  // A user wave in segment 3, the output settings on the active channel.
  void setCalibSettings(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles, double sclk, float ampl,
                        float offs, std::uint8_t voltLimit, std::uint16_t markers, SUPDATE_FLAG* flags);
  // The same, the output settings on both channels of the active part.
  void setCalibSettingsSclk(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles, double sclk, float ampl,
                            float offs, std::uint8_t voltLimit, std::uint16_t markers, SUPDATE_FLAG* flags);
  // Both parts coupled with the same user wave; raises nothing and answers 0x8003.
  std::uint16_t setCalibSettingsCouple(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles, double sclk,
                                       std::uint16_t run, float ampl, float offs, std::uint8_t voltLimit,
                                       SUPDATE_FLAG* flags);
  // The digital output at twice the clock and length (0x8004), or with a 50 % square on
  // part 0 and the internal trigger (0x8006); 0 and nothing done without the option.
  std::uint16_t setCalibSettingsDigital(double sclk, std::uint32_t length, std::uint16_t duty, std::uint8_t pod);
  std::uint16_t setCalibSettingsDigital(double sclk, std::uint32_t length);

  // --- IDwlArbMem: segment tables, segment data and sequence tables of the parts ---
  std::uint16_t prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                std::uint16_t firstSeg, const std::uint32_t* lengths) override;
  std::uint16_t prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                   std::uint16_t modeWord) override;
  std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                              const std::uint16_t* bufB) override;
  std::uint16_t downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) override;
  void endDownload(std::uint16_t chan, std::uint16_t code) override;
  std::uint16_t writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                              std::uint32_t count) override;

  // Inter-instrument coupling status 2 or 4: this instrument follows its partner.
  bool isXInstSlave() const;

  // --- generator units ---
  // The unit of a generator mode (4 modulation, 5 digital pulse, 6 pattern) of a part:
  // the image's own (m_modulat, m_dPuls, m_patt) unless a test put a unit of its own in
  // its place. Another mode has no unit: std::invalid_argument.
  CWavGenUnit& generatorUnit(std::uint16_t mode, std::uint16_t part);
  const CWavGenUnit& generatorUnit(std::uint16_t mode, std::uint16_t part) const;
  // A test's unit in place of the image's own for a generator mode and part (scripted
  // designs); null puts the own one back.
  void substituteGeneratorUnit(std::uint16_t mode, std::uint16_t part, CWavGenUnit* unit);

  // --- members, in construction order (by part: index 0/1; by firmware channel: 0..3) ---
  CDevOpts m_devOpts;              // installed options and main-board revision
  CCntrlReg m_serialCsReg;         // shadow of 0x20, the chip select of the serial trains
  CparalleleInfProg m_parallel;    // the FPGA control-register bank and its programming
  CSerialTrain1PartA m_trainPartA; // control train of part 0 (strobe 0x1000)
  CSerialTrain1PartB m_trainPartB; // control train of part 1 (strobe 0x1004)
  std::array<CSerialTrain2, 2> m_trimmerTrain{};  // by part (strobes 0x1008, 0x100C)
  CDDSInf m_dds;
  std::array<CDelays, 2> m_clkCompDelay{};  // by part; each line gets its strobe at initialisation
  std::array<CDelays, 2> m_markerDelay{};
  std::array<CDelays, 2> m_skewDelay{};
  CDelays m_xInstSkewDelay;
  CDelays m_coupleSkewDelay;
  CSclk m_sampleClock;
  std::array<Carm, 2> m_arm{};
  std::array<COperatingMode, 2> m_operatingMode{};
  std::array<std::array<CControlBits, 2>, 2> m_markers{};  // by part, then marker 0/1
  std::array<CStdWaveManag, 2> m_stdWave;  // by part: standard-waveform manager
  CDigitalWaveManag m_digitalWave;  // writer of the digital data memory (channel 5)
  // The standard shape set, shared by both parts' standard-waveform managers.
  CStdExponent m_exponent;  // shape 6
  CStdGauss m_gauss;        // shape 5
  CStdSine m_sine;          // shape 0
  CStdTriangle m_triangle;  // shape 1
  CStdSquare m_square;      // shape 2
  CStdSinc m_sinc;          // shape 4
  CStdNoise m_noise;        // shape 7
  CStdRamp m_ramp;          // shape 3
  CStdDc m_dc;              // shape 8
  CDigitalPodManag m_digitalPods;  // the two digital output pods
  std::array<CUserWaveManag, 2> m_userWave;  // by part: built-in user waveforms
  // The user shape set, shared by both parts' user-waveform managers.
  CStdSine m_userSine;          // user shape 0
  CStdTriangle m_userTriangle;  // user shape 1
  CStdSquare m_userSquare;      // user shape 2
  CSine4 m_userSine4;           // user shape 3
  CSquare4 m_userSquare4;       // user shape 4
  CSquare16 m_userSquare16;     // user shape 5
  CSquare2 m_userSquare2;       // user shape 6
  CStdDc m_userDc;              // user shape 7
  CUserExtWave m_userExtWave;  // writer of downloaded and computed segments of both parts
  Csettings m_settings;
  std::array<SeqNodesPool, 2> m_seqNodePool;     // by part: nodes of the sequence lists
  std::array<SeqNodesPool, 2> m_advSeqNodePool;  // by part: nodes of the advanced-sequence list
  std::array<CsegInf, 2> m_segInf{};  // by part: segment table and memory allocation (part 0's also serves the digital data)
  std::array<CseqInf, 2> m_seqInf;               // by part: sequence tables
  std::array<CadvSeqInf, 2> m_advSeqInf;         // by part: advanced sequence
  std::array<COutput, 4> m_output{};  // by firmware channel
  CoutputHard m_outputHard;
  CsyncOut m_syncOut;
  CCalib m_calib;                  // the factory calibration in the EEPROM
  std::uint16_t m_userActiveChannel = 1;
  std::uint16_t m_firmwareActivePart = 0;
  std::uint16_t m_firmwareActiveChanPart = 1;
  std::uint16_t m_firmwareActiveChannel = 1;
  CCompensation m_clkComp;     // analog banks
  CCompensation m_clkCompDig;  // digital bank
  std::array<std::uint16_t, 2> m_activeMarker{};  // by part, 0 or 1
  CCouple m_couple{3};            // coupling of the two parts
  CXInstCouple m_xInstCouple{3};  // coupling with a second instrument
  KavorElectronics::WavGen::CBaseConsts m_baseConsts;  // device constants of every waveform generator
  CModulatManag m_modulat;  // the modulation units of the two parts
  // Set when an operation of the image caught a failure; the executor reports it once.
  CFailureMark m_failureMark;
  CWavCmpsrManag m_wavCmpsr;  // the two wave composers (by part)
  CDwlAdapter m_dwlAdapter;  // streams remote waveform and digital data into segments
  CStoreManag m_storeManag;  // setups stored and recalled
  CDPulsManag m_dPuls;       // by part: digital pulse generator units (function mode 5)
  CPattManag m_patt;         // by part: pattern generator units (function mode 6)

 private:
  void initPartMarkers(std::uint16_t part, std::uint16_t mode, bool full);
  void initOutputNumbers(std::uint16_t part);
  // A calibrated delay line put on number `zero` at once, then slewed (forced) to the
  // number of its calibration value.
  void slewFromZero(CDelays& line, std::int16_t zero, std::int16_t calibration);
  // The part's standard-waveform manager reset, each channel on the object of its shape.
  void initStdWave(std::uint16_t part);
  // The part's user-waveform manager reset, both channels on the user sine.
  void initUserWave(std::uint16_t part);
  // Pieces of the calibration settings.
  void applyCalibOutput(std::uint16_t c, float ampl, float offs, std::uint8_t voltLimit);
  void applyCalibMarkers(std::uint16_t p, std::uint16_t markers);
  void applyCalibUserWave(std::uint16_t p, std::uint16_t shape, std::uint32_t length, std::uint16_t cycles);
  void setCalibUserSettings(bool bothChannels, std::uint16_t shape, std::uint32_t length, std::uint16_t cycles,
                            double sclk, float ampl, float offs, std::uint8_t voltLimit, std::uint16_t markers,
                            SUPDATE_FLAG* flags);

  std::array<std::array<CWavGenUnit*, 2>, 3> m_substituteUnits{};  // by generator mode 4..6, then part
  const ICalibData* m_calibData = nullptr;
};
