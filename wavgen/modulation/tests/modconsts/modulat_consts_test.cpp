// Modulation limits and defaults, transcribed accessor by accessor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "wavgen/modulation/CModulatConsts.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;

// One accessor's check: the literal it must equal, its value widened to double, its declared
// return type as a name, and that return type's size.
struct Row {
  const char* name;
  double expected;
  // Float and uint32_t results both widen to double without loss, so one field holds every kind of
  // value.
  double actual;
  // The loop treats any name other than "float" and "double" as uint32_t.
  const char* type;  // double, float or uint32_t
  // Taken with sizeof on the call expression, which is unevaluated, so it measures the accessor's
  // return type without calling it a second time.
  size_t size;
};

// Checks every per-modulation limit and default against a literal, then the accessors shared by
// all modulations, on an object that was never bound.
TEST(ModulatConsts, EveryLimitAndDefault) {
  const CModulatConsts c;  // the modulation constants need no binding
  // Rows are grouped by modulation (AM, FM, sweep, chirp, AHop, FHop, ASK, FSK, NPSK, NQAM). Each
  // row names the type the accessor must return, and the loop below checks that against the
  // recorded size.
  const Row rows[] = {
      {"AmMinCwFreq", 1e4, static_cast<double>(c.AmMinCwFreq()), "double", sizeof(c.AmMinCwFreq())},
      {"AmMaxCwFreq", 1e9, static_cast<double>(c.AmMaxCwFreq()), "double", sizeof(c.AmMaxCwFreq())},
      {"AmDefCwFreq", 1e6, static_cast<double>(c.AmDefCwFreq()), "double", sizeof(c.AmDefCwFreq())},
      {"AmMinCwLen", 2, static_cast<double>(c.AmMinCwLen()), "uint32_t", sizeof(c.AmMinCwLen())},
      {"AmMinCwMwFreqRatio", 10, static_cast<double>(c.AmMinCwMwFreqRatio()), "double", sizeof(c.AmMinCwMwFreqRatio())},
      {"AmMaxCwMwFreqRatio", 40000, static_cast<double>(c.AmMaxCwMwFreqRatio()), "double", sizeof(c.AmMaxCwMwFreqRatio())},
      {"AmMinMwFreq", 100, static_cast<double>(c.AmMinMwFreq()), "double", sizeof(c.AmMinMwFreq())},
      {"AmMaxMwFreq", 1e6, static_cast<double>(c.AmMaxMwFreq()), "double", sizeof(c.AmMaxMwFreq())},
      {"AmDefMwFreq", 1000, static_cast<double>(c.AmDefMwFreq()), "double", sizeof(c.AmDefMwFreq())},
      {"AmMinDepth", 0, static_cast<double>(c.AmMinDepth()), "float", sizeof(c.AmMinDepth())},
      {"AmMaxDepth", 200, static_cast<double>(c.AmMaxDepth()), "float", sizeof(c.AmMaxDepth())},
      {"AmDefDepth", 50, static_cast<double>(c.AmDefDepth()), "float", sizeof(c.AmDefDepth())},
      {"FmMinCwFreq", 1e4, static_cast<double>(c.FmMinCwFreq()), "double", sizeof(c.FmMinCwFreq())},
      {"FmMaxCwFreq", 1e9, static_cast<double>(c.FmMaxCwFreq()), "double", sizeof(c.FmMaxCwFreq())},
      {"FmDefCwFreq", 1e6, static_cast<double>(c.FmDefCwFreq()), "double", sizeof(c.FmDefCwFreq())},
      {"FmMinCwLen", 2, static_cast<double>(c.FmMinCwLen()), "uint32_t", sizeof(c.FmMinCwLen())},
      {"FmMinCwMwFreqRatio", 10, static_cast<double>(c.FmMinCwMwFreqRatio()), "double", sizeof(c.FmMinCwMwFreqRatio())},
      {"FmMaxCwMwFreqRatio", 40000, static_cast<double>(c.FmMaxCwMwFreqRatio()), "double", sizeof(c.FmMaxCwMwFreqRatio())},
      {"FmMinMwFreq", 100, static_cast<double>(c.FmMinMwFreq()), "double", sizeof(c.FmMinMwFreq())},
      {"FmMaxMwFreq", 1e8, static_cast<double>(c.FmMaxMwFreq()), "double", sizeof(c.FmMaxMwFreq())},
      {"FmDefMwFreq", 1e4, static_cast<double>(c.FmDefMwFreq()), "double", sizeof(c.FmDefMwFreq())},
      {"FmMinDevFreq", 0.01, static_cast<double>(c.FmMinDevFreq()), "double", sizeof(c.FmMinDevFreq())},
      {"FmMaxDevFreq", 5e8, static_cast<double>(c.FmMaxDevFreq()), "double", sizeof(c.FmMaxDevFreq())},
      {"FmDefDevFreq", 5e5, static_cast<double>(c.FmDefDevFreq()), "double", sizeof(c.FmDefDevFreq())},
      {"FmMinMarkerFreq", 0, static_cast<double>(c.FmMinMarkerFreq()), "double", sizeof(c.FmMinMarkerFreq())},
      {"FmMaxMarkerFreq", 1.5e9, static_cast<double>(c.FmMaxMarkerFreq()), "double", sizeof(c.FmMaxMarkerFreq())},
      {"FmDefMarkerFreq", 1e6, static_cast<double>(c.FmDefMarkerFreq()), "double", sizeof(c.FmDefMarkerFreq())},
      {"SweepMinStartFreq", 1e4, static_cast<double>(c.SweepMinStartFreq()), "double", sizeof(c.SweepMinStartFreq())},
      {"SweepMaxStartFreq", 1e9, static_cast<double>(c.SweepMaxStartFreq()), "double", sizeof(c.SweepMaxStartFreq())},
      {"SweepDefStartFreq", 4e7, static_cast<double>(c.SweepDefStartFreq()), "double", sizeof(c.SweepDefStartFreq())},
      {"SweepMinStopFreq", 1e4, static_cast<double>(c.SweepMinStopFreq()), "double", sizeof(c.SweepMinStopFreq())},
      {"SweepMaxStopFreq", 1e9, static_cast<double>(c.SweepMaxStopFreq()), "double", sizeof(c.SweepMaxStopFreq())},
      {"SweepDefStopFreq", 8e7, static_cast<double>(c.SweepDefStopFreq()), "double", sizeof(c.SweepDefStopFreq())},
      {"SweepMinCwMwFreqRatio", 10, static_cast<double>(c.SweepMinCwMwFreqRatio()), "double", sizeof(c.SweepMinCwMwFreqRatio())},
      {"SweepMaxCwMwFreqRatio", 40000, static_cast<double>(c.SweepMaxCwMwFreqRatio()), "double", sizeof(c.SweepMaxCwMwFreqRatio())},
      {"SweepMinMarkerFreq", 1e4, static_cast<double>(c.SweepMinMarkerFreq()), "double", sizeof(c.SweepMinMarkerFreq())},
      {"SweepMaxMarkerFreq", 1e9, static_cast<double>(c.SweepMaxMarkerFreq()), "double", sizeof(c.SweepMaxMarkerFreq())},
      {"SweepDefMarkerFreq", 6e7, static_cast<double>(c.SweepDefMarkerFreq()), "double", sizeof(c.SweepDefMarkerFreq())},
      {"SweepMinCycleTime", 1.4e-6, static_cast<double>(c.SweepMinCycleTime()), "double", sizeof(c.SweepMinCycleTime())},
      {"SweepMaxCycleTime", 0.01, static_cast<double>(c.SweepMaxCycleTime()), "double", sizeof(c.SweepMaxCycleTime())},
      {"SweepDefCycleTime", 1e-5, static_cast<double>(c.SweepDefCycleTime()), "double", sizeof(c.SweepDefCycleTime())},
      {"ChirpMinStartFreq", 1e4, static_cast<double>(c.ChirpMinStartFreq()), "double", sizeof(c.ChirpMinStartFreq())},
      {"ChirpMaxStartFreq", 1e9, static_cast<double>(c.ChirpMaxStartFreq()), "double", sizeof(c.ChirpMaxStartFreq())},
      {"ChirpDefStartFreq", 4e7, static_cast<double>(c.ChirpDefStartFreq()), "double", sizeof(c.ChirpDefStartFreq())},
      {"ChirpMinStopFreq", 1e4, static_cast<double>(c.ChirpMinStopFreq()), "double", sizeof(c.ChirpMinStopFreq())},
      {"ChirpMaxStopFreq", 1e9, static_cast<double>(c.ChirpMaxStopFreq()), "double", sizeof(c.ChirpMaxStopFreq())},
      {"ChirpDefStopFreq", 8e7, static_cast<double>(c.ChirpDefStopFreq()), "double", sizeof(c.ChirpDefStopFreq())},
      {"ChirpMinCwMwFreqRatio", 10, static_cast<double>(c.ChirpMinCwMwFreqRatio()), "double", sizeof(c.ChirpMinCwMwFreqRatio())},
      {"ChirpMaxCwMwFreqRatio", 40000, static_cast<double>(c.ChirpMaxCwMwFreqRatio()), "double", sizeof(c.ChirpMaxCwMwFreqRatio())},
      {"ChirpMinMarkerFreq", 1e4, static_cast<double>(c.ChirpMinMarkerFreq()), "double", sizeof(c.ChirpMinMarkerFreq())},
      {"ChirpMaxMarkerFreq", 1e9, static_cast<double>(c.ChirpMaxMarkerFreq()), "double", sizeof(c.ChirpMaxMarkerFreq())},
      {"ChirpDefMarkerFreq", 6e7, static_cast<double>(c.ChirpDefMarkerFreq()), "double", sizeof(c.ChirpDefMarkerFreq())},
      {"ChirpMinCycleTime", 1.4e-6, static_cast<double>(c.ChirpMinCycleTime()), "double", sizeof(c.ChirpMinCycleTime())},
      {"ChirpMaxCycleTime", 0.01, static_cast<double>(c.ChirpMaxCycleTime()), "double", sizeof(c.ChirpMaxCycleTime())},
      {"ChirpDefCycleTime", 1e-5, static_cast<double>(c.ChirpDefCycleTime()), "double", sizeof(c.ChirpDefCycleTime())},
      {"ChirpMinRepTime", 2e-7, static_cast<double>(c.ChirpMinRepTime()), "double", sizeof(c.ChirpMinRepTime())},
      {"ChirpMaxRepTime", 20, static_cast<double>(c.ChirpMaxRepTime()), "double", sizeof(c.ChirpMaxRepTime())},
      {"ChirpDefRepTime", 2.5e-5, static_cast<double>(c.ChirpDefRepTime()), "double", sizeof(c.ChirpDefRepTime())},
      {"ChirpMinAmDepth", 0, static_cast<double>(c.ChirpMinAmDepth()), "float", sizeof(c.ChirpMinAmDepth())},
      {"ChirpMaxAmDepth", 100, static_cast<double>(c.ChirpMaxAmDepth()), "float", sizeof(c.ChirpMaxAmDepth())},
      {"ChirpDefAmDepth", 50, static_cast<double>(c.ChirpDefAmDepth()), "float", sizeof(c.ChirpDefAmDepth())},
      {"AHopMinCwFreq", 1e4, static_cast<double>(c.AHopMinCwFreq()), "double", sizeof(c.AHopMinCwFreq())},
      {"AHopMaxCwFreq", 1e9, static_cast<double>(c.AHopMaxCwFreq()), "double", sizeof(c.AHopMaxCwFreq())},
      {"AHopDefCwFreq", 1e6, static_cast<double>(c.AHopDefCwFreq()), "double", sizeof(c.AHopDefCwFreq())},
      {"AHopMinAmpl", 0, static_cast<double>(c.AHopMinAmpl()), "double", sizeof(c.AHopMinAmpl())},
      {"AHopMaxAmpl", 2, static_cast<double>(c.AHopMaxAmpl()), "double", sizeof(c.AHopMaxAmpl())},
      {"AHopMinDwellTm", 2e-9, static_cast<double>(c.AHopMinDwellTm()), "double", sizeof(c.AHopMinDwellTm())},
      {"AHopMaxDwellTm", 10, static_cast<double>(c.AHopMaxDwellTm()), "double", sizeof(c.AHopMaxDwellTm())},
      {"AHopDefDwellTm", 5e-6, static_cast<double>(c.AHopDefDwellTm()), "double", sizeof(c.AHopDefDwellTm())},
      {"AHopDefDwtmTol", 2, static_cast<double>(c.AHopDefDwtmTol()), "float", sizeof(c.AHopDefDwtmTol())},
      {"AHopDefFreqTol", 2, static_cast<double>(c.AHopDefFreqTol()), "float", sizeof(c.AHopDefFreqTol())},
      {"AHopDefPhaseGapTol", 5, static_cast<double>(c.AHopDefPhaseGapTol()), "float", sizeof(c.AHopDefPhaseGapTol())},
      {"AHopMaxFixHopTblLen", 256, static_cast<double>(c.AHopMaxFixHopTblLen()), "uint32_t", sizeof(c.AHopMaxFixHopTblLen())},
      {"AHopMinFixHopTblLen", 1, static_cast<double>(c.AHopMinFixHopTblLen()), "uint32_t", sizeof(c.AHopMinFixHopTblLen())},
      {"AHopDefFixHopTblLen", 3, static_cast<double>(c.AHopDefFixHopTblLen()), "uint32_t", sizeof(c.AHopDefFixHopTblLen())},
      {"AHopMaxVarHopTblLen", 256, static_cast<double>(c.AHopMaxVarHopTblLen()), "uint32_t", sizeof(c.AHopMaxVarHopTblLen())},
      {"AHopMinVarHopTblLen", 1, static_cast<double>(c.AHopMinVarHopTblLen()), "uint32_t", sizeof(c.AHopMinVarHopTblLen())},
      {"AHopDefVarHopTblLen", 3, static_cast<double>(c.AHopDefVarHopTblLen()), "uint32_t", sizeof(c.AHopDefVarHopTblLen())},
      {"FHopMinCwFreq", 1e4, static_cast<double>(c.FHopMinCwFreq()), "double", sizeof(c.FHopMinCwFreq())},
      {"FHopMaxCwFreq", 1e9, static_cast<double>(c.FHopMaxCwFreq()), "double", sizeof(c.FHopMaxCwFreq())},
      {"FHopDefCwFreq", 1e6, static_cast<double>(c.FHopDefCwFreq()), "double", sizeof(c.FHopDefCwFreq())},
      {"FHopMinDwellTm", 2e-9, static_cast<double>(c.FHopMinDwellTm()), "double", sizeof(c.FHopMinDwellTm())},
      {"FHopMaxDwellTm", 10, static_cast<double>(c.FHopMaxDwellTm()), "double", sizeof(c.FHopMaxDwellTm())},
      {"FHopDefDwellTm", 5e-6, static_cast<double>(c.FHopDefDwellTm()), "double", sizeof(c.FHopDefDwellTm())},
      {"FHopDefDwtmTol", 2, static_cast<double>(c.FHopDefDwtmTol()), "float", sizeof(c.FHopDefDwtmTol())},
      {"FHopDefFreqTol", 2, static_cast<double>(c.FHopDefFreqTol()), "float", sizeof(c.FHopDefFreqTol())},
      {"FHopDefPhaseGapTol", 5, static_cast<double>(c.FHopDefPhaseGapTol()), "float", sizeof(c.FHopDefPhaseGapTol())},
      {"FHopMaxFixHopTblLen", 256, static_cast<double>(c.FHopMaxFixHopTblLen()), "uint32_t", sizeof(c.FHopMaxFixHopTblLen())},
      {"FHopMinFixHopTblLen", 1, static_cast<double>(c.FHopMinFixHopTblLen()), "uint32_t", sizeof(c.FHopMinFixHopTblLen())},
      {"FHopDefFixHopTblLen", 3, static_cast<double>(c.FHopDefFixHopTblLen()), "uint32_t", sizeof(c.FHopDefFixHopTblLen())},
      {"FHopMaxVarHopTblLen", 256, static_cast<double>(c.FHopMaxVarHopTblLen()), "uint32_t", sizeof(c.FHopMaxVarHopTblLen())},
      {"FHopMinVarHopTblLen", 1, static_cast<double>(c.FHopMinVarHopTblLen()), "uint32_t", sizeof(c.FHopMinVarHopTblLen())},
      {"FHopDefVarHopTblLen", 3, static_cast<double>(c.FHopDefVarHopTblLen()), "uint32_t", sizeof(c.FHopDefVarHopTblLen())},
      {"AskMinCwFreq", 1e4, static_cast<double>(c.AskMinCwFreq()), "double", sizeof(c.AskMinCwFreq())},
      {"AskMaxCwFreq", 1e9, static_cast<double>(c.AskMaxCwFreq()), "double", sizeof(c.AskMaxCwFreq())},
      {"AskDefCwFreq", 1e6, static_cast<double>(c.AskDefCwFreq()), "double", sizeof(c.AskDefCwFreq())},
      {"AskMinAmpl", 0, static_cast<double>(c.AskMinAmpl()), "double", sizeof(c.AskMinAmpl())},
      {"AskMaxAmpl", 2, static_cast<double>(c.AskMaxAmpl()), "double", sizeof(c.AskMaxAmpl())},
      {"AskDefStartAmpl", 1, static_cast<double>(c.AskDefStartAmpl()), "double", sizeof(c.AskDefStartAmpl())},
      {"AskDefShiftAmpl", 2, static_cast<double>(c.AskDefShiftAmpl()), "double", sizeof(c.AskDefShiftAmpl())},
      {"AskMinSymbolsRate", 0.1, static_cast<double>(c.AskMinSymbolsRate()), "double", sizeof(c.AskMinSymbolsRate())},
      {"AskMaxSymbolsRate", 2.5e8, static_cast<double>(c.AskMaxSymbolsRate()), "double", sizeof(c.AskMaxSymbolsRate())},
      {"AskDefSymbolsRate", 1e4, static_cast<double>(c.AskDefSymbolsRate()), "double", sizeof(c.AskDefSymbolsRate())},
      {"AskDefRateTol", 2, static_cast<double>(c.AskDefRateTol()), "float", sizeof(c.AskDefRateTol())},
      {"AskDefFreqTol", 2, static_cast<double>(c.AskDefFreqTol()), "float", sizeof(c.AskDefFreqTol())},
      {"AskDefPhaseGapTol", 5, static_cast<double>(c.AskDefPhaseGapTol()), "float", sizeof(c.AskDefPhaseGapTol())},
      {"AskMinTblLen", 2, static_cast<double>(c.AskMinTblLen()), "uint32_t", sizeof(c.AskMinTblLen())},
      {"AskMaxTblLen", 256, static_cast<double>(c.AskMaxTblLen()), "uint32_t", sizeof(c.AskMaxTblLen())},
      {"AskDefTblLen", 8, static_cast<double>(c.AskDefTblLen()), "uint32_t", sizeof(c.AskDefTblLen())},
      {"FskMinCwFreq", 1e4, static_cast<double>(c.FskMinCwFreq()), "double", sizeof(c.FskMinCwFreq())},
      {"FskMaxCwFreq", 1e9, static_cast<double>(c.FskMaxCwFreq()), "double", sizeof(c.FskMaxCwFreq())},
      {"FskDefStartCwFreq", 1e6, static_cast<double>(c.FskDefStartCwFreq()), "double", sizeof(c.FskDefStartCwFreq())},
      {"FskDefShiftCwFreq", 2e6, static_cast<double>(c.FskDefShiftCwFreq()), "double", sizeof(c.FskDefShiftCwFreq())},
      {"FskMinSymbolsRate", 0.1, static_cast<double>(c.FskMinSymbolsRate()), "double", sizeof(c.FskMinSymbolsRate())},
      {"FskMaxSymbolsRate", 2.5e8, static_cast<double>(c.FskMaxSymbolsRate()), "double", sizeof(c.FskMaxSymbolsRate())},
      {"FskDefSymbolsRate", 1e4, static_cast<double>(c.FskDefSymbolsRate()), "double", sizeof(c.FskDefSymbolsRate())},
      {"FskDefRateTol", 2, static_cast<double>(c.FskDefRateTol()), "float", sizeof(c.FskDefRateTol())},
      {"FskDefFreqTol", 2, static_cast<double>(c.FskDefFreqTol()), "float", sizeof(c.FskDefFreqTol())},
      {"FskDefPhaseGapTol", 5, static_cast<double>(c.FskDefPhaseGapTol()), "float", sizeof(c.FskDefPhaseGapTol())},
      {"FskMinTblLen", 2, static_cast<double>(c.FskMinTblLen()), "uint32_t", sizeof(c.FskMinTblLen())},
      {"FskMaxTblLen", 256, static_cast<double>(c.FskMaxTblLen()), "uint32_t", sizeof(c.FskMaxTblLen())},
      {"FskDefTblLen", 8, static_cast<double>(c.FskDefTblLen()), "uint32_t", sizeof(c.FskDefTblLen())},
      {"NpskMinCwFreq", 1e4, static_cast<double>(c.NpskMinCwFreq()), "double", sizeof(c.NpskMinCwFreq())},
      {"NpskMaxCwFreq", 1e9, static_cast<double>(c.NpskMaxCwFreq()), "double", sizeof(c.NpskMaxCwFreq())},
      {"NpskDefCwFreq", 1e6, static_cast<double>(c.NpskDefCwFreq()), "double", sizeof(c.NpskDefCwFreq())},
      {"NpskMinSymbolsRate", 0.1, static_cast<double>(c.NpskMinSymbolsRate()), "double", sizeof(c.NpskMinSymbolsRate())},
      {"NpskMaxSymbolsRate", 2.5e8, static_cast<double>(c.NpskMaxSymbolsRate()), "double", sizeof(c.NpskMaxSymbolsRate())},
      {"NpskDefSymbolsRate", 1e4, static_cast<double>(c.NpskDefSymbolsRate()), "double", sizeof(c.NpskDefSymbolsRate())},
      {"NpskDefRateTol", 2, static_cast<double>(c.NpskDefRateTol()), "float", sizeof(c.NpskDefRateTol())},
      {"NpskDefFreqTol", 2, static_cast<double>(c.NpskDefFreqTol()), "float", sizeof(c.NpskDefFreqTol())},
      {"NpskDefPhaseGapTol", 5, static_cast<double>(c.NpskDefPhaseGapTol()), "float", sizeof(c.NpskDefPhaseGapTol())},
      {"NpskMinTblLen", 2, static_cast<double>(c.NpskMinTblLen()), "uint32_t", sizeof(c.NpskMinTblLen())},
      {"NpskMaxTblLen", 256, static_cast<double>(c.NpskMaxTblLen()), "uint32_t", sizeof(c.NpskMaxTblLen())},
      {"NpskDefTblLen", 8, static_cast<double>(c.NpskDefTblLen()), "uint32_t", sizeof(c.NpskDefTblLen())},
      {"NqamMinCwFreq", 1e4, static_cast<double>(c.NqamMinCwFreq()), "double", sizeof(c.NqamMinCwFreq())},
      {"NqamMaxCwFreq", 1e9, static_cast<double>(c.NqamMaxCwFreq()), "double", sizeof(c.NqamMaxCwFreq())},
      {"NqamDefCwFreq", 1e6, static_cast<double>(c.NqamDefCwFreq()), "double", sizeof(c.NqamDefCwFreq())},
      {"NqamMinSymbolsRate", 0.1, static_cast<double>(c.NqamMinSymbolsRate()), "double", sizeof(c.NqamMinSymbolsRate())},
      {"NqamMaxSymbolsRate", 2.5e8, static_cast<double>(c.NqamMaxSymbolsRate()), "double", sizeof(c.NqamMaxSymbolsRate())},
      {"NqamDefSymbolsRate", 1e4, static_cast<double>(c.NqamDefSymbolsRate()), "double", sizeof(c.NqamDefSymbolsRate())},
      {"NqamDefRateTol", 2, static_cast<double>(c.NqamDefRateTol()), "float", sizeof(c.NqamDefRateTol())},
      {"NqamDefFreqTol", 2, static_cast<double>(c.NqamDefFreqTol()), "float", sizeof(c.NqamDefFreqTol())},
      {"NqamDefPhaseGapTol", 5, static_cast<double>(c.NqamDefPhaseGapTol()), "float", sizeof(c.NqamDefPhaseGapTol())},
      {"NqamMinTblLen", 2, static_cast<double>(c.NqamMinTblLen()), "uint32_t", sizeof(c.NqamMinTblLen())},
      {"NqamMaxTblLen", 256, static_cast<double>(c.NqamMaxTblLen()), "uint32_t", sizeof(c.NqamMaxTblLen())},
      {"NqamDefTblLen", 8, static_cast<double>(c.NqamDefTblLen()), "uint32_t", sizeof(c.NqamDefTblLen())},
  };
  // Guards the table's length, so adding or dropping a row also means changing 146.
  EXPECT_EQ(std::size(rows), 146u);
  for (const Row& r : rows) {
    const std::string type = r.type;
    // Float rows are compared after both sides are narrowed to float. For example, 0.1f widened to
    // double is not equal to the literal 0.1, but both narrow to the same float.
    if (type == "float") {
      EXPECT_EQ(r.size, sizeof(float)) << r.name;
      EXPECT_EQ(static_cast<float>(r.actual), static_cast<float>(r.expected)) << r.name;
    } else {
      // A double row must measure sizeof(double) and a uint32_t row sizeof(uint32_t), so a change
      // to an accessor's return type fails here even when its value is unchanged.
      EXPECT_EQ(r.size, type == "double" ? sizeof(double) : sizeof(uint32_t)) << r.name;
      // This is an exact comparison: a double such as 1.4e-6 must match the literal bit for bit,
      // and uint32_t values convert to double exactly.
      EXPECT_EQ(r.actual, r.expected) << r.name;
    }
  }
  // The three hop normalizers return these inputs unchanged. That includes a negative dwell time
  // and an amplitude of 2.5, which is above AHopMaxAmpl's 2, so they do not clamp to the table's
  // limits for these values.
  EXPECT_EQ(c.NormalizeHopFreq(123.456), 123.456);
  EXPECT_EQ(c.NormalizeHopDwTm(-1e-9), -1e-9);
  EXPECT_EQ(c.NormalizeHopAmpl(2.5), 2.5);
  EXPECT_EQ(c.FreqResolution(), 1.0);
  // The shared carrier limits equal the per-type carrier values in the table: 1e9, 1e4 and 1e6,
  // and a minimum cycle length of 2.
  EXPECT_EQ(c.MaxCwFreq(), 1e9);
  EXPECT_EQ(c.MinCwFreq(), 1e4);
  EXPECT_EQ(c.DefCwFreq(), 1e6);
  EXPECT_EQ(c.MinCwCycleLen(), 2u);
  EXPECT_EQ(c.DefSclk(), 1e9);
  // Compared with 0.1f because MinVpp returns float (checked just below); a double 0.1 would not
  // compare equal.
  EXPECT_EQ(c.MinVpp(), 0.1f);
  static_assert(std::is_same_v<decltype(c.MinVpp()), float>);
  static_assert(std::is_same_v<decltype(c.AHopMaxFixHopTblLen()), uint32_t>);
}

