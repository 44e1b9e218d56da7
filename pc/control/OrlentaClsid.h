#pragma once
// The class id of the PC front-panel control. The web page that embeds the control and
// the control's registration use this one definition.
inline constexpr const char* kOrlentaClsid = "5A3C9E71-2B48-4D6F-9C1E-7F0B2D84A615";
