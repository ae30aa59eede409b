// The clients of a query condition (DBGetClientsFor) and the rewrite of one
// column for every client with a value (DBSetClientsFor).
#include <common/timeconv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Six clients, each with a row in client_master, clientav and clientos, plus three groups: 1 and 2
// under policy 5, and 3 under policy 6.
class ClientConditions : public ClientDbTest {
 protected:
  void SetUp() override {
    ClientDbTest::SetUp();
    // guid, status, type, group, ip, domain, roaming | InstallationStatus, ModuleStatus, VdbDate
    AddClient("a", "1, 1, 1, 3355551936, 'CORP', 3", "1, 65, 960000");
    // 'O''HARA' stores O'HARA, the domain the apostrophe case looks for.
    AddClient("b", "2, 2, 2, 1, 'O''HARA', 1", "1, 1024, 1980000");
    AddClient("c", "0, 3, 1, 2, 'CORP', 0", "2, 0, 480000");
    // d differs from a only in status 9, so it shows which conditions pass over that status.
    AddClient("d", "9, 1, 1, 3, 'CORP', 3", "1, 65, 960000");
    AddClient("e", "32, 4, 3, 4, 'X', 2", "1, 64, 3000000");
    AddClient("f", "4, 0, 2, 5, 'CORP', 0", "0, 0, 0");
    db_.exec(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName) values "
        "(1, 0, 5, 'one'), (2, 0, 5, 'two'), (3, 0, 6, 'three')");
  }
  // The first string supplies the rest of the client_master values, the second the clientav
  // values. clientos receives only the guid.
  void AddClient(const std::string& guid, const std::string& agent, const std::string& av) {
    db_.exec(
        "insert into client_master (guid, client_status, client_type, GroupId, ip_address, "
        "domain_name, roaming_client) values ('" +
        guid + "', " + agent + ")");
    db_.exec("insert into clientav (guid, InstallationStatus, ModuleStatus, VdbDate) values ('" +
             guid + "', " + av + ")");
    db_.exec("insert into clientos (guid) values ('" + guid + "')");
  }
  std::string Of(const std::string& column, const std::string& guid) {
    return Value("select " + column + " from client_master where guid = '" + guid + "'");
  }
};

