// Small typed data items per client for the roaming-proxy side
// (RpClientData): 1 a 32-bit integer, 2 a text, 3 bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "clientdb/clientdb.h"
#include "clientdb/records/util.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "internal/internal.h"
#include "shared/sqlformat.h"

using dbscope::CMySqlHandle;

namespace {

// Data is stored as formatted text for types 1 and 2, and as bound raw bytes for type 3.
enum : DWORD { kTypeInteger = 1, kTypeText = 2, kTypeBytes = 3 };

// An item is keyed by DataId, DataType and ClientGUID together. The same id under a different type
// is a separate row.
const char kSelectItem[] =
    "select * from RpClientData where DataId=%d AND DataType=%d AND ClientGUID=%Q  ;";
const char kDeleteItem[] =
    "delete from RpClientData where DataId=%d AND DataType=%d AND ClientGUID=%Q  ;";

// The item's Data into the caller's buffer of dwLength bytes, never past
// it. A byte value that does not fit is refused (false).
bool CopyItem(CppMySqlTable& tbl, DWORD dwType, void* pBuffer, DWORD dwLength) {
  // pData is null for a NULL column, and each case below handles that.
  const char* pData = tbl.fieldText("Data");
  switch (dwType) {
    case kTypeInteger: {
      // Example: Data "42" gives 42. A buffer shorter than 4 bytes receives only its first
      // dwLength bytes of the value's in-memory form.
      const int32_t nValue = pData != nullptr ? std::atoi(pData) : 0;
      std::memcpy(pBuffer, &nValue, dwLength < sizeof(nValue) ? dwLength : sizeof(nValue));
      return true;
    }
    case kTypeText: {
      // A zero-length buffer has no room for the terminator, so nothing is written. Example: Data
      // "abcdef" with dwLength 4 copies "abc" and puts the terminator at index 3.
      if (dwLength == 0) return true;
      const size_t nText = pData != nullptr ? std::strlen(pData) : 0;
      const size_t nCopy = nText < dwLength - 1 ? nText : dwLength - 1;
      if (nCopy > 0) std::memcpy(pBuffer, pData, nCopy);
      static_cast<char*>(pBuffer)[nCopy] = '\0';
      return true;
    }
    case kTypeBytes: {
      // A NULL Data leaves the buffer untouched and still counts as success.
      if (pData == nullptr) return true;
      // The length is taken from the column, not from strlen, so zero bytes inside the value are
      // kept.
      const size_t nBytes = static_cast<size_t>(tbl.fieldLength("Data"));
      if (nBytes > dwLength) {
        DBLOG(DBLOG_ERROR, "Data of %zu bytes does not fit the buffer of %lu bytes.", nBytes,
              static_cast<unsigned long>(dwLength));
        return false;
      }
      std::memcpy(pBuffer, pData, nBytes);
      return true;
    }
    // An unknown type copies nothing but still returns true, so the caller reports success.
    default:
      DBLOG(DBLOG_ERROR, "in default case: dataType is not proper.");
      return true;
  }
}

// Inserts the item; false when the prepared insert of bytes fails. The
// text form reads no further than dwLength bytes.
bool InsertItem(CppMySqlDB* pHandle, const char* pszGuid, DWORD dwId, DWORD dwType,
                const void* pData, DWORD dwLength, mirelund_sql::SqlText& sql,
                const char*& pszSql) {
  const char kInsert[] = "insert into RpClientData (ClientGUID, DataId, DataType, Data ) values ";
  switch (dwType) {
    case kTypeInteger: {
      int32_t nValue;
      // No length is passed here. The caller's check guarantees that at least 4 bytes are readable
      // for type 1.
      std::memcpy(&nValue, pData, sizeof(nValue));
      pszSql = sql.Format("%s(%Q, %d, %d, %d);", kInsert, pszGuid, dwId, dwType, nValue);
      pHandle->runStatement(pszSql);
      return true;
    }
    case kTypeText: {
      const char* pszText = static_cast<const char*>(pData);
      // strnlen stops at the first zero byte or at dwLength, whichever comes first, so text
      // without a terminator is still bounded.
      const std::string strText(pszText, strnlen(pszText, dwLength));
      pszSql = sql.Format("%s(%Q, %d, %d, %Q);", kInsert, pszGuid, dwId, dwType, strText.c_str());
      pHandle->runStatement(pszSql);
      return true;
    }
    case kTypeBytes: {
      // Bytes go through bound parameters instead of formatted SQL. The unnamed values list
      // depends on RpClientData's columns being in the order GUID, id, type, data.
      pszSql = "insert into RpClientData values(?,?,?,?)";
      CppMySqlStatement statement(*pHandle);
      PrepateStatement(&statement, pszSql);
      // Only the data parameter carries a length, dwLength; the other three are passed with 0.
      if (BindAndExecute(&statement, {{254, pszGuid, 0},
                                      {3, &dwId, 0},
                                      {3, &dwType, 0},
                                      {252, pData, static_cast<unsigned long>(dwLength)}}))
        return true;
      DBLOG(DBLOG_INFO, "BindAndExecute Failed.");
      return false;
    }
    default:
      DBLOG(DBLOG_ERROR, "in default case: dataType is not proper.");
      return true;
  }
}

}  // namespace

