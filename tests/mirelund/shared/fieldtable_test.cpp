// The column table: what each kind stores for a value and for SQL NULL,
// the stored text of the wide kinds, and the column lists the writers name;
// read and written under a call, the NULL rules, the cuts the call logs,
// the hooks and the statement values.
#include "shared/fieldtable.h"

#include <gtest/gtest.h>
#include <platform/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shared/blobtext.h"
#include "shared/fieldcall.h"
#include "wrappers/CppSQLite3.h"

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
  SYSTEMTIME stTime;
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
SAMPLE CountClamped() {
  SAMPLE s = Filled();
  s.dwCount = 0x7FFFFFFF;  // atoi stops at the end of its range
  return s;
}
SAMPLE CountFive() {
  SAMPLE s = Filled();
  s.dwCount = 5;  // 2^32 + 5 cut to 32 bits
  return s;
}
// 1700000000 is Tuesday 14 Nov 2023 22:13:20 UTC; the milliseconds keep
// what the caller set.
SAMPLE TimeOf(WORD wSecond) {
  SAMPLE s = Filled();
  s.stTime.wYear = 2023;
  s.stTime.wMonth = 11;
  s.stTime.wDayOfWeek = 2;
  s.stTime.wDay = 14;
  s.stTime.wHour = 22;
  s.stTime.wMinute = 13;
  s.stTime.wSecond = wSecond;
  return s;
}
SAMPLE TimeWithSeconds() { return TimeOf(20); }
SAMPLE TimeWithoutSeconds() { return TimeOf(0); }
SAMPLE TwoBytes() {
  SAMPLE s = Filled();
  s.abBytes[0] = 1;
  s.abBytes[1] = 0;
  return s;
}

// Columns of other kinds over the same fields.
const FieldColumn kOther[] = {
    FIELD_OF(SAMPLE, dwCount, AtoiInteger),
    FIELD_OF(SAMPLE, dwCount, Integer),
    FIELD_OF(SAMPLE, stTime, DateSeconds),
    FIELD_OF(SAMPLE, stTime, DateMinutes),
};

const StoreCase kStoreCases[] = {
    {0, "300", 3, FlagOf300},     {8, "4294967301", 10, CountClamped},
    {8, "seven", 5, CountZero},  // no number
    {8, nullptr, 0, CountZero},   {9, "4294967301", 10, CountFive},
    {2, nullptr, 0, CountZero},  // NULL stores 0
    {3, "-5", 2, TimeNegative},   {4, "abcdefgh", 8, NameCut},
    {4, nullptr, 0, Filled},  // NULL leaves
    {5, "xy", 2, WideName},       {5, nullptr, 0, Filled},
    {6, "\x01\x00", 2, TwoBytes}, {7, "1::2", 4, Filled},  // not the full form: left
    {10, "1700000000", 10, TimeWithSeconds}, {11, "1700000000", 10, TimeWithoutSeconds},
    {10, "0", 1, Filled},         {11, nullptr, 0, Filled},  // no time: left
};

const FieldColumn& SampleColumn(size_t nColumn) {
  const size_t nSample = sizeof(kSample) / sizeof(kSample[0]);
  return nColumn < nSample ? kSample[nColumn] : kOther[nColumn - nSample];
}

