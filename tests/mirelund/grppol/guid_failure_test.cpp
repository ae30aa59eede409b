// Writes that need a new GUID fail with code 1 and leave both stores as
// they were when no GUID can be had.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "grppol_fixture.h"
#include "guid_failure.h"

namespace grppol_test {
namespace {

class GuidFailureTest : public GrpPolTest {
 protected:
  // Every policy and group row of both stores, GUIDs included.
  std::string Snapshot() {
    return SqliteText("select group_concat(PolicyId||':'||GUID, ',') from "
                      "(select * from policy order by PolicyId)") +
           "|" +
           SqliteText("select group_concat(GroupId||':'||GroupGUID, ',') from "
                      "(select * from groups order by GroupId)") +
           "|" +
           MySqlValue("select group_concat(concat(PolicyId, ':', GUID) order by PolicyId) "
                      "from policy")
               .value_or("<null>") +
           "|" +
           MySqlValue("select group_concat(concat(GroupId, ':', GroupGUID) order by GroupId) "
                      "from groups")
               .value_or("<null>");
  }
};

struct GuidWrite {
  const char* name;
  std::function<bool(DWORD*)> write;
};

TEST_F(GuidFailureTest, EveryWriteThatNeedsAGuidFailsWith1AndWritesNothing) {
  InsertPolicy(5, u"Existing");
  const GuidWrite writes[] = {
      {"DBInsertPolicy",
       [](DWORD* pdwError) {
         ACPOLICY policy = SamplePolicy(6, u"New");
         return DBInsertPolicy(&policy, 1, pdwError);
       }},
      {"DBInsertGroup",
       [](DWORD* pdwError) {
         ACGROUP_INFO group = MakeGroup(7, 1, 1, u"New group");
         return DBInsertGroup(&group, pdwError);
       }},
      {"DBChangePolicyGUID", [](DWORD* pdwError) { return DBChangePolicyGUID(5, pdwError); }},
  };
  for (const GuidWrite& w : writes) {
    SCOPED_TRACE(w.name);
    const std::string before = Snapshot();
    DWORD dwError = 77;
    {
      orvtest::ScopedGuidFailure noGuids;
      EXPECT_FALSE(w.write(&dwError));
    }
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(Snapshot(), before);
    // With GUIDs back, the same write goes through.
    EXPECT_TRUE(w.write(&dwError)) << dwError;
  }
}

}  // namespace
}  // namespace grppol_test
