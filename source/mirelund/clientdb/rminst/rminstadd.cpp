// Adding machines to install remotely, with their credentials, in one
// transaction. A pending entry of the same machine and sync kind is
// replaced; equal user and password pairs share one credential row (the
// cipher is deterministic). No password, plain or enciphered, reaches the
// log.
#include <ctime>
#include <string>
#include <vector>

#include "clientdb/rminst/rminst.h"
#include "clientdb/rminst/rminstrows.h"
#include "clientdb/records/util.h"
#include "shared/prepared.h"
#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"
#include "shared/sqlformat.h"

namespace {

// Status of an entry still waiting for installation; ReplacePending matches only entries in this
// state.
constexpr DWORD kStatusPending = 1;

// The three inserts of an add, prepared once for the whole list.
struct RmInserts {
  // The three statements are prepared once per add, on the handle that holds the transaction, and
  // reused for every machine and credential in the list.
  explicit RmInserts(CppMySqlDB* pHandle)
      : client(pHandle, "insert into rminst_clients values(NULL,?,?,?,?,?,?,?,?,?)"),
        credential(pHandle, "insert into rminst_credentials values(NULL,?,?)"),
        link(pHandle, "insert into rminst_credential_map values(?,?)") {}
  CMySqlPrepared client;
  CMySqlPrepared credential;
  CMySqlPrepared link;
};

// What an add does for one machine; false after a failure that is logged
// (the transaction then rolls back, the code stays 0).
class MachineAdder {
 public:
  // The adder keeps references to the prepared inserts and to the caller's last-query text, so
  // both must outlive it. llNow gives every machine of one add the same timestamp.
  MachineAdder(CppMySqlDB* pHandle, RmInserts& inserts, int64_t llNow, std::string& strLast)
      : m_pHandle(pHandle), m_inserts(inserts), m_llNow(llNow), m_strLast(strLast) {}

  // The older pending entry goes first, then the insert, so the LastInsertId read right after the
  // insert is the new client_id that the links need.
  bool Add(const RMINST_PENDING_CLIENT& machine) {
    LogMachine(machine);
    ReplacePending(machine);
    int64_t llClientId = 0;
    if (!InsertMachine(machine, llClientId)) return false;
    for (const RMINST_CREDENTIAL& cred : machine.credentials)
      if (!LinkCredential(llClientId, cred)) return false;
    return true;
  }

 private:
  static void LogMachine(const RMINST_PENDING_CLIENT& machine) {
    DBLOG(DBLOG_INFO, "strMachineName: %s", machine.info.machine_name.c_str());
    DBLOG(DBLOG_INFO, "bADSyncClient : %d", machine.bADSyncClient);
    DBLOG(DBLOG_INFO, "wGroupId      : %d", machine.wGroupId);
    DBLOG(DBLOG_INFO, "dwIPAddress   : %lu", static_cast<unsigned long>(machine.dwIPAddress));
    DBLOG(DBLOG_INFO, "GroupName   : %s", machine.info.group_name.c_str());
  }

  // The text is recorded before it runs, so if the statement throws it is the last query.
  void Run(const char* pszSql) {
    m_strLast = pszSql;
    m_pHandle->runStatement(pszSql);
  }

  // A pending entry of the same machine and sync kind gives way to the new
  // one, with its credential links and the credentials no one else uses.
  void ReplacePending(const RMINST_PENDING_CLIENT& machine) {
    mirelund_sql::SqlText sql;
    m_strLast = sql.Format(
        "select * from rminst_clients where machine_name=%Q AND install_status=%d AND "
        "ad_sync_clients=%d;",
        machine.info.machine_name.c_str(), static_cast<int>(kStatusPending),
        static_cast<int>(machine.bADSyncClient));
    CppMySqlTable tbl = m_pHandle->runQuery(m_strLast.c_str());
    // Only the first matching row is replaced; any further pending rows of the same machine and
    // kind stay.
    if (tbl.numRows() == 0) return;
    DBLOG(DBLOG_INFO, "Already exist.");
    tbl.setRow(0);
    const long long llOld = ParseInt64Text(tbl.fieldText("client_id"));
    // Links are removed before the sweep below, so the old machine's credentials count as unused
    // if no other machine links them.
    Run(sql.Format("delete from rminst_credential_map where client_id=%lld;", llOld));
    // This removes every credential with no link left, not only the replaced machine's, inside the
    // add's transaction.
    Run("delete from rminst_credentials where cred_id NOT IN (select cred_id from "
        "rminst_credential_map);");
    Run(sql.Format("delete from rminst_clients where client_id=%lld;", llOld));
  }

  bool InsertMachine(const RMINST_PENDING_CLIENT& machine, int64_t& llClientId) {
    const RMINST_CLIENT_INFO& info = machine.info;
    // "NULL" is what callers send for a machine without a group.
    const char* pszGroup = info.group_name == "NULL" ? "" : info.group_name.c_str();
    // Values are positional after the leading NULL column. Each pointer refers to machine, this
    // object or pszGroup, all of which stay valid until Execute returns.
    const std::vector<BIND_PARAM> params = {{254, info.machine_name.c_str(), 0},
                                            {254, info.domain_name.c_str(), 0},
                                            {8, &m_llNow, 0},
                                            {3, &info.install_status, 0},
                                            {3, &info.install_error_code, 0},
                                            {1, &machine.bADSyncClient, 0},
                                            {2, &machine.wGroupId, 0},
                                            {3, &machine.dwIPAddress, 0},
                                            {254, pszGroup, 0}};
    DBLOG(DBLOG_INFO, "before BindAndExecute for rm inst clients.");
    m_strLast = "insert into rminst_clients values(NULL,?,?,?,?,?,?,?,?,?)";
    if (!m_inserts.client.Execute(params)) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed for rm inst clients.");
      return false;
    }
    // Read at once on the same handle, before any other insert can change it.
    llClientId = clientdb::LastInsertId(m_pHandle);
    return true;
  }

