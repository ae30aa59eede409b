/*
 * Builds and runs the SQL that writes each part of a client record. Each part (agent, AV, OS) has
 * a PART_STATEMENTS built on first use, holding insert and update text for its main table and its
 * twin, and For picks one text from the insert, guard and twin flags. WritePart binds the guid and
 * the part's columns through CPartBinds and runs the chosen text as a prepared statement. The
 * agent writer adds the deleted-row guard and the deletion clean-up, the AV and OS writers share
 * WriteSimplePart, and WriteClientRecord chains all three in a fixed order.
 */
#include "clientdb/records/writers.h"

#include <string>

#include "clientdb/records/binds.h"
#include "clientdb/records/deletion.h"
#include "clientdb/records/util.h"
#include "internal/internal.h"
#include "shared/dblog.h"

namespace {

// "insert into <table> (guid, <columns> ) values (?,...,?);"
std::string InsertText(const char* pszTable, const FieldTable& columns) {
  std::string strSql = std::string("insert into ") + pszTable + " (" +
                       ColumnNames("guid", columns) + " ) values (?";
  // One placeholder for the guid plus one per column, so nCount columns give nCount + 1 markers.
  for (size_t i = 0; i < columns.nCount; ++i) strSql += ",?";
  return strSql + ");";
}

// "update <table> set <column>=?, ... <where>". The client's guid is the
// last parameter: bound, it can never change what the statement does.
std::string UpdateText(const char* pszTable, const FieldTable& columns,
                       const char* pszWhere) {
  std::string strSql = std::string("update ") + pszTable + " set ";
  for (size_t i = 0; i < columns.nCount; ++i) {
    if (i > 0) strSql += ", ";
    // Columns follow the FieldTable order, which must match the order the values are bound in.
    strSql += std::string(columns.pColumns[i].pszColumn) + "=?";
  }
  return strSql + pszWhere;
}

const char kWhereGuid[] = " where guid=?  ;";
// Marking a client deleted leaves a row that is marked already alone.
const char kWhereNotDeleted[] = " where client_status& 8 != 8 AND guid=?  ;";

// The statements of one part, for its table and its twin.
struct PART_STATEMENTS {
  std::string strInsert[2];
  std::string strUpdate[2];
  std::string strUpdateNotDeleted[2];

