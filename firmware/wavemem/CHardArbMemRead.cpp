// The plain read-back of a segment's memory: one port read per word.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/sysport.h"
#include "firmware/wavemem/CHardArbMem.h"

// Opens the segment's window for reading through prepareHW4write, which takes the start and length
// from the part's segment table. It then takes count words from the part's data port, one read
// each, and ends with WrStamPtsToHw on that port. A null words buffer is accepted only with count
// 0. If the window does not open, words is left untouched.
void CHardArbMem::readWords(std::uint16_t part, std::uint16_t seg, std::uint32_t count, std::uint16_t* words,
                            CImageInstr* img) {
  try {
    if (img == nullptr || (words == nullptr && count != 0)) return;
    if (!prepareHW4write(part, seg, kRead, img)) {
      LOG_ERR_AT("CHardArbMem::", "the window of segment %u did not open: nothing read.\n", static_cast<unsigned>(seg));
      return;
    }
    const std::uint16_t port = dataPortOf(part);
    const SYSPORT_HANDLE io = CCntrlReg::getSysPortHandle();
    for (std::uint32_t k = 0; k < count; ++k) words[k] = sysport_inw(io, port);
    WrStamPtsToHw(port);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}

// The word count comes from partReadWords(len), where the other readers use wholeReadWords(len);
// the reading itself is the same.
void CHardArbMem::readPartArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* words,
                                    CImageInstr* img) {
  readWords(part, seg, partReadWords(len), words, img);
}

void CHardArbMem::readArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* words,
                                CImageInstr* img) {
  readWords(part, seg, wholeReadWords(len), words, img);
}

void CHardArbMem::readArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, _SWAVEREADBUF_* readBuf,
                                CImageInstr* img) {
  // The buffer is read as contiguous words from readBuf[0].w. A null readBuf becomes a null words
  // pointer, which readWords refuses unless the count is zero.
  readWords(part, seg, wholeReadWords(len), readBuf != nullptr ? readBuf[0].w : nullptr, img);
}
