// The device catalogue over 65,000 devices:
//
// - GetGlobalDevicesByName for the whole catalogue (no filter: the count,
//   then every device with its type name in name order), and for a 25-row
//   page of a search ("usb", about a quarter of the catalogue);
// - DBWriteEnumeratedDevicesByComputer with a report of 50 devices, new to
//   both tables (each taking an id inside the report's one transaction) and
//   reported again (each moving to the reporting computer).
//
// Each beside its floor: the same statements through the SQLite C API, every
// result row stepped and, for the lists, copied into a fresh record of a
// vector the way the export hands it out; the writer's floor opens its own
// connection as the export does. Repetitions report min, median and max.
//
// The library reads its surroundings in static initialisers, so the program
// runs itself again inside a private installation (registry store naming a
// server root, "ver.cnf", runtime folder, configuration folder).
#include <benchmark/benchmark.h>
#include <platform/win32.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/mirelund_bench.h"
#include "polsett/polsett.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDevices = 65000;
constexpr int kReport = 50;
constexpr int kEnumerated = 1000;

fs::path RizuvuPath() { return orvbench::ConfigFolder() / "rizuvu.db"; }

// --- The data.

// Category 1 with device types 1, 3, 5 and 14, registered as the server
// does it (which makes the device-control tables); their names are written
// after it, and its summary row taken out again.
bool RegisterDeviceTypes() {
  std::vector<DC_DEVICE_CATEGORY> vtCategories(1);
  vtCategories[0].CategoryId = 1;
  for (BYTE byType : {1, 3, 5, 14}) {
    DC_DEVICE_TYPE type;
    type.DevTypeId = byType;
    type.ValidPermissions = 7;
    vtCategories[0].vtDevTypes.push_back(type);
  }
  DWORD dwError = 0;
  return SetGlobalDevCategoryAndDevTypes(&vtCategories, &dwError);
}

void NameDeviceTypes(orvbench::SqliteFile& db) {
  db.Run("delete from DcGlobalMisc; delete from DcGlobalDevTypes; delete from DcGlobalDevCat;");
  db.Run("insert into DcGlobalDevCat values (1, 'Storage');");
  db.Run("insert into DcGlobalDevTypes values (1, 'USB Storage', 7, 1), "
         "(3, 'CD/DVD', 7, 1), (5, 'Bluetooth', 7, 1), (14, 'Mobile phone', 7, 1);");
}

// 65,000 devices on 650 computers, types 1, 3, 5 and 14 in turn, names in
// no particular order; 1,000 enumerated devices.
bool LoadCatalogue() {
  if (!RegisterDeviceTypes()) return false;
  try {
    orvbench::SqliteFile db(RizuvuPath().string());
    db.Run("BEGIN IMMEDIATE TRANSACTION;");
    NameDeviceTypes(db);
    db.Run(orvbench::Sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %d) "
        "insert into DcGlobalDevices select i, printf('Device %%05d', (i * 7919) %% 65003), "
        "CASE i %% 4 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 5 ELSE 14 END, 'guid-'||i, "
        "'A device of the catalogue', 4660, 'Vendor Corporation', i, 'Product '||i, "
        "'SN'||printf('%%010d', i), 16384, "
        "printf('COMPUTER-%%03d', i %% 650), printf('{%%08d-0000-4000-8000-000000000000}', "
        "i %% 650), 1700000000 + i, 1 + (i %% 10 = 0), 'Model '||(i %% 97), 1, 0 from n;",
        kDevices));
    db.Run(orvbench::Sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %d) "
        "insert into DcEnumDevices select i, 'Reported '||i, 14, 'rguid-'||i, 'desc', 4661, "
        "'Vendor', i, 'Product', 'RSN'||i, 64, 'COMPUTER-001', 'guid-001', 1700000000 from n;",
        kEnumerated));
    db.Run("COMMIT TRANSACTION;");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  return true;
}

// --- The lists.

const char kWholeCount[] = "select * from DcGlobalDevices;";
const char kWholeList[] =
    "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
    "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
    "order by DeviceName COLLATE NOCASE;";
