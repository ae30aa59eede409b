// The floor of the SQLite benchmarks: the statements a library call ran,
// recorded from every connection the process opens (the library's too), then
// replayed through the SQLite C API on one connection, every column of every
// row read as text.
#ifndef ORV_BENCH_STATEMENT_FLOOR_H
#define ORV_BENCH_STATEMENT_FLOOR_H

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace statementfloor {

inline bool& Recording() {
  static bool bRecording = false;
  return bRecording;
}

inline std::vector<std::string>& Statements() {
  static std::vector<std::string> vtStatements;
  return vtStatements;
}

inline int TraceStatement(unsigned, void*, void*, void* pSql) {
  if (Recording()) Statements().emplace_back(static_cast<const char*>(pSql));
  return 0;
}

inline int TraceConnection(sqlite3* pDB, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(pDB, SQLITE_TRACE_STMT, TraceStatement, nullptr);
  return SQLITE_OK;
}

// Every connection opened from now on reports the statements it starts.
inline void TraceEveryConnection() {
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(TraceConnection));
}

// The statements that call runs, in order; empty when it fails.
template <typename Call>
std::vector<std::string> Record(const Call& call) {
  Statements().clear();
  Recording() = true;
  const bool bCalled = call();
  Recording() = false;
  if (!bCalled) Statements().clear();
  return Statements();
}

// Runs the statements once on the connection, every column of every row
// read as text.
inline void Replay(sqlite3* pDB, const std::vector<std::string>& vtStatements) {
  for (const std::string& strSql : vtStatements) {
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) continue;
    std::vector<std::string> vtValues;
    const int nColumns = sqlite3_column_count(pStmt);
    while (sqlite3_step(pStmt) == SQLITE_ROW) {
      for (int i = 0; i < nColumns; ++i) {
        const unsigned char* pszValue = sqlite3_column_text(pStmt, i);
        vtValues.emplace_back(pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "");
      }
    }
    sqlite3_finalize(pStmt);
    benchmark::DoNotOptimize(vtValues.data());
  }
}

// The statements' shapes (digits dropped) with the time each took in one
// replay, the costliest first, on standard error: where a call's time goes.
inline void PrintCostliest(sqlite3* pDB, const std::vector<std::string>& vtStatements, size_t nTop) {
  std::map<std::string, std::pair<double, int>> shapes;
  for (const std::string& strSql : vtStatements) {
    const auto start = std::chrono::steady_clock::now();
    Replay(pDB, {strSql});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::string strShape;
    for (char ch : strSql.substr(0, 160))
      if (ch < '0' || ch > '9') strShape += ch;
    shapes[strShape].first += ms;
    ++shapes[strShape].second;
  }
  std::vector<std::pair<double, std::string>> vtByCost;
  for (const auto& [strShape, cost] : shapes)
    vtByCost.emplace_back(cost.first, std::to_string(cost.second) + "x " + strShape);
  std::sort(vtByCost.rbegin(), vtByCost.rend());
  for (size_t i = 0; i < vtByCost.size() && i < nTop; ++i)
    std::fprintf(stderr, "%8.3f ms  %s\n", vtByCost[i].first, vtByCost[i].second.c_str());
}

}  // namespace statementfloor

#endif
