// The modulation screen's tables while their editor is not built: the table entries say
// "not implemented" and open nothing.
#include "gui/screens/ModCnfTables.h"

#include "gui/screens/ModCnfState.h"
#include "gui/shell/Header.h"
#include "gui/shell/Menu.h"

// The null entry ends the list.
const char* const gb_plbInsStepMode[] = {" Above", " Below", " At End", nullptr};

namespace {

constexpr int kRowNotImplemented = 116;
constexpr int kRowIllegalArgument = 123;

}  // namespace

// Every id from 9001 to 9056 is claimed, including those between 9002 and 9050; the message is
// shown, the menu selection cleared, and true tells the caller nothing is left to do.
bool _ModCnf_TableMenuCommand(std::uint16_t id, const MENU*, int) {
  if (id < modcnf::kIdTable || id > modcnf::kIdLoadDemo) return false;
  DT_DispErrMessage(kRowNotImplemented);
  MENU_SetSel(modcnf::m_ModCnf.core.menu, -1);
  return true;
}

int _ModCnf_TableMenu(std::span<MENU>) { return 0; }

void _ModCnf_CloseTable() {}

int _ModCnf_TableAfterEdit(std::uint16_t) { return 1; }

void _ModCnf_ActivateTable() {}

void _ModCnf_DeleteTable() {}

void _ModCnf_DrawTableLegend() {}

bool _ModCnf_TableBoxAnswer(const WM_MESSAGE*) { return false; }

// Any value is refused with row 123, without a message.
int _ModCnf_TableSetVal(unsigned short, S_GenAtt*) { return kRowIllegalArgument; }

// Empties `text` when given and answers -1.
int ModCnf_Valtostr(unsigned short, S_GenAtt*, int, char* text) {
  if (text != nullptr) text[0] = '\0';
  return -1;
}
