// GetAdminSetting and CopyGetDataFromDb: the queries of each module and
// the copy of their rows into the record the reader allocated.
#include <iterator>
#include <string>
#include <vector>

#include "acadmnst/admin_store.h"
#include "acadmnst/columns.h"
#include "acadmnst/modules.h"
#include "acadmnst/tables.h"
#include "acadmnst/webusers.h"
#include "acadmnst/widetext.h"
#include "shared/dblog.h"
#include "shared/fieldrows_sqlite.h"
#include "shared/fieldconv.h"
#include "shared/sqlformat.h"

namespace {

// Each plan is {query, table id, single row, empty allowed}. The configuration list and the
// contacts append every row, the outbreak part copies one row into the record, and all three let
// an empty table pass with the record left as it was.
const READ_PLAN kEvtNotifParts[] = {
    {"select EventID, NotifyType, LastEmailTime, LastSmsTime from EvtNotifCfg;", TABLE_ID_EVT_CFG,
     false, true},
    {"select ContactType, ContactInfo from EvtNotifContact;", TABLE_ID_EVT_CONTACTS, false, true},
    {"select InfectionCount, ClientCount, TimeLimit from EvtNotifOutbreakInfo;",
     TABLE_ID_EVT_VIR_OUTBREAK_INFO, true, true},
};
// Bit i of PartsMask selects kEvtNotifParts[i]; the static_assert keeps the two arrays the same
// length.
const BYTE kEvtNotifPartBits[] = {HESTORIL_EVT_PART_CFG_LIST, HESTORIL_EVT_PART_CONTACTS,
                                  HESTORIL_EVT_PART_OUTBREAK};
static_assert(std::size(kEvtNotifParts) == std::size(kEvtNotifPartBits), "one bit a part");

// Read last whatever PartsMask holds and, unlike the parts, refused when empty: an empty
// EvtNotifMisc fails the read with HESTORIL_ERR_NO_ROW after the selected parts were already
// copied.
const READ_PLAN kEvtNotifMisc = {"select EvtNotifEnabled from EvtNotifMisc;", TABLE_ID_EVT_MISC,
                                 true, false};

// Has no terminator or clause, so ReadEvtNotifDb appends either a where or an order by.
const char kEvtNotifDbSelect[] =
    "select EventID, CategoryID, NotifyType, EmailSendDays, SmsSendDays from EvtNotifDb";

// ContactType 0 rows go to the e-mail list, 1 to the SMS list; other types
// are no contact of either.
void CopyContacts(EVTNOTIF_SETTINGS& settings, CppSQLite3Table& tbl) {
  // Rows are appended, so entries already in the two vectors stay, and a second read into the same
  // record adds them again.
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const int nType = tbl.getIntField(0);
    const char* pszContact = tbl.getStringField(1);
    if (nType == 0) {
      HESTORIL_MAIL_ID entry{};
      CopyTextToField("ContactInfo", pszContact, entry.szMailId, sizeof(entry.szMailId), true);
      settings.vtEmailContacts.push_back(entry);
    } else if (nType == 1) {
      HESTORIL_SMS_CONTACT entry{};
      CopyTextToField("ContactInfo", pszContact, entry.szContact, sizeof(entry.szContact), true);
      settings.vtSmsContacts.push_back(entry);
    }
  }
}

void CopyReportContacts(REPORT_SETTINGS_INFO& report, CppSQLite3Table& tbl) {
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    HESTORIL_MAIL_ID entry{};
    CopyTextToField("RptMailId", tbl.getStringField(0), entry.szMailId, sizeof(entry.szMailId),
                    true);
    report.vtRptMailIds.push_back(entry);
  }
}

// Copies only row 0 even when the query returned more, and returns what ReadSQLiteRow reports.
bool CopyFirstRow(const FieldTable& columns, CppSQLite3Table& tbl, void* pRecord) {
  tbl.setRow(0);
  return ReadSQLiteRow(columns, tbl, pRecord);
}

// With the EvtNotifDb filter flag the record is one EVTNOTIF_DB_INFO filled from the row of
// pFilter->EventID; EventID 7 gives "... from EvtNotifDb where EventID = 7;". Without the flag the
// record is a std::vector<EVTNOTIF_DB_INFO> that gets every row in CategoryID order. Neither plan
// allows an empty result.
bool ReadEvtNotifDb(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                    DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  READ_PLAN plan{nullptr, TABLE_ID_EVT_MASTER_DB, false, false};
  if (HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_DB)) {
    plan.pszQuery = sql.Format("%s where EventID = %d;", kEvtNotifDbSelect, pFilter->EventID);
    plan.bSingleRow = true;
  } else {
    plan.pszQuery = sql.Format("%s order by CategoryID asc;", kEvtNotifDbSelect);
  }
  return RunReadPlan(pDB, ppRecord, plan, pdwError);
}

