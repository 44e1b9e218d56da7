/*
 * Keeps a step list sorted and unique by step number, finds a step, exports the steps as 8-byte
 * records and formats one step as query text. Insertion steers the list's current pointer and then
 * inserts or replaces there; the reading helpers walk next links from the head.
 */
#include "firmware/wavemem/SeqStepList.h"

#include <cstdio>

std::uint16_t insertStepSorted(SeqStepList& list, const CRAMSeqEntry& entry) {
  const std::uint16_t step = entry.getStep();
  if (list.GetSize() == 0) return list.InsertItemHead(entry);
  // Most single steps are added after the last one.
  const std::uint16_t lastStep = list.getLastPtr()->data.getStep();
  // A step equal to the last one replaces that entry; a greater step is appended.
  if (lastStep <= step) {
    if (lastStep == step) {
      list.resetCurPtr();
      return list.changeDataItem(&entry);
    }
    return list.InsertItemAtEnd(entry);
  }
  list.setCurPtr();
  if (list.getCurPtr()->data.getStep() == step) return list.changeDataItem(&entry);
  if (list.GetSize() == 1) {
    return step < list.getCurPtr()->data.getStep() ? list.InsertItemBefore(entry) : list.InsertItemAfter(entry);
  }
  while (list.getCurPtr()->data.getStep() < step && list.getCurPtr() != list.getLastPtr()) list.IncCurPtr();
  const std::uint16_t curStep = list.getCurPtr()->data.getStep();
  if (curStep == step) return list.changeDataItem(&entry);
  return step < curStep ? list.InsertItemBefore(entry) : list.InsertItemAfter(entry);
}

const CRAMSeqEntry* findStep(const SeqStepList& list, std::uint16_t step) {
  for (const SeqStepList::NODE* node = list.getHeadPtr(); node != nullptr; node = node->next) {
    if (node->data.getStep() == step) return &node->data;
  }
  return nullptr;
}

std::uint16_t readStepRecords(const SeqStepList& list, DWL_SEQ_TBL_INF* buf, std::uint32_t room, std::uint32_t& count,
                              std::uint16_t segOffset) {
  // count is the full size even when room is smaller, so only the first room records are written
  // and a caller can learn the size needed.
  count = list.GetSize();
  const SeqStepList::NODE* node = list.getHeadPtr();
  for (std::uint32_t i = 0; i < count; ++i, node = node->next) {
    // Records written before the links ran out stay in buf.
    if (node == nullptr) return 115;
    if (i < room) {
      const CRAMSeqEntry& e = node->data;
      buf[i] = DWL_SEQ_TBL_INF::make(e.getRepeat(), static_cast<std::uint16_t>(e.getSegNb() - segOffset),
                                     e.getJumpFlag());
    }
  }
  return 0;
}

std::uint16_t stepLineStr(const SeqStepList& list, std::uint32_t line, char* buf, std::uint32_t bufLen,
                          std::uint16_t segOffset) {
  if (buf == nullptr) bufLen = 0;
  if (bufLen > 0) buf[0] = '\0';
  const std::uint16_t size = list.GetSize();
  if (line > size) return 121;
  char text[48];
  if (line == 0) {
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(size));
  } else {
    const SeqStepList::NODE* node = list.getHeadPtr();
    for (std::uint32_t k = 1; k < line && node != nullptr; ++k) node = node->next;
    if (node == nullptr) return 117;
    const CRAMSeqEntry& e = node->data;
    std::snprintf(text, sizeof text, "%u,%lu,%u",
                  static_cast<unsigned>(static_cast<std::uint16_t>(e.getSegNb() - segOffset)),
                  static_cast<unsigned long>(e.getRepeat()), static_cast<unsigned>(e.getJumpFlag()));
  }
  // The text is formed in a local buffer first, so snprintf's returned length shows whether buf
  // can hold it; e.g. "5,100,1" needs bufLen 8.
  const int len = std::snprintf(buf, bufLen, "%s", text);
  if (len < 0 || static_cast<std::uint32_t>(len) >= bufLen) {
    if (bufLen > 0) buf[0] = '\0';
    return 120;
  }
  return 0;
}
