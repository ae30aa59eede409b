// The column table: what each kind stores for a value and for SQL NULL,
// the stored text of the wide kinds, and the column lists the writers name.
#include "shared/fieldtable.h"

#include <gtest/gtest.h>
#include <platform/types.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "shared/blobtext.h"

namespace {

#pragma pack(push, 1)
struct SAMPLE {
  BYTE bFlag;
  WORD wPort;
  DWORD dwCount;
  int64_t llTime;
  char szName[6];
  WCHAR wszName[4];
  BYTE abBytes[4];
  WORD wWords[8];
};
#pragma pack(pop)

const FieldColumn kSample[] = {
    FIELD_OF(SAMPLE, bFlag, Integer),   FIELD_OF(SAMPLE, wPort, Integer),
    FIELD_OF(SAMPLE, dwCount, Integer), FIELD_NAMED(SAMPLE, llTime, "time", Integer64),
    FIELD_OF(SAMPLE, szName, Text),     FIELD_OF(SAMPLE, wszName, Utf8Wide),
    FIELD_OF(SAMPLE, abBytes, Bytes),   FIELD_OF(SAMPLE, wWords, IPv6),
};

SAMPLE Filled() {
  SAMPLE sample;
  std::memset(&sample, 0x5A, sizeof(sample));
  return sample;
}

// A record the value (or NULL) went into, and the record the column's
// field alone differs in from the filled one.
struct StoreCase {
  size_t nColumn;
  const char* pszValue;
  size_t cbValue;
  SAMPLE (*expected)();
};

SAMPLE FlagOf300() {
  SAMPLE s = Filled();
  s.bFlag = 44;  // 300 cut to 8 bits
  return s;
}
SAMPLE CountZero() {
  SAMPLE s = Filled();
  s.dwCount = 0;
  return s;
}
SAMPLE TimeNegative() {
  SAMPLE s = Filled();
  s.llTime = -5;
  return s;
}
SAMPLE NameCut() {
  SAMPLE s = Filled();
  std::memcpy(s.szName, "abcde", 6);
  return s;
}
SAMPLE WideName() {
  SAMPLE s = Filled();
  const char16_t awsz[4] = {u'x', u'y', 0, 0x5A5A};
  std::memcpy(s.wszName, awsz, sizeof(awsz));
  return s;
}
SAMPLE TwoBytes() {
  SAMPLE s = Filled();
  s.abBytes[0] = 1;
  s.abBytes[1] = 0;
  return s;
}

const StoreCase kStoreCases[] = {
    {0, "300", 3, FlagOf300},
    {2, nullptr, 0, CountZero},  // NULL stores 0
    {3, "-5", 2, TimeNegative},
    {4, "abcdefgh", 8, NameCut},
    {4, nullptr, 0, Filled},  // NULL leaves
    {5, "xy", 2, WideName},
    {5, nullptr, 0, Filled},
    {6, "\x01\x00", 2, TwoBytes},
    {7, "1::2", 4, Filled},  // not the full form: left
};

TEST(FieldTable, StoresEachKindAndItsNull) {
  for (const StoreCase& c : kStoreCases) {
    SCOPED_TRACE(kSample[c.nColumn].pszColumn);
    SAMPLE sample = Filled();
    EXPECT_TRUE(StoreFieldValue(kSample[c.nColumn], c.pszValue, c.cbValue, &sample));
    const SAMPLE expected = c.expected();
    EXPECT_EQ(std::memcmp(&sample, &expected, sizeof(sample)), 0);
  }
}

TEST(FieldTable, StoredWideTextOfEachForm) {
  SAMPLE sample = Filled();
  ASSERT_TRUE(StoreFieldValue(kSample[5], "ab", 2, &sample));
  std::string strText;
  ASSERT_TRUE(StoredWideText(kSample[5], &sample, strText));
  EXPECT_EQ(strText, "ab");
  const FieldColumn blob = FIELD_OF(SAMPLE, wszName, WideBlob);
  ASSERT_TRUE(StoredWideText(blob, &sample, strText));
  EXPECT_EQ(strText, EncodeWideText(u"ab"));
}

TEST(FieldTable, ColumnNamesOfATableAndItsTail) {
  const FieldTable table(kSample);
  EXPECT_EQ(ColumnNames("guid", table.From(5)), "guid, wszName, abBytes, wWords");
  EXPECT_EQ(table.From(3).begin()->pszColumn, std::string("time"));
  const SAMPLE sample = Filled();
  const BYTE* pRecord = reinterpret_cast<const BYTE*>(&sample);
  EXPECT_EQ(LoadIntegerField(pRecord + offsetof(SAMPLE, wPort), 2), 0x5A5A);
  EXPECT_EQ(LoadIntegerField(pRecord + offsetof(SAMPLE, llTime), 8), 0x5A5A5A5A5A5A5A5ALL);
}

}  // namespace
