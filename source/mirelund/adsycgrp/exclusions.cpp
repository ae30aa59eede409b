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

namespace unguarded {

bool DBReadAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>** ppvtAdExclRecords,
                                     DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {ppvtAdExclRecords},
          exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
    return false;
  *ppvtAdExclRecords = nullptr;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  DWORD dwTableError = 0;
  if (IsTableExists(handle.get(), &dwTableError, "ADExclusion") <= 0) {
    DBLOG(DBLOG_ERROR, "IsTableExists failed.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return false;
  }
  std::unique_ptr<std::vector<AD_EXCLUSION_RECORD>> records;
  try {
    records.reset(new std::vector<AD_EXCLUSION_RECORD>());
    CppMySqlTable tbl = handle.get()->runQuery("SELECT * FROM ADExclusion;");
    if (tbl.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "No record found.");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    records->reserve(static_cast<size_t>(tbl.numRows()));
    for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
      tbl.setRow(nRow);
      records->push_back(ReadExclusionRow(tbl));
    }
  } catch (std::bad_alloc&) {
    DBLOG(DBLOG_ERROR, "new vector<AD_EXCLUSION_RECORD> failed.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Query failed (Error -> %s)", e.what());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *ppvtAdExclRecords = records.release();
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBReadAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>** ppvtAdExclRecords,
                                     DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBReadAdExclusionRecords(ppvtAdExclRecords, pdwError);
  });
}

namespace unguarded {

bool DBWriteAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords,
                                      DWORD* pdwError) {
  if (!exportentry::Open(
          DBLOG_HERE, pdwError, {pvtAdExclRecords},
          exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.")))
    return false;
  CMySqlHandle handle;
  if (!exportlist::OpenPooled(DBLOG_HERE, handle, pdwError)) return false;
  bool bDeleted = false;
  try {
    // Readers see the old list or the new one, never a part of either.
    CMySqlTransaction txn(handle.get());
    handle.get()->runStatement("DELETE FROM ADExclusion;");
    bDeleted = true;
    if (!InsertExclusions(handle.get(), *pvtAdExclRecords)) {
      *pdwError = adsync::kErrInsert;
      return false;
    }
    txn.Commit();
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "MySQL Exception: %s", e.what());
    *pdwError = bDeleted ? adsync::kErrInsert : adsync::kErrDelete;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace unguarded

bool WINAPI DBWriteAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords,
                                      DWORD* pdwError) {
  return RunExport({__func__}, pdwError, [&] {
    return unguarded::DBWriteAdExclusionRecords(pvtAdExclRecords, pdwError);
  });
}

namespace unguarded {

bool DBFreeAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords) {
  DBLOG(DBLOG_INFO, "Entry.");
  return exportlist::FreeResult(DBLOG_HERE, pvtAdExclRecords, "pvtAdExclRecords == NULL.");
}

}  // namespace unguarded

bool WINAPI DBFreeAdExclusionRecords(std::vector<AD_EXCLUSION_RECORD>* pvtAdExclRecords) {
  return RunExport({__func__}, nullptr,
                   [&] { return unguarded::DBFreeAdExclusionRecords(pvtAdExclRecords); });
}
