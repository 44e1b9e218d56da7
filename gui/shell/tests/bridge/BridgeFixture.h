/*
 * Test fixture for the attribute bridge and the header. FakeFirmware fills the firmware callback
 * table with capture-free lambdas that reach the live instance through a static pointer, record
 * each call and answer from values the test sets. PictureClock moves virtual time forward on each
 * sleep and copies the memory display's frame at that moment, so a test can inspect what was drawn
 * during a wait. BridgeTest installs both callback tables, enables and empties the header, and
 * keeps the clock installed for the test's lifetime. Its helpers compare areas and bitmaps against
 * a 320x240 frame of one byte per pixel.
 */
#pragma once
// The attribute bridge and the header against a scripted firmware table and the test
// display in memory (the kit and the hardware table draw into the same frame), with a
// clock that keeps a picture of the frame at each wait, so a notice can be looked at
// while it is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "firmware/instrument/DevCallbackTables.h"
#include "firmware/instrument/S_TblArgs.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "platform/clock.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace bridge_test {

using Frame = std::array<std::uint8_t, 320 * 240>;

// A firmware table whose answers a test sets and whose calls it reads back.
struct FakeFirmware {
  // One SetAttribute call: the command id, the sender, whether a value pointer came, and a copy of
  // count values when it did.
  struct Setting {
    std::uint16_t id;
    std::int32_t sender;
    bool values;  // a value pointer was passed
    std::vector<_ALL_TYPE_> sent;
  };
  // One GetAttribute call: out records whether an output record pointer was given, and count is
  // nAtts exactly as passed.
  struct Query {
    std::uint16_t id;
    std::int32_t sender;
    bool out;
    std::uint8_t count;
  };
  // What GetErrDispParams answers for a row, copied to the caller's kind, ms and symbol out
  // pointers.
  struct Display {
    std::int32_t kind;
    std::uint32_t ms;
    std::uint8_t symbol;
  };

  // The constructor fills this table, and a test may overwrite single entries afterwards, as the
  // hourglass test does with SetAttribute.
  FwCB table{};
  std::vector<Setting> settings;
  std::vector<Query> queries;
  std::map<std::uint16_t, S_GenAtt> answers;  // by id; other ids answer row 9
  // Every SetAttribute call returns this, whatever was sent; the tests treat 0 as success and any
  // other value as an error row.
  std::uint16_t setRow = 0;
  std::uint16_t fwStatus = 0;
  std::map<std::uint32_t, Display> shown;  // the rows the error table shows
  std::vector<std::uint32_t> displayAsked;
  // ReadTable returns tableRow and writes tableCount into the caller's count field.
  std::uint16_t tableRow = 0;
  std::uint32_t tableCount = 0;
  std::vector<S_TblRdArgs> tableReads;
  std::int32_t flashResult = 0;
  std::int32_t versionResult = 0;
  std::uint16_t remoteType = 16;
  std::uint32_t lanState = 0;
  std::uint32_t dpodOffset = 0;

  // The callbacks are function pointers and cannot capture, so they reach the fake through this
  // pointer. A second live FakeFirmware would take it over, and destroying either object clears
  // it.
  static FakeFirmware*& current() {
    static FakeFirmware* f = nullptr;
    return f;
  }
  FakeFirmware() {
    current() = this;
    table.SetAttribute = [](const S_SetAttArgs* a) {
      FakeFirmware& f = *current();
      f.settings.push_back({a->cmdId, a->sender, a->values != nullptr, {}});
      if (a->values != nullptr) f.settings.back().sent.assign(a->values, a->values + a->count);
      return f.setRow;
    };
    table.GetAttribute = [](S_GetAttArgs* a) -> std::uint16_t {
      FakeFirmware& f = *current();
      f.queries.push_back({a->cmdId, a->sender, a->atts != nullptr, a->nAtts});
      const auto it = f.answers.find(a->cmdId);
      if (it == f.answers.end()) return 9;
      // A found answer is copied into the first output record only when a pointer and a non-zero
      // count are given; the call returns 0 either way.
      if (a->atts != nullptr && a->nAtts > 0) *a->atts = it->second;
      return 0;
    };
    table.GetFwStatus = [] { return current()->fwStatus; };
    // The last command error is 44 for the GUI sender and 0 for any other sender.
    table.GetLastCmdErr = [](sender_t s) { return static_cast<std::uint16_t>(s == SENDER_GUI ? 44 : 0); };
    table.GetErrDispParams = [](std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* symbol) {
      FakeFirmware& f = *current();
      f.displayAsked.push_back(row);
      const auto it = f.shown.find(row);
      // An unknown row answers false and leaves the out values untouched.
      if (it == f.shown.end()) return false;
      *kind = it->second.kind;
      *ms = it->second.ms;
      *symbol = it->second.symbol;
      return true;
    };
    table.ReadTable = [](S_TblRdArgs* a) {
      FakeFirmware& f = *current();
      // The arguments are copied before count is written, so tableReads holds them as the bridge
      // passed them.
      f.tableReads.push_back(*a);
      a->count = f.tableCount;
      return f.tableRow;
    };
    // The buffers are ignored; only the result codes are scripted.
    table.ReadFlashParam = [](char, char*, std::uint32_t) { return current()->flashResult; };
    table.GetHwVersion = [](char*, std::int32_t) { return current()->versionResult; };
    table.GetRemoteIntfType = [] { return current()->remoteType; };
    table.GetLanState = [](std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask, std::uint32_t* gw) {
      // Answers 1 when the caller's state differs from lanState, then overwrites all four outputs;
      // the addresses are fixed so tests can check the getters.
      const std::uint32_t changed = *state != current()->lanState ? 1u : 0u;
      *state = current()->lanState;
      *ip = 0x0A000001;
      *mask = 0xFFFFFF00;
      *gw = 0x0A0000FE;
      return changed;
    };
    table.GetDPodGuiRdOffset = [] { return current()->dpodOffset; };
    table.SetDPodGuiRdOffset = [](std::uint32_t o) { current()->dpodOffset = o; };
  }
  ~FakeFirmware() { current() = nullptr; }
  // Copying is deleted so that the static pointer names a single object.
  FakeFirmware(const FakeFirmware&) = delete;
  FakeFirmware& operator=(const FakeFirmware&) = delete;
};

