// The SCPI lines that serve the internal attributes on the PC.
#include "pc/control/InternalAttributes.h"

#include <optional>

#include "pc/control/AttributeLine.h"
#include "pc/control/LinkRows.h"

namespace pc {

std::uint16_t InternalReadLine(std::uint16_t id, std::string& line) {
  const InternalRead* r = FindInternalRead(id);
  if (r == nullptr || r->scpiId == 0) return kRowCommandError;
  const std::optional<ScpiHeader> header = LookUpScpiHeader(r->scpiId);
  if (!header) return kRowUndefined;
  _ALL_TYPE_ segment{};
  return BuildAttributeLine(*header, r->scpiId, &segment, r->segmentZero ? 1 : 0, true, line);
}

std::uint16_t InternalWriteLine(std::uint16_t id, std::string& line) {
  if (id != kAttManualTrigger) return kRowCommandError;
  const std::optional<ScpiHeader> header = LookUpScpiHeader(kScpiIdTrigger);
  if (!header) return kRowUndefined;
  // The trigger takes no value: the one the panel sends carries no information.
  return BuildAttributeLine(*header, kScpiIdTrigger, nullptr, 0, false, line);
}

}  // namespace pc
