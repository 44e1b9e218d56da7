// Table downloads of a composed pattern in chunks of 12-byte rows. The rows are checked
// into a stage; only a complete download replaces the list, so a refused or abandoned one
// leaves the list and its design as they were.
#include <cstring>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "wavgen/pattern/CBasePattern.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

uint16_t CBasePattern::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) {
  if (ctx == nullptr || consts_ == nullptr || ctx->dataType != GetBasePattDatType()) {
    return PattRow::kAssertionFailed;
  }
  if (ctx->totalLength % digpattdata_t::kSize != 0 || ctx->totalLength / digpattdata_t::kSize > consts_->MaxPattLen()) {
    return PattRow::kInvalidDataSize;
  }
  try {
    stage_ = Stage{};
    stage_.items.reserve(ctx->totalLength / digpattdata_t::kSize);
    stage_.active = true;
  } catch (const std::exception& e) {
    stage_ = Stage{};
    LOG_ERR("CBasePattern::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
    return PattRow::kUndefined;
  } catch (...) {
    stage_ = Stage{};
    LOG_ERR("CBasePattern::%s() (line=%d): exception.\n", __func__, __LINE__);
    return PattRow::kUndefined;
  }
  itemSize = digpattdata_t::kSize;
  second = 1;
  ctx->progress = 1;
  return PattRow::kOk;
}

uint16_t CBasePattern::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t /*firstIndex*/,
                                          DwlContext* ctx) {
  if (ctx == nullptr || consts_ == nullptr || (count > 0 && data == nullptr) ||
      ctx->dataType != GetBasePattDatType() || !stage_.active) {
    return PattRow::kAssertionFailed;
  }
  uint16_t row = PattRow::kOk;
  try {
    // The stage never holds more than MaxPattLen rows, so the difference cannot wrap. A
    // download with a refused row takes no more rows.
    if (stage_.failed || count > consts_->MaxPattLen() - stage_.items.size()) {
      row = PattRow::kInvalidDataSize;
    } else {
      const bool tableForm = (ctx->byteOrder & 1) != 0;
      for (uint32_t i = 0; i < count && row == PattRow::kOk; ++i) {
        const uint8_t* src = data + static_cast<size_t>(i) * digpattdata_t::kSize;
        digpattdata_t rec;
        if (tableForm) {
          rec = digpattdata_t::FromTableRow(src);
        } else {
          std::memcpy(rec.bytes, src, digpattdata_t::kSize);
        }
        const double total = stage_.totDwell + rec.Dwell();
        row = ValidatePattItem(static_cast<uint32_t>(stage_.items.size()), total, &rec);
        if (row != PattRow::kOk) break;
        stage_.totDwell = total;
        if (rec.Level() > stage_.maxLevel) {
          stage_.maxLevel = rec.Level();
        } else if (rec.Level() < stage_.minLevel) {
          stage_.minLevel = rec.Level();
        }
        stage_.items.push_back(rec);
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR("CBasePattern::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
    row = PattRow::kUndefined;
  } catch (...) {
    LOG_ERR("CBasePattern::%s() (line=%d): exception.\n", __func__, __LINE__);
    row = PattRow::kUndefined;
  }
  if (row != PattRow::kOk) {
    stage_.failed = true;
    ctx->progress = 2;
    if (row != PattRow::kUndefined) {
      LOG_WRN("CBasePattern::%s() (line %d): %s.\n", __func__, __LINE__, GetErrMsgStr(row));
    }
  }
  return row;
}

uint16_t CBasePattern::EndDownload(DwlContext* ctx) {
  if (ctx == nullptr || ctx->dataType != GetBasePattDatType() || !stage_.active) return PattRow::kAssertionFailed;
  Stage stage = std::move(stage_);
  stage_ = Stage{};
  if (stage.failed || stage.items.size() != ctx->totalLength / digpattdata_t::kSize) {
    return PattRow::kInvalidDataSize;
  }
  // The window starts from 0 V, so a downloaded list's window includes it.
  items_ = std::move(stage.items);
  minLevel_ = stage.minLevel;
  maxLevel_ = stage.maxLevel;
  totDwell_ = stage.totDwell;
  dwellGcd_ = CalcDwellGCD();
  ClearTempInfo();
  return PattRow::kOk;
}

uint16_t CBasePattern::AbortDownload(DwlContext* ctx, bool /*restoreDefaults*/) {
  if (ctx == nullptr || ctx->dataType != GetBasePattDatType()) return PattRow::kAssertionFailed;
  // Nothing of the abandoned download reached the list: it stays, defaults or not.
  stage_ = Stage{};
  return PattRow::kOk;
}

}  // namespace KavorElectronics::WavGen
