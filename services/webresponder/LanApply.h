#pragma once
// Applying a posted LAN form and reconfiguring the Ethernet interface afterwards.
#include <set>
#include <string>

#include "services/webresponder/FormInput.h"

// Pending network changes (the codes written to "lan.log").
enum LanChange : int { kLanAddressOrMask = 1, kLanDhcp = 2, kLanGateway = 3 };

struct LanPending {
  std::set<int> changes;
  bool dhcpOn = false;  // the DHCP setting after the form (for kLanDhcp)
  // The values the instrument accepted, or the configured ones the form left.
  std::string address;
  std::string mask;
  std::string gateway;
};

// -1 when a pair has no '=' or a field is named twice (nothing applied: the
// parser-status page); 1 when a check
// failed (its message in mod_error_msg, nothing applied); otherwise 0, each applied field
// that makes a network change adding it to `pending` (a refused setting or a taken
// address leaves its message in mod_error_msg and makes no change).
int fcgi_lan_config_parser(FormPairs form, LanPending& pending);

// Runs the reconfiguration through the command runner, recording each step in
// "/opt/kavor/lan.log".
void fcgi_set_network_configuration(const LanPending& pending);
