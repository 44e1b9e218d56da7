// The end of a table block: the binary block of a data command, collected whole by the
// table buffer, goes to the target that the command named in the download-data
// parameters.
#include <exception>
#include <mutex>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/instrument/DevApi.h"

namespace {
constexpr long kRowNotImplemented = 116;
}  // namespace

int CInstrument::WrDwlData(const void* data, unsigned long length) {
  if (data == nullptr) length = 0;
  const sender_t previous = m_currSender;
  const DataDownloadType type = m_dwlParms.type;
  int result = -1;
  try {
    m_currSender = m_dwlParms.mode == DAT_SRC_NATIVE ? SENDER_GUI : SENDER_REMOTE;
    {
      std::lock_guard<std::mutex> lock(m_errMutex);
      currErrBuff().Append(0);  // clears the last-added mark
    }
    if (type == DDT_UPDATE_FIRMWARE) {
      result = dev_PrepareFwUpdate(data, length);
    } else if (type == DDT_UPDATE_FPGA) {
      result = dev_PrepareFpgaUpdate(data, length);
    } else {
      // Tables are handed to their owners by the table path, which this build lacks.
      AddError(kRowNotImplemented);
      LOG_WRN("CInstrument::%s() (line %d): %s (datType=%s, datSz=%lu).\n", __func__, __LINE__,
              GetErrMsgStr(kRowNotImplemented), DataDwlTypeToStr(static_cast<std::uint16_t>(type)), length);
    }
  } catch (const std::exception& e) {
    LOG_ERR("CInstrument::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  m_dwlParms.Reset();
  m_currSender = previous;
  return result;
}