// The device and its bounds report a 75e6 minimum sample clock, but the constants object answers
// its own 80e6, so MinSclk is not forwarded from the bounds.
TEST(ModulatConsts, SampleClockRangeIsItsOwn) {
  const ModConstsFixture f;
  EXPECT_EQ(f.device.MinSclk(), 75e6);
  EXPECT_EQ(f.bounds.MinSclk(), 75e6);
  EXPECT_EQ(f.consts.MinSclk(), 80e6);
  EXPECT_EQ(f.consts.MaxSclk(), 2.3e9);
  // Reading through the IMCConsts reference also gives 80e6, so the engine's view does not fall
  // back to the bounds' 75e6.
  const ModCore::IMCConsts& engineView = f.consts;
  EXPECT_EQ(engineView.MinSclk(), 80e6);
}

// Memory and DAC answers come from the bound bounds object. The values derived from them are
// worked out again after Resize, with no rebinding.
TEST(ModulatConsts, ForwardsTheBoundsAndFollowsTheirChanges) {
  ModConstsFixture f;
  const ModCore::IMCConsts& c = f.consts;
  EXPECT_EQ(c.PtsPerAddr(), 16);
  EXPECT_EQ(c.IdlePtsPerSeg(), 16u);
  // 192 is twelve times PtsPerAddr's 16.
  EXPECT_EQ(c.MinSegLen(), 192u);
  EXPECT_EQ(c.MinSeqSteps(), 3u);
  EXPECT_EQ(c.MaxSeqStepRepeats(), 16000000u);
  EXPECT_EQ(c.NumDacBits(), 12);
  // With 12 DAC bits the largest code is 2^12 - 1 = 4095, and both the mid level and the largest
  // amplitude are 2047.
  EXPECT_EQ(c.DacMaxAbsVal(), 4095);
  EXPECT_EQ(c.DacMidLevel(), 2047);
  EXPECT_EQ(c.DacMaxAmpl(), 2047);
  // MaxFastSegLen is 102400 here, below MaxSegLen. After the resize it drops to 49984, the new
  // MaxSegLen.
  EXPECT_EQ(c.MaxFastSegLen(), 102400u);
  EXPECT_EQ(c.ArbMemDwlBlockLen(), 1024u);
  EXPECT_EQ(c.MaxMemCapacity(), 16000000u);
  EXPECT_EQ(c.MaxNumSegs(), 1000u);
  EXPECT_EQ(c.MaxSeqLines(), 49152u);
  // 15999984 is the 16000000 capacity less 16 points, the IdlePtsPerSeg value, and it is a
  // multiple of 16.
  EXPECT_EQ(c.MaxSegLen(), 15999984u);
  EXPECT_EQ(c.MaxCwCycleLen(), 15999984u);
  // 192 is valid as a multiple of 16 at the minimum length. 200 is not, since 200 / 16 = 12.5; it
  // is passed as unsigned long long to cover the wider argument type.
  EXPECT_TRUE(c.ValidSegLen(192u));
  EXPECT_FALSE(c.ValidSegLen(200ull));
  // gcd(24, 16) = 8 for both integer widths.
  EXPECT_EQ(c.GcdWithPPA(24u), 8u);
  EXPECT_EQ(c.GcdWithPPA(24ull), 8u);
  // 1000 / 16 = 62.5, so the floor gives 62 * 16 = 992 and the ceiling gives 63 * 16 = 1008.
  EXPECT_EQ(c.FloorToPpaMult(1000u), 992u);
  EXPECT_EQ(c.CeilToPpaMult(1000u), 1008u);
  // Amplitude types are indexed from 0 to 3. Type 1 allows up to 4 Vpp with a 3 V window, type 2
  // goes down to 0.025 Vpp, and type 0's offset runs from -1 to 1 V.
  EXPECT_EQ(c.NumAmplTypes(), 4);
  EXPECT_EQ(c.MaxAmplVpp(1), 4.0f);
  EXPECT_EQ(c.MinAmplVpp(2), 0.025f);
  EXPECT_EQ(c.MinAmplOffs(0), -1.0f);
  EXPECT_EQ(c.MaxAmplOffs(0), 1.0f);
  EXPECT_EQ(c.MaxAmplWin(1), 3.0f);
  float ampl = 0, offs = 0;
  // Type 0 with 1.5 and -0.5 returns 0 and gives an amplitude of 1.5 - (-0.5) = 2.0 and an offset
  // of (1.5 + -0.5) / 2 = 0.5.
  EXPECT_EQ(c.CalcAmplSettings(0, 1.5f, -0.5f, &ampl, &offs), 0);
  EXPECT_FLOAT_EQ(ampl, 2.0f);
  EXPECT_FLOAT_EQ(offs, 0.5f);

  // As the checks below show, the first Memory field is the capacity and the second the segment
  // count. The constants pick up both through their binding.
  f.Resize({50000, 10, 20});
  // 50000 is already a multiple of 16, and taking away the 16 idle points leaves 49984.
  EXPECT_EQ(c.MaxSegLen(), 49984u);
  EXPECT_EQ(c.MaxCwCycleLen(), 49984u);
  EXPECT_EQ(c.MaxFastSegLen(), 49984u);
  EXPECT_EQ(c.MaxNumSegs(), 10u);
  // 50000 is a multiple of 16 but exceeds the new MaxSegLen of 49984, so it is rejected.
  EXPECT_FALSE(c.ValidSegLen(50000u));
  // A capacity of 208 leaves 208 - 16 = 192, exactly MinSegLen.
  const ModConstsFixture small(ModConstsFixture::Memory{208, 4, 8});
  EXPECT_EQ(small.consts.MaxCwCycleLen(), 192u);
  // One point less than 208 cannot hold a minimum-length segment, so construction throws
  // std::invalid_argument.
  EXPECT_THROW(ModConstsFixture(ModConstsFixture::Memory{207, 4, 8}), std::invalid_argument);
}

