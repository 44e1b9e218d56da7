// The simulated LCD: its device calls, and when its picture is written.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/clock.h"
#include "platform/file_bytes.h"
#include "platform/instrument_paths.h"
#include "platform/sim_frame_buffer.h"

namespace {

// Each test gets its own instrument root and a virtual clock installed as the current clock, so
// the 100 ms picture gap is driven only by advanceMs. Members are destroyed in reverse order, so
// fb goes before clockScope, clock and root, and never outlives the clock it reads.
class SimFrameBufferTest : public ::testing::Test {
 protected:
  // Opens and maps the device as the driver does.
  std::uint8_t* open() {
    // The geometry checks pin one byte (a palette index) per pixel: 320 bytes per line and 76800
    // bytes in all, which is 240 lines, the size readPicture demands.
    fd = fb.openDevice();
    fb_fix_screeninfo fix{};
    EXPECT_EQ(fb.getFixedInfo(fd, &fix), 0);
    EXPECT_EQ(fix.smem_len, 76800u);
    EXPECT_EQ(fix.line_length, 320u);
    void* base = fb.map(fd, fix.smem_len);
    EXPECT_NE(base, MAP_FAILED);
    return static_cast<std::uint8_t*>(base);
  }
  // Unmaps the whole 76800-byte frame and closes the descriptor. When this is the last mapping, it
  // can write a held-back picture and raise pictureWrites.
  void close(std::uint8_t* memory) {
    EXPECT_EQ(fb.unmap(memory, 76800), 0);
    EXPECT_EQ(fb.closeDevice(fd), 0);
  }
  std::string picturePath() const { return platform::instrumentPath("/sim/lcd.png"); }

  found3::ScopedRoot root;
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::SimFrameBuffer fb;
  int fd = -1;
};

// The indexes and palette of a picture, through libpng's simplified reader.
struct Picture {
  bool ok = false;
  std::vector<std::uint8_t> indexes;
  std::vector<std::uint8_t> palette;  // RGB triples
};

// Same path as the fixture's picturePath, for code outside the fixture (WatchingClock and the
// waits test). It resolves under whatever root is current.
std::string picturePathOf() { return platform::instrumentPath("/sim/lcd.png"); }

// Reads the file in one go and decodes it from memory, so a file replaced during the read cannot
// mix two pictures. Any failure returns ok false. The early returns leave both vectors empty.
Picture readPicture(const std::string& path) {
  Picture p;
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()) == 0) return p;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // With PNG_FORMAT_RGB_COLORMAP the image is one index byte per pixel (320 × 240 = 76800) and the
  // colour map is 3 bytes per entry (256 × 3 = 768).
  p.indexes.resize(PNG_IMAGE_SIZE(image));
  p.palette.resize(PNG_IMAGE_COLORMAP_SIZE(image));
  p.ok = png_image_finish_read(&image, nullptr, p.indexes.data(), 0, p.palette.data()) != 0 &&
         image.width == 320 && image.height == 240 && image.colormap_entries == 256;
  return p;
}

// The fresh colour map is read back as 16-bit channels through the fb_cmap from entry 0 for 256
// entries. The frame starts at index 0.
TEST_F(SimFrameBufferTest, StartsWithTheKitPaletteAndAnEmptyFrame) {
  std::uint8_t* memory = open();
  EXPECT_EQ(memory[0], 0);
  std::array<std::uint16_t, 256> r{}, g{}, b{};
  fb_cmap map{0, 256, r.data(), g.data(), b.data(), nullptr};
  ASSERT_EQ(fb.getColourMap(fd, &map), 0);
  EXPECT_EQ(r[5], 0xE000);  // red
  EXPECT_EQ(g[5], 0);
  EXPECT_EQ(g[30], 0xE000);  // green
  EXPECT_EQ(b[239], 0xE000);  // blue: (51, 153, 255)
  EXPECT_EQ(g[239], 0x8000);
  EXPECT_EQ(r[239], 0x2000);
  // A colour map outside the 256 entries is refused.
  fb_cmap beyond{250, 10, r.data(), g.data(), b.data(), nullptr};
  // Start 250 with length 10 would run to entry 259, past the last entry 255.
  EXPECT_EQ(fb.putColourMap(fd, beyond), -1);
  EXPECT_EQ(errno, EINVAL);
  // One byte more than smem_len cannot be mapped.
  EXPECT_EQ(fb.map(fd, 76801), MAP_FAILED);
  // fd + 1 was never returned by openDevice, so it is an unknown descriptor.
  EXPECT_EQ(fb.getFixedInfo(fd + 1, nullptr), -1);
  EXPECT_EQ(errno, EBADF);
  close(memory);
}

