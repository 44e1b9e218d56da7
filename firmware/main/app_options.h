#pragma once
// Command line of arbmain on a PC.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AppOptions {
  std::string root;              // instrument root; empty: ARB_ROOT or the build's state folder
  std::uint16_t scpiPort = 5025;    // raw SCPI socket
  std::uint16_t telnetPort = 5024;  // prompt session
  std::uint16_t udpPort = 7502;     // discovery and configuration service
  bool skipBootWait = false;
  std::uint32_t lanTimeScale = 1;   // the LAN monitor's time runs this many times faster (tests)
  bool showHelp = false;
};

// Parses the arguments after the program name. On a bad argument returns nullopt
// and puts the reason into `error`.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error);

const char* appUsage();
