// A list read once and handed out by the value of a column must give each
// value the rows "where Column=<value>" gives, in the result's order: on an
// integer column, the numeric texts stored as numbers are found by their
// number, and the texts and reals that stay as they are by no number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/frame/grouped_rows.h"
#include "polsett_fixture.h"

namespace {

const FieldColumn kNameColumns[] = {polsett::ElementColumn<std::string>("Name")};

class GroupedRowsTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    Exec("create table Keyed (Id integer, Name text);");
    Exec("insert into Keyed values (5, 'a'), ('05', 'b'), ('x5', 'c'), (5.5, 'd'), (-7, 'e'), "
         "('-0', 'f'), (0, 'g'), (9223372036854775807, 'h'), ('007x', 'i'), (5, 'j'), "
         "(NULL, 'k'), ('+5', 'l');");
  }

  // What the statement of one value gives.
  std::string Statement(const std::string& strValue) {
    return Text("select coalesce(group_concat(Name), '') from (select Name from Keyed where "
                "Id=" + strValue + ");");
  }
};

std::string Joined(const std::vector<std::string>& vtNames) {
  std::string strText;
  for (const std::string& strName : vtNames) strText += (strText.empty() ? "" : ",") + strName;
  return strText;
}

TEST_F(GroupedRowsTest, EachNumberGetsTheRowsOfItsOwnStatement) {
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
  polsett::GroupedRows rows(call, "select Id,Name from Keyed;", {}, 0);
  for (const int64_t llKey : {int64_t{5}, int64_t{0}, int64_t{-7}, INT64_MAX, int64_t{55}}) {
    std::vector<std::string> vtNames;
    ASSERT_TRUE(rows.Read("Keyed", kNameColumns, llKey, vtNames));
    EXPECT_EQ(Joined(vtNames), Statement(std::to_string(llKey))) << llKey;
  }
  EXPECT_EQ(Statement("5"), "a,b,j,l");  // "05" and "+5" are stored as 5
}

TEST_F(GroupedRowsTest, FirstRowOfAStoredText) {
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
  polsett::GroupedRows rows(call, "select Id,Name from Keyed;", {}, 0);
  const struct {
    const char* pszKey;
    const char* pszName;  // "" when no row holds it
  } cases[] = {{"5", "a"}, {"x5", "c"}, {"5.5", "d"}, {"0", "f"}, {"-7", "e"},
               {"007x", "i"}, {"+5", ""}, {"05", ""}, {"-0", ""}, {"5 ", ""}};
  for (const auto& c : cases) {
    std::string strName;
    ASSERT_TRUE(rows.ReadFirst("Keyed", kNameColumns, c.pszKey, &strName));
    EXPECT_EQ(strName, c.pszName) << c.pszKey;
  }
}

}  // namespace
