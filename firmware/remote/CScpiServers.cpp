/*
 * Brings up two TCP/IP SCPI listeners, a raw socket without banner texts and a prompt session that
 * carries the identification texts, and tears both down; Start first stops any earlier pair.
 */
#include "firmware/remote/CScpiServers.h"

#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"

int32_t CScpiServers::Start(const Config& config, CRemIntf* manager) {
  // Closes any earlier pair before the new servers are created, so Start can be called again.
  Stop();
  m_raw = std::make_unique<CTcpipServer>(config.scpiPort, nullptr, nullptr, nullptr, config.address, manager);
  m_prompt = std::make_unique<CTcpipServer>(config.telnetPort, config.manufacturer.c_str(), config.model.c_str(),
                                            config.serial.c_str(), config.address, manager);
  const int32_t raw = m_raw->Init();
  const int32_t prompt = m_prompt->Init();
  LOG_INF_AT("CScpiServers::", "SCPI socket port=%d (%s), prompt session port=%d (%s).\n", config.scpiPort,
             CRemIntf::GetIntfErrDesc(raw), config.telnetPort, CRemIntf::GetIntfErrDesc(prompt));
  // A raw-socket error wins; the prompt result is returned only when the raw server started.
  return raw != IF_SUCCESS ? raw : prompt;
}

void CScpiServers::Stop() {
  if (m_raw) m_raw->Close();
  if (m_prompt) m_prompt->Close();
  m_raw.reset();
  m_prompt.reset();
}
