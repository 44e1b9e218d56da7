/*
 * Runs the edit page's form checks again on the server, in a fixed field order, stopping at the
 * first failure with that field's message. Each check looks up its field by name and is skipped
 * when the field was not posted. Values are trimmed, rewritten or given their defaults in place,
 * so fcgi_lan_config_parser applies the normalised text.
 */
#include "services/webresponder/LanChecks.h"

#include "firmware/foundation/TextPattern.h"
#include "services/webresponder/LoginFields.h"

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

FormPair* field(FormPairs& form, const char* name) {
  for (auto& p : form) {
    // Returns the first pair with the name. The parser rejects forms with repeated names before
    // this runs.
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Four groups of 1 to 3 digits, each at most 255; rewritten from its numbers.
bool checkIp(std::string& value) {
  static const TextPattern re("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$");
  std::vector<std::string> m;
  if (!re.matches(value, m)) return false;
  std::string out;
  for (int i = 1; i <= 4; ++i) {
    const int n = std::stoi(m[i]);
    if (n > 255) return false;
    if (i > 1) out += '.';
    out += std::to_string(n);
  }
  value = out;
  return true;
}

}  // namespace

std::optional<std::string> lanCheckFields(FormPairs& form, const std::string& defaultHostName,
                                          const std::string& defaultDescription) {
  // The radio pair posts one of its two values; another would be set as it stands while
  // the reconfiguration takes it for OFF.
  if (FormPair* f = field(form, "autoTcpIp"); f != nullptr && f->value != "OFF" && f->value != "ON") {
    return std::string("Auto TCP IP: the value must be OFF or ON.");
  }
  struct Ip {
    const char* name;
    const char* prefix;
  };
  for (const Ip ip : {Ip{"ipAddress", "IP Address: "}, Ip{"subnetMask", "Subnet Mask: "},
                      Ip{"defaultGateway", "Default Gateway: "}, Ip{"domainNameServer", "Domain Name Server: "}}) {
    FormPair* f = field(form, ip.name);
    if (f == nullptr) continue;  // disabled in the browser: not posted
    f->value = trim(f->value);
    if (!checkIp(f->value)) return std::string(ip.prefix) + f->value + " is not a valid IP address.";
    if (std::string(ip.name) == "ipAddress" && (f->value == "0.0.0.0" || f->value == "255.255.255.255")) {
      return std::string(ip.prefix) + f->value + " is a special IP address and cannot be used here.";
    }
  }
  if (FormPair* f = field(form, "hostname")) {
    f->value = trim(f->value);
    static const TextPattern host("^([A-Za-z][A-Za-z0-9]|[A-Za-z]|[A-Za-z][A-Za-z0-9\\-]+[A-Za-z0-9])$");
    // An empty host name takes the default instead of failing.
    if (f->value.empty()) {
      f->value = defaultHostName;
    } else if (!host.matches(f->value)) {
      return "Hostname: " + f->value + " is not a valid Hostname.";
    } else if (f->value.find("--") != std::string::npos) {
      return "Hostname: " + f->value + ": Two adjacent hyphens are not valid.";
    }
  }
  if (FormPair* f = field(form, "description")) {
    // The description is one line of its file and goes into the service files.
    if (hasControlCharacter(f->value)) return std::string("Description: the text holds a control character.");
    // The control-character check runs on the untrimmed value, before the default is filled in.
    if (f->value.empty()) f->value = defaultDescription;
  }
  if (FormPair* f = field(form, "userName")) {
    f->value = trim(f->value);
    if (auto m = checkUserName(f->value)) return m;
  }
  if (FormPair* f = field(form, "password")) {
    f->value = trim(f->value);
    if (auto m = checkPassword(f->value)) return m;
  }
  if (FormPair* f = field(form, "domain")) {
    f->value = trim(f->value);
    static const TextPattern domain("^([A-Za-z]|[A-Za-z][A-za-z0-9]|[A-Za-z][A-Za-z0-9\\-\\.]+[A-Za-z0-9])$");
    // An empty domain or "(none)" passes without the pattern check.
    if (!f->value.empty() && f->value != "(none)" && !domain.matches(f->value)) {
      return "Domain: " + f->value + " is not a valid domain.";
    }
  }
  if (FormPair* f = field(form, "keepaliveTimeout")) {
    f->value = trim(f->value);
    static const TextPattern digits("^[0-9]+$");
    if (!digits.matches(f->value)) return "Lan Keepalive: " + f->value + " is not a valid integer.";
    // Leading zeros are dropped, so "000150" becomes "150" and "000" becomes "" (that is, 0). More
    // than nine digits counts as too large without calling stoll, so "9999999999" fails instead of
    // overflowing.
    const std::string v = f->value.substr(std::min(f->value.find_first_not_of('0'), f->value.size()));
    const bool big = v.size() > 9;
    const long long n = v.empty() ? 0 : (big ? 0 : std::stoll(v));
    // Accepted values are 0 or 100 to 32000000, so 50 fails and 100 passes.
    if ((n > 0 && n < 100) || big || n > 32000000) {
      return std::string("LAN Keepalive: Allowable value are 0 (off) and 100 - 32000000 seconds");
    }
  }
  return std::nullopt;
}
