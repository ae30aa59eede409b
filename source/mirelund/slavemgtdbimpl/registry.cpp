// The registry of servers in orv_slave_mgt: the slave list for the console,
// one slave, renaming and approving, marking for deletion, and the master's
// own row.
#include <cstring>
#include <memory>
#include <vector>

#include "internal/internal.h"
#include "slavemgtdbimpl/skeleton.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using slavemgt::Site;

namespace {

// Used in the registry check and in the master entry's update; the other statements here spell the
// table name out.
const char kRegistryTable[] = "orv_slave_mgt";
const char kInvalidInput[] = "Invalid input to the function.";
// Also the failure text when the master's own row is missing, not only when a slave is missing.
const char kNoSlave[] = "No record found for clients added by WEB.";

// The readers (list, info, master GUID) fail with the count's own code
// when the table cannot be counted; edit and delete always with 11.
enum class EmptyRegistry { kReaders, kWriters };

// IsTableExists returns a row count. A negative count from a reader leaves *pdwError as
// IsTableExists set it, and only a count of zero becomes ERR_MIRELUND_NO_RECORD. Writers get
// ERR_MIRELUND_NO_RECORD for both cases.
bool RegistryHasRows(const Site& site, CppMySqlDB* pHandle, DWORD* pdwError, EmptyRegistry kind) {
  const int nRows = IsTableExists(pHandle, pdwError, kRegistryTable);
  if (nRows > 0) return true;
  if (kind == EmptyRegistry::kReaders) {
    DBLOG_AS(site, DBLOG_ERROR, "TABLE_NAME_SLAVE_SERVER_MGT is empty or not exist.");
    if (nRows == 0) *pdwError = ERR_MIRELUND_NO_RECORD;
  } else {
    DBLOG_AS(site, DBLOG_ERROR, "SERVER_MGT OR STATUS_CNT table is empty or not exist.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
  }
  return false;
}

// The current row into a zeroed record.
void ReadServer(CppMySqlTable& tbl, SLAVE_SERVER_INFO& info) {
  // Zeroing first leaves the reserved byte at 0 and every text terminated, even where CopyField
  // writes nothing.
  std::memset(&info, 0, sizeof(info));
  info.slave_id = slavemgt::Unsigned64(tbl, "slave_id");
  slavemgt::CopyField(tbl, "slave_name", info.slave_name, sizeof(info.slave_name));
  slavemgt::CopyField(tbl, "slave_ip", info.slave_ip, sizeof(info.slave_ip));
  slavemgt::CopyField(tbl, "slave_mach_name", info.slave_mach_name, sizeof(info.slave_mach_name));
  slavemgt::CopyField(tbl, "prod_guid", info.prod_guid, sizeof(info.prod_guid));
  slavemgt::CopyField(tbl, "webcon_url", info.webcon_url, sizeof(info.webcon_url));
  slavemgt::CopyField(tbl, "metadata", info.metadata, sizeof(info.metadata));
  // Only the low byte of the stored status fits the record, and flags keeps the low 32 bits.
  info.status = static_cast<BYTE>(slavemgt::Signed64(tbl, "status"));
  info.flags = static_cast<DWORD>(slavemgt::Signed64(tbl, "flags"));
  info.regreq_date = slavemgt::Signed64(tbl, "regreq_date");
  info.last_seen = slavemgt::Signed64(tbl, "last_seen");
}

// The statement of the master entry: an insert for a new product GUID, an
// update of the three texts otherwise. Every text goes in quoted (%Q).
const char* MasterEntryStatement(CppMySqlDB* pHandle, const MASTER_ENTRY_INFO& entry,
                                 mirelund_sql::SqlText& sql) {
  // The caller owns sql, so the statement text returned below is tied to an object that outlives
  // this call. The count query is formatted in that same object before the statement replaces it.
  const int nRows = pHandle->runScalar(
      sql.Format("select count(*) from orv_slave_mgt where prod_guid=%Q  ;", entry.prod_guid));
  DBLOG(DBLOG_INFO, "Afte exec: Res(%lu)", static_cast<unsigned long>(nRows));
  // A count of zero inserts a new row marked srvtype 1. Any other count updates the three texts of
  // every row carrying that GUID, so repeated calls with one GUID never add a second row.
  if (nRows == 0)
    return sql.Format(
        "insert into orv_slave_mgt (srvtype, slave_name, slave_ip, slave_mach_name, prod_guid ) "
        "values (%d, %Q, %Q, %Q, %Q);",
        SLAVE_SRVTYPE_MASTER, entry.slave_name, entry.slave_ip, entry.slave_mach_name,
        entry.prod_guid);
  return sql.Format("update %s set %s=%Q, %s=%Q, %s=%Q where %s=%Q;", kRegistryTable, "slave_name",
                    entry.slave_name, "slave_ip", entry.slave_ip, "slave_mach_name",
                    entry.slave_mach_name, "prod_guid", entry.prod_guid);
}

// All four texts are checked before a connection is taken, so a bad record writes nothing.
bool MasterEntryTerminated(const MASTER_ENTRY_INFO& entry) {
  return slavemgt::IsTerminated(entry.prod_guid, sizeof(entry.prod_guid)) &&
         slavemgt::IsTerminated(entry.slave_name, sizeof(entry.slave_name)) &&
         slavemgt::IsTerminated(entry.slave_ip, sizeof(entry.slave_ip)) &&
         slavemgt::IsTerminated(entry.slave_mach_name, sizeof(entry.slave_mach_name));
}

}  // namespace

// The list is allocated here and belongs to the caller, who releases it with
// DBFreeSlaveServerList. A nonzero bAll lists every slave row; zero keeps rows with status up to
// 2. Either way rows come highest status first.
ORV_EXPORT bool WINAPI DBGetSlaveServerList(std::vector<SLAVE_SERVER_INFO>** ppList, BYTE bAll,
                                            DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {ppList}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    *ppList = nullptr;
    return exportentry::WithPooledConnection(
        site, pdwError, exportentry::kPoolError, [&](CppMySqlDB* pHandle) {
          if (!RegistryHasRows(site, pHandle, pdwError, EmptyRegistry::kReaders))
            return false;
          mirelund_sql::SqlText sql;
          const char* pszSql =
              bAll
                  ? sql.Format("select * from orv_slave_mgt where srvtype=%d order by status desc;",
                               SLAVE_SRVTYPE_SLAVE)
                  : sql.Format(
                        "select * from orv_slave_mgt where status<=%d and srvtype=%d order "
                        "by status desc;",
                        SLAVE_STATUS_APPROVED, SLAVE_SRVTYPE_SLAVE);
          CppMySqlTable tbl = pHandle->runQuery(pszSql);
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, kNoSlave);
          // The vector is sized to the result, and each element is filled in place. The unique_ptr
          // frees it if the loop throws, until release hands it to the caller.
          auto pList = std::make_unique<std::vector<SLAVE_SERVER_INFO>>(tbl.numRows());
          for (int i = 0; i < tbl.numRows(); ++i) {
            tbl.setRow(i);
            SLAVE_SERVER_INFO& info = (*pList)[i];
            ReadServer(tbl, info);
            DBLOG_AS(site, DBLOG_DEBUG, "SlavID(%llu)  Name(%s)  IP(%s)  Mach(%s).",
                  static_cast<unsigned long long>(info.slave_id), info.slave_name, info.slave_ip,
                  info.slave_mach_name);
          }
          *ppList = pList.release();
          return true;
        });
  });
}

