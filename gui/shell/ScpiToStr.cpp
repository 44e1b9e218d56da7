// The default formatter that widgets bind to an attribute: read it, then format it.
#include "gui/shell/AttBridgeQuery.h"
#include "gui/shell/AttValToStr.h"

int HW_SCPItostr(std::uint16_t id, S_GenAtt* value, int c, char* text) {
  S_GenAtt local;
  local.Clear();
  S_GenAtt* record = value != nullptr ? value : &local;
  // A failed read is not looked at: the record shows what the instrument left in it.
  (void)_GetAttribute(id, record);
  return HW_AttValToStr(id, record, c, text);
}
