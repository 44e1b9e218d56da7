#pragma once
// The remote-interface objects that start-up creates and the device API reaches: the
// manager, the LAN manager and the two device interfaces. Each is null while it does not
// exist; start-up sets and clears them (tests set their own).
class CRemIntf;
class CLxiIntf;
class CGpibIntf;
class CUsbIntf;

// The manager.
extern CRemIntf* gb_pRemIntf;
// The LAN manager, registered with the manager in its first slot.
extern CLxiIntf* gb_pLxiIntf;
// The GPIB device interface, registered with the manager.
extern CGpibIntf* gb_pGpibIntf;
// The USB-TMC device interface, registered with the manager.
extern CUsbIntf* gb_pUsbIntf;
