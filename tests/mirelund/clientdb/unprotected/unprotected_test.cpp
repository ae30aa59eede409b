// Unprotected endpoints: the stored list replaced through the schema's
// procedures, read back and counted without managed clients, the
// difference list prepared, read and cleared.
#include "clientdb/unprotected/unprotected.h"

#include <common/widefield.h>
#include <gtest/gtest.h>
#include <platform/text.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "clientdb_fixture.h"

namespace clientdb_test {
namespace {

// Copies the text and its terminator into a fixed wide field without a bound. The callers' short
// strings must fit the field.
void SetWide(void* pvField, const std::u16string& text) {
  std::memcpy(pvField, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Zeroes the record, fills the three names and sets both reserved fields to non-zero patterns.
// Stores therefore run with those fields set.
UNPROTECTED_ENDPOINT Endpoint(const std::string& comp, const std::string& domain,
                              const std::string& os) {
  UNPROTECTED_ENDPOINT rec = {};
  SetWide(rec.comp_name, plat::ToU16(comp));
  SetWide(rec.domain_name, plat::ToU16(domain));
  SetWide(rec.os_name, plat::ToU16(os));
  rec.wReserved = 0x1234;
  rec.qwReserved = 0x1122334455667788ull;
  return rec;
}

// These helpers read a 260-unit wide field and return it as UTF-8. They are templates because both
// UNPROTECTED_ENDPOINT and UNPROTECTED_ENDPOINT_DIFF carry comp_name, domain_name and os_name.
template <typename Rec>
std::string Name(const Rec& rec) {
  return plat::ToUtf8(WideFieldText(rec.comp_name, 260));
}
template <typename Rec>
std::string Domain(const Rec& rec) {
  return plat::ToUtf8(WideFieldText(rec.domain_name, 260));
}
template <typename Rec>
std::string Os(const Rec& rec) {
  return plat::ToUtf8(WideFieldText(rec.os_name, 260));
}

class Unprotected : public ClientDbTest {
 protected:
  // Stores the list and expects success with code 0. The vector is taken by value because the
  // export takes a pointer to it.
  void Store(std::vector<UNPROTECTED_ENDPOINT> endpoints, int64_t tUpdate) {
    DWORD dwError = 77;
    ASSERT_TRUE(DBSetUnprotectedList(&endpoints, tUpdate, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
  }
  // A live client with the name in the domain (deleted with nStatus 8).
  void Manage(const std::string& comp, const std::string& domain, int nStatus = 0) {
    // The guid is "comp-domain", so each name and domain pair gets its own client_master row.
    // nStatus goes into client_status.
    db_.exec(
        "insert into client_master (guid, computer_name, domain_name, client_status) "
        "values ('" +
        comp + "-" + domain + "', '" + comp + "', '" + domain + "', " + std::to_string(nStatus) +
        ")");
  }
  // The list read back; its code in *pdwError, the time in *ptUpdate.
  std::vector<UNPROTECTED_ENDPOINT> Read(DWORD* pdwError, int64_t* ptUpdate = nullptr) {
    // Seeded with a non-null value, so a failing read must visibly set it to nullptr. The checks
    // pin that success, code 0 and a non-null list always go together. A returned list is copied,
    // then released through DBFreeUnprotectedList.
    std::vector<UNPROTECTED_ENDPOINT>* pvt =
        reinterpret_cast<std::vector<UNPROTECTED_ENDPOINT>*>(1);
    int64_t tUpdate = -1;
    const bool bOk = DBGetUnprotectedList(&pvt, &tUpdate, pdwError);
    EXPECT_EQ(bOk, *pdwError == 0) << *pdwError;
    EXPECT_EQ(bOk, pvt != nullptr);
    if (ptUpdate != nullptr) *ptUpdate = tUpdate;
    if (pvt == nullptr) return {};
    std::vector<UNPROTECTED_ENDPOINT> copy = *pvt;
    DWORD dwFree = 77;
    EXPECT_TRUE(DBFreeUnprotectedList(pvt, &dwFree));
    EXPECT_EQ(dwFree, 0u);
    return copy;
  }
  // Seeded with 777, so a failing call that leaves the count untouched returns 777, as the look-up
  // failure test expects.
  DWORD Count(DWORD* pdwError) {
    DWORD dwCount = 777;
    const bool bOk = DBGetUnprotectedClientCount(&dwCount, pdwError);
    EXPECT_EQ(bOk, *pdwError == 0) << *pdwError;
    return dwCount;
  }
  // Same contract as Read for the difference list. It is released with DBFreeUnprotectedListDiff,
  // which reports no code.
  std::vector<UNPROTECTED_ENDPOINT_DIFF> ReadDiff(DWORD* pdwError, int64_t* ptUpdate = nullptr) {
    std::vector<UNPROTECTED_ENDPOINT_DIFF>* pvt = nullptr;
    int64_t tUpdate = -1;
    const bool bOk = DBGetUnprotectedListDiff(&pvt, &tUpdate, pdwError);
    EXPECT_EQ(bOk, *pdwError == 0) << *pdwError;
    EXPECT_EQ(bOk, pvt != nullptr);
    if (ptUpdate != nullptr) *ptUpdate = tUpdate;
    if (pvt == nullptr) return {};
    std::vector<UNPROTECTED_ENDPOINT_DIFF> copy = *pvt;
    DBFreeUnprotectedListDiff(pvt);
    return copy;
  }
  // Each endpoint becomes "name@domain:os", so whole lists compare in one expectation.
  std::vector<std::string> Names(const std::vector<UNPROTECTED_ENDPOINT>& list) {
    std::vector<std::string> names;
    for (const auto& rec : list) names.push_back(Name(rec) + "@" + Domain(rec) + ":" + Os(rec));
    return names;
  }
};

// Storing an empty vector still empties unprotected_endpoints and writes update time 2000. The
// existing metadata row keeps its last_send_time of 77.
TEST_F(Unprotected, AnEmptyVectorStillReplacesTheListAndStampsTheMetadata) {
  Store({Endpoint("old", "corp", "xp")}, 1000);
  db_.exec("update unprot_client_metadata set last_send_time = 77");
  Store({}, 2000);
  EXPECT_EQ(Number("select count(*) from unprotected_endpoints"), 0);
  EXPECT_EQ(Number("select last_update_time from unprot_client_metadata where id = 1"), 2000);
  // last_send_time is only 0 for a new row.
  EXPECT_EQ(Number("select last_send_time from unprot_client_metadata where id = 1"), 77);
}

// Order, quotes and UTF-8 names survive the round trip. Only the low 32 bits of the time are kept:
// 2^32 + 5 reads back as 5. 0x80000001, read as a signed 32-bit value, comes back as -2147483647.
TEST_F(Unprotected, StoredEndpointsReadBackInOrderWithTheLowTimeBits) {
  Store({Endpoint("pc-1", "corp", "Windows 10"), Endpoint("o'brien", "it's", "os'x"),
         Endpoint("\xc3\xa9t\xc3\xa9", "corp", "")},
        (int64_t{1} << 32) + 5);
  EXPECT_EQ(Number("select last_update_time from unprot_client_metadata"), 5);
  DWORD dwError = 77;
  int64_t tUpdate = 0;
  const auto list = Read(&dwError, &tUpdate);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(tUpdate, 5);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"pc-1@corp:Windows 10", "o'brien@it's:os'x",
                                                   "\xc3\xa9t\xc3\xa9@corp:"}));
  // A time past 2^31 comes back as the signed 32-bit value it was stored as.
  Store({Endpoint("pc-1", "corp", "")}, 0x80000001LL);
  Read(&dwError, &tUpdate);
  EXPECT_EQ(tUpdate, -2147483647LL);
}

// The managed check ignores case: HOST-A in CORP hides host-a in corp. host-a in "other" differs
// by domain and stays listed. HOST-D has status 8 and so does not count as managed.
TEST_F(Unprotected, ManagedEndpointsAreLeftOutOfListAndCount) {
  Manage("HOST-A", "CORP");
  Manage("HOST-D", "corp", 8);  // deleted: not managed
  Store({Endpoint("host-a", "corp", "a"), Endpoint("host-b", "corp", "b"),
         Endpoint("host-a", "other", "c"), Endpoint("host-d", "corp", "d")},
        10);
  DWORD dwError = 77;
  EXPECT_EQ(Names(Read(&dwError)),
            (std::vector<std::string>{"host-b@corp:b", "host-a@other:c", "host-d@corp:d"}));
  EXPECT_EQ(Count(&dwError), 3u);
  EXPECT_EQ(dwError, 0u);
}

// When every stored endpoint is managed, the reads succeed with an empty list and a zero count.
// They do not report the 11 that an empty table gives.
TEST_F(Unprotected, EveryEndpointManagedGivesAnEmptyListAndZero) {
  Manage("pc-1", "corp");
  Store({Endpoint("pc-1", "corp", "a")}, 10);
  DWORD dwError = 77;
  EXPECT_TRUE(Read(&dwError).empty());
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count(&dwError), 0u);
  EXPECT_EQ(dwError, 0u);
}

// Each endpoint is looked up on the call's own connection: one pooled
// connection is enough and the managed ones are still recognised.
TEST_F(Unprotected, OneConnectionInThePoolIsEnough) {
  // Only one pooled connection, yet the list, the count and the difference list all see pc-1 as
  // managed.
  LimitPool(1);
  Manage("pc-1", "corp");
  Store({Endpoint("pc-1", "corp", "a"), Endpoint("pc-2", "corp", "b")}, 10);
  DWORD dwError = 77;
  EXPECT_EQ(Names(Read(&dwError)), (std::vector<std::string>{"pc-2@corp:b"}));
  EXPECT_EQ(Count(&dwError), 1u);
  const auto diff = ReadDiff(&dwError);
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(Name(diff[0]), "pc-2");
}

// Without client_master, the list, the count and the difference list all fail with 9. The count's
// 777 seed is left untouched.
TEST_F(Unprotected, AFailingClientLookUpFailsTheReadsWith9) {
  Store({Endpoint("pc-1", "corp", "a")}, 10);
  db_.exec("drop table client_master");
  DWORD dwError = 77;
  EXPECT_TRUE(Read(&dwError).empty());
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Count(&dwError), 777u);
  EXPECT_EQ(dwError, 9u);
  EXPECT_TRUE(ReadDiff(&dwError).empty());
  EXPECT_EQ(dwError, 9u);
}

// Each case starts from the same stored list, then removes one piece. An empty list gives 11
// everywhere. A missing metadata row fails the two reads with 11, while the count still succeeds.
// A missing list table gives 1 everywhere.
TEST_F(Unprotected, MissingRowsAndTables) {
  struct Case {
    const char* name;
    const char* setup;
    DWORD dwList, dwCount, dwDiff;
  };
  const Case cases[] = {
      {"empty list", "delete from unprotected_endpoints", 11, 11, 11},
      {"no metadata row", "delete from unprot_client_metadata", 11, 0, 11},
      {"list table missing", "drop table unprotected_endpoints", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the rows left by the earlier case, so each Store starts from no metadata and no
    // difference rows.
    db_.exec("delete from unprot_client_metadata; delete from unprot_slave_diff");
    Store({Endpoint("pc-1", "corp", "a")}, 10);
    db_.exec(c.setup);
    DWORD dwError = 77;
    Read(&dwError);
    EXPECT_EQ(dwError, c.dwList);
    Count(&dwError);
    EXPECT_EQ(dwError, c.dwCount);
    ReadDiff(&dwError);
    EXPECT_EQ(dwError, c.dwDiff);
  }
}

// Additions of managed pc-a and pc-c are dropped, while the hand-inserted removal (action 2) of
// pc-c is kept. The result is the removal first, then pc-b as an addition (action 1) with a
// 32-character hash. The read also sets last_send_time to at least the current time.
TEST_F(Unprotected, DiffSkipsOnlyManagedAdditionsAndIsStampedAndCleared) {
  Manage("pc-a", "corp");
  Manage("pc-c", "corp");
  Store(
      {Endpoint("pc-a", "corp", "a"), Endpoint("pc-b", "corp", "b"), Endpoint("pc-c", "corp", "c")},
      42);
  // A removal of a managed endpoint must still be sent; an over-long hash is
  // cut to 49 characters.
  db_.exec("insert into unprot_slave_diff values ('pc-c', 'corp', 'c', '" + std::string(60, 'h') +
           "', 2)");
  // Taken before the read, so the stamped last_send_time must be no earlier than this.
  const long long llBefore = static_cast<long long>(std::time(nullptr));
  DWORD dwError = 77;
  int64_t tUpdate = 0;
  const auto diff = ReadDiff(&dwError, &tUpdate);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(tUpdate, 42);
  ASSERT_EQ(diff.size(), 2u);
  EXPECT_EQ(Name(diff[0]), "pc-c");
  EXPECT_EQ(diff[0].action, 2);
  EXPECT_EQ(std::string(diff[0].hash), std::string(49, 'h'));
  EXPECT_EQ(Name(diff[1]), "pc-b");
  EXPECT_EQ(Os(diff[1]), "b");
  EXPECT_EQ(diff[1].action, 1);
  EXPECT_EQ(std::strlen(diff[1].hash), 32u);
  EXPECT_GE(Number("select last_send_time from unprot_client_metadata"), llBefore);

  // Clearing empties unprot_slave_diff. Once the table is gone, clearing fails with 9.
  ASSERT_TRUE(DBClearUnprotectedDiff(&dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from unprot_slave_diff"), 0);
  db_.exec("drop table unprot_slave_diff");
  EXPECT_FALSE(DBClearUnprotectedDiff(&dwError));
  EXPECT_EQ(dwError, 9u);
}

// Without the final procedure the store fails with 7. The staged row stays in
// unprotected_endpoints_stage and no metadata row is written.
TEST_F(Unprotected, AFailingStoreGives7AndKeepsWhatRan) {
  db_.exec("drop procedure pr_unprotected_client_fin");
  std::vector<UNPROTECTED_ENDPOINT> list = {Endpoint("pc-1", "corp", "a")};
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetUnprotectedList(&list, 10, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Number("select count(*) from unprotected_endpoints_stage"), 1);
  EXPECT_EQ(Number("select count(*) from unprot_client_metadata"), 0);
}

// Each null out or in argument gives code 1. A null code pointer makes every call return false.
// DBFreeUnprotectedListDiff(nullptr) must simply return, and none of the calls creates a metadata
// row.
TEST_F(Unprotected, NullArgumentsAreRefused) {
  std::vector<UNPROTECTED_ENDPOINT> list;
  std::vector<UNPROTECTED_ENDPOINT>* pvt = nullptr;
  std::vector<UNPROTECTED_ENDPOINT_DIFF>* pvtDiff = nullptr;
  int64_t tUpdate = 0;
  DWORD dwCount = 0;
  DWORD dwError = 77;
  EXPECT_FALSE(DBSetUnprotectedList(nullptr, 1, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUnprotectedList(nullptr, &tUpdate, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUnprotectedList(&pvt, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBFreeUnprotectedList(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUnprotectedClientCount(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUnprotectedListDiff(nullptr, &tUpdate, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUnprotectedListDiff(&pvtDiff, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);

  EXPECT_FALSE(DBSetUnprotectedList(&list, 1, nullptr));
  EXPECT_FALSE(DBGetUnprotectedList(&pvt, &tUpdate, nullptr));
  EXPECT_FALSE(DBGetUnprotectedClientCount(&dwCount, nullptr));
  EXPECT_FALSE(DBGetUnprotectedListDiff(&pvtDiff, &tUpdate, nullptr));
  EXPECT_FALSE(DBClearUnprotectedDiff(nullptr));
  DBFreeUnprotectedListDiff(nullptr);
  // A valid vector with a null code is not released (the sanitizer would
  // report it freed twice below otherwise).
  auto* pvtOwned = new std::vector<UNPROTECTED_ENDPOINT>(1);
  EXPECT_FALSE(DBFreeUnprotectedList(pvtOwned, nullptr));
  EXPECT_TRUE(DBFreeUnprotectedList(pvtOwned, &dwError));
  EXPECT_EQ(Number("select count(*) from unprot_client_metadata"), 0);
}

}  // namespace
}  // namespace clientdb_test
