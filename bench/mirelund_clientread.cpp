// Cost of reading clients. DBGetClientRecordRange, pages of 100 at the
// start, the middle and the end of 10,000 clients, against its floor: the
// same statements sent through the MariaDB C API on one connection, every
// row fetched. The counts (DBGetClientCountForDashbord,
// DBGetClientRecordCountByType for all clients and for every platform) and
// DBGetOrvStatisticsData at 10,000 and at 20,000 clients, whose cost should
// grow no faster than the clients (20,000 at most 2.2 x 10,000). The
// dashboard also against its limit: the same twelve counts in one statement
// of conditional sums through the C API, the dates as numbers.
//
// The program starts its own MariaDB server and a private installation and
// logs as a server does by default. At the end the medians are printed as
// ratios.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client_bench.h"
#include "client_record_builder.h"
#include "clientdb/clientdb.h"

namespace {

constexpr int kPageClients = 10000;
constexpr int kPage = 100;
clientbench::Setup* g_setup = nullptr;

void Exec(const std::string& sql) { g_setup->db->exec(sql); }

long long Count(const std::string& sql) {
  return std::stoll(g_setup->db->queryValue(sql).value_or("0"));
}

// The columns of a table other than guid and the generated client_id.
std::string CopiedColumns(const char* pszTable) {
  std::string columns;
  for (const auto& row : g_setup->db->query(
           std::string("select column_name from information_schema.columns where table_schema = "
                       "database() and table_name = '") +
           pszTable + "' and column_name not in ('guid', 'client_id') order by ordinal_position"))
    columns += ", " + row[0].value_or("");
  return columns;
}

// Exactly nClients clients, each a copy of one whole record written by the
// library, with twenty OS versions among them and each version in the
// statistics.
void EnsureClients(int nClients) {
  if (Count("select count(*) from client_master") == nClients) return;
  for (const char* table : {"client_master", "clientav", "clientos", "orvStatOsInfo"})
    Exec(std::string("delete from ") + table);
  CLIENTTABLEREC rec = clientrec_test::MakeClientRecord({"template"});
  DWORD error = 0;
  if (!DBInsertClientRecord(&rec, &error)) throw std::runtime_error("template insert failed");
  const std::string numbers =
      "with recursive n(i) as (select 0 union all select i + 1 from n "
      "where i < " +
      std::to_string(nClients - 1) + ") ";
  for (const char* table : {"client_master", "clientav", "clientos"}) {
    const std::string columns = CopiedColumns(table);
    Exec("set max_recursive_iterations = " + std::to_string(nClients) + "; insert into " + table +
         " (guid" + columns + ") " + numbers +
         "select concat('c', lpad(i, 5, '0'), '-0000-0000-0000-000000000000')" + columns +
         " from n, " + table + " where guid = 'template'");
    Exec(std::string("delete from ") + table + " where guid = 'template'");
  }
  Exec(
      "update clientos set OsVersion = concat('OS ', mod(crc32(guid), 20)), "
      "OsPlatform = mod(crc32(guid), 3)");
  Exec("insert into orvStatOsInfo (OsVersion) select distinct OsVersion from clientos");
}

// The floor of one page: the pooled open's statements, then the page with
// every row fetched.
bool FloorPage(int nStart) {
  MYSQL* m = g_setup->floor;
  auto query = [m](const std::string& sql, int* pRows) {
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) return false;
    MYSQL_RES* result = mysql_store_result(m);
    if (result == nullptr) return false;
    const unsigned nFields = mysql_num_fields(result);
    size_t cbTotal = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      for (unsigned f = 0; f < nFields; ++f)
        if (row[f] != nullptr) cbTotal += lengths[f];
      ++*pRows;
    }
    benchmark::DoNotOptimize(cbTotal);
    mysql_free_result(result);
    return true;
  };
  int nRows = 0;
  if (mysql_query(m, "SET @@session.time_zone = '+00:00';") != 0) return false;
  if (!query("select count(*) from policy;", &nRows) ||
      !query("select count(*) from groups;", &nRows))
    return false;
  nRows = 0;
  const std::string sql =
      "select * from client_master, clientav, clientos, (select client_master.guid as page_guid "
      "from client_master, clientav, clientos where (client_master.client_status& 8 != 8) and "
      "client_master.guid = clientav.guid and client_master.guid = clientos.guid order by "
      "client_master.guid limit " +
      std::to_string(kPage) + " offset " + std::to_string(nStart) +
      ") as page where client_master.guid = page.page_guid and client_master.guid = "
      "clientav.guid and client_master.guid = clientos.guid order by client_master.guid;";
  return query(sql, &nRows) && nRows == kPage;
}

bool LibraryPage(int nStart) {
  CLIENTTABLEREC* pRecords = nullptr;
  DWORD dwCount = 0, dwError = 0;
  if (!DBGetClientRecordRange(nStart, nStart + kPage - 1, &pRecords, &dwCount, &dwError))
    return false;
  benchmark::DoNotOptimize(pRecords[dwCount - 1].OSInfo.OsPlatform);
  DBFreeClientTableRecords(pRecords);
  return dwCount == kPage;
}

void PageLoop(benchmark::State& state, int nStart, bool (*read)(int)) {
  EnsureClients(kPageClients);
  for (auto _ : state)
    if (!read(nStart)) {
      state.SkipWithError("a page read failed");
      return;
    }
}