const char kSearchCount[] =
    "select * from DcGlobalDevices where ComputerName LIKE '%usb%' OR DeviceName LIKE '%usb%' OR "
    "ModelName LIKE '%usb%' OR DevTypeId IN (select DevTypeId from DcGlobalDevTypes where "
    "DevTypeName LIKE '%usb%');";
const char kSearchPage[] =
    "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
    "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId  "
    "where  (ComputerName LIKE '%usb%' OR DeviceName LIKE '%usb%' OR ModelName LIKE '%usb%' OR "
    "DevTypeName LIKE '%usb%') order by DeviceName COLLATE NOCASE asc limit 50, 25;";

DC_DEVICE_FILTER SearchPage() {
  DC_DEVICE_FILTER filter;
  filter.bFilter = 1;
  filter.dwPageNo = 3;
  filter.dwMaxRecordCount = 25;
  filter.bySortColumn = 1;
  std::strcpy(filter.szSearchText, "usb");
  return filter;
}

void ByName(benchmark::State& state, const DC_DEVICE_FILTER* pFilter, size_t nExpected) {
  for (auto _ : state) {
    DC_GLOBAL_DEVICE_LIST* pList = nullptr;
    DWORD dwError = 0;
    const bool bOk = GetGlobalDevicesByName(&pList, pFilter, &dwError);
    const size_t nRows = pList != nullptr ? pList->vtDevices.size() : 0;
    FreePointerEx(pList, 1);
    if (!bOk || nRows != nExpected) {
      state.SkipWithError("GetGlobalDevicesByName failed");
      break;
    }
  }
}

void BM_ByName_Whole(benchmark::State& state) { ByName(state, nullptr, kDevices); }

void BM_ByName_SearchPage(benchmark::State& state) {
  const DC_DEVICE_FILTER filter = SearchPage();
  ByName(state, &filter, 25);
}

template <size_t N>
void CopyColumn(sqlite3_stmt* stmt, int nColumn, char (&szField)[N]) {
  const unsigned char* pText = sqlite3_column_text(stmt, nColumn);
  if (pText == nullptr) return;
  const size_t nLength = std::min<size_t>(sqlite3_column_bytes(stmt, nColumn), N - 1);
  std::memcpy(szField, pText, nLength);
  szField[nLength] = '\0';
}

// The rows of a count statement.
size_t StepCount(sqlite3* db, const char* pszSql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, pszSql, -1, &stmt, nullptr);
  size_t nRows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) ++nRows;
  sqlite3_finalize(stmt);
  return nRows;
}

// Every row of a list statement into a fresh record appended to a vector.
size_t StepList(sqlite3* db, const char* pszSql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, pszSql, -1, &stmt, nullptr);
  std::vector<DC_GLOBAL_DEVICE_INFO> vtDevices;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    DC_GLOBAL_DEVICE_INFO& d = vtDevices.emplace_back();
    d.DeviceId = static_cast<WORD>(sqlite3_column_int(stmt, 0));
    CopyColumn(stmt, 1, d.DeviceName);
    d.DevTypeId = static_cast<BYTE>(sqlite3_column_int(stmt, 2));
    CopyColumn(stmt, 3, d.DevGuid);
    CopyColumn(stmt, 4, d.Description);
    d.VendorId = static_cast<DWORD>(sqlite3_column_int64(stmt, 5));
    CopyColumn(stmt, 6, d.VendorName);
    d.ProductId = static_cast<DWORD>(sqlite3_column_int64(stmt, 7));
    CopyColumn(stmt, 8, d.ProductName);
    CopyColumn(stmt, 9, d.SerialNo);
    d.Size = static_cast<DWORD>(sqlite3_column_int64(stmt, 10));
    CopyColumn(stmt, 11, d.ComputerName);
    CopyColumn(stmt, 12, d.ComputerGuid);
    d.DetectTime = sqlite3_column_int64(stmt, 13);
    d.AuthenticationStatus = static_cast<BYTE>(sqlite3_column_int(stmt, 14));
    CopyColumn(stmt, 15, d.ModelName);
    d.AddedAs = static_cast<DWORD>(sqlite3_column_int64(stmt, 16));
    d.EncryptionType = static_cast<BYTE>(sqlite3_column_int(stmt, 17));
    CopyColumn(stmt, 19, d.DevTypeName);
  }
  sqlite3_finalize(stmt);
  return vtDevices.size();
}

