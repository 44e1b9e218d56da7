#pragma once
// What the LAN code asks of a network interface: its IPv4 address and netmask, its flags
// (IFF_UP, IFF_RUNNING), its hardware address, and whether the Ethernet cable is in. The
// board answers from the kernel (HostNetwork), a PC from the simulated "eth0"
// (SimNetwork).
#include <array>
#include <cstdint>
#include <string>

namespace platform {

using HwAddr = std::array<std::uint8_t, 6>;

class INetIf {
 public:
  virtual ~INetIf() = default;
  // Address and netmask in network byte order; false when the interface cannot be asked.
  virtual bool address(const std::string& ifname, std::uint32_t& value) = 0;
  virtual bool netmask(const std::string& ifname, std::uint32_t& value) = 0;
  // The interface flags (IFF_UP, IFF_RUNNING, ...); false when it cannot be asked.
  virtual bool flags(const std::string& ifname, unsigned& value) = 0;
  virtual bool hwAddress(const std::string& ifname, HwAddr& mac) = 0;
  // The Ethernet driver's cable state; false also when it cannot be read.
  virtual bool cableConnected() = 0;
};

}  // namespace platform
