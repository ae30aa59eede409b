// Bindings of groups to directory containers (exports 41-45): the round
// trip of every field, the enciphered password, the common interval, the
// bounded reads of stored values, and the deletion of a subtree's computers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adsync_fixture.h"
#include "shared/dbcipher.h"

namespace adsync_test {
namespace {

// Field sizes in UTF-16 units, terminator included: reads keep at most one less, so 259, 1023 and
// 127 characters.
const size_t kDomainChars = 260;
const size_t kAdsPathChars = 1024;
const size_t kPasswordChars = 128;

ACSYNCGROUP MakeBinding(WORD wGroupId, WORD wInterval, const std::u16string& password,
                        BYTE bAuto = 1) {
  ACSYNCGROUP binding;
  // Zeroing first makes padding and text tails deterministic, which the whole-struct byte
  // comparison depends on.
  std::memset(&binding, 0, sizeof(binding));
  binding.GroupId = wGroupId;
  SetWide(binding.DomainName, u"corp.example");
  SetWide(binding.AdsPath,
          u"LDAP://OU=Sales,DC=corp,DC=example/" + std::u16string(1, u'0' + wGroupId % 10));
  binding.SyncInterval = wInterval;
  // The user name field is stored whole: what follows its terminator too.
  const std::vector<std::uint8_t> user = Pattern(sizeof(binding.Username), wGroupId);
  // The pattern fills the whole user field, and the text then overwrites only its start. The bytes
  // after the terminator stay non-zero, so a round trip that kept only the text would fail the
  // comparison.
  std::memcpy(binding.Username, user.data(), user.size());
  SetWide(binding.Username, u"corp\\sync'er");
  SetWide(binding.Password, password);
  // The seed is offset by 100 so the reserved bytes differ from the user name's pattern.
  const std::vector<std::uint8_t> reserved = Pattern(sizeof(binding.Reserved), 100 + wGroupId);
  std::memcpy(binding.Reserved, reserved.data(), reserved.size());
  binding.IsInstallClientAuto = bAuto;
  return binding;
}

void ExpectSameBinding(const ACSYNCGROUP& actual, const ACSYNCGROUP& expected) {
  // Compares every byte of both structs as hex, so any field or tail that differs shows up in the
  // failure message.
  EXPECT_EQ(HexOf(&actual, sizeof(actual)), HexOf(&expected, sizeof(expected)));
}

class BindingTest : public AdSyncTest {
 protected:
  void Add(ACSYNCGROUP binding) {
    // Preset to 77 so a success that leaves the error untouched fails the check against 0.
    DWORD dwError = 77;
    ASSERT_TRUE(DBAddGroupSync(&binding, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  ACSYNCGROUP Get(WORD wGroupId) {
    ACSYNCGROUP read;
    std::memset(&read, 0, sizeof(read));
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetGroupSync(wGroupId, &read, &dwError));
    EXPECT_EQ(dwError, 0u);
    return read;
  }
};

// --- Passwords ----------------------------------------------------------

struct PasswordCase {
  const char* label;
  std::u16string password;
};

class PasswordTest : public BindingTest, public ::testing::WithParamInterface<PasswordCase> {};

// Every password the field can hold is stored enciphered and reads back
// whole, the longest UTF-8 forms included (their cipher text is over 1000
// bytes long).
TEST_P(PasswordTest, RoundTripsAndIsNeverStoredInClear) {
  const std::u16string& password = GetParam().password;
  const ACSYNCGROUP binding = MakeBinding(5, 60, password);
  Add(binding);
  ExpectSameBinding(Get(5), binding);

  // hex() of the column. An empty string here, unlike '<null>', means an empty value was stored.
  const std::string stored = Value("select hex(Password) from acsync where GroupId=5");
  if (password.empty()) {
    EXPECT_EQ(stored, "");
    return;
  }
  std::u16string cipher;
  // The expected cipher comes from the library's own EncryptDataW; equality holds only if the same
  // input always gives the same cipher text.
  ASSERT_TRUE(EncryptDataW(password.c_str(), cipher));
  EXPECT_EQ(stored, HexOf(cipher));
  // Neither the UTF-16 bytes nor the UTF-8 bytes of the password may appear anywhere in the stored
  // value.
  EXPECT_EQ(stored.find(HexOf(password)), std::string::npos);
  EXPECT_EQ(stored.find(HexOf(plat::ToUtf8(password).data(), plat::ToUtf8(password).size())),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordTest,
    ::testing::Values(PasswordCase{"Empty", u""}, PasswordCase{"Quotes", u"S3cret'pa\\ss\"word"},
                      PasswordCase{"Ascii127", std::u16string(127, u'p')},
                      PasswordCase{"ThreeByteUtf8x127", std::u16string(127, u'\u20AC')},
                      PasswordCase{"SurrogatePairs",
                                   [] {
                                     std::u16string s;
                                     // 63 pairs make 126 code units; the added x brings the total
                                     // to 127, the most the field holds.
                                     for (int i = 0; i < 63; ++i) s += u"\U0001F600";
                                     return s + u"x";
                                   }()}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return info.param.label; });

// --- Writes ---------------------------------------------------------------

TEST_F(BindingTest, IntervalOfTheLastWriteAppliesToEveryBinding) {
  // The first two bindings use 60, the last uses 30.
  Add(MakeBinding(5, 60, u"a"));
  Add(MakeBinding(6, 60, u"b"));
  Add(MakeBinding(7, 30, u"c"));
  EXPECT_EQ(Count("select count(*) from acsync"), 3);
  // All three rows now carry 30, including the two written with 60.
  EXPECT_EQ(Count("select count(*) from acsync where SyncInterval=30"), 3);
}

TEST_F(BindingTest, SecondWriteForAGroupReplacesEveryColumn) {
  Add(MakeBinding(5, 60, u"first", 1));
  ACSYNCGROUP second = MakeBinding(5, 45, u"second", 0);
  // Clearing the text fields before writing the new text keeps the expected struct free of
  // leftover characters.
  std::memset(second.DomainName, 0, sizeof(second.DomainName));
  std::memset(second.AdsPath, 0, sizeof(second.AdsPath));
  SetWide(second.DomainName, u"other.example");
  SetWide(second.AdsPath, u"LDAP://OU=Else");
  const std::vector<std::uint8_t> reserved = Pattern(sizeof(second.Reserved), 200);
  std::memcpy(second.Reserved, reserved.data(), reserved.size());
  Add(second);
  // One row means the second write replaced the first rather than adding a row beside it. The
  // exact match below also covers the changed interval, the auto flag set to 0 and the new
  // reserved pattern.
  EXPECT_EQ(Count("select count(*) from acsync"), 1);
  ExpectSameBinding(Get(5), second);
}

// The row and the common interval are one change: when the interval can't
// be set, the new row is not left behind and the other rows keep theirs.
TEST_F(BindingTest, FailedIntervalUpdateLeavesNothingWritten) {
  Add(MakeBinding(5, 60, u"a"));
  // The trigger rejects any update that sets the interval to 999, so the common-interval step
  // fails after the new row has been written.
  db_.exec(
      "DELIMITER //\n"
      "CREATE TRIGGER acsync_refuse BEFORE UPDATE ON acsync FOR EACH ROW BEGIN "
      "IF NEW.SyncInterval = 999 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
      "END IF; END//\n"
      "DELIMITER ;\n");
  ACSYNCGROUP binding = MakeBinding(6, 999, u"b");
  DWORD dwError = 0;
  EXPECT_FALSE(DBAddGroupSync(&binding, &dwError));
  // The call reports 6. Group 6 is missing and group 5 still has 60, so the insert was undone
  // along with the failed update.
  EXPECT_EQ(dwError, 6u);
  EXPECT_EQ(Count("select count(*) from acsync where GroupId=6"), 0);
  EXPECT_EQ(Value("select SyncInterval from acsync where GroupId=5"), "60");
}

// --- Reads ----------------------------------------------------------------

TEST_F(BindingTest, AllBindingsAsOneArray) {
  DWORD dwError = 0;
  DWORD dwCount = 99;
  // A non-null sentinel shows that the failing call resets the pointer to nullptr.
  ACSYNCGROUP* pGroups = reinterpret_cast<ACSYNCGROUP*>(0x1);
  EXPECT_FALSE(DBGetSyncGroupsDetails(&pGroups, &dwCount, &dwError));
  // An empty table gives error 11, the same code as a missing row in ReadFailureTest.
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pGroups, nullptr);

  const ACSYNCGROUP first = MakeBinding(5, 30, u"one", 1);
  const ACSYNCGROUP second = MakeBinding(9, 30, u"two", 0);
  Add(first);
  Add(second);
  ASSERT_TRUE(DBGetSyncGroupsDetails(&pGroups, &dwCount, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(dwCount, 2u);
  // The array holds groups 5 and 9 in that order, each byte-identical to what was written.
  ExpectSameBinding(pGroups[0], first);
  ExpectSameBinding(pGroups[1], second);
  EXPECT_TRUE(DBFreeSyncGroupsArray(&pGroups));

  ACSYNCGROUP* pNull = nullptr;
  // Freeing returns false both for a pointer to null and for a null pointer.
  EXPECT_FALSE(DBFreeSyncGroupsArray(&pNull));
  EXPECT_FALSE(DBFreeSyncGroupsArray(nullptr));
}

// Stored values longer than their fields (which this library never writes)
// are cut to the fields; nothing is written past them.
TEST_F(BindingTest, OverlongStoredValuesAreCutToTheirFields) {
  const std::u16string longDomain(300, u'd');
  const std::u16string longPath(1100, u'p');
  const std::u16string longPassword(300, u'w');
  std::u16string cipher;
  ASSERT_TRUE(EncryptDataW(longPassword.c_str(), cipher));
  const std::vector<std::uint8_t> user = Pattern(600, 3);
  const std::vector<std::uint8_t> reserved = Pattern(700, 4);
  // Written straight to the table, bypassing the library's limits. Text columns get UTF-8, the
  // byte columns get hex literals and the password gets its real cipher.
  db_.exec("insert into acsync values (5, '" + plat::ToUtf8(longDomain) + "', '" +
           plat::ToUtf8(longPath) + "', 10, " + HexLiteral(user) + ", X'" + HexOf(cipher) + "', " +
           HexLiteral(reserved) + ", 1)");

  const ACSYNCGROUP read = Get(5);
  // 300 characters come back as 259 plus the terminator in a 260-unit field.
  EXPECT_EQ(WideText(read.DomainName, kDomainChars), longDomain.substr(0, 259));
  EXPECT_EQ(WideText(read.AdsPath, kAdsPathChars), longPath.substr(0, 1023));
  EXPECT_EQ(WideText(read.Password, kPasswordChars), longPassword.substr(0, 127));
  // Only the first 520 bytes of the 600-byte stored value reach the field; the rest is dropped.
  EXPECT_EQ(HexOf(read.Username, sizeof(read.Username)), HexOf(user.data(), 520));
  EXPECT_EQ(HexOf(read.Reserved, sizeof(read.Reserved)), HexOf(reserved.data(), 520));
  const std::string log = LogSinceStart();
  // Cutting the domain and the path each leaves a log line.
  EXPECT_NE(log.find("StringCchCopyW failed for domain name."), std::string::npos);
  EXPECT_NE(log.find("StringCchCopyW failed for ADS Path."), std::string::npos);
}

// NULL columns leave the caller's fields as they were.
TEST_F(BindingTest, NullColumnsKeepTheCallersFields) {
  // Only the id and the interval are given, so every other column is NULL or takes its default.
  db_.exec("insert into acsync (GroupId, SyncInterval) values (5, 15)");
  ACSYNCGROUP read = MakeBinding(0, 0, u"kept", 1);
  const ACSYNCGROUP before = read;
  DWORD dwError = 0;
  ASSERT_TRUE(DBGetGroupSync(5, &read, &dwError));
  // The caller's text and byte fields are expected unchanged. Only the id, the interval and the
  // auto flag, read back as 0, change.
  ACSYNCGROUP expected = before;
  expected.GroupId = 5;
  expected.SyncInterval = 15;
  expected.IsInstallClientAuto = 0;
  ExpectSameBinding(read, expected);
}

struct ReadFailureCase {
  const char* label;
  // An empty string means no row is inserted, so the read finds nothing.
  const char* row;  // a row of acsync for group 5, or empty for none
  DWORD dwError;
};

class ReadFailureTest : public BindingTest,
                        public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailureTest, ReportsTheCause) {
  if (*GetParam().row) db_.exec(std::string("insert into acsync values ") + GetParam().row);
  ACSYNCGROUP read;
  DWORD dwError = 0;
  EXPECT_FALSE(DBGetGroupSync(5, &read, &dwError));
  // The single read and the array read must report the same cause, and the array pointer must stay
  // null.
  EXPECT_EQ(dwError, GetParam().dwError);
  ACSYNCGROUP* pGroups = nullptr;
  DWORD dwCount = 0;
  EXPECT_FALSE(DBGetSyncGroupsDetails(&pGroups, &dwCount, &dwError));
  EXPECT_EQ(dwError, GetParam().dwError);
  EXPECT_EQ(pGroups, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFailureTest,
    ::testing::Values(ReadFailureCase{"NoRow", "", 11},
                      // Not a cipher text: the base-64 form of 3 bytes, not a whole block.
                      ReadFailureCase{"UndecipherablePassword",
                                      "(5, 'd', 'p', 1, NULL, X'41004100410041000000', NULL, 0)",
                                      1}),
    [](const ::testing::TestParamInfo<ReadFailureCase>& info) { return info.param.label; });

TEST_F(BindingTest, ParameterErrors) {
  ACSYNCGROUP binding = MakeBinding(5, 1, u"x");
  ACSYNCGROUP* pGroups = nullptr;
  DWORD dwCount = 0;
  // A null error pointer leaves nothing to report through, so these calls only return false.
  EXPECT_FALSE(DBAddGroupSync(&binding, nullptr));
  EXPECT_FALSE(DBGetGroupSync(5, &binding, nullptr));
  EXPECT_FALSE(DBGetSyncGroupsDetails(&pGroups, &dwCount, nullptr));
  EXPECT_FALSE(DBDeleteGroupSync(5, nullptr));
  DWORD dwError = 0;
  EXPECT_FALSE(DBAddGroupSync(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(DBGetGroupSync(5, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(DBGetSyncGroupsDetails(nullptr, &dwCount, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(DBGetSyncGroupsDetails(&pGroups, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  // None of the rejected calls wrote a row.
  EXPECT_EQ(Count("select count(*) from acsync"), 0);
}

// --- Deletion ------------------------------------------------------------

// Tree: 5 > 8 > 9, and 6 beside 5. Bindings on 5 and 8; computers in all.
class DeleteBindingTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    AddGroup(5, 0, 1, "Bound");
    AddGroup(6, 0, 1, "Beside");
    AddGroup(8, 5, 1, "Child");
    AddGroup(9, 8, 1, "Grandchild");
    Add(MakeBinding(5, 10, u"a"));
    Add(MakeBinding(8, 10, u"b"));
    // Every group in the tree, and the unrelated group 6, gets one computer row.
    for (int id : {5, 6, 8, 9})
      db_.exec("insert into adsynclient values (" + std::to_string(id) + ", 'pc" +
               std::to_string(id) + "', 'path', 1)");
  }
};

TEST_F(DeleteBindingTest, RemovesTheBindingAndTheComputersOfTheSubtree) {
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroupSync(5, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select group_concat(GroupId order by GroupId) from acsync"), "8");
  // The binding on 8 survives, but the computers of 5, 8 and 9 go; only group 6, outside the
  // subtree, keeps its row.
  EXPECT_EQ(Value("select group_concat(GroupID order by GroupID) from adsynclient"), "6");
}

TEST_F(DeleteBindingTest, GroupWithoutBindingStillLosesItsSubtreesComputers) {
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroupSync(9, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from acsync"), 2);
  // Only the computer of 9 is removed, and both bindings remain.
  EXPECT_EQ(Value("select group_concat(GroupID order by GroupID) from adsynclient"), "5,6,8");
}

// When the subtree can't be read, nothing is deleted: the computers of the
// sub-groups would otherwise outlive the binding.
TEST_F(DeleteBindingTest, UnreadableSubtreeDeletesNothing) {
  db_.exec("rename table groups to groups_away");
  DWORD dwError = 0;
  EXPECT_FALSE(DBDeleteGroupSync(5, &dwError));
  // The table is restored right after the call, so only that call sees it missing.
  db_.exec("rename table groups_away to groups");
  // Error 8. Both bindings and all four computer rows remain.
  EXPECT_EQ(dwError, 8u);
  EXPECT_EQ(Count("select count(*) from acsync"), 2);
  EXPECT_EQ(Count("select count(*) from adsynclient"), 4);
}

}  // namespace
}  // namespace adsync_test
