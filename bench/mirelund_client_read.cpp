// DBGetUpdateClientInfo (the join of client_master, clientav and
// clientav_upderrinfo read into UPDATE_CLIENT_INFO records) at 1,000, 10,000
// and 20,000 clients, against its floor: the same SELECT through the MariaDB
// C API (mysql_real_query, mysql_store_result, every row and its lengths
// fetched) on a connection of its own. A second floor adds what the
// interface's fixed record costs: the rows' values copied as they are, one
// after the other, into an array of 4,830-byte records allocated as the
// export allocates it (zero-filled, huge pages advised), freed again.
//
// The program starts a private MariaDB server (scripts/mysql-fixture) and a
// private installation whose MySQL settings name it.
#include <mysql.h>
#include <platform/memory.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/mirelund_bench.h"
#include "internal/internal.h"

namespace {

// The same client-type bit that kSelect's filter tests with client_type & 1; it is passed by
// address to the library read.
constexpr DWORD kClientTypeMask = 1;
// LoadClients sends clients in batches of this many rows per INSERT, so 1,000 clients take two
// statements per table and 20,000 take forty.
constexpr int kRowsPerInsert = 500;

// Every seeded client passes this filter: AppendClient writes client_type 1 and client_status 0,
// and 0 & 8 is not 8. Each guid has one row in each table, so the row count equals the number of
// clients.
const char kSelect[] =
    "select * from client_master, clientav, clientav_upderrinfo where (client_master.client_type "
    "& 1 AND client_master.client_status & 8 != 8) AND client_master.guid = clientav.guid and "
    "client_master.guid = clientav_upderrinfo.guid;";

// The floor's own connection, opened in Run and used by Exec and both C API benchmarks; it stays
// open until every size has run.
MYSQL* g_mysql = nullptr;

// Runs a statement and throws away what it returns.
bool Exec(const std::string& sql) {
  // On failure the server's message is printed and nothing else runs; on success the result is
  // stored and freed, so the connection is ready for the next statement.
  if (mysql_real_query(g_mysql, sql.data(), sql.size()) != 0) {
    std::fprintf(stderr, "%s\n", mysql_error(g_mysql));
    return false;
  }
  mysql_free_result(mysql_store_result(g_mysql));
  return true;
}

// One client's rows in the three tables, with values of the sizes a real
// agent reports (names, MAC addresses, an IPv6 address, version blocks).
void AppendClient(int i, std::string& master, std::string& av, std::string& err) {
  // 36 characters and the terminator, unique per i: i = 26 gives
  // "0000001A-1A2B-4C3D-8E9F-000000000026".
  char guid[40];
  std::snprintf(guid, sizeof(guid), "%08X-1A2B-4C3D-8E9F-%012d", i, i);
  char row[1024];
  // The leading comma is left out only for the first row, so the rows join into one VALUES list.
  // For i = 300, GroupId is 2 + 300 % 50 = 2 and the varying MAC bytes are 2C and 01.
  std::snprintf(row, sizeof(row),
                "%s('%s',1,'WORKSTATION-%05d','corp.example.com',"
                "x'4100640061006D0069006E00690073007400720061007400', %d,"
                "'2001:0db8:0000:0000:0000:ff00:0042:%04x',1,2070,0,%d,%d,0,0,%d,%d,"
                "x'07000400020001000000','00-1A-2B-3C-%02X-%02X','00-1A-2B-3C-4D-5E',"
                "'00-00-00-00-00-00',0,0,NULL,0,0,0,0,x'00000000000000000000',0)",
                master.empty() ? "" : ",", guid, i, 167772160 + i, i & 0xFFFF,
                1700000000 + i, 1700003600 + i, 2 + i % 50, 167772160 + i, i & 0xFF, i >> 8 & 0xFF);
  master += row;
  // x'%080d' applied to 0 prints eighty zero digits, which is forty zero bytes.
  std::snprintf(row, sizeof(row),
                "%s('%s',1,'inst.log','ORV Endpoint Security',x'070004000200A0000000',%d,%d,%d,"
                "%d,255,'sett.dat','scan.log',%d,%d,x'%080d',%d,0)",
                av.empty() ? "" : ",", guid, 1690000000 + i, 1700000000 + i, 1700100000 + i,
                1700200000 + i, i % 7, i % 3, 0, 1700300000 + i);
  av += row;
  std::snprintf(row, sizeof(row), "%s('%s',%d,%d,'C:\\\\ORV\\\\update\\\\vdb%05d.dat')",
                err.empty() ? "" : ",", guid, 1000 + i % 20, 5 + i % 3, i);
  err += row;
}

// Replaces every client with nClients new ones. It returns false at the first failing statement
// and leaves the tables partly filled.
bool LoadClients(int nClients) {
  if (!Exec("delete from clientav_upderrinfo") || !Exec("delete from clientav") ||
      !Exec("delete from client_master")) {
    return false;
  }
  for (int first = 0; first < nClients; first += kRowsPerInsert) {
    std::string master, av, err;
    for (int i = first; i < nClients && i < first + kRowsPerInsert; ++i)
      AppendClient(i, master, av, err);
    if (!Exec("insert into client_master (guid, client_inst_netwk, computer_name, domain_name, "
              "username, ip_address, ip_v6_address, client_type, client_port, client_status, "
              "connection_time, info_time, exclusion, offline_task, GroupId, "
              "ip_address_from_client, version, macid1, macid2, macid3, boot_scan_mode, "
              "roaming_client, rp_state_id, is_roaming_state, rp_connection_time, "
              "ip_add_from_rp_client, policy_status, clnt_special_sp_version, "
              "clnt_disconnected_on) values " +
              master) ||
        !Exec("insert into clientav (guid, InstallationStatus, InstallerLog, ProductName, "
              "ProductVersion, InstallationDate, VdbDate, LastScanDate, LastTuneUpDate, "
              "ModuleStatus, SettingFilename, LogFilename, PrevVirusCount, NewVirusCount, "
              "AV_Reserved, LastVulnerabilityScanDate, PostInstallAction) values " +
              av) ||
        !Exec("insert into clientav_upderrinfo (guid, avupderror, winerror, fileinfo) values " +
              err)) {
      return false;
    }
  }
  // Refreshes the tables' statistics, so the join is planned for the new row count.
  return Exec("analyze table client_master, clientav, clientav_upderrinfo");
}

// The inner call resolves to the library function, whose parameters differ from this benchmark's.
// A count other than the size ends the run instead of being timed, and the free is timed with the
// read.
void DBGetUpdateClientInfo(benchmark::State& state) {
  for (auto _ : state) {
    UPDATE_CLIENT_INFO* pInfo = nullptr;
    DWORD dwCount = 0, dwError = 0;
    if (!DBGetUpdateClientInfo(&kClientTypeMask, &pInfo, &dwCount, &dwError) ||
        dwCount != static_cast<DWORD>(state.range(0))) {
      state.SkipWithError("DBGetUpdateClientInfo failed");
      break;
    }
    DBFreeUpdateClientInfo(pInfo);
  }
}

void CApiSelect(benchmark::State& state) {
  for (auto _ : state) {
    // sizeof minus one leaves out the literal's terminating NUL.
    if (mysql_real_query(g_mysql, kSelect, sizeof(kSelect) - 1) != 0) {
      state.SkipWithError(mysql_error(g_mysql));
      break;
    }
    MYSQL_RES* result = mysql_store_result(g_mysql);
    unsigned long nBytes = 0;
    int64_t nRows = 0;
    const unsigned nFields = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      // Only the byte total is kept, and DoNotOptimize keeps it live so the fetch loop is not
      // dropped.
      for (unsigned i = 0; i < nFields; ++i) nBytes += row[i] ? lengths[i] : 0;
      ++nRows;
    }
    mysql_free_result(result);
    benchmark::DoNotOptimize(nBytes);
    // The row count is checked after the result is freed, so no result is left behind when the run
    // is skipped.
    if (nRows != state.range(0)) {
      state.SkipWithError("wrong row count");
      break;
    }
  }
}

