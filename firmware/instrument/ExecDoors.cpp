// The doors through which commands reach the executor: remote messages, batches of the
// coupling link and the front panel's attributes.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"

// Commands reach the executor through three routes. SendToParser turns a remote text message into
// a queue of command records. CouplingAttributeCallback hands on a queue that is already built.
// SetAttribute and GetAttribute build a single record from the front panel's arguments.
// getSetAttribute runs a queue record by record and collects query answers in a QueryResp, which
// joins fields with ';' and keeps the buffer NUL-terminated; it then updates the hardware once and
// answers error queries last. Each route sets the current sender and appends a 0 to that sender's
// error buffer under m_errMutex before any command runs.
char m_currScpi[kCurrScpiSize] = {};

namespace {

// An error query is only counted while the batch runs and is answered after the update under 9998,
// so it sees the errors of the whole message.
constexpr std::uint16_t kIdErrorQuery = 1270;
constexpr std::uint16_t kIdDeferredErrorQuery = 9998;
// Loading and saving files bypass doCommand so that their non-zero result can become the message's
// result.
constexpr std::uint16_t kIdLoadFile = 1214;
constexpr std::uint16_t kIdSaveFile = 1215;

// Copies at most kCurrScpiSize - 1 bytes and always terminates, so a longer message is cut; if the
// size were 64, a 100-character message would keep its first 63 characters.
void keepCurrentScpi(const char* msg) {
  const std::size_t n = std::min(std::strlen(msg), kCurrScpiSize - 1);
  std::memcpy(m_currScpi, msg, n);
  m_currScpi[n] = '\0';
}

}  // namespace

// ---- QueryResp ----------------------------------------------------------------------------

void CInstrument::QueryResp::Open(signed char* buf, std::uint32_t size) {
  // Reset first so that the length and the field count restart at zero on each reuse.
  Reset();
  m_buf = buf;
  // A null buffer gets size 0, and every later write is skipped by the m_size checks.
  m_size = buf != nullptr ? size : 0;
}

void CInstrument::QueryResp::Reset() {
  m_buf = nullptr;
  m_size = 0;
  m_len = 0;
  m_count = 0;
}

void CInstrument::QueryResp::Close() {
  if (m_buf == nullptr || m_size == 0) return;
  // A full buffer loses its last character to the terminator; with size 8 and length 8, buf[7]
  // becomes 0.
  if (m_len < m_size) {
    m_buf[m_len] = 0;
  } else {
    m_buf[m_size - 1] = 0;
  }
}

// ---- remote messages -----------------------------------------------------------------------