// Index 7 goes to row 2, column 3, offset 643. Entry 7 of the palette sits at bytes 21 to 23, and
// the 16-bit channels 0x4000, 0x2000 and 0 come out there as 73, 36 and 0. Entry 255, never put,
// reads as 255, 255, 255.
TEST_F(SimFrameBufferTest, ThePictureShowsTheFrameAndTheAppliedColours) {
  std::uint8_t* memory = open();
  memory[320 * 2 + 3] = 7;
  std::array<std::uint16_t, 1> r{0x4000}, g{0x2000}, b{0};
  fb_cmap entry7{7, 1, r.data(), g.data(), b.data(), nullptr};
  ASSERT_EQ(fb.putColourMap(fd, entry7), 0);
  fb.flush();
  const Picture p = readPicture(picturePath());
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.indexes[320 * 2 + 3], 7);
  EXPECT_EQ(p.indexes[0], 0);
  EXPECT_EQ(std::vector<std::uint8_t>(p.palette.begin() + 21, p.palette.begin() + 24),
            (std::vector<std::uint8_t>{73, 36, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(p.palette.begin() + 3 * 255, p.palette.end()),
            (std::vector<std::uint8_t>{255, 255, 255}));
  close(memory);
}

// Trace, taking the first picture as time 0. At 500 ms the change to pixel 0 is written at once,
// because 500 ms have passed since the last write. At 510 ms the change to pixel 1 is held back.
// At 599 ms it is still held. At 600 ms, exactly 100 ms after the last write, it goes out. So the
// gap is at least 100 ms, with 100 itself allowed.
TEST_F(SimFrameBufferTest, PicturesAreWrittenAtMostEvery100Ms) {
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 0u);  // never opened: nothing to show
  std::uint8_t* memory = open();
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 1u);  // the first picture
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 1u);  // unchanged
  clock.advanceMs(500);
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 1u);
  // Two changes 10 ms apart: one write, the second held back.
  memory[0] = 1;
  fb.flush();
  clock.advanceMs(10);
  memory[1] = 2;
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 2u);
  EXPECT_EQ(readPicture(picturePath()).indexes[1], 0);
  clock.advanceMs(89);
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 2u);
  clock.advanceMs(1);
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 3u);
  EXPECT_EQ(readPicture(picturePath()).indexes[1], 2);
  // A change of the colour map alone is a change.
  clock.advanceMs(100);
  std::array<std::uint16_t, 1> r{0}, g{0}, b{0};
  fb_cmap entry255{255, 1, r.data(), g.data(), b.data(), nullptr};
  ASSERT_EQ(fb.putColourMap(fd, entry255), 0);
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 4u);
  // The last close writes a change held back, whatever the time.
  memory[2] = 3;
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 4u);
  close(memory);
  EXPECT_EQ(fb.pictureWrites(), 5u);
  EXPECT_EQ(readPicture(picturePath()).indexes[2], 3);
}

