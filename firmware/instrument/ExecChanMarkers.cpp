// Settings and queries of the data format of downloads, the channel that later commands
// address, the skew between the two channels of a part, and the two markers of the
// active part (selection, delay, place, source, state and output levels).
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

enum : std::uint16_t {
  kIdDataFormat = 1000,
  kIdSelectChannel = 1002,
  kIdChannelSkew = 1003,
  kIdMarkerSelect = 1076,
  kIdMarkerDelay = 1077,
  kIdMarkerPosition = 1078,
  kIdMarkerWidth = 1079,
  kIdMarkerSource = 1080,
  kIdMarkerUserRefresh = 1081,
  kIdMarkerState = 1082,
  kIdMarkerHigh = 1083,
  kIdMarkerLow = 1084,
};

constexpr std::uint16_t kRowNoLevelDac = 39;
constexpr std::uint16_t kUserMarkerFlags = CRAMSegEntry::kMarker1Data | CRAMSegEntry::kMarker2Data;
// Entries that the marker paths drop when the markers come with the user's data.
constexpr std::uint16_t kUserMarkerEntries[] = {33010, 33011};

// The output levels need the level DAC: the high level from revision 1 on, the low
// level from revision 2 on.
bool hasLevel(std::uint16_t id, std::uint16_t boardRev) { return boardRev > (id == kIdMarkerHigh ? 0 : 1); }

// Marker number k + 1 added to a two-bit marker field.
std::uint8_t withMarker(std::uint8_t field, std::uint16_t k) {
  return static_cast<std::uint8_t>(field | (1u << (k & 1)));
}

}  // namespace

// Handles the channel and marker settings of the active part and returns false for any id it does
// not own, so doCommand goes on to the next handler. Each setter's result is read the same way: 2
// means refused and queues an error row, 1 means changed and raises update requests, and any other
// value leaves everything as it is.
bool CInstrument::doChanMarkerCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t ap = ctx.activePart & 1;
  const _ALL_TYPE_& a = cmd.arg[0];
  // The selected marker index of the active part; masking with 1 keeps it inside the two-element
  // marker arrays.
  const std::uint16_t sel = img.m_activeMarker[ap] & 1;
  CControlBits& marker = img.m_markers[ap][sel];
  SUPDATE_FLAG& flags = m_updFlag[ap];

  switch (cmd.id) {
    case kIdDataFormat: {
      IDwlAdapter& dwl = img.m_dwlAdapter;
      // With the digital option the adapter checks the format itself. Without it only 0 and 1 pass
      // the range test, and a value that differs from the current format is refused, so the format
      // is never changed on this path.
      if (GetDevDigitalOpt() == 1) {
        if (dwl.SetDataFormat(a.usVal) == 2) AddError(18);
      } else if (a.usVal > 1) {
        AddError(18);
      } else if (a.usVal != dwl.GetDataFormat()) {
        AddError(116);  // the common format needs the digital data output
      }
      return true;
    }
    case kIdSelectChannel: {
      const std::uint16_t r = img.setActiveChannel(a.usVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        // The active part is read back after the change, because selecting a channel can also move
        // the active part.
        const std::uint16_t np = img.getFirmwareActivePart() & 1;
        // In calibration mode the newly active part must refresh its calibration output.
        if (img.m_calib.getStatus() == 1) m_updFlag[np].raise(UPD_CALIB);
        const std::uint16_t op = ctx.settingPart & 1;
        // The old part comes from the context, taken before the change, so the handler gets each
        // side's part and function mode.
        onChangeActFuncModule(op, img.m_operatingMode[op].getFuncMode(), np, img.m_operatingMode[np].getFuncMode());
      }
      return true;
    }
    case kIdChannelSkew: {
      const std::uint16_t r = img.m_skewDelay[ap].setDelayDouble(a.dVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        flags.raise(UPD_INTER_CHAN_SKEW);
      }
      return true;
    }
    case kIdMarkerSelect:
      if (a.usVal == 1 || a.usVal == 2) {
        // The user numbers the markers 1 and 2; they are stored 0-based. Any other number is
        // refused and the selection is kept.
        img.m_activeMarker[ap] = static_cast<std::uint16_t>(a.usVal - 1);
      } else {
        AddError(18);
      }
      return true;
    case kIdMarkerDelay: {
      const std::uint16_t r = marker.setDelay(a.dVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        flags.raise(UPD_MARKER_DELAYS);
      }
      return true;
    }
    case kIdMarkerPosition:
    case kIdMarkerWidth: {
      // Position and width share the error and update handling; both take an unsigned 32-bit
      // value.
      const std::uint16_t r = cmd.id == kIdMarkerPosition ? marker.setPosition(a.ulVal) : marker.setWidth(a.ulVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        // The selected marker's bit is merged into the pending field, so an earlier request for
        // the other marker survives. Example: field 1 with marker 2 selected (sel 1) gives 1 | 2 =
        // 3.
        flags.setMarkerField(withMarker(flags.markerField(), sel));
      }
      return true;
    }
    case kIdMarkerSource: {
      // Both markers of a part get the same source. The first call's result is ignored; the second
      // one decides the error and the update.
      img.m_markers[ap][0].setSource(a.ucVal);
      const std::uint16_t r = img.m_markers[ap][1].setSource(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1 && a.ucVal == 1) {
        // The markers now come with the data of the active user segment.
        CsegInf& table = img.m_segInf[ap];
        // GetRamSegEntry can return null; a null or undefined active segment is skipped and gets
        // no marker flags.
        CRAMSegEntry* active = table.GetRamSegEntry(table.getActiveUserSegment());
        if (active != nullptr && active->isDefined()) active->SetStatusBits(kUserMarkerFlags, 1);
        // The listed entries are deleted once the markers come from the user data; missing entries
        // are skipped.
        for (const std::uint16_t seg : kUserMarkerEntries) {
          if (CRAMSegEntry* e = table.GetRamSegEntry(seg)) e->deleteEntry();
        }
      } else if (r == 1) {
        // Any other source change rebuilds the markers of both channels of the part.
        flags.raise(UPD_MARKERS_CH0);
        flags.raise(UPD_MARKERS_CH1);
      }
      return true;
    }
    case kIdMarkerUserRefresh: {
      // The marker that belongs to the active channel: marker 1 for channel-in-part 0.
      const std::uint16_t k = img.getfirmwareActiveChanPart() & 1;
      const std::uint16_t r = img.m_markers[ap][k].setState(a.usVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        // This path replaces the whole field with only this marker's bit, unlike the position and
        // width path, which merges into it.
        flags.setMarkerField(withMarker(0, k));
      }
      return true;
    }
    case kIdMarkerState: {
      const std::uint16_t r = marker.setState(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        // The hardware takes both markers' states together, so both are read back after either one
        // changes.
        img.m_parallel.setHwMarkerState(ap, img.m_markers[ap][0].getState(), img.m_markers[ap][1].getState());
      }
      return true;
    }
    case kIdMarkerHigh:
    case kIdMarkerLow: {
      // The level is refused before anything is stored. Example: on board revision 1 the high
      // level is accepted and the low level is refused.
      if (!hasLevel(cmd.id, img.getMainBoardRev())) {
        AddError(kRowNoLevelDac);
        return true;
      }
      const std::uint16_t r =
          cmd.id == kIdMarkerHigh ? marker.setTempHighLevel(a.fVal) : marker.setTempLowLevel(a.fVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        // The level request bit is merged like the position bit, so both markers' level changes
        // can be pending together.
        flags.setMarkerLevelField(withMarker(flags.markerLevelField(), sel));
      }
      return true;
    }
    default:
      return false;
  }
}