void ListFloor(benchmark::State& state, const char* pszCount, const char* pszList,
               size_t nExpected) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(RizuvuPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(StepCount(db, pszCount));
    if (StepList(db, pszList) != nExpected) {
      state.SkipWithError("the floor's list is not the export's");
      break;
    }
  }
  sqlite3_close_v2(db);
}

void BM_Floor_ByName_Whole(benchmark::State& state) {
  ListFloor(state, kWholeCount, kWholeList, kDevices);
}

void BM_Floor_ByName_SearchPage(benchmark::State& state) {
  ListFloor(state, kSearchCount, kSearchPage, 25);
}

// --- The writer.

// A report of one computer: 50 devices of type 14, new unless bKnown.
std::vector<DC_DEVTYPE_DEVICE_INFO> Report(int nRound, bool bKnown) {
  std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices(kReport);
  for (int i = 0; i < kReport; ++i) {
    DC_DEVTYPE_DEVICE_INFO& d = vtDevices[i];
    std::snprintf(d.SerialNo, sizeof(d.SerialNo), "NEW-%d-%d", bKnown ? 0 : nRound, i);
    std::snprintf(d.ProductName, sizeof(d.ProductName), "Phone %d", i);
    std::snprintf(d.DevGuid, sizeof(d.DevGuid), "nguid-%d", i);
    std::snprintf(d.ComputerName, sizeof(d.ComputerName), "COMPUTER-%03d", nRound % 650);
    std::snprintf(d.ComputerGuid, sizeof(d.ComputerGuid), "guid-%03d", nRound % 650);
    d.DevTypeId = 14;
    d.VendorId = 4662;
    d.ProductId = static_cast<DWORD>(i);
    d.DetectTime = 1700000000;
  }
  return vtDevices;
}

void RemoveReported() {
  orvbench::SqliteFile db(RizuvuPath().string());
  db.Run("delete from DcEnumDevices where VendorId=4662;");
}

// Rounds of a computer's report: the known report is written once before
// the rounds; a new one is taken out again after each round, untimed.
template <typename Write>
void ReportRounds(benchmark::State& state, bool bKnown, Write&& write) {
  int nRound = 0;
  if (bKnown) write(Report(nRound, true));
  for (auto _ : state) {
    if (!write(Report(++nRound, bKnown))) {
      state.SkipWithError("the report was not written");
      break;
    }
    if (!bKnown) {
      state.PauseTiming();
      RemoveReported();
      state.ResumeTiming();
    }
  }
  RemoveReported();
}

void Writer(benchmark::State& state, bool bKnown) {
  ReportRounds(state, bKnown, [](std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices) {
    DWORD dwError = 0;
    return DBWriteEnumeratedDevicesByComputer(&vtDevices, &dwError);
  });
}

void BM_Writer_NewDevices(benchmark::State& state) { Writer(state, false); }
void BM_Writer_KnownDevices(benchmark::State& state) { Writer(state, true); }

void Exec(sqlite3* db, const char* pszSql) { sqlite3_exec(db, pszSql, nullptr, nullptr, nullptr); }

int Scalar(sqlite3* db, const char* pszSql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, pszSql, -1, &stmt, nullptr);
  const int nValue = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return nValue;
}

