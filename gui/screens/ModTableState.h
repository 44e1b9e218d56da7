#pragma once
// Inside the modulation tables: the table's part of the modulation screen's record.
#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/screens/ModTables.h"

namespace modtbl {

using modcnf::kIdApplyChanges;
using modcnf::kIdDeleteLine;
using modcnf::kIdDeleteTable;
using modcnf::kIdEditLine;
using modcnf::kIdInsertLine;
using modcnf::kIdLoadDemo;
using modcnf::kIdSymbolSize;

inline modcnf::ModCnfState& screenState() { return modcnf::m_ModCnf; }
inline modcnf::ModTableDraft& tableDraft() { return modcnf::m_ModCnf.draft; }

}  // namespace modtbl