// The counted reads of the linear loops.
bool Dashboard() {
  CLIENT_DASHBOARD_COUNTS counts;
  DWORD dwError = 0;
  return DBGetClientCountForDashbord(&counts, 48, &dwError);
}
bool CountAll() {
  DWORD dwCount = 0, dwError = 0;
  return DBGetClientRecordCountByType(0, &dwCount, &dwError);
}
bool CountPlatforms() {
  DWORD dwCount = 0, dwError = 0;
  return DBGetClientRecordCountByType(7, &dwCount, &dwError);
}
bool Statistics() {
  std::vector<ORV_STAT_OS_INFO>* pStats = nullptr;
  DWORD dwError = 0;
  if (!DBGetOrvStatisticsData(&pStats, &dwError)) return false;
  return DBFreeOrvStatisticsData(pStats, 1, &dwError);
}

// The dashboard's counts (threshold 48 hours) in one statement.
bool DashboardLimit() {
  const long long llNow = static_cast<long long>(std::time(nullptr));
  auto back = [llNow](int nDays) { return std::to_string(llNow - nDays * 86400LL); };
  const std::string strSignature =
      "(cm.client_type & 1 = 1) AND (cm.client_type & 4 != 4) AND (av.InstallationStatus = 1)";
  auto band = [&](int nFrom, int nTo) {
    return "sum(CASE WHEN " + strSignature + " AND av.VdbDate <= " + back(nFrom) +
           " AND av.VdbDate > " + back(nTo) + " THEN 1 ELSE 0 END)";
  };
  const std::string sql =
      "select count(*), sum(CASE WHEN av.InstallationStatus = 2 THEN 1 ELSE 0 END), "
      "sum(CASE WHEN cm.client_status & 1 THEN 1 ELSE 0 END), sum(CASE WHEN " + strSignature +
      " AND av.VdbDate > " + back(2) + " THEN 1 ELSE 0 END), " + band(2, 3) +
      ", sum(CASE WHEN cm.client_status & 2 THEN 1 ELSE 0 END), sum(CASE WHEN cm.client_status & "
      "32 THEN 1 ELSE 0 END), " + band(3, 7) + ", " + band(7, 15) + ", " + band(15, 30) +
      ", sum(CASE WHEN " + strSignature + " AND av.VdbDate <= " + back(30) +
      " THEN 1 ELSE 0 END) from client_master cm, clientav av, clientos os where cm.guid = "
      "av.guid AND cm.guid = os.guid AND cm.client_status & 8 != 8;";
  MYSQL* m = g_setup->floor;
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) return false;
  MYSQL_RES* result = mysql_store_result(m);
  if (result == nullptr) return false;
  MYSQL_ROW row = mysql_fetch_row(result);
  benchmark::DoNotOptimize(row);
  mysql_free_result(result);
  return row != nullptr;
}

struct LinearRead {
  const char* name;
  bool (*read)();
};
constexpr LinearRead kLinearReads[] = {
    {"BM_ClientCountForDashbord", Dashboard},
    {"BM_DashboardLimit", DashboardLimit},
    {"BM_ClientRecordCountByType0", CountAll},
    {"BM_ClientRecordCountByType7", CountPlatforms},
    {"BM_OrvStatisticsData", Statistics},
};
constexpr int kLinearSizes[] = {10000, 20000};

struct Page {
  const char* name;
  int start;
};
constexpr Page kPages[] = {
    {"First", 0}, {"Middle", kPageClients / 2 - kPage / 2}, {"Last", kPageClients - kPage}};

void RegisterAll(clientbench::Setup& setup) {
  g_setup = &setup;
  for (const Page& page : kPages) {
    const int nStart = page.start;
    clientbench::Register(
        std::string("BM_ClientRecordRange") + page.name,
        [nStart](benchmark::State& s) { PageLoop(s, nStart, LibraryPage); }, 100);
    clientbench::Register(
        std::string("BM_ClientRecordRange") + page.name + "CApi",
        [nStart](benchmark::State& s) { PageLoop(s, nStart, FloorPage); }, 100);
  }
  // The sizes in order: the clients are made once for each.
  for (int nClients : kLinearSizes)
    for (const LinearRead& linear : kLinearReads) {
      bool (*read)() = linear.read;
      clientbench::Register(
          std::string(linear.name) + "_" + std::to_string(nClients),
          [nClients, read](benchmark::State& s) {
            EnsureClients(nClients);
            for (auto _ : s)
              if (!read()) {
                s.SkipWithError("a read failed");
                return;
              }
          },
          5);
    }
}

std::vector<clientbench::Ratio> Ratios() {
  std::vector<clientbench::Ratio> ratios;
  for (const Page& page : kPages) {
    const std::string name = std::string("BM_ClientRecordRange") + page.name;
    ratios.push_back(
        {name, name + "CApi", "ClientRecordRange " + std::string(page.name), "x the C API", 1.3});
  }
  for (int nClients : kLinearSizes) {
    const std::string size = "_" + std::to_string(nClients);
    ratios.push_back({"BM_ClientCountForDashbord" + size, "BM_DashboardLimit" + size,
                      "ClientCountForDashbord " + size.substr(1) + " clients", "x its limit", 3.0});
  }
  for (const LinearRead& linear : kLinearReads)
    ratios.push_back({std::string(linear.name) + "_20000", std::string(linear.name) + "_10000",
                      std::string(linear.name + 3) + " 20,000 clients", "x 10,000 clients", 2.2});
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  // Not interleaved: the page loops first, then the linear loops by size.
  return clientbench::Main(argc, argv, "mirelund_clientread", false, RegisterAll, Ratios());
}
