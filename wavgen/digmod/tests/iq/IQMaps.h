#pragma once
// The symbol maps whose lists the I/Q engine takes, by name, for the tests and the dump
// program.
#include <memory>
#include <string>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/CNQAMModMap.h"
#include "wavgen/digmod/FixedPskModMaps.h"

namespace KavorElectronics::WavGen::ModCore::iqtest {

// The points of the generic map: magnitudes and phases in degrees.
inline const std::vector<ConstellPoint>& GenericPoints() {
  static const std::vector<ConstellPoint> points = {
      ConstellPoint(1.0, 10.0),  ConstellPoint(0.5, 100.0), ConstellPoint(0.8, 200.0),
      ConstellPoint(0.3, 300.0), ConstellPoint(1.0, 135.0), ConstellPoint(0.6, 45.0)};
  return points;
}

inline const std::vector<std::string>& MapNames() {
  static const std::vector<std::string> names = {"bpsk",  "qpsk",   "oqpsk",  "pi4dqpsk", "8psk",
                                                 "16psk", "16qam", "64qam", "256qam",   "generic"};
  return names;
}

inline std::unique_ptr<IDigModMap> MakeMap(const std::string& name) {
  if (name == "bpsk") return std::make_unique<CBPSKModMap>();
  if (name == "qpsk") return std::make_unique<CQPSKModMap>();
  if (name == "oqpsk") return std::make_unique<COQPSKModMap>();
  if (name == "pi4dqpsk") return std::make_unique<CPI4DQPSKModMap>();
  if (name == "8psk") return std::make_unique<C8PSKModMap>();
  if (name == "16psk") return std::make_unique<C16PSKModMap>();
  if (name == "16qam") return std::make_unique<CNQAMModMap<16>>();
  if (name == "64qam") return std::make_unique<CNQAMModMap<64>>();
  if (name == "256qam") return std::make_unique<CNQAMModMap<256>>();
  const auto& p = GenericPoints();
  return std::make_unique<CGenericModMap>(p.data(), static_cast<uint32_t>(p.size()));
}

// Symbols of a map's alphabet.
inline uint32_t AlphabetSize(const std::string& name) {
  if (name == "generic") return static_cast<uint32_t>(GenericPoints().size());
  return MakeMap(name)->NumOfSymbols();
}

}  // namespace KavorElectronics::WavGen::ModCore::iqtest
