// The firewall exceptions export: the stored exceptions the caller names,
// exactly, as exceptions of the policy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "grppol/schema.h"
#include "installation_env.h"

namespace {

using catalogue_test::Encoded;
using export_test::ExportFile;
using export_test::Quoted;

// Policy 2 owns three exceptions and policy 3 owns none; DNS lives only in the default table.
class FirewallExportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    DWORD dwError = 0;
    for (DWORD dwId : {POLSETT_TABLE_ID_FIREWALL_SETTINGS, POLSETT_TABLE_ID_FIREWALL_EXCEPTION,
                       POLSETT_TABLE_ID_FIREWALL_ICMP})
      ASSERT_TRUE(CreatePolicySettingTable(&Db(), dwId, &dwError));
    for (DWORD dwId : {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION, GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP})
      ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError));
    // Integer columns take the row index, so these rows belong to policies 2 and 3.
    export_test::InsertIndexedRow(Db(), "FirewallSettings", 2);
    export_test::InsertIndexedRow(Db(), "FirewallSettings", 3);
    // The indexes 3 and 4 would otherwise give PolicyId 3 and 4, so all three rules are forced
    // onto policy 2.
    AddRule("FirewallException", 2, u"Web", 80, {{"PolicyId", "2"}});
    AddRule("FirewallException", 3, u"Mail", 25, {{"PolicyId", "2"}});
    AddRule("FirewallException", 4, u"web2", 8080, {{"PolicyId", "2"}});
    AddRule("FirewallDefaultException", 5, u"DNS", 53, {});
  }

  void AddRule(const char* pszTable, int n, const std::u16string& wstrName, int nPort,
               export_test::Overrides overrides) {
    // The name is stored encoded and quoted; Protocol 6 and the port are the values the test later
    // checks the file against.
    overrides["ExceptionName"] = Quoted(Encoded(wstrName));
    overrides["Protocol"] = "6";
    overrides["PortStart"] = std::to_string(nPort);
    export_test::InsertIndexedRow(Db(), pszTable, n, overrides);
  }

  // The caller's list: names only count, so everything else is nonsense.
  static std::vector<FIREWALL_EXCEPTION> Wanted(const std::vector<std::u16string>& vtNames) {
    std::vector<FIREWALL_EXCEPTION> vtList;
    for (const std::u16string& wstrName : vtNames) {
      FIREWALL_EXCEPTION rule;
      catalogue_test::SetWide(rule.ExceptionName, wstrName);
      // Protocol 99 and PortStart 1 match no stored rule, so the 6 and the ports found in the file
      // prove the rows were taken from the database and not from the caller's list.
      rule.Protocol = 99;
      rule.PortStart = 1;
      vtList.push_back(rule);
    }
    return vtList;
  }
};

struct FirewallCase {
  const char* pszName;
  WORD wPolicyId;
  std::vector<std::u16string> vtWanted;
  // The test expects each vtPorts entry to be the stored port of the vtExported entry at the same
  // position.
  std::vector<std::u16string> vtExported;  // in file order
  std::vector<int> vtPorts;
};

// Each case checks one matching rule. "WEB" finds nothing, so names are compared with case. Asking
// for "Web" does not bring in "web2". A name asked twice is exported twice. The caller's order is
// kept. Policy 3 receives the default DNS but not policy 2's Web.
TEST_F(FirewallExportTest, ExportsTheStoredExceptionsNamedExactly) {
  const FirewallCase cases[] = {
      {"no name matches", 2, {u"Nothing"}, {}, {}},
      {"a name twice", 2, {u"Web", u"Web"}, {u"Web", u"Web"}, {80, 80}},
      {"another letter case", 2, {u"WEB"}, {}, {}},
      {"the caller's order", 2, {u"Mail", u"Web"}, {u"Mail", u"Web"}, {25, 80}},
      {"a policy without its own", 3, {u"DNS", u"Web"}, {u"DNS"}, {53}},
  };
  for (const FirewallCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<FIREWALL_EXCEPTION> vtWanted = Wanted(c.vtWanted);
    DWORD dwError = 99;
    ASSERT_TRUE(DBExportFirewallExceptions(c.wPolicyId, &vtWanted, path_, MAX_PATH, &dwError));
    EXPECT_EQ(dwError, 0u);
    // The exported file's name must start with "fwex".
    EXPECT_EQ(ExportedPath().filename().string().rfind("fwex", 0), 0u);
    ExportFile file(path_);
    EXPECT_EQ(file.Type(), 2);
    EXPECT_EQ(export_test::Dump(file.Db(), "select PolicyId from policy;"),
              std::to_string(c.wPolicyId) + "|\n");
    EXPECT_EQ(file.Dump("FirewallSettings"),
              export_test::Dump(Db(), "select * from FirewallSettings where PolicyId = " +
                                          std::to_string(c.wPolicyId) + ";"));
    // Ordering by rowid gives the file's insertion order, which the cases expect to follow the
    // caller's list.
    CppSQLite3Table rules = file.Db().loadTable(
        "select ExceptionName, PolicyId, Protocol, PortStart from FirewallException order by rowid;");
    ASSERT_EQ(rules.numRows(), static_cast<int>(c.vtExported.size()));
    for (int r = 0; r < rules.numRows(); ++r) {
      rules.setRow(r);
      EXPECT_EQ(mirelund_test::DecodeName(rules.fieldText(0)), c.vtExported[r]);
      // Even DNS, taken from the default table, which has no policy, must be written under the
      // exported policy's id.
      EXPECT_EQ(rules.getIntField(1), c.wPolicyId);
      EXPECT_EQ(rules.getIntField(2), 6);
      EXPECT_EQ(rules.getIntField(3), c.vtPorts[r]);
    }
    // The default and ICMP tables must be present in the file but empty.
    EXPECT_EQ(file.Count("FirewallDefaultException"), 0);
    EXPECT_EQ(file.Count("FirewallDefaultICMP"), 0);
    EXPECT_EQ(file.Count("FirewallICMP"), 0);
  }
}

}  // namespace
