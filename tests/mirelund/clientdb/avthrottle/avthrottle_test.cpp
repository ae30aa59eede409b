// The antivirus-download throttle: rows written under the machine-wide
// mutex (also across processes, and after a holder died), refused once let
// through, updated, read, listed oldest first, counted and purged.
#include "clientdb/avthrottle/avthrottle.h"

#include <gtest/gtest.h>
#include <platform/sync.h>
#include <tobrane/tobrane.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "clientdb_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace clientdb_test {
namespace {

// Zero-initialised, and strncpy copies at most sizeof(guid) - 1 characters, so the GUID is always
// terminated; a longer one is cut short.
AVTHROTTLE_INFO Info(const std::string& guid, WORD wInstalled, WORD wVisited, INT64 llTime) {
  AVTHROTTLE_INFO info = {};
  std::strncpy(info.guid, guid.c_str(), sizeof(info.guid) - 1);
  info.is_avinstalled = wInstalled;
  info.is_visited = wVisited;
  info.av_download_req_time = llTime;
  return info;
}

// The insert's mutex, as another process of the server opens it.
HANDLE OpenThrottleMutex() {
  WCHAR wszName[MAX_PATH] = {};
  // Returns null if the name can't be built, and the holder child treats that as failure.
  if (!GetEventNameByVersionW(u"Global\\ORV_AvThrottle_DB_Lock", wszName, MAX_PATH)) return nullptr;
  // With FALSE, CreateMutexW opens the named mutex (or creates it) without taking ownership. The
  // holder waits on it separately.
  return CreateMutexW(nullptr, FALSE, wszName);
}

class AvThrottle : public ClientDbTest {
 protected:
  bool Insert(const AVTHROTTLE_INFO& info, DWORD* pdwError) {
    // The export takes a non-const pointer, so it gets a local copy.
    AVTHROTTLE_INFO copy = info;
    return DBInsertAVThrottleRecord(&copy, pdwError);
  }
  void Row(const std::string& guid, int nInstalled, int nVisited, long long llTime) {
    // Writes the row straight to the table with a fifth column of 0, bypassing the library and its
    // mutex.
    db_.exec("insert into avthrottle values ('" + guid + "', " + std::to_string(nInstalled) + ", " +
             std::to_string(nVisited) + ", " + std::to_string(llTime) + ", 0)");
  }
  // guid:installed:visited:time:fifth of every row, in guid order.
  std::string Rows() {
    std::string text;
    // The GUID may be NULL once the column is made nullable, and the other columns are never NULL
    // here.
    for (const auto& row : db_.query("select * from avthrottle order by guid"))
      text += row[0].value_or("NULL") + ":" + *row[1] + ":" + *row[2] + ":" + *row[3] + ":" +
              *row[4] + " ";
    return text;
  }
  std::vector<std::string> Waiting(DWORD* pdwCount, DWORD* pdwError) {
    // The library allocates the list, and it must go back through
    // DBFreeAVThrottleNotVisitedClients.
    std::vector<AvThrottleGuid>* pvt = nullptr;
    const bool bOk = DBGetAVThrottleNotVisitedClients(&pvt, pdwCount, pdwError);
    // Success and an error of 0 are expected to go together.
    EXPECT_EQ(bOk, *pdwError == 0);
    std::vector<std::string> guids;
    // On failure no list is returned, so the result is empty.
    if (pvt == nullptr) return guids;
    for (const AvThrottleGuid& guid : *pvt) guids.emplace_back(guid.data());
    EXPECT_TRUE(DBFreeAVThrottleNotVisitedClients(pvt));
    return guids;
  }
};

TEST_F(AvThrottle, ASecondInsertUpdatesInPlaceAndAVisitedRowIsRefused) {
  DWORD dwError = 77;
  ASSERT_TRUE(Insert(Info("g-1", 0, 0, 100), &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  // Setting reserved to 42 lets the next insert show whether the row was updated in place or
  // replaced.
  db_.exec("update avthrottle set reserved = 42");
  // This time needs more than 32 bits. Reserved stays 42 after the insert, so the row was updated,
  // not recreated.
  ASSERT_TRUE(Insert(Info("g-1", 1, 0, 5000000000LL), &dwError)) << dwError;
  EXPECT_EQ(Rows(), "g-1:1:0:5000000000:42 ");
  db_.exec("update avthrottle set is_visited = 1");
  // Once the row is marked visited, a new insert fails with 1 and leaves the row as it was.
  EXPECT_FALSE(Insert(Info("g-1", 0, 0, 7), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Rows(), "g-1:1:1:5000000000:42 ");
}

TEST_F(AvThrottle, AnApostropheGuidHarmsNoOtherRow) {
  const std::string quote = kQuoteGuid;
  Row(kVictimGuid, 0, 0, 1);
  DWORD dwError = 77;
  ASSERT_TRUE(Insert(Info(quote, 0, 0, 2), &dwError)) << dwError;
  // The record's own GUID is empty. The update goes by its first argument, and the read below
  // still returns the apostrophe GUID.
  AVTHROTTLE_INFO update = Info("", 1, 1, 3);
  ASSERT_TRUE(DBUpdateAVThrottleRecord(quote.c_str(), &update, &dwError)) << dwError;
  AVTHROTTLE_INFO read = {};
  ASSERT_TRUE(DBGetAVThrottelClientInfo(quote.c_str(), &read, &dwError)) << dwError;
  EXPECT_EQ(std::string(read.guid), quote);
  EXPECT_EQ(read.is_avinstalled, 1);
  EXPECT_EQ(read.is_visited, 1);
  EXPECT_EQ(static_cast<INT64>(read.av_download_req_time), 3);
  ASSERT_TRUE(DBDeleteAVThrottleRecord(quote.c_str(), &dwError)) << dwError;
  EXPECT_EQ(Rows(), std::string(kVictimGuid) + ":0:0:1:0 ");
  // A GUID crafted to widen the statements matches no row.
  const std::string crafted = "x' or '1'='1";
  // The update matches no row and fails with 7, while deleting a missing row still succeeds.
  EXPECT_FALSE(DBUpdateAVThrottleRecord(crafted.c_str(), &update, &dwError));
  EXPECT_EQ(dwError, 7u);
  ASSERT_TRUE(DBDeleteAVThrottleRecord(crafted.c_str(), &dwError));
  EXPECT_EQ(Rows(), std::string(kVictimGuid) + ":0:0:1:0 ");
}

TEST_F(AvThrottle, UpdateAndReadOfAMissingRow) {
  AVTHROTTLE_INFO info = Info("", 1, 1, 1);
  DWORD dwError = 77;
  // For a missing row, update fails with 7 and read with 11.
  EXPECT_FALSE(DBUpdateAVThrottleRecord("none", &info, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_FALSE(DBGetAVThrottelClientInfo("none", &info, &dwError));
  EXPECT_EQ(dwError, 11u);
  Row("g-1", 0, 0, 1);
  // A negative time is stored as it is.
  info = Info("", 0, 1, -5);
  ASSERT_TRUE(DBUpdateAVThrottleRecord("g-1", &info, &dwError)) << dwError;
  EXPECT_EQ(Rows(), "g-1:0:1:-5:0 ");
}

TEST_F(AvThrottle, WaitingClientsOldestFirstAndCountedAsHandedOut) {
  // The rows are inserted out of time order, so the order of the result comes from the query. The
  // visited row and the installed row are left out.
  Row("late", 0, 0, 300);
  Row("early", 0, 0, 100);
  Row("middle", 0, 0, 200);
  Row("visited", 0, 1, 50);
  Row("installed", 1, 0, 50);
  DWORD dwCount = 77;
  DWORD dwError = 77;
  EXPECT_EQ(Waiting(&dwCount, &dwError), (std::vector<std::string>{"early", "middle", "late"}));
  EXPECT_EQ(dwCount, 3u);
  EXPECT_EQ(dwError, 0u);
  // A row without a GUID adds no GUID and is not counted.
  db_.exec(
      "alter table avthrottle drop primary key, modify guid varchar(64) null; "
      "insert into avthrottle values (NULL, 0, 0, 1, 0)");
  EXPECT_EQ(Waiting(&dwCount, &dwError), (std::vector<std::string>{"early", "middle", "late"}));
  EXPECT_EQ(dwCount, 3u);
  // A GUID that does not fit its buffer fails the call.
  Row(std::string(40, 'g'), 0, 0, 1);
  EXPECT_TRUE(Waiting(&dwCount, &dwError).empty());
  EXPECT_EQ(dwError, 1u);
}

TEST_F(AvThrottle, PurgeAtZeroMinutesCountsAndDeletesLetThroughRows) {
  DWORD dwCount = 77;
  DWORD dwError = 77;
  // On an empty table the purge fails with 11.
  EXPECT_FALSE(DBDeleteAVThrottleOldRecords(0, &dwCount, &dwError));
  EXPECT_EQ(dwError, 11u);
  const long long llNow = static_cast<long long>(std::time(nullptr));
  // Only visited and not-installed rows are counted and purged, so "installed" and "waiting" stay
  // in every step.
  Row("old", 0, 1, llNow - 10);
  Row("older", 0, 1, llNow - 4000);
  Row("future", 0, 1, llNow + 1000);
  Row("installed", 1, 1, llNow - 10);
  Row("waiting", 0, 0, llNow - 10);
  // Three rows qualify: old, older and future.
  ASSERT_TRUE(DBGetAVThrottleClientRecordCount(&dwCount, &dwError));
  EXPECT_EQ(dwCount, 3u);
  // An hour keeps the younger row.
  ASSERT_TRUE(DBDeleteAVThrottleOldRecords(60, &dwCount, &dwError)) << dwError;
  EXPECT_EQ(dwCount, 1u);
  // An age of 0 deletes "old" but keeps "future", whose time is ahead of now.
  ASSERT_TRUE(DBDeleteAVThrottleOldRecords(0, &dwCount, &dwError)) << dwError;
  EXPECT_EQ(dwCount, 1u);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select group_concat(guid order by guid) from avthrottle"),
            "future,installed,waiting");
  // The largest age does not wrap to a negative one.
  ASSERT_TRUE(DBDeleteAVThrottleOldRecords(0xFFFFFFFFu, &dwCount, &dwError));
  EXPECT_EQ(dwCount, 0u);
  EXPECT_EQ(Number("select count(*) from avthrottle"), 3);
}

TEST_F(AvThrottle, TwoProcessesInsertingOneGuidLeaveOneRow) {
  constexpr int kRounds = 30;
  // The child makes its own pool: none may be inherited.
  DestroyMySQLConnectionPool();
  // The child blocks in Await until Release, so both loops of 30 inserts start together.
  orvtest::ChildProcess child([](orvtest::ChildProcess& self) {
    self.Await();
    int nFailed = 0;
    for (int i = 0; i < kRounds; ++i) {
      DWORD dwError = 0;
      AVTHROTTLE_INFO info = Info("shared", 0, 0, 2000 + i);
      if (!DBInsertAVThrottleRecord(&info, &dwError)) ++nFailed;
    }
    // The child's failure count becomes its exit code, read through Wait.
    return nFailed;
  });
  ASSERT_TRUE(child.started());
  child.Release();
  int nFailed = 0;
  for (int i = 0; i < kRounds; ++i) {
    DWORD dwError = 0;
    if (!Insert(Info("shared", 0, 0, 1000 + i), &dwError)) ++nFailed;
  }
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(nFailed, 0);
  // All 60 inserts of the one GUID succeed and leave a single row.
  EXPECT_EQ(Number("select count(*) from avthrottle"), 1);
}

TEST_F(AvThrottle, TheInsertWaitsForTheHolderAndOutlivesADeadOne) {
  // Runs twice: once with the holder releasing the mutex, once with it killed while holding it.
  for (const bool bKill : {false, true}) {
    SCOPED_TRACE(bKill ? "holder killed" : "holder releases");
    db_.exec("delete from avthrottle");
    orvtest::ChildProcess holder([](orvtest::ChildProcess& self) {
      HANDLE hMutex = OpenThrottleMutex();
      // The holder takes the mutex, signals with Tell, then blocks until the parent releases it.
      if (hMutex == nullptr || WaitForSingleObject(hMutex, INFINITE) != WAIT_OBJECT_0) return 1;
      self.Tell();
      self.Await();
      ReleaseMutex(hMutex);
      CloseHandle(hMutex);
      return 0;
    });
    // Waits for the holder's signal, so the mutex is held before the insert thread starts.
    ASSERT_TRUE(holder.AwaitChild(10000));
    std::atomic<bool> bDone{false};
    DWORD dwError = 77;
    std::thread inserter([&] {
      EXPECT_TRUE(Insert(Info("g-1", 0, 0, 1), &dwError));
      bDone = true;
    });
    // After 300 ms the insert must still be blocked on the held mutex.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bDone);
    if (bKill) {
      // The holder dies still owning the mutex, and the insert is still expected to succeed.
      holder.Kill();
    } else {
      holder.Release();
      EXPECT_EQ(holder.Wait(), 0);
    }
    // Joined before checking dwError, because the thread writes it.
    inserter.join();
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Number("select count(*) from avthrottle"), 1);
  }
}

TEST_F(AvThrottle, NullArgumentsAreRefused) {
  AVTHROTTLE_INFO info = Info("g", 0, 0, 0);
  std::vector<AvThrottleGuid>* pvt = nullptr;
  DWORD dwCount = 0;
  // Every call shares one signature, so the loop can run each one with and without an error
  // pointer.
  struct Case {
    const char* name;
    bool (*call)(AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*, DWORD*);
  };
  const Case cases[] = {
      {"count", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*,
                   DWORD* e) { return DBGetAVThrottleClientRecordCount(nullptr, e); }},
      {"waiting list",
       [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*, DWORD* e) {
         // Null list and null count pointers together.
         return DBGetAVThrottleNotVisitedClients(nullptr, nullptr, e);
       }},
      {"waiting count", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>** v, DWORD*,
                           DWORD* e) { return DBGetAVThrottleNotVisitedClients(v, nullptr, e); }},
      {"delete", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*,
                    DWORD* e) { return DBDeleteAVThrottleRecord(nullptr, e); }},
      {"insert", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*,
                    DWORD* e) { return DBInsertAVThrottleRecord(nullptr, e); }},
      {"update guid", [](AVTHROTTLE_INFO* i, std::vector<AvThrottleGuid>**, DWORD*,
                         DWORD* e) { return DBUpdateAVThrottleRecord(nullptr, i, e); }},
      {"update record", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*,
                           DWORD* e) { return DBUpdateAVThrottleRecord("g", nullptr, e); }},
      {"read", [](AVTHROTTLE_INFO*, std::vector<AvThrottleGuid>**, DWORD*,
                  DWORD* e) { return DBGetAVThrottelClientInfo("g", nullptr, e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&info, &pvt, &dwCount, &dwError));
    EXPECT_EQ(dwError, 1u);
    // Without an error pointer the calls only return false.
    EXPECT_FALSE(c.call(&info, &pvt, &dwCount, nullptr));
  }
  DWORD dwError = 77;
  // A null count pointer fails without writing the error, which keeps 77, unlike the cases above.
  EXPECT_FALSE(DBDeleteAVThrottleOldRecords(0, nullptr, &dwError));
  EXPECT_EQ(dwError, 77u);
  // Freeing a null list returns false.
  EXPECT_FALSE(DBFreeAVThrottleNotVisitedClients(nullptr));
}

}  // namespace
}  // namespace clientdb_test
