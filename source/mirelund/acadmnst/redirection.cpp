// The endpoints chosen for redirection to another server and for automatic
// reboot: two bits of client_master.client_status, changed for lists of
// GUIDs in one MySQL transaction.
#include <exception>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/domain.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

namespace {

// Each change is one statement on the stored value, so a bit that another
// connection changes at the same time is never written back stale.
const char kClearBitSql[] =
    "update client_master set client_status = client_status & ~%u where guid=%Q;";
const char kSetBitSql[] =
    "update client_master set client_status = client_status | %u where guid=%Q;";

struct BitPass {
  const char* pszTitle;
  const std::vector<std::string>* pvtGuids;
  const char* pszSql;
  unsigned int uBit;
};

// A GUID that changes no row is no failure: it has no row, or already has
// the bit as asked.
void RunPass(const mirelund_log::Site& site, CppMySqlDB* pHandle, const BitPass& pass) {
  DBLOG_AS(site, DBLOG_DEBUG, "%s", pass.pszTitle);
  mirelund_sql::SqlText sql;
  for (const std::string& strGuid : *pass.pvtGuids) {
    if (pHandle->runStatement(sql.Format(pass.pszSql, pass.uBit, strGuid.c_str())) == 0)
      DBLOG_AS(site, DBLOG_WARN, "Client GUID: %s not found.", strGuid.c_str());
  }
}

bool SetRedirection(const mirelund_log::Site& site, std::vector<std::string>* pvtAddRedirection,
                    std::vector<std::string>* pvtRemoveRedirection,
                    std::vector<std::string>* pvtAddAutoReboot,
                    std::vector<std::string>* pvtRemoveAutoReboot, DWORD* pdwError) {
  if (!exportentry::Open(site, pdwError, {},
                         exportentry::kOpening.NullError("pdwError == NULL.").Preset()))
    return false;
  if (pvtAddRedirection == nullptr || pvtRemoveRedirection == nullptr ||
      pvtAddAutoReboot == nullptr || pvtRemoveAutoReboot == nullptr) {
    DBLOG_AS(site, DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  if (pvtAddRedirection->empty() && pvtRemoveRedirection->empty() &&
      pvtAddAutoReboot->empty() && pvtRemoveAutoReboot->empty()) {
    DBLOG_AS(site, DBLOG_ERROR, "vector (GUID) is empty. so returning TRUE.");
    *pdwError = ERR_MIRELUND_NO_RECORD;
    return true;
  }
  // Removals first: a GUID in both lists of one bit ends with the bit set.
  const BitPass passes[] = {
      {"Removing clients form redirection", pvtRemoveRedirection, kClearBitSql,
       kClientStatusRedirection},
      {"Removing clients form auto reboot.", pvtRemoveAutoReboot, kClearBitSql,
       kClientStatusAutoReboot},
      {"New clients added for redirection", pvtAddRedirection, kSetBitSql,
       kClientStatusRedirection},
      {"New clients added for auto reboot.", pvtAddAutoReboot, kSetBitSql,
       kClientStatusAutoReboot},
  };
  dbscope::CMySqlHandle mysql;
  if (!mysql.Open(pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "OpenMySQLDatabase failed.");
    return false;
  }
  try {
    dbscope::CMySqlTransaction transaction(mysql.get());
    for (const BitPass& pass : passes) RunPass(site, mysql.get(), pass);
    transaction.Commit();
  } catch (const std::exception& e) {
    // The transaction has rolled back every pass of this call.
    DBLOG_AS(site, DBLOG_ERROR, "MySQL Exception: %s)", e.what());
    *pdwError = ERR_MIRELUND_UPDATE;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  mysql.Release();
  DBLOG_AS(site, DBLOG_INFO, "Exit.");
  return true;
}

}  // namespace

bool WINAPI DBSetRedirectionClientList(std::vector<std::string>* pvtAddRedirection,
                                       std::vector<std::string>* pvtRemoveRedirection,
                                       std::vector<std::string>* pvtAddAutoReboot,
                                       std::vector<std::string>* pvtRemoveAutoReboot,
                                       DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return SetRedirection(site, pvtAddRedirection, pvtRemoveRedirection, pvtAddAutoReboot,
                          pvtRemoveAutoReboot, pdwError);
  });
}
