#include "firmware/main/app_options.h"

#include <charconv>

namespace {

bool parsePort(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

const char* appUsage() {
  return "usage: arbmain [--root DIR] [--scpi-port N] [--telnet-port N] [--udp-port N]\n"
         "               [--no-boot-wait] [--help]\n"
         "  --root DIR        instrument file-system root (default: $ARB_ROOT or the build's state folder)\n"
         "  --scpi-port N     raw SCPI socket port (default 5025)\n"
         "  --telnet-port N   SCPI prompt session port (default 5024)\n"
         "  --udp-port N      discovery and configuration service port (default 7502)\n"
         "  --no-boot-wait    skip the start-up wait of the instrument\n";
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
  AppOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    auto port = [&](const char* name, std::uint16_t& target) {
      const std::string* text = value(name);
      if (text == nullptr) return false;
      if (!parsePort(*text, target)) {
        error = std::string(name) + ": not a port number: " + *text;
        return false;
      }
      return true;
    };

    if (arg == "--root") {
      const std::string* text = value("--root");
      if (text == nullptr) return std::nullopt;
      if (text->empty()) {
        error = "--root: empty folder name";
        return std::nullopt;
      }
      options.root = *text;
    } else if (arg == "--scpi-port") {
      if (!port("--scpi-port", options.scpiPort)) return std::nullopt;
    } else if (arg == "--telnet-port") {
      if (!port("--telnet-port", options.telnetPort)) return std::nullopt;
    } else if (arg == "--udp-port") {
      if (!port("--udp-port", options.udpPort)) return std::nullopt;
    } else if (arg == "--no-boot-wait") {
      options.skipBootWait = true;
    } else if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  return options;
}
