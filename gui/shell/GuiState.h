#pragma once
// What the front panel keeps for all its parts: the two callback tables through which it
// reaches the instrument (FwCB) and the display, backlight and LEDs (HwCB), and its copy
// of the LAN state for the header and the remote-interface screen. The instrument fills
// the tables with its device API and panel drivers, the PC control with its own
// functions; nothing of the front panel reaches past them.
#include <cstdint>

#include "firmware/instrument/DevCallbackTables.h"

// The tables handed over at start-up; null before.
const FwCB* GUI_GetFwCB();
const HwCB* GUI_GetHwCB();
// The main window's first step: zeroes the LAN copy and keeps the two tables (tests and
// the GUI harness call it directly).
void GUI_SetCallbackTables(const FwCB* fw, const HwCB* hw);

// Reads the LAN state into the copy through FwCB::GetLanState: the mask of what changed
// (1 state word, 2 address, 4 mask, 8 gateway), 0 without a table.
std::uint32_t GUI_UpdateLanCache();

// The copy's LAN state word: IP-address type (bits 0-3; 2 is a manual address), LXI
// status indicator (bits 4-7) and LAN error code (bits 8-11).
std::uint8_t GUI_GetActLxiIpType();
std::uint8_t GUI_GetActLxiStatusIndicator();
std::uint8_t GUI_GetActLxiLanError();
// 1 unless the address is set by hand (type 2).
std::uint8_t GUI_GetActLxiDhcpEn();
std::uint32_t GUI_GetActLxiIpAddr();
std::uint32_t GUI_GetActLxiSubnet();
std::uint32_t GUI_GetActLxiGateway();

// Refreshes the copy and redraws the remote-interface symbol of the header, whatever
// changed (GUI command 104).
void GUI_DrawRemIntfSymbol();
