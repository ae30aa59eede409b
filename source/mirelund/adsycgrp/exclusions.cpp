// The hosts and address ranges the synchronisation leaves out
// (`ADExclusion`): read as one list, replaced as one list.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "adsycgrp/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

using dbscope::CMySqlHandle;
using dbscope::CMySqlTransaction;

namespace {

// Reads the table's current row into a zero-initialised record, so a null column leaves its field
// zeroed. HostOrIPAddress is copied using the column's length, keeping binary bytes; IPAddress2 is
// copied as text.
AD_EXCLUSION_RECORD ReadExclusionRow(CppMySqlTable& tbl) {
  AD_EXCLUSION_RECORD record = {};
  record.ExclusionType = static_cast<BYTE>(adsync::ColumnWord(tbl, "ExclusionType"));
  const char* pszHost = tbl.fieldText("HostOrIPAddress");
  if (pszHost != nullptr)
    adsync::SetBytesField(record.HostOrIPAddress, sizeof(record.HostOrIPAddress), pszHost,
                          static_cast<size_t>(tbl.fieldLength("HostOrIPAddress")));
  const char* pszAddress2 = tbl.fieldText("IPAddress2");
  if (pszAddress2 != nullptr)
    adsync::SetNarrowField(record.IPAddress2, sizeof(record.IPAddress2), pszAddress2);
  return record;
}

// Inserts the list with one prepared statement; false at the first row
// MySQL refuses.
bool InsertExclusions(CppMySqlDB* pHandle, const std::vector<AD_EXCLUSION_RECORD>& vtRecords) {
  CppMySqlStatement statement(*pHandle);
  PrepateStatement(&statement,
                   "insert into ADExclusion (ExclusionType, HostOrIPAddress, IPAddress2 ) values "
                   "(?, ?, ?);");
  for (const AD_EXCLUSION_RECORD& record : vtRecords) {
    const BYTE bType = record.ExclusionType;
    // The second address may fill its field without a terminator.
    const std::string strAddress2 =
        adsync::NarrowField(record.IPAddress2, sizeof(record.IPAddress2));
    std::vector<BIND_PARAM> params;
    params.push_back({1, &bType, 0});
    // The host field is bound at its full size, so its trailing bytes are stored too;
    // ReadExclusionRow reads them back using the column length.
    params.push_back({252, record.HostOrIPAddress, sizeof(record.HostOrIPAddress)});
    params.push_back({254, strAddress2.c_str(), 0});
    if (!BindAndExecute(&statement, params)) {
      DBLOG(DBLOG_INFO, "BindAndExecute Failed.");
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns a newly allocated copy of every ADExclusion row. The caller owns it and frees it with
// DBFreeAdExclusionRecords. *ppvtAdExclRecords is cleared first and set only on success.
bool WINAPI DBReadAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>** ppvtAdExclRecords,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {ppvtAdExclRecords},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    *ppvtAdExclRecords = nullptr;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    DWORD dwTableError = 0;
    // Any result not above zero is treated as no table. That result and an empty table both give
    // ERR_MIRELUND_NO_RECORD.
    if (IsTableExists(handle.get(), &dwTableError, "ADExclusion") <= 0) {
      DBLOG_AS(site, DBLOG_ERROR, "IsTableExists failed.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    std::unique_ptr<std::vector<AD_EXCLUSION_RECORD>> records;
    try {
      records.reset(new std::vector<AD_EXCLUSION_RECORD>());
      CppMySqlTable tbl = handle.get()->runQuery("SELECT * FROM ADExclusion;");
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // Reserving the row count up front means push_back does not reallocate inside the loop.
      records->reserve(static_cast<size_t>(tbl.numRows()));
      for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
        tbl.setRow(nRow);
        records->push_back(ReadExclusionRow(tbl));
      }
    } catch (std::bad_alloc&) {
      DBLOG_AS(site, DBLOG_ERROR, "new vector<AD_EXCLUSION_RECORD> failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
      *pdwError = ERR_MIRELUND_QUERY;
      return false;
    }
    *ppvtAdExclRecords = records.release();
    return exportentry::Succeed(site, pdwError);
  });
}

// Replaces the whole list: it deletes every row, then inserts the given records. An empty vector
// leaves the table empty after Commit.
bool WINAPI DBWriteAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords,
                                      DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(
            site, pdwError, {pvtAdExclRecords},
            exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
      return false;
    CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    bool bDeleted = false;
    try {
      // Readers see the old list or the new one, never a part of either.
      CMySqlTransaction txn(handle.get());
      handle.get()->runStatement("DELETE FROM ADExclusion;");
      // Marks that the delete went through, so a later exception is reported as an insert failure
      // rather than a delete failure.
      bDeleted = true;
      // A refused insert returns without reaching Commit, so the delete is not committed either.
      if (!InsertExclusions(handle.get(), *pvtAdExclRecords)) {
        *pdwError = adsync::kErrInsert;
        return false;
      }
      txn.Commit();
    } catch (mysqlpp::Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s", e.what());
      *pdwError = bDeleted ? adsync::kErrInsert : adsync::kErrDelete;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBFreeAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    // FreeResult is given the pointer and the message for a null pointer; the vector must come
    // from DBReadAdExclusionRecords.
    return exportlist::FreeResult(site, pvtAdExclRecords, "pvtAdExclRecords == NULL.");
  });
}
