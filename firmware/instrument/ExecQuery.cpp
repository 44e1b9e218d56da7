// One query: the frame around every answer case, and the one rule for failed queries.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/remotecore/CIEEE4882.h"

// Goes through printf with a %s format, so percent signs in s are written literally.
void CInstrument::QueryOut::text(const char* s) { printf("%s", s); }

// Stores the vsnprintf result: the length the whole text needs, even when it was cut to len - 1
// characters, or a negative value on error. doQuery compares it with len. Without a buffer, count
// is 0.
void CInstrument::QueryOut::printf(const char* fmt, ...) {
  if (buf == nullptr || len == 0) {
    count = 0;
    return;
  }
  va_list ap;
  va_start(ap, fmt);
  count = std::vsnprintf(reinterpret_cast<char*>(buf), len, fmt, ap);
  va_end(ap);
}

// Writes N/A as the answer and hands the row and source line to note.
void CInstrument::QueryOut::notApplicable(std::uint16_t row, int line) {
  text("N/A");
  note(row, line);
}

// Qualifier forms are resolved first, then each query group is asked in turn until one claims the
// id; the result is the answer length.
std::int32_t CInstrument::doQuery(CEXE_CMD cmd, signed char* buf, std::uint32_t len, S_GenAtt* atts,
                                  std::uint8_t nAtts) {
  QueryOut out;
  out.buf = buf;
  out.len = buf != nullptr ? len : 0;
  const std::uint8_t wanted = atts != nullptr ? nAtts : 0;
  // A caller with room for fewer values than an answer may fill gets them through room
  // of the largest answer; the values it asked for are copied back at the end.
  std::array<S_GenAtt, QueryOut::kMaxValues> room{};
  // Example: a caller with room for one value gets kMaxValues local slots, and only its first
  // value is copied back after the try block.
  const bool viaRoom = wanted != 0 && wanted < QueryOut::kMaxValues;
  out.atts = viaRoom ? room.data() : (wanted != 0 ? atts : nullptr);
  out.nAtts = viaRoom ? QueryOut::kMaxValues : wanted;
  // The answer starts as an empty string, so a group that writes nothing leaves an empty answer.
  if (out.len != 0) out.buf[0] = 0;
  for (std::uint8_t i = 0; i < out.nAtts; ++i) out.atts[i].Clear();
  try {
    ExecContext ctx = makeContext();
    std::uint16_t qualRow = 0;
    const std::int32_t qual = m_qualifiers.doQualifierActions(&cmd, out.buf, out.len, m_image->getMainBoardRev(),
                                                              GetDevDigitalOpt(), 1, &qualRow);
    if (qual > 0) {
      out.count = qual;  // a MIN?, MAX?, DEF? or RANGE? form, answered by the resolver
    } else if (qual < 0) {
      // A negative resolver result notes the row the resolver gave, or 123 when it gave none.
      out.notApplicable(qualRow != 0 ? qualRow : 123, __LINE__);
    } else if (cmd.id == 0) {
      // nothing to answer, nothing to note
    } else if (doCommonQuery(ctx, cmd, out) || doSystemQuery(ctx, cmd, out) ||
               doInternalQuery(ctx, cmd, out) || doRunTrigQuery(ctx, cmd, out) ||
               doOutputQuery(ctx, cmd, out) || doClockQuery(ctx, cmd, out) || doAmplQuery(ctx, cmd, out) ||
               doTableLineQuery(ctx, cmd, out) || doTraceQuery(ctx, cmd, out) ||
               doLanQuery(ctx, cmd, out) || doStoreQuery(ctx, cmd, out) || doStdWaveQuery(ctx, cmd, out) ||
               doUserWaveQuery(ctx, cmd, out) || doComposerQuery(ctx, cmd, out) ||
               doDigitalQuery(ctx, cmd, out) || doChanMarkerQuery(ctx, cmd, out) ||
               doShapeParamQuery(ctx, cmd, out) || doCoupleQuery(ctx, cmd, out) ||
               doSysInfoQuery(ctx, cmd, out) || doCalibQuery(ctx, cmd, out) ||
               doPulseQuery(ctx, cmd, out) || doPatternQuery(ctx, cmd, out) ||
               doSequenceQuery(ctx, cmd, out) || doModulationQuery(ctx, cmd, out)) {
      // answered
    } else {
      // No group claimed the id.
      out.notApplicable(121, __LINE__);
    }

    if (out.failRow != 0) {
      LOG_WRN("CInstrument::%s() (line %d): query cmdId=%u ('%s') failed at line %d: %s.\n", "doQuery",
              __LINE__, static_cast<unsigned>(cmd.id), GetCmdName(cmd.id), out.failLine,
              GetErrMsgStr(out.failRow));
    } else if (out.count < 0 || (out.len != 0 && static_cast<std::uint32_t>(out.count) >= out.len)) {
      // Example: with len 16, an answer needing 20 characters gives count 20 and row 120, and the
      // buffer is replaced by N/A with count 3. A negative count gives row 115.
      out.failRow = out.count > 0 ? 120 : 115;
      LOG_ERR("CInstrument::%s() (line=%d): cmdId=%d (%s), bufLen=%lu, count=%ld.\n", "doQuery", __LINE__,
              static_cast<int>(cmd.id), GetCmdName(cmd.id), static_cast<unsigned long>(out.len),
              static_cast<long>(out.count));
      if (out.buf != nullptr && out.len > 3) {
        std::memcpy(out.buf, "N/A", 4);
        out.count = 3;
      }
    }
    // Every noted failure except row 121 is passed to the IEEE 488.2 layer.
    if (out.failRow != 0 && out.failRow != 121) CIEEE4882::GetInstance()->OnQueryErr();
  } catch (const std::exception& e) {
    LOG_ERR("CInstrument::%s() (line=%d): cmdId=%d (%s): %s.\n", "doQuery", __LINE__,
            static_cast<int>(cmd.id), GetCmdName(cmd.id), e.what());
  } catch (...) {
    LOG_ERR("CInstrument::%s() (line=%d): cmdId=%d (%s): unknown exception.\n", "doQuery", __LINE__,
            static_cast<int>(cmd.id), GetCmdName(cmd.id));
  }
  // The copy back also runs after a caught exception.
  if (viaRoom) std::copy_n(room.data(), wanted, atts);
  return out.count;
}
