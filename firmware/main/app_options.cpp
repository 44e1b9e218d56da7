/*
 * Turns the arguments after the program name into an AppOptions, starting from its defaults and
 * applying each option in order, so a repeated option keeps its last value. An option that takes a
 * value consumes the next argument. A missing, malformed or unknown argument stops parsing, fills
 * error and yields nullopt.
 */
#include "firmware/main/app_options.h"

#include <charconv>

namespace {

// A whole decimal number from `low` to `high`, nothing else in the text.
bool parseNumber(const std::string& text, unsigned low, unsigned high, unsigned& number) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts no sign or leading spaces, so "+5", " 5" and the empty text fail, as does a
  // value beyond unsigned; ptr != end rejects trailing text such as "80x".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < low || value > high) return false;
  number = value;
  return true;
}

// The range check of 1 to 65535 makes the narrowing cast lossless.
bool parsePort(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  if (!parseNumber(text, 1, 65535, value)) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

const char* appUsage() {
  return "usage: arbmain [--root DIR] [--scpi-port N] [--telnet-port N] [--udp-port N]\n"
         "               [--no-boot-wait] [--lan-time-scale N] [--help]\n"
         "  --root DIR        instrument file-system root (default: $ARB_ROOT or the build's state folder)\n"
         "  --scpi-port N     raw SCPI socket port (default 5025)\n"
         "  --telnet-port N   SCPI prompt session port (default 5024)\n"
         "  --udp-port N      discovery and configuration service port (default 7502)\n"
         "  --no-boot-wait    skip the start-up wait of the instrument\n"
         "  --lan-time-scale N  the LAN monitor's checks, renewals and address tests come N times\n"
         "                    as often (1 to 100; tests of the monitor)\n";
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
  AppOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances i past the option's value, so the loop does not see it again; at the last argument
    // it sets error and returns nullptr.
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    // For example, --scpi-port 0 fails with "--scpi-port: not a port number: 0", since parsePort
    // takes 1 to 65535 only.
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
    } else if (arg == "--lan-time-scale") {
      const std::string* text = value("--lan-time-scale");
      if (text == nullptr) return std::nullopt;
      unsigned scale = 0;
      if (!parseNumber(*text, 1, 100, scale)) {
        error = "--lan-time-scale: not a factor from 1 to 100: " + *text;
        return std::nullopt;
      }
      options.lanTimeScale = scale;
    } else if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  return options;
}
