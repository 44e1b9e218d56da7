// The modulation screen (function mode 4): eleven modulation types, each with its own
// soft-key menu, a picture of the signal or its constellation and a summary panel of the
// type's settings. This file holds the screen's life: opening, rebuilding, the
// messages of the main window and the client's callback.
#include "gui/screens/ModCnfState.h"

namespace modcnf {

ModCnfState m_ModCnf;
char m_ModCnfText[kTextSize];

}  // namespace modcnf
