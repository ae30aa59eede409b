// Firewall exception rows of export files of every layout and version,
// turned into today's records: one table of cases over (layout, version,
// direction, default flag, mapping rows).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "grppol/schema.h"
#include "polimport/fwimport_rows.h"
#include "internal/internal.h"
#include "polsett/frame/blob_text.h"

namespace {

// Fourteen columns with no fw_guid, no remote columns and no application columns; a table in this
// layout is read with the flag argument of GetImportedFirewallExceptionList set to 1.
constexpr char kOldLayout[] =
    "create table FirewallException (ExceptionName blob, PolicyId integer, ExceptionStatus "
    "integer, Protocol integer, Direction integer, Action integer, IPAddressType integer, "
    "IPAddressStart varchar, IPAddressEnd varchar, PortType integer, PortStart integer, PortEnd "
    "integer, PortRange varchar, DefaultException integer);";
// Today's columns without the application columns: 22 in all.
constexpr char kNoApplicationLayout[] =
    "create table FirewallException (fw_guid varchar, ExceptionName blob, PolicyId integer, "
    "ExceptionStatus integer, Protocol integer, Direction integer, Action integer, IPAddressType "
    "integer, IPAddressStart varchar, IPAddressEnd varchar, PortType integer, PortStart integer, "
    "PortEnd integer, PortRange varchar, DefaultException integer, RemoteIPAddressType integer, "
    "RemoteIPAddressStart varchar, RemoteIPAddressEnd varchar, RemotePortType integer, "
    "RemotePortStart integer, RemotePortEnd integer, RemotePortRange varchar);";

// Which FirewallException table MakeTable builds. Old and NoApplication come from the literal
// statements above; Current comes from CreatePolicySettingTable, so it follows whatever today's
// table creator makes.
enum class Layout { Old, NoApplication, Current };

// One row of FirewallExceptionMappingwithOld, always tied to the old exception 'Old Rule'. The
// mapping rows are inserted in vector order, and the expected records of the mapped cases follow
// that same order.
struct Mapping {
  const char* pszGuid;
  int nDirection;
};

struct Expected {
  std::u16string wstrName;
  int nDirection;
  const char* pszLocal;   // IPAddressStart
  const char* pszRemote;  // RemoteIPAddressStart
  int nLocalPort;
  int nRemotePort;
  const char* pszGuid;
};

// nReferenceLeft is the size the test expects of the reference list after the call. It is 0 when a
// default row is mapped to both references, and 2 when nothing was taken from the list.
struct Case {
  const char* pszName;
  Layout eLayout;
  const char* pszVersion;
  int nDirection;
  bool bDefault;
  const char* pszAddress;  // the row's (local) address
  int nRemotePort;         // current layouts only
  std::vector<Mapping> mappings;
  std::vector<Expected> expected;
  size_t nReferenceLeft;
};

// A reference default rule for the conversion to draw from. The case tables spell its GUIDs in
// mixed case ("{g-a}", "{G-B}") against mappings in the other case, and the expected output
// carries the reference's spelling.
FIREWALL_EXCEPTION Reference(const char* pszGuid, const std::u16string& wstrName, DWORD dwPort) {
  FIREWALL_EXCEPTION rule;
  std::snprintf(rule.fw_guid, sizeof(rule.fw_guid), "%s", pszGuid);
  std::copy(wstrName.begin(), wstrName.end(), rule.ExceptionName);
  rule.DefaultException = 1;
  rule.PortStart = dwPort;
  rule.ApplicationType = 2;
  return rule;
}

class FirewallRowConversion : public ::testing::Test {
 protected:
  // The mapping table is created once per test on an in-memory database; each case of the loop
  // empties it instead of rebuilding it.
  void SetUp() override {
    db_.open(":memory:");
    DWORD dwError = 0;
    ASSERT_TRUE(CreateGlobalTable(&db_, GLOBAL_TABLE_ID_FIREWALL_EXCEPTION_MAPPING_WITH_OLD,
                                  &dwError));
  }

  // Dropping first leaves the table with exactly the one row InsertRow adds, which is the row
  // Rows() positions on.
  void MakeTable(Layout eLayout) {
    db_.runStatement("drop table if exists FirewallException;");
    DWORD dwError = 0;
    if (eLayout == Layout::Current)
      ASSERT_TRUE(CreatePolicySettingTable(&db_, POLSETT_TABLE_ID_FIREWALL_EXCEPTION, &dwError));
    else
      db_.runStatement(eLayout == Layout::Old ? kOldLayout : kNoApplicationLayout);
  }

