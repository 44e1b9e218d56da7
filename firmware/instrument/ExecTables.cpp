// Whole tables written to and read from their owners: segment and sequence tables of a
// part, the digital pods' parameter tables and the digital data; the end of a table
// block collected by the table buffer.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/DigWordsRead.h"

namespace {

using instrument_rows::kRowParamNotAllowed;
using instrument_rows::kRowIllegalValue;
using instrument_rows::kRowNotImplemented;
using instrument_rows::kRowAssertion;
using instrument_rows::kRowNotApplicable;
using instrument_rows::kRowIllegalArgument;
// Segment tables must have fewer than 65536 entries, so that the entry count still fits the 16-bit
// count passed to prepareSegTable.
constexpr std::uint32_t kMaxSegTableEntries = 65536;
constexpr std::uint16_t kFirstUserSeg = 3;
constexpr std::uint16_t kJumpSourceExternal = 1;
// Words per digital-data read: the DDT_DIG_OUT_DATA read returns exactly this many 4-byte items.
constexpr std::uint32_t kDigChunkWords = 64;
// Unhandled types below this value queue not implemented; this value and any above it queue an
// illegal value.
constexpr std::uint16_t kFirstTypeOutOfRange = 24;

// The part of a user channel 1..4.
std::uint16_t partOf(std::uint16_t channel) { return channel >= 3 ? 1 : 0; }

// Little-endian 32-bit items of any alignment.
std::vector<std::uint32_t> lengthsOf(const std::uint8_t* data, std::uint32_t n) {
  // Each of the n items reads 4 bytes, so the caller must pass at least 4 * n bytes.
  std::vector<std::uint32_t> out(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* p = data + 4 * static_cast<std::size_t>(i);
    // p[3] is widened before its shift so that a top byte of 0x80 or more never shifts into the
    // sign of an int. The bytes 01 02 03 04 give 0x04030201.
    out[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  return out;
}

}  // namespace

void CInstrument::WriteTableData(std::uint16_t type, std::uint16_t channel, E_DatSrc source, const void* data,
                                 std::uint32_t length, bool noUpdate) {
  // 0xFFFF stands for the user's active channel. Channels 1 and 2 map to part 0, channels 3 and 4
  // to part 1.
  if (channel == 0xFFFF) channel = m_image->getUserActiveChannel();
  if (channel == 0 || channel > 4) {
    LOG_ERR("CInstrument::%s() (line %d): invalid channel number!\n", __func__, __LINE__);
    AddError(kRowIllegalValue);
    return;
  }
  // Null data is treated as an empty table.
  if (data == nullptr) length = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const auto* records = static_cast<const DWL_SEQ_TBL_INF*>(data);
  const std::uint16_t part = partOf(channel);
  CImageInstr& img = *m_image;
  SUPDATE_FLAG& f = m_updFlag[part];
  std::uint16_t err = 0;
  try {
    switch (type) {
      case DDT_SEG_TBL: {
        // Trailing bytes short of a whole entry are ignored: a length of 10 gives 2 lengths.
        const std::uint32_t n = length / 4;
        if (n >= kMaxSegTableEntries) {
          err = kRowAssertion;
          break;
        }
        const std::vector<std::uint32_t> lengths = lengthsOf(bytes, n);
        err = img.m_segInf[part].prepareSegTable(1, static_cast<std::uint16_t>(n), kFirstUserSeg, lengths.data());
        if (err == 0) {
          f.raise(UPD_SEG_CHANGE);
          f.raise(UPD_MARKERS_CH0);
          f.raise(UPD_MARKERS_CH1);
          // The user segments moved: the external-jump table follows them.
          img.m_segInf[part].setMustWriteExtMem(1);
          // The jump table is flagged only when jumps come from the external source.
          if (img.m_segInf[part].getJumpSource() == kJumpSourceExternal) f.raise(UPD_SEG_JUMP_TABLE);
          segmentTableChanged(part);
        }
        break;
      }
      case DDT_SEQ_TBL: {
        CseqInf& seq = img.m_seqInf[part];
        // Records are counted as length / kSize, so a partial last record is dropped.
        err = seq.WriteSeqTable(seq.getActiveSequencer(), records, length / DWL_SEQ_TBL_INF::kSize, 1);
        if (err == 0) {
          seq.setMustWriteExtMem(1);
          // Control source 1 updates the sequence selection; any other source updates the table
          // itself.
          f.raise(seq.getControlSource() == 1 ? UPD_SEQ_SELECT : UPD_SEQ_TABLE);
          // The advanced sequence is marked and flagged only after the sequence table was
          // accepted.
          advancedSequenceToRewrite(part);
        }
        break;
      }
      case DDT_ASEQ_TBL:
        err = img.m_advSeqInf[part].WriteAdvSeqTable(records, length / DWL_SEQ_TBL_INF::kSize);
        if (err == 0) f.raise(UPD_ASEQ_TABLE);
        break;
      case DDT_ALL_SEQ_TBL: {
        CseqInf& seq = img.m_seqInf[part];
        err = seq.WriteAllSeqTables(records, length / DWL_SEQ_TBL_INF::kSize, 1);
        if (err == 0) {
          seq.setMustWriteExtMem(1);
          f.raise(UPD_SEQ_SELECT);
          advancedSequenceToRewrite(part);
        }
        break;
      }
      case DDT_CH_PARAM_TBL:
      case DDT_GUI_CH_PARAM_TBL: {
        std::uint16_t row = 0;
        // Only a result of 2 counts as a failure. The row it reports is used, or
        // kRowParamNotAllowed when it gave none.
        if (img.m_digitalPods.setParamTable(bytes, length, static_cast<std::uint16_t>(source), row) == 2) {
          err = row != 0 ? row : kRowParamNotAllowed;
        }
        break;
      }
      default:
        // The generators' tables go to their units.
        if (writeGenTable(type, channel, source, data, length, err)) break;
        err = type < kFirstTypeOutOfRange ? kRowNotImplemented : kRowIllegalValue;
        break;
    }
  } catch (const std::exception& e) {
    // A throw keeps whatever err held before it. A throw before any assignment queues no error.
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // The error is queued first. The hardware update then runs unless noUpdate is set, even after a
  // failed write.
  if (err != 0) AddError(err);
  if (!noUpdate) updateHw();
}

void CInstrument::advancedSequenceToRewrite(std::uint16_t part) {
  // An advanced sequence that is not defined keeps its status, but the update flag is raised in
  // every case.
  CSeqStatus& adv = m_image->m_advSeqInf[part & 1].getStatus();
  if (adv.getStatus() != SEQ_NOT_DEFINED) adv.setStatus(SEQ_NEVER_WRITE);
  m_updFlag[part & 1].raise(UPD_ASEQ_TABLE);
}

std::uint16_t CInstrument::WriteTableData(S_TblWrArgs* args) {
  if (args == nullptr) {
    AddError(kRowIllegalArgument);
    return kRowIllegalArgument;
  }
  // The byte length is the 32-bit product of the item count and the item size.
  const std::uint32_t length = args->count * args->itemSize;
  // The row returned is the last error queued during the write, or 0 when none was queued.
  const std::uint16_t row = withSenderOf(args->source, [&] {
    WriteTableData(args->type, 0xFFFF, args->source, args->data, length, false);
  });
  if (row != 0) {
    LOG_WRN("CInstrument::%s() (line %d): %s (datType=%s, datSz=%lu).\n", __func__, __LINE__, GetErrMsgStr(row),
            DataDwlTypeToStr(args->type), static_cast<unsigned long>(length));
  }
  return row;
}

std::uint16_t CInstrument::withSenderOf(E_DatSrc source, const std::function<void()>& f) {
  const sender_t saved = m_currSender;
  // Native data acts as the GUI sender, and every other source acts as the remote sender, for the
  // errors queued inside f.
  m_currSender = source == DAT_SRC_NATIVE ? SENDER_GUI : SENDER_REMOTE;
  AddError(0);  // clears the queue's last-added mark
  std::uint16_t row = 0;
  try {
    f();
    row = GetLastAddedError();
  } catch (...) {
    m_currSender = saved;
    throw;
  }
  m_currSender = saved;
  return row;
}

// Firmware and FPGA images go to the device preparation functions and return their result. Any
// other type is written as a table and returns -1 when it queued an error.
int CInstrument::WrDwlData(const void* data, std::uint32_t length) {
  if (data == nullptr) length = 0;
  const auto type = static_cast<std::uint16_t>(m_dwlParms.type);
  const E_DatSrc mode = m_dwlParms.mode;
  int result = 0;
  const std::uint16_t row = withSenderOf(mode, [&] {
    if (type == DDT_UPDATE_FIRMWARE) {
      result = dev_PrepareFwUpdate(data, length);
    } else if (type == DDT_UPDATE_FPGA) {
      result = dev_PrepareFpgaUpdate(data, length);
    } else {
      WriteTableData(type, 0xFFFF, mode, data, length, false);
    }
  });
  // For update images the queued row is ignored and the device function's result stands.
  if (type != DDT_UPDATE_FIRMWARE && type != DDT_UPDATE_FPGA && row != 0) {
    LOG_WRN("CInstrument::%s() (line %d): %s (datType=%s, datSz=%lu).\n", __func__, __LINE__, GetErrMsgStr(row),
            DataDwlTypeToStr(type), static_cast<unsigned long>(length));
    result = -1;
  }
  // The download parameters are reset after every download that returns, whether it succeeded or
  // failed.
  m_dwlParms.Reset();
  return result;
}

std::uint16_t CInstrument::ReadTableData(std::uint16_t type, std::uint16_t channel, E_DatSrc source, void* buffer,
                                         std::uint32_t size, std::uint32_t* count, std::uint32_t* itemSize) {
  // The outputs are set to no items of size 1 before any check, so they have a value even when the
  // channel is refused.
  if (buffer == nullptr) size = 0;
  if (count != nullptr) *count = 0;
  if (itemSize != nullptr) *itemSize = 1;
  if (channel == 0xFFFF) channel = m_image->getUserActiveChannel();
  if (channel == 0 || channel > 4) {
    LOG_ERR("CInstrument::%s() (line %d): invalid channel number!\n", __func__, __LINE__);
    AddError(kRowIllegalValue);
    return kRowIllegalValue;
  }
  const std::uint16_t part = partOf(channel);
  CImageInstr& img = *m_image;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint16_t row = 0;
  std::uint32_t n = 0;
  std::uint32_t srcItem = 1;
  std::uint32_t dstItem = 1;
  const std::uint8_t* table = nullptr;  // null: the owner wrote into the buffer
  std::array<std::uint32_t, kDigChunkWords> dig{};
  try {
    switch (type) {
      case DDT_SEG_TBL:
        // The owners below write straight into the buffer and report the item count n and the item
        // size dstItem.
        row = img.m_segInf[part].ReadUserSegTable(buffer, size, n, dstItem);
        srcItem = dstItem;
        break;
      case DDT_SEQ_TBL: {
        const CseqInf& seq = img.m_seqInf[part];
        row = seq.ReadSeqTable(seq.getActiveSequencer(), static_cast<DWL_SEQ_TBL_INF*>(buffer), size, n, dstItem, 1);
        srcItem = dstItem;
        break;
      }
      case DDT_ASEQ_TBL:
        row = img.m_advSeqInf[part].ReadAdvSeqTable(static_cast<DWL_SEQ_TBL_INF*>(buffer), size, n, dstItem);
        srcItem = dstItem;
        break;
      case DDT_ALL_SEQ_TBL:
        row = img.m_seqInf[part].ReadAllSeqTables(static_cast<DWL_SEQ_TBL_INF*>(buffer), size, n, dstItem, 1);
        srcItem = dstItem;
        break;
      case DDT_DIG_OUT_DATA:
        if (GetDevDigitalOpt() != 1) {
          row = kRowNotApplicable;
          break;
        }
        // The chunk is read into a local array, and table points at it so that the shared copy
        // below fills the buffer.
        row = ReadDigDatChunk(dig.data(), kDigChunkWords);
        if (row == 0) {
          n = kDigChunkWords;
          srcItem = dstItem = 4;
          table = reinterpret_cast<const std::uint8_t*>(dig.data());
        }
        break;
      case DDT_CH_PARAM_TBL:
      case DDT_GUI_CH_PARAM_TBL:
        if (GetDevDigitalOpt() != 1) {
          row = kRowNotApplicable;
          break;
        }
        // The last flag is set only for data from the PC source.
        img.m_digitalPods.getParmTableCopy(out, size, &n, &dstItem, source == DAT_SRC_PC);
        srcItem = dstItem;
        break;
      default:
        // A generator's table is copied into the buffer by its unit.
        if (readGenTable(type, channel, source, buffer, size, n, dstItem, row)) {
          srcItem = dstItem;
          break;
        }
        row = type < kFirstTypeOutOfRange ? kRowNotImplemented : kRowIllegalValue;
        break;
    }
    // A zero item size or any error row reports no items.
    if (srcItem == 0 || dstItem == 0) n = 0;
    if (row != 0) n = 0;
    if (count != nullptr) *count = n;
    // The count reports every item the table holds, even when the buffer takes fewer.
    if (itemSize != nullptr) *itemSize = dstItem;
    if (size != 0 && n != 0 && dstItem != 0) {
      // k is the number of whole items that fit. With n = 64, dstItem = 4 and size = 102, k = 25
      // and 100 bytes are filled. The last 2 bytes are then zeroed because not all items fit.
      const std::uint32_t k = std::min(n, size / dstItem);
      // When table is null the owner already wrote the buffer, and only the zeroing of the tail
      // applies.
      if (table != nullptr) std::memcpy(out, table, static_cast<std::size_t>(k) * dstItem);
      const std::size_t used = static_cast<std::size_t>(k) * dstItem;
      if (k < n && used < size) std::memset(out + used, 0, size - used);
    }
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // Every error row is queued as well as returned, so withSenderOf sees it as the last added
  // error.
  if (row != 0) AddError(row);
  return row;
}

std::uint16_t CInstrument::ReadTableData(S_TblRdArgs* args) {
  if (args == nullptr) {
    AddError(kRowIllegalArgument);
    return kRowIllegalArgument;
  }
  // The returned row is the last error queued by the inner read, which is 0 on success.
  return withSenderOf(args->source, [&] {
    ReadTableData(args->type, 0xFFFF, args->source, args->buffer, args->bufferSize, &args->count, &args->itemSize);
  });
}

std::uint16_t CInstrument::ReadDigDatChunk(std::uint32_t* words, std::uint32_t count) {
  // With no buffer, count is set to 0, so the zeroing loop at the end never touches words.
  if (words == nullptr) count = 0;
  // The result stays not applicable unless part 0's active user segment has a defined RAM entry.
  std::uint16_t row = kRowNotApplicable;
  std::uint32_t read = 0;
  try {
    CsegInf& table = m_image->m_segInf[0];
    const std::uint16_t seg = table.getActiveUserSegment();
    const CRAMSegEntry* entry = table.GetRamSegEntry(seg);
    if (entry != nullptr && entry->isDefined()) {
      row = 0;
      // Any point of the segment: the rows of 16 points that hold the wanted ones are
      // read. A read the memory refuses reports its row.
      CDwlAdapter& adapter = m_image->m_dwlAdapter;
      // GetDPodGuiRdOffset gives the first point to read. read receives the number of words
      // ReadDigWords actually filled.
      row = ReadDigWords(
          entry->getLength(), GetDPodGuiRdOffset(), count,
          [&](std::uint32_t start, std::uint32_t n, std::uint16_t* halves) {
            return adapter.ReadArbMemory(2, seg, start, n, halves);
          },
          words, read);
    }
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // The words past those read are zeroed, including all of them when the segment is undefined or a
  // read threw.
  for (std::uint32_t i = read; i < count; ++i) words[i] = 0;
  return row;
}
