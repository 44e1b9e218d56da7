#pragma once
// Version texts of the firmware.

inline constexpr const char* kSwVersion = "2.25";
inline constexpr const char* kSwSvnRevision = "7132";

// The moment the program was built, as "Dec 16 2019 18:40:02".
const char* GetFwBuildDateTimeStr();
