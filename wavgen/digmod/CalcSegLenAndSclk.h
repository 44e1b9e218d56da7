#pragma once
// The search for one segment that holds whole cycles of two carrier frequencies at once:
// a sample clock and a segment length A such that A holds C cycles of f1 and B cycles of
// f2 (f1 >= f2), each count reproducing its frequency within a tolerance in percent.
//
// Results (written only when the search stores a result):
//   sclk      the sample clock in Hz
//   segLen    A, samples in the segment
//   cyclesF2  B, whole f2 cycles in it
//   cyclesF1  C, whole f1 cycles in it
//   ratio1    achieved f1 / f1, achieved f1 = sclk / (A / C)
//   ratio2    achieved f2 / f2, achieved f2 = sclk / (A / B)
// The error of a ratio is |ratio - 1| x 100 percent.
//
// Three strategies are tried in order: a common divisor of the two frequencies, a
// fraction approximating f1 / f2, and a walk over the f2 cycle count. The first result
// within both tolerances is returned (RES_OK); otherwise the result with the smallest
// excess over the tolerances (RES_INACCURTE; on equal excess the earlier strategy's).
// Invalid inputs give ERR_CONFLICT, nothing found ERR_FAIL. Nothing is allocated; the
// logger is accepted and never called. Report lines go to standard error.
#include <cstdint>

#include "firmware/foundation/Log.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {

// usedStrategy (optional) receives 1, 2 or 3 for the strategy whose result was returned,
// 0 when none was.
uint32_t CalcSegLenAndSclk(double f1, double f2, double tol1, double tol2, double& sclk, uint32_t& segLen,
                           uint32_t& cyclesF2, uint32_t& cyclesF1, double& ratio1, double& ratio2,
                           const IMCConsts* consts, ::ILogger* logger, uint32_t* usedStrategy = nullptr);

// Each strategy returns RES_OK with its four results written, or a failure code; the
// results are then meaningless.
// 1: f1 and f2 as whole multiples q and p of their common divisor g; sample clocks
//    p x q x m x g, higher clocks first.
uint32_t DoCalcSegLenAndSclk1(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* logger);
// 2: f1 / f2 as a fraction; f1 is then exact.
uint32_t DoCalcSegLenAndSclk2(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* logger);
// 3: a walk over the f2 cycle count b and the segment length; f2 is then exact. steps
//    (optional) receives the number of segment lengths tried.
uint32_t DoCalcSegLenAndSclk3(double f1, double f2, double& sclk, uint32_t& segLen, uint32_t& cyclesF2,
                              uint32_t& cyclesF1, const IMCConsts* consts, ::ILogger* logger,
                              uint64_t* steps = nullptr);

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