// Picks the part and marker the same way as doChanMarkerCommand, so a query reads the marker that
// the last setting wrote.
bool CInstrument::doChanMarkerQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t sel = img.m_activeMarker[ap] & 1;
  const CControlBits& marker = img.m_markers[ap][sel];

  switch (cmd.id) {
    case kIdDataFormat:
      out.take(GetChoiceRespond(cmd.id, static_cast<std::uint16_t>(img.m_dwlAdapter.GetDataFormat()), out.buf,
                                out.len, out.att()));
      return true;
    case kIdSelectChannel:
      out.take(GetChoiceRespond(cmd.id, img.getUserActiveChannel(), out.buf, out.len, out.att()));
      return true;
    case kIdChannelSkew:
      out.take(GetDblRespond(img.m_skewDelay[ap].getDelayDouble(), out.buf, out.len, out.att(), 6, 'e'));
      return true;
    case kIdMarkerSelect:
      out.take(GetChoiceRespond(cmd.id, static_cast<std::uint16_t>(sel + 1), out.buf, out.len, out.att()));
      return true;
    case kIdMarkerDelay:
      out.take(GetDblRespond(marker.getDelay(), out.buf, out.len, out.att(), -1, 'e'));
      return true;
    case kIdMarkerPosition:
      out.take(GetU32Respond(marker.getPosition(), out.buf, out.len, out.att(), false));
      return true;
    case kIdMarkerWidth:
      out.take(GetU32Respond(marker.getwidth(), out.buf, out.len, out.att(), false));
      return true;
    case kIdMarkerSource:
      // The source is reported from the first marker only, since the setting writes the same value
      // to both.
      out.take(GetBoolRespond(cmd.id, img.m_markers[ap][0].getSource() == 1 ? 1 : 0, out.buf, out.len, out.att()));
      return true;
    case kIdMarkerUserRefresh: {
      const std::uint16_t k = img.getfirmwareActiveChanPart() & 1;
      // The answer is built with the marker-state id, for the marker of the active channel.
      out.take(GetBoolRespond(kIdMarkerState, img.m_markers[ap][k].getState() == 1 ? 1 : 0, out.buf, out.len,
                              out.att()));
      return true;
    }
    case kIdMarkerState:
      out.take(GetBoolRespond(cmd.id, marker.getState() == 1 ? 1 : 0, out.buf, out.len, out.att()));
      return true;
    case kIdMarkerHigh:
    case kIdMarkerLow:
      if (!hasLevel(cmd.id, img.getMainBoardRev())) {
        // Boards without the level DAC answer with an empty text instead of queuing an error.
        out.text("");
      } else {
        out.take(GetFltRespond(cmd.id == kIdMarkerHigh ? marker.getHighLevel() : marker.getLowLevel(), out.buf,
                               out.len, out.att(), -1, 'f'));
      }
      return true;
    default:
      return false;
  }
}
