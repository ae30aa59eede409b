// Web-console users (module 6): one user by name or GUID in any ASCII
// case, the pending-task selector, the whole list, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acadmnst/webusers.h"
#include "guid_failure.h"
#include "store_fixture.h"

namespace admin_store_test {
namespace {

// The builder fills every field, including GUID "given-guid", TempPassword and LoginAttempts 4, so
// the tests can see which fields a write keeps or drops.
WEBCON_USER_INFO User(const std::u16string& name, const std::u16string& password,
                      BYTE bType = 1, DWORD dwPendingTask = 0, int64_t llLockTime = 0) {
  WEBCON_USER_INFO user{};
  SET_WIDE(user.Username, name);
  SET_NARROW(user.UserGUID, "given-guid");
  SET_WIDE(user.Password, password);
  user.UserType = bType;
  user.UserStatus = 1;
  user.PendingTask = dwPendingTask;
  SET_NARROW(user.EmailId, "user@example.com");
  SET_WIDE(user.TempPassword, u"Temp-0001");
  user.bIsTempPwdAuthenticated = 1;
  user.bIsAdminEmailIdSet = 1;
  user.LockTime = llLockTime;
  user.LoginAttempts = 4;
  return user;
}

class WebUsers : public StoreTest {
 protected:
  // Inserts one user as a single-user write; the error code.
  static DWORD Insert(const WEBCON_USER_INFO& user, BYTE bPendingTask = 0) {
    const HESTORIL_FILTER filter = UserFilter(u"", bPendingTask);
    return Write(6, &user, &filter, HESTORIL_USER_INSERT);
  }
  static DWORD Update(const std::u16string& address, const WEBCON_USER_INFO& user,
                      BYTE bPendingTask = 0) {
    const HESTORIL_FILTER filter = UserFilter(address, bPendingTask);
    return Write(6, &user, &filter, HESTORIL_USER_UPDATE);
  }
  static DWORD Delete(const std::u16string& address) {
    const HESTORIL_FILTER filter = UserFilter(address);
    return Write(6, nullptr, &filter, HESTORIL_USER_DELETE);
  }
  // Rows come back in insertion order, with the columns Username, UserGUID, PendingTask and
  // LockTime.
  static Rows Users() {
    return Select("select Username, UserGUID, PendingTask, LockTime from WebConUsers "
                  "order by rowid;");
  }
  static std::u16string StoredName(const Row& row) { return StoredWide(row[0]); }
};

TEST_F(WebUsers, ReadUpdateAndDeleteByACaseVariant) {
  // Admin has type 0, pending task 9 and lock time 1700000000, but is inserted without the
  // selector.
  ASSERT_EQ(Insert(User(u"Admin", u"First-Pw", 0, 9, 1700000000)), 0u);
  ASSERT_EQ(Insert(User(u"Bob", u"Bob-Pw")), 0u);
  const Rows stored = Users();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(StoredName(stored[0]), u"Admin");
  EXPECT_EQ(stored[0][1].size(), 36u);  // a new GUID, not the record's
  EXPECT_EQ(stored[0][2], "0");         // no pending task without the selector
  EXPECT_EQ(Select("select typeof(Username), typeof(Password) from WebConUsers;")[0],
            (Row{"text", "text"}));

  // The name is looked up in upper case, and the read returns the form stored at insert.
  const HESTORIL_FILTER filter = UserFilter(u"ADMIN");
  Read one(6, &filter);
  ASSERT_TRUE(one.ok) << one.error;
  const WEBCON_USER_INFO& admin = one.As<WEBCON_USER_INFO>();
  EXPECT_EQ(GET_WIDE(admin.Username), u"Admin");  // the stored form
  EXPECT_EQ(GET_WIDE(admin.Password), u"First-Pw");
  EXPECT_EQ(GET_WIDE(admin.TempPassword), u"Temp-0001");
  EXPECT_EQ(+admin.LockTime, 1700000000);
  EXPECT_EQ(+admin.LoginAttempts, 4u);

  // The update is addressed by another case variant, and the row count stays 2, so an update never
  // inserts.
  ASSERT_EQ(Update(u"aDMIN", User(u"Admin", u"Second-Pw", 0, 0, 42)), 0u);
  Read updated(6, &filter);
  ASSERT_TRUE(updated.ok);
  EXPECT_EQ(GET_WIDE(updated.As<WEBCON_USER_INFO>().Password), u"Second-Pw");
  EXPECT_EQ(+updated.As<WEBCON_USER_INFO>().LockTime, 42);
  EXPECT_EQ(Users().size(), 2u);

  ASSERT_EQ(Delete(u"admin"), 0u);
  const Rows left = Users();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(StoredName(left[0]), u"Bob");
}

TEST_F(WebUsers, FullLengthNonAsciiPasswordRoundTrips) {
  // 99 euro signs take 3 bytes each in UTF-8.
  const std::u16string password(99, u'\u20AC');  // 297 bytes of UTF-8
  ASSERT_EQ(Insert(User(u"Admin", password)), 0u);
  const HESTORIL_FILTER filter = UserFilter(u"admin");
  Read one(6, &filter);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(GET_WIDE(one.As<WEBCON_USER_INFO>().Password), password);
}

TEST_F(WebUsers, UnknownNamesAndAnEmptyTable) {
  CreateAllTables();
  const HESTORIL_FILTER ghost = UserFilter(u"ghost");
  Read none(6, &ghost);
  // An empty table gives 1, while an unknown name among existing users gives 15.
  EXPECT_EQ(none.error, 1u);  // no users at all
  ASSERT_EQ(Insert(User(u"Admin", u"Pw")), 0u);
  Read unknown(6, &ghost);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error, 15u);
  EXPECT_EQ(unknown.record, nullptr);
  // Updating or deleting an unknown name gives 1, not 15, and changes nothing.
  EXPECT_EQ(Update(u"ghost", User(u"ghost", u"Pw")), 1u);
  EXPECT_EQ(Delete(u"ghost"), 1u);
  EXPECT_EQ(Users().size(), 1u);
}

TEST_F(WebUsers, NamesEqualIgnoringCaseAreRefused) {
  ASSERT_EQ(Insert(User(u"Admin", u"Pw")), 0u);
  ASSERT_EQ(Insert(User(u"Bob", u"Pw")), 0u);
  const Rows before = Users();
  // An insert, a rename onto another user's name, and a list holding "x" and "X" are all refused
  // with 12, and the table stays as it was.
  EXPECT_EQ(Insert(User(u"aDmIn", u"Other")), 12u);
  EXPECT_EQ(Update(u"bob", User(u"ADMIN", u"Other")), 12u);
  std::vector<WEBCON_USER_INFO> list = {User(u"x", u"1"), User(u"X", u"2")};
  EXPECT_EQ(Write(6, &list), 12u);
  EXPECT_EQ(Users(), before);
  // A user may change the case of its own name.
  ASSERT_EQ(Update(u"bob", User(u"BOB", u"Pw")), 0u);
  EXPECT_EQ(StoredName(Users()[1]), u"BOB");
}

TEST_F(WebUsers, PendingTaskSelectorOnReadAndUpdate) {
  // Only Admin is written with the selector, so its task 7 is stored while Bob's task is stored as
  // 0.
  ASSERT_EQ(Insert(User(u"Admin", u"Pw", 0, 7), 1), 0u);
  ASSERT_EQ(Insert(User(u"Bob", u"Pw", 1, 7)), 0u);
  EXPECT_EQ(Users()[0][2], "7");
  EXPECT_EQ(Users()[1][2], "0");

  // With the selector an update writes the task and keeps the lock state.
  ASSERT_EQ(Update(u"BOB", User(u"Bob", u"Pw", 1, 3, 99), 1), 0u);
  EXPECT_EQ(Users()[1][2], "3");
  EXPECT_EQ(Users()[1][3], "0");
  // Without it the task stays and the lock state is written.
  ASSERT_EQ(Update(u"BOB", User(u"Bob", u"Pw", 1, 0, 99)), 0u);
  EXPECT_EQ(Users()[1][2], "3");
  EXPECT_EQ(Users()[1][3], "99");

  // Clearing Admin's task leaves Bob as the only user with a pending task, which the selector read
  // then lists.
  ASSERT_EQ(Update(u"admin", User(u"Admin", u"Pw", 0, 0), 1), 0u);
  HESTORIL_FILTER pending = UserFilter(u"admin", 1);  // the selector wins over one user
  Read list(6, &pending);
  ASSERT_TRUE(list.ok) << list.error;
  const auto& users = list.As<std::vector<WEBCON_USER_INFO>>();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(GET_WIDE(users[0].Username), u"Bob");
  EXPECT_EQ(+users[0].PendingTask, 3u);
}

TEST_F(WebUsers, ListIsReplacedWholeWithoutTasksOrLockState) {
  ASSERT_EQ(Insert(User(u"Old", u"Pw")), 0u);
  // The list replaces "Old" entirely; the pending tasks 5 and 6 are stored as 0.
  std::vector<WEBCON_USER_INFO> list = {User(u"Operator", u"Op-Pw", 2, 5, 1234),
                                        User(u"Admin", u"Ad-Pw", 0, 6, 5678)};
  ASSERT_EQ(Write(6, &list), 0u);
  const Rows stored = Users();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0][1], "given-guid");  // the list keeps its own GUIDs
  EXPECT_EQ(stored[0][2], "0");
  EXPECT_EQ(stored[1][2], "0");

  Read all(6);
  ASSERT_TRUE(all.ok) << all.error;
  const auto& users = all.As<std::vector<WEBCON_USER_INFO>>();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(GET_WIDE(users[0].Username), u"Admin");  // UserType order
  EXPECT_EQ(GET_WIDE(users[0].Password), u"Ad-Pw");
  EXPECT_EQ(+users[0].LockTime, 0);  // a list carries no lock state
  EXPECT_EQ(+users[0].LoginAttempts, 0u);
  const HESTORIL_FILTER filter = UserFilter(u"admin");
  Read one(6, &filter);
  ASSERT_TRUE(one.ok);
  // The list write did store the lock time; only a list read leaves it out.
  EXPECT_EQ(+one.As<WEBCON_USER_INFO>().LockTime, 5678);
}

