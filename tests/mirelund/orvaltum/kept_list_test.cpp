// The kept list of update managers: when it is read again, what is kept and
// what is not, on a fetch and a clock of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "orvaltum/kept_list.h"

namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// A MySQL stand-in: the list it holds, the code it fails with (0: none) and
// how often it was asked.
struct FakeSource {
  std::vector<std::string> vtNames;
  DWORD dwFailure = 0;
  int nFetches = 0;

  bool Fetch(std::vector<UM_BASIC_INFO>& vtList, DWORD* pdwError) {
    ++nFetches;
    vtList.clear();
    if (dwFailure != 0) {
      *pdwError = dwFailure;
      return false;
    }
    for (const std::string& strName : vtNames) {
      UM_BASIC_INFO um;
      um.strUmName = strName;
      vtList.push_back(um);
    }
    *pdwError = vtList.empty() ? ERR_MIRELUND_NO_RECORD : 0;
    return !vtList.empty();
  }
};

class KeptListTest : public ::testing::Test {
 protected:
  FakeSource source_;
  TimePoint now_{};
  uint64_t generation_ = 0;
  orvaltum::KeptUmList list_{[this](std::vector<UM_BASIC_INFO>& v, DWORD* p) { return source_.Fetch(v, p); },
                             [this] { return now_; }, [this] { return generation_; },
                             milliseconds(1000)};

  // The names the list gives, "!" and the code when it fails.
  std::string Names() {
    std::vector<UM_BASIC_INFO> vtList(1);  // a caller's stale entry goes
    DWORD dwError = 77;
    const bool bOk = list_.Get(vtList, &dwError);
    std::string strText;
    for (const UM_BASIC_INFO& um : vtList) strText += um.strUmName + ";";
    return bOk ? strText : "!" + std::to_string(dwError);
  }
};

// Each step: move the clock, change the source (and perhaps the server),
// then read.
struct Step {
  int nAdvanceMs;
  std::vector<std::string> vtSource;
  DWORD dwFailure;
  bool bForget;
  bool bOtherServer;
  const char* pszRead;
  int nFetches;  // in total after the read
};

TEST_F(KeptListTest, FreshForOneSecondThenReadAgain) {
  const Step steps[] = {
      {0, {"a"}, 0, false, false, "a;", 1},
      {999, {"a", "b"}, 0, false, false, "a;", 1},  // kept: the change is not seen yet
      {1, {"a", "b"}, 0, false, false, "a;b;", 2},   // a second after the read
      {500, {"c"}, 0, true, false, "c;", 3},         // a write here forgets at once
      {10, {"e"}, 0, false, true, "e;", 4},          // so does another server
      {1000, {}, 0, false, false, "!11", 5},         // "none" is an answer, kept too
      {10, {"d"}, 0, false, false, "!11", 5},
      {1000, {"d"}, 9, false, false, "!9", 6},       // a failure is not kept
      {0, {"d"}, 0, false, false, "d;", 7},
  };
  for (const Step& step : steps) {
    now_ += milliseconds(step.nAdvanceMs);
    source_.vtNames = step.vtSource;
    source_.dwFailure = step.dwFailure;
    if (step.bForget) list_.Forget();
    if (step.bOtherServer) ++generation_;
    EXPECT_EQ(Names(), step.pszRead) << "at fetch " << source_.nFetches;
    EXPECT_EQ(source_.nFetches, step.nFetches);
  }
}

}  // namespace
