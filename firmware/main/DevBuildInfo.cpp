// The device API's build-time text.
#include "firmware/foundation/build_info.h"

extern "C" const char* dev_GetFwBuildTimeStr() { return GetFwBuildDateTimeStr(); }
