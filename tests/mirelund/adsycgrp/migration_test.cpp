// Group migration flags (exports 283-285) in the table the library creates.
#include <gtest/gtest.h>

#include <string>

#include "adsync_fixture.h"

namespace adsync_test {
namespace {

// Each helper asserts success and seeds the error with a non-zero value, so a code of 0 proves the
// export wrote it.
class MigrationTest : public AdSyncTest {
 protected:
  void Apply(WORD wGroupId, DWORD dwFlag) {
    // Brace order is group id first, then flag.
    GROUP_MIGRATION migration = {wGroupId, dwFlag};
    DWORD dwError = 77;
    ASSERT_TRUE(DBApplyMigrationForGroup(&migration, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  void Update(WORD wGroupId, DWORD dwFlag) {
    DWORD dwError = 77;
    ASSERT_TRUE(DBUpdateMigrationFlapForGroup(wGroupId, dwFlag, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  void ExpectFlag(WORD wGroupId, DWORD dwExpected) {
    DWORD dwFlag = 0;
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetMigrationFlagForGroup(wGroupId, &dwFlag, &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(dwFlag, dwExpected);
  }
  // For a group without a row the read fails with 11 and still writes 0 into the flag, overwriting
  // the seed of 77.
  void ExpectNoFlag(WORD wGroupId) {
    DWORD dwFlag = 77;
    DWORD dwError = 0;
    EXPECT_FALSE(DBGetMigrationFlagForGroup(wGroupId, &dwFlag, &dwError));
    EXPECT_EQ(dwError, 11u);
    EXPECT_EQ(dwFlag, 0u);
  }
};

TEST_F(MigrationTest, FirstReadCreatesTheTable) {
  // On a fresh database this first read fails, but it creates the groupmigration table that the
  // count below finds.
  ExpectNoFlag(5);
  EXPECT_EQ(Count("select count(*) from information_schema.tables where table_schema = database() "
                  "and table_name = 'groupmigration'"),
            1);
  ExpectNoFlag(5);  // an existing empty table is kept
}

TEST_F(MigrationTest, AppliedOnceAndChangedOnlyByUpdate) {
  ExpectNoFlag(5);
  Apply(5, 5);
  // A second apply for the same group neither changes the flag (it stays 5) nor adds a row. Only
  // Update replaces it.
  Apply(5, 7);
  ExpectFlag(5, 5);
  EXPECT_EQ(Count("select count(*) from groupmigration"), 1);
  Update(5, 7);
  ExpectFlag(5, 7);
}

TEST_F(MigrationTest, UpdateWithoutARowChangesNothing) {
  ExpectNoFlag(5);
  // With no row for the group the update still returns true with error 0, but it inserts nothing.
  Update(5, 3);
  ExpectNoFlag(5);
}

TEST_F(MigrationTest, AllBitsSetGoThroughTheSignedColumn) {
  ExpectNoFlag(5);
  // 0xFFFFFFFF is stored in the signed column as -1 and read back as 0xFFFFFFFF. 0xFFFFFFFE
  // becomes -2 in the same way.
  Apply(5, 0xFFFFFFFFu);
  EXPECT_EQ(Value("select MigrationFlag from groupmigration where GroupId=5"), "-1");
  ExpectFlag(5, 0xFFFFFFFFu);
  Apply(6, 1);
  Update(6, 0xFFFFFFFEu);
  EXPECT_EQ(Value("select MigrationFlag from groupmigration where GroupId=6"), "-2");
  ExpectFlag(6, 0xFFFFFFFEu);
}

// Only the read creates the table: the writers fail without it.
TEST_F(MigrationTest, WritersNeedTheTable) {
  // No read has run in this test, so the table is absent. Apply then fails with 7 and update with
  // 9.
  GROUP_MIGRATION migration = {5, 1};
  DWORD dwError = 0;
  EXPECT_FALSE(DBApplyMigrationForGroup(&migration, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_FALSE(DBUpdateMigrationFlapForGroup(5, 1, &dwError));
  EXPECT_EQ(dwError, 9u);
}

TEST_F(MigrationTest, ParameterErrors) {
  GROUP_MIGRATION migration = {5, 1};
  DWORD dwFlag = 0;
  EXPECT_FALSE(DBApplyMigrationForGroup(&migration, nullptr));
  EXPECT_FALSE(DBUpdateMigrationFlapForGroup(5, 1, nullptr));
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetMigrationFlagForGroup(5, &dwFlag, nullptr));
  // A null flag pointer fails without touching the error, which keeps its 77.
  EXPECT_FALSE(DBGetMigrationFlagForGroup(5, nullptr, &dwError));
  EXPECT_EQ(dwError, 77u);  // not written
  EXPECT_FALSE(DBApplyMigrationForGroup(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace adsync_test