TEST_F(WebUsers, AddressedByGuid) {
  ASSERT_EQ(Insert(User(u"Admin", u"Pw")), 0u);
  // The test takes the GUID the insert generated from the table.
  const std::string guid = Users()[0][1];
  const HESTORIL_FILTER byGuid = UserFilter(u"", 0, guid);
  Read one(6, &byGuid);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(GET_WIDE(one.As<WEBCON_USER_INFO>().Username), u"Admin");
  const WEBCON_USER_INFO renamed = User(u"Renamed", u"Pw");
  ASSERT_EQ(Write(6, &renamed, &byGuid, HESTORIL_USER_UPDATE), 0u);
  EXPECT_EQ(StoredName(Users()[0]), u"Renamed");
  ASSERT_EQ(Write(6, nullptr, &byGuid, HESTORIL_USER_DELETE), 0u);
  EXPECT_TRUE(Users().empty());
}

TEST_F(WebUsers, SubTypesThreeAndFourAndTheNullRecord) {
  const WEBCON_USER_INFO user = User(u"Admin", u"Pw");
  const HESTORIL_FILTER filter = UserFilter(u"admin");
  // Sub-type 3 succeeds without writing anything, and sub-type 4 is refused with 10.
  EXPECT_EQ(Write(6, &user, &filter, HESTORIL_USER_NOTHING), 0u);
  EXPECT_EQ(Write(6, &user, &filter, 4), 10u);
  EXPECT_TRUE(Users().empty());
  // Only the deletion of one user goes without a record.
  EXPECT_EQ(Write(6, nullptr, &filter, HESTORIL_USER_NOTHING), 3u);
  EXPECT_EQ(Write(6, nullptr, nullptr, 0), 3u);
  EXPECT_EQ(Write(2, nullptr, nullptr, 1), 3u);
  ASSERT_EQ(Insert(user), 0u);
  EXPECT_EQ(Write(6, nullptr, &filter, HESTORIL_USER_DELETE), 0u);
}

