#pragma once
// From a command id back to its SCPI header, its access and parameter metadata, its
// choice list and command-information row, and between choice values and names.
// Built once from the three constant SCPI tables, then only read (safe from any
// thread after the first GetInstance).
#include <cstdint>
#include <vector>

#include "firmware/scpi/ScpiTables.h"

class CInvParserTable {
 public:
  // One per keyword-tree row, in tree order. Row numbers are 1-based, 0 means none.
  struct InvTblRow {
    uint16_t cmdId;     // command id, 0 on a row without command
    uint16_t row;       // the row's own number
    uint16_t parent;    // parent row, 0 at the top level
    uint16_t choise;    // choice row
    uint16_t cmdInf;    // command-information row
  };

  // Orders row numbers by the command ids of their rows.
  struct CompInvTblRowsByCmdId {
    const InvTblRow* rows;
    unsigned count;
    bool operator()(uint16_t a, uint16_t b) const;
  };

  static CInvParserTable& GetInstance();

  CInvParserTable();
  virtual ~CInvParserTable() = default;
  CInvParserTable(const CInvParserTable&) = delete;
  CInvParserTable& operator=(const CInvParserTable&) = delete;

  // (Re)builds the rows and the index by command id.
  void Init();

  // 1-based tree row carrying the id, 0 when none.
  unsigned GetTblRow(unsigned short cmdId) const;
  // Writes the header of tree row `row` (1-based) into buf: the long form copies each
  // keyword as written (":FREQuency"), the short form leaves out lower-case letters. A
  // header that does not fit is cut and terminated. Returns its length, -1 on failure.
  int BuildScpiCmdStr(unsigned int row, char* buf, unsigned int size, bool shortForm) const;
  // The header of a command id; true when the id is known and its header was written.
  // `meta` receives GetScpiCmdMetaInfo, `info` the command-information row (or null).
  bool GetScpiCmdStr(unsigned short cmdId, char* buf, unsigned int size, bool shortForm,
                     unsigned short* meta = nullptr, const CMD_INF** info = nullptr) const;
  // Access character << 8 | code character; 0 for an unknown id.
  unsigned short GetScpiCmdMetaInfo(unsigned short cmdId) const;

  static bool IsReadOnly(unsigned short meta) { return (meta >> 8) == kScpiAccessQueryOnly; }
  static bool IsWriteOnly(unsigned short meta) { return (meta >> 8) == kScpiAccessSetOnly; }
  static bool IsReadAndWrite(unsigned short meta) { return (meta >> 8) == kScpiAccessSetQuery; }
  static bool HasQuery(unsigned short meta) { return (meta & kScpiCodeQueryBit) != 0; }
  static unsigned NumParams(unsigned short meta) { return meta & 0x0fu; }

  const CHOISE_PARAM* GetScpiCmdParamChoice(unsigned short cmdId) const;
  const CMD_INF* GetCmdInf(unsigned short cmdId) const;

  // The name of a choice value (short form: up to the first lower-case letter).
  // Returns the length written, -1 when the buffer is too small (errno EOVERFLOW), -2
  // without a choice list, -3 for a value not in the list (errno EINVAL), -4 for a
  // name that is not printable.
  int ChoiseToStr(unsigned short cmdId, unsigned short value, char* buf, unsigned int size,
                  bool shortForm) const;
  // The value of a choice name: the text must equal a name over its own length, the
  // name then ending or going on in lower case ("SEP", "SEParate"; not "SE", "sep").
  // Returns 0 with the value, -1 no match, -2 no choice list, -3 null text.
  int StrToChoise(unsigned short cmdId, const char* text, unsigned short& value) const;

 private:
  const SCPI_FORMAT* m_tree = nullptr;
  const CHOISE_PARAM* m_choice = nullptr;
  const CMD_INF* m_inf = nullptr;
  unsigned m_infCount = 0;
  std::vector<InvTblRow> m_rows;     // one per tree row, up to and including the end row
  std::vector<uint16_t> m_index;     // row numbers of command rows, ascending by id
  unsigned m_choiceCount = 0;
};
