/*
 * Defines the four remote-interface pointers, each starting out null.
 */
#include "firmware/remote/RemoteSingletons.h"

CRemIntf* gb_pRemIntf = nullptr;
CLxiIntf* gb_pLxiIntf = nullptr;
CGpibIntf* gb_pGpibIntf = nullptr;
CUsbIntf* gb_pUsbIntf = nullptr;
