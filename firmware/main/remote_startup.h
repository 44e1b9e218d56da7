#pragma once
// The remote interfaces of arbmain: the receive buffers of binary blocks, the interface
// manager with the device-API operations it calls, and on a PC the two SCPI servers
// (the instrument's LAN manager starts them there; a PC has none).
//
// Start-up order: RemoteCreateBuffers where the receive buffers are made (before the
// executor); RemoteStartup once the executor exists and "*IDN?" was read; RemotePoll
// first in every main-loop turn; at teardown RemoteStop before the executor is
// deleted (every session and server thread is joined), RemoteDeleteBuffers last.
#include <cstdint>

#include "firmware/instrument/CBuffer.h"
#include "firmware/main/app_options.h"

class CRemIntf;
class CGpibIntf;

// The manager, null while it does not exist.
extern CRemIntf* gb_pRemIntf;
// The GPIB device interface, registered with the manager; null while it does not exist.
extern CGpibIntf* gb_pGpibIntf;
// Element 0 the arbitrary-memory buffer, element 1 the table buffer of 800000 bytes.
extern CBuffer* gb_pBuffers[2];

// Creates both receive buffers and installs the device-API entries they forward to.
void RemoteCreateBuffers();
// Creates the manager (command callback SendToParser), registers the device interfaces
// (GPIB at `gpibAddress`), installs its device-API operations, starts the remote
// interfaces of `typeMask` and, when the mask holds the LAN (LXI or TCPIP), the SCPI
// servers on the ports of `options`; the prompt session's banner names the maker, model
// and serial of `idn` (an "*IDN?" answer). 0 or the first interface error.
int32_t RemoteStartup(const AppOptions& options, uint16_t typeMask, int gpibAddress, const char* idn);
// One manager turn (0 without a manager): 100 firmware, 101 FPGA updated, else 0 or
// the last message's result. `worked` (when given) tells whether the turn found work,
// so the loop turns again at once instead of waiting.
long RemotePoll(bool* worked = nullptr);
// Stops the servers and shuts the manager down (sessions closed and joined), then
// deletes the device interfaces.
void RemoteStop();
// Deletes the receive buffers.
void RemoteDeleteBuffers();
// Element 1 of the buffers as the table buffer (null while it does not exist).
class CTableBuffer* GetTableBuffer();