// Both descriptors map the same memory. Dropping the second mapping writes nothing while the first
// still holds it. Dropping the first writes, even though its descriptor is still open. A repeated
// unmap or close fails, and closing with nothing changed writes nothing more.
TEST_F(SimFrameBufferTest, OnlyTheLastUnmapOrCloseWrites) {
  std::uint8_t* memory = open();
  const int second = fb.openDevice();
  void* again = fb.map(second, 76800);
  ASSERT_EQ(again, memory);
  memory[5] = 9;
  EXPECT_EQ(fb.unmap(again, 76800), 0);
  EXPECT_EQ(fb.closeDevice(second), 0);
  EXPECT_EQ(fb.pictureWrites(), 0u);
  EXPECT_EQ(fb.unmap(memory, 76800), 0);
  EXPECT_EQ(fb.pictureWrites(), 1u);
  EXPECT_EQ(fb.unmap(memory, 76800), -1);
  EXPECT_EQ(fb.closeDevice(fd), 0);
  EXPECT_EQ(fb.closeDevice(fd), -1);
  EXPECT_EQ(fb.pictureWrites(), 1u);
}

TEST_F(SimFrameBufferTest, AFailedWriteIsSaidOnceAndTriedAgain) {
  std::uint8_t* memory = open();
  // A folder where the picture belongs: no rename can replace it.
  std::filesystem::create_directories(picturePath());
  testing::internal::CaptureStderr();
  fb.flush();
  memory[0] = 4;
  fb.flush();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "ERR: simulated LCD: cannot write the picture " + picturePath() + ".\n");
  EXPECT_EQ(fb.pictureWrites(), 0u);
  std::filesystem::remove(picturePath());
  // No change and no clock advance are needed: the failed picture stays pending, and the failure
  // did not start a new 100 ms gap.
  fb.flush();
  EXPECT_EQ(fb.pictureWrites(), 1u);
  EXPECT_EQ(readPicture(picturePath()).indexes[0], 4);
  close(memory);
}

