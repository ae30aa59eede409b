// Changing a policy: names, flags, description and the two opaque blocks.
// A policy's GUID is never changed here.
#include <string>

#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "grppol/grppol.h"
#include "grppol/policy.h"
#include "grppol/util.h"
#include "internal/internal.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "shared/exportentry.h"
#include "grppol/mirror.h"

using namespace grppol;

namespace {

// The statements that the flags of DBSetPolicyDetailsByIdEx select, run in
// one transaction so that the flags take effect together or not at all.
void RunFlaggedUpdates(CppSQLite3DB* pDB, DWORD dwFlags, WORD wPolicyId,
                       const ACPOLICY* pPolicy) {
  // If a statement throws, the exception leaves before Commit; the caller catches it and reports
  // the update error code.
  dbscope::CSqliteTransaction transaction(pDB);
  mirelund_sql::SqlText bufSql;
  const int nId = wPolicyId;
  // The names flag writes both names, the exclusion flags and the description in one statement.
  // Each name is taken as wide text of at most 256 characters before encoding.
  if (dwFlags & POLICY_SET_NAMES_FLAGS_DESC) {
    pDB->runStatement(bufSql.Format(
        "update policy set PolicyName=%Q, OldPolicyName=%Q, ExFlags=%u , PolicyDescription=%Q "
        "where PolicyId=%d;",
        EncodeWideText(WideFieldText(pPolicy->PolicyName, 256)).c_str(),
        EncodeWideText(WideFieldText(pPolicy->OldPolicyName, 256)).c_str(),
        static_cast<unsigned>(pPolicy->ExFlags),
        EncodeBlobText(pPolicy->PolicyDescription, sizeof(pPolicy->PolicyDescription)).c_str(),
        nId));
  }
  if (dwFlags & POLICY_SET_RP_INFO) {
    pDB->runStatement(bufSql.Format(
        "update policy set RpPolicyInfo=%Q where PolicyId=%d;",
        EncodeBlobText(pPolicy->RpPolicyInfo, sizeof(pPolicy->RpPolicyInfo)).c_str(), nId));
  }
  if (dwFlags & POLICY_SET_CP_INFO) {
    pDB->runStatement(bufSql.Format(
        "update policy set CpPolicyInfo=%Q where PolicyId=%d;",
        EncodeBlobText(pPolicy->CpPolicyInfo, sizeof(pPolicy->CpPolicyInfo)).c_str(), nId));
  }
  // With no flag set, the transaction commits without any statement.
  transaction.Commit();
}

}  // namespace

