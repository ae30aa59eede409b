// The process-wide objects of the database core, their order at load and
// unload, and the opening of "rizuvu.db" and "hestoril.db" with the policy
// and group tables and their default rows.
#include <pellicor/pellicor.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "internal/lookup_indexes.h"
#include "internal/schema_tables.h"
#include "msqlpool/msqlpool.h"
#include "shared/textconv.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"

// Made at load in this order and undone in the reverse order at unload: the
// two shared connections, then the lock and the pool (the pool reads its
// settings through OpenDatabase, so the lock must exist first).
CppSQLite3DB g_RizUvuDB;
CppSQLite3DB g_AdminSettingsDB;
CRITICAL_SECTION g_csDatabaseLock;

namespace {

// Set, and published, once the shared pair is open with its tables: the
// "already open" answer reads it without a lock.
std::atomic<bool> g_bSQLiteDBOpen{false};
// Held by the first open of the shared pair only, so that the pair is
// opened once; unlike g_csDatabaseLock it may be held while SQLite waits
// for another connection's lock (the tables being made), and only callers
// that have no pair yet wait behind it.
std::mutex g_sharedPairOpening;

const WCHAR kRizuvuFile[] = u"rizuvu.db";
const WCHAR kAdminSettingsFile[] = u"hestoril.db";
const UINT kIdDefaultName = 3039;
const int kPolicyInfoSize = 145;
const int kPolicyDescriptionSize = 520;

struct CLibraryLifetime {
  CLibraryLifetime() {
    InitializeCriticalSection(&g_csDatabaseLock);
    g_pMySQLConPool.store(MySqlPoolInstance());
  }
  ~CLibraryLifetime() {
    DestroyMySQLConnectionPool();
    DeleteCriticalSection(&g_csDatabaseLock);
  }
} g_libraryLifetime;

// The UTF-8 path of a file of the configuration folder, as the file system
// names it. Every failure sets *pdwError: 15 when the path does not convert,
// 3 when there is no folder or the path does not fit (cut, it would name
// another file, which the open would then create with default rows).
bool ConfigFilePath(const WCHAR* pwszFile, std::string& strPath, DWORD* pdwError) {
  WCHAR wszFolder[MAX_PATH] = {};
  if (!GetAdmnConConfigDir(wszFolder, sizeof(wszFolder))) {
    DBLOG(DBLOG_ERROR, "GetAdmnConConfigDir failed.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  wszFolder[MAX_PATH - 1] = u'\0';
  std::u16string wstrPath = wszFolder;
  wstrPath += pwszFile;
  if (wstrPath.size() >= MAX_PATH) {
    DBLOG(DBLOG_ERROR, "Path of the file is too long.");
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  DBLOGW(DBLOG_INFO, u"Path: %s", wstrPath.c_str());
  std::string strUtf8;
  if (!ConvertWideCharToUTF8(wstrPath.c_str(), strUtf8)) {
    *pdwError = ERR_MIRELUND_UTF8;
    return false;
  }
  strPath = plat::NativePath(std::string_view(strUtf8));
  return true;
}

// ConfigFilePath for an open: a path that does not convert logs
// pszUtf8Failure as well. *pdwError gets the path's failure code.
bool OpenPath(const WCHAR* pwszFile, const char* pszUtf8Failure, std::string& strPath,
              DWORD* pdwError) {
  DWORD dwPathError = ERR_MIRELUND_SUCCESS;
  if (ConfigFilePath(pwszFile, strPath, &dwPathError)) return true;
  if (dwPathError == ERR_MIRELUND_UTF8) DBLOG(DBLOG_ERROR, "%s", pszUtf8Failure);
  *pdwError = dwPathError;
  return false;
}

// "hestoril.db" holds the MySQL password and the administrator settings:
// it is made owner-only before SQLite first opens it, whatever the umask
// (SQLite gives its journal beside it the same mode). An existing file is
// left as the installation set it. Error 3 when it can't be made.
bool CreateSettingsFileOwnerOnly(const std::string& strPath, DWORD* pdwError) {
  if (plat::CreateOwnerOnlyFile(strPath)) return true;
  DBLOG(DBLOG_ERROR, "Could not create the file owner-only. (Err = %lu)",
        static_cast<unsigned long>(GetLastError()));
  *pdwError = ERR_MIRELUND_DB_OPEN;
  return false;
}

void OpenWithForeignKeys(CppSQLite3DB* pDB, const std::string& strPath) {
  pDB->open(strPath.c_str());
  pDB->enableForeignKeys();
}

void CloseQuietly(CppSQLite3DB* pDB) {
  try {
    pDB->close();
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "DB close failed. (Err = %s)", e.message());
  }
}

// Opens the file with foreign keys on; a failure closes the handle and
// sets error 3. Takes no SQLite lock: the file is first read by a statement.
bool OpenFile(CppSQLite3DB* pDB, const std::string& strPath, DWORD* pdwError) {
  try {
    OpenWithForeignKeys(pDB, strPath);
    return true;
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "DB open error. (Err = %s)", e.message());
    CloseQuietly(pDB);
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
}

// Whether the file holds the policy and groups tables and every index the
// open adds, from one read of its schema: an open that finds them needs no
// write lock, and so does not wait while another connection writes.
bool SchemaComplete(CppSQLite3DB* pDB) {
  const SchemaNames names = ReadSchemaNames(pDB);
  return names.count("policy") != 0 && names.count("groups") != 0 &&
         MissingPolicyIdIndexes(names).empty() && MissingLookupIndexes(names).empty();
}

// Creates the policy and groups tables with their default rows when they
// are missing, and gives the settings list tables of a file made before
// their PolicyId indexes those indexes, and the device tables their look-up
// indexes. When something is missing it runs in one immediate transaction
// that looks again, so two connections starting on a new folder cannot both
// write default rows, and a failure leaves no half-made table behind.
bool EnsurePolicyAndGroupTables(CppSQLite3DB* pDB, DWORD* pdwError) {
  try {
    if (SchemaComplete(pDB)) {
      *pdwError = ERR_MIRELUND_SUCCESS;
      return true;
    }
    dbscope::CSqliteTransaction transaction(pDB);
    if (TableRowPresence(pDB, pdwError, "policy") == -1) {
      if (!CreateTableIfNotExists(pDB, pdwError, TABLE_ID_POLICY)) {
        DBLOG(DBLOG_ERROR, "CreateTableIfNotExists for policy table failed.");
        return false;
      }
      if (!InsertDefaultPolicies(pDB, pdwError)) {
        DBLOG(DBLOG_ERROR, "InsertDefaultPolicies failed.");
        return false;
      }
    }
    if (TableRowPresence(pDB, pdwError, "groups") == -1) {
      if (!CreateTableIfNotExists(pDB, pdwError, TABLE_ID_GROUP)) {
        DBLOG(DBLOG_ERROR, "CreateTableIfNotExists for group table failed.");
        return false;
      }
      if (!InsertDefaultGroups(pDB, pdwError)) {
        DBLOG(DBLOG_ERROR, "InsertDefaultGroups failed.");
        return false;
      }
    }
    AddMissingPolicyIdIndexes(pDB);
    AddMissingLookupIndexes(pDB);
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "DB open error. (Err = %s)", e.message());
    *pdwError = ERR_MIRELUND_DB_OPEN;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// A UTF-16 text as the stored text form (its code units, no terminator).
std::string EncodeText(const std::u16string& wstrText) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(wstrText.data()),
                 static_cast<int>(wstrText.size() * sizeof(WCHAR)));
  return blob.getEncoded();
}

std::string EncodeZeros(int nBytes) {
  CppSQLite3BlobBuffer blob;
  std::memset(blob.allocBuffer(nBytes), 0, static_cast<size_t>(nBytes));
  return blob.getEncoded();
}

// A string of the resource library, or false when it can't be loaded.
bool LoadResourceString(HMODULE hModule, UINT uId, std::u16string& wstrOut) {
  WCHAR wszText[MAX_PATH] = {};
  if (LoadStringW(hModule, uId, wszText, MAX_PATH) <= 0) {
    DBLOG(DBLOG_ERROR, "LoadString failed.");
    return false;
  }
  wstrOut = wszText;
  return true;
}

void InsertPolicyRow(CppSQLite3DB* pDB, int nId, const std::u16string& wstrName,
                     const std::string& strGuid, const std::string& strDescription) {
  const std::string strInfo = EncodeZeros(kPolicyInfoSize);
  mirelund_sql::SqlText sql;
  pDB->runStatement(sql.Format(
      "insert into policy (PolicyId, ExFlags, PolicyName, OldPolicyName, GUID, RpPolicyInfo, "
      "CpPolicyInfo, PolicyDescription ) values (%d, %u, %Q, %Q, %Q, %Q, %Q, %Q);",
      nId, 0u, EncodeText(wstrName).c_str(), EncodeText(u"").c_str(), strGuid.c_str(),
      strInfo.c_str(), strInfo.c_str(), strDescription.c_str()));
}

bool AlreadyOpen(DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "DB already open. Exit.");
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// Closes both files of the shared pair under the open lock.
void CloseSharedPair() {
  plat::CriticalSectionLock lock(g_csDatabaseLock);
  CloseQuietly(&g_AdminSettingsDB);
  CloseQuietly(&g_RizUvuDB);
}

// Opens both files of the shared pair under the open lock; a failure
// closes what was opened.
bool OpenSharedPair(DWORD* pdwError) {
  plat::CriticalSectionLock lock(g_csDatabaseLock);
  std::string strRizuvu, strAdmin;
  if (!OpenPath(kRizuvuFile, "Rizuvu.db UTF8 failed.", strRizuvu, pdwError) ||
      !OpenPath(kAdminSettingsFile, "Admn.db UTF8 failed.", strAdmin, pdwError) ||
      !CreateSettingsFileOwnerOnly(strAdmin, pdwError)) {
    return false;
  }
  if (!OpenFile(&g_RizUvuDB, strRizuvu, pdwError)) return false;
  if (OpenFile(&g_AdminSettingsDB, strAdmin, pdwError)) return true;
  CloseQuietly(&g_RizUvuDB);
  return false;
}

// Opens one file into the caller's handle under the open lock; a failure
// closes it.
bool OpenOneFile(CppSQLite3DB* pDB, int nType, DWORD* pdwError) {
  plat::CriticalSectionLock lock(g_csDatabaseLock);
  std::string strPath;
  if (!DatabaseFilePath(nType, strPath, pdwError)) return false;
  if (nType == DB_TYPE_ADMIN_SETTINGS && !CreateSettingsFileOwnerOnly(strPath, pdwError)) {
    return false;
  }
  return OpenFile(pDB, strPath, pdwError);
}

}  // namespace

bool OpenDatabase(DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {}, exportentry::kOpening)) return false;
  // Answered without a lock: a reader never waits behind another thread's
  // open, which may be waiting for another connection's write lock.
  if (g_bSQLiteDBOpen.load(std::memory_order_acquire)) return AlreadyOpen(pdwError);
  std::lock_guard<std::mutex> opening(g_sharedPairOpening);
  if (g_bSQLiteDBOpen.load(std::memory_order_acquire)) return AlreadyOpen(pdwError);
  if (!OpenSharedPair(pdwError)) return false;
  // The pair counts as open only once its tables are in place, so a failed
  // first open is tried again by the next call. The tables are looked at
  // outside the open lock: they may wait for another connection's lock.
  if (!EnsurePolicyAndGroupTables(&g_RizUvuDB, pdwError)) {
    CloseSharedPair();
    return false;
  }
  g_bSQLiteDBOpen.store(true, std::memory_order_release);
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool DatabaseFilePath(int nType, std::string& strPath, DWORD* pdwError) {
  const WCHAR* pwszFile = nullptr;
  if (nType == DB_TYPE_RIZUVU) {
    pwszFile = kRizuvuFile;
  } else if (nType == DB_TYPE_ADMIN_SETTINGS) {
    pwszFile = kAdminSettingsFile;
  } else {
    DBLOG(DBLOG_ERROR, "Invalid table type provided.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return OpenPath(pwszFile, "Rizuvu.db UTF8 failed.", strPath, pdwError);
}

bool OpenDatabase(CppSQLite3DB* pDB, int nType, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pDB}, exportentry::kOpening.Joint()))
    return false;
  if (!OpenOneFile(pDB, nType, pdwError)) return false;
  // Outside the open lock: the tables may wait for another connection's lock.
  if (nType == DB_TYPE_RIZUVU && !EnsurePolicyAndGroupTables(pDB, pdwError)) {
    CloseDatabase(pDB);
    return false;
  }
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool CloseDatabase(CppSQLite3DB* pDB) {
  if (pDB == nullptr) return false;
  plat::CriticalSectionLock lock(g_csDatabaseLock);
  try {
    pDB->close();
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "DB close failed. (Err = %s)", e.message());
    return false;
  }
  return true;
}