bool ReadEvtNotifSettings(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                          DWORD* pdwError) {
  // With the EvtNotifCfg flag the record is a single EVTNOTIF_CFG_INFO rather than an
  // EVTNOTIF_SETTINGS, and a missing event id fails with HESTORIL_ERR_NO_ROW.
  if (HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_CFG)) {
    mirelund_sql::SqlText sql;
    const READ_PLAN plan{sql.Format("select EventID, NotifyType, LastEmailTime, LastSmsTime from "
                                    "EvtNotifCfg where EventID = %d;",
                                    pFilter->EventID),
                         TABLE_ID_EVT_CFG, true, false};
    return RunReadPlan(pDB, ppRecord, plan, pdwError);
  }
  // PartsMask 0x05, for example, reads the configuration list and the outbreak counts, skips the
  // contacts, and then reads EvtNotifMisc.
  const BYTE bParts = static_cast<EVTNOTIF_SETTINGS*>(*ppRecord)->PartsMask;
  for (size_t i = 0; i < std::size(kEvtNotifParts); ++i) {
    if ((bParts & kEvtNotifPartBits[i]) == 0) continue;
    if (!RunReadPlan(pDB, ppRecord, kEvtNotifParts[i], pdwError)) {
      DBLOG(DBLOG_ERROR, "CopyGetDataFromDb() failed.");
      return false;
    }
  }
  return RunReadPlan(pDB, ppRecord, kEvtNotifMisc, pdwError);
}

// Both plans allow empty tables. The && stops before the contacts when the settings row fails to
// copy, and a missing ReportSett row leaves those fields as allocated.
bool ReadReportSettings(CppSQLite3DB* pDB, void** ppRecord, DWORD* pdwError) {
  const READ_PLAN settings = {
      "select AutoDeleteOldRpt, AutoMailRpt, DeleteAfterDays, MailPastDays, MailFrequency, "
      "MailOnDay, MailAtTime, ReportModules, CheckValues, LastSentTime from ReportSett;",
      TABLE_ID_REPORTS, true, true};
  const READ_PLAN contacts = {"select RptMailId from ReportContact;", TABLE_ID_REPORTS_CONTACTS,
                              false, true};
  return RunReadPlan(pDB, ppRecord, settings, pdwError) &&
         RunReadPlan(pDB, ppRecord, contacts, pdwError);
}

bool ReadAssetAccounting(CppSQLite3DB* pDB, void** ppRecord, const HESTORIL_FILTER* pFilter,
                         DWORD* pdwError) {
  // A null filter, or a username that does not convert, fails with *pdwError still at the
  // HESTORIL_ERR_FAILED that GetAdminSetting preset.
  if (pFilter == nullptr) {
    DBLOG(DBLOG_ERROR, "pcFilter is NULL.");
    return false;
  }
  std::string strName;
  if (!WideFieldUtf8(pFilter->Username, WIDE_CHARS(pFilter->Username), strName)) return false;
  mirelund_sql::SqlText sql;
  // The UTF-8 name matches case-insensitively; when no row matches, the read fails with
  // HESTORIL_ERR_NO_ROW.
  const READ_PLAN plan{sql.Format("select Username, EarlierVisitTime, LatestVisitTime, SessionID "
                                  "from AssetAccounting where Username=%Q COLLATE NOCASE;",
                                  strName.c_str()),
                       TABLE_ID_ASSET_ACCOUNTING, true, false};
  return RunReadPlan(pDB, ppRecord, plan, pdwError);
}

bool ReadOneTableModule(CppSQLite3DB* pDB, void** ppRecord, const SETTINGS_MODULE& module,
                        DWORD* pdwError) {
  // A module with nSettType 3 gets 3 in place of "%d" in its select.
  mirelund_sql::SqlText sql;
  // Only a module kept in a shared table has its SettType in the select.
  const char* pszQuery = module.nSettType != kNoSettType
                             ? sql.Format(module.pszSelect, module.nSettType)
                             : sql.Format(module.pszSelect);
  const READ_PLAN plan{pszQuery, module.dwTableId, true, module.bEmptyAllowed};
  // Only client-install reads log their query at info level.
  if (module.dwTableId == TABLE_ID_CLIENT_INST) DBLOG(DBLOG_INFO, "sqlBuff : (%s)", plan.pszQuery);
  return RunReadPlan(pDB, ppRecord, plan, pdwError);
}

// Modules 0, 1, 6, 16 and 19 have their own readers. Every other id goes through
// FindSettingsModule, and an id with no entry, such as 17, fails with
// HESTORIL_ERR_MODULE_NOT_WRITTEN.
bool ReadModule(CppSQLite3DB* pDB, void** ppRecord, DWORD dwModuleId,
                const HESTORIL_FILTER* pFilter, DWORD* pdwError) {
  switch (dwModuleId) {
    case HESTORIL_MODULE_ID_EVT_NOTIF_DB:
      return ReadEvtNotifDb(pDB, ppRecord, pFilter, pdwError);
    case HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS:
      return ReadEvtNotifSettings(pDB, ppRecord, pFilter, pdwError);
    case HESTORIL_MODULE_ID_WEBCON_USERS:
      // The users reader receives the record itself, not the pointer to it.
      return GetWebConUsers(pDB, *ppRecord, pFilter, pdwError);
    case HESTORIL_MODULE_ID_REPORT_SETTINGS:
      return ReadReportSettings(pDB, ppRecord, pdwError);
    case HESTORIL_MODULE_ID_ASSET_ACCOUNTING_INFO:
      return ReadAssetAccounting(pDB, ppRecord, pFilter, pdwError);
    default: {
      const SETTINGS_MODULE* pModule = FindSettingsModule(dwModuleId);
      if (pModule == nullptr) {
        *pdwError = HESTORIL_ERR_MODULE_NOT_WRITTEN;
        return false;
      }
      return ReadOneTableModule(pDB, ppRecord, *pModule, pdwError);
    }
  }
}

}  // namespace

