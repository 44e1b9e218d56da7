#pragma once
// What the manager asks of the control about the instrument it links to: the address and
// the SCPI port as narrow texts, each held by the control until its next change.
namespace pc {

class INetworkParams {
 public:
  virtual ~INetworkParams() = default;
  virtual const char* GetIPAddress() = 0;
  virtual const char* GetPortNumber() = 0;
};

}  // namespace pc
