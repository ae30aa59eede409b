// DBGetAllPolicies followed by DBFreePolicy at 100, 1,000 and 8,000
// policies, against its floor: the same SELECT through the SQLite C API
// (prepared, every row stepped and every column's text read) on a
// connection kept open, as the library keeps its shared one. A second
// floor also builds and frees a list of nodes of the same size, which
// shows what the memory of the result costs on the machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/first_open.h"
#include "bench/support/mirelund_bench.h"
#include "grppol/grppol.h"

namespace {

const char kSelect[] = "select * from policy where PolicyId!=0 order by PolicyId;";

orvbench::SqliteFile g_db;

// The table holds policies 0 to nPolicies: "PreConfig" and nPolicies that
// DBGetAllPolicies returns.
bool LoadPolicies(int nPolicies) {
  try {
    g_db.Run("BEGIN IMMEDIATE TRANSACTION; delete from policy where PolicyId >= 2;");
    for (int nId = 2; nId <= nPolicies; ++nId)
      g_db.Run(orvbench::PolicyRowInsert(nId, orvbench::PolicyName(nId)));
    g_db.Run("COMMIT TRANSACTION;");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  return true;
}

void DBGetAllPolicies(benchmark::State& state) {
  for (auto _ : state) {
    ACPOLICY_LIST* pList = nullptr;
    DWORD dwError = 0;
    if (!DBGetAllPolicies(&pList, &dwError)) {
      state.SkipWithError("DBGetAllPolicies failed");
      break;
    }
    DBFreePolicy(pList);
  }
}

// The floors' own connection, kept open as the library keeps its shared one.
class FloorConnection {
 public:
  FloorConnection() {
    sqlite3_open_v2((orvbench::ConfigFolder() / "rizuvu.db").c_str(), &m_db,
                    SQLITE_OPEN_READWRITE, nullptr);
  }
  ~FloorConnection() { sqlite3_close_v2(m_db); }
  FloorConnection(const FloorConnection&) = delete;
  FloorConnection& operator=(const FloorConnection&) = delete;

  // Runs the SELECT, handing each row's statement to onRow; false (the
  // benchmark marked failed) when it does not prepare.
  template <class OnRow>
  bool SelectEveryRow(benchmark::State& state, const OnRow& onRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, kSelect, -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(m_db));
      return false;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) onRow(stmt);
    sqlite3_finalize(stmt);
    return true;
  }

 private:
  sqlite3* m_db = nullptr;
};

void CApiSelect(benchmark::State& state) {
  FloorConnection db;
  for (auto _ : state) {
    int64_t nBytes = 0;
    const bool bDone = db.SelectEveryRow(state, [&](sqlite3_stmt* stmt) {
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        nBytes += sqlite3_column_bytes(stmt, i);
      }
    });
    if (!bDone) break;
    benchmark::DoNotOptimize(nBytes);
  }
}

// The floor above with the list a caller gets: a zero-filled node of the
// list's size a row, the row's values copied into it, the nodes freed.
void CApiSelectIntoList(benchmark::State& state) {
  struct Node {
    unsigned char abyRecord[sizeof(ACPOLICY)];
    Node* pNext;
  };
  FloorConnection db;
  for (auto _ : state) {
    Node* pHead = nullptr;
    Node** ppTail = &pHead;
    const bool bDone = db.SelectEveryRow(state, [&](sqlite3_stmt* stmt) {
      Node* pNode = static_cast<Node*>(std::calloc(1, sizeof(Node)));
      size_t cbAt = 0;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* pText = sqlite3_column_text(stmt, i);
        const size_t cbText = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
        const size_t cbCopy = std::min(cbText, sizeof(pNode->abyRecord) - cbAt);
        if (pText != nullptr) std::memcpy(pNode->abyRecord + cbAt, pText, cbCopy);
        cbAt += cbCopy;
      }
      *ppTail = pNode;
      ppTail = &pNode->pNext;
    });
    while (pHead != nullptr) {
      Node* pNext = pHead->pNext;
      std::free(pHead);
      pHead = pNext;
    }
    if (!bDone) break;
  }
}

BENCHMARK(DBGetAllPolicies)
    ->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiSelect)
    ->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiSelectIntoList)
    ->Arg(100)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

int Run(int argc, char** argv) {
  if (!orvbench::OpenThroughLibrary()) return 1;
  try {
    g_db.Open((orvbench::ConfigFolder() / "rizuvu.db").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  orvbench::FloorReporter reporter("DBGetAllPolicies", {"CApiSelect", "CApiSelectIntoList"});
  return orvbench::RunSizes(argc, argv, {100, 1000, 8000}, LoadPolicies, reporter);
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, false, Run); }
