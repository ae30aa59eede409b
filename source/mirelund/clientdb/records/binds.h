// The parameters of one writer statement, made from a record part by its
// column table. The values live in this object, so it must outlive the
// execution that reads them.
#ifndef MIRELUND_CLIENTDB_BINDS_H
#define MIRELUND_CLIENTDB_BINDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "wrappers/CppMySql.h"
#include "shared/fieldtable.h"

namespace clientdb {

class CPartBinds {
 public:
  // Room for the guid and every column of the part.
  explicit CPartBinds(const FieldTable& columns);
  CPartBinds(const CPartBinds&) = delete;
  CPartBinds& operator=(const CPartBinds&) = delete;

  void AddText(std::string strText);
  // False, with nothing added, when a column's value cannot be made (a
  // name that does not convert to UTF-8); pszFailed then names it.
  bool AddColumns(const FieldTable& columns, const void* pPart, const char** ppszFailed);
  const std::vector<BIND_PARAM>& Params() const { return m_params; }

 private:
  bool AddColumn(const FieldColumn& column, const void* pPart);
  bool AddRule(const FieldColumn& column, const void* pPart);
  void AddBlob(const void* pBytes, size_t nBytes);
  // Unsigned values are bound as the next wider signed type, so that none
  // is read back as negative: 8 and 16 bits as 32, 32 bits as 64.
  void AddUnsigned(int64_t llValue, size_t nSize);
  void AddLong(int32_t nValue);
  void AddLongLong(int64_t llValue);

  // Reserved for every parameter at once: the bound pointers must stay put.
  std::vector<BIND_PARAM> m_params;
  std::vector<std::string> m_texts;
  std::vector<int32_t> m_longs;
  std::vector<int64_t> m_longLongs;
};

}  // namespace clientdb

#endif
