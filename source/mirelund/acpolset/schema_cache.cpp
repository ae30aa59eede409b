#include "acpolset/schema_cache.h"

#include <cstdio>

#include "acpolset/exportdb.h"
#include "acpolset/tableset.h"
#include "grppol/grppol.h"
#include "internal/internal.h"
#include "shared/textconv.h"

using polsett::SectionCall;

namespace acpolset {

namespace {

// The objects of a database as its schema lists them, one line each.
std::string SchemaListing(CppSQLite3DB& db) {
  CppSQLite3Table objects =
      db.loadTable("select type, name, tbl_name, sql from sqlite_master order by type, name;");
  std::string strListing;
  for (int nRow = 0; nRow < objects.numRows(); ++nRow) {
    objects.setRow(nRow);
    for (int nField = 0; nField < 4; ++nField) {
      const char* pszValue = objects.fieldText(nField);
      strListing += pszValue != nullptr ? pszValue : "\x01";  // NULL apart from ""
      strListing += '\x1f';
    }
    strListing += '\n';
  }
  return strListing;
}

// ORVExportDB and the policy table set, made on the call's connection.
bool MakePolicySchema(SectionCall& call) {
  DWORD dwMarkerError = 0;  // the marker insert of the export shows a failure
  CreateGlobalTable(&call.Db(), GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwMarkerError);
  for (const TableMaker& maker : PolicyTableCreation())
    if (!MakeTable(call, maker)) return false;
  return true;
}

// What the creators make today, made in memory; empty when they cannot be
// run, which no cache then matches.
std::string ListCurrentSchema() {
  try {
    CppSQLite3DB db;
    db.open(":memory:");
    DWORD dwError = 0;
    SectionCall call(DBLOG_HERE, &db, &dwError);
    return MakePolicySchema(call) ? SchemaListing(db) : std::string();
  } catch (const CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "Policy tables cannot be listed (Error -> %s)", e.message());
    return std::string();
  }
}

// The creators do not change while the library is loaded.
const std::string& CurrentSchema() {
  static const std::string strListing = ListCurrentSchema();
  return strListing;
}

bool CopyCache(SectionCall& call, const std::u16string& wstrCache, const WCHAR* pwszPath) {
  if (_waccess(wstrCache.c_str(), 0) != 0) {
    call.Log(DBLOG_DEBUG, "File not present.");
    return false;
  }
  call.Log(DBLOG_DEBUG, "File present.");
  if (CopyFileW(wstrCache.c_str(), pwszPath, FALSE)) return true;
  call.Log(DBLOG_WARN, "CopyFileW Failed. so continue with new file");
  return false;
}

// Whether the copied cache holds exactly today's tables. A cache that is
// no database, or from a release with other tables, does not.
bool CopyIsCurrent(SectionCall& call, const std::string& strFile) {
  try {
    CppSQLite3DB copy;
    copy.openReadOnly(strFile.c_str());
    const std::string strListing = SchemaListing(copy);
    if (!CurrentSchema().empty() && strListing == CurrentSchema()) return true;
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_WARN, "Policy Ref File is not readable (Error -> %s)", e.message());
  }
  call.Log(DBLOG_WARN, "Policy Ref File does not hold the tables of this release; making them anew.");
  return false;
}

// Empties the file the cache was copied into, keeping its claimed name.
void EmptyFile(const WCHAR* pwszPath) {
  if (FILE* pFile = _wfopen(pwszPath, u"wb")) std::fclose(pFile);
}

bool BuildSchema(SectionCall& call, const WCHAR* pwszPath, const std::string& strFile) {
  CExportFile file(call, pwszPath);
  try {
    file.Open(strFile);
    file.Begin();
    if (!MakePolicySchema(call)) return file.Abandon(ERR_MIRELUND_INVALID_PARAM);
    file.Commit();
    file.Keep();
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Export failed (Error -> %s)", e.message());
    return file.Abandon(ERR_MIRELUND_INVALID_PARAM);
  }
  return true;
}

// Renews the cache from the schema-only export file. Readers never see a
// half-written cache: it is written aside and renamed over the old one.
void RenewCache(SectionCall& call, const polsett::ExportTarget& target, const WCHAR* pwszPath,
                const std::u16string& wstrCache) {
  WCHAR wszAside[MAX_PATH] = {};
  if (!GetTempFileName(target.wstrConfigFolder.c_str(), u"polschma", wszAside, MAX_PATH)) {
    call.Log(DBLOG_WARN, "Policy Ref File not renewed: no temporary name (Error: %lu)",
             static_cast<unsigned long>(GetLastError()));
    return;
  }
  if (CopyFileW(pwszPath, wszAside, FALSE) &&
      MoveFileExW(wszAside, wstrCache.c_str(), MOVEFILE_REPLACE_EXISTING))
    return;
  call.Log(DBLOG_WARN, "Policy Ref File not renewed (Error: %lu)",
           static_cast<unsigned long>(GetLastError()));
  DeleteFileW(wszAside);
}

}  // namespace

bool PolicySchemaCachePath(SectionCall& call, const polsett::ExportTarget& target,
                           std::u16string& wstrCache) {
  WCHAR wszCache[MAX_PATH] = {};
  if (FAILED(StringCchCopyW(wszCache, MAX_PATH, target.wstrConfigFolder.c_str()))) {
    call.Log(DBLOG_ERROR, "StringCchCopyW failed for policy ref file.");
    call.SetError(ERR_MIRELUND_DB_OPEN);
    return false;
  }
  if (FAILED(StringCchCatW(wszCache, MAX_PATH, u"polschma.dat"))) {
    call.Log(DBLOG_ERROR, "StringCchCatW failed for policy ref file.");
    call.SetError(ERR_MIRELUND_DB_OPEN);
    return false;
  }
  wstrCache = wszCache;
  call.LogWide(DBLOG_INFO, "Policy Ref File:: %S", wstrCache);
  return true;
}

bool PreparePolicySchema(SectionCall& call, const WCHAR* pwszPath,
                         const polsett::ExportTarget& target, const std::u16string& wstrCache) {
  const bool bCopied = CopyCache(call, wstrCache, pwszPath);
  if (bCopied && CopyIsCurrent(call, target.strFile)) return true;
  if (bCopied) EmptyFile(pwszPath);
  if (!BuildSchema(call, pwszPath, target.strFile)) return false;
  RenewCache(call, target, pwszPath, wstrCache);
  return true;
}

}  // namespace acpolset
