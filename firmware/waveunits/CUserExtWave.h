#pragma once
// The user-wave writer: writes segments of the analog channel pairs for the image's
// download operations (computed designs of the generator units, composed and downloaded
// waves), and keeps the user's download settings that go into the mode word of a remote
// waveform download. One in the image, serving both parts.
//
// One segment: prepareDownloadSeg opens its memory window and the download context,
// downloadBlock sends blocks of points (the first with the segment's prefix group),
// endDownload closes the burst. `first` carries the samples of the pair's channel 0
// (user channel 2 or 4, words 0-15 of a group), `second` those of channel 1 (user
// channel 1 or 3, words 16-31) or, in DWM_COMBINED, the combined stream.
//
// Threads: the main thread for the generator units and the composer; the thread that
// receives a remote block while the main thread waits. No lock of its own.
#include <cstdint>

#include "firmware/wavemem/CHardArbMem.h"

class CImageInstr;

class CUserExtWave : public CHardArbMem {
 public:
  // Download status of the context.
  enum DownloadStatus : std::uint16_t {
    kIdle = 0,       // no segment prepared
    kPrepared = 1,   // prepared, no block yet
    kFirstBlock = 2, // the first block (with the prefix group) written
    kLaterBlocks = 3,
    kEnded = 4,
  };
  static constexpr std::uint16_t kRowMemory = 20;
  static constexpr std::uint16_t kRowAllocation = 28;
  static constexpr std::uint16_t kRowReceiveFault = 75;
  static constexpr std::uint16_t kRowIllegalArgument = 123;

  CUserExtWave();
  ~CUserExtWave() override = default;

  // Any kind but 3: user download mode 1 and an empty download context.
  void init(std::uint16_t kind);

  // --- the user's download settings (setters: 2 out of range, 0 unchanged, 1 changed) ---
  std::uint32_t getUserDownloadMode() const { return m_userDownloadMode; }
  std::uint16_t setUserDownloadMode(std::uint32_t mode);
  std::uint32_t GetWaveResolution() const { return m_waveResolution; }
  std::uint16_t SetWaveResolution(std::uint32_t value);

  // --- the download context ---
  std::uint16_t getActDownloadMode() const { return m_dwlMode; }
  std::uint16_t getDownloadStatus() const { return m_downloadStatus; }
  std::uint16_t getDownloadFlags() const { return m_dwlFlags; }
  std::uint16_t getDownloadSegment() const { return m_segNo; }
  std::uint16_t getDownloadPart() const { return m_part; }
  void setdownloadStatus(std::uint16_t status) { m_downloadStatus = status; }
  void resetTempInf();

  // --- the segment writer ---
  // Opens segment `seg` of the part's table for writing with a download mode word.
  std::uint16_t prepareDownloadSeg(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t modeWord,
                                   CImageInstr* img);
  // n points per channel (a multiple of 16).
  std::uint16_t downloadBlock(std::uint16_t part, std::uint32_t n, const std::uint16_t* first,
                              const std::uint16_t* second, CImageInstr* img);
  // Closes the burst; the markers of the active user segment are placed anew.
  void endDownload(std::uint16_t part, CImageInstr* img);

 private:
  // Status change of a block that carries data: the first after prepareDownloadSeg
  // carries the prefix group (1), later ones none (0).
  std::uint16_t nextPrefix();

  std::uint32_t m_userDownloadMode = 1;  // DWM_MODE 0..3 of remote waveform downloads
  std::uint32_t m_waveResolution = 0;    // 1: every received sample fills two points
  // The download context of the segment being written.
  std::uint16_t m_dwlFlags = 0;          // bits 15..12 of its mode word
  std::uint16_t m_dwlMode = 0;           // bits 11..0
  std::uint16_t m_segNo = 0;
  std::uint16_t m_downloadStatus = kIdle;
  std::uint16_t m_part = 0;
};
