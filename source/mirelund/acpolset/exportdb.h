// The export files of the settings export: policies, groups and policies,
// firewall exceptions, web-console users and DLP scan settings. Each is a
// standalone SQLite file in the server's temp folder, marked by the one row
// of ORVExportDB (ExportType, ORVVersion) and holding tables made by the
// same creators as the live database, so rows copy across verbatim.
//
// An export describes its file as data: the tables in the order they are
// made, and the tables in the order their rows are copied, each with the
// rows it takes. It then runs
//
//   polsett::PrepareExportFile  the arguments, the live file's path, the
//                               new file's name (polsett/exportfile.h)
//   FillExportFile              open (foreign keys on), attach the live
//                               file as xyz, the optional transaction, the
//                               marker table and row, the tables, the
//                               copies, commit, detach, close
//
// A failure once the file exists ends in HandleExportFailedCases: the
// transaction rolled back, the file closed and deleted, code 1. No export
// leaves a half-written file behind.
//
// The readers of these files (the imports) check them with
// polsett::CheckImportFile under VersionRules::Settings, and compare
// versions only through polsett::CompareProductVersions.
#ifndef MIRELUND_ACPOLSET_EXPORTDB_H
#define MIRELUND_ACPOLSET_EXPORTDB_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvaltum/orvaltum.h"
#include "polsett/exports/exports.h"
#include "polsett/frame/frame.h"

namespace acpolset {

// ORVExportDB.ExportType of every export file of the library; the files
// store the numbers.
enum ExportType : DWORD {
  EXPORT_TYPE_POLICIES = 1,
  EXPORT_TYPE_FIREWALL_EXCEPTIONS = 2,
  EXPORT_TYPE_DLP_DICTIONARY = 3,
  EXPORT_TYPE_GROUPS_AND_POLICIES = 4,
  EXPORT_TYPE_WEBCON_USERS = 5,
  EXPORT_TYPE_DLP_ON_DEMAND = 6,
  EXPORT_TYPE_DLP_SCHEDULE = 7,
  EXPORT_TYPE_DLP_DOMAIN_WHITELIST = 8,
  EXPORT_TYPE_DLP_CUSTOM_EXTENSIONS = 9,
  EXPORT_TYPE_DLP_APP_WHITELIST = 10,
  EXPORT_TYPE_DLP_NETSHARE_WHITELIST = 11,
};

// The file-name prefix of a type ("exp", "fwex", "dicex", "userex", ...);
// null for a value outside 1 to 11.
const WCHAR* ExportTypePrefix(DWORD dwExportType);

// How a table of an export file is made.
struct TableMaker {
  enum class Kind : uint8_t {
    Schema,       // a table of "rizuvu.db" by its id (CreatePolicySettingTable or
                  // CreateGlobalTable, as the id's kind says)
    PolicyTable,  // CreateTableIfNotExists with TABLE_ID_POLICY
    CreateText,   // a CREATE statement of the export's own
  };
  Kind eKind;
  DWORD dwTableId;
  const char* pszName;       // CreateText only
  const char* pszCreateSql;  // CreateText only
};

constexpr TableMaker SchemaTable(DWORD dwTableId) {
  return {TableMaker::Kind::Schema, dwTableId, nullptr, nullptr};
}
constexpr TableMaker PolicyTable() { return {TableMaker::Kind::PolicyTable, 0, nullptr, nullptr}; }
constexpr TableMaker CreateText(const char* pszName, const char* pszCreateSql) {
  return {TableMaker::Kind::CreateText, 0, pszName, pszCreateSql};
}

// The table's name.
const char* TableName(const TableMaker& maker);

// Which rows of the live table of the same name (under xyz) a table takes.
enum class Rows : uint8_t {
  None,            // made, and left without rows
  Whole,           // "insert into T select * from xyz.T;"
  PolicyList,      // "... where PolicyId IN %s;", the IN-list of the chosen policies
  OnePolicy,       // "... where PolicyId = %d;", the one policy's id
  OnDemand,        // "... where SettType = %d;" with 1
  ExcludingZero,   // the table's own statement, 0 for each of its placeholders
  UpdateManagers,  // one row per update manager of the export's list
};

// One table of an export file and the rows it takes.
struct ExportTable {
  TableMaker maker;
  Rows eRows;
  const char* pszCopySql = nullptr;     // the statement, when not the standard one of eRows
  bool bIfPresent = false;              // copied only when the live "rizuvu.db" has it
  const char* pszProgress = nullptr;    // logged before the copy
  const char* pszStatementLine = nullptr;  // logged with the statement ("%s") before it runs