// An empty result is success with the record untouched when bEmptyAllowed is set, and
// HESTORIL_ERR_NO_ROW otherwise. A refused copy gives HESTORIL_ERR_FAILED. SQLite exceptions are
// not caught here; GetAdminSetting's try block receives them.
bool RunReadPlan(CppSQLite3DB* pDB, void** ppRecord, const READ_PLAN& plan, DWORD* pdwError) {
  DBLOG(DBLOG_DEBUG, "SQL Query => (%s)", plan.pszQuery);
  CppSQLite3Table tbl = pDB->loadTable(plan.pszQuery);
  if (tbl.numRows() == 0) {
    DBLOG(DBLOG_DEBUG, "Data is not present.");
    if (!plan.bEmptyAllowed) {
      DBLOG(DBLOG_ERROR, "No rows fetched/No data found");
      *pdwError = HESTORIL_ERR_NO_ROW;
      return false;
    }
    DBLOG(DBLOG_INFO, "Allowing to skip the 'IS DATA PRESENT' check.");
    return true;
  }
  if (!CopyGetDataFromDb(ppRecord, plan.dwTableId, plan.bSingleRow, tbl)) {
    DBLOG(DBLOG_ERROR, "CopyGetDataFromDb(Table) failed.");
    *pdwError = HESTORIL_ERR_FAILED;
    return false;
  }
  return true;
}

// The preset of HESTORIL_ERR_FAILED means that a helper returning false without a code still
// reports failure. Success is set only after all of the module's reads have worked.
bool GetAdminSetting(void** ppRecord, DWORD* pdwError, CppSQLite3DB* pDB, DWORD dwModuleId,
                     const HESTORIL_FILTER* pFilter) {
  DBLOG(DBLOG_DEBUG, "Called...");
  *pdwError = HESTORIL_ERR_FAILED;
  if (ppRecord == nullptr || *ppRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid input to function.");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  try {
    if (!ReadModule(pDB, ppRecord, dwModuleId, pFilter, pdwError)) return false;
  } catch (CppSQLite3Exception& e) {
    // FailWithSQLiteError turns the exception into *pdwError and the false result.
    return FailWithSQLiteError(e, pdwError);
  }
  *pdwError = HESTORIL_ERR_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Success.");
  return true;
}

// The table id decides what pRecord points at. For the event database it is a
// std::vector<EVTNOTIF_DB_INFO> when many rows are copied; for EvtNotifCfg it is an
// EVTNOTIF_SETTINGS whose vtEvtNotifCfg gets the rows; in single-row mode it is the row record
// itself. Contact tables always report success.
bool CopyGetDataFromDb(void** ppRecord, DWORD dwTableId, bool bSingleRow, CppSQLite3Table& tbl) {
  DBLOG(DBLOG_DEBUG, "Called...");
  if (ppRecord == nullptr || *ppRecord == nullptr) return false;
  void* pRecord = *ppRecord;
  bool bCopied = true;
  switch (dwTableId) {
    case TABLE_ID_EVT_MASTER_DB:
      bCopied = bSingleRow ? CopyFirstRow(*ColumnsOfTable(dwTableId), tbl, pRecord)
                           : AppendSQLiteRows(*ColumnsOfTable(dwTableId), tbl,
                                        *static_cast<std::vector<EVTNOTIF_DB_INFO>*>(pRecord));
      break;
    case TABLE_ID_EVT_CFG:
      bCopied = bSingleRow ? CopyFirstRow(*ColumnsOfTable(dwTableId), tbl, pRecord)
                           : AppendSQLiteRows(*ColumnsOfTable(dwTableId), tbl,
                                        static_cast<EVTNOTIF_SETTINGS*>(pRecord)->vtEvtNotifCfg);
      break;
    case TABLE_ID_EVT_CONTACTS:
      CopyContacts(*static_cast<EVTNOTIF_SETTINGS*>(pRecord), tbl);
      break;
    case TABLE_ID_WEBCON_USERS:
      bCopied = CopyWebConUsers(pRecord, bSingleRow, tbl);
      break;
    case TABLE_ID_REPORTS_CONTACTS:
      CopyReportContacts(*static_cast<REPORT_SETTINGS_INFO*>(pRecord), tbl);
      break;
    default: {
      const FieldTable* pColumns = ColumnsOfTable(dwTableId);
      // A table id with no column table fails without copying anything.
      if (pColumns == nullptr) return false;
      bCopied = CopyFirstRow(*pColumns, tbl, pRecord);
    }
  }
  if (bCopied) DBLOG(DBLOG_DEBUG, "Success.");
  return bCopied;
}