  // All six texts are built at once: index 0 holds the main table's, index 1 the twin's.
  PART_STATEMENTS(const FieldTable& columns, const char* pszTable,
                  const char* pszTwin) {
    const char* pszTables[2] = {pszTable, pszTwin};
    for (int i = 0; i < 2; ++i) {
      strInsert[i] = InsertText(pszTables[i], columns);
      strUpdate[i] = UpdateText(pszTables[i], columns, kWhereGuid);
      strUpdateNotDeleted[i] = UpdateText(pszTables[i], columns, kWhereNotDeleted);
    }
  }
  const std::string& For(bool bInsert, bool bGuardDeleted, bool bTwin) const {
    const int nTable = bTwin ? 1 : 0;
    // An insert ignores bGuardDeleted; the guard only narrows an update.
    if (bInsert) return strInsert[nTable];
    return bGuardDeleted ? strUpdateNotDeleted[nTable] : strUpdate[nTable];
  }
};

const PART_STATEMENTS& AgentStatements() {
  // A function-local static, built once on first call (thread-safe since C++11) and reused by
  // every later write.
  static const PART_STATEMENTS statements(kClientAgentColumns, "client_master", "RpClients");
  return statements;
}
const PART_STATEMENTS& AvStatements() {
  static const PART_STATEMENTS statements(kClientAvColumns, "clientav", "RpClientav");
  return statements;
}
const PART_STATEMENTS& OsStatements() {
  static const PART_STATEMENTS statements(kClientOsColumns, "clientos", "RpClientos");
  return statements;
}

// One part as one prepared statement: the guid leads the parameters of an
// insert and closes those of an update. The statement is closed on return.
// Failures are logged under the writer's site, a failed execution at
// nFailureLevel.
bool WritePart(const mirelund_log::Site& site, int nFailureLevel,
               const FieldTable& columns, const std::string& strSql, bool bInsert,
               const char* pszGuid, const void* pPart, CppMySqlDB* pHandle) {
  clientdb::CPartBinds binds(columns);
  // For an insert the guid is bound first, matching the guid column at the head of the insert's
  // column list.
  if (bInsert) binds.AddText(pszGuid);
  const char* pszFailed = nullptr;
  if (!binds.AddColumns(columns, pPart, &pszFailed)) {
    DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed for %s.", pszFailed);
    return false;
  }
  // For an update the guid is bound last, matching the trailing guid=? of the where clause.
  if (!bInsert) binds.AddText(pszGuid);
  CppMySqlStatement statement(*pHandle);
  PrepateStatement(&statement, strSql.c_str());  // a failure shows in the execution
  if (BindAndExecute(&statement, binds.Params())) return true;
  DBLOG_AS(site, nFailureLevel, "BindAndExecute Failed.");
  return false;
}

// The part is untyped memory here, so only null can be checked; the failure is logged under this
// function's own site, not the writer's.
bool ValidWriterInputs(const char* pszGuid, const void* pPart, const CppMySqlDB* pHandle) {
  if (pszGuid != nullptr && pPart != nullptr && pHandle != nullptr) return true;
  DBLOG(DBLOG_ERROR, "Invalid parameter.");
  return false;
}

// The AV and OS writers, logged under the writer's site: one statement and
// nothing more.
bool WriteSimplePart(const mirelund_log::Site& site, int nFailureLevel,
                     const PART_STATEMENTS& statements, const FieldTable& columns,
                     const char* pszGuid, const void* pPart, CppMySqlDB* pHandle, BYTE bInsert,
                     BYTE bRoamingProxy) {
  DBLOG_AS(site, DBLOG_INFO, "Entry.");
  if (!ValidWriterInputs(pszGuid, pPart, pHandle)) return false;
  try {
    // The AV and OS parts never use the deleted guard, and only the value 1 counts as insert or
    // twin, so a flag of 2 means update of the main table.
    const std::string& strSql = statements.For(bInsert == 1, false, bRoamingProxy == 1);
    if (!WritePart(site, nFailureLevel, columns, strSql, bInsert == 1, pszGuid, pPart, pHandle))
      return false;
  } catch (const mysqlpp::Exception& e) {
    DBLOG_AS(site, DBLOG_ERROR, "(Error => %s).", e.what());
    return false;
  }
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace

bool FormatClientData(const char* pszGuid, const CLIENTAGENTINFO* pAgent, CppMySqlDB* pHandle,
                      BYTE bInsert, BYTE bOverwrite, BYTE bRoamingProxy) {
  DBLOG(DBLOG_INFO, "calling..");
  if (!ValidWriterInputs(pszGuid, pAgent, pHandle)) return false;
  const bool bTwin = bRoamingProxy == 1;
  // Only a non-overwrite write whose status equals kClientStatusDeleted exactly gets the guard;
  // for example, overwrite 0 with status 8 picks the guarded update, while 8 combined with other
  // bits picks the plain one.
  const bool bGuardDeleted = bOverwrite != 1 && pAgent->client_status == kClientStatusDeleted;
  try {
    const std::string& strSql = AgentStatements().For(bInsert == 1, bGuardDeleted, bTwin);
    if (!WritePart(DBLOG_HERE, DBLOG_ERROR, kClientAgentColumns, strSql, bInsert == 1, pszGuid,
                   pAgent, pHandle))
      return false;
    // The clean-up follows any write of the main table whose status has the deleted bit, inserts
    // included; its error code is collected and dropped, so the write still succeeds.
    if (!bTwin && (pAgent->client_status & kClientStatusDeleted) != 0) {
      DBLOG(DBLOG_DEBUG, "Client is deleted so calling DoActionOnClientDeletion...");
      DWORD dwError = 0;
      clientdb::CleanUpDeletedClient(DBLOG_HERE, pszGuid, pHandle, &dwError);
    }
  } catch (const mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Exception:: %s", e.what());
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool FormatClientAvData(const char* pszGuid, const CLIENTAVINFO* pAv, CppMySqlDB* pHandle,
                        BYTE bInsert, BYTE bRoamingProxy) {
  // A failed AV execution is logged at info level, while the OS writer passes the error level.
  return WriteSimplePart(DBLOG_HERE, DBLOG_INFO, AvStatements(), kClientAvColumns, pszGuid, pAv,
                         pHandle, bInsert, bRoamingProxy);
}

bool FormatClientOsData(const char* pszGuid, const CLIENTOSINFO* pOs, CppMySqlDB* pHandle,
                        BYTE bInsert, BYTE bRoamingProxy) {
  return WriteSimplePart(DBLOG_HERE, DBLOG_ERROR, OsStatements(), kClientOsColumns, pszGuid,
                         pOs, pHandle, bInsert, bRoamingProxy);
}

namespace clientdb {

bool WriteClientRecord(const mirelund_log::Site& site, const char* pszGuid,
                       const CLIENTTABLEREC& record, CppMySqlDB* pHandle, BYTE bInsert,
                       BYTE bOverwrite, BYTE bRoamingProxy) {
  // Parts are written agent, AV, OS; a failure stops the chain, and parts already written stay
  // unless the caller's transaction is left uncommitted.
  if (!FormatClientData(pszGuid, &record.AgentInfo, pHandle, bInsert, bOverwrite, bRoamingProxy)) {
    DBLOG_AS(site, DBLOG_ERROR, "FormatClientData failed.");
    return false;
  }
  if (!FormatClientAvData(pszGuid, &record.AVInfo, pHandle, bInsert, bRoamingProxy)) {
    DBLOG_AS(site, DBLOG_ERROR, "FormatClientAvData failed.");
    return false;
  }
  if (!FormatClientOsData(pszGuid, &record.OSInfo, pHandle, bInsert, bRoamingProxy)) {
    DBLOG_AS(site, DBLOG_ERROR, "FormatClientOsData failed.");
    return false;
  }
  return true;
}

}  // namespace clientdb
