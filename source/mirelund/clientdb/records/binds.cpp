/*
 * Builds the bind parameters of one writer statement from a record part by walking the part's
 * column table. Each column becomes text, a blob, or a 32- or 64-bit integer, chosen by its kind,
 * or a value computed from the whole part when the column carries a rule. Every value except a
 * blob is copied into one of the object's own vectors, and the parameter points at that copy. This
 * is why the constructor reserves all vectors up front: a reallocation would move the copies out
 * from under the pointers.
 */
#include "clientdb/records/binds.h"

#include <common/timeconv.h>

#include <cstring>
#include <utility>

#include "clientdb/records/values.h"
#include "internal/internal.h"
#include "internal/records.h"
#include "shared/textconv.h"

namespace clientdb {

namespace {

// The type codes written into each parameter's first field.
const int kTypeLong = 3;
const int kTypeLongLong = 8;
const int kTypeBlob = 252;
const int kTypeString = 254;

int64_t DateValue(const char* pField, bool bWithSeconds) {
  SYSTEMTIME st;
  // The bytes are copied out, so the date field is not assumed to be aligned inside the part.
  std::memcpy(&st, pField, sizeof(st));  // the time leads the date field
  return bWithSeconds ? ConvertSystemTimeToTime64(&st)
                      : ConvertSystemTimeToTime64WithoutSeconds(&st);
}

}  // namespace

CPartBinds::CPartBinds(const FieldTable& columns) {
  // One slot more than the columns leaves room for the guid text that is added next to the
  // columns. No vector may grow past this count.
  const size_t nMax = columns.nCount + 1;
  m_params.reserve(nMax);
  m_texts.reserve(nMax);
  m_longs.reserve(nMax);
  m_longLongs.reserve(nMax);
}

void CPartBinds::AddText(std::string strText) {
  m_texts.push_back(std::move(strText));
  // The parameter points at the stored copy, not at the argument.
  m_params.push_back({kTypeString, m_texts.back().c_str(), 0});
}

void CPartBinds::AddBlob(const void* pBytes, size_t nBytes) {
  // A blob is not copied. The pointer goes into the caller's part, so that part must also outlive
  // the execution.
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

// A 2-byte field holding 65535 is bound as the 32-bit value 65535. A 4-byte field holding
// 4294967295 is bound as a 64-bit value, so it stays positive.
void CPartBinds::AddUnsigned(int64_t llValue, size_t nSize) {
  if (nSize < sizeof(uint32_t)) {
    AddLong(static_cast<int32_t>(llValue));
  } else {
    AddLongLong(llValue);
  }
}

bool CPartBinds::AddColumns(const FieldTable& columns, const void* pPart,
                            const char** ppszFailed) {
  const size_t nBefore = m_params.size();
  for (size_t i = 0; i < columns.nCount; ++i) {
    if (AddColumn(columns.pColumns[i], pPart)) continue;
    *ppszFailed = columns.pColumns[i].pszColumn;
    // Only the parameters are cut back to their count before the call, so a failed part adds no
    // columns to the statement.
    m_params.resize(nBefore);
    return false;
  }
  return true;
}

bool CPartBinds::AddColumn(const FieldColumn& column, const void* pPart) {
  // A column with a rule ignores its own field and takes its value from the whole part.
  if (column.nRule != kRuleNone) return AddRule(column, pPart);
  const char* pField = static_cast<const char*>(FieldIn(pPart, column));
  switch (column.eKind) {
    case FieldKind::Text:
      // strnlen caps the text at wSize, so a field filled to the end without a terminator gives
      // all wSize bytes.
      AddText(std::string(pField, strnlen(pField, column.wSize)));
      return true;
    case FieldKind::Utf8Wide: {
      std::string strUtf8;
      // The one conversion of a known kind that can fail. Its column is then named by AddColumns.
      if (!StoredWideText(column, pPart, strUtf8)) return false;
      AddText(std::move(strUtf8));
      return true;
    }
    case FieldKind::AnsiWide:
      // wSize is in bytes, so dividing by the size of a WCHAR gives the character count.
      AddText(AnsiColumnText(pField, column.wSize / sizeof(WCHAR)));
      return true;
    case FieldKind::Bytes:
    case FieldKind::ZeroedBytes:
      // Both byte kinds are bound the same way, as wSize raw bytes.
      AddBlob(pField, column.wSize);
      return true;
    case FieldKind::Integer:
      AddUnsigned(LoadIntegerField(pField, column.wSize), column.wSize);
      return true;
    case FieldKind::Integer64:
      AddLongLong(LoadIntegerField(pField, column.wSize));
      return true;
    case FieldKind::DateSeconds:
    case FieldKind::DateMinutes:
      AddLongLong(DateValue(pField, column.eKind == FieldKind::DateSeconds));
      return true;
    case FieldKind::IPv6:
      AddText(IPv6Text(pField));
      return true;
    default:
      // An unknown kind is reported as a failed column, just like a failed conversion.
      return false;
  }
}

// The client parts' computed columns, made from the whole part.
bool CPartBinds::AddRule(const FieldColumn& column, const void* pPart) {
  // Each rule casts the part to a fixed type, agent info for the address and OS info for the other
  // two. A rule is only valid in the column table of the matching part.
  switch (column.nRule) {
    case kRuleAddressText:
      AddText(ClientAddressText(*static_cast<const CLIENTAGENTINFO*>(pPart)));
      return true;
    case kRuleStoredOsId:
      AddLong(StoredOsId(*static_cast<const CLIENTOSINFO*>(pPart)));
      return true;
    case kRuleServerOs:
      AddLong(IsServerOs(*static_cast<const CLIENTOSINFO*>(pPart)));
      return true;
    default:
      return false;
  }
}

}  // namespace clientdb
