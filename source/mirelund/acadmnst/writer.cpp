// SetAdminSetting and CopySetDataToDb: the tables each module writes and
// the binding of its record. A write replaces the module's rows inside one
// transaction, so a failure part-way leaves them as they were.
#include <iterator>
#include <string>
#include <vector>

#include "acadmnst/admin_store.h"
#include "acadmnst/columns.h"
#include "acadmnst/modules.h"
#include "acadmnst/tables.h"
#include "acadmnst/webusers.h"
#include "acadmnst/widetext.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/fieldrows_sqlite.h"
#include "shared/dbscope.h"
#include "shared/sqlformat.h"

namespace {

// One table's part of a write: create the table, clear the rows it
// replaces, then run the statement over the record.
struct TABLE_WRITE {
  DWORD dwTableId;
  // When false, the existing rows stay and the statement updates them in place.
  bool bClear;
  const char* pszCondition;  // of the rows cleared; nullptr for all
  // Its @p parameters are bound from the record by CopySetDataToDb.
  const char* pszStatement;
  bool bLogException;        // the part writes of modules 1 and 16 sort without a line
};

// The event-notification tables written as parts, each cleared entirely before its insert;
// kEvtNotifPartBits holds each part's bit at the same index.
const TABLE_WRITE kEvtNotifParts[] = {
    {TABLE_ID_EVT_CFG, true, nullptr, "insert into EvtNotifCfg values (@p1, @p2, @p3, @p4);",
     false},
    {TABLE_ID_EVT_CONTACTS, true, nullptr, "insert into EvtNotifContact values (@p1, @p2);",
     false},
    {TABLE_ID_EVT_VIR_OUTBREAK_INFO, true, nullptr,
     "insert into EvtNotifOutbreakInfo values (@p1, @p2, @p3);", false},
};
// The PartsMask bit that selects the part at the same index of kEvtNotifParts.
const BYTE kEvtNotifPartBits[] = {HESTORIL_EVT_PART_CFG_LIST, HESTORIL_EVT_PART_CONTACTS,
                                  HESTORIL_EVT_PART_OUTBREAK};
// Keeps the two tables the same length, so the loop in WriteEvtNotifSettings can index both.
static_assert(std::size(kEvtNotifParts) == std::size(kEvtNotifPartBits), "one bit a part");

// SQLite exceptions thrown while preparing or binding become an error code through
// SortSQLiteError. A false return from CopySetDataToDb is logged but sets no code here, leaving
// HESTORIL_ERR_FAILED from SetAdminSetting.
bool PrepareAndCopy(CppSQLite3DB* pDB, const TABLE_WRITE& write, void** ppRecord,
                    const HESTORIL_FILTER* pFilter, DWORD* pdwError) {
  try {
    CppSQLite3Statement stmt = pDB->prepareStatement(write.pszStatement);
    if (!CopySetDataToDb(stmt, ppRecord, write.dwTableId, pFilter)) {
      DBLOGW(DBLOG_ERROR, u"CopySetDataToDb failed.");
      return false;
    }
    stmt.finalize();
  } catch (CppSQLite3Exception& e) {
    if (write.bLogException) DBLOGW(DBLOG_ERROR, u"Exception found: %S", e.message());
    SortSQLiteError(e, pdwError);
    return false;
  }
  return true;
}

// Runs CreateAdminSettTable for the table and then, with bClear, deletes the rows matching
// pszCondition, or every row when it is null. The create error is only logged and is not passed to
// the caller's pdwError.
bool CreateAndClear(CppSQLite3DB* pDB, DWORD dwTableId, bool bClear, const char* pszCondition) {
  DWORD dwCreateError = 0;
  if (!CreateAdminSettTable(pDB, dwTableId, &dwCreateError)) {
    DBLOGW(DBLOG_ERROR, u"CreateAdminSettTable failed: %lu",
           static_cast<unsigned long>(dwCreateError));
    return false;
  }
  if (bClear &&
      !ClearAdminSettTable(pDB, pszCondition, FindAdminSettTable(dwTableId)->pszTableName)) {
    DBLOGW(DBLOG_ERROR, u"DeleteAllRecordsFromTable failed.");
    return false;
  }
  return true;
}

// The record is written only when the create and the clear both succeeded; && stops at the first
// failure.
bool RunTableWrite(CppSQLite3DB* pDB, const TABLE_WRITE& write, void** ppRecord,
                   const HESTORIL_FILTER* pFilter, DWORD* pdwError) {
  return CreateAndClear(pDB, write.dwTableId, write.bClear, write.pszCondition) &&
         PrepareAndCopy(pDB, write, ppRecord, pFilter, pdwError);
}

// Without the filter flag the record is a list that replaces every EvtNotifDb row. With the flag
// it is one row that updates the row with the filter's EventID; EventID 7 gives "where EventID =
// 7". The same flag decides, in CopySetDataToDb, whether the record is read as a vector or as one
// struct.
bool WriteEvtNotifDb(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                     DWORD* pdwError) {
  if (!HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_DB)) {
    const TABLE_WRITE write = {TABLE_ID_EVT_MASTER_DB, true, nullptr,
                               "insert into EvtNotifDb values (@p1, @p2, @p3, @p4, @p5);", true};
    return RunTableWrite(pDB, write, ppRecord, pFilter, pdwError);
  }
  // sql owns the formatted text, so it must outlive RunTableWrite; both live in this scope.
  mirelund_sql::SqlText sql;
  const TABLE_WRITE write = {
      TABLE_ID_EVT_MASTER_DB, false, nullptr,
      sql.Format("update EvtNotifDb set EventID = @p1, CategoryID = @p2, NotifyType = @p3, "
                 "EmailSendDays = @p4, SmsSendDays = @p5 where EventID = %d;",
                 pFilter->EventID),
      true};
  return RunTableWrite(pDB, write, ppRecord, pFilter, pdwError);
}

