#pragma once
// The SCPI client library of the instrument's service programs: per-call and persistent
// transports to arbmain's SCPI socket, the named queries and settings, logging and the
// system utilities.
#include "services/scpilib/osNetUtil.h"
#include "services/scpilib/scpiLog.h"
#include "services/scpilib/scpiNamed.h"
#include "services/scpilib/scpiPerCall.h"
#include "services/scpilib/scpiPersistent.h"
#include "services/scpilib/scpiSocket.h"
#include "services/scpilib/scpiSysUtil.h"