// The writer's statements on a connection of its own, in one transaction:
// per device the two lookups, then the update, or the next id and the
// insert; the summary rewritten at the end.
void WriteFloor(const std::vector<DC_DEVTYPE_DEVICE_INFO>& vtDevices) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(RizuvuPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, 60000);
  Exec(db, "PRAGMA foreign_keys=ON;");
  Exec(db, "begin transaction;");
  for (const DC_DEVTYPE_DEVICE_INFO& d : vtDevices) {
    char* pszInCatalogue = sqlite3_mprintf(
        "select * from DcGlobalDevices where DevTypeId=%d AND VendorId=%u AND ProductId=%u AND "
        "SerialNo=%Q;",
        d.DevTypeId, static_cast<unsigned>(d.VendorId), static_cast<unsigned>(d.ProductId),
        d.SerialNo);
    const size_t nInCatalogue = StepCount(db, pszInCatalogue);
    sqlite3_free(pszInCatalogue);
    if (nInCatalogue > 0) continue;
    char* pszKnown = sqlite3_mprintf(
        "select EnumDevId from DcEnumDevices where DevTypeId=%d AND VendorId=%u AND ProductId=%u "
        "AND SerialNo=%Q;",
        d.DevTypeId, static_cast<unsigned>(d.VendorId), static_cast<unsigned>(d.ProductId),
        d.SerialNo);
    const int nKnown = Scalar(db, pszKnown);
    sqlite3_free(pszKnown);
    char* pszWrite = nullptr;
    if (nKnown > 0) {
      pszWrite = sqlite3_mprintf(
          "update DcEnumDevices set ComputerName=%Q,ComputerGuid=%Q where EnumDevId=%d;",
          d.ComputerName, d.ComputerGuid, nKnown);
    } else {
      Scalar(db, "select count(EnumDevId) from DcEnumDevices;");
      const int nId = Scalar(db, "select max(EnumDevId) from DcEnumDevices;") + 1;
      pszWrite = sqlite3_mprintf(
          "insert into DcEnumDevices (EnumDevId,DeviceName,DevGuid,DevTypeId,Description,"
          "VendorId,VendorName,ProductId,ProductName,SerialNo,Size,ComputerName,ComputerGuid,"
          "DetectTime ) values (%d, %Q, %Q, %d, %Q, %u, %Q, %u, %Q, %Q, %lu, %Q, %Q, %lld);",
          nId, d.ProductName, d.DevGuid, d.DevTypeId, d.Description,
          static_cast<unsigned>(d.VendorId), d.VendorName, static_cast<unsigned>(d.ProductId),
          d.ProductName, d.SerialNo, static_cast<unsigned long>(d.Size), d.ComputerName,
          d.ComputerGuid, static_cast<long long>(d.DetectTime));
    }
    Exec(db, pszWrite);
    sqlite3_free(pszWrite);
  }
  Exec(db, "delete from DcGlobalMisc;");
  const size_t nCount = StepCount(db, "select * from DcEnumDevices;");
  char* pszSummary =
      sqlite3_mprintf("insert into DcGlobalMisc (MergingTime,EnumDevCount ) values (%lld, %lu);",
                      static_cast<long long>(time(nullptr)), static_cast<unsigned long>(nCount));
  Exec(db, pszSummary);
  sqlite3_free(pszSummary);
  Exec(db, "commit transaction;");
  sqlite3_close_v2(db);
}

void WriterFloor(benchmark::State& state, bool bKnown) {
  ReportRounds(state, bKnown, [](const std::vector<DC_DEVTYPE_DEVICE_INFO>& vtDevices) {
    WriteFloor(vtDevices);
    return true;
  });
}

void BM_Floor_Writer_NewDevices(benchmark::State& state) { WriterFloor(state, false); }
void BM_Floor_Writer_KnownDevices(benchmark::State& state) { WriterFloor(state, true); }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void Register(const char* pszName, void (*pfn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(pszName, pfn)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max);
}

int Run(int argc, char** argv) {
  if (!LoadCatalogue()) {
    std::fprintf(stderr, "cannot load the catalogue\n");
    return 1;
  }
  Register("GetGlobalDevicesByName/whole", BM_ByName_Whole);
  Register("Floor/GetGlobalDevicesByName/whole", BM_Floor_ByName_Whole);
  Register("GetGlobalDevicesByName/search_page", BM_ByName_SearchPage);
  Register("Floor/GetGlobalDevicesByName/search_page", BM_Floor_ByName_SearchPage);
  Register("DBWriteEnumeratedDevicesByComputer/new_50", BM_Writer_NewDevices);
  Register("Floor/DBWriteEnumeratedDevicesByComputer/new_50", BM_Floor_Writer_NewDevices);
  Register("DBWriteEnumeratedDevicesByComputer/known_50", BM_Writer_KnownDevices);
  Register("Floor/DBWriteEnumeratedDevicesByComputer/known_50", BM_Floor_Writer_KnownDevices);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, false, Run); }
