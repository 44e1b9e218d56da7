#pragma once
// One step of a sequence table as it travels in downloads, read-backs and table writes:
// 8 bytes, little-endian, read and written through fixed offsets so that a table block
// received as bytes can be copied straight into an array of records.
//
//   offset 0  u32  repeat count (times the step plays its segment)
//   offset 4  u16  segment number (a sequence number in advanced tables)
//   offset 6  u8   jump byte: bit 0 the step's jump flag; bit 7 the last step of a
//                  sequence in the all-sequences form
//   offset 7  u8   reserved (written as 0)
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "firmware/foundation/LeBytes.h"

struct DWL_SEQ_TBL_INF {
  static constexpr std::size_t kRepeatOffset = 0;
  static constexpr std::size_t kSegmentOffset = 4;
  static constexpr std::size_t kJumpOffset = 6;
  static constexpr std::size_t kPadOffset = 7;
  static constexpr std::size_t kSize = 8;

  static constexpr std::uint8_t kJumpFlag = 0x01;    // bit 0 of the jump byte
  static constexpr std::uint8_t kEndOfSequence = 0x80;  // bit 7 in the all-sequences form

  std::uint8_t bytes[kSize];

  // A record with the given fields and a zero reserved byte.
  static constexpr DWL_SEQ_TBL_INF make(std::uint32_t repeat, std::uint16_t segment, std::uint8_t jump) {
    DWL_SEQ_TBL_INF r{};
    r.setRepeatCount(repeat);
    r.setSegment(segment);
    r.setJump(jump);
    r.setPad(0);
    return r;
  }

  constexpr std::uint32_t repeatCount() const { return LeGet32(bytes + kRepeatOffset); }
  constexpr std::uint16_t segment() const { return LeGet16(bytes + kSegmentOffset); }
  constexpr std::uint8_t jump() const { return bytes[kJumpOffset]; }
  constexpr bool jumpFlag() const { return (bytes[kJumpOffset] & kJumpFlag) != 0; }
  constexpr bool endOfSequence() const { return (bytes[kJumpOffset] & kEndOfSequence) != 0; }
  constexpr std::uint8_t pad() const { return bytes[kPadOffset]; }

  constexpr void setRepeatCount(std::uint32_t v) { LePut32(bytes + kRepeatOffset, v); }
  constexpr void setSegment(std::uint16_t v) { LePut16(bytes + kSegmentOffset, v); }
  constexpr void setJump(std::uint8_t v) { bytes[kJumpOffset] = v; }
  constexpr void setPad(std::uint8_t v) { bytes[kPadOffset] = v; }
};
static_assert(sizeof(DWL_SEQ_TBL_INF) == DWL_SEQ_TBL_INF::kSize, "a sequence record is 8 bytes");
static_assert(alignof(DWL_SEQ_TBL_INF) == 1, "records lie unaligned in a table block");
static_assert(std::is_trivially_copyable_v<DWL_SEQ_TBL_INF>, "a table block is copied into records");
static_assert(DWL_SEQ_TBL_INF::kPadOffset + 1 == DWL_SEQ_TBL_INF::kSize, "the reserved byte ends the record");
