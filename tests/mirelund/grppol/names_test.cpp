// Names the MySQL mirror can't hold (characters outside the Basic
// Multilingual Plane, which its "utf8" can't store): every path that writes
// a policy or group name refuses them with code 1 and writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grppol_fixture.h"

namespace grppol_test {
namespace {

struct WritePath {
  const char* what;
  std::function<bool(const std::u16string& name, DWORD* pdwError)> write;
};

class NameTest : public GrpPolTest {
 protected:
  void SetUp() override {
    GrpPolTest::SetUp();
    InsertPolicy(5, u"Five");
    InsertGroup(30, 0, 1, u"Thirty");
  }
  // Both stores as text, to see that nothing changed.
  std::string Snapshot() {
    return SqliteText("select group_concat(PolicyId || ':' || hex(PolicyName)) from policy") + "|" +
           SqliteText("select group_concat(GroupId || ':' || hex(GroupName)) from groups") + "|" +
           MySqlValue("select group_concat(PolicyId, ':', PolicyName) from policy").value_or("") +
           "|" +
           MySqlValue("select group_concat(GroupId, ':', GroupName) from groups").value_or("");
  }
};

TEST_F(NameTest, NamesOutsideTheBasicPlaneAreRefusedAndNothingWritten) {
  const WritePath paths[] = {
      {"DBInsertPolicy",
       [](const std::u16string& name, DWORD* pdwError) {
         ACPOLICY policy = SamplePolicy(6, name);
         return DBInsertPolicy(&policy, 1, pdwError);
       }},
      {"DBSetPolicyDetailsByIdEx renaming",
       [](const std::u16string& name, DWORD* pdwError) {
         ACPOLICY policy = SamplePolicy(5, name);
         return DBSetPolicyDetailsByIdEx(1, 5, &policy, pdwError);
       }},
      {"DBSetPolicyDetailsById",
       [](const std::u16string& name, DWORD* pdwError) {
         ACPOLICY policy = SamplePolicy(5, name);
         return DBSetPolicyDetailsById(5, &policy, pdwError);
       }},
      {"DBInsertGroup",
       [](const std::u16string& name, DWORD* pdwError) {
         ACGROUP_INFO group = MakeGroup(31, 0, 1, name);
         return DBInsertGroup(&group, pdwError);
       }},
      {"DBSetGroupById",
       [](const std::u16string& name, DWORD* pdwError) {
         ACGROUP_INFO group = MakeGroup(30, 0, 1, name);
         return DBSetGroupById(30, &group, pdwError);
       }},
  };
  const std::u16string names[] = {
      u"Smile \U0001F600",
      u"\U00010000",
      std::u16string(u"half ") + char16_t(0xD83D),  // half of a pair
  };
  const std::string before = Snapshot();
  for (const WritePath& path : paths) {
    for (const std::u16string& name : names) {
      DWORD dwError = 77;
      EXPECT_FALSE(path.write(name, &dwError)) << path.what;
      EXPECT_EQ(dwError, 1u) << path.what;
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

// Only a write that changes the name looks at it.
TEST_F(NameTest, WritesThatKeepTheNameDoNotCheckIt) {
  ACPOLICY policy = SamplePolicy(5, u"Smile \U0001F600");
  policy.RpPolicyInfo[0] = 9;
  DWORD dwError = 77;
  EXPECT_TRUE(DBSetPolicyDetailsByIdEx(2, 5, &policy, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(StoredPolicyName(5), u"Five");
}

}  // namespace
}  // namespace grppol_test
