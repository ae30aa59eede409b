// Statement text from a template and typed values: each directive reads its
// value as the C type it names, whatever the value's own width, and a value
// that does not fit its directive (a text for a number, a number cut by a
// narrower directive), or a count that differs, is refused.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <climits>
#include <cstdint>
#include <string>

#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace {

using mirelund_sql::FormatSql;
using mirelund_sql::SqlText;
using mirelund_sql::SqlValues;

struct FormatCase {
  const char* pszTemplate;
  SqlValues values;
  const char* pszExpected;
};

TEST(SqlFormat, EachValueReachesItsDirectiveAsTheDirectivesType) {
  const DWORD dwHigh = 4000000000u;
  const FormatCase cases[] = {
      // A 32-bit field given to "%lu" is widened, not read past.
      {"port=%lu where PolicyId=%d;", {dwHigh, WORD{7}}, "port=4000000000 where PolicyId=7;"},
      {"%lu", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      {"%lu", {BYTE{200}}, "200"},
      {"%llu", {uint64_t{18446744073709551615ULL}}, "18446744073709551615"},
      {"%lu", {uint64_t{18446744073709551615ULL}}, "18446744073709551615"},
      {"%llu", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      // "%d" reads 32 bits, as the statements always did.
      {"%d", {DWORD{0xFFFFFFFFu}}, "-1"},
      {"%u", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      {"%u", {-1}, "4294967295"},
      {"%d", {WORD{65535}}, "65535"},
      {"%d", {static_cast<short>(-2)}, "-2"},
      {"%d", {INT_MIN}, "-2147483648"},
      {"%ld", {-1}, "-1"},
      {"%ld", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      {"%lld", {int64_t{-2208988800LL}}, "-2208988800"},
      {"%lld", {int64_t{2214306000LL}}, "2214306000"},
      {"%lld", {INT64_MIN}, "-9223372036854775808"},
      {"%lld", {uint64_t{18446744073709551615ULL}}, "-1"},
      {"%x", {DWORD{0xBEEFu}}, "beef"},
      {"%04X", {WORD{0xAB}}, "00AB"},
      {"%5d|%-5u|", {42, 7u}, "   42|7    |"},
      {"%d", {true}, "1"},
      // A wide value whose value fits is read as the directive's type.
      {"%d", {int64_t{-7}}, "-7"},
      {"%d", {int64_t{4294967295LL}}, "-1"},
      {"%u", {uint64_t{4294967295ULL}}, "4294967295"},
      {"%lu", {-1}, "18446744073709551615"},
      {"%lu", {static_cast<long>(-2)}, "18446744073709551614"},
      // Texts: plain, quoted and quoted as a literal, identifiers, NULL.
      {"(%d, %Q, %s)", {BYTE{3}, "it's", "1.5"}, "(3, 'it''s', 1.5)"},
      {"%Q", {static_cast<const char*>(nullptr)}, "NULL"},
      {"%q", {static_cast<const char*>(nullptr)}, "(NULL)"},
      {"[%s]", {static_cast<const char*>(nullptr)}, "[]"},
      {"%q", {"a'b"}, "a''b"},
      {"%Q", {std::string("")}, "''"},
      {"\"%w\"", {"col\"x"}, "\"col\"\"x\""},
      {"%.3s", {"abcdef"}, "abc"},
      {"back\\slash %Q", {"a\\b"}, "back\\slash 'a\\b'"},
      {"100%% of %d", {5}, "100% of 5"},
      {"no values", {}, "no values"},
      {"", {}, ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatSql(c.pszTemplate, c.values), c.pszExpected) << c.pszTemplate;
  }
}

TEST(SqlFormat, RefusesValuesThatDoNotFitTheTemplate) {
  const FormatCase cases[] = {
      {"%d, %d", {1}, "Statement has more placeholders than values"},
      {"%d", {1, 2}, "Statement has fewer placeholders than values"},
      {"%s", {}, "Statement has more placeholders than values"},
      {"100%%", {1}, "Statement has fewer placeholders than values"},
      {"%d", {"text"}, "Statement value is not a number"},
      {"%lu", {static_cast<const char*>(nullptr)}, "Statement value is not a number"},
      {"%Q", {1}, "Statement value is not a text"},
      {"%s", {DWORD{1}}, "Statement value is not a text"},
      // A value that needs more bits than its directive reads is never cut.
      {"%d", {int64_t{4294967296LL}}, "Statement value is wider than its placeholder"},
      {"%d", {int64_t{-2147483649LL}}, "Statement value is wider than its placeholder"},
      {"%u", {uint64_t{4294967296ULL}}, "Statement value is wider than its placeholder"},
      {"%x", {uint64_t{18446744073709551615ULL}}, "Statement value is wider than its placeholder"},
      {"%f", {1}, "Statement template has an unknown placeholder"},
      {"%ls", {"a"}, "Statement template has an unknown placeholder"},
      {"%l", {1}, "Statement template ends inside a placeholder"},
      {"%", {}, "Statement template ends inside a placeholder"},
  };
  for (const FormatCase& c : cases) {
    try {
      FormatSql(c.pszTemplate, c.values);
      ADD_FAILURE() << c.pszTemplate;
    } catch (const CppSQLite3Exception& e) {
      EXPECT_NE(std::string(e.message()).find(c.pszExpected), std::string::npos)
          << c.pszTemplate << ": " << e.message();
    }
  }
}

TEST(SqlFormat, ValuesGivenOneByOneFormatAsAList) {
  const char szGuid[40] = "{G'1}";
  const std::string strName = "n";
  EXPECT_EQ(FormatSql("select * from t where guid=%Q and id=%lu and n=%Q and k=%lld;", szGuid,
                      DWORD{4294967295u}, strName, int64_t{-5}),
            "select * from t where guid='{G''1}' and id=4294967295 and n='n' and k=-5;");
  EXPECT_EQ(FormatSql("plain"), "plain");
  EXPECT_THROW(FormatSql("%d %d", 1), CppSQLite3Exception);
  EXPECT_THROW(FormatSql(nullptr), CppSQLite3Exception);

  SqlText sql;
  const char* pszFirst = sql.Format("delete from %s where id=%u;", "t", 3u);
  EXPECT_STREQ(pszFirst, "delete from t where id=3;");
  // The next text may be built from the one before.
  EXPECT_STREQ(sql.Format("%s -- again", sql.Text()), "delete from t where id=3; -- again");
}

TEST(SqlFormat, StoredIdAcceptsOnlyThe32BitRange) {
  struct Case {
    const char* pszText;
    bool bAccepted;
    uint32_t dwId;
  };
  const Case cases[] = {{"0", true, 0},           {"4294967295", true, 4294967295u},
                        {"4294967296", false, 0}, {"-1", false, 0},
                        {"1.0", false, 0},        {"", false, 0},
                        {nullptr, false, 0}};
  for (const Case& c : cases) {
    uint32_t dwId = 77;
    EXPECT_EQ(mirelund_sql::StoredId(c.pszText, dwId), c.bAccepted)
        << (c.pszText ? c.pszText : "null");
    if (c.bAccepted) {
      EXPECT_EQ(dwId, c.dwId);
    }
  }
}

}  // namespace