TEST(FieldTable, StoresEachKindAndItsNull) {
  for (const StoreCase& c : kStoreCases) {
    const FieldColumn& column = SampleColumn(c.nColumn);
    SCOPED_TRACE(std::string(column.pszColumn) + " " + std::to_string(c.nColumn));
    SAMPLE sample = Filled();
    EXPECT_TRUE(StoreFieldValue(column, c.pszValue, c.cbValue, &sample));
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

// A call that keeps its lines and its code.
class RecordingCall : public FieldCall {
 public:
  void Log(DWORD, const char* pszFormat, ...) override {
    char szLine[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    va_end(args);
    strLines += szLine;
    strLines += '\n';
  }
  void SetError(DWORD dwCode) override { dwError = dwCode; }

  std::string strLines;
  DWORD dwError = 0;
};

FieldColumn Cleared(FieldColumn column) {
  column.eNull = FieldNull::Clears;
  return column;
}

bool FailingRead(FieldCall& call, const char*, void*) {
  call.Log(1, "hook ran");
  call.SetError(7);
  return false;
}

SAMPLE NameZeroed() {
  SAMPLE s = Filled();
  std::memset(s.szName, 0, sizeof(s.szName));
  return s;
}
SAMPLE NameAb() {
  SAMPLE s = NameZeroed();
  std::memcpy(s.szName, "ab", 2);
  return s;
}
SAMPLE WideAbc() {
  SAMPLE s = Filled();
  const char16_t awsz[4] = {u'a', u'b', u'c', 0};
  std::memcpy(s.wszName, awsz, sizeof(awsz));
  return s;
}
SAMPLE WideCutBeforeSurrogate() {
  SAMPLE s = Filled();
  const char16_t awsz[4] = {u'a', u'b', 0, 0};
  std::memcpy(s.wszName, awsz, sizeof(awsz));
  return s;
}
SAMPLE BytesCut() {
  SAMPLE s = Filled();
  const BYTE ab[4] = {1, 2, 3, 4};
  std::memcpy(s.abBytes, ab, sizeof(ab));
  return s;
}
SAMPLE BytesOne() {
  SAMPLE s = Filled();
  const BYTE ab[4] = {9, 0, 0, 0};
  std::memcpy(s.abBytes, ab, sizeof(ab));
  return s;
}

// A text read under a call, the record it gives and the lines it logs.
struct CallCase {
  FieldColumn column;
  std::string strText;
  bool bNull;
  SAMPLE (*expected)();
  const char* pszLines;
  bool bRead;
};

const BYTE kSixBytes[6] = {1, 2, 3, 4, 5, 6};
const BYTE kOneByte[1] = {9};

const CallCase kCallCases[] = {
    // The text kinds keep their field under Leaves, empty it under Clears
    // and log it under Logged.
    {FIELD_OF(SAMPLE, szName, Utf8Text), "", true, Filled, "", true},
    {Cleared(FIELD_OF(SAMPLE, szName, Utf8Text)), "", true, NameZeroed, "", true},
    {FIELD_OF(SAMPLE, szName, Utf8Text).LogNull(), "", true, Filled, "(T.szName) is NULL.\n", true},
    // A value replaces the whole field.
    {Cleared(FIELD_OF(SAMPLE, szName, Utf8Text)), "ab", false, NameAb, "", true},
    // Blob texts cut through the call: never inside a surrogate pair.
    {Cleared(FIELD_OF(SAMPLE, wszName, WideBlob)), EncodeWideText(u"abcdef"), false, WideAbc,
     "Value of column wszName cut to fit its field (6 to 3 characters).\n", true},
    {Cleared(FIELD_OF(SAMPLE, wszName, WideBlob)), EncodeWideText(u"ab\xD83D\xDE00"), false,
     WideCutBeforeSurrogate, "Value of column wszName cut to fit its field (4 to 2 characters).\n",
     true},
    {Cleared(FIELD_OF(SAMPLE, abBytes, BlobBytes)), EncodeBlobText(kSixBytes, 6), false, BytesCut,
     "Value of column abBytes cut to fit its field (6 to 4 bytes).\n", true},
    {Cleared(FIELD_OF(SAMPLE, abBytes, BlobBytes)), EncodeBlobText(kOneByte, 1), false, BytesOne,
     "", true},
    // Integers take no NULL rule: NULL is 0.
    {FIELD_OF(SAMPLE, dwCount, AtoiInteger).LogNull(), "", true, CountZero, "", true},
    // A hook sees the value, or the NULL its rule does not log.
    {FIELD_OF(SAMPLE, szName, Text).Hooks(FailingRead, nullptr), "x", false, Filled, "hook ran\n",
     false},
    {FIELD_OF(SAMPLE, szName, Text).Hooks(FailingRead, nullptr), "", true, Filled, "hook ran\n",
     false},
    {FIELD_OF(SAMPLE, szName, Text).LogNull().Hooks(FailingRead, nullptr), "", true, Filled,
     "(T.szName) is NULL.\n", true},
};

TEST(FieldTable, ReadsUnderACallByTheNullRuleCutsAndHooks) {
  for (size_t i = 0; i < sizeof(kCallCases) / sizeof(kCallCases[0]); ++i) {
    const CallCase& c = kCallCases[i];
    SCOPED_TRACE(i);
    RecordingCall call;
    SAMPLE sample = Filled();
    EXPECT_EQ(ReadFieldUnder(call, "T", c.column, c.bNull ? nullptr : c.strText.c_str(), &sample),
              c.bRead);
    EXPECT_EQ(call.dwError, c.bRead ? 0u : 7u);
    const SAMPLE expected = c.expected();
    EXPECT_EQ(std::memcmp(&sample, &expected, sizeof(sample)), 0);
    EXPECT_EQ(call.strLines, c.pszLines);
  }
  // A blob text that does not decode throws before its field is touched.
  for (const FieldColumn& column : {Cleared(FIELD_OF(SAMPLE, wszName, WideBlob)),
                                    Cleared(FIELD_OF(SAMPLE, abBytes, BlobBytes))}) {
    RecordingCall call;
    SAMPLE sample = Filled();
    EXPECT_THROW(ReadFieldUnder(call, "T", column, "x\x01\x05", &sample), CppSQLite3Exception);
    const SAMPLE expected = Filled();
    EXPECT_EQ(std::memcmp(&sample, &expected, sizeof(sample)), 0);
  }
}

// Fields reached through accessors: strings and a member path.
struct Inner {
  WORD wDepth;
};
struct TEXTS {
  std::string strName;
  std::u16string wstrNote;
  Inner inner;
  SYSTEMTIME stWhen;
};

const FieldColumn kTexts[] = {
    FIELD_TYPED(TEXTS, strName, "name"),
    FIELD_TYPED(TEXTS, wstrNote, "note").MaxChars(3),
    FIELD_TYPED(TEXTS, inner.wDepth, "depth"),
    FIELD_TYPED(TEXTS, stWhen, "when"),
};

TEST(FieldTable, TypedFieldsThroughAccessorsReadAndGiveTheirValues) {
  EXPECT_EQ(kTexts[0].eKind, FieldKind::String);
  EXPECT_EQ(kTexts[1].eKind, FieldKind::WideString);
  EXPECT_EQ(kTexts[2].eKind, FieldKind::AtoiInteger);
  EXPECT_EQ(kTexts[3].eKind, FieldKind::DateMinutes);
  RecordingCall call;
  TEXTS texts{"old", u"old", {9}, {}};
  const std::string strNote = EncodeWideText(u"abcd");
  const char* apszRow[] = {nullptr, strNote.c_str(), "70000", "90"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(ReadFieldUnder(call, "T", kTexts[i], apszRow[i], &texts));
  EXPECT_EQ(texts.strName, "");       // NULL clears
  EXPECT_EQ(texts.wstrNote, u"abc");  // cut as into WCHAR[4]
  EXPECT_EQ(texts.inner.wDepth, 70000 % 65536);
  EXPECT_EQ(texts.stWhen.wMinute, 1);
  EXPECT_EQ(texts.stWhen.wSecond, 0);  // the seconds dropped
  EXPECT_EQ(call.strLines, "Value of column note cut to fit its field (4 to 3 characters).\n");

  texts.strName = "it's";
  texts.wstrNote = std::u16string(u"ab\0c", 4);
  mirelund_sql::SqlValues values;
  ASSERT_TRUE(AppendFieldValues(call, kTexts, &texts, values));
  ASSERT_EQ(values.size(), 4u);
  EXPECT_STREQ(values[0].Text(), "it's");
  EXPECT_EQ(values[1].Text(), EncodeWideText(u"ab"));  // up to the first zero
  EXPECT_EQ(values[2].RawBits(), 70000u % 65536);
  EXPECT_EQ(values[3].RawBits(), 60u);
}

TEST(FieldTable, StatementValuesOfThePackedKinds) {
  SAMPLE sample = Filled();
  std::memcpy(sample.szName, "abcdef", 6);  // unterminated: the whole field
  const char16_t awsz[4] = {u'x', 0xE9, 0, 0};
  std::memcpy(sample.wszName, awsz, sizeof(awsz));
  const FieldColumn kColumns[] = {
      FIELD_OF(SAMPLE, bFlag, AtoiInteger), FIELD_OF(SAMPLE, szName, Utf8Text),
      FIELD_OF(SAMPLE, wszName, WideBlob),  FIELD_OF(SAMPLE, wszName, Utf8Wide),
      FIELD_OF(SAMPLE, abBytes, BlobBytes),
  };
  RecordingCall call;
  mirelund_sql::SqlValues values;
  ASSERT_TRUE(AppendFieldValues(call, kColumns, &sample, values));
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].RawBits(), 0x5Au);
  EXPECT_STREQ(values[1].Text(), "abcdef");
  EXPECT_EQ(values[2].Text(), EncodeWideText(u"x\xE9"));
  EXPECT_STREQ(values[3].Text(), "x\xC3\xA9");
  EXPECT_EQ(values[4].Text(), EncodeBlobText(sample.abBytes, 4));
  // A hook's value, and its failure.
  const FieldColumn kHooked[] = {
      FIELD_OF(SAMPLE, bFlag, Integer)
          .Hooks(nullptr, [](FieldCall& c, const void*, mirelund_sql::SqlValue*) {
            c.SetError(3);
            return false;
          })};
  EXPECT_FALSE(AppendFieldValues(call, kHooked, &sample, values));
  EXPECT_EQ(call.dwError, 3u);
}

}  // namespace