bool CreateTableIfNotExists(CppSQLite3DB* pDB, DWORD* pdwError, int nTableId) {
  const char* pszSql = nullptr;
  if (nTableId == TABLE_ID_POLICY) {
    DBLOG(DBLOG_INFO, "Table Id == TABLE_ID_POLICY.");
    pszSql =
        "create table IF NOT EXISTS policy (PolicyId integer PRIMARY KEY NOT NULL, ExFlags "
        "integer, PolicyName blob UNIQUE NOT NULL, OldPolicyName blob, GUID varchar NOT NULL, "
        "RpPolicyInfo blob NOT NULL, CpPolicyInfo blob NOT NULL, PolicyDescription blob );";
  } else if (nTableId == TABLE_ID_GROUP) {
    DBLOG(DBLOG_INFO, "Table Id == TABLE_ID_GROUP.");
    pszSql =
        "create table IF NOT EXISTS groups (GroupId integer PRIMARY KEY NOT NULL, ParentGrpId "
        "integer, PolicyId integer NOT NULL, GroupName blob NOT NULL, GroupGUID varchar UNIQUE "
        "NOT NULL, FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );";
  } else {
    DBLOG(DBLOG_ERROR, "Invalid Table Id. Failed.");
    if (pdwError != nullptr) *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  try {
    pDB->runStatement(pszSql);
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    DBLOG(DBLOG_ERROR, "%s", pszSql);
    if (pdwError != nullptr) *pdwError = ERR_MIRELUND_CREATE_TABLE;
    return false;
  }
  return true;
}

bool InsertDefaultPolicies(CppSQLite3DB* pDB, DWORD* pdwError) {
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  try {
    char szGuid[40] = {};
    if (!GenerateGUID(szGuid)) return false;
    mirelund_sql::SqlText sql;
    if (pDB->runScalar(
            sql.Format("select count(*) from policy where PolicyId IN (%d,%d);", 0, 1)) == 0) {
      InsertPolicyRow(pDB, 0, u"PreConfig", szGuid, EncodeZeros(kPolicyDescriptionSize));
      HMODULE hDorwin = LoadLibraryFile(u"dorwin.dll");
      if (hDorwin == nullptr) {
        DBLOG(DBLOG_ERROR, "LoadLibraryFile failed.");
        return false;
      }
      std::u16string wstrName;
      const bool bLoaded = LoadResourceString(hDorwin, kIdDefaultName, wstrName);
      FreeLibrary(hDorwin);
      if (!bLoaded) return false;
      InsertPolicyRow(pDB, 1, wstrName, szGuid, EncodeText(wstrName));
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

bool InsertDefaultGroups(CppSQLite3DB* pDB, DWORD* pdwError) {
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  try {
    mirelund_sql::SqlText sql;
    if (pDB->runScalar(sql.Format("select count(*) from groups where GroupId IN (%d,%d);", 0, 1)) ==
        0) {
      HMODULE hDorwin = LoadLibraryFile(u"dorwin.dll");
      if (hDorwin == nullptr) {
        DBLOG(DBLOG_ERROR, "LoadLibraryFile failed for dorwin.dll.");
        return false;
      }
      plat::UniqueModule dorwin(hDorwin);
      std::u16string wstrRoot, wstrDefault;
      if (!LoadResourceString(hDorwin, kIdsRootGroupName, wstrRoot)) return false;
      char szGuid[40] = {};
      if (!GenerateGUID(szGuid)) return false;
      pDB->runStatement(sql.Format(
          "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID ) values "
          "(%d, %Q, %d, %Q, %Q);",
          0, static_cast<const char*>(nullptr), 1, EncodeText(wstrRoot).c_str(), szGuid));
      if (!LoadResourceString(hDorwin, kIdDefaultName, wstrDefault)) return false;
      if (!GenerateGUID(szGuid)) return false;
      pDB->runStatement(sql.Format(
          "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID ) values "
          "(%d, %d, %d, %Q, %Q);",
          1, 0, 1, EncodeText(wstrDefault).c_str(), szGuid));
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s)", e.message());
    *pdwError = ERR_MIRELUND_INSERT;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}