TEST_F(WebUsers, InsertWithoutANewGuidWritesNothing) {
  ASSERT_EQ(Insert(User(u"Admin", u"Pw")), 0u);
  {
    // While noGuids lives, GUID creation fails, so the insert returns 2 and writes no row.
    orvtest::ScopedGuidFailure noGuids;
    EXPECT_EQ(Insert(User(u"Bob", u"Pw")), 2u);
  }
  EXPECT_EQ(Users().size(), 1u);
}

TEST_F(WebUsers, GetUserNameFromDBGivesTheStoredForm) {
  ASSERT_EQ(Insert(User(u"Admin", u"Pw", 1)), 0u);
  ASSERT_EQ(Insert(User(u"Root", u"Pw", 0)), 0u);
  CppSQLite3DB db;
  db.open(DbPath().c_str());
  // The buffer is prefilled with '#', so the comparison passes only if the function writes the
  // terminator.
  std::u16string stored(kStoredUserNameChars, u'#');
  DWORD dwError = 77;
  ASSERT_TRUE(GetUserNameFromDB(&stored[0], u"ROOT", &db, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(stored.c_str(), std::u16string(u"Root"));
  EXPECT_FALSE(GetUserNameFromDB(&stored[0], u"nobody", &db, &dwError));
  EXPECT_EQ(dwError, 1u);
  // A null output buffer fails; the error value is not checked here.
  EXPECT_FALSE(GetUserNameFromDB(nullptr, u"root", &db, &dwError));
  db.runStatement("delete from WebConUsers;");
  dwError = 77;
  // An emptied table also gives 1.
  EXPECT_FALSE(GetUserNameFromDB(&stored[0], u"root", &db, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace admin_store_test
