// What every settings export says of arguments it cannot use: no file is
// made, and the code tells why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "polsett/dlp/dlp_admnsett.h"
#include "polsett/polsett.h"

namespace {

// One export with the arguments the cases vary: the path buffer, its
// capacity, the error pointer, and whether the export's list is given.
using ExportCall = std::function<bool(WCHAR*, DWORD, DWORD*, bool bList)>;

// The one-id list handed to the exports when a case gives a list; kNoPolicies stands for no list
// where an export takes a vector rather than a pointer.
const std::vector<WORD> kPolicies = {1};
const std::vector<WORD> kNoPolicies;

// A list of one exception with a one-character name, so the list is not empty.
std::vector<FIREWALL_EXCEPTION> OneException() {
  std::vector<FIREWALL_EXCEPTION> vtList(1);
  vtList[0].ExceptionName[0] = u'x';
  return vtList;
}

// bTakesList marks the exports whose call receives a list, so only they are run with the "empty
// list" case.
struct ExportEntry {
  const char* pszName;
  bool bTakesList;
  ExportCall call;
};

// Each entry calls one export with the case's buffer, capacity and error pointer. With no list, 53
// and 80 get an empty vector while 76 gets a null pointer; entries without a list ignore the flag.
const ExportEntry kExports[] = {
    {"53", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) { return DBExportPolicies(l ? &kPolicies : &kNoPolicies, p, n, e); }},
    {"76", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) { return DBExportPoliciesEx(l ? &kPolicies : nullptr, p, n, e); }},
    {"80", true,
     [](WCHAR* p, DWORD n, DWORD* e, bool l) {
       // The vector outlives the export call, so the pointer handed to it stays valid for the
       // whole call.
       const std::vector<FIREWALL_EXCEPTION> vtList = l ? OneException() : std::vector<FIREWALL_EXCEPTION>();
       return DBExportFirewallExceptions(1, &vtList, p, n, e);
     }},
    {"100", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportGroupsAndPolicies(p, n, 1, e, 1); }},
    {"113", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportWebConUser(p, n, e); }},
    {"124", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportDLPOnDemandSettings(p, n, e); }},
    {"125", false, [](WCHAR* p, DWORD n, DWORD* e, bool) { return DBExportDLPScheduleSettings(1, p, n, e); }},
};

// One kind of unusable argument and the code expected after it; 99 matches only when the export
// never wrote through a null error pointer.
struct BadInput {
  const char* pszName;
  bool bBuffer;
  DWORD dwCapacity;
  bool bErrorPointer;
  bool bList;
  DWORD dwError;  // the code after the call (99 when it is not written)
};

class BadInputsTest : public export_test::ExportTest {};

// Every export meets every bad input and must return false, leave the expected code and make no
// new file.
TEST_F(BadInputsTest, EveryExportRefusesWithoutMakingAFile) {
  // A capacity of 12 characters is expected to be refused with code 1, like a null buffer or a
  // capacity of 0.
  const BadInput cases[] = {
      {"null pdwError", true, MAX_PATH, false, true, 99},
      {"null buffer", false, MAX_PATH, true, true, 1},
      {"size 0", true, 0, true, true, 1},
      {"no name fits", true, 12, true, true, 1},
      {"empty list", true, MAX_PATH, true, false, 1},
  };
  for (const ExportEntry& e : kExports) {
    for (const BadInput& c : cases) {
      // An export that takes no list ignores the flag, so this case would only repeat the full
      // call.
      if (!c.bList && !e.bTakesList) continue;
      SCOPED_TRACE(std::string(e.pszName) + ": " + c.pszName);
      // The file count is taken before the call, so any file the failed export left behind shows
      // as a change.
      const int nBefore = export_test::FilesWithPrefix("");
      WCHAR wszPath[MAX_PATH] = {};
      // 99 is not among the codes an export returns, so it shows whether the error was written.
      DWORD dwError = 99;
      EXPECT_FALSE(e.call(c.bBuffer ? wszPath : nullptr, c.dwCapacity,
                          c.bErrorPointer ? &dwError : nullptr, c.bList));
      EXPECT_EQ(dwError, c.dwError);
      EXPECT_EQ(export_test::FilesWithPrefix(""), nBefore);
    }
  }
}

