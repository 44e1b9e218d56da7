#include "gui/shell/MainWindow.h"

#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/MessageBox.h"

namespace {

constexpr std::uint16_t kAttInstrumentSelect = 1002;
constexpr std::uint16_t kAttCoupleState = 1006;
constexpr std::uint16_t kAttXInstrumentMode = 1007;

constexpr GUI_COLOR kBoxBackground = 0x7DFC;
const MBDATA kSlaveNotice = {
    "This instrument is configured\nas SLAVE.Modification of\nBasic Modes is not possible!", 0x4A570010};

}  // namespace

int Main_InitDialog(const FwCB* fwcb, const HwCB* hwcb, GuiCmdHandler*) {
  GUI_SetCallbackTables(fwcb, hwcb);
  GUI_UpdateLanCache();
  return 0;
}

int Main_SlaveMessage(WM_HWIN parent, WM_HWIN* boxOut) {
  if (HW_GetWholeValue(kAttXInstrumentMode) != 1) return 1;
  if (HW_GetWholeValue(kAttInstrumentSelect) == 2 && HW_GetWholeValue(kAttCoupleState) == 0) return 1;
  if (parent != 0) {
    const WM_HWIN box = MESSAGEBOX_CreateAsChild(&kSlaveNotice, 92, 54, 216, 70, parent, WM_CF_SHOW);
    MESSAGEBOX_SetBkColor(box, 2, kBoxBackground);
    if (boxOut != nullptr) *boxOut = box;
    WM_SetFocus(box);
  }
  return 0;
}

void GUI_RedrawLxiStatus() {
  if (GUI_UpdateLanCache() == 0) return;
  DT_RedrawRemIntfSymbol();
}
