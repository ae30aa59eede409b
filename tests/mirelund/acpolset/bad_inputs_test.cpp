// What every settings export says of arguments it cannot use: no file is
// made, and the code tells why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acadmnst/webusers_transfer.h"
#include "acpolset/acpolset.h"
#include "export_test_util.h"

namespace {

// One export with the arguments the cases vary: the path buffer, its
// capacity, the error pointer, and whether the export's list is given.
using ExportCall = std::function<bool(WCHAR*, DWORD, DWORD*, bool bList)>;

const std::vector<WORD> kPolicies = {1};
const std::vector<WORD> kNoPolicies;

std::vector<FIREWALL_EXCEPTION> OneException() {
  std::vector<FIREWALL_EXCEPTION> vtList(1);
  vtList[0].ExceptionName[0] = u'x';
  return vtList;
}

struct ExportEntry {
  const char* pszName;
  bool bTakesList;
  ExportCall call;
};

const ExportEntry kExports[] = {
    {"53", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) { return DBExportPolicies(l ? &kPolicies : &kNoPolicies, p, n, e); }},
    {"76", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) { return DBExportPoliciesEx(l ? &kPolicies : nullptr, p, n, e); }},
    {"80", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) {
       const std::vector<FIREWALL_EXCEPTION> vtList = l ? OneException() : std::vector<FIREWALL_EXCEPTION>();
       return DBExportFirewallExceptions(1, &vtList, p, n, e);
     }},
    {"100", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportGroupsAndPolicies(p, n, 1, e, 1); }},
    {"113", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportWebConUser(p, n, e); }},
    {"124", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportDLPOnDemandSettings(p, n, e); }},
    {"125", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportDLPScheduleSettings(1, p, n, e); }},
};

struct BadInput {
  const char* pszName;
  bool bBuffer;
  DWORD dwCapacity;
  bool bErrorPointer;
  bool bList;
  DWORD dwError;  // the code after the call (99 when it is not written)
};

class BadInputsTest : public export_test::ExportTest {};

TEST_F(BadInputsTest, EveryExportRefusesWithoutMakingAFile) {
  const BadInput cases[] = {
      {"null pdwError", true, MAX_PATH, false, true, 99},
      {"null buffer", false, MAX_PATH, true, true, 1},
      {"size 0", true, 0, true, true, 1},
      {"no name fits", true, 12, true, true, 1},
      {"empty list", true, MAX_PATH, true, false, 1},
  };
  for (const ExportEntry& e : kExports) {
    for (const BadInput& c : cases) {
      if (!c.bList && !e.bTakesList) continue;
      SCOPED_TRACE(std::string(e.pszName) + ": " + c.pszName);
      const int nBefore = export_test::FilesWithPrefix("");
      WCHAR wszPath[MAX_PATH] = {};
      DWORD dwError = 99;
      EXPECT_FALSE(e.call(c.bBuffer ? wszPath : nullptr, c.dwCapacity,
                          c.bErrorPointer ? &dwError : nullptr, c.bList));
      EXPECT_EQ(dwError, c.dwError);
      EXPECT_EQ(export_test::FilesWithPrefix(""), nBefore);
    }
  }
}

}  // namespace