bool WINAPI DBRPGetClientData(const char* pszGuid, DWORD dwDataId, DWORD dwDataType, void* pBuffer,
                              DWORD dwBufferLength, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError,
                           pszGuid != nullptr && dwDataId != 0 && pBuffer != nullptr,
                           clientdb::kOpening.Missing("Invalid inputs.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DWORD dwTableError = 0;
    // A table test result of 0 or below is reported as ERR_MIRELUND_NO_RECORD.
    if (IsTableExists(handle.get(), &dwTableError, "RpClientData") <= 0)
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                               "TABLE_NAME_RP_CLIENT_DATA not exist. so returning FALSE.");
    try {
      mirelund_sql::SqlText sql;
      CppMySqlTable tbl =
          handle.get()->runQuery(sql.Format(kSelectItem, dwDataId, dwDataType, pszGuid));
      if (tbl.numRows() == 0)
        return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, "%s",
                                 "No record found. so returning FALSE.");
      tbl.setRow(0);
      // Only the bytes case can refuse here. Data larger than the buffer becomes
      // ERR_MIRELUND_INVALID_PARAM, and nothing is written.
      if (!CopyItem(tbl, dwDataType, pBuffer, dwBufferLength)) {
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        return false;
      }
    } catch (const mysqlpp::Exception& e) {
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Exception:(Err -> %s)",
                               e.what());
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    DBLOG_AS(site, DBLOG_ERROR, "Exit.");
    return true;
  });
}

bool WINAPI DBRPSetClientData(const char* pszGuid, DWORD dwDataId, DWORD dwDataType,
                              const void* pData, DWORD dwDataLength, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // An integer is read whole or not at all.
    const bool bShortInteger = dwDataType == kTypeInteger && dwDataLength < sizeof(int32_t);
    if (!exportentry::Open(
            site, pdwError,
            pszGuid != nullptr && dwDataId != 0 && pData != nullptr && !bShortInteger,
            clientdb::kOpening.Missing("Invalid inputs.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    mirelund_sql::SqlText sql;
    const char* pszSql = "";
    try {
      // The old value goes only together with the new one's arrival.
      dbscope::CMySqlTransaction transaction(handle.get());
      // pszSql always holds the latest statement, so that the catch below logs the one that threw.
      pszSql = sql.Format(kSelectItem, dwDataId, dwDataType, pszGuid);
      if (handle.get()->runQuery(pszSql).numRows() > 0) {
        DBLOG_AS(site, DBLOG_ERROR, "Record already exist so deleting...");
        pszSql = sql.Format(kDeleteItem, dwDataId, dwDataType, pszGuid);
        handle.get()->runStatement(pszSql);
      }
      if (!InsertItem(handle.get(), pszGuid, dwDataId, dwDataType, pData, dwDataLength, sql,
                      pszSql)) {
        *pdwError = ERR_MIRELUND_INVALID_PARAM;
        // Returning here skips Commit, so the delete just run is not committed either.
        return false;
      }
      transaction.Commit();
    } catch (const mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s", e.what());
      return exportentry::Fail(site, pdwError, ERR_MIRELUND_QUERY, "Query: %s", pszSql);
    }
    *pdwError = ERR_MIRELUND_SUCCESS;
    DBLOG_AS(site, DBLOG_ERROR, "Exit.");
    return true;
  });
}
