/*
 * Helpers the policy and group code shares: the text of SQL value lists such as "(3,7)" from ids
 * or quoted texts, a name check and a database open that log under the caller's site, and bounded
 * copies between stored values and fixed-size record fields. Each field copy zeroes the whole
 * field first, so a short, null or failed value leaves no bytes of an earlier record behind.
 */
#include "grppol/util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shared/dblog.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/textconv.h"
#include "shared/sqlformat.h"
#include "grppol/id_lists.h"

std::string BuildIdListText(const std::vector<WORD>& vtIds) {
  // An empty list gives an empty text, not the ")" that the closing step would make of the lone
  // "(". Example: {3,7} builds "(3,7," and its last comma becomes ")".
  if (vtIds.empty()) return std::string();
  std::string strList = "(";
  for (WORD wId : vtIds) {
    strList += std::to_string(static_cast<unsigned>(wId));
    strList += ',';
  }
  strList.back() = ')';
  return strList;
}

std::string BuildQuotedListText(const std::vector<std::string>& vtTexts) {
  if (vtTexts.empty()) return std::string();
  std::string strList = "(";
  mirelund_sql::SqlText buf;
  for (const std::string& strText : vtTexts) {
    strList += buf.Format("%Q", strText.c_str());
    strList += ',';
  }
  strList.back() = ')';
  return strList;
}

namespace grppol {

bool AcceptMirrorableName(const mirelund_log::Site& site, const std::u16string& wstrName,
                          DWORD* pdwError) {
  if (FitsMySqlUtf8(wstrName)) return true;
  DBLOG_AS(site, DBLOG_ERROR, "Name holds characters outside the Basic Multilingual Plane.");
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  return false;
}

bool OpenSharedDatabase(const mirelund_log::Site& site, DWORD* pdwError) {
  if (OpenDatabase(pdwError)) return true;
  DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
  return false;
}

void SetWideField(void* pvField, size_t cchField, const std::u16string& wstrText) {
  if (cchField == 0) return;
  std::memset(pvField, 0, cchField * 2);
  // A text of cchField characters or more loses its tail, so the last unit keeps the zero from
  // memset: with cchField 4, "abcd" copies 3 units and "ab" copies 2.
  const size_t cch = wstrText.size() < cchField ? wstrText.size() : cchField - 1;
  if (cch > 0) std::memcpy(pvField, wstrText.data(), cch * 2);
}

// Decodes straight into the field when the value can't be longer than the
// field allows, else through a buffer of its own.
void DecodeToField(const char* pszEncoded, void* pvField, size_t cbField, bool bText) {
  std::memset(pvField, 0, cbField);
  if (pszEncoded == nullptr) return;
  size_t cbLimit = cbField;
  // Keeps the last UTF-16 unit zero and the limit even: cbField 10 gives 8, cbField 11 also gives
  // 8, and cbField 1 gives 0.
  if (bText) cbLimit = cbField >= 2 ? (cbField - 2) & ~static_cast<size_t>(1) : 0;
  const unsigned char* pIn = reinterpret_cast<const unsigned char*>(pszEncoded);
  const size_t cbMost = std::strlen(pszEncoded);  // the offset byte decodes to nothing
  // The offset byte yields nothing, so at most cbMost - 1 bytes come out, and here that fits
  // within cbLimit.
  if (cbMost <= cbLimit + 1) {
    if (DecodeBinary(pIn, static_cast<unsigned char*>(pvField)) >= 0) return;
    std::memset(pvField, 0, cbField);
  } else {
    std::vector<unsigned char> buffer(cbMost);
    const int nDecoded = DecodeBinary(pIn, buffer.data());
    if (nDecoded >= 0) {
      // Bytes past cbLimit are dropped, so with bText the zeroed last unit survives.
      std::memcpy(pvField, buffer.data(), std::min(static_cast<size_t>(nDecoded), cbLimit));
      return;
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
}

bool Utf8ToWideField(const char* pszText, void* pvField, size_t cchField) {
  std::memset(pvField, 0, cchField * 2);
  if (pszText == nullptr) return false;
  // The field gets the converted text only on success; a failed conversion leaves it as zeroed
  // above.
  std::vector<WCHAR> buffer(cchField, 0);
  if (!ConvertUTF8ToWideChar(pszText, static_cast<int>(cchField), buffer.data())) return false;
  std::memcpy(pvField, buffer.data(), cchField * 2);
  return true;
}

bool WideToUtf8(const std::u16string& wstrText, std::string& strOut) {
  return ConvertWStringToUTF8(wstrText, strOut);
}

void SetCharField(char* pszField, size_t cbField, const char* pszText) {
  if (cbField == 0) return;
  std::memset(pszField, 0, cbField);
  if (pszText == nullptr) return;
  // Bounded by cbField - 1, so the last byte keeps the memset zero: with cbField 8, a
  // ten-character text copies 7 bytes.
  const size_t cch = strnlen(pszText, cbField - 1);
  std::memcpy(pszField, pszText, cch);
}

}  // namespace grppol
