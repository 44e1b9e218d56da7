// One setting: the frame around every command case.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"

// Takes one snapshot of the coupling and active-part state per command, so every handler sees the
// same values. Coupled parts always set part 0; uncoupled ones set the active part.
CInstrument::ExecContext CInstrument::makeContext() const {
  ExecContext ctx;
  const CImageInstr& img = *m_image;
  ctx.linkStatus = img.m_xInstCouple.getStatus();
  ctx.activePart = img.getFirmwareActivePart();
  ctx.userChannel = img.getUserActiveChannel();
  // The coupling of the two parts of this instrument.
  ctx.partsCoupled = img.m_couple.getState() == 1;
  ctx.settingPart = ctx.partsCoupled ? 0 : ctx.activePart;
  return ctx;
}

void CInstrument::doCommand(CEXE_CMD cmd) {
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    // A 0 row is appended under the error lock before every command, including id 0, which then
    // returns at once.
    currErrBuff().Append(0);
  }
  if (cmd.id == 0) return;
  try {
    ExecContext ctx = makeContext();
    ctx.fwdCode = prepareCmdCode4Slave(ctx.linkStatus, &cmd, &ctx.fast);
    // A -1 forwarding code queues row 16 only for commands that do not come from the panel;
    // execution still goes on.
    if (ctx.fwdCode == -1 && cmd.origin != kCmdOriginPanel) AddError(16);
    m_qualifiers.doQualifierActions(&cmd, nullptr, 0, m_image->getMainBoardRev(), GetDevDigitalOpt(), 0);
    // Handlers are tried in this order, and the first one that claims the id ends the search. An
    // id that no handler claims queues row 1 and is logged.
    if (doCommonCommand(ctx, cmd)) return;
    if (doSystemCommand(ctx, cmd)) return;
    if (doInternalCommand(ctx, cmd)) return;
    if (doRunTrigCommand(ctx, cmd) || doOutputCommand(ctx, cmd) || doClockCommand(ctx, cmd) ||
        doAmplCommand(ctx, cmd))
      return;
    if (doTraceCommand(ctx, cmd)) return;
    if (doLanCommand(ctx, cmd)) return;
    if (doStoreCommand(ctx, cmd)) return;
    if (doStdWaveCommand(ctx, cmd) || doUserWaveCommand(ctx, cmd)) return;
    if (doComposerCommand(ctx, cmd) || doDigitalCommand(ctx, cmd) || doSequenceCommand(ctx, cmd)) return;
    if (doChanMarkerCommand(ctx, cmd) || doShapeParamCommand(ctx, cmd)) return;
    if (doCoupleCommand(ctx, cmd) || doSysInfoCommand(ctx, cmd) || doCalibCommand(ctx, cmd)) return;
    if (doPulseCommand(ctx, cmd) || doPatternCommand(ctx, cmd)) return;
    if (doModulationCommand(ctx, cmd)) return;
    AddError(1);
    LOG_WRN("CInstrument::%s() (line %d): unhandled command id=%u (%s).\n", "doCommand", __LINE__,
            static_cast<unsigned>(cmd.id), GetCmdName(cmd.id));
  } catch (const std::exception& e) {
    // An exception from any handler is caught here, queues row 115 and is logged with the command
    // name, so it does not leave doCommand.
    AddError(115);
    LOG_ERR("CInstrument::%s() (line %d): command id=%u (%s): %s.\n", __func__, __LINE__,
            static_cast<unsigned>(cmd.id), GetCmdName(cmd.id), e.what());
  } catch (...) {
    AddError(115);
    LOG_ERR("CInstrument::%s() (line %d): command id=%u (%s): unknown exception.\n", __func__, __LINE__,
            static_cast<unsigned>(cmd.id), GetCmdName(cmd.id));
  }
}