// The GUIDs of a block in its order, the block freed.
std::vector<std::string> TakeGuids(CLIENTTABLEREC* pRecords, DWORD dwCount) {
  std::vector<std::string> guids;
  // A null block comes with count 0, so the loop does not read it before the null check.
  for (DWORD i = 0; i < dwCount; ++i) guids.push_back(pRecords[i].AgentInfo.guid);
  if (pRecords != nullptr) {
    EXPECT_TRUE(DBFreeClientTableRecords(pRecords));
  }
  return guids;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Zeroed first, so with llEnd at 0 the end time stays all zero and bEndUsed alone tells whether it
// counts.
VDB_DATE_RANGE Range(int64_t llStart, int64_t llEnd, BYTE bEndUsed) {
  VDB_DATE_RANGE range;
  std::memset(&range, 0, sizeof(range));
  ConvertTime64ToSystemTime(llStart, &range.stStart);
  if (llEnd > 0) ConvertTime64ToSystemTime(llEnd, &range.stEnd);
  range.bEndUsed = bEndUsed;
  return range;
}

struct ConditionCase {
  const char* name;
  BYTE condition;
  std::vector<BYTE> value;  // the bytes the value pointer points at
  // Byte width of the value, passed through to DBGetClientsFor.
  int width;
  // Non-zero inverts the test: status with flag 1 and value 1 picks the clients without bit 1.
  BYTE flag;
  std::vector<std::string> expected;  // sorted; empty: TRUE with 11 and no block
};

template <typename T>
std::vector<BYTE> Bytes(const T& value) {
  std::vector<BYTE> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

std::vector<BYTE> Wide(const std::u16string& text) {
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
  return bytes;
}

TEST_F(ClientConditions, SelectTheMatchingClients) {
  // d (status 9) appears only when status itself is the condition, as in "status 9". The date
  // cases treat stStart as the later bound: 1500000 keeps a at 960000, and the window back to
  // 900000 adds b at 1980000. Client a's ip 3355551936 equals 0xC801A8C0.
  const ConditionCase cases[] = {
      {"domain, lower case", 0, Wide(u"corp"), 0, 0, {"a", "c", "f"}},
      {"domain with an apostrophe", 0, Wide(u"o'hara"), 0, 0, {"b"}},
      {"status 0: neither online, disconnected nor roaming", 1, Bytes<DWORD>(0), 4, 0, {"c", "f"}},
      {"status 9: deleted ones too", 1, Bytes<DWORD>(9), 4, 0, {"a", "d"}},
      {"status, no bit of 1, width 1", 1, Bytes<BYTE>(1), 1, 1, {"b", "c", "e", "f"}},
      {"type bit 2, width 2", 2, Bytes<WORD>(2), 2, 0, {"b", "c"}},
      {"type without bit 1", 2, Bytes<DWORD>(1), 4, 1, {"b", "e", "f"}},
      {"group 1", 3, Bytes<DWORD>(1), 4, 0, {"a", "c"}},
      {"group of no client", 3, Bytes<DWORD>(99), 4, 0, {}},
      {"date before the start", 4, Bytes(Range(1500000, 0, 0)), 0, 0, {"a"}},
      {"date window", 4, Bytes(Range(2520000, 900000, 1)), 0, 0, {"a", "b"}},
      {"ip 192.168.1.200", 5, Bytes<DWORD>(0xC801A8C0), 4, 0, {"a"}},
      {"installation failed", 6, Bytes<WORD>(2), 2, 0, {"c"}},
      {"module bit 64 clear", 7, Bytes<DWORD>(MODULE_STATUS_FOR_BIT64_CLEAR), 4, 0, {"b"}},
      {"module bit 64 set", 7, Bytes<BYTE>(MODULE_STATUS_FOR_BIT64_SET), 1, 0, {"a", "e"}},
      {"roaming bits 3, width 1", 8, Bytes<DWORD>(3), 1, 0, {"a"}},
      {"roaming read as DWORD whatever the width", 8, Bytes<DWORD>(0x102), 1, 0, {}},
      {"module bits 64 set", 9, Bytes<DWORD>(64), 4, 0, {"a", "e"}},
      {"module bits 64 not all set", 9, Bytes<DWORD>(64), 4, 1, {"b"}},
      {"policy change", 10, Bytes<WORD>(5), 2, 0, {"a", "b", "c"}},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to a non-null value, so the no-match case shows the pointer reset to nullptr.
    CLIENTTABLEREC* pRecords = reinterpret_cast<CLIENTTABLEREC*>(1);
    DWORD dwCount = 77, dwError = 77;
    ASSERT_TRUE(DBGetClientsFor(c.condition, c.value.data(), c.width, c.flag, &pRecords, &dwCount,
                                &dwError));
    // No matching client is still a success: TRUE with code 11, no block and a count of 0.
    if (c.expected.empty()) {
      EXPECT_EQ(dwError, 11u);
      EXPECT_EQ(pRecords, nullptr);
      EXPECT_EQ(dwCount, 0u);
      continue;
    }
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Sorted(TakeGuids(pRecords, dwCount)), c.expected);
  }
}

TEST_F(ClientConditions, PolicyChangeListsOnlineClientsFirst) {
  const WORD wPolicy = 5;
  CLIENTTABLEREC* pRecords = nullptr;
  DWORD dwCount = 0, dwError = 77;
  // Of a, b and c, only a has status 1, and the test expects it listed first.
  ASSERT_TRUE(DBGetClientsFor(10, &wPolicy, 2, 0, &pRecords, &dwCount, &dwError));
  EXPECT_EQ(TakeGuids(pRecords, dwCount).front(), "a");
}

TEST_F(ClientConditions, ModuleFilterPassingNoneGivesAnEmptyBlock) {
  const DWORD dwFilter = MODULE_STATUS_FOR_BIT1024_SET;
  db_.exec("update clientav set ModuleStatus = 0 where guid = 'b'");
  CLIENTTABLEREC* pRecords = nullptr;
  DWORD dwCount = 77, dwError = 77;
  // Unlike a group with no clients, which gives 11 and no block, a module filter that rejects
  // every client still returns a block, with count 0 and code 0, which must be freed.
  ASSERT_TRUE(DBGetClientsFor(7, &dwFilter, 4, 0, &pRecords, &dwCount, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(dwCount, 0u);
  ASSERT_NE(pRecords, nullptr);
  EXPECT_TRUE(DBFreeClientTableRecords(pRecords));
}

TEST_F(ClientConditions, RefusesWhatItCannotAsk) {
  VDB_DATE_RANGE badDay = Range(1500000, 0, 0);
  // SYSTEMTIME's day of week runs from 0 to 6, so 7 and 9 are out of range.
  badDay.stStart.wDayOfWeek = 7;
  VDB_DATE_RANGE badEnd = Range(2520000, 900000, 1);
  badEnd.stEnd.wDayOfWeek = 9;
  const std::vector<BYTE> longDomain = Wide(std::u16string(260, u'D'));
  const DWORD dwFilter = 6;
  const DWORD dwAny = 1;
  struct Refused {
    const char* name;
    BYTE condition;
    const void* value;
    int width;
  } cases[] = {
      {"day of week 7", 4, &badDay, 0},
      {"end day of week 9", 4, &badEnd, 0},
      {"domain of 260 characters", 0, longDomain.data(), 0},
      {"unknown condition", 11, &dwAny, 4},
      {"module filter 6", 7, &dwFilter, 4},
      {"no value", 3, nullptr, 4},
  };
  // Each refusal gives FALSE with code 1 and leaves no block.
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    CLIENTTABLEREC* pRecords = nullptr;
    DWORD dwCount = 77, dwError = 77;
    EXPECT_FALSE(DBGetClientsFor(c.condition, c.value, c.width, 0, &pRecords, &dwCount, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(pRecords, nullptr);
  }
}

TEST_F(ClientConditions, SetRewritesExactlyEqualValues) {
  const DWORD dwOne = 1, dwTwo = 2, dwGroup = 1, dwNewGroup = 40000;
  DWORD dwError = 77;
  // Only a, whose status is exactly 1, becomes 2.
  ASSERT_TRUE(DBSetClientsFor(1, &dwOne, &dwTwo, &dwError)) << dwError;
  EXPECT_EQ(Of("client_status", "a"), "2");
  EXPECT_EQ(Of("client_status", "d"), "9");  // 9 has bit 1 but is not 1
  ASSERT_TRUE(DBSetClientsFor(3, &dwGroup, &dwNewGroup, &dwError)) << dwError;
  // The group condition rewrites d too, unlike DBGetClientsFor's group case.
  EXPECT_EQ(Number("select count(*) from client_master where GroupId = 40000"), 3);  // a, c, d
  const std::u16string oldDomain = u"o'hara", newDomain = u"new'domain";
  // The old domain matches O'HARA regardless of case, and the new one is stored in upper case with
  // its apostrophe.
  ASSERT_TRUE(DBSetClientsFor(0, oldDomain.c_str(), newDomain.c_str(), &dwError)) << dwError;
  EXPECT_EQ(Of("domain_name", "b"), "NEW'DOMAIN");
  EXPECT_EQ(Of("domain_name", "a"), "CORP");
  // Date, ip and policy conditions cannot be rewritten. Each gives FALSE with code 1.
  for (BYTE bCondition : {4, 5, 10}) {
    SCOPED_TRACE(static_cast<int>(bCondition));
    EXPECT_FALSE(DBSetClientsFor(bCondition, &dwOne, &dwTwo, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_FALSE(DBSetClientsFor(1, nullptr, &dwTwo, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
}  // namespace clientdb_test
