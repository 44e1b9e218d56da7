#pragma once
// The front panel's key codes: one byte per key press, no release.
namespace keys {

inline constexpr int kSync = 0;
inline constexpr int kPower = 2;      // acted on by the PC control, never sent
inline constexpr int kBackspace = 3;  // <-/ESC
inline constexpr int kCancel = 8;  // LOCAL
inline constexpr int kEnter = 13;
inline constexpr int kBack = 15;
inline constexpr int kLeft = 16;
inline constexpr int kUp = 17;
inline constexpr int kRight = 18;
inline constexpr int kDown = 19;
inline constexpr int kSign = 20;
inline constexpr int kKnobDown = 22;
inline constexpr int kKnobUp = 23;
inline constexpr int kSoft1 = 32;
inline constexpr int kSoft2 = 33;
inline constexpr int kSoft3 = 34;
inline constexpr int kSoft4 = 35;
inline constexpr int kManualTrigger = 36;  // '$'
inline constexpr int kPoint = 46;          // '.'
inline constexpr int kDigit0 = 48;         // '0' to '9': 48 to 57
inline constexpr int kDigit9 = 57;
inline constexpr int kUnitMega = 77;   // 'M'
inline constexpr int kUnitNone = 88;   // 'X'
inline constexpr int kUnitKilo = 107;  // 'k'
inline constexpr int kUnitMilli = 109;  // 'm'
inline constexpr int kStd = 128;
inline constexpr int kArb = 129;
inline constexpr int kSeq = 130;
inline constexpr int kMod = 131;
inline constexpr int kPulse = 132;
inline constexpr int kRunMode = 133;
inline constexpr int kStoreRecall = 134;
inline constexpr int kUtility = 135;
inline constexpr int kMarkers = 136;
inline constexpr int kOutputs = 137;
inline constexpr int kPattern = 138;

// The mode and setup keys, STD to PATTERN.
constexpr bool isModeKey(int key) { return key >= kStd && key <= kPattern; }
// The setup keys among them, RUN MODE to OUTPUTS: they open a setup screen over the mode
// screen and never change the function mode.
constexpr bool isSetupKey(int key) { return key >= kRunMode && key <= kOutputs; }
constexpr bool isSoftKey(int key) { return key >= kSoft1 && key <= kSoft4; }

}  // namespace keys
