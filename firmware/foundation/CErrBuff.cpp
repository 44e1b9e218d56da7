#include "firmware/foundation/CErrBuff.h"

#include "firmware/foundation/ErrorTable.h"

uint16_t ErrBuffNormalizeRow(long code) {
  // The table takes the code as 32 bits; a wider value outside 0..125 is row 125 too.
  if (code < 0 || code > 0xFFFFFFFFL) return static_cast<uint16_t>(NormalizeErrCode(0xFFFFFFFFu));
  return static_cast<uint16_t>(NormalizeErrCode(static_cast<uint32_t>(code)));
}
