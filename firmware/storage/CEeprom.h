#pragma once
// Accessor of text fields kept outside the flash parameter store, addressed by the
// store's one-letter field ids. It has no data of its own.
#include <cstdint>

class CEeprom {
 public:
  virtual ~CEeprom() = default;
  // Writes the field from its text: 0, or -1 (unknown id, refused text, failed write).
  virtual int setField(char id, const char* text) = 0;
  // Reads the field as a terminated text into buffer (size bytes; a null buffer counts as
  // size 0): the reader's result (0 or 1), or -1 with the buffer empty.
  virtual int getField(char id, char* buffer, std::uint32_t size) = 0;
  // Applies a list of 32-byte field records (id byte, text): 0, or -1 when a record failed.
  virtual int updateFields(const unsigned char* records, std::uint32_t length) = 0;
};
