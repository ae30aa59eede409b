/*
 * Builds the settings export files from data descriptions. FillExportFile opens the new file
 * through CExportFile and attaches the live database as xyz. It then writes the marker row, makes
 * the tables with MakeTable and runs the export's own steps. Next it copies each ExportTable with
 * a statement built from its Rows kind and the ExportSelection values, then commits, detaches and
 * keeps the file. Every exit before Keep ends in HandleExportFailedCases, either through Abandon
 * or through CExportFile's destructor; m_bSettled keeps that clean-up to one run.
 */
#include "acpolset/exportdb.h"

#include <cstring>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/exportentry.h"

using mirelund_sql::SqlValues;
using polsett::SectionCall;

namespace acpolset {

namespace {

// The SettType of the on-demand rows; Rows::OnDemand fills its placeholder with this value.
constexpr DWORD kOnDemandSettType = 1;

// Where a creator's failure line is not the one its id gives.
struct FailureLine {
  DWORD dwTableId;
  const char* pszLine;
};
// These lines are checked before the line derived from the schema, so the ids listed here log
// exactly these texts, spelling included.
constexpr FailureLine kFailureLines[] = {
    {POLSETT_TABLE_ID_SCAN_SETTINGS, "CreatePolicySettingTable(Scan Settings) Failed"},
    {POLSETT_TABLE_ID_SCAN_EXCLUSION, "CreatePolicySettingTable(Scan Exclusion) Failed"},
    {POLSETT_TABLE_ID_FIREWALL_SETTINGS, "CreatePolicySettingTable(Firewall Settings) Failed"},
    {POLSETT_TABLE_ID_FIREWALL_EXCEPTION, "CreatePolicySettingTable(Firewall Exception) Failed"},
    {POLSETT_TABLE_ID_FIREWALL_ICMP, "CreatePolicySettingTable(Firewall ICMP) Failed"},
    {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION,
     "CreatePolicySettingTable(Default Firewall Excpetion) Failed"},
    {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP, "CreatePolicySettingTable(Default Firewall ICMP) Failed"},
    {GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY,
     "CreatePolicySettingTable(Global DLP global dictionary) Failed"},
};

// The standard copy statement of a kind of rows, for one table.
std::string StandardCopy(const char* pszTable, Rows eRows) {
  // For table T with Rows::OnePolicy this gives "insert into T select * from xyz.T where PolicyId
  // = %d;". The placeholder is filled later by call.Format with the values of CopyValues.
  std::string strSql = std::string("insert into ") + pszTable + " select * from xyz." + pszTable;
  switch (eRows) {
    case Rows::PolicyList:
      return strSql + " where PolicyId IN %s;";
    case Rows::OnePolicy:
      return strSql + " where PolicyId = %d;";
    case Rows::OnDemand:
      return strSql + " where SettType = %d;";
    default:
      return strSql + ";";
  }
}

// A 0 for each placeholder of the statement.
SqlValues ZeroValues(const std::string& strSql) {
  SqlValues values;
  // Each '%' is examined: "%%" is an escaped percent and is skipped by jumping two characters, and
  // any other '%' gets a 0. For example "a=%d and b=%d" gives {0,0}.
  for (size_t i = strSql.find('%'); i != std::string::npos; i = strSql.find('%', i + 2)) {
    if (strSql[i + 1] != '%') values.emplace_back(0);
  }
  return values;
}

// The values must match the placeholder that StandardCopy writes for the same kind. PolicyList
// passes the text "(3,5,7)" into %s as it stands, and Whole, None and UpdateManagers pass nothing.
SqlValues CopyValues(Rows eRows, const std::string& strSql, const ExportSelection& selection) {
  switch (eRows) {
    case Rows::PolicyList:
      return {selection.strPolicyList};
    case Rows::OnePolicy:
      return {selection.dwPolicyId};
    case Rows::OnDemand:
      return {kOnDemandSettType};
    case Rows::ExcludingZero:
      return ZeroValues(strSql);
    default:
      return {};
  }
}

void InsertUpdateManagers(SectionCall& call, const ExportSelection& selection) {
  call.Log(DBLOG_DEBUG, "Alternate UM count: %d",
           static_cast<int>(selection.vtUpdateManagers.size()));
  // The guid is a fixed char array that may lack a terminator, so strnlen limits it to the array's
  // size.
  for (const UM_BASIC_INFO& um : selection.vtUpdateManagers) {
    call.Run("insert into alt_update_manager (guid,um_name,url ) values (%Q, %Q, %Q);",
             {std::string(um.szGuid, strnlen(um.szGuid, sizeof(um.szGuid))), um.strUmName,
              um.strUrl});
  }
}

void CopyTable(SectionCall& call, const ExportFileSpec& spec, const ExportTable& table,
               const ExportSelection& selection) {
  // The progress line is logged even for tables of Rows::None, before any check.
  if (table.pszProgress != nullptr) call.Log(spec.dwProgressLevel, "%s", table.pszProgress);
  if (table.eRows == Rows::None) return;
  const char* pszTable = TableName(table.maker);
  // The table is already made in the file, so a live database without it leaves the table empty
  // rather than failing the export.
  if (table.bIfPresent && !g_RizUvuDB.hasTable(pszTable)) {
    call.Log(DBLOG_DEBUG, "%s is not in the live database; left empty.", pszTable);
    return;
  }
  // Update managers come from the selection, not from xyz, so no copy statement runs.
  if (table.eRows == Rows::UpdateManagers) return InsertUpdateManagers(call, selection);
  const std::string strTemplate =
      table.pszCopySql != nullptr ? table.pszCopySql : StandardCopy(pszTable, table.eRows);
  const std::string& strSql =
      call.Format(strTemplate.c_str(), CopyValues(table.eRows, strTemplate, selection));
  if (table.pszStatementLine != nullptr)
    call.Log(spec.dwProgressLevel, table.pszStatementLine, strSql.c_str());
  call.Db().runStatement(strSql.c_str());
}

// Makes the file's tables; false when a creator refuses (its line logged).
bool MakeTables(SectionCall& call, const ExportFileSpec& spec) {
  // When the spec gives a creation list it replaces making the copies' tables; the first refusal
  // stops the whole list.
  if (!spec.creation.empty()) {
    for (const TableMaker& maker : spec.creation)
      if (!MakeTable(call, maker)) return false;
    return true;
  }
  for (const ExportTable& table : spec.copies)
    if (!MakeTable(call, table.maker)) return false;
  return true;
}

DWORD RunStep(const ExportStep& step, SectionCall& call, ExportSelection& selection) {
  // An empty step counts as success.
  return step ? step(call, selection) : ERR_MIRELUND_SUCCESS;
}

}  // namespace

const WCHAR* ExportTypePrefix(DWORD dwExportType) {
  // The list is indexed by type minus 1 and must follow the ExportType order; types 1, 4, 6 and 7
  // share "exp".
  static const WCHAR* const kPrefixes[] = {u"exp",   u"fwex",  u"dicex", u"exp",
                                           u"userex", u"exp",  u"exp",   u"domex",
                                           u"cfex",  u"appex", u"netsh"};
  if (dwExportType < EXPORT_TYPE_POLICIES || dwExportType > EXPORT_TYPE_DLP_NETSHARE_WHITELIST)
    return nullptr;
  return kPrefixes[dwExportType - 1];
}

const char* TableName(const TableMaker& maker) {
  switch (maker.eKind) {
    case TableMaker::Kind::PolicyTable:
      return "policy";
    case TableMaker::Kind::CreateText:
      return maker.pszName;
    case TableMaker::Kind::Schema:
      break;
  }
  // An unknown id gives "" rather than null, so the name can always be formatted.
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(maker.dwTableId);
  return pTable != nullptr ? pTable->pszTableName : "";
}

std::string PolicyInList(const std::vector<WORD>& vtPolicyIds) {
  // Each id is followed by a comma and the last comma is replaced: {3,5,7} becomes "3,5,7," and
  // then "(3,5,7)". Duplicates are kept.
  if (vtPolicyIds.empty()) return "()";
  std::string strList = "(";
  for (WORD wId : vtPolicyIds) strList += std::to_string(wId) + ",";
  strList.back() = ')';
  return strList;
}

bool StartExport(SectionCall& call, DWORD* pdwError, bool bEndLines) {
  return exportentry::Open(call.Site(), pdwError, true,
                           exportentry::kOpening.EndLine(bEndLines ? "End" : nullptr));
}

polsett::ExportPreparation RizuvuPreparation(DWORD dwExportType, bool bEndLines) {
  return {ExportTypePrefix(dwExportType),
          u"rizuvu.db",
          true,
          ERR_MIRELUND_DB_OPEN,
          "StringCchCatW failed for rizuvu.db.",
          "Rizuvu.db UTF8 failed.",
          bEndLines};
}

// The checks run in this order: the policy table, then the fixed lines, then the schema's enum
// name worded by the table's kind; an unknown id gives "Invalid Table Id. Failed.".
std::string CreatorFailureLine(const TableMaker& maker) {
  if (maker.eKind == TableMaker::Kind::PolicyTable)
    return "CreatePolicySettingTable(TABLE_ID_POLICY) Failed";
  for (const FailureLine& line : kFailureLines)
    if (line.dwTableId == maker.dwTableId) return line.pszLine;
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(maker.dwTableId);
  if (pTable == nullptr) return "Invalid Table Id. Failed.";
  return pTable->eKind == TableKind::PerPolicy
             ? std::string("CreatePolicySettingTable(") + pTable->pszEnumName + ") Failed"
             : std::string("CreateGlobalTable(") + pTable->pszEnumName + ") failed.";
}

bool MakeTable(SectionCall& call, const TableMaker& maker) {
  CppSQLite3DB& db = call.Db();
  bool bMade = false;
  switch (maker.eKind) {
    case TableMaker::Kind::CreateText:
      // A failing CREATE statement of the export's own is not reported through bMade; it surfaces
      // as an exception from call.Run.
      call.Run(maker.pszCreateSql, {});
      return true;
    case TableMaker::Kind::PolicyTable:
      bMade = CreateTableIfNotExists(&db, call.ErrorCode(), TABLE_ID_POLICY);
      break;
    case TableMaker::Kind::Schema: {
      const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(maker.dwTableId);
      // A schema id that is unknown counts as a refusal without calling any creator.
      bMade = pTable != nullptr &&
              (pTable->eKind == TableKind::PerPolicy
                   ? CreatePolicySettingTable(&db, maker.dwTableId, call.ErrorCode())
                   : CreateGlobalTable(&db, maker.dwTableId, call.ErrorCode()));
      break;
    }
  }
  if (!bMade) call.Log(DBLOG_ERROR, "%s", CreatorFailureLine(maker).c_str());
  return bMade;
}

bool FillExportFile(SectionCall& call, const polsett::ExportTarget& target, const WCHAR* pwszPath,
                    const ExportFileSpec& spec, ExportSelection& selection) {
  // The object lives for the whole function, so an exception that the catch below does not handle
  // still reaches the destructor's clean-up.
  CExportFile file(call, pwszPath);
  try {
    file.Open(target.strFile);
    // The live path is a value, quoted like any other: an apostrophe in
    // the server's folder must not end the statement.
    call.Run("attach database %Q as xyz;", {target.strLive});
    if (spec.bTransaction) file.Begin();
    if (!spec.bTablesMade) {
      DWORD dwMarkerError = 0;  // a marker table that is missing shows in the insert
      CreateGlobalTable(&call.Db(), GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwMarkerError);
    }
    // The marker row is written before the tables are made; for a schema-cache file the marker
    // table already exists.
    call.Run(spec.pszMarkerInsert, {spec.dwExportType, polsett::ProductVersionText()});
    // bTablesMade skips both the marker table's creation and MakeTables.
    if (!spec.bTablesMade && !MakeTables(call, spec))
      return file.Abandon(ERR_MIRELUND_INVALID_PARAM);
    // A nonzero step code abandons the file with that code instead of 1.
    if (const DWORD dwCode = RunStep(spec.beforeCopies, call, selection)) return file.Abandon(dwCode);
    for (const ExportTable& table : spec.copies) CopyTable(call, spec, table, selection);
    if (const DWORD dwCode = RunStep(spec.afterCopies, call, selection)) return file.Abandon(dwCode);
    // SQLite refuses to detach a database while a transaction is open, so the commit must come
    // first.
    file.Commit();
    call.Run("detach xyz;", {});
    // Keep marks the file settled, so the destructor leaves it in place.
    file.Keep();
  } catch (const CppSQLite3Exception& e) {
    // pszSqlFailure takes the exception's message through its one %s.
    call.Log(DBLOG_ERROR, spec.pszSqlFailure, e.message());
    return file.Abandon(ERR_MIRELUND_INVALID_PARAM);
  }
  return call.Succeed();
}

CExportFile::CExportFile(SectionCall& call, const WCHAR* pwszPath)
    : m_call(call), m_pwszPath(pwszPath) {}

// Clean-up here covers exits that neither Keep nor Abandon settled.
CExportFile::~CExportFile() {
  if (m_bSettled) return;
  try {
    polsett::HandleExportFailedCases(&m_call.Db(), m_pwszPath, m_call.ErrorCode(), m_bTransaction);
  } catch (...) {
    // Nothing may leave a destructor: it may run while an exception unwinds.
  }
}

void CExportFile::Open(const std::string& strPath) {
  m_call.Db().open(strPath.c_str());
  m_call.Db().enableForeignKeys();
}

void CExportFile::Begin() {
  m_call.Run("begin transaction;", {});
  m_bTransaction = true;
}

void CExportFile::Commit() {
  // Without Begin this does nothing, so the fill may call it whether or not the export asked for a
  // transaction.
  if (!m_bTransaction) return;
  m_call.Run("commit transaction;", {});
  m_bTransaction = false;
}

void CExportFile::Keep() {
  m_call.Db().close();
  m_bSettled = true;
}

bool CExportFile::Abandon(DWORD dwCode) {
  // Settled is set first so the destructor cannot clean up a second time; the transaction flag is
  // cleared only after the clean-up has used it to decide on a rollback.
  m_bSettled = true;
  polsett::HandleExportFailedCases(&m_call.Db(), m_pwszPath, m_call.ErrorCode(), m_bTransaction);
  m_bTransaction = false;
  m_call.SetError(dwCode);
  return false;
}

}  // namespace acpolset
