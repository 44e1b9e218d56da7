#pragma once
// The LCD's frame buffer as the display driver reaches it: the instrument opens the
// frame-buffer device "/dev/fb0"; a PC build uses the simulated LCD instead. The driver
// makes the same open / screen-information / colour-map / map / unmap / close calls on
// either backend, so its checks and messages are the same on both.
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class IFrameBufferDevice {
 public:
  virtual ~IFrameBufferDevice() = default;
  // Opens the device read-write, close-on-exec: a descriptor, or -1 with errno set.
  virtual int openDevice() = 0;
  // The requests FBIOGET_FSCREENINFO, FBIOGET_VSCREENINFO, FBIOPUT_VSCREENINFO,
  // FBIOGETCMAP and FBIOPUTCMAP: 0, or -1 with errno set.
  virtual int getFixedInfo(int fd, fb_fix_screeninfo* info) = 0;
  virtual int getVariableInfo(int fd, fb_var_screeninfo* info) = 0;
  virtual int putVariableInfo(int fd, const fb_var_screeninfo& info) = 0;
  virtual int getColourMap(int fd, fb_cmap* map) = 0;
  virtual int putColourMap(int fd, const fb_cmap& map) = 0;
  // Maps length bytes of the frame memory, readable, writable and shared: the base, or
  // MAP_FAILED with errno set.
  virtual void* map(int fd, std::size_t length) = 0;
  // 0, or -1 with errno set.
  virtual int unmap(void* base, std::size_t length) = 0;
  virtual int closeDevice(int fd) = 0;
  // Brings what was drawn to where it is seen. The instrument's LCD shows the memory
  // itself, so this does nothing there; the simulated LCD writes its picture.
  virtual void flush() {}
  // The waits of the GUI thread keep what was drawn before them in view. sleepShowing
  // sleeps ms milliseconds of the clock seam (a notice's time, the kit's delay); showNow
  // comes before a call of unknown length (an interface restart) and returns once the
  // frame is seen. The instrument's LCD shows every write at once, so both only do what
  // is left (sleep, nothing); the simulated LCD writes its picture first.
  virtual void sleepShowing(std::uint32_t ms);
  virtual void showNow() {}
  // Drawing that must reach the picture whole (the boot screen, the progress bars, drawn
  // from more than one thread) holds the frame lock while it writes the memory. The
  // instrument's LCD shows every write at once, so this does nothing there; the simulated
  // LCD copies its frame for the picture under the same lock.
  virtual void lockFrame() {}
  virtual void unlockFrame() {}
};

// The instrument's backend: a Linux frame-buffer device ("/dev/fb0" on the board).
class DevFrameBuffer final : public IFrameBufferDevice {
 public:
  explicit DevFrameBuffer(std::string devicePath = "/dev/fb0");
  int openDevice() override;
  int getFixedInfo(int fd, fb_fix_screeninfo* info) override;
  int getVariableInfo(int fd, fb_var_screeninfo* info) override;
  int putVariableInfo(int fd, const fb_var_screeninfo& info) override;
  int getColourMap(int fd, fb_cmap* map) override;
  int putColourMap(int fd, const fb_cmap& map) override;
  void* map(int fd, std::size_t length) override;
  int unmap(void* base, std::size_t length) override;
  int closeDevice(int fd) override;

 private:
  std::string path_;
};

// The backend in force: "/dev/fb0" in the instrument build, the process's simulated LCD
// on a PC. setFrameBufferDevice(nullptr) restores the default.
IFrameBufferDevice& frameBufferDevice();
void setFrameBufferDevice(IFrameBufferDevice* device);

// Replaces the backend for one scope (tests, tools).
class ScopedFrameBufferDevice {
 public:
  explicit ScopedFrameBufferDevice(IFrameBufferDevice& d) { setFrameBufferDevice(&d); }
  ~ScopedFrameBufferDevice() { setFrameBufferDevice(nullptr); }
  ScopedFrameBufferDevice(const ScopedFrameBufferDevice&) = delete;
  ScopedFrameBufferDevice& operator=(const ScopedFrameBufferDevice&) = delete;
};

}  // namespace platform
