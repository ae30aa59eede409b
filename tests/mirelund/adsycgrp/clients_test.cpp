// Clients placed into groups by the synchronisation (exports 46-49): one
// row a GUID, GUIDs matched as literal texts, bounded reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adsync_fixture.h"

namespace adsync_test {
namespace {

SYNC_CLIENT_INFO MakeClient(const std::string& guid, WORD wGroupId, const std::u16string& name) {
  SYNC_CLIENT_INFO client;
  std::memset(&client, 0, sizeof(client));
  // Copies at most size-1 characters; the zeroed struct supplies the terminator.
  std::strncpy(client.guid, guid.c_str(), sizeof(client.guid) - 1);
  SetWide(client.ComputerName, name);
  client.GroupId = wGroupId;
  // Seeded by the group id, so two clients in different groups get different reserved bytes.
  const std::vector<std::uint8_t> reserved = Pattern(sizeof(client.Reserved), wGroupId);
  std::memcpy(client.Reserved, reserved.data(), reserved.size());
  return client;
}

class SyncClientTest : public AdSyncTest {
 protected:
  void Set(SYNC_CLIENT_INFO client) {
    DWORD dwError = 77;
    ASSERT_TRUE(DBSetSyncClientInfo(&client, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  void ExpectStored(const SYNC_CLIENT_INFO& expected) {
    SYNC_CLIENT_INFO read;
    std::memset(&read, 0, sizeof(read));
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetSyncClientInfo(expected.guid, &read, &dwError));
    EXPECT_EQ(dwError, 0u);
    // Whole-struct comparison: GUID, name, group and reserved bytes must all come back exactly.
    EXPECT_EQ(HexOf(&read, sizeof(read)), HexOf(&expected, sizeof(expected)));
  }
};

TEST_F(SyncClientTest, SecondWriteOfAGuidReplacesItsRow) {
  // The first name contains non-ASCII characters; the second write must replace it completely.
  Set(MakeClient("c0ffee00-1111-2222-3333-444455556666", 5, u"PC-\u00c9T\u00c9"));
  const SYNC_CLIENT_INFO second = MakeClient("c0ffee00-1111-2222-3333-444455556666", 9, u"PC-2");
  Set(second);
  // Both writes use the same GUID, so a single row is left.
  EXPECT_EQ(Count("select count(*) from clntsync"), 1);
  ExpectStored(second);
}

// GUID texts with quotes or SQL in them are only ever compared as texts.
TEST_F(SyncClientTest, GuidsAreMatchedAsLiteralTexts) {
  const SYNC_CLIENT_INFO quoted = MakeClient("ab'cd", 5, u"PC-Q");
  const SYNC_CLIENT_INFO other = MakeClient("other", 6, u"PC-O");
  Set(quoted);
  Set(other);
  Set(MakeClient("ab'cd", 7, u"PC-Q2"));  // the update branch
  // The test's own query doubles the quote; the library must store and match the raw text ab'cd.
  EXPECT_EQ(Value("select GroupId from clntsync where guid='ab''cd'"), "7");
  EXPECT_EQ(Value("select GroupId from clntsync where guid='other'"), "6");

  DWORD dwError = 77;
  // A GUID text that would match every row if pasted into a condition removes nothing: it succeeds
  // and the count stays at 2.
  ASSERT_TRUE(DBRemoveSyncClientInfo("x' OR '1'='1", &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from clntsync"), 2);
  SYNC_CLIENT_INFO read;
  EXPECT_FALSE(DBGetSyncClientInfo("x' OR '1'='1", &read, &dwError));
  // The same text finds no row, which gives 11.
  EXPECT_EQ(dwError, 11u);
  ASSERT_TRUE(DBRemoveSyncClientInfo("ab'cd", &dwError));
  EXPECT_EQ(Value("select group_concat(guid) from clntsync"), "other");
}

TEST_F(SyncClientTest, RemovalByGuidAndByGroup) {
  Set(MakeClient("g1", 5, u"a"));
  Set(MakeClient("g2", 5, u"b"));
  Set(MakeClient("g3", 6, u"c"));
  DWORD dwError = 77;
  // Removing an unknown GUID still succeeds, with error 0 and no rows removed.
  ASSERT_TRUE(DBRemoveSyncClientInfo("unknown", &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from clntsync"), 3);
  dwError = 77;
  // Removes both clients of group 5 and keeps g3 of group 6.
  ASSERT_TRUE(DBRemoveSyncClientInfoByGroupId(5, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select group_concat(guid) from clntsync"), "g3");
  ASSERT_TRUE(DBRemoveSyncClientInfo("g3", &dwError));
  EXPECT_EQ(Count("select count(*) from clntsync"), 0);
}

// Stored values longer than their fields are cut to them.
TEST_F(SyncClientTest, OverlongStoredValuesAreCutToTheirFields) {
  const std::string longGuid(60, 'g');
  const std::u16string longName(300, u'n');
  const std::vector<std::uint8_t> reserved = Pattern(700, 9);
  db_.exec("insert into clntsync values ('" + longGuid + "', '" + plat::ToUtf8(longName) +
           "', 4, " + HexLiteral(reserved) + ")");
  SYNC_CLIENT_INFO read;
  // Filling with 0xCD shows up any byte the read did not set.
  std::memset(&read, 0xCD, sizeof(read));
  DWORD dwError = 0;
  ASSERT_TRUE(DBGetSyncClientInfo(longGuid.c_str(), &read, &dwError));
  // The 60-character GUID comes back as its first 39 characters, plus a terminator.
  EXPECT_EQ(std::string(read.guid), longGuid.substr(0, 39));
  EXPECT_EQ(WideText(read.ComputerName, 260), longName.substr(0, 259));
  EXPECT_EQ(read.GroupId, 4);
  EXPECT_EQ(HexOf(read.Reserved, sizeof(read.Reserved)), HexOf(reserved.data(), 520));
  // Only the computer-name cut is required to leave a log line.
  EXPECT_NE(LogSinceStart().find("StringCchCopyW failed for computer name."), std::string::npos);
}

TEST_F(SyncClientTest, ParameterErrors) {
  SYNC_CLIENT_INFO client = MakeClient("g", 1, u"n");
  EXPECT_FALSE(DBGetSyncClientInfo("g", &client, nullptr));
  EXPECT_FALSE(DBSetSyncClientInfo(&client, nullptr));
  EXPECT_FALSE(DBRemoveSyncClientInfo("g", nullptr));
  EXPECT_FALSE(DBRemoveSyncClientInfoByGroupId(1, nullptr));
  // Captureless lambdas convert to plain function pointers, so every rejected call runs through
  // one loop with a fresh error value.
  const struct {
    bool (*call)(SYNC_CLIENT_INFO*, DWORD*);
  } kCalls[] = {
      {[](SYNC_CLIENT_INFO* p, DWORD* e) { return DBGetSyncClientInfo(nullptr, p, e); }},
      {[](SYNC_CLIENT_INFO*, DWORD* e) { return DBGetSyncClientInfo("g", nullptr, e); }},
      {[](SYNC_CLIENT_INFO*, DWORD* e) { return DBSetSyncClientInfo(nullptr, e); }},
      {[](SYNC_CLIENT_INFO*, DWORD* e) { return DBRemoveSyncClientInfo(nullptr, e); }},
      // A GUID field without a terminator is not a GUID text.
      {[](SYNC_CLIENT_INFO* p, DWORD* e) {
        // Fills all of guid, leaving no terminator.
        std::memset(p->guid, 'a', sizeof(p->guid));
        return DBSetSyncClientInfo(p, e);
      }},
  };
  for (const auto& c : kCalls) {
    DWORD dwError = 0;
    EXPECT_FALSE(c.call(&client, &dwError));
    // Each call rejects its arguments with error 1.
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_EQ(Count("select count(*) from clntsync"), 0);
}

}  // namespace
}  // namespace adsync_test