// The name is found as DBGetPolicyDetailsByName finds it (decoded, letter
// case ignored); the row is then changed by its id.
bool WINAPI DBSetPolicyDetailsByName(const WCHAR* pcwszName, ACPOLICY* pPolicy, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pcwszName, pPolicy}, kPolicyOpening) ||
        !OpenSharedDatabase(site, pdwError)) {
      return false;
    }
    try {
      // The whole table is loaded so that the name can be matched decoded and ignoring case, as
      // the reading functions do.
      CppSQLite3Table tbl = g_RizUvuDB.loadTable("select * from policy;");
      if (FindPolicyRowByName(tbl, pcwszName) < 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      // The id of the matched row is read from its text form and becomes the WHERE key.
      const int nFoundId = static_cast<int>(ParseInt64Text(tbl.fieldText("PolicyId")));
      mirelund_sql::SqlText bufSql;
      // This single statement runs on the shared connection without a transaction. It also writes
      // pPolicy->PolicyId, so the row can take a new id, while the name columns keep their values.
      g_RizUvuDB.runStatement(bufSql.Format(
          "update policy set PolicyId=%d, ExFlags=%u , RpPolicyInfo=%Q , CpPolicyInfo=%Q , "
          "PolicyDescription=%Q where PolicyId=%d;",
          static_cast<int>(pPolicy->PolicyId), static_cast<unsigned>(pPolicy->ExFlags),
          EncodeBlobText(pPolicy->RpPolicyInfo, sizeof(pPolicy->RpPolicyInfo)).c_str(),
          EncodeBlobText(pPolicy->CpPolicyInfo, sizeof(pPolicy->CpPolicyInfo)).c_str(),
          EncodeBlobText(pPolicy->PolicyDescription, sizeof(pPolicy->PolicyDescription)).c_str(),
          nFoundId));
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Update failed (Error -> %s)", e.message());
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    // The mirror uses pPolicy->PolicyId, which is the id the row holds after the update, not the
    // id it was found under.
    if (!UpdateSinglePolicyMetaDataToMySQL(pPolicy->PolicyId, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed.");
      *pdwError = ERR_MIRELUND_INVALID_PARAM;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}

bool WINAPI DBSetPolicyDetailsByIdEx(DWORD dwFlags, WORD wPolicyId, ACPOLICY* pPolicy,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pPolicy}, kPolicyOpening)) return false;
    // The new name is checked only when names will be written, and before any connection is
    // opened.
    if ((dwFlags & POLICY_SET_NAMES_FLAGS_DESC) &&
        !AcceptMirrorableName(site, WideFieldText(pPolicy->PolicyName, 256), pdwError)) {
      return false;
    }
    dbscope::CSqliteFile connection;
    if (!connection.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    try {
      mirelund_sql::SqlText bufSql;
      // RunFlaggedUpdates does not check whether rows were affected, so the policy's existence is
      // checked first to report the no-record code.
      CppSQLite3Table tbl = connection.get()->loadTable(
          bufSql.Format("select * from policy where PolicyId=%d;", static_cast<int>(wPolicyId)));
      if (tbl.numRows() == 0) {
        DBLOG_AS(site, DBLOG_ERROR, "No record found.");
        *pdwError = ERR_MIRELUND_NO_RECORD;
        return false;
      }
      RunFlaggedUpdates(connection.get(), dwFlags, wPolicyId, pPolicy);
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Update failed (Error -> %s)", e.message());
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    // The connection is closed before mirroring, keeping the mirror outside this connection's
    // work.
    connection.Close();
    // Only the names flag triggers the mirror. Its failure goes into a separate code that is only
    // logged, so the call still succeeds and *pdwError is not touched by the mirror.
    if (dwFlags & POLICY_SET_NAMES_FLAGS_DESC) {
      DWORD dwMirrorError = 0;
      if (!UpdateSinglePolicyMetaDataToMySQL(wPolicyId, &dwMirrorError)) {
        DBLOG_AS(site, DBLOG_ERROR, "UpdatePolicyMetaDataToMySQL failed, but not returning.");
      }
    }
    return exportentry::Succeed(site, pdwError);
  });
}

// Passing only the names flag means the RP and CP blocks of pPolicy are never written by this
// call.
bool WINAPI DBSetPolicyDetailsById(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    const bool bResult =
        ::DBSetPolicyDetailsByIdEx(POLICY_SET_NAMES_FLAGS_DESC, wPolicyId, pPolicy, pdwError);
    if (!bResult) DBLOG_AS(site, DBLOG_ERROR, "DBSetPolicyDetailsByIdEx failed.");
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return bResult;
  });
}

// Only ExFlags is changed, with no existence check and no mirror. An unknown id changes nothing
// and still reports success.
bool WINAPI DBSetPolicyExclusionById(WORD wPolicyId, DWORD dwExFlags, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, kPolicyOpening) ||
        !OpenSharedDatabase(site, pdwError)) {
      return false;
    }
    try {
      mirelund_sql::SqlText bufSql;
      g_RizUvuDB.runStatement(bufSql.Format("update policy set ExFlags=%u where PolicyId=%d;",
                                            static_cast<unsigned>(dwExFlags),
                                            static_cast<int>(wPolicyId)));
    } catch (CppSQLite3Exception& e) {
      DBLOG_AS(site, DBLOG_ERROR, "Update failed (Error -> %s)", e.message());
      *pdwError = ERR_MIRELUND_UPDATE;
      return false;
    }
    return exportentry::Succeed(site, pdwError);
  });
}
