#pragma once
// The LCD of a PC build: 76,800 bytes of frame memory (320 x 240 x 8, all index 0 at
// start), a 256-entry colour map that starts as the kit's fixed palette, and the picture
// "/sim/lcd.png" under the instrument root: an 8-bit indexed PNG whose pixels are the
// frame's indexes and whose palette is the applied colour map as the display shows it
// (3 bits per component). The picture is written when the frame or the applied colour
// map changed since the last write: by flush(), at most once per 100 ms of the clock
// seam (a change held back goes out with the first flush after that), and always by the
// last unmapping or close. The GUI thread's waits keep the frame in view: sleepShowing
// writes a change before it sleeps, or as soon as the 100 ms allow when the sleep lasts
// that long; showNow waits out the rest of the 100 ms when it must, then writes.
#include <linux/fb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/frame_buffer.h"
#include "platform/lcd_format.h"

namespace platform {

class SimFrameBuffer final : public IFrameBufferDevice {
 public:
  // The calls a test can make fail (errno EIO).
  enum class Request { Open, FixedInfo, VariableInfo, PutVariableInfo, GetColourMap, PutColourMap, Map, kCount };
  static constexpr const char* kPicturePath = "/sim/lcd.png";
  static constexpr std::uint64_t kMinWriteGapMs = 100;

  SimFrameBuffer();
  int openDevice() override;
  int getFixedInfo(int fd, fb_fix_screeninfo* info) override;
  int getVariableInfo(int fd, fb_var_screeninfo* info) override;
  int putVariableInfo(int fd, const fb_var_screeninfo& info) override;
  int getColourMap(int fd, fb_cmap* map) override;
  int putColourMap(int fd, const fb_cmap& map) override;
  void* map(int fd, std::size_t length) override;
  int unmap(void* base, std::size_t length) override;
  int closeDevice(int fd) override;
  void flush() override;
  void sleepShowing(std::uint32_t ms) override;
  void showNow() override;
  void lockFrame() override { mutex_.lock(); }
  void unlockFrame() override { mutex_.unlock(); }

  // ---- tests and tools ----
  void failRequest(Request request, bool fail = true);
  int openDescriptors() const;
  int mappings() const;
  // Pictures written so far.
  std::uint64_t pictureWrites() const;
  std::vector<std::uint8_t> frame() const;
  // Writes the picture of the frame as it is now to any host file (golden pictures);
  // false when it cannot be written.
  bool savePicture(const std::string& hostPath) const;
  std::array<lcd::CmapEntry, lcd::kPaletteSize> colourMap() const;
  fb_var_screeninfo variableInfo() const;
  // Back to the state at start: frame 0, the initial colour map and screen information,
  // no failing request, nothing written yet. Only while no descriptor is open.
  void reset();

 private:
  bool validFd(int fd) const;  // mutex_ held
  bool failing(Request r, int fd);  // mutex_ held: errno set when false is not returned
  // Milliseconds until a change held back by the gap between writes may be written; 0
  // when nothing is held back.
  std::uint64_t writeIfChanged(bool force);

  mutable std::mutex mutex_;  // the device: descriptors, mappings, memory, colour map
  std::unique_ptr<std::uint8_t[]> memory_;
  std::array<lcd::CmapEntry, lcd::kPaletteSize> cmap_{};
  fb_var_screeninfo var_{};
  std::set<int> fds_;
  int nextFd_ = 2000;
  int mappings_ = 0;
  bool everOpened_ = false;
  std::array<bool, static_cast<std::size_t>(Request::kCount)> failing_{};

  mutable std::mutex writeMutex_;  // the picture: what was written last, and when
  std::vector<std::uint8_t> lastFrame_;
  std::array<lcd::CmapEntry, lcd::kPaletteSize> lastCmap_{};
  std::string lastPath_;
  std::uint64_t lastWriteMs_ = 0;
  std::uint64_t writes_ = 0;
  bool failureLogged_ = false;
};

// The process's simulated LCD.
SimFrameBuffer& defaultSimFrameBuffer();

}  // namespace platform
