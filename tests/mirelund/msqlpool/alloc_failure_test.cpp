// Pooled connections and the connection settings when an allocation fails:
// each allocation of a call fails in turn, and the call must return (never
// throw), report a failure with a code, and leave no connection marked in
// use, nor one that the next call cannot use.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "alloc_failure_kinds.h"
#include "internal/internal.h"
#include "mysql_core_fixture.h"
#include "msqlpool/pool_pointer.h"
#include "msqlpool/msqlpool.h"
#include "msqlpool/pool.h"

namespace mirelund_test {
namespace {

using mirelund_test::AllocationFailureKind;
using mirelund_test::ExpectEveryAllocationFailureHandled;
using mirelund_test::kAllocationFailureKinds;

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

const long kMaxAllocations = 20000;

class AllocFailureTest : public MySqlCoreTest {
 protected:
  // A connection lost in use would keep the pool's unload waiting for ever:
  // after a failure the pool is dropped without it.
  void TearDown() override {
    if (HasFailure()) g_pMySQLConPool.store(nullptr);
    MySqlCoreTest::TearDown();
  }

  // With a limit of one connection, a grab succeeds only when no connection
  // is held: one lost in use would make it fail.
  void ExpectNoConnectionHeld(long nIndex) {
    CMySQLConnectionPool* pool = Pool();
    ASSERT_NE(pool, nullptr) << "allocation " << nIndex;
    POOLED_DB_OBJECT* object = pool->GrabObj();
    ASSERT_NE(object, nullptr) << "a connection stayed in use; allocation " << nIndex;
    pool->ReleaseObj(object->dbObj.connection());
  }

  // The open a normal call makes, and a statement on its connection: both
  // refilled tables hold their two rows.
  void ExpectNormalOpen(long nIndex) {
    CppMySqlDB handle;
    DWORD dwError = 77;
    ASSERT_TRUE(OpenMySQLDatabase(&handle, &dwError)) << "allocation " << nIndex;
    EXPECT_EQ(dwError, 0u) << "allocation " << nIndex;
    try {
      EXPECT_EQ(handle.runScalar("select count(*) from groups;"), 2) << "allocation " << nIndex;
      EXPECT_EQ(handle.runScalar("select count(*) from policy;"), 2) << "allocation " << nIndex;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "; allocation " << nIndex;
    }
    EXPECT_TRUE(CloseMySQLDatabase(&handle));
  }
};

// The sockets this process holds open: every MySQL connection has one, and
// once the pool is gone only the test's own connection is left.
size_t OpenSocketCount() {
  size_t nSockets = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind("socket:", 0) == 0) ++nSockets;
  }
  return nSockets;
}

const AllocationFailureKind& kOwn = kAllocationFailureKinds[0];

// Runs call() with allocation n of the kind failing, for every n until a
// run makes no failing allocation; check(n, fired) follows each run.
template <typename Call, typename Check>
void ForEveryAllocation(const AllocationFailureKind& kind, Call call, Check check) {
  for (long n = 0; n < kMaxAllocations; ++n) {
    bool bThrew = false;
    kind.pfnFail(n);
    try {
      call();
    } catch (...) {
      bThrew = true;
    }
    const bool bFired = kind.pfnDisarm();
    if (bThrew) {
      ADD_FAILURE() << "an exception left the call when allocation " << n << " failed";
      return;
    }
    check(n, bFired);
    if (::testing::Test::HasFailure() || !bFired) return;
  }
  ADD_FAILURE() << "the call makes more than " << kMaxAllocations << " allocations";
}

