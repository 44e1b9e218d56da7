// The callback table through which the front-panel GUI reaches the instrument. The
// table of the display and panel hardware is filled by the panel drivers.
#include "firmware/instrument/DevApi.h"

namespace {

constexpr FwCB kFwCB = {
    dev_ReadFlashParam,     dev_GetRemoteIntfType, dev_SetRemoteIntfType, dev_SaveRemoteIntfSettings,
    dev_IsRemoteIntfLocked, dev_LockRemoteIntf,    dev_GetLanState,       dev_GetMacAddress,
    dev_GetGpibPrimAddress, dev_SetGpibPrimAddress, dev_SetAttribute,     dev_GetAttribute,
    dev_WriteTable,         dev_ReadTable,         dev_GetLastCmdErr,     dev_GetFwStatus,
    dev_GetErrDispParams,   dev_GetDPodGuiRdOffset, dev_SetDPodGuiRdOffset, dev_GetHwVersion,
    dev_GetHwVers,
};

}  // namespace

extern "C" {

const FwCB* dev_GetFwApi() { return &kFwCB; }

}  // extern "C"
