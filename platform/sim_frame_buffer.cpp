/*
 * Simulates the framebuffer device in memory. Descriptors, mappings, memory, colour map and screen
 * information live under mutex_, and each request checks its descriptor and any test-set failure
 * before acting. The picture lives under writeMutex_: writeIfChanged copies the frame under
 * mutex_, writes the PNG outside it, and remembers what it wrote. This skips unchanged frames and
 * spaces writes by kMinWriteGapMs. The last unmap or close forces a write. Where both locks are
 * taken, writeMutex_ comes first.
 */
#include "platform/sim_frame_buffer.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/clock.h"
#include "platform/instrument_paths.h"
#include "platform/png_writer.h"

namespace platform {
namespace {

fb_var_screeninfo initialVariableInfo() {
  fb_var_screeninfo v{};
  v.xres = v.xres_virtual = lcd::kWidth;
  v.yres = v.yres_virtual = lcd::kHeight;
  v.bits_per_pixel = 8;
  v.accel_flags = FB_ACCELF_TEXT;  // the console's acceleration, until the driver turns it off
  return v;
}

std::array<lcd::CmapEntry, lcd::kPaletteSize> initialColourMap() {
  std::array<lcd::CmapEntry, lcd::kPaletteSize> m{};
  for (int i = 0; i < lcd::kPaletteSize; ++i) m[i] = lcd::cmapEntry(lcd::paletteColour(static_cast<std::uint8_t>(i)));
  return m;
}

// The picture of a frame as the display shows it: the colour map at 3 bits per component.
bool writePicture(const std::string& hostPath, const std::vector<std::uint8_t>& frame,
                  const std::array<lcd::CmapEntry, lcd::kPaletteSize>& cmap) {
  std::array<PngColour, lcd::kPaletteSize> palette;
  for (int i = 0; i < lcd::kPaletteSize; ++i) {
    palette[i] = {lcd::displayLevel(cmap[i].red), lcd::displayLevel(cmap[i].green), lcd::displayLevel(cmap[i].blue)};
  }
  return writeIndexedPng(hostPath, lcd::kWidth, lcd::kHeight, frame, palette);
}

bool cmapRangeValid(const fb_cmap& m) {
  // Written as len <= size - start, so a huge len cannot wrap. With 256 entries, start 250 allows
  // len up to 6, and 7 fails.
  return m.red != nullptr && m.green != nullptr && m.blue != nullptr && m.start <= lcd::kPaletteSize &&
         m.len <= lcd::kPaletteSize - m.start;
}

}  // namespace

SimFrameBuffer::SimFrameBuffer()
    : memory_(std::make_unique<std::uint8_t[]>(lcd::kFrameBytes)), cmap_(initialColourMap()),
      var_(initialVariableInfo()) {}

bool SimFrameBuffer::validFd(int fd) const { return fds_.count(fd) != 0; }

bool SimFrameBuffer::failing(Request r, int fd) {
  // Open has no descriptor yet. For the other requests, an unknown descriptor gives EBADF before
  // any failure set by failRequest.
  if (r != Request::Open && !validFd(fd)) {
    errno = EBADF;
    return true;
  }
  if (failing_[static_cast<std::size_t>(r)]) {
    errno = EIO;
    return true;
  }
  return false;
}

int SimFrameBuffer::openDevice() {
  std::lock_guard lock(mutex_);
  if (failing(Request::Open, -1)) return -1;
  // Descriptors count up from 2000 and are never reused, so a closed one stays invalid.
  const int fd = nextFd_++;
  fds_.insert(fd);
  // Until the first open, writeIfChanged returns early and no picture is written.
  everOpened_ = true;
  return fd;
}

int SimFrameBuffer::getFixedInfo(int fd, fb_fix_screeninfo* info) {
  std::lock_guard lock(mutex_);
  if (failing(Request::FixedInfo, fd)) return -1;
  if (info == nullptr) {
    errno = EFAULT;
    return -1;
  }
  *info = fb_fix_screeninfo{};
  std::strncpy(info->id, "simulated LCD", sizeof info->id - 1);
  info->smem_len = lcd::kFrameBytes;
  info->type = FB_TYPE_PACKED_PIXELS;
  info->visual = FB_VISUAL_PSEUDOCOLOR;
  info->line_length = lcd::kWidth;
  return 0;
}

int SimFrameBuffer::getVariableInfo(int fd, fb_var_screeninfo* info) {
  std::lock_guard lock(mutex_);
  if (failing(Request::VariableInfo, fd)) return -1;
  if (info == nullptr) {
    errno = EFAULT;
    return -1;
  }
  *info = var_;
  return 0;
}

int SimFrameBuffer::putVariableInfo(int fd, const fb_var_screeninfo& info) {
  std::lock_guard lock(mutex_);
  if (failing(Request::PutVariableInfo, fd)) return -1;
  // The panel has one mode.
  if (info.xres != lcd::kWidth || info.yres != lcd::kHeight || info.bits_per_pixel != 8) {
    errno = EINVAL;
    return -1;
  }
  // Only resolution and depth are checked. Every other field, accel_flags included, is stored as
  // given and returned by getVariableInfo.
  var_ = info;
  return 0;
}

int SimFrameBuffer::getColourMap(int fd, fb_cmap* map) {
  std::lock_guard lock(mutex_);
  if (failing(Request::GetColourMap, fd)) return -1;
  if (map == nullptr || !cmapRangeValid(*map)) {
    errno = EINVAL;
    return -1;
  }
  for (std::uint32_t i = 0; i < map->len; ++i) {
    const lcd::CmapEntry& e = cmap_[map->start + i];
    map->red[i] = e.red;
    map->green[i] = e.green;
    map->blue[i] = e.blue;
    if (map->transp != nullptr) map->transp[i] = 0;
  }
  return 0;
}

int SimFrameBuffer::putColourMap(int fd, const fb_cmap& map) {
  std::lock_guard lock(mutex_);
  if (failing(Request::PutColourMap, fd)) return -1;
  if (!cmapRangeValid(map)) {
    errno = EINVAL;
    return -1;
  }
  for (std::uint32_t i = 0; i < map.len; ++i) cmap_[map.start + i] = {map.red[i], map.green[i], map.blue[i]};
  return 0;
}

void* SimFrameBuffer::map(int fd, std::size_t length) {
  std::lock_guard lock(mutex_);
  if (failing(Request::Map, fd)) return MAP_FAILED;
  if (length == 0 || length > static_cast<std::size_t>(lcd::kFrameBytes)) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  ++mappings_;
  // Every mapping returns the same memory; the count lets unmap know when the last one goes.
  return memory_.get();
}

int SimFrameBuffer::unmap(void* base, std::size_t) {
  {
    std::lock_guard lock(mutex_);
    if (base != memory_.get() || mappings_ == 0) {
      errno = EINVAL;
      return -1;
    }
    // mutex_ is released before writeIfChanged, which locks it itself. With the last mapping gone,
    // the picture is written even inside the gap.
    if (--mappings_ > 0) return 0;
  }
  writeIfChanged(true);
  return 0;
}

int SimFrameBuffer::closeDevice(int fd) {
  {
    std::lock_guard lock(mutex_);
    if (fds_.erase(fd) == 0) {
      errno = EBADF;
      return -1;
    }
    // Only the last close forces the picture out, after mutex_ is released as in unmap.
    if (!fds_.empty()) return 0;
  }
  writeIfChanged(true);
  return 0;
}

void SimFrameBuffer::flush() { writeIfChanged(false); }

void SimFrameBuffer::sleepShowing(std::uint32_t ms) {
  const std::uint64_t heldBack = writeIfChanged(false);
  // Example: a change held back 40 ms with ms = 100 sleeps 40, writes, then sleeps 60. A change
  // held back 150 with ms = 100 just sleeps 100 and leaves the change to a later flush.
  if (heldBack == 0 || heldBack > ms) {
    sleepMs(ms);  // written, unchanged, or the sleep ends before the gap does
    return;
  }
  sleepMs(static_cast<std::uint32_t>(heldBack));
  writeIfChanged(false);
  sleepMs(ms - static_cast<std::uint32_t>(heldBack));
}

void SimFrameBuffer::showNow() {
  // Unlike sleepShowing, this waits as long as the gap needs and then tries the write again.
  if (const std::uint64_t heldBack = writeIfChanged(false); heldBack != 0) {
    sleepMs(static_cast<std::uint32_t>(heldBack));
    writeIfChanged(false);
  }
}

std::uint64_t SimFrameBuffer::writeIfChanged(bool force) {
  std::lock_guard writeLock(writeMutex_);
  std::string path;
  try {
    // A path that cannot be resolved means nothing is written and nothing is held back.
    path = instrumentPath(kPicturePath);
  } catch (const std::exception&) {
    return 0;
  }
  std::vector<std::uint8_t> frame;
  std::array<lcd::CmapEntry, lcd::kPaletteSize> cmap;
  {
    std::lock_guard lock(mutex_);
    if (!everOpened_) return 0;
    // A frame counts as the same only when path, applied colour map and all frame bytes match the
    // last write. After reset, lastFrame_ is empty, so the size test fails.
    const bool same = path == lastPath_ && cmap_ == lastCmap_ && lastFrame_.size() == lcd::kFrameBytes &&
                      std::memcmp(lastFrame_.data(), memory_.get(), lcd::kFrameBytes) == 0;
    if (same) return 0;
    // Example: a last write 30 ms ago gives 100 - 30 = 70 ms held back. force skips this check,
    // and before the first write lastPath_ is empty, so nothing is held back.
    if (const std::uint64_t since = nowMs() - lastWriteMs_; !force && !lastPath_.empty() && since < kMinWriteGapMs)
      return kMinWriteGapMs - since;  // held back
    // Copies are taken under mutex_ so that encoding the PNG does not block device requests.
    frame.assign(memory_.get(), memory_.get() + lcd::kFrameBytes);
    cmap = cmap_;
  }
  bool ok = false;
  try {
    ok = writePicture(instrumentPathForWrite(kPicturePath), frame, cmap);
  } catch (const std::exception&) {
    ok = false;  // the folder could not be made
  }
  // A failure leaves the last* fields unchanged, so the next call sees the change again and
  // retries.
  if (!ok) {
    // Tried again at the next flush; said once until a write succeeds.
    if (!failureLogged_) std::fprintf(stderr, "ERR: simulated LCD: cannot write the picture %s.\n", path.c_str());
    failureLogged_ = true;
    return 0;
  }
  failureLogged_ = false;
  lastFrame_ = std::move(frame);
  lastCmap_ = cmap;
  lastPath_ = path;
  lastWriteMs_ = nowMs();
  ++writes_;
  return 0;
}

// Ignores everOpened_, the gap and the write count.
bool SimFrameBuffer::savePicture(const std::string& hostPath) const {
  std::vector<std::uint8_t> frame;
  std::array<lcd::CmapEntry, lcd::kPaletteSize> cmap;
  {
    std::lock_guard lock(mutex_);
    frame.assign(memory_.get(), memory_.get() + lcd::kFrameBytes);
    cmap = cmap_;
  }
  return writePicture(hostPath, frame, cmap);
}

void SimFrameBuffer::failRequest(Request request, bool fail) {
  std::lock_guard lock(mutex_);
  failing_[static_cast<std::size_t>(request)] = fail;
}

int SimFrameBuffer::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(fds_.size());
}