  // Builds an insert whose four placeholders are filled in this order: name (%Q), direction, local
  // address (%Q), default flag. For Old it lists only the 14 common columns; the other layouts add
  // fw_guid 'row-guid', RemoteIPAddressStart '' and RemotePortStart from nRemotePort. Current also
  // adds ApplicationType 1.
  void InsertRow(Layout eLayout, const std::u16string& wstrName, int nDirection, bool bDefault,
                 const char* pszAddress, int nRemotePort) {
    CppSQLite3FormatBuffer sql;
    const std::string strName = EncodeWideText(wstrName);
    const char* pszCommon =
        "ExceptionName, PolicyId, ExceptionStatus, Protocol, Direction, Action, IPAddressType, "
        "IPAddressStart, IPAddressEnd, PortType, PortStart, PortEnd, PortRange, DefaultException";
    const std::string strColumns =
        std::string(pszCommon) +
        (eLayout == Layout::Old ? ""
                                : ", fw_guid, RemoteIPAddressType, RemoteIPAddressStart, "
                                  "RemotePortType, RemotePortStart, RemotePortEnd") +
        (eLayout == Layout::Current ? ", ApplicationType" : "");
    const std::string strRemote =
        eLayout == Layout::Old ? "" : ", 'row-guid', 1, '', 1, " + std::to_string(nRemotePort) + ", 0";
    const std::string strValues = std::string("%Q, 2, 1, 6, %d, 1, 1, %Q, '', 1, 0, 0, '', %d") +
                                  strRemote + (eLayout == Layout::Current ? ", 1" : "");
    const std::string strInsert =
        "insert into FirewallException (" + strColumns + ") values (" + strValues + ");";
    db_.runStatement(sql.format(strInsert.c_str(), strName.c_str(), nDirection, pszAddress,
                                bDefault ? 1 : 0));
  }

  // Positioned on row 0 because the conversion functions read the table's current row.
  CppSQLite3Table Rows() {
    CppSQLite3Table rows = db_.loadTable("select * from FirewallException;");
    rows.setRow(0);
    return rows;
  }