// An unbound object answers zero, false or -1 to every bound-dependent query. Copy and the bounds
// constructor bind it.
TEST(ModulatConsts, BindingCopyAndUnboundAnswers) {
  const ModConstsFixture f;
  CModulatConsts c;
  EXPECT_EQ(c.Bounds(), nullptr);
  EXPECT_EQ(c.MaxSegLen(), 0u);
  EXPECT_EQ(c.PtsPerAddr(), 0);
  EXPECT_FALSE(c.ValidSegLen(192u));
  EXPECT_EQ(c.GcdWithPPA(24u), 0u);
  float ampl = 5, offs = 5;
  // Unbound, CalcAmplSettings returns -1 and overwrites the amplitude, preset to 5, with 0.
  EXPECT_EQ(c.CalcAmplSettings(0, 1.0f, -1.0f, &ampl, &offs), -1);
  EXPECT_EQ(ampl, 0.0f);
  EXPECT_EQ(c.MinSclk(), 80e6);  // its own values need no binding
  // Copy takes the source's binding as the same pointer, so the copy reads the fixture's bounds
  // and follows any later resize of them.
  c.Copy(f.consts);
  EXPECT_EQ(c.Bounds(), &f.bounds);
  EXPECT_EQ(c.MaxSegLen(), 15999984u);
  // Copying an object onto itself keeps its binding.
  c.Copy(c);
  EXPECT_EQ(c.Bounds(), &f.bounds);
  // Binding at construction works like Copy: MaxNumSegs reads the bounds' 1000.
  const CModulatConsts bound(f.bounds);
  EXPECT_EQ(bound.MaxNumSegs(), 1000u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