  constexpr ExportTable WithStatement(const char* pszSql) const {
    ExportTable t = *this;
    t.pszCopySql = pszSql;
    return t;
  }
  constexpr ExportTable IfPresent() const {
    ExportTable t = *this;
    t.bIfPresent = true;
    return t;
  }
  constexpr ExportTable Progress(const char* pszLine) const {
    ExportTable t = *this;
    t.pszProgress = pszLine;
    return t;
  }
  constexpr ExportTable LogStatement(const char* pszFormat) const {
    ExportTable t = *this;
    t.pszStatementLine = pszFormat;
    return t;
  }
};

constexpr ExportTable Copy(TableMaker maker, Rows eRows) { return {maker, eRows}; }
constexpr ExportTable Copy(DWORD dwTableId, Rows eRows) { return {SchemaTable(dwTableId), eRows}; }

// A run of elements of a table list, without owning them.
template <typename T>
class Span {
 public:
  constexpr Span() = default;
  constexpr Span(const T* p, size_t n) : m_p(p), m_n(n) {}
  template <size_t N>
  constexpr Span(const T (&a)[N]) : m_p(a), m_n(N) {}
  Span(const std::vector<T>& v) : m_p(v.data()), m_n(v.size()) {}
  constexpr const T* begin() const { return m_p; }
  constexpr const T* end() const { return m_p + m_n; }
  constexpr size_t size() const { return m_n; }
  constexpr bool empty() const { return m_n == 0; }

 private:
  const T* m_p = nullptr;
  size_t m_n = 0;
};

// What the copy statements of one export put in.
struct ExportSelection {
  std::string strPolicyList;  // "(3,5,7)"
  DWORD dwPolicyId = 0;
  std::vector<UM_BASIC_INFO> vtUpdateManagers;
};

// The IN-list text of policy ids, in the given order: "(3,5,7)".
std::string PolicyInList(const std::vector<WORD>& vtPolicyIds);

// A step of an export's own inside the fill (the file open, xyz attached):
// 0 to go on, or the code the export fails with after the clean-up.
// Database errors throw as in the fill itself.
using ExportStep = std::function<DWORD(polsett::SectionCall& call, ExportSelection& selection)>;

// How one export fills its file.
struct ExportFileSpec {
  ExportFileSpec(DWORD dwType, Span<TableMaker> made, Span<ExportTable> copied, bool bInTransaction)
      : dwExportType(dwType), creation(made), copies(copied), bTransaction(bInTransaction) {}

  DWORD dwExportType;
  Span<TableMaker> creation;  // made in this order (empty: the copies' own order)
  Span<ExportTable> copies;   // copied in this order
  bool bTransaction;          // "begin transaction;" ... "commit transaction;"
  bool bTablesMade = false;   // the file already holds every table (schema cache)
  DWORD dwProgressLevel = DBLOG_DEBUG;
  const char* pszSqlFailure = "Export failed (Error -> %s)";
  const char* pszMarkerInsert = "insert into ORVExportDB (ExportType,ORVVersion ) values (%d, %Q);";
  ExportStep beforeCopies;    // after the tables are made
  ExportStep afterCopies;     // before the commit
};

// The export's "Entry." and its refusal of a null pdwError ("NULL ==
// pdwError.", and "End" when the export logs one): false, nothing set.
bool StartExport(polsett::SectionCall& call, DWORD* pdwError, bool bEndLines);

// The preparation of a settings export that reads "rizuvu.db": the
// process-wide pair opened first, the type's prefix, code 3 for an unknown
// or too long configuration folder ("StringCchCatW failed for rizuvu.db.").
polsett::ExportPreparation RizuvuPreparation(DWORD dwExportType, bool bEndLines);

// Makes one table in the file; false (code of the creator) when a creator
// refuses; CREATE statements of the export's own throw.
bool MakeTable(polsett::SectionCall& call, const TableMaker& maker);
// The line logged when a creator refuses ("CreatePolicySettingTable(Scan
// Settings) Failed", ...).
std::string CreatorFailureLine(const TableMaker& maker);

// Fills the named file (target, its wide path in pwszPath) as spec says,
// the call's connection being the file's. True: code 0, "Exit.". False: a
// creator refused (its line logged), a step failed (its code), or a
// database error (spec.pszSqlFailure logged); the file is gone and the code
// is 1 unless the step gave another.
bool FillExportFile(polsett::SectionCall& call, const polsett::ExportTarget& target,
                    const WCHAR* pwszPath, const ExportFileSpec& spec, ExportSelection& selection);

// The file an export is writing, on the call's connection. Leaving the
// scope before Keep (a failed step, an exception) runs
// HandleExportFailedCases: the open transaction rolled back, the file
// closed and deleted, code 1.
class CExportFile {
 public:
  CExportFile(polsett::SectionCall& call, const WCHAR* pwszPath);
  CExportFile(const CExportFile&) = delete;
  CExportFile& operator=(const CExportFile&) = delete;
  ~CExportFile();

  void Open(const std::string& strPath);  // foreign keys on
  void Begin();                           // "begin transaction;"
  void Commit();                          // "commit transaction;" when begun
  void Keep();                            // closes the file and keeps it
  // The clean-up now, then dwCode; false.
  bool Abandon(DWORD dwCode);

 private:
  polsett::SectionCall& m_call;
  const WCHAR* m_pwszPath;
  bool m_bTransaction = false;
  bool m_bSettled = false;
};

}  // namespace acpolset

#endif
