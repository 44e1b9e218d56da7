#pragma once
// Log lines of the VXI-11 server, in the client library's line form and through its
// verbosity filter and descriptors.
#include "services/scpilib/scpiLog.h"

#define VXI11_ERR(fmt, ...) scpiLib_Log(kScpiLogErr, "VXI11-ERR", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VXI11_WRN(fmt, ...) scpiLib_Log(kScpiLogWrn, "VXI11-WRN", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VXI11_INF(fmt, ...) scpiLib_Log(kScpiLogInf, "VXI11-INF", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VXI11_DBG(fmt, ...) scpiLib_Log(kScpiLogDbg, "VXI11-DBG", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