std::int32_t SendToParser(const char* message, char* answer, std::uint32_t size) {
  // Stays -1 only if an exception escapes before any result is assigned.
  std::int32_t result = -1;
  const char* msg = message != nullptr ? message : "";
  // A null answer buffer gets size 0 so that nothing is written through it.
  if (answer == nullptr) size = 0;
  keepCurrentScpi(msg);
  try {
    TCQUEUEOF<CEXE_CMD> queue;
    // A parser error is only logged; whatever was queued still runs, and getSetAttribute's result
    // then replaces this one.
    result = CTRANSLATE_COMMAND::TranslateManager(std::string_view(msg), &queue);
    if (result != 0) {
      LOG_WRN("%s() (line %d): parser-error=%ld (%s), cmdStr=\"%s\".\n", __func__, __LINE__,
              static_cast<long>(result), ParserErrToStr(result, nullptr), msg);
    }
    // Without an instrument the answer is emptied and the parser's result is returned.
    if (gb_pCInstrument == nullptr) {
      if (size != 0) answer[0] = '\0';
    } else {
      std::uint16_t lastError = 0;
      result = gb_pCInstrument->getSetAttribute(queue, reinterpret_cast<signed char*>(answer), size, 0,
                                                &lastError);
      if (lastError != 0) {
        LOG_WRN("%s() (line %d): %s on %s.\n", __func__, __LINE__, GetErrMsgStr(lastError),
                *msg != '\0' ? msg : "command");
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // Cleared on every exit, including after an exception, so the text is held only while a message
  // is in progress.
  m_currScpi[0] = '\0';
  return result;
}

// Returns -1 without an instrument and 0 otherwise, whatever getSetAttribute returns. No error id
// is asked for.
std::int32_t CouplingAttributeCallback(TCQUEUEOF<CEXE_CMD>& queue, signed char* answer,
                                       std::uint32_t size, std::uint8_t flag) {
  if (answer == nullptr) size = 0;
  if (gb_pCInstrument == nullptr) {
    if (size != 0) answer[0] = 0;
    return -1;
  }
  gb_pCInstrument->getSetAttribute(queue, answer, size, flag, nullptr);
  return 0;
}

std::int32_t CInstrument::getSetAttribute(TCQUEUEOF<CEXE_CMD>& queue, signed char* answer,
                                          std::uint32_t size, std::uint8_t flag,
                                          std::uint16_t* lastError) {
  std::int32_t result = 0;
  QueryResp resp(answer, size);
  // The sender is left as remote after the batch; it is not restored.
  m_currSender = SENDER_REMOTE;
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    m_remErrBuff.Append(0);
  }
  try {
    bool hadQuery = false;
    unsigned errorQueries = 0;
    // Starts as SCPI so that an empty queue never counts as a master transfer.
    std::int32_t lastOrigin = kCmdOriginScpi;
    while (queue.GetSize() != 0) {
      CEXE_CMD cmd = queue.ReadData();
      lastOrigin = cmd.origin;
      if (cmd.IsQuery()) {
        hadQuery = true;
        if (cmd.id == kIdErrorQuery) {
          ++errorQueries;
        } else {
          // The query flag is cleared on the local copy only, so the queued record is unchanged.
          cmd.SetQuery(false);
          getAttribute(cmd, resp);
        }
      } else if (cmd.id == kIdLoadFile || cmd.id == kIdSaveFile) {
        // Files of the USB drive: a non-zero result (a staged firmware, a programmed FPGA)
        // becomes the message's.
        const int r = cmd.id == kIdLoadFile ? LoadDataFromFile(cmd.arg[0].usVal, cmd.arg[1].pStr)
                                            : SaveDataInFile(cmd.arg[0].usVal, cmd.arg[1].pStr);
        // A later non-zero file result overwrites an earlier one; a zero result leaves it as it
        // is.
        if (r != 0) result = r;
      } else {
        doCommand(cmd);
      }
      // If an exception is thrown, the rest of the queue stays undeleted.
      queue.Delete();
    }
    // Only the last record's origin decides: a flagged master transfer drops the pending update
    // flags instead of applying them.
    if (flag != 0 && lastOrigin == kCmdOriginMasterXfer) {
      resetUpdateFlags();
    } else {
      updateHw();
    }
    for (unsigned i = 0; i < errorQueries; ++i) {
      CEXE_CMD deferred;
      deferred.id = kIdDeferredErrorQuery;
      getAttribute(deferred, resp);
    }
    // A query that wrote nothing gets a single space. This needs size > 1 so the terminator still
    // fits.
    if (hadQuery && (resp.m_buf == nullptr || resp.m_len == 0 || resp.m_buf[0] == 0)) {
      LOG_WRN("CInstrument::%s() (line %d): query with empty response\n", __func__, __LINE__);
      if (resp.m_size > 1) {
        resp.m_buf[0] = ' ';
        resp.m_len = 1;
      }
    }
    resp.Close();
  } catch (const std::exception& e) {
    LOG_ERR_AT("CInstrument::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line %d):unknown exception.\n", __func__, __LINE__);
  }
  // Read even after an exception, so the caller still learns the last remote error.
  if (lastError != nullptr) *lastError = GetLastCmdError(SENDER_REMOTE);
  return result;
}

void CInstrument::getAttribute(const CEXE_CMD& cmd, QueryResp& resp) {
  // A separator goes before every field except the first.
  if (resp.m_count != 0 && resp.m_buf != nullptr && resp.m_size != 0) {
    if (resp.Left() >= 2) {
      resp.m_buf[resp.m_len++] = ';';
    } else {
      // No room for a separator: keep the number of fields, all empty.
      const std::uint32_t n = std::min(resp.m_count, resp.m_size - 1);
      std::memset(resp.m_buf, ';', n);
      resp.m_len = n;
    }
    resp.m_buf[resp.m_len] = 0;
  }
  // doQuery writes at the current end with the bytes left. The length is clamped to the buffer
  // size.
  const std::int32_t n = doQuery(cmd, resp.WrPtr(), resp.Left(), nullptr, 0);
  if (n > 0) resp.m_len = std::min<std::uint32_t>(resp.m_len + static_cast<std::uint32_t>(n), resp.m_size);
  // Counted even when nothing was written, so the number of fields stays in step.
  ++resp.m_count;
  resp.Close();
}

// ---- front panel ---------------------------------------------------------------------------

std::uint16_t CInstrument::SetAttribute(const S_SetAttArgs* args, bool noUpdate) {
  // The previous sender is restored at the end, so a nested call does not leave it changed.
  const sender_t previous = m_currSender;
  std::uint16_t result = 0;
  const std::uint16_t id = args != nullptr ? args->cmdId : 0;
  try {
    // Every sender other than the GUI is treated as remote.
    if (args != nullptr) m_currSender = args->sender == SENDER_GUI ? SENDER_GUI : SENDER_REMOTE;
    {
      std::lock_guard<std::mutex> lock(m_errMutex);
      currErrBuff().Append(0);
    }
    if (args != nullptr) {
      CEXE_CMD cmd;
      cmd.id = args->cmdId;
      // The panel origin lets prepareCmdCode4Slave forward the setting while the instruments are
      // coupled.
      if (m_currSender == SENDER_GUI) cmd.origin = kCmdOriginPanel;
      // More arguments than a record holds add row 6, and the command does not run; the hardware
      // is still updated.
      if (args->count > CEXE_CMD::kMaxArgs) {
        AddError(6);
      } else {
        if (args->values != nullptr && args->count != 0) {
          std::copy_n(args->values, args->count, cmd.arg.begin());
        }
        doCommand(cmd);
      }
    }
    if (!noUpdate) updateHw();
    result = GetLastCmdError(m_currSender);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CInstrument::", "%s.\n", e.what());
    // An exception yields 0, so the caller sees no error code.
    result = 0;
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line %d):unknown exception.\n", __func__, __LINE__);
    result = 0;
  }
  m_currSender = previous;
  if (result != 0) {
    LOG_WRN_AT("CInstrument::", "%s on cmd=\"%s\".\n", GetErrMsgStr(result), GetCmdName(id));
  }
  return result;
}

std::uint16_t CInstrument::GetAttribute(S_GetAttArgs* args, std::uint16_t channel) {
  // A null argument block returns 0 without touching the current sender.
  if (args == nullptr) return 0;
  const sender_t previous = m_currSender;
  std::uint16_t result = 0;
  try {
    m_currSender = args->sender == SENDER_GUI ? SENDER_GUI : SENDER_REMOTE;
    {
      std::lock_guard<std::mutex> lock(m_errMutex);
      currErrBuff().Append(0);
    }
    CEXE_CMD cmd;
    if (args->count > CEXE_CMD::kMaxArgs) {
      AddError(6);
    } else {
      const std::uint16_t active = m_image->getUserActiveChannel();
      // Channel 0xFFFF stands for the active channel.
      const std::uint16_t wanted = channel == 0xFFFF ? active : channel;
      cmd.id = args->cmdId;
      if (args->values != nullptr && args->count != 0) {
        std::copy_n(args->values, args->count, cmd.arg.begin());
      }
      // The channel is switched only when a different one is wanted and setActiveChannel reports
      // 1; it is switched back on both the normal and the exception path.
      const bool switched = wanted != active && m_image->setActiveChannel(wanted) == 1;
      try {
        doQuery(cmd, args->text, args->text != nullptr ? args->textSize : 0, args->atts, args->nAtts);
      } catch (...) {
        if (switched) m_image->setActiveChannel(active);
        throw;
      }
      if (switched) m_image->setActiveChannel(active);
    }
    result = GetLastCmdError(m_currSender);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CInstrument::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line %d):unknown exception.\n", __func__, __LINE__);
  }
  m_currSender = previous;
  if (result != 0) {
    LOG_WRN_AT("CInstrument::", "%s on cmd=\"%s\".\n", GetErrMsgStr(result), GetCmdName(args->cmdId));
  }
  return result;
}
