/*
 * Turns one record part into a list of typed statement parameters, one per column of its
 * PART_COLUMNS table. AddColumns walks the table, and AddColumn finds each field at its offset and
 * converts it by its ValueForm. The Add* helpers then append an entry to m_params whose value
 * pointer aims into storage the object owns: m_texts for strings, m_longs and m_longLongs for
 * integers. Blob entries point straight at the caller's part, so that part must outlive the binds.
 */
#include "clientdb/binds.h"

#include <common/timeconv.h>
#include <common/widefield.h>

#include <cstring>
#include <utility>

#include "clientdb/values.h"
#include "internal/clientrec.h"
#include "shared/textconv.h"

namespace clientdb {

namespace {

// Type codes tagged on each parameter entry; AddUnsigned picks between the two integer codes by
// the width of the field.
const int kTypeLong = 3;
const int kTypeLongLong = 8;
const int kTypeBlob = 252;
const int kTypeString = 254;

// Computed columns have offset 0, so for them this is the start of the part.
const char* FieldAt(const void* pPart, const COLUMN_SPEC& column) {
  return static_cast<const char*>(pPart) + column.nOffset;
}

// With bWithSeconds false the converter that drops seconds is used, so kDateMinutes columns store
// the time with seconds taken as 0.
int64_t DateValue(const char* pField, bool bWithSeconds) {
  SYSTEMTIME st;
  std::memcpy(&st, pField, sizeof(st));  // the time leads the date field
  return bWithSeconds ? ConvertSystemTimeToTime64(&st)
                      : ConvertSystemTimeToTime64WithoutSeconds(&st);
}

}  // namespace

// Each storage vector is reserved for every column plus one, so push_back does not reallocate
// while one part is filled. A reallocation would move the stored strings and integers and leave
// the pointers already in m_params dangling.
CPartBinds::CPartBinds(const PART_COLUMNS& columns) {
  const size_t nMax = columns.nCount + 1;
  m_params.reserve(nMax);
  m_texts.reserve(nMax);
  m_longs.reserve(nMax);
  m_longLongs.reserve(nMax);
}

// The string is taken by value and moved into m_texts, so the entry's pointer refers to storage
// this object owns.
void CPartBinds::AddText(std::string strText) {
  m_texts.push_back(std::move(strText));
  m_params.push_back({kTypeString, m_texts.back().c_str(), 0});
}

// Only the pointer and length are kept and the bytes are not copied, so they are read from the
// caller's part when the statement runs.
void CPartBinds::AddBlob(const void* pBytes, size_t nBytes) {
  m_params.push_back({kTypeBlob, pBytes, static_cast<unsigned long>(nBytes)});
}

void CPartBinds::AddLong(int32_t nValue) {
  m_longs.push_back(nValue);
  m_params.push_back({kTypeLong, &m_longs.back(), 0});
}

void CPartBinds::AddLongLong(int64_t llValue) {
  m_longLongs.push_back(llValue);
  m_params.push_back({kTypeLongLong, &m_longLongs.back(), 0});
}

// Fields of 1 or 2 bytes are widened into a 32-bit long. Any other size is read as 4 bytes and
// bound as a 64-bit value, so a field holding 0xFFFFFFFF binds as 4294967295 rather than -1.
void CPartBinds::AddUnsigned(const void* pField, size_t nSize) {
  uint32_t dwValue = 0;
  switch (nSize) {
    case 1:
      dwValue = *static_cast<const uint8_t*>(pField);
      break;
    case 2: {
      uint16_t wValue;
      // memcpy reads the bytes without needing the field to be aligned for uint16_t.
      std::memcpy(&wValue, pField, sizeof(wValue));
      dwValue = wValue;
      break;
    }
    default:
      std::memcpy(&dwValue, pField, sizeof(dwValue));
      AddLongLong(dwValue);
      return;
  }
  AddLong(static_cast<int32_t>(dwValue));
}

bool CPartBinds::AddColumns(const PART_COLUMNS& columns, const void* pPart,
                            const char** ppszFailed) {
  // On a failed column, the entries added for this part are dropped so that no half-filled part
  // stays bound, and the failing column's name goes to *ppszFailed; entries from earlier calls
  // stay.
  const size_t nBefore = m_params.size();
  for (size_t i = 0; i < columns.nCount; ++i) {
    if (AddColumn(columns.pColumns[i], pPart)) continue;
    *ppszFailed = columns.pColumns[i].pszName;
    m_params.resize(nBefore);
    return false;
  }
  return true;
}

bool CPartBinds::AddColumn(const COLUMN_SPEC& column, const void* pPart) {
  const char* pField = FieldAt(pPart, column);
  switch (column.form) {
    case ValueForm::kText:
      // strnlen bounds the length by the field size, so a field filled to its end without a
      // terminator is taken whole.
      AddText(std::string(pField, strnlen(pField, column.nSize)));
      return true;
    case ValueForm::kUtf8: {
      std::string strUtf8;
      // The wide length is the byte size divided by sizeof(WCHAR). A failed conversion fails this
      // column and, through AddColumns, the whole part.
      if (!ConvertWStringToUTF8(WideFieldText(pField, column.nSize / sizeof(WCHAR)),
                                strUtf8))
        return false;
      AddText(std::move(strUtf8));
      return true;
    }
    case ValueForm::kAnsi:
      AddText(AnsiColumnText(pField, column.nSize / sizeof(WCHAR)));
      return true;
    case ValueForm::kBlob:
      AddBlob(pField, column.nSize);
      return true;
    case ValueForm::kUnsigned:
      AddUnsigned(pField, column.nSize);
      return true;
    case ValueForm::kInt64: {
      int64_t llValue;
      std::memcpy(&llValue, pField, sizeof(llValue));
      AddLongLong(llValue);
      return true;
    }
    case ValueForm::kDateSeconds:
    case ValueForm::kDateMinutes:
      AddLongLong(DateValue(pField, column.form == ValueForm::kDateSeconds));
      return true;
    case ValueForm::kIPv6:
      AddText(IPv6Text(pField));
      return true;
    case ValueForm::kAddressText:
      // The computed forms ignore the field offset and read the whole part. They are valid only in
      // the table of the part type cast here: kAddressText in the agent table, the two OS forms in
      // the OS table.
      AddText(ClientAddressText(*static_cast<const CLIENTAGENTINFO*>(pPart)));
      return true;
    case ValueForm::kStoredOsId:
      AddLong(StoredOsId(*static_cast<const CLIENTOSINFO*>(pPart)));
      return true;
    case ValueForm::kServerOs:
      AddLong(IsServerOs(*static_cast<const CLIENTOSINFO*>(pPart)));
      return true;
  }
  // A form not handled above fails the column.
  return false;
}

}  // namespace clientdb