  bool LinkCredential(int64_t llClientId, const RMINST_CREDENTIAL& cred) {
    DBLOG(DBLOG_INFO, "Username: %s", cred.username.c_str());
    std::string strCipher;
    // The password is enciphered before the look-up because the table holds cipher text; a
    // deterministic cipher lets an equal password find the existing row.
    if (!EncryptData(cred.password.c_str(), strCipher)) {
      DBLOG(DBLOG_ERROR, "EncryptData() failed dor add clnt list , user : (%s)",
            cred.username.c_str());
      return false;
    }
    int64_t llCredId = 0;
    // An existing credential row with the same user and cipher is reused, so one row can be linked
    // from many machines.
    if (!FindOrInsertCredential(cred.username, strCipher, llCredId)) return false;
    DBLOG(DBLOG_INFO, "Before BindAndExecute for rm inst credentials map.");
    m_strLast = "insert into rminst_credential_map values(?,?)";
    if (!m_inserts.link.Execute({{8, &llClientId, 0}, {8, &llCredId, 0}})) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed for rm inst credentials map.");
      return false;
    }
    return true;
  }

  bool FindOrInsertCredential(const std::string& strUser, const std::string& strCipher,
                              int64_t& llCredId) {
    mirelund_sql::SqlText sql;
    const char* pszSql =
        sql.Format("select * from rminst_credentials where username=%Q AND password=%Q;",
                   strUser.c_str(), strCipher.c_str());
    // What a failure logs of this look-up: the cipher text left out.
    m_strLast = mirelund_sql::FormatSql(
        "select * from rminst_credentials where username=%Q AND password=<hidden>;",
        strUser.c_str());
    // The query that runs carries the real cipher text; only the logged copy hides it.
    CppMySqlTable tbl = m_pHandle->runQuery(pszSql);
    if (tbl.numRows() > 0) {
      DBLOG(DBLOG_INFO, "Credentials already exist.");
      tbl.setRow(0);
      llCredId = ParseInt64Text(tbl.fieldText("cred_id"));
      return true;
    }
    DBLOG(DBLOG_INFO, "Credentials not exist, so inserting.");
    DBLOG(DBLOG_INFO, "Before BindAndExecute for rm inst credentials.");
    m_strLast = "insert into rminst_credentials values(NULL,?,?)";
    if (!m_inserts.credential.Execute({{254, strUser.c_str(), 0}, {254, strCipher.c_str(), 0}})) {
      DBLOG(DBLOG_ERROR, "BindAndExecute Failed for rm inst credentials.");
      return false;
    }
    // The new cred_id is taken from the insert just run on this handle.
    llCredId = clientdb::LastInsertId(m_pHandle);
    return true;
  }

  CppMySqlDB* m_pHandle;
  RmInserts& m_inserts;
  int64_t m_llNow;
  std::string& m_strLast;
};

}  // namespace

bool WINAPI DBAddClientListToRmInstall(RMINST_CLIENT_LIST* pList, DWORD* pdwError) {
  const auto site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Validation and the pooled handle come before the exception wrapper, so their failures keep
    // their own codes; a database exception inside the wrapper sets kErrUpdate.
    if (!exportentry::Open(
            site, pdwError, {pList},
            clientdb::kOpening.NullError("NULL == pdwError").Missing("NULL parameter found.")))
      return false;
    dbscope::CMySqlHandle handle;
    if (!exportlist::OpenPooled(site, handle, pdwError)) return false;
    // One timestamp for the whole list.
    const int64_t llNow = static_cast<int64_t>(std::time(nullptr));
    return exportentry::CatchWrite(site, pdwError, clientdb::kErrUpdate, "MySQL Exception: %s.",
                                   "Query: %s.", [&](std::string& strLast) {
                                     // strLast names the step in progress, so an exception during
                                     // the transaction's start is logged with this text.
                                     strLast = "start transaction;";
                                     dbscope::CMySqlTransaction transaction(handle.get());
                                     DBLOG_AS(site, DBLOG_INFO, "MYSQL_TRANSACTION_START");
                                     RmInserts inserts(handle.get());
                                     DBLOG_AS(site, DBLOG_INFO, "after PrepateStatement");
                                     MachineAdder adder(handle.get(), inserts, llNow, strLast);
                                     // Machines are added in list order; an empty list commits an
                                     // empty transaction and succeeds.
                                     for (const RMINST_PENDING_CLIENT& machine : *pList)
                                       if (!adder.Add(machine))
                                         return false;  // rolled back, code 0
                                     // Recorded before Commit, so a failing commit shows as the
                                     // last query.
                                     strLast = "commit;";
                                     transaction.Commit();
                                     DBLOG_AS(site, DBLOG_INFO, "MYSQL_TRANSACTION_END");
                                     return exportentry::Succeed(site, pdwError);
                                   });
  });
}
