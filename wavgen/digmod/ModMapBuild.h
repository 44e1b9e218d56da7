#pragma once
// Shared steps of the maps built at run time: placing one point into the map table and
// the level table.
#include <cstdint>
#include <vector>

#include "wavgen/digmod/ConstellPoint.h"
#include "wavgen/digmod/SymbolIdx.h"

namespace KavorElectronics::WavGen::ModCore::MapBuild {

// Point i of the table becomes p unless an earlier point is equal (exact comparison,
// argument first); the entry names the first equal point. The I and Q values take the id
// of their first equal level, or are appended in order of first appearance.
void PlacePoint(std::vector<ConstellPoint>& constell, uint32_t i, const ConstellPoint& p, double iValue,
                double qValue, std::vector<double>& levels, SymbolIdx& entry);

// The in-phase and quadrature values of a point: magnitude x cos, magnitude x sin.
double InPhase(const ConstellPoint& p);
double Quadrature(const ConstellPoint& p);

}  // namespace KavorElectronics::WavGen::ModCore::MapBuild
