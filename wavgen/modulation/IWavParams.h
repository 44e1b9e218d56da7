#pragma once
// The parameter and table side of a waveform generator, addressed by command id and by
// table type: read (IGetWavParams), written (ISetWavParams), and both (IWavParams).
//
// Command ids 1500 to 1596 (the coupling link's fast ids) are turned into the command id
// they stand for (CFastCmdConverter::ToScpi) by the generator itself before it looks at
// the id.
#include <cstdint>

#include "firmware/foundation/DataDownloadType.h"

union _ALL_TYPE_;
struct S_GenAtt;

namespace KavorElectronics::WavGen {

class IGetWavParams {
 public:
  virtual ~IGetWavParams() = default;
  // In setup mode the instrument builds no wave of this generator.
  virtual bool IsInSetupMode() const = 0;
  // Formats a parameter as answer text: the text (when text is not null and size is not
  // 0), the tagged value (when value is not null) and the error row (when err is not
  // null); returns the text's length.
  virtual int GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* value, uint16_t* err) const = 0;
  // Reads a parameter as an 8-byte value; an error row.
  virtual uint16_t GetParam(uint16_t id, _ALL_TYPE_* value) const = 0;
  // One table line as text (line 0: the number of rows); an error row.
  virtual uint16_t GetTableLineStr(DataDownloadType type, uint32_t line, char* buf, uint32_t size) const = 0;
  // The first row of a table (null when none): count rows of rowSize bytes.
  virtual const void* GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const = 0;
};

class ISetWavParams {
 public:
  virtual ~ISetWavParams() = default;
  // 0 or 1 (whether the setup state changed), 2 for a mode other than 0 and 1.
  virtual uint16_t SetSetupMode(uint8_t mode) = 0;
  // 0 unchanged, 1 changed, 2 rejected (the row in *err when err is not null).
  virtual uint16_t SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) = 0;
  // 0 unchanged, 1 changed, 2 rejected (the row in err); native false: the table comes
  // in a remote computer's byte order.
  virtual uint16_t UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native,
                               uint16_t& err) = 0;
};

class IWavParams : public virtual IGetWavParams, public virtual ISetWavParams {
 public:
  ~IWavParams() override = default;
};

}  // namespace KavorElectronics::WavGen
