// The GUI command messages of the instrument (GuiCmdIds.h), one row per command.
#include <array>

#include "firmware/instrument/GuiCmdIds.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ShellMessages.h"

namespace {

// One command: the GUI command id it answers to and the handler that gets the message's 32-bit
// parameter.
struct CommandRow {
  std::uint16_t id;
  void (*run)(std::int32_t param);
};

// The lambdas capture nothing, so each converts to the plain function pointer of its row. The
// attribute-changed and user-message rows pass the parameter on to the main window's client, the
// show-error row uses it as the error row, and the mode row turns any non-zero parameter into 1.
constexpr std::array<CommandRow, 13> kCommands = {{
    {kGuiCmdNone, [](std::int32_t) {}},
    {kGuiCmdAttrChanged, [](std::int32_t a) { _SendData(_MainState().client, msgs::kAttrChanged, a); }},
    {kGuiCmdLock, [](std::int32_t) { _OnGuiLock(); }},
    {kGuiCmdUnlock, [](std::int32_t) { _OnGuiUnlock(); }},
    {kGuiCmdRedrawLxi, [](std::int32_t) { GUI_RefreshLanState(); }},
    {kGuiCmdDrawErr, [](std::int32_t) { DT_DrawErrorSymbol(); }},
    {kGuiCmdEraseErr, [](std::int32_t) { DT_EraseErrorSymbol(); }},
    {kGuiCmdDrawBusy, [](std::int32_t) { DT_DrawHGSymbol(); }},
    {kGuiCmdEraseBusy, [](std::int32_t) { DT_EraseHGSymbol(); }},
    {kGuiCmdRestoreTitle, [](std::int32_t) { DT_RestoreOrigTitle(); }},
    {kGuiCmdShowError, [](std::int32_t row) { DT_DispErrMessage(row); }},
    {kGuiCmdUserMsg, [](std::int32_t mode) { _SendData(_MainState().client, msgs::kOpenMode, mode); }},
    {kGuiCmdMode, [](std::int32_t flag) { DT_SetEnable(flag != 0 ? 1 : 0); }},
}};

}  // namespace

// Every row with the id runs, in table order; an id without a row runs nothing, and the answer
// comes from GuiCmdAnswer either way.
int _OnGuiCmdMsg(std::uint16_t id, std::int32_t param) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) row.run(param);
  return GuiCmdAnswer(id);
}