// Each row's values copied into its record, no conversion.
void CopyRowsIntoRecords(MYSQL_RES* result, UPDATE_CLIENT_INFO* pRecords) {
  const unsigned nFields = mysql_num_fields(result);
  // Precondition: pRecords holds at least as many records as the result has rows, because each row
  // advances one record.
  for (UPDATE_CLIENT_INFO* pRecord = pRecords; MYSQL_ROW row = mysql_fetch_row(result); ++pRecord) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    unsigned char* pOut = reinterpret_cast<unsigned char*>(pRecord);
    size_t cbLeft = sizeof(UPDATE_CLIENT_INFO);
    for (unsigned i = 0; i < nFields && cbLeft > 0; ++i) {
      // NULL values take no space, so each following value moves up in the record.
      if (row[i] == nullptr) continue;
      // Values fill the record back to back and are cut at its end. With 4,800 bytes already used
      // and a 50-byte value, only 30 bytes are copied and cbLeft becomes 0.
      const size_t cbCopy = std::min<size_t>(lengths[i], cbLeft);
      std::memcpy(pOut, row[i], cbCopy);
      pOut += cbCopy;
      cbLeft -= cbCopy;
    }
  }
}

void CApiIntoRecords(benchmark::State& state) {
  for (auto _ : state) {
    if (mysql_real_query(g_mysql, kSelect, sizeof(kSelect) - 1) != 0) {
      state.SkipWithError(mysql_error(g_mysql));
      break;
    }
    MYSQL_RES* result = mysql_store_result(g_mysql);
    const size_t nRows = static_cast<size_t>(mysql_num_rows(result));
    // calloc zero-fills the records, so the bytes not reached by the copy stay zero.
    auto* pRecords = static_cast<UPDATE_CLIENT_INFO*>(std::calloc(nRows, sizeof(UPDATE_CLIENT_INFO)));
    // The advice covers exactly the array, and only when the allocation succeeded.
    if (pRecords != nullptr) plat::AdviseHugePages(pRecords, nRows * sizeof(UPDATE_CLIENT_INFO));
    CopyRowsIntoRecords(result, pRecords);
    mysql_free_result(result);
    benchmark::DoNotOptimize(pRecords);
    std::free(pRecords);
    if (static_cast<int64_t>(nRows) != state.range(0)) {
      state.SkipWithError("wrong row count");
      break;
    }
  }
}

// Real time is used, since most of the work happens in the server and not in this process's CPU
// time.
BENCHMARK(DBGetUpdateClientInfo)
    ->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiSelect)
    ->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiIntoRecords)
    ->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

int Run(int argc, char** argv) {
  const orvbench::MySqlServer server = orvbench::ReadMySqlServer();
  g_mysql = orvbench::ConnectToServer(server);
  // Storing the settings makes the installation name the same server that g_mysql reaches, so the
  // library and the floors read the same tables.
  if (g_mysql == nullptr || !orvbench::StoreMySqlSettings(server)) return 1;
  // The library benchmark's name comes first and the two floors' names follow.
  orvbench::FloorReporter reporter("DBGetUpdateClientInfo", {"CApiSelect", "CApiIntoRecords"});
  const int nResult = orvbench::RunSizes(argc, argv, {1000, 10000, 20000}, LoadClients, reporter);
  // Closed only after every size has run, since each benchmark reads through it.
  mysql_close(g_mysql);
  return nResult;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, true, Run); }
