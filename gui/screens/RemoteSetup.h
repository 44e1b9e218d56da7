#pragma once
// The remote-interface setup screen (from the system screen): which interface controls
// the instrument, the GPIB address, the USB identification, the stored TCP/IP properties
// and the LAN state, and the reset of the LAN settings. The text makers are here so that
// the tests can check them on their own.
#include <cstddef>
#include <cstdint>

namespace remote_setup {

// The LAN state as the status area shows it: empty with result 0 unless the LAN controls
// the instrument; the error code's text (result the code) or the connection's addresses
// (result 0). A text that does not fit `size` is emptied.
int lanStateText(char* text, std::size_t size);
// The MAC text of flash 'E': 13 characters become six colon-separated pairs, anything
// else "00:00:00:00:00:00" (text holds 18 bytes).
void macText(const char* flash, char* text);
// The text shown while an interface is initialised (200 bytes at most).
void initText(std::uint16_t type, char* text, std::size_t size);

}  // namespace remote_setup
