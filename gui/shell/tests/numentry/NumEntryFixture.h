#pragma once
// The numeric entry field against a recorded attribute store: the setter writes into
// the store (or refuses a value outside the attribute's range) and records every value
// it was handed; the formatter reads the store and formats with the display table, as
// the instrument's formatter does. The header is on, and a clock counts the error
// displays (each one waits its time).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/shell/AttValToStr.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/tests/numentry/NumEntryProbe.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/clock.h"

namespace numentry_test {

struct Store {
  struct Range {
    double lo, hi;
  };
  std::map<std::uint16_t, S_GenAtt> values;
  std::map<std::uint16_t, Range> ranges;  // a value outside is refused with row 17
  std::vector<std::pair<std::uint16_t, S_GenAtt>> written;

  static Store*& current() {
    static Store* s = nullptr;
    return s;
  }
  Store() { current() = this; }
  ~Store() { current() = nullptr; }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
};

inline double number(const S_GenAtt& v) { return static_cast<double>(numedit::number(v)); }

inline int storeSetter(unsigned short id, S_GenAtt* value) {
  Store& s = *Store::current();
  s.written.emplace_back(id, *value);
  if (const auto it = s.ranges.find(id); it != s.ranges.end()) {
    const double x = number(*value);
    if (x < it->second.lo || x > it->second.hi) return 17;
  }
  s.values[id] = *value;
  return 0;
}

inline int storeFormatter(unsigned short id, S_GenAtt* value, int c, char* text) {
  Store& s = *Store::current();
  if (const auto it = s.values.find(id); it != s.values.end()) *value = it->second;
  return HW_AttValToStr(id, value, c, text);
}

template <typename T>
S_GenAtt genAtt(std::uint8_t tag, T v) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(tag);
  a.SetValue(v);
  return a;
}

// Virtual time that counts the waits of the error displays.
class NoticeClock final : public platform::IClock {
 public:
  std::uint64_t nowMs() const override { return now_; }
  void sleepMs(std::uint32_t ms) override {
    now_ += ms;
    waits.push_back(ms);
  }
  std::vector<std::uint32_t> waits;

 private:
  std::uint64_t now_ = 0;
};

// Attributes of the display table the tests bind: frequency (double, "Hz"), sample
// clock (double, "Sa/s"), offset (float, "Vdc"); 4990 and above have no row (plain
// numbers).
inline constexpr std::uint16_t kFreq = 1054;
inline constexpr std::uint16_t kSampleClock = 1055;
inline constexpr std::uint16_t kOffset = 1074;
inline constexpr std::uint16_t kPlain = 4990;

class NumEntryTest : public guikit::testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    DT_SetEnable(1);
  }
  void TearDown() override {
    DT_SetEnable(0);
    WidgetTest::TearDown();
  }

  // A fresh window tree with a new recording parent, for each case of a table.
  void restart() {
    GUI_Init();
    parent = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, guikit::testing::recordingParent);
    guikit::testing::received.clear();
    store.written.clear();
    clock.waits.clear();
  }
  // A focused field bound to attribute id holding v, with the options and maximum length.
  WM_HWIN field(std::uint16_t id, const S_GenAtt& v, std::uint16_t mask = 0, int maxLen = 24, int step = 1) {
    store.values[id] = v;
    const WM_HWIN h = EDITEX_CreateAsChild(10, 10, 200, 23, parent, 300, WM_CF_SHOW, maxLen);
    EDITEX_SetMask(h, mask);
    EDITEX_SetStep(h, step);
    EDITEX_SetExternCtrl(h, id, storeSetter, storeFormatter);
    WM_SetFocus(h);
    GUI_Exec();
    guikit::testing::received.clear();
    return h;
  }
  // Each key to the focus, one kit pass each.
  static void press(std::initializer_list<int> codes) {
    for (const int code : codes) {
      GUI_StoreKeyMsg(code, 1);
      GUI_Exec();
    }
  }
  static std::string text(WM_HWIN h) { return numentry_test::fieldText(h); }
  static EDITEX_STATE state(WM_HWIN h) { return numentry_test::fieldState(h); }
  // The last value the setter was handed, as a number.
  double lastWritten() const { return store.written.empty() ? -1e300 : number(store.written.back().second); }
  // Error displays of class 1 (2000 ms waits) since the last call.
  int notices() {
    int n = 0;
    for (const std::uint32_t ms : clock.waits) n += ms == 2000 ? 1 : 0;
    clock.waits.clear();
    return n;
  }
  static std::vector<guikit::testing::Received> messages() {
    std::vector<guikit::testing::Received> out;
    out.swap(guikit::testing::received);
    return out;
  }
  // Key messages that reached the parent, by code.
  static std::vector<long> forwardedKeys(const std::vector<guikit::testing::Received>& all) {
    std::vector<long> out;
    for (const auto& m : all)
      if (m.id == WM_KEY) out.push_back(m.data);
    return out;
  }
  static int notifications(const std::vector<guikit::testing::Received>& all) {
    int n = 0;
    for (const auto& m : all) n += m.id == WM_NOTIFY_PARENT && m.data == WM_NOTIFICATION_VALUE_CHANGED ? 1 : 0;
    return n;
  }

  Store store;
  NoticeClock clock;
  platform::ScopedClock clockScope{clock};
};

}  // namespace numentry_test
