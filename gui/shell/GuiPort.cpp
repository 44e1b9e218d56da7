// The kit's port layer.
#include "gui/shell/GuiPort.h"

#include "platform/frame_buffer.h"
#include "platform/guikit/WM.h"

GUIALAPIList gb_cGUIAL_APIList{};

const GUIALAPIList* GUI_SetGUIALAPIs(const GUIALAPIList* list) {
  if (list != nullptr) gb_cGUIAL_APIList = *list;
  return list;
}

int kbd_poll() { return gb_cGUIAL_APIList.poll != nullptr ? gb_cGUIAL_APIList.poll() : 0; }

int kbd_read(std::uint8_t* code) { return gb_cGUIAL_APIList.read != nullptr ? gb_cGUIAL_APIList.read(code) : -1; }

int GUI_PollKeyMsg() {
  if (!kbd_poll()) return 0;
  // A read that fails delivers nothing: no key 0 (SYNC) in its place, and the caller's
  // loop over waiting keys ends even when the source keeps reporting one.
  std::uint8_t code = 0;
  if (kbd_read(&code) != 1) return 0;
  GUI_SetKeyState(code, 1);
  if (!WM_OnKey(code, 1)) {
    int pressed = 0;
    GUI_GetKeyState(&pressed);
    int buffered = GUI_GetKey();
    if (pressed && buffered == 0) buffered = code;
    GUI_StoreKey(buffered);
  }
  return 1;
}

void GUI_X_Init() {}
void GUI_X_ExecIdle() {}
int GUI_X_GetTime() { return 0; }
// What the GUI thread drew stays on the LCD while it waits: on the instrument the frame
// memory is the screen; the simulated LCD writes its picture before and during the wait.
void GUI_X_Delay(int ms) {
  if (ms > 0) platform::frameBufferDevice().sleepShowing(static_cast<std::uint32_t>(ms));
}
void GUI_X_ShowFrame() { platform::frameBufferDevice().showNow(); }
void GUI_X_Log(const char*) {}
void GUI_X_Warn(const char*) {}
void GUI_X_ErrorOut(const char*) {}
