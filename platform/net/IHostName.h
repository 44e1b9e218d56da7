#pragma once
// The system's host name as the LAN code sets and reads it.
#include <string>

namespace platform {

class IHostName {
 public:
  virtual ~IHostName() = default;
  // 0, or -1 with errno set.
  virtual int setHostName(const std::string& name) = 0;
  virtual std::string hostName() = 0;
  virtual std::string domainName() = 0;
};

}  // namespace platform
