// Splitting of schema scripts into statements: the schema files hold stored
// procedures whose bodies contain ";", so a wrong split breaks every database.
#include "sql_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// name becomes the suffix of the test's name through the INSTANTIATE lambda, so each name must be
// unique and made of identifier characters.
struct SplitCase {
  const char* name;
  std::string script;
  std::vector<std::string> statements;
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

// The expected pieces show the rules: surrounding blanks and the delimiter are dropped, and
// comments before the code stay inside the statement.
TEST_P(SplitSqlScriptTest, GivesTheStatementsInOrder) {
  EXPECT_EQ(orvtest::SplitSqlScript(GetParam().script), GetParam().statements);
}

const SplitCase kCases[] = {
    {"Plain", "SELECT 1;\nSELECT 2;\n", {"SELECT 1", "SELECT 2"}},
    {"LastWithoutDelimiter", "SELECT 1;  SELECT 2  ", {"SELECT 1", "SELECT 2"}},
    {"EmptyPiecesDropped", ";;\n ; SELECT 1;;", {"SELECT 1"}},
    {"DelimiterInQuotes",
     "SELECT 'a;b', \"c;d\", `e;f`;",
     {"SELECT 'a;b', \"c;d\", `e;f`"}},
    {"DoubledAndEscapedQuotes",
     "SELECT 'it''s;', 'x\\';y';SELECT 2;",
     {"SELECT 'it''s;', 'x\\';y'", "SELECT 2"}},
    {"BackslashEndsNothingInBackticks", "SELECT `a\\`;SELECT 2;", {"SELECT `a\\`", "SELECT 2"}},
    {"CommentsHideDelimiters",
     "-- one; two\nSELECT 1 /* ; */;\n# three;\nSELECT 2;",
     {"-- one; two\nSELECT 1 /* ; */", "# three;\nSELECT 2"}},
    {"OnlyCommentsGiveNothing", "-- header\n/* block; */\n# end;\n", {}},
    {"DoubleDashWithoutBlankIsCode", "SELECT 1--1;SELECT 2;", {"SELECT 1--1", "SELECT 2"}},
    {"ExecutableCommentIsCode", "/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
    {"DelimiterLines",
     "DELIMITER //\n"
     "CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND //\n"
     "delimiter ;\n"
     "SELECT 3;",
     {"CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND", "SELECT 3"}},
    {"DelimiterWordInsideStatementIsText",
     "SELECT 'x\nDELIMITER //\n';",
     {"SELECT 'x\nDELIMITER //\n'"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, SplitSqlScriptTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace
