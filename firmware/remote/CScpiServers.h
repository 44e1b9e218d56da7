#pragma once
// The two SCPI servers of a PC build: the raw socket and the prompt session. On the
// instrument the LAN manager owns them; a PC has no LAN manager, so start-up starts
// them itself where the LAN manager would be started, and they stay up across restarts
// of the remote interfaces (which end the sessions, not the listeners).
#include <cstdint>
#include <memory>
#include <string>

#include "firmware/remote/CTcpipServer.h"

class CRemIntf;

class CScpiServers {
 public:
  struct Config {
    int scpiPort = 5025;
    int telnetPort = 5024;
    // Identification texts of the prompt session's banner.
    std::string manufacturer;
    std::string model;
    std::string serial;
    unsigned long address = 0;  // network byte order; 0 every local address
  };

  CScpiServers() = default;
  ~CScpiServers() { Stop(); }
  CScpiServers(const CScpiServers&) = delete;
  CScpiServers& operator=(const CScpiServers&) = delete;

  // Starts both servers; IF_SUCCESS or the first error (the other server still runs).
  int32_t Start(const Config& config, CRemIntf* manager = nullptr);
  // Stops both listeners (sessions stay with the manager).
  void Stop();

  CTcpipServer* rawServer() { return m_raw.get(); }
  CTcpipServer* promptServer() { return m_prompt.get(); }

 private:
  std::unique_ptr<CTcpipServer> m_raw;
  std::unique_ptr<CTcpipServer> m_prompt;
};
