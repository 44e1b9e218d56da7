// The main window's screen switch: one mode screen under the header, a setup screen over
// it, and the factory-defaults question.
#include "gui/shell/Header.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"

namespace {

// Setup screens open over the mode screen into setupScreen. Mode screens replace the previous one
// in modeScreen. The factory box goes to factoryBox.
enum class Kind { kSetup, kMode, kFactoryBox };

// The kind of a screen id, and the opening of its screen.
struct ScreenRow {
  int id;
  Kind kind;
  WM_HWIN (*open)(WM_HWIN parent, int repaint);
};

// _Find searches this table in order, and an id missing from it opens nothing. Entries whose
// screens take no repaint argument drop it.
constexpr ScreenRow kScreens[] = {
    {screen_id::kRunMode, Kind::kSetup, [](WM_HWIN p, int) { return RunModCnf_InitDialog(p); }},
    {screen_id::kOutputs, Kind::kSetup, [](WM_HWIN p, int) { return OutCnf_InitDialog(p); }},
    {screen_id::kMarkers, Kind::kSetup, [](WM_HWIN p, int) { return MrkCnf_InitDialog(p); }},
    {screen_id::kStoreRecall, Kind::kSetup, [](WM_HWIN p, int) { return SaveRecall_InitDialog(p); }},
    {screen_id::kPattern, Kind::kSetup, [](WM_HWIN p, int) { return PatternGen_InitDialog(p); }},
    {screen_id::kDigitalOutputs, Kind::kSetup, [](WM_HWIN p, int) { return DigitalOutputs_InitDialog(p); }},
    {screen_id::kSystem, Kind::kSetup, [](WM_HWIN p, int) { return Sys_InitDialog(p); }},
    {screen_id::kRemoteIntf, Kind::kSetup, [](WM_HWIN p, int) { return RS_InitDialog(p); }},
    {screen_id::kStandard, Kind::kMode, [](WM_HWIN p, int r) { return FuncGen_InitDialog(p, r); }},
    {screen_id::kArbitrary, Kind::kMode, [](WM_HWIN p, int r) { return ArbGen_InitDialog(p, r); }},
    {screen_id::kSequence, Kind::kMode, [](WM_HWIN p, int r) { return SeqCnf_InitDialog(p, r); }},
    {screen_id::kModulation, Kind::kMode,
     [](WM_HWIN p, int r) { return ModCnf_InitDialog(p, r, screen_id::kModulation); }},
    {screen_id::kPulse, Kind::kMode, [](WM_HWIN p, int r) { return DigitalPulseGen_InitDialog(p, r, 0); }},
    {screen_id::kPatternGen, Kind::kMode, [](WM_HWIN p, int r) { return DigitalPulseGen_InitDialog(p, r, 1); }},
    {screen_id::kFactoryDefaults, Kind::kFactoryBox, [](WM_HWIN p, int) { return _CreateFactoryDefaultsBox(p); }},
};

// When set, it opens every setup and mode screen in place of the table's entry point. The factory
// box always comes from the table.
ScreenOpener _opener = nullptr;

WM_HWIN _Open(const ScreenRow& row, WM_HWIN parent, int repaint) {
  if (_opener != nullptr && row.kind != Kind::kFactoryBox) return _opener(row.id, parent, repaint);
  return row.open(parent, repaint);
}

const ScreenRow* _Find(int id) {
  for (const ScreenRow& row : kScreens)
    if (row.id == id) return &row;
  return nullptr;
}

void _CloseModeScreen() {
  MainWindowState& s = _MainState();
  _SendData(s.modeScreen, msgs::kClose);
  s.modeScreen = 0;
}

// A function mode without a screen opens nothing: the main client takes the focus and
// paints the empty work area under the header.
void _NothingOpened() {
  const MainWindowState& s = _MainState();
  WM_SetFocus(s.client);
  WM_InvalidateWindow(s.client);
}

}  // namespace

void _SetScreenOpener(ScreenOpener opener) { _opener = opener; }

WM_HWIN _SwitchScreen(int id, int messageId) {
  MainWindowState& s = _MainState();
  // Messages 141, 144 and 200 open a mode screen with repaint 2; any other message opens it with
  // 0.
  const int repaint =
      messageId == msgs::kOpenScreen || messageId == msgs::kAttrChanged || messageId == msgs::kOpenMode ? 2 : 0;
  // Cleared on every switch and set again only when the remote-interface setup screen opens;
  // _ReactivateScreens reads it.
  s.remoteSetupOpen = 0;
  if (messageId == msgs::kAttrChanged || messageId == msgs::kClearTitle) DT_RemoveAll();
  const ScreenRow* row = _Find(id);
  if (row == nullptr) {
    // A function mode without a screen (id -1) leaves the keys with the main client.
    if (id < 0) _NothingOpened();
    return 0;
  }
  switch (row->kind) {
    case Kind::kSetup:
      // Setup screens open with repaint 0, and the caller gets 0 rather than their handle.
      s.setupScreen = _Open(*row, s.client, 0);
      if (id == screen_id::kRemoteIntf) s.remoteSetupOpen = 1;
      return 0;
    case Kind::kMode:
      // The old mode screen is closed before the new one opens, even if that opening then fails.
      _CloseModeScreen();
      s.modeScreen = _Open(*row, s.client, repaint);
      // modeId follows the requested id even when no screen opened.
      s.modeId = static_cast<std::int16_t>(id);
      if (s.modeScreen == 0) {
        _NothingOpened();
        return 0;
      }
      // Repaint 2 means the main window sends 150 once the screen is open.
      if (repaint == 2) _SendData(s.modeScreen, msgs::kRepaint);
      return s.modeScreen;
    case Kind::kFactoryBox:
      s.factoryBox = _Open(*row, s.client, 0);
      return 0;
  }
  // No kind in the table reaches this line.
  return 0;
}
