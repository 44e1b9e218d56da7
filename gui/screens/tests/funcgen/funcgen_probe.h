#pragma once
// What the standard-waveform screen's tests read back through the screen rig: the soft
// keys' texts, the attributes of the fields, the labels, the screen's windows, and the
// messages it sends the main window as the status bar and the panel show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/StatusBar.h"
#include "gui/shell/panel/DevHwApi.h"
#include "platform/guikit/WM.h"

namespace funcgen_test {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr int kMenuId = 370;
inline constexpr int kEditorId = 256;
inline constexpr int kListId = 272;
inline constexpr std::uint32_t kLabelGreen = 0x4AB539;
inline constexpr std::uint32_t kGrey = 0x999999;

inline constexpr std::uint16_t kChannel = 1002;
inline constexpr std::uint16_t kCoupleState = 1006;
inline constexpr std::uint16_t kXInstrumentMode = 1007;
inline constexpr std::uint16_t kOutputCoupling = 1047;
inline constexpr std::uint16_t kSyncSource = 1052;
inline constexpr std::uint16_t kFrequency = 1054;
inline constexpr std::uint16_t kFunctionMode = 1060;
inline constexpr std::uint16_t kShape = 1061;
inline constexpr std::uint16_t kRunMode = 2000;
inline constexpr std::uint16_t kHUnit = 2003;

// The window of the screen: its frame, client and the newest widget of an id inside it.
inline std::optional<Widget> frameOf(const ScreenRig& rig, const std::string& title) {
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == title) return w;
  return std::nullopt;
}
inline std::optional<Widget> clientOf(const ScreenRig& rig, const std::string& title) {
  const auto frame = frameOf(rig, title);
  if (!frame) return std::nullopt;
  for (const Widget& w : rig.widgets())
    if (w.parent == frame->handle) return w;
  return std::nullopt;
}
// The window with the id among the children of the client of the frame with this title,
// the newest when several.
inline std::optional<Widget> childOf(const ScreenRig& rig, const std::string& title, int id) {
  const auto client = clientOf(rig, title);
  if (!client) return std::nullopt;
  std::optional<Widget> found;
  for (const Widget& w : rig.widgets())
    if (w.parent == client->handle && w.id == id) found = w;
  return found;
}
inline std::optional<Widget> screenWidget(const ScreenRig& rig, int id) {
  return childOf(rig, "FuncGen window", id);
}
inline std::vector<Widget> screenStatics(const ScreenRig& rig) {
  std::vector<Widget> out;
  const auto client = clientOf(rig, "FuncGen window");
  if (!client) return out;
  for (const Widget& w : rig.widgets())
    if (w.parent == client->handle && w.type == "STATIC") out.push_back(w);
  return out;
}

// Sends the screen's client a message, as the main window does.
inline void sendToScreen(const ScreenRig& rig, int id, long data = 0) {
  const auto client = clientOf(rig, "FuncGen window");
  ASSERT_TRUE(client);
  WM_MESSAGE msg{id, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = data;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
}

// The trigger-group bits (4, 8 or 16) of the last refresh mask the status bar was sent
// (the main window passes 201 on to it) that held one of them.
inline long lastTriggerBits(const ScreenRig& rig) {
  const auto client = clientOf(rig, "Status bar window");
  if (!client) return -1;
  WM_MESSAGE msg{SB_MSG_GET_LAST_MASK, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = -1;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
  return msg.data.v;
}

struct Label {
  std::string text;
  int x, y;
  bool operator==(const Label&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Label& l) {
  return os << '"' << l.text << "\"@(" << l.x << ',' << l.y << ')';
}

// The labels drawn in one colour in the 6x9 font inside the work area right of the menu.
inline std::vector<Label> labels(ScreenRig& rig, std::uint32_t colour) {
  std::vector<Label> out;
  for (const GuiText& t : rig.shownTexts())
    if (t.font == "GUI_Font6x9" && t.colour == colour && t.x >= 80 && t.y >= 20 && t.y < 186)
      out.push_back({t.text, t.x, t.y});
  std::sort(out.begin(), out.end(), [](const Label& a, const Label& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The texts of the soft keys, item by item, read off the buttons while the knob scrolls
// the menu (the top button keeps the first item).
inline std::vector<std::string> menuTexts(ScreenRig& rig) {
  const auto menu = rig.widget(kMenuId);
  if (!menu) return {};
  const int count = menu->field("count", 0);
  std::vector<std::string> items(static_cast<std::size_t>(count));
  for (int start = 0;; ++start) {
    const std::vector<GuiText> shown = rig.shownTexts();
    for (int button = 0; button < 4; ++button) {
      const int item = button == 0 ? 0 : start + button;
      if (item >= count) continue;
      const int top = 19 + 42 * button;
      std::vector<std::pair<int, std::string>> lines;
      for (const GuiText& t : shown)
        if (t.font == "GUI_Font13B_ASCII" && t.x < 80 && t.y >= top && t.y < top + 42) lines.emplace_back(t.y, t.text);
      std::sort(lines.begin(), lines.end());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
      std::string text;
      for (const auto& [y, line] : lines) text += (text.empty() ? "" : "\n") + line;
      items[static_cast<std::size_t>(item)] = text;
    }
    if (start + 4 >= count) break;
    rig.keys({23});
  }
  return items;
}

// The attributes the screen's fields read when it opened: the reads after the screen's
// own (the shape, unit, channel and coupling) up to the sample clock's source or the
// first write.
inline std::vector<std::uint16_t> fieldAttributes(const std::vector<AttCall>& calls) {
  std::vector<std::uint16_t> out;
  std::size_t i = 0;
  while (i < calls.size() && !(calls[i].kind == AttCall::kGet && calls[i].id == kShape)) ++i;
  while (i < calls.size() && !(calls[i].kind == AttCall::kGet && calls[i].id == kOutputCoupling)) ++i;
  for (++i; i < calls.size(); ++i) {
    if (calls[i].kind == AttCall::kSet || calls[i].id == 1056) break;
    out.push_back(calls[i].id);
  }
  return out;
}

inline int count(const std::vector<AttCall>& calls, AttCall::Kind kind, std::uint16_t id) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const AttCall& c) { return c.kind == kind && c.id == id; }));
}

// A rig on one backend, started.
class FuncGenScreen : public ::testing::TestWithParam<Backend> {
 protected:
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};

}  // namespace funcgen_test