int SimFrameBuffer::mappings() const {
  std::lock_guard lock(mutex_);
  return mappings_;
}

std::uint64_t SimFrameBuffer::pictureWrites() const {
  std::lock_guard lock(writeMutex_);
  return writes_;
}

std::vector<std::uint8_t> SimFrameBuffer::frame() const {
  std::lock_guard lock(mutex_);
  return {memory_.get(), memory_.get() + lcd::kFrameBytes};
}

std::array<lcd::CmapEntry, lcd::kPaletteSize> SimFrameBuffer::colourMap() const {
  std::lock_guard lock(mutex_);
  return cmap_;
}

fb_var_screeninfo SimFrameBuffer::variableInfo() const {
  std::lock_guard lock(mutex_);
  return var_;
}

void SimFrameBuffer::reset() {
  // Takes writeMutex_ before mutex_, the order writeIfChanged uses. Descriptors, mappings and
  // nextFd_ are left as they are.
  std::lock_guard writeLock(writeMutex_);
  std::lock_guard lock(mutex_);
  std::memset(memory_.get(), 0, lcd::kFrameBytes);
  cmap_ = initialColourMap();
  var_ = initialVariableInfo();
  failing_ = {};
  everOpened_ = false;
  lastFrame_.clear();
  lastPath_.clear();
  lastWriteMs_ = 0;
  writes_ = 0;
  failureLogged_ = false;
}

SimFrameBuffer& defaultSimFrameBuffer() {
  static SimFrameBuffer fb;
  return fb;
}

}  // namespace platform
