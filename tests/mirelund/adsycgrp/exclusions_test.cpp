// The AD exclusion list (exports 57-59): read as a whole, replaced as a
// whole in one transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "adsync_fixture.h"

namespace adsync_test {
namespace {

// Zeroes the whole record first, because Hex compares raw bytes, padding and string tails
// included. The copy into IPAddress2 stops one byte short of the field, so that last zero stays as
// the terminator; an empty address2 copies nothing.
AD_EXCLUSION_RECORD MakeExclusion(BYTE bType, const std::u16string& host, const char* address2) {
  AD_EXCLUSION_RECORD record;
  std::memset(&record, 0, sizeof(record));
  record.ExclusionType = bType;
  SetWide(record.HostOrIPAddress, host);
  // For example, a 19-character address would keep only sizeof(IPAddress2) - 1 characters here,
  // and the final byte stays zero from the memset.
  std::memcpy(record.IPAddress2, address2,
              std::min(std::strlen(address2), sizeof(record.IPAddress2) - 1));
  return record;
}

// Renders the records' bytes one after another, so two lists compare equal only with the same
// count, the same order and identical bytes in every record.
std::string Hex(const std::vector<AD_EXCLUSION_RECORD>& records) {
  return HexOf(records.data(), records.size() * sizeof(AD_EXCLUSION_RECORD));
}

class ExclusionTest : public AdSyncTest {
 protected:
  void Write(std::vector<AD_EXCLUSION_RECORD> records) {
    // Seeded with a non-zero value so the check for 0 proves the export wrote the code on success.
    DWORD dwError = 77;
    ASSERT_TRUE(DBWriteAdExclusionRecords(&records, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  // The stored list, or an empty one when the read fails.
  std::vector<AD_EXCLUSION_RECORD> Read(DWORD* pdwError) {
    // Starts null so the failure branch can check that the export left it null rather than
    // pointing at a list.
    std::vector<AD_EXCLUSION_RECORD>* pRecords = nullptr;
    if (!DBReadAdExclusionRecords(&pRecords, pdwError)) {
      EXPECT_EQ(pRecords, nullptr);
      return {};
    }
    // Copied before the free, because the vector belongs to the library until
    // DBFreeAdExclusionRecords releases it.
    std::vector<AD_EXCLUSION_RECORD> copy = *pRecords;
    EXPECT_TRUE(DBFreeAdExclusionRecords(pRecords));
    return copy;
  }
};

TEST_F(ExclusionTest, ListRoundTripsInOrder) {
  const std::vector<AD_EXCLUSION_RECORD> records = {
      MakeExclusion(1, u"build-server.corp", ""), MakeExclusion(2, u"10.0.0.1", "10.0.0.254"),
      MakeExclusion(3, u"h\u00f6st'name", "255.255.255.255")};
  Write(records);
  DWORD dwError = 77;
  EXPECT_EQ(Hex(Read(&dwError)), Hex(records));
  EXPECT_EQ(dwError, 0u);
}

TEST_F(ExclusionTest, EmptyTableIsReportedAsNoRecord) {
  Write({MakeExclusion(1, u"a", "")});
  // Writing an empty list clears the table instead of failing.
  Write({});
  EXPECT_EQ(Count("select count(*) from ADExclusion"), 0);
  DWORD dwError = 0;
  // Seeded with a non-null dummy that is never dereferenced, so the later check proves the failed
  // read resets the pointer to null.
  std::vector<AD_EXCLUSION_RECORD>* pRecords =
      reinterpret_cast<std::vector<AD_EXCLUSION_RECORD>*>(1);
  EXPECT_FALSE(DBReadAdExclusionRecords(&pRecords, &dwError));
  EXPECT_EQ(pRecords, nullptr);
  EXPECT_EQ(dwError, 11u);
  const std::string log = LogSinceStart();
  // An empty table is expected to fail in the table check, not to reach the "No record found."
  // message.
  EXPECT_NE(log.find("IsTableExists failed."), std::string::npos);
  EXPECT_EQ(log.find("No record found."), std::string::npos);
}

// A list that can't be written whole leaves the old list as it was.
TEST_F(ExclusionTest, FailedReplacementKeepsTheOldList) {
  const std::vector<AD_EXCLUSION_RECORD> old = {MakeExclusion(1, u"keep-1", ""),
                                                MakeExclusion(2, u"keep-2", "10.1.1.1")};
  Write(old);
  // The trigger refuses only rows of type 99. The first row of the replacement goes in before the
  // second is refused, so finding the old list intact shows the delete and the inserts were undone
  // together.
  db_.exec(
      "DELIMITER //\n"
      "CREATE TRIGGER adexcl_refuse BEFORE INSERT ON ADExclusion FOR EACH ROW BEGIN "
      "IF NEW.ExclusionType = 99 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
      "END IF; END//\n"
      "DELIMITER ;\n");
  std::vector<AD_EXCLUSION_RECORD> replacement = {MakeExclusion(1, u"new-1", ""),
                                                  MakeExclusion(99, u"bad", "")};
  DWORD dwError = 0;
  EXPECT_FALSE(DBWriteAdExclusionRecords(&replacement, &dwError));
  EXPECT_EQ(dwError, 6u);
  EXPECT_EQ(Hex(Read(&dwError)), Hex(old));
}

// Stored values longer than their fields are cut to them.
TEST_F(ExclusionTest, OverlongStoredValuesAreCutToTheirFields) {
  // 600 bytes is longer than HostOrIPAddress, and the read keeps only the first 520 of them.
  const std::vector<std::uint8_t> host = Pattern(600, 5);
  // 300 does not fit the BYTE type field, and the 19-digit address is longer than IPAddress2 can
  // hold.
  db_.exec("insert into ADExclusion values (300, " + HexLiteral(host) + ", '1234567890123456789')");
  DWORD dwError = 0;
  const std::vector<AD_EXCLUSION_RECORD> read = Read(&dwError);
  ASSERT_EQ(read.size(), 1u);
  // Only the low byte survives: 300 % 256 = 44.
  EXPECT_EQ(read[0].ExclusionType, 300 % 256);
  EXPECT_EQ(HexOf(read[0].HostOrIPAddress, 520), HexOf(host.data(), 520));
  EXPECT_EQ(std::string(read[0].IPAddress2), "123456789012345");
}

TEST_F(ExclusionTest, ParameterErrors) {
  std::vector<AD_EXCLUSION_RECORD> records;
  std::vector<AD_EXCLUSION_RECORD>* pRecords = nullptr;
  // With no error pointer the calls can report nothing, so only their false return is checked.
  EXPECT_FALSE(DBReadAdExclusionRecords(&pRecords, nullptr));
  EXPECT_FALSE(DBWriteAdExclusionRecords(&records, nullptr));
  DWORD dwError = 0;
  EXPECT_FALSE(DBReadAdExclusionRecords(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(DBWriteAdExclusionRecords(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBFreeAdExclusionRecords(nullptr));
  EXPECT_NE(LogSinceStart().find("pvtAdExclRecords == NULL."), std::string::npos);
}

}  // namespace
}  // namespace adsync_test
