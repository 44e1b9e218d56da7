/*
 * Gives the adapter's tests and benchmarks direct access to its buffers, counters, mode fields and
 * converter pointers. Members returned by reference can be set, as the converter benchmark does
 * for a buffer and its counter.
 */
#pragma once
// Reaches the download adapter's state from the tests and benchmarks of its folder.
#include <cstdint>

#include "firmware/wavemem/CDwlAdapter.h"

struct CDwlAdapterPeer {
  static CDwlAdapter::WavBuff& wavBuff(CDwlAdapter& a) { return a.wavBuff; }
  static CDwlAdapter::WavBuff& digBuff(CDwlAdapter& a) { return a.digBuff; }
  static std::uint32_t& wavDatCount(CDwlAdapter& a) { return a.wavDatCount; }
  static std::uint32_t& digDatCount(CDwlAdapter& a) { return a.digDatCount; }
  static std::uint32_t& datFormat(CDwlAdapter& a) { return a.datFormat; }
  static std::uint16_t& chanNo(CDwlAdapter& a) { return a.chanNo; }
  static auto& dwlMode(CDwlAdapter& a) { return a.dwlMode; }
  static std::uint16_t& dwlFlags(CDwlAdapter& a) { return a.dwlFlags; }
  static CDwlAdapter::AddToBuffFunc& addToWavBuff(CDwlAdapter& a) { return a.addToWavBuff; }
  static CDwlAdapter::AddToBuffFunc& addToDigBuff(CDwlAdapter& a) { return a.addToDigBuff; }
  // These last three are returned by value, so they can only be read through the peer.
  static std::uint32_t hwWrExpected(CDwlAdapter& a) { return a.hwWrExpected; }
  static std::uint16_t resCount(CDwlAdapter& a) { return a.resCount; }
  static std::uint32_t dwlDatLen(CDwlAdapter& a) { return a.dwlDatLen; }
};
