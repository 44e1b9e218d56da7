/*
 * Provides the frame buffer device. An installed device is used first; otherwise an instrument
 * build opens /dev/fb0 as a DevFrameBuffer, and other builds use the simulated frame buffer.
 * DevFrameBuffer's methods are thin wrappers over the Linux framebuffer ioctls, mmap and close,
 * and they return the system call's result unchanged.
 */
#include "platform/frame_buffer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/sim_frame_buffer.h"
#include "platform/device_slot.h"

namespace platform {
namespace {

IFrameBufferDevice& defaultFrameBuffer() {
#if defined(ARB_INSTRUMENT_BUILD)
  // Function-local static: the device object is built once, on first use.
  static DevFrameBuffer fb("/dev/fb0");
  return fb;
#else
  return defaultSimFrameBuffer();
#endif
}

}  // namespace

// Flushes first, so the finished frame is on screen for the whole wait.
void IFrameBufferDevice::sleepShowing(std::uint32_t ms) {
  flush();
  sleepMs(ms);
}

DevFrameBuffer::DevFrameBuffer(std::string devicePath) : path_(std::move(devicePath)) {}

int DevFrameBuffer::openDevice() { return ::open(path_.c_str(), O_RDWR | O_CLOEXEC); }

int DevFrameBuffer::getFixedInfo(int fd, fb_fix_screeninfo* info) { return ::ioctl(fd, FBIOGET_FSCREENINFO, info); }

int DevFrameBuffer::getVariableInfo(int fd, fb_var_screeninfo* info) {
  return ::ioctl(fd, FBIOGET_VSCREENINFO, info);
}

int DevFrameBuffer::putVariableInfo(int fd, const fb_var_screeninfo& info) {
  // FBIOPUT_VSCREENINFO may write its adjustments back; the copy keeps the caller's const value
  // unchanged.
  fb_var_screeninfo copy = info;  // the kernel may write back what it adjusted
  return ::ioctl(fd, FBIOPUT_VSCREENINFO, &copy);
}

int DevFrameBuffer::getColourMap(int fd, fb_cmap* map) { return ::ioctl(fd, FBIOGETCMAP, map); }

int DevFrameBuffer::putColourMap(int fd, const fb_cmap& map) {
  fb_cmap copy = map;
  return ::ioctl(fd, FBIOPUTCMAP, &copy);
}

void* DevFrameBuffer::map(int fd, std::size_t length) {
  // A shared mapping, so drawing reaches the device; on failure mmap returns MAP_FAILED, not null.
  return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

int DevFrameBuffer::unmap(void* base, std::size_t length) { return ::munmap(base, length); }

int DevFrameBuffer::closeDevice(int fd) { return ::close(fd); }

IFrameBufferDevice& frameBufferDevice() {
  // An atomic load; while no device is installed, the build's default is used.
  IFrameBufferDevice* d = installedDevice<IFrameBufferDevice>().load();
  return d != nullptr ? *d : defaultFrameBuffer();
}

// Installing nullptr goes back to the default device.
void setFrameBufferDevice(IFrameBufferDevice* device) { installedDevice<IFrameBufferDevice>().store(device); }

}  // namespace platform
