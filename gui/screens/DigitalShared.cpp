// The pieces both screens of the digital pattern outputs use.
#include "gui/screens/DigitalShared.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gui/screens/ScreenTables.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/ShellMessages.h"

namespace digital {

bool optionPresent() { return screens::readFirstByte(kAttOptionPresent) != 0; }

bool podPresent() { return screens::readFirstByte(kAttPortPresent) != 0; }

void enterTitle(MENU& first) {
  DT_RemoveAll();
  DT_AddMenuLevel(&first);
}

int refuseValue() {
  DT_NotifyErr(kOutOfRangeClass, kNoticeMs, 0);
  return kRowRefused;
}

namespace {

// Deletes the screen, keeping the parent to talk to the main window.
void closeKeepingParent(screens::ScreenCore& s) {
  // The parent is saved before closeScreen and written back after it, so the later
  // refreshStatusBar and sendToMain calls still have the main window to address, whatever
  // closeScreen leaves in s.parent.
  const WM_HWIN parent = s.parent;
  WM_SetFocus(parent);
  screens::closeScreen(s);
  s.parent = parent;
}

}  // namespace

void returnToMarkers(screens::ScreenCore& s, bool statusFirst) {
  closeKeepingParent(s);
  if (statusFirst) screens::refreshStatusBar(s, screens::kStatusSetupLeft);
  screens::sendToMain(s, msgs::kOpenScreen, screen_id::kMarkers);
}

bool leaveForPanelKey(screens::ScreenCore& s, int key, bool slaveCheck) {
  // The markers key is never looked up as a setup key, so unless it falls in the mode range the
  // function answers false and the screen handles it.
  const std::optional<int> setup = key == keys::kMarkers ? std::nullopt : screens::setupScreenOfKey(key);
  const bool modeKey = key >= keys::kStd && key <= keys::kPulse;
  if (!setup && !modeKey) return false;
  // When the slave check answers 0, the key counts as handled (true) but the screen stays open and
  // nothing is sent.
  if (modeKey && slaveCheck && Main_SlaveMessage(s.client, &s.messageBox) == 0) return true;
  closeKeepingParent(s);
  screens::setLeds(0);
  screens::refreshStatusBar(s, screens::kStatusSetupLeft);
  // A setup key opens its setup screen, while a mode key passes the key code itself to the main
  // window.
  if (setup)
    screens::sendToMain(s, msgs::kOpenScreen, *setup);
  else
    screens::sendToMain(s, msgs::kModeKey, key);
  return true;
}

int integerText(std::int32_t value, int c, char* text) { return HW_ltostr(value, nullptr, kIntegerFlags, c, text); }

void rowTexts(const LCCOLUMN* columns, int count, char* texts, WidgetGetter value, WidgetFormatter format) {
  if (columns == nullptr || texts == nullptr) return;
  char* cell = texts;
  for (int i = 0; i < count; ++i) {
    const LCCOLUMN& col = columns[i];
    // Clamping to at least 1 keeps size - 1 from going negative and still moves cell forward, so a
    // column with TextSize 0 takes one byte that stays empty.
    const auto size = static_cast<std::size_t>(std::max(col.TextSize, 1));
    const auto id = static_cast<unsigned short>(col.AttrId);
    char text[kNumTextSize] = {};
    if (col.Flags == LCCOLUMN_FLAG_CHOICE && col.ppChoices != nullptr) {
      S_GenAtt v{};
      if (value != nullptr) value(id, &v);
      // The value is widened by its tag: U8, U16, or a 32-bit read for any other tag. With no
      // getter, v stays default-constructed.
      const std::uint32_t index = v.Tag() == kGenAttU8 ? v.Value<std::uint8_t>()
                                  : v.Tag() == kGenAttU16 ? v.Value<std::uint16_t>()
                                                          : v.Value<std::uint32_t>();
      // The choices are counted up to their null terminator, and an index at or past the count
      // leaves the text empty.
      std::uint32_t n = 0;
      while (col.ppChoices[n] != nullptr) ++n;
      if (index < n) std::strncpy(text, col.ppChoices[index], sizeof text - 1);
    } else if ((col.Flags & (LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_SIGNED)) != 0 && format != nullptr) {
      S_GenAtt v{};
      // For number columns only the formatter writes text, from the column id; the getter is not
      // called.
      format(id, &v, 0, text);
    }
    // Each cell is zeroed and then gets at most size - 1 bytes, so it always ends in a terminator.
    std::memset(cell, 0, size);
    std::strncpy(cell, text, size - 1);
    cell += size;
  }
}

}  // namespace digital