// Every import of a file refuses a path that names no regular file before
// it opens it: opening a FIFO to read waits for a writer that may never come.
using ImportCall = std::function<bool(const WCHAR*, DWORD*)>;

struct ImportEntry {
  const char* pszName;
  ImportCall call;
};

namespace fs = std::filesystem;

// Each entry wraps one import; lists an import hands back are freed with their own release call,
// so one case leaves nothing to the next.
const ImportEntry kImports[] = {
    {"54", [](const WCHAR* f, DWORD* e) {
       std::vector<WORD> vtIds = {1};
       return DBImportPolicies(&vtIds, f, e);
     }},
    {"101", [](const WCHAR* f, DWORD* e) {
       std::vector<WORD> vtIds;
       return DBImportGroupsAndPolicies(&vtIds, f, 2, 1, e);
     }},
    {"115", [](const WCHAR* f, DWORD* e) { return DBImportSinglePolicyFromCloud(nullptr, nullptr, f, e); }},
    {"81", [](const WCHAR* f, DWORD* e) {
       // Starts null, so it is freed only when the import handed a list back.
       std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
       const bool bDone = DBImportFirewallExceptions(1, f, &pvtList, e);
       if (pvtList != nullptr) FreePointerEx(pvtList, 4);
       return bDone;
     }},
    {"policy list", [](const WCHAR* f, DWORD* e) {
       std::vector<ACPOLICY>* pvtList = nullptr;
       const bool bDone = DBReadDBForPolicies(f, &pvtList, e);
       if (pvtList != nullptr) DBFreePolicyVector(pvtList);
       return bDone;
     }},
    {"114", [](const WCHAR* f, DWORD* e) { return DBImportWebConUser(f, e); }},
    {"dictionary", [](const WCHAR* f, DWORD* e) { return DlpImportDictionary(f, e); }},
    {"DLP applications", [](const WCHAR* f, DWORD* e) { return DBDlpAdmnSettImport(0, f, e); }},
    {"DLP domains", [](const WCHAR* f, DWORD* e) { return DBDlpAdmnSettImport(1, f, e); }},
    {"DLP file types", [](const WCHAR* f, DWORD* e) { return DBDlpAdmnSettImport(2, f, e); }},
    {"DLP network shares", [](const WCHAR* f, DWORD* e) { return DBDlpAdmnSettImport(3, f, e); }},
};

// Each import runs on its own thread, so an import blocked on opening the FIFO shows as a timeout
// rather than hanging the test.
TEST_F(BadInputsTest, EveryImportRefusesAFifoWithoutOpeningIt) {
  const fs::path fifo = catalogue_test::TempFolder() / "import.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::u16string wstrFifo = plat::ToU16(fifo.string());
  // Dumped before the imports and compared at the end: no refused import may change a policy.
  const std::string strBefore = export_test::Dump(Db(), "select * from policy order by PolicyId;");
  for (const ImportEntry& e : kImports) {
    SCOPED_TRACE(e.pszName);
    DWORD dwError = 99;
    std::future<bool> done =
        std::async(std::launch::async, [&] { return e.call(wstrFifo.c_str(), &dwError); });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the import opened the FIFO and waits for a writer";
      // A writer that comes and goes lets the blocked open return.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    EXPECT_FALSE(done.get());
    // Every import gives the same code 1 for a path that is no regular file.
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_EQ(export_test::Dump(Db(), "select * from policy order by PolicyId;"), strBefore);
  fs::remove(fifo);
}

}  // namespace
