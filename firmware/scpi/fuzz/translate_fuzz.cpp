// libFuzzer target: any byte string as one SCPI message through the translator, each
// command through the qualifier resolver (as a query into a small buffer and as a
// setting), then through the text-form translation. Built only with clang (see
// CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firmware/scpi/CQualifiersActions.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"
#include "firmware/scpi/ScpiTableLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TCQUEUEOF<CEXE_CMD> commands;
  CTRANSLATE_COMMAND::TranslateManager(text, &commands);
  CQualifiersActions qualifiers([] { return 64000000u; });
  while (commands.GetSize() != 0) {
    const CEXE_CMD cmd = commands.ReadData();
    const uint16_t rev = size != 0 ? static_cast<uint16_t>(data[0] & 3) : 0;
    signed char answer[24];
    CEXE_CMD asQuery = cmd;
    qualifiers.doQualifierActions(&asQuery, answer, sizeof answer, rev, rev & 1, 1);
    CEXE_CMD asSetting = cmd;
    qualifiers.doQualifierActions(&asSetting, nullptr, 0, rev, rev & 1, 0);
    // Text arguments stay readable after the queue copied their records.
    const CMD_INF* info = scpi::FindScpiCmdInf(cmd.id);
    for (int i = 0; info != nullptr && i < CEXE_CMD::kMaxArgs; ++i) {
      const char* t = cmd.Text(i);
      if (t != nullptr && ScpiDescType(info->descriptor[static_cast<std::size_t>(i)]) == 11) {
        volatile std::size_t n = std::string_view(t).size();
        (void)n;
      }
    }
    commands.Delete();
  }
  TCQUEUEOF<CASCII_CMD> parsed;
  CTRANSLATE_COMMAND::TranslateManager(text, &parsed);
  return 0;
}
