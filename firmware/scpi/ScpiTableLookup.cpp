/*
 * Performs two lookups in static tables. MatchScpiChoice finds the run of choice rows for a
 * keyword-tree row and tries each name through MatchName. FindScpiCmdInf binary-searches the
 * command-information table by id. Neither lookup ever examines its table's last row.
 */
#include "firmware/scpi/ScpiTableLookup.h"

#include <algorithm>
#include <iterator>

#include "firmware/scpi/ScpiChars.h"
#include "firmware/scpi/ScpiChoiceTableData.h"
#include "firmware/scpi/ScpiCmdInfTableData.h"

namespace scpi {
namespace {

using scpi_data::kChoiseParamTbl;
using scpi_data::kScpiCmdInfTbl;
constexpr unsigned kChoiceRows = std::size(kChoiseParamTbl);

constexpr bool IsUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
using chars::ToUpper;

enum class NameMatch { Yes, Next, Stop };

// The short form also takes every digit found later in the name. For example, 'LINear' gives short
// 'LIN' and long 'LINEAR', and the word 'LINE' begins with 'LIN' without being either form. Since
// that short form has three characters, the next name is tried.
NameMatch MatchName(const char (&name)[20], std::string_view word) {
  char shortForm[21] = {};
  char longForm[21] = {};
  unsigned s = 0;
  unsigned l = 0;
  unsigned i = 0;
  for (; i < sizeof name && name[i] != 0 && IsUpperOrDigit(name[i]); ++i) shortForm[s++] = name[i];
  bool digitInLower = false;
  for (; i < sizeof name && name[i] != 0; ++i) {
    if (name[i] >= '0' && name[i] <= '9') {
      shortForm[s++] = name[i];
      digitInLower = true;
    }
  }
  for (i = 0; i < sizeof name && name[i] != 0; ++i) longForm[l++] = ToUpper(name[i]);
  const std::string_view sf(shortForm, s);
  if (!word.starts_with(sf)) return NameMatch::Next;
  if (word.size() == sf.size() || word == std::string_view(longForm, l)) return NameMatch::Yes;
  return (sf.size() == 3 || digitInLower) ? NameMatch::Next : NameMatch::Stop;
}

}  // namespace

const char* MatchScpiChoice(uint16_t treeRow, std::string_view word) {
  unsigned c = 0;
  while (c + 1 < kChoiceRows && kChoiseParamTbl[c].row < treeRow) ++c;
  if (c + 1 >= kChoiceRows || kChoiseParamTbl[c].row != treeRow) return nullptr;
  for (; c + 1 < kChoiceRows && kChoiseParamTbl[c].row == treeRow; ++c) {
    const CHOISE_PARAM& list = kChoiseParamTbl[c];
    for (int n = 0; n < kScpiMaxChoices && list.name[n][0] != 0; ++n) {
      switch (MatchName(list.name[n], word)) {
        case NameMatch::Yes:
          return list.value[n];
        // Stop ends the whole search, including later rows for the same tree row.
        case NameMatch::Stop:
          return nullptr;
        case NameMatch::Next:
          break;
      }
    }
  }
  return nullptr;
}

const CMD_INF* FindScpiCmdInf(uint16_t id) {
  const auto* first = std::begin(kScpiCmdInfTbl);
  const auto* last = std::end(kScpiCmdInfTbl) - 1;  // the end row is no command
  // lower_bound needs ascending ids. A missing id lands on a larger id or on last, and gives null.
  const auto* it = std::lower_bound(first, last, id, [](const CMD_INF& r, uint16_t v) { return r.id < v; });
  return (it != last && it->id == id) ? it : nullptr;
}

}  // namespace scpi
