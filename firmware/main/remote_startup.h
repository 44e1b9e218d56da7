#pragma once
// The remote interfaces of arbmain: the receive buffers of binary blocks, the interface
// manager with the device-API operations it calls, the LAN manager (which owns the SCPI
// socket and prompt session servers) and the device interfaces.
//
// Start-up order: RemoteCreateBuffers where the receive buffers are made (before the
// executor); RemoteStartup once the executor exists and "*IDN?" was read; RemotePoll
// first in every main-loop turn; at teardown RemoteStop before the executor is
// deleted (every session and server thread is joined), RemoteDeleteBuffers last.
#include <cstdint>

#include "firmware/instrument/CBuffer.h"
#include "firmware/main/app_options.h"
#include "firmware/remote/RemoteSingletons.h"

class CAsrlIntf;
class CCoupling;
// The serial link to a coupled instrument and the coupling link that uses it; null while
// they do not exist.
extern CAsrlIntf* gp_pAsrlIntf;
extern CCoupling* gb_pCoupling;
// Creates both receive buffers and installs the device-API entries they forward to.
void RemoteCreateBuffers();
// Creates the manager (command callback SendToParser), registers the LAN manager (its
// servers on the ports of `options`, the prompt banner from the flash identity fields),
// the GPIB interface at `gpibAddress` and the USB-TMC interface with the flash's serial
// number, installs its device-API operations, starts the remote interfaces of `typeMask`
// and last the coupling link (RemoteStartCoupling). 0 or the first interface error.
int32_t RemoteStartup(const AppOptions& options, uint16_t typeMask, int gpibAddress);
// Creates the serial link and the coupling link with the executor's coupling callback,
// and opens the port (a missing port is logged; the link then sends nothing).
void RemoteStartCoupling();
// One receive turn of the coupling link (after the GUI step): true when it executed a
// block, so the loop turns again at once.
bool CouplingPoll();
// One manager turn (0 without a manager): 100 firmware, 101 FPGA updated, else 0 or
// the last message's result. `worked` (when given) tells whether the turn found work,
// so the loop turns again at once instead of waiting.
long RemotePoll(bool* worked = nullptr);
// Stops the servers, signals the manager and the serial link, shuts the manager down
// (sessions closed and joined), closes the coupling link, then deletes the device
// interfaces and the serial link.
void RemoteStop();
// Deletes the receive buffers.
void RemoteDeleteBuffers();