// The open with both MySQL tables empty, so every run refills them (a
// failed refill rolls back and leaves them empty for the next run), with
// the program's own allocations failing and with the client library's. The
// pool holds one connection: after every run the next open must get it in
// step with the server, and a statement on it must give its normal answer.
TEST_F(AllocFailureTest, OpenGivesTheConnectionBackOnEveryFailure) {
  SetPoolLimit(1);
  ASSERT_TRUE(mirelund_test::ClientAllocationsCanFail());
  for (const AllocationFailureKind& kind : kAllocationFailureKinds) {
    SCOPED_TRACE(kind.pszName);
    CppMySqlDB handle;
    DWORD dwError = 77;
    bool bOpened = false;
    ForEveryAllocation(
        kind,
        [&] {
          dwError = 77;
          bOpened = OpenMySQLDatabase(&handle, &dwError);
        },
        [&](long n, bool) {
          if (bOpened) {
            EXPECT_EQ(dwError, 0u) << "allocation " << n;
            EXPECT_TRUE(CloseMySQLDatabase(&handle));
          } else {
            // 1 no connection, 6 a refill, 9 a query or an exception.
            EXPECT_TRUE(dwError == ERR_MIRELUND_INVALID_PARAM || dwError == ERR_MIRELUND_INSERT ||
                        dwError == ERR_MIRELUND_QUERY)
                << "code " << dwError << "; allocation " << n;
            EXPECT_EQ(handle.connection(), nullptr) << "allocation " << n;
          }
          ExpectNormalOpen(n);
        });
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(db_.queryValue("select count(*) from groups"), "2");
  }
}

// Grabs that must make a new connection: each run gets a new pool. Once a
// run's pool is destroyed, no connection of it may still be open.
TEST_F(AllocFailureTest, GrabLosesNoConnectionOnEveryFailure) {
  SetPoolLimit(1);
  const size_t nBaseSockets = OpenSocketCount();
  CMySQLConnectionPool* pool = Pool();
  ASSERT_NE(pool, nullptr);
  POOLED_DB_OBJECT* object = nullptr;
  ForEveryAllocation(kOwn, [&] { object = pool->GrabObj(); },
                     [&](long n, bool) {
                       if (object != nullptr) pool->ReleaseObj(object->dbObj.connection());
                       ExpectNoConnectionHeld(n);
                       if (HasFailure()) return;
                       DestroyMySQLConnectionPool();
                       EXPECT_EQ(OpenSocketCount(), nBaseSockets)
                           << "a connection outside the pool stayed open; allocation " << n;
                       pool = Pool();
                       ASSERT_NE(pool, nullptr);
                     });
  EXPECT_NE(object, nullptr);
}

// The unload of a pool whose connections are all free: it must return and
// close every connection whichever allocation fails.
TEST_F(AllocFailureTest, UnloadClosesEveryConnectionOnEveryFailure) {
  SetPoolLimit(2);
  const size_t nBaseSockets = OpenSocketCount();
  const auto fillPool = [&] {
    CMySQLConnectionPool* pool = Pool();
    ASSERT_NE(pool, nullptr);
    POOLED_DB_OBJECT* first = pool->GrabObj();
    POOLED_DB_OBJECT* second = pool->GrabObj();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    pool->ReleaseObj(first->dbObj.connection());
    pool->ReleaseObj(second->dbObj.connection());
  };
  fillPool();
  ForEveryAllocation(kOwn, [&] { DestroyMySQLConnectionPool(); },
                     [&](long n, bool bFired) {
                       EXPECT_EQ(OpenSocketCount(), nBaseSockets)
                           << "a connection stayed open; allocation " << n;
                       if (bFired && !HasFailure()) fillPool();
                     });
}

TEST_F(AllocFailureTest, SettingsExportsHandleEveryFailure) {
  const MYSQL_SETTINGS original = SettingsFor(db_);
  ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    MYSQL_SETTINGS settings = original;
    return DBSetMySqlSettings(&settings, pdwError);
  });
  ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    MYSQL_SETTINGS read;
    const bool bRead = DBGetMySqlSettings(&read, pdwError);
    if (bRead) {
      EXPECT_EQ(std::memcmp(&read, &original, sizeof(read)), 0);
    }
    return bRead;
  });
}

}  // namespace
}  // namespace mirelund_test
