#pragma once
// The digital-data writer: writes segments of the digital data memory (bank 0x100, data
// port 0x104), whose segments are entries of part 0's segment table. Each 32-bit digital
// word goes to the 16-bit port as two writes, bits 15..0 first; a segment is preceded in
// memory by 8 prefix words.
//
// One segment: prepareDownloadSeg opens its window and the download context,
// downloadBlock sends 32-bit words, endDownload closes the burst. The download adapter
// opens digital segments in DWM_COMBINED and sends the lead-in itself, so a block goes
// to the port as it is.
//
// Threads: as the user-wave writer (the main thread, or the thread that receives a
// remote block while the main thread waits). No lock of its own.
#include <cstdint>

#include "firmware/wavemem/CHardArbMem.h"

class CImageInstr;

class CDigitalWaveManag : public CHardArbMem {
 public:
  enum DownloadStatus : std::uint16_t { kIdle = 0, kPrepared = 1, kFirstBlock = 2, kLaterBlocks = 3, kEnded = 4 };
  static constexpr std::uint16_t kRowReceiveFault = 75;
  static constexpr std::uint16_t kRowUndefined = 115;
  static constexpr std::uint16_t kRowIllegalArgument = 123;
  static constexpr std::uint16_t kNoMode = 5;  // the mode of an empty context

  CDigitalWaveManag() : CHardArbMem(0) {}
  ~CDigitalWaveManag() override = default;

  // Changes none of the download fields.
  void init() {}
  // Empty download context: mode 5, segment 0, status 0.
  void ResetTempInf();

  std::uint16_t getActDownloadMode() const { return m_dwlMode; }
  std::uint16_t getDownloadStatus() const { return m_downloadStatus; }
  std::uint16_t getDownloadSegment() const { return m_segNo; }

  // Opens digital segment `seg` (1 .. 32000, defined in part 0's table and at least len
  // points long) on the bank of `part` with a mode below 4 (the whole word).
  std::uint16_t prepareDownloadSeg(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t mode,
                                   CImageInstr* img);
  // n 32-bit words (a multiple of 8); only DWM_COMBINED writes.
  std::uint16_t downloadBlock(std::uint16_t part, std::uint32_t n, const std::uint32_t* words, CImageInstr* img);
  // Six words of 0 end the burst.
  void endDownload(CImageInstr* img);

  // --- the digital wave that accompanies an analogue wave ---
  // The duty cycle (percent high) of the built wave; not checked.
  void setDutyCycle(std::uint16_t duty) { m_dutyCycle = duty; }
  std::uint16_t getDutyCycle() const { return m_dutyCycle; }
  // One period of len words: w[0] low, w[1] .. w[k - 1] high (k = duty x len / 100),
  // the rest low; with the stored duty cycle or a given one.
  void buildDigitalWave1(std::uint32_t len, std::uint32_t* words) const {
    buildDigitalWave1(len, m_dutyCycle, words);
  }
  static void buildDigitalWave1(std::uint32_t len, std::uint16_t duty, std::uint32_t* words);
  // Writes digital segment `seg` (an entry of part 0's table): 8 prefix words, then the
  // period of len words `reps` times, clipped to what the segment's data units hold (8
  // words per 16 points), then six words of 0. Nothing for an empty period, an undefined
  // segment or a window that does not open.
  void createDigitalWaveForm(std::uint32_t len, std::uint16_t seg, CImageInstr* img, std::uint32_t reps = 1);

 private:
  std::uint16_t m_dutyCycle = 0;       // percent high of the built digital wave
  std::uint16_t m_dwlMode = kNoMode;   // DWM_MODE of the segment being written
  std::uint16_t m_segNo = 0;
  std::uint16_t m_downloadStatus = kIdle;
};
