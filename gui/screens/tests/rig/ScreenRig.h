#pragma once
// The rig of the screen tests: the GUI harness (real executor on the simulated
// instrument, the GUI on a simulated LCD and panel) with the main window started over a
// firmware table of the test (the fake) or over the instrument's own table (through a
// recorder, so the call log reads the same on both). A screen test presses keys and reads
// the screen back: texts at a position, widgets by id with their state from the window
// tree, the attribute calls the screens made. It never calls a screen's functions.
//
// A test that runs on both backends takes the backend as its parameter:
//   class FuncGenScreen : public ::testing::TestWithParam<screen_rig::Backend> {...};
//   INSTANTIATE_TEST_SUITE_P(Both, FuncGenScreen, screen_rig::kBothBackends, screen_rig::backendName);
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/screens/tests/rig/FakeFirmware.h"
#include "gui/shell/testing/GuiHarness.h"

namespace screen_rig {

enum class Backend { kFake, kInstrument };
inline const auto kBothBackends = ::testing::Values(Backend::kFake, Backend::kInstrument);
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// The attributes the fake serves from the start, with the fresh instrument's answers
// (tag and value) copied at the rig's construction; the instrument-wide ones among them.
const std::vector<std::uint16_t>& servedAttributes();
const std::vector<std::uint16_t>& sharedAttributes();

// One window of the kit's tree.
struct Widget {
  int handle = 0;
  int parent = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen rectangle, inclusive
  bool visible = false;
  bool focus = false;
  std::string type;  // "MENU", "STATIC", "LISTBOXEX", "EDITEX", "FRAMEWIN", "window", ...
  int id = -1;       // the widget id, -1 for a plain window
  std::string text;  // the first quoted text of the widget's description
  std::map<std::string, std::string> fields;  // its key=value words ("sel", "count", ...)
  std::string line;  // the tree line as it stands

  // A numeric field, `fallback` when the widget has none.
  int field(const std::string& key, int fallback = -9999) const;
};
// Every window of a tree dump, in tree order.
std::vector<Widget> parseTree(const std::string& tree);

namespace detail {
struct FirmwareHolder {
  explicit FirmwareHolder(Backend backend);
  Backend backend;
  std::unique_ptr<FakeFirmware> firmware;
};
}  // namespace detail

class ScreenRig : private detail::FirmwareHolder, public GuiHarness {
 public:
  // `root`: the instrument root folder (a test's temporary folder).
  ScreenRig(const std::string& root, Backend backend);
  ~ScreenRig();

  Backend backend() const { return FirmwareHolder::backend; }
  bool fake() const { return FirmwareHolder::backend == Backend::kFake; }
  // The fake's store and scripts; on the instrument backend the recorder (log only).
  FakeFirmware& fw() { return *firmware; }

  // Starts the GUI (the main window opens the screen of the function mode) and runs it
  // until nothing is left to do.
  void start();
  // start(), then as on arbmain once start-up has finished: the header drawn and the
  // whole LCD painted again (the pictures the goldens compare).
  void startWithHeader();
  // Each key into the keypad, then one GUI step.
  void keys(std::initializer_list<int> codes);
  // The keys of the characters of a text ("250000"), each followed by a GUI step.
  void type(std::string_view text);
  // GUI steps until one finds no key, message or invalid window left (at most
  // `maxTurns`); the number of steps.
  int runUntilIdle(int maxTurns = 200);

  // The newest text drawn whose first cell lies within `slack` pixels of (x, y).
  std::optional<GuiText> textAt(int x, int y, int slack = 0) const;
  std::optional<GuiText> textNear(int x, int y) const { return textAt(x, y, 4); }
  // The newest text drawn that is, or begins with, `text`.
  std::optional<GuiText> findText(std::string_view text, bool prefix = false) const;
  // Repaints every window and answers what the LCD shows as text now (the text log is
  // cleared first). Painting has effects of its own: use it to look, not between steps
  // whose order a test checks.
  std::vector<GuiText> shownTexts();

  // The windows of the tree now.
  std::vector<Widget> widgets() const { return parseTree(tree()); }
  // The window with this widget id (the newest when several); with `frame`, only inside
  // the frame window of that title ("FuncGen window", "Status bar window"): the status
  // bar's STATICs and a screen's may share ids.
  std::optional<Widget> widget(int id, std::string_view frame = {}) const;
  std::optional<Widget> widgetOfType(std::string_view type) const;
  // The window with the focus.
  std::optional<Widget> focused() const;

  // The attribute calls since start() (or clearCalls()).
  const std::vector<AttCall>& calls() const { return firmware->calls(); }
  void clearCalls() { firmware->clearCalls(); }
};

// The numeric fields and choice lists (EDITEX, LISTBOXEX) of the client of the frame with
// this title, in creation order.
inline std::vector<Widget> fieldsOf(const ScreenRig& rig, std::string_view frameTitle) {
  const std::vector<Widget> all = rig.widgets();
  int frame = -1, client = -1;
  for (const Widget& w : all)
    if (w.type == "FRAMEWIN" && w.text == frameTitle) frame = w.handle;
  for (const Widget& w : all)
    if (frame >= 0 && w.parent == frame) client = w.handle;
  std::vector<Widget> out;
  for (const Widget& w : all)
    if (client >= 0 && w.parent == client && (w.type == "EDITEX" || w.type == "LISTBOXEX")) out.push_back(w);
  return out;
}

}  // namespace screen_rig