  CppSQLite3DB db_;
};

// The expectations trace each rule. Before 6.4 an inbound address lands on both sides, and an
// empty version counts as older. "10.0" stays whole after "7.3", so versions compare by number
// rather than by text: as text "10.0" would sort below "7.3". IN-OUT splits before 7.3 using the
// "In"/"Out" suffixes. Direction 0 at 7.0 is inferred from the filled sides: remote port only
// gives 2, an address plus a remote port gives 3, and nothing gives 0.
TEST_F(FirewallRowConversion, CasesOfLayoutVersionAndDirection) {
  const std::vector<Case> cases = {
      {"6.0 inbound: the address on both sides", Layout::Old, "6.0", 1, false, "10.0.0.1", 0, {},
       {{u"Web", 1, "10.0.0.1", "10.0.0.1", 0, 0, ""}}, 2},
      {"empty version is older than 6.4", Layout::Old, "", 1, false, "10.0.0.1", 0, {},
       {{u"Web", 1, "10.0.0.1", "10.0.0.1", 0, 0, ""}}, 2},
      {"6.4 outbound: the block is the remote one", Layout::Old, "6.4", 2, false, "10.0.0.2", 0,
       {}, {{u"Web", 2, "", "10.0.0.2", 0, 0, ""}}, 2},
      {"7.0 inbound stays as it reads", Layout::Current, "7.0", 1, false, "10.0.0.1", 0, {},
       {{u"Web", 1, "10.0.0.1", "", 0, 0, "row-guid"}}, 2},
      {"6.0 IN-OUT split in two", Layout::Old, "6.0", 3, false, "10.0.0.3", 0, {},
       {{u"Web - In", 3, "10.0.0.3", "10.0.0.3", 0, 0, ""},
        {u"Web - Out", 3, "", "10.0.0.3", 0, 0, ""}},
       2},
      {"7.0 IN-OUT split, addresses moved out", Layout::Current, "7.0", 3, false, "10.0.0.4", 0,
       {}, {{u"Web - In", 3, "10.0.0.4", "", 0, 0, "row-guid"},
            {u"Web - Out", 3, "", "10.0.0.4", 0, 0, "row-guid"}},
       2},
      {"7.3 IN-OUT is one record", Layout::Current, "7.3", 3, false, "10.0.0.4", 0, {},
       {{u"Web", 3, "10.0.0.4", "", 0, 0, "row-guid"}}, 2},
      {"10.0 is newer than 7.3: no split", Layout::Current, "10.0", 3, false, "10.0.0.4", 0, {},
       {{u"Web", 3, "10.0.0.4", "", 0, 0, "row-guid"}}, 2},
      {"7.0 no direction, remote port only", Layout::Current, "7.0", 0, false, "", 80, {},
       {{u"Web", 2, "", "", 0, 80, "row-guid"}}, 2},
      {"7.0 no direction, both sides", Layout::Current, "7.0", 0, false, "10.0.0.5", 80, {},
       {{u"Web", 3, "10.0.0.5", "", 0, 80, "row-guid"}}, 2},
      {"7.0 no direction, nothing filled", Layout::Current, "7.0", 0, false, "", 0, {},
       {{u"Web", 0, "", "", 0, 0, "row-guid"}}, 2},
      {"10.0 no direction stays open", Layout::Current, "10.0", 0, false, "", 80, {},
       {{u"Web", 0, "", "", 0, 80, "row-guid"}}, 2},
      {"default not in the mapping", Layout::Old, "6.0", 1, true, "", 0, {}, {}, 2},
      {"default mapped to two", Layout::Old, "6.0", 1, true, "10.0.0.6", 0,
       {{"{G-A}", 1}, {"{g-b}", 2}},
       {{u"Alpha", 0, "10.0.0.6", "", 21, 0, "{g-a}"}, {u"Beta", 0, "10.0.0.6", "", 22, 0, "{G-B}"}},
       0},
      {"IN-OUT default mapped outbound goes remote", Layout::Old, "6.0", 3, true, "10.0.0.7", 0,
       {{"{g-b}", 2}, {"{g-a}", 1}},
       {{u"Beta", 0, "", "10.0.0.7", 22, 0, "{G-B}"}, {u"Alpha", 0, "10.0.0.7", "", 21, 0, "{g-a}"}},
       0},
      {"mapping to a GUID no longer listed", Layout::Old, "6.0", 1, true, "", 0, {{"{g-z}", 1}},
       {}, 2},
  };
  // The default cases show that the padded name "  Old Rule " still matches the mapping's 'Old
  // Rule'. An unmapped default, or one mapped to an unlisted GUID, yields no record and leaves the
  // references in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    MakeTable(c.eLayout);
    // Only default rows get the padded name that the mapping rows refer to; every other row is
    // named "Web".
    const std::u16string wstrRowName = c.bDefault ? u"  Old Rule " : u"Web";
    InsertRow(c.eLayout, wstrRowName, c.nDirection, c.bDefault, c.pszAddress, c.nRemotePort);
    // Clears the previous case's mappings so a case's empty list really means no mapping.
    db_.runStatement("delete from FirewallExceptionMappingwithOld;");
    CppSQLite3FormatBuffer sql;
    for (const Mapping& m : c.mappings)
      db_.runStatement(sql.format("insert into FirewallExceptionMappingwithOld (old_exception, "
                                  "fw_guid, Direction) values ('Old Rule', %Q, %d);",
                                  m.pszGuid, m.nDirection));
    // Rebuilt for each case because the call may take entries out of the list, as nReferenceLeft
    // checks.
    std::vector<FIREWALL_EXCEPTION> vtReference = {Reference("{g-a}", u"Alpha", 21),
                                                   Reference("{G-B}", u"Beta", 22)};
    std::vector<FIREWALL_EXCEPTION> vtOut;
    CppSQLite3Table row = Rows();
    DWORD dwError = 99;
    // The fourth argument is 1 only for the Old layout's table. "In" and "Out" become the " -
    // In"/" - Out" suffixes of a split record's name.
    ASSERT_TRUE(GetImportedFirewallExceptionList(&vtOut, &row, &db_,
                                                 c.eLayout == Layout::Old ? 1 : 0, &vtReference,
                                                 u"In", u"Out", c.pszVersion, &dwError));
    EXPECT_EQ(dwError, 0u);
    ASSERT_EQ(vtOut.size(), c.expected.size());
    for (size_t i = 0; i < vtOut.size(); ++i) {
      const FIREWALL_EXCEPTION& got = vtOut[i];
      const Expected& want = c.expected[i];
      EXPECT_EQ(WideFieldText(got.ExceptionName), want.wstrName);
      EXPECT_EQ(got.Direction, want.nDirection);
      EXPECT_STREQ(got.IPAddressStart, want.pszLocal);
      EXPECT_STREQ(got.RemoteIPAddressStart, want.pszRemote);
      EXPECT_EQ(static_cast<int>(got.PortStart), want.nLocalPort);
      EXPECT_EQ(static_cast<int>(got.RemotePortStart), want.nRemotePort);
      EXPECT_STREQ(got.fw_guid, want.pszGuid);
    }
    EXPECT_EQ(vtReference.size(), c.nReferenceLeft);
  }
}

