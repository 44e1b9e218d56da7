#pragma once
// Where the 14 output lines of a digital pod sit in its control trains.
#include <array>
#include <cstdint>

inline constexpr std::uint16_t kDigPodLines = 14;

// First bit of line n's 10-bit code in the delay train (index n - 1).
inline constexpr std::array<std::uint16_t, kDigPodLines> delayLineTrainIndexBuff = {
    111, 101, 71, 61, 41, 131, 121, 91, 81, 51, 31, 21, 11, 1};
// Attenuator channel of line n (index n - 1); the same number is the line's offset-DAC
// address (offsetTrainAddr).
inline constexpr std::array<std::uint16_t, kDigPodLines> attnCh1ToCh8CsValBuff = {2, 3, 6, 7, 1, 0, 1,
                                                                                  4, 5, 0, 2, 3, 4, 5};
inline constexpr const std::array<std::uint16_t, kDigPodLines>& offsetTrainAddr = attnCh1ToCh8CsValBuff;

// The second attenuator and frame A of the offset train serve lines 5 and 10 .. 14; the
// first attenuator and frame B lines 1 .. 4 and 6 .. 9.
constexpr bool isSecondGroupLine(std::uint16_t line) { return line == 5 || (line >= 10 && line <= 14); }
constexpr bool isPodLine(std::uint16_t line) { return line >= 1 && line <= kDigPodLines; }

// The order in which every line's levels are written: lines 1 .. 4, 6 .. 9, then 5,
// then 10 .. 14.
inline constexpr std::array<std::uint16_t, kDigPodLines> kLevelWriteOrder = {1, 2, 3,  4,  6,  7,  8,
                                                                             9, 5, 10, 11, 12, 13, 14};
