#pragma once
// Log lines of the USB drive manager: "<level>: CUsbFlashDrive::<function>() (line=<n>): ".
#include "firmware/foundation/Log.h"

#define UFD_ERR(fmt, ...) LOG_ERR("CUsbFlashDrive::%s() (line=%d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define UFD_WRN(fmt, ...) LOG_WRN("CUsbFlashDrive::%s() (line=%d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define UFD_INF(fmt, ...) LOG_INF("CUsbFlashDrive::%s() (line=%d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