// Reads one row per layout through GetFirewallExceptionData. The NoApplication layout has no
// application columns, and the expectations show the record then gets ApplicationType 1 and an
// empty name.
TEST_F(FirewallRowConversion, ApplicationColumnsOfTheLayouts) {
  for (Layout eLayout : {Layout::NoApplication, Layout::Current}) {
    MakeTable(eLayout);
    InsertRow(eLayout, u"App", 1, false, "", 0);
    if (eLayout == Layout::Current)
      db_.runStatement(
          "update FirewallException set ApplicationType = 2, ApplicationName = 'C:\\app.exe';");
    CppSQLite3Table row = Rows();
    FIREWALL_EXCEPTION rule;
    DWORD dwError = 99;
    ASSERT_TRUE(GetFirewallExceptionData(&row, &rule, 0, &dwError));
    EXPECT_EQ(rule.ApplicationType, eLayout == Layout::Current ? 2 : 1);
    EXPECT_EQ(WideFieldText(rule.ApplicationName),
              eLayout == Layout::Current ? u"C:\\app.exe" : u"");
  }
}

// Texts longer than their fields fail the row with 1 instead of being cut;
// a NULL name fails it with the code untouched.
TEST_F(FirewallRowConversion, RowsThatDoNotFitTheRecord) {
  // dwError is the code expected after the failed read; 99 means the call left the caller's value
  // alone.
  struct Bad {
    const char* pszName;
    const char* pszUpdate;
    DWORD dwError;
  };
  const std::string strLongName = EncodeWideText(std::u16string(101, u'n'));
  const std::string strFitName = EncodeWideText(std::u16string(100, u'n'));
  // Each limit sits one past a size that fits. Addresses fit at 15 characters and fail at 16, as
  // the check at the end shows, and names fit at 100 units and fail at 101.
  const Bad cases[] = {
      {"address of 16 characters",
       "update FirewallException set IPAddressStart = '1234567890123456';", 1},
      {"remote address of 16", "update FirewallException set RemoteIPAddressEnd = '1234567890123456';",
       1},
      {"port range of 2000", nullptr, 1},
      {"fw_guid of 40", "update FirewallException set fw_guid = '1234567890123456789012345678901234567890';",
       1},
      {"name of 101 units", nullptr, 1},
      {"NULL name", "update FirewallException set ExceptionName = NULL;", 99},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Today's table refuses a NULL name; a file's table need not.
    const bool bNullName = std::string(c.pszName) == "NULL name";
    // Every other case uses the Current layout, so fw_guid and the remote columns exist for their
    // updates.
    const Layout eLayout = bNullName ? Layout::NoApplication : Layout::Current;
    MakeTable(eLayout);
    InsertRow(eLayout, u"Web", 1, false, "", 0);
    CppSQLite3FormatBuffer sql;
    if (c.pszUpdate != nullptr) db_.runStatement(c.pszUpdate);
    // The 2000-character range and the 101-unit name are written through the format buffer rather
    // than as fixed statements in the case table.
    if (std::string(c.pszName) == "port range of 2000")
      db_.runStatement(sql.format("update FirewallException set PortRange = %Q;",
                                  std::string(2000, '1').c_str()));
    if (std::string(c.pszName) == "name of 101 units")
      db_.runStatement(sql.format("update FirewallException set ExceptionName = %Q;",
                                  strLongName.c_str()));
    CppSQLite3Table row = Rows();
    FIREWALL_EXCEPTION rule;
    DWORD dwError = 99;
    EXPECT_FALSE(GetFirewallExceptionData(&row, &rule, 0, &dwError));
    EXPECT_EQ(dwError, c.dwError);
  }
  // At the limits the row is read whole.
  MakeTable(Layout::Current);
  // Exactly 100 name units and a 15-character address must come back unchanged, which pins the
  // limits just below the failing cases.
  InsertRow(Layout::Current, std::u16string(100, u'n'), 1, false, "123456789012345", 0);
  CppSQLite3Table row = Rows();
  FIREWALL_EXCEPTION rule;
  DWORD dwError = 99;
  ASSERT_TRUE(GetFirewallExceptionData(&row, &rule, 0, &dwError));
  EXPECT_EQ(WideFieldText(rule.ExceptionName), std::u16string(100, u'n'));
  EXPECT_STREQ(rule.IPAddressStart, "123456789012345");
}

}  // namespace