// With the config flag, one EvtNotifCfg row is updated by EventID and nothing else is written.
// Otherwise each part whose PartsMask bit is set is replaced, and then EvtNotifMisc is replaced in
// every case. A mask with only the contacts bit clears and refills EvtNotifContact and
// EvtNotifMisc but leaves EvtNotifCfg as it was.
bool WriteEvtNotifSettings(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                           DWORD* pdwError) {
  if (HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_CFG)) {
    mirelund_sql::SqlText sql;
    const TABLE_WRITE write = {
        TABLE_ID_EVT_CFG, false, nullptr,
        sql.Format("update EvtNotifCfg set EventID = @p1, NotifyType = @p2, LastEmailTime = @p3, "
                   "LastSmsTime = @p4 where EventID = %d;",
                   pFilter->EventID),
        true};
    return RunTableWrite(pDB, write, ppRecord, pFilter, pdwError);
  }
  // Read only on this path, where *ppRecord must be an EVTNOTIF_SETTINGS.
  const BYTE bParts = static_cast<const EVTNOTIF_SETTINGS*>(*ppRecord)->PartsMask;
  for (size_t i = 0; i < std::size(kEvtNotifParts); ++i) {
    if ((bParts & kEvtNotifPartBits[i]) == 0) continue;
    if (!RunTableWrite(pDB, kEvtNotifParts[i], ppRecord, pFilter, pdwError)) return false;
  }
  const TABLE_WRITE misc = {TABLE_ID_EVT_MISC, true, nullptr,
                            "insert into EvtNotifMisc values (@p1);", true};
  return RunTableWrite(pDB, misc, ppRecord, pFilter, pdwError);
}

// Replaces the ReportSett row and then all report contacts from the same record. No filter is
// passed, so CopySetDataToDb takes its default branch and its report-contact branch.
bool WriteReportSettings(CppSQLite3DB* pDB, void** ppRecord, DWORD* pdwError) {
  const TABLE_WRITE settings = {
      TABLE_ID_REPORTS, true, nullptr,
      "insert into ReportSett values (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10);", false};
  const TABLE_WRITE contacts = {TABLE_ID_REPORTS_CONTACTS, true, nullptr,
                                "insert into ReportContact values (@p1);", true};
  return RunTableWrite(pDB, settings, ppRecord, nullptr, pdwError) &&
         RunTableWrite(pDB, contacts, ppRecord, nullptr, pdwError);
}

// One user's row is replaced: the condition takes the name as an SQL
// literal of any length.
bool WriteAssetAccounting(CppSQLite3DB* pDB, void** ppRecord, DWORD* pdwError) {
  DBLOGW(DBLOG_DEBUG, u"case HESTORIL_MODULE_ID_ASSET_ACCOUNTING_INFO");
  const ASSET_ACCOUNTING_INFO* pRecord = static_cast<const ASSET_ACCOUNTING_INFO*>(*ppRecord);
  std::string strName;
  // A name that does not convert stops the write before any row is cleared.
  if (!WideFieldUtf8(pRecord->Username, WIDE_CHARS(pRecord->Username), strName)) return false;
  mirelund_sql::SqlText condition;
  // Only this user's rows are cleared; condition keeps the formatted text alive for the rest of
  // the function.
  const TABLE_WRITE write = {TABLE_ID_ASSET_ACCOUNTING, true,
                             condition.Format("where Username = %Q", strName.c_str()),
                             "insert into AssetAccounting values (@p1, @p2, @p3, @p4);", true};
  DBLOG(DBLOG_DEBUG, " szQueryCondition:: %s", write.pszCondition);
  return RunTableWrite(pDB, write, ppRecord, nullptr, pdwError);
}

