#include "wavgen/digmod/ModMapBuild.h"

#include <cmath>

namespace KavorElectronics::WavGen::ModCore::MapBuild {
namespace {
constexpr double kPi = 3.141592653589793;
}

void PlacePoint(std::vector<ConstellPoint>& constell, uint32_t i, const ConstellPoint& p, double iValue,
                double qValue, std::vector<double>& levels, SymbolIdx& entry) {
  uint32_t j = 0;
  while (j < i && !(constell[j].Argument == p.Argument && constell[j].Magnitude == p.Magnitude)) ++j;
  if (j == i) constell[i] = p;
  entry.ConstellId = j & 0xFFu;

  uint32_t iId = static_cast<uint32_t>(levels.size());
  uint32_t qId = iId;
  bool iFound = false, qFound = false;
  // A single pass looks for both values and stops once both are found.
  for (uint32_t k = 0; k < levels.size() && !(iFound && qFound); ++k) {
    if (!iFound && levels[k] == iValue) {
      iId = k;
      iFound = true;
    }
    if (!qFound && levels[k] == qValue) {
      qId = k;
      qFound = true;
    }
  }
  if (!iFound) levels.push_back(iValue);
  if (!qFound) {
    // Equal to the I value just appended: share it.
    if (levels.empty() || levels.back() != qValue) levels.push_back(qValue);
    qId = static_cast<uint32_t>(levels.size() - 1);
  }
  entry.ILevelId = iId;
  entry.QLevelId = qId;
}

double InPhase(const ConstellPoint& p) { return p.Magnitude * std::cos((p.Argument * kPi) / 180.0); }
double Quadrature(const ConstellPoint& p) { return p.Magnitude * std::sin((p.Argument * kPi) / 180.0); }

}  // namespace KavorElectronics::WavGen::ModCore::MapBuild