// Virtual time that keeps the frame as it is at each wait.
class PictureClock final : public platform::IClock {
 public:
  explicit PictureClock(const guikit::testing::MemoryLcd& lcd) : lcd_(lcd) {}
  std::uint64_t nowMs() const override { return now_; }
  // Time moves and the picture is taken in one step, so pictures.size() counts waits and each
  // picture is the frame at that wait; no real time passes.
  void sleepMs(std::uint32_t ms) override {
    now_ += ms;
    pictures.push_back(lcd_.frame);
  }
  std::vector<Frame> pictures;

 private:
  // A reference, so the clock must not outlive the display; in BridgeTest, lcd is declared before
  // the clock.
  const guikit::testing::MemoryLcd& lcd_;
  std::uint64_t now_ = 0;
};

// Clears the record, sets the tag and copies size raw bytes at the value offset. Nothing checks
// that size fits the value area.
inline S_GenAtt genAtt(std::uint8_t tag, const void* value, std::size_t size) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(tag);
  std::memcpy(a.bytes + S_GenAtt::kValueOffset, value, size);
  return a;
}
template <typename T>
S_GenAtt genAtt(std::uint8_t tag, T value) {
  return genAtt(tag, &value, sizeof value);
}

class BridgeTest : public ::testing::Test {
 protected:
  // The tables go in before GUI_Init so the kit draws through the memory display. The header is
  // enabled and its title path emptied, so each test starts at level 0 on a frame of index 0.
  void SetUp() override {
    GUI_SetCallbackTables(&fw.table, &hw);
    DT_SetEnable(1);
    DT_RemoveAll();
    GUI_Init();
    lcd.clear(0);
  }
  void TearDown() override {
    // Disabling the header and removing the tables keeps later tests from reaching this fixture's
    // fakes.
    DT_SetEnable(0);
    DT_RemoveAll();
    GUI_SetCallbackTables(nullptr, nullptr);
  }
  int at(int x, int y) const { return lcd.at(x, y); }
  // The pixels of the rectangle (inclusive), row after row.
  static std::vector<std::uint8_t> area(const Frame& f, int x0, int y0, int x1, int y1) {
    // No bounds check is made, so x must lie in 0..319 and y in 0..239; for example, area(f, 212,
    // 1, 224, 19) gives 13 x 19 = 247 values.
    std::vector<std::uint8_t> out;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out.push_back(f[static_cast<std::size_t>(y * 320 + x)]);
    return out;
  }
  std::vector<std::uint8_t> area(int x0, int y0, int x1, int y1) const { return area(lcd.frame, x0, y0, x1, y1); }
  // True when the frame holds the picture at (x, y).
  static bool shows(const Frame& f, const GUI_BITMAP& bm, int x, int y) {
    // bm.data is read as one byte per pixel in row order and must match exactly; the bitmap has to
    // fit inside the frame at (x, y).
    for (int r = 0; r < bm.ySize; ++r)
      for (int c = 0; c < bm.xSize; ++c)
        if (f[static_cast<std::size_t>((y + r) * 320 + x + c)] != bm.data[r * bm.xSize + c]) return false;
    return true;
  }
  bool shows(const GUI_BITMAP& bm, int x, int y) const { return shows(lcd.frame, bm, x, y); }
  // True for an empty vector; otherwise each pixel must equal index.
  static bool all(const std::vector<std::uint8_t>& pixels, int index) {
    for (std::uint8_t p : pixels)
      if (p != index) return false;
    return true;
  }

  guikit::testing::MemoryLcd lcd;
  // The memory display's drawing functions; the last five entries stay null.
  HwCB hw{&guikit::testing::MemoryLcd::drawMode, &guikit::testing::MemoryLcd::setLut,
          &guikit::testing::MemoryLcd::setPixel, &guikit::testing::MemoryLcd::getPixel,
          &guikit::testing::MemoryLcd::fillRect, &guikit::testing::MemoryLcd::drawBlock,
          nullptr, nullptr, nullptr, nullptr, nullptr};
  // Member order matters: clock reads lcd, and the tests rely on every wait of the code under test
  // reaching clock while clockScope lives.
  FakeFirmware fw;
  PictureClock clock{lcd};
  platform::ScopedClock clockScope{clock};
};

}  // namespace bridge_test