// Row i is filled with i + 1, one row per flush, 100 ms apart. That gives one initial picture plus
// 60 writes. The reader goes on until it is stopped and has done at least 20 reads, so the count
// of bad decodes is never judged on too few reads. Each read must find a complete file.
TEST_F(SimFrameBufferTest, APictureReadWhileWritesGoOnAlwaysDecodes) {
  std::uint8_t* memory = open();
  fb.flush();
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, bad{0};
  std::thread reader([&] {
    while (!stop.load() || reads.load() < 20) {
      const Picture p = readPicture(picturePath());
      ++reads;
      if (!p.ok) ++bad;
    }
  });
  for (int i = 0; i < 60; ++i) {
    std::memset(memory + 320 * i, i + 1, 320);
    clock.advanceMs(100);
    fb.flush();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(fb.pictureWrites(), 61u);
  EXPECT_EQ(bad.load(), 0) << "of " << reads.load();
  close(memory);
}

// A clock that notes, at the start of every sleep, how long after the drawing the picture
// first showed the change (the drawing puts index 7 at pixel 0).
class WatchingClock final : public platform::IClock {
 public:
  explicit WatchingClock(const platform::SimFrameBuffer& fb) : fb_(fb) {}
  std::uint64_t nowMs() const override { return now_; }
  // Looks before advancing, so it sees what the frame buffer wrote before each sleep it takes.
  void sleepMs(std::uint32_t ms) override {
    look();
    now_ += ms;
  }
  void look() {
    // Reads the file only while the drawing has not yet been seen and a write has happened since
    // the drawing. The first picture with index 7 at pixel 0 fixes shownAt as the milliseconds
    // since drawnAt.
    if (!shownAt && fb_.pictureWrites() > writesAtDrawing) {
      const Picture p = readPicture(platform::instrumentPath("/sim/lcd.png"));
      if (p.ok && p.indexes[0] == 7) shownAt = now_ - drawnAt;
    }
  }
  std::uint64_t now_ = 10000;
  std::uint64_t drawnAt = 0;
  std::uint64_t writesAtDrawing = 0;
  std::optional<std::uint64_t> shownAt;

 private:
  const platform::SimFrameBuffer& fb_;
};

TEST(SimFrameBufferWaits, WhatWasDrawnBeforeAWaitIsInThePictureWhileItLasts) {
  struct Case {
    const char* name;
    std::uint64_t sinceLastWrite;  // ms from the last picture to the drawing
    bool showNow;                  // showNow() instead of sleepShowing(waitMs)
    std::uint32_t waitMs;
    std::optional<std::uint64_t> shownAfter;  // ms after the drawing; none: not during the wait
    std::uint64_t waited;                     // ms the call took
  };
  // Example for the 30 ms cases: the gap allows the next write 70 ms after the drawing. A 2000 ms
  // wait shows the drawing at 70 and still lasts 2000. A 50 ms wait ends before that, so nothing
  // is shown. showNow waits out the 70 ms itself.
  const Case cases[] = {
      {"a notice long after the last picture", 500, false, 2000, 0, 2000},
      {"a notice 30 ms after the last picture", 30, false, 2000, 70, 2000},
      {"a wait that ends with the gap", 30, false, 70, 70, 70},
      {"a wait shorter than the rest of the gap", 30, false, 50, std::nullopt, 50},
      {"a slow call long after the last picture", 500, true, 0, 0, 0},
      {"a slow call 30 ms after the last picture", 30, true, 0, 70, 70},
  };
  for (const Case& c : cases) {
    found3::ScopedRoot root;
    platform::SimFrameBuffer fb;
    WatchingClock clock(fb);
    platform::ScopedClock clockScope(clock);
    const int fd = fb.openDevice();
    auto* memory = static_cast<std::uint8_t*>(fb.map(fd, 76800));
    ASSERT_NE(memory, MAP_FAILED);
    fb.flush();  // the last picture before the drawing
    clock.now_ += c.sinceLastWrite;
    memory[0] = 7;
    clock.drawnAt = clock.now_;
    // Baseline, so the picture written before the drawing is never taken as showing it.
    clock.writesAtDrawing = fb.pictureWrites();
    if (c.showNow)
      fb.showNow();
    else
      fb.sleepShowing(c.waitMs);
    // Catches a write made just before the call returns, with no later sleep in which to see it.
    clock.look();  // the moment the call returns
    EXPECT_EQ(clock.now_ - clock.drawnAt, c.waited) << c.name;
    EXPECT_EQ(clock.shownAt, c.shownAfter) << c.name;
    // A change held back goes out with the next flush the gap allows.
    clock.now_ += 100;
    fb.flush();
    EXPECT_EQ(readPicture(picturePathOf()).indexes[0], 7) << c.name;
    const std::uint64_t writes = fb.pictureWrites();
    fb.sleepShowing(1000);  // nothing changed: nothing written
    EXPECT_EQ(fb.pictureWrites(), writes) << c.name;
    EXPECT_EQ(fb.unmap(memory, 76800), 0);
    EXPECT_EQ(fb.closeDevice(fd), 0);
  }
}

// failRequest(kind) makes that request fail with EIO until failRequest(kind, false) clears it.
// putVariableInfo refuses any mode other than the one reported: 320 wide at 8 bits per pixel.
TEST_F(SimFrameBufferTest, FailingRequestsForTests) {
  using R = platform::SimFrameBuffer::Request;
  fb.failRequest(R::Open);
  EXPECT_EQ(fb.openDevice(), -1);
  EXPECT_EQ(errno, EIO);
  fb.failRequest(R::Open, false);
  std::uint8_t* memory = open();
  fb.failRequest(R::VariableInfo);
  fb_var_screeninfo var{};
  EXPECT_EQ(fb.getVariableInfo(fd, &var), -1);
  fb.failRequest(R::VariableInfo, false);
  ASSERT_EQ(fb.getVariableInfo(fd, &var), 0);
  EXPECT_EQ(var.xres, 320u);
  EXPECT_EQ(var.bits_per_pixel, 8u);
  var.bits_per_pixel = 16;  // the panel has one mode
  EXPECT_EQ(fb.putVariableInfo(fd, var), -1);
  close(memory);
}

}  // namespace