// Only makes sure the table exists, without clearing it. SetWebConUsers runs its own deletes and
// inserts, and the WebConUsers case of CopySetDataToDb does nothing.
bool WriteWebConUsers(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                      DWORD dwSubType, DWORD* pdwError) {
  if (!CreateAndClear(pDB, TABLE_ID_WEBCON_USERS, false, nullptr)) return false;
  return SetWebConUsers(pDB, pFilter, *ppRecord, dwSubType, pdwError);
}

// A module that shares its table with others by SettType clears only the rows of its own SettType,
// and its insert text is formatted with that type. nSettType 3 gives " where SettType = 3" and
// pszInsert filled in with 3. A module without a SettType clears the whole table, and its insert
// still goes through Format.
bool WriteOneTableModule(CppSQLite3DB* pDB, void** ppRecord, const SETTINGS_MODULE& module,
                         DWORD* pdwError) {
  mirelund_sql::SqlText condition;
  mirelund_sql::SqlText statement;
  const bool bPartitioned = module.nSettType != kNoSettType;
  const TABLE_WRITE write = {
      module.dwTableId, true,
      bPartitioned ? condition.Format(" where SettType = %d", module.nSettType) : nullptr,
      bPartitioned ? statement.Format(module.pszInsert, module.nSettType)
                   : statement.Format(module.pszInsert),
      true};
  if (module.dwTableId == TABLE_ID_CLIENT_INST) DBLOG(DBLOG_INFO, "sqlBuff: (%s)", write.pszStatement);
  return RunTableWrite(pDB, write, ppRecord, nullptr, pdwError);
}

// Modules with their own rules are dispatched by id. Any other id is looked up in the
// settings-module table, and the result is dereferenced without a check, so each id reaching the
// default case needs an entry.
bool WriteModule(CppSQLite3DB* pDB, void** ppRecord, DWORD dwModuleId,
                 const HESTORIL_FILTER* pFilter, DWORD dwSubType, DWORD* pdwError) {
  switch (dwModuleId) {
    case HESTORIL_MODULE_ID_EVT_NOTIF_DB:
      return WriteEvtNotifDb(pDB, ppRecord, pFilter, pdwError);
    case HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS:
      return WriteEvtNotifSettings(pDB, ppRecord, pFilter, pdwError);
    case HESTORIL_MODULE_ID_WEBCON_USERS:
      return WriteWebConUsers(pDB, ppRecord, pFilter, dwSubType, pdwError);
    case HESTORIL_MODULE_ID_REPORT_SETTINGS:
      return WriteReportSettings(pDB, ppRecord, pdwError);
    case HESTORIL_MODULE_ID_ASSET_ACCOUNTING_INFO:
      return WriteAssetAccounting(pDB, ppRecord, pdwError);
    default:
      return WriteOneTableModule(pDB, ppRecord, *FindSettingsModule(dwModuleId), pdwError);
  }
}

// Binds and runs the statement once a list element.
template <typename T>
bool InsertEach(const FieldTable& columns, CppSQLite3Statement& stmt, const std::vector<T>& vt) {
  // Stops at the first element that fails to bind, with the earlier rows already inserted in the
  // caller's uncommitted transaction.
  for (const T& item : vt) {
    if (!BindSQLiteFields(columns, stmt, &item, BlobBinding::AsBlob)) return false;
    stmt.runStatement();
  }
  return true;
}

// Email and SMS contacts share one table, told apart by @p1: 0 for email, 1 for SMS. Each entry's
// text is cut at its first NUL.
void InsertContacts(CppSQLite3Statement& stmt, const EVTNOTIF_SETTINGS& settings) {
  for (const HESTORIL_MAIL_ID& entry : settings.vtEmailContacts) {
    stmt.bind(stmt.bindParameterIndex("@p1"), 0);
    stmt.bind(stmt.bindParameterIndex("@p2"),
              FieldText(entry.szMailId, sizeof(entry.szMailId)).c_str());
    stmt.runStatement();
  }
  for (const HESTORIL_SMS_CONTACT& entry : settings.vtSmsContacts) {
    stmt.bind(stmt.bindParameterIndex("@p1"), 1);
    stmt.bind(stmt.bindParameterIndex("@p2"),
              FieldText(entry.szContact, sizeof(entry.szContact)).c_str());
    stmt.runStatement();
  }
}

