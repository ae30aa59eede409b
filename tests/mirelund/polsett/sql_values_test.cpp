// Statement text from a template and a list of values.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstdint>
#include <string>

#include "polsett/sql_values.h"
#include "wrappers/CppSQLite3.h"

namespace {

using polsett::FormatSql;
using polsett::SqlValues;

// One table row: a template, its values and the text expected back; in the refusal test the third
// field is instead a fragment that the exception message must contain.
struct FormatCase {
  const char* pszTemplate;
  SqlValues values;
  const char* pszExpected;
};

// A placeholder reads its value at the placeholder's width and sign: DWORD 0xFFFFFFFF gives
// 4294967295 through %lu or %u but -1 through %d. %Q quotes a text and doubles its apostrophe, or
// turns a null pointer into NULL, and %% yields one percent sign.
TEST(PolsettSqlValues, EachValueReachesItsPlaceholderAsItsType) {
  const DWORD dwHigh = 4000000000u;
  const FormatCase cases[] = {
      // A 32-bit field given to "%lu" is widened, not read past.
      {"port=%lu where PolicyId=%d;", {dwHigh, WORD{7}}, "port=4000000000 where PolicyId=7;"},
      {"%lu", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      // "%d" reads 32 bits, as the statements always did.
      {"%d", {DWORD{0xFFFFFFFFu}}, "-1"},
      {"%u", {DWORD{0xFFFFFFFFu}}, "4294967295"},
      {"%lld", {int64_t{-2208988800LL}}, "-2208988800"},
      {"%lld", {int64_t{2214306000LL}}, "2214306000"},
      {"(%d, %Q, %s)", {BYTE{3}, "it's", "1.5"}, "(3, 'it''s', 1.5)"},
      {"%Q", {static_cast<const char*>(nullptr)}, "NULL"},
      {"%q", {"a'b"}, "a''b"},
      {"100%% of %d", {5}, "100% of 5"},
      {"no values", {}, "no values"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatSql(c.pszTemplate, c.values), c.pszExpected) << c.pszTemplate;
  }
}

TEST(PolsettSqlValues, RefusesValuesThatDoNotFitTheTemplate) {
  const FormatCase cases[] = {
      {"%d, %d", {1}, "Statement has more placeholders than values"},
      {"%d", {1, 2}, "Statement has fewer placeholders than values"},
      {"%d", {"text"}, "Statement value is not a number"},
      {"%Q", {1}, "Statement value is not a text"},
      {"%f", {1}, "Statement template has an unknown placeholder"},
      {"%l", {1}, "Statement template ends inside a placeholder"},
  };
  for (const FormatCase& c : cases) {
    // Each case must throw; if FormatSql returns, ADD_FAILURE is reached, and the message is
    // matched by substring only.
    try {
      FormatSql(c.pszTemplate, c.values);
      ADD_FAILURE() << c.pszTemplate;
    } catch (const CppSQLite3Exception& e) {
      EXPECT_NE(std::string(e.message()).find(c.pszExpected), std::string::npos)
          << c.pszTemplate << ": " << e.message();
    }
  }
}

}  // namespace