// Deleting a null list does nothing, so this always returns true. No error word is taken.
ORV_EXPORT bool WINAPI DBFreeSlaveServerList(std::vector<SLAVE_SERVER_INFO>* pList) {
  return RunExport({__func__}, nullptr, [&] {
    delete pList;
    return true;
  });
}

// Only rows of srvtype 2 match, so asking for the master's own id ends in ERR_MIRELUND_NO_RECORD.
// pInfo is written only when a row is found.
ORV_EXPORT bool WINAPI DBGetSlaveServerInfo(uint64_t slave_id, SLAVE_SERVER_INFO* pInfo,
                                            DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pInfo}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    return exportentry::WithPooledConnection(
        site, pdwError, exportentry::kPoolError, [&](CppMySqlDB* pHandle) {
          if (!RegistryHasRows(site, pHandle, pdwError, EmptyRegistry::kReaders))
            return false;
          mirelund_sql::SqlText sql;
          CppMySqlTable tbl = pHandle->runQuery(
              sql.Format("select * from orv_slave_mgt where slave_id=%llu and srvtype=%d;",
                         slave_id, SLAVE_SRVTYPE_SLAVE));
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, kNoSlave);
          tbl.setRow(0);
          ReadServer(tbl, *pInfo);
          return true;
        });
  });
}