// One row per report mail address, in list order.
void InsertReportContacts(CppSQLite3Statement& stmt, const REPORT_SETTINGS_INFO& report) {
  for (const HESTORIL_MAIL_ID& entry : report.vtRptMailIds) {
    stmt.bind(stmt.bindParameterIndex("@p1"),
              FieldText(entry.szMailId, sizeof(entry.szMailId)).c_str());
    stmt.runStatement();
  }
}

// Blob columns are bound as blobs here, unlike the web-console user writes, which bind them as
// text.
bool InsertOne(const FieldTable& columns, CppSQLite3Statement& stmt, const void* pRecord) {
  if (!BindSQLiteFields(columns, stmt, pRecord, BlobBinding::AsBlob)) return false;
  stmt.runStatement();
  return true;
}

}  // namespace

bool SetAdminSetting(void** ppRecord, DWORD* pdwError, CppSQLite3DB* pDB, DWORD dwModuleId,
                     const HESTORIL_FILTER* pFilter, DWORD dwSubType) {
  DBLOG(DBLOG_INFO, "Called...");
  *pdwError = HESTORIL_ERR_FAILED;
  if (ppRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid input to function.");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  // The unused id and any id above HESTORIL_MODULE_ID_LAST are refused before a transaction opens.
  if (dwModuleId == HESTORIL_MODULE_ID_UNUSED || dwModuleId > HESTORIL_MODULE_ID_LAST) {
    DBLOG(DBLOG_ERROR, "Module (%lu) is not written.", static_cast<unsigned long>(dwModuleId));
    *pdwError = HESTORIL_ERR_MODULE_NOT_WRITTEN;
    return false;
  }
  // Every table write of the module happens between here and Commit; an early return skips Commit.
  dbscope::CSqliteTransaction transaction(pDB);
  if (!WriteModule(pDB, ppRecord, dwModuleId, pFilter, dwSubType, pdwError)) return false;
  transaction.Commit();
  DBLOG(DBLOG_INFO, "Exit.");
  *pdwError = HESTORIL_ERR_SUCCESS;
  return true;
}

// Binds the record behind *ppRecord to stmt according to the table, running it once or once per
// element. A null ppRecord or null record returns false. The two filter flags decide the record's
// shape: when set it is one struct, when clear a list (a vector of EVTNOTIF_DB_INFO, or the
// settings' vtEvtNotifCfg).
bool CopySetDataToDb(CppSQLite3Statement& stmt, void** ppRecord, DWORD dwTableId,
                     const HESTORIL_FILTER* pFilter) {
  DBLOG(DBLOG_INFO, "Called...");
  if (ppRecord == nullptr || *ppRecord == nullptr) return false;
  const void* pRecord = *ppRecord;
  const FieldTable* pColumns = ColumnsOfTable(dwTableId);
  bool bCopied = true;
  switch (dwTableId) {
    case TABLE_ID_EVT_MASTER_DB:
      bCopied = HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_DB)
                    ? InsertOne(*pColumns, stmt, pRecord)
                    : InsertEach(*pColumns, stmt,
                                 *static_cast<const std::vector<EVTNOTIF_DB_INFO>*>(pRecord));
      break;
    case TABLE_ID_EVT_CFG:
      bCopied = HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_CFG)
                    ? InsertOne(*pColumns, stmt, pRecord)
                    : InsertEach(*pColumns, stmt,
                                 static_cast<const EVTNOTIF_SETTINGS*>(pRecord)->vtEvtNotifCfg);
      break;
    case TABLE_ID_EVT_CONTACTS:
      InsertContacts(stmt, *static_cast<const EVTNOTIF_SETTINGS*>(pRecord));
      break;
    case TABLE_ID_REPORTS_CONTACTS:
      InsertReportContacts(stmt, *static_cast<const REPORT_SETTINGS_INFO*>(pRecord));
      break;
    case TABLE_ID_WEBCON_USERS:
      break;  // written by its own statements
    default:
      // Any other table binds the record as one row; a table with no column list fails.
      bCopied = pColumns != nullptr && InsertOne(*pColumns, stmt, pRecord);
  }
  DBLOG(DBLOG_INFO, "End...");
  return bCopied;
}