// The name is checked before connecting. The statement sends it quoted (%Q), so it needs only to
// end within its field.
ORV_EXPORT bool WINAPI DBEditSlaveServer(const SLAVE_EDIT_INFO* pEdit, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pEdit}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    if (!slavemgt::IsTerminated(pEdit->slave_name, sizeof(pEdit->slave_name))) {
      DBLOG_AS(site, DBLOG_ERROR, "Slave name not terminated within its field.");
      return false;
    }
    const unsigned long long ullId = pEdit->slave_id;
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          if (!RegistryHasRows(site, pHandle, pdwError, EmptyRegistry::kWriters))
            return false;
          mirelund_sql::SqlText sql;
          // The status read here decides whether renaming also approves. For example, a slave with
          // status 1 gets both its new name and status 2, while one already at 2 only gets the
          // name.
          CppMySqlTable tbl = pHandle->runQuery(
              sql.Format("select status from orv_slave_mgt where slave_id=%llu and srvtype=%d;",
                         ullId, SLAVE_SRVTYPE_SLAVE));
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, kNoSlave);
          tbl.setRow(0);
          const bool bApproved = slavemgt::Signed64(tbl, "status") == SLAVE_STATUS_APPROVED;
          pHandle->runStatement(
              bApproved
                  ? sql.Format("update orv_slave_mgt set slave_name=%Q where slave_id=%llu;",
                               pEdit->slave_name, ullId)
                  : sql.Format(
                        "update orv_slave_mgt set slave_name=%Q, status=%d where slave_id=%llu;",
                        pEdit->slave_name, SLAVE_STATUS_APPROVED, ullId));
          return true;
        });
  });
}

// The marking itself is done by the stored procedure, with the id formatted as a number. Its
// return value is only logged, so once the registry has rows this returns true whether or not the
// id exists.
ORV_EXPORT bool WINAPI DBDeleteSlaveServer(uint64_t slave_id, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, slavemgt::kOpening.Missing(kInvalidInput)))
      return false;
    const unsigned long long ullId = slave_id;
    // Unlike the edit, a failed connection here reports exportentry::kPoolError rather than
    // ERR_MIRELUND_DB_OPEN.
    return exportentry::WithPooledConnection(
        site, pdwError, exportentry::kPoolError, [&](CppMySqlDB* pHandle) {
          if (!RegistryHasRows(site, pHandle, pdwError, EmptyRegistry::kWriters))
            return false;
          mirelund_sql::SqlText sql;
          const int nRet =
              pHandle->runStatement(sql.Format("call pr_mark_slave_deletion(%llu);", ullId));
          DBLOG_AS(site, DBLOG_DEBUG, "After updating slave (%llu) (Ret = %d).", ullId, nRet);
          return true;
        });
  });
}

// There is no registry emptiness check, since this call is what creates the master's row in an
// empty table.
ORV_EXPORT bool WINAPI DBCreateMasterEntryForSlaveTables(const MASTER_ENTRY_INFO* pEntry,
                                                         DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pEntry},
                           slavemgt::kOpening.Missing("Invalid parameters provided.")))
      return false;
    if (!MasterEntryTerminated(*pEntry)) {
      DBLOG_AS(site, DBLOG_ERROR, "Master entry text not terminated within its field.");
      return false;
    }
    // Whether the insert or update changed anything is not checked. Success means only that the
    // statement was sent without a failure reported through the guard.
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          mirelund_sql::SqlText sql;
          pHandle->runStatement(MasterEntryStatement(pHandle, *pEntry, sql));
          return true;
        });
  });
}

// cchGuid counts the whole buffer, terminator included. Below 1 nothing could be written, so the
// call fails before connecting.
ORV_EXPORT bool WINAPI DBGetMasterGUID(char* pszGuid, int cchGuid, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pszGuid},
                           slavemgt::kOpening.Missing("NULL parameter passed.")))
      return false;
    if (cchGuid < 1) {
      DBLOG_AS(site, DBLOG_ERROR, "Invalid buffer size (%d).", cchGuid);
      return false;
    }
    return exportentry::WithPooledConnection(
        site, pdwError, exportentry::kPoolError, [&](CppMySqlDB* pHandle) {
          if (!RegistryHasRows(site, pHandle, pdwError, EmptyRegistry::kReaders))
            return false;
          mirelund_sql::SqlText sql;
          // The first row of srvtype 1 is taken. Slave rows are never consulted here.
          CppMySqlTable tbl = pHandle->runQuery(
              sql.Format("select * from orv_slave_mgt where srvtype=%d ", SLAVE_SRVTYPE_MASTER));
          if (tbl.numRows() == 0)
            return exportentry::Fail(site, pdwError, ERR_MIRELUND_NO_RECORD, kNoSlave);
          tbl.setRow(0);
          // The buffer is emptied first so it holds a terminated string even if CopyField writes
          // nothing. Texts longer than cchGuid less one byte are cut to fit.
          pszGuid[0] = '\0';
          slavemgt::CopyField(tbl, "prod_guid", pszGuid, static_cast<size_t>(cchGuid));
          DBLOG_AS(site, DBLOG_DEBUG, "Master GUID(%s).", pszGuid);
          return true;
        });
  });
}
