// The group tree of a groups-and-policies export file merged into
// "rizuvu.db": by GUID (newer files) and by name chain (older files), inside
// the caller's transaction, which the tests commit on success and roll back
// on failure as the import does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acpolset/group_import.h"
#include "guid_failure.h"
#include "installation_env.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"
#include "orv_test_env.h"
#include "polsett/frame/blob_text.h"
#include "polsett_fixture.h"
#include "shared/dbscope.h"

namespace {

constexpr int kNull = -1;  // an id stored as SQL NULL

// One group of the export file.
struct FileGroup {
  int nId;
  int nParent;             // kNull: SQL NULL
  std::u16string wstrName;
  const char* pszGuid;     // nullptr: SQL NULL (ignored by files without GUIDs)
};

enum class Kind { Guid, Names };

std::string Encoded(const std::u16string& wstrName) { return EncodeWideText(wstrName); }

std::string IdText(int nId) { return nId == kNull ? "NULL" : std::to_string(nId); }

class GroupImportTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    file_.open((folder_.Path() / "export.db").c_str());
    // rizuvu.db comes with the root group 0 ("Root") and the default
    // group 1 ("Default"); their GUIDs are made fixed for the tests.
    Exec("update groups set GroupGUID = 'guid-root' where GroupId = 0;");
    Exec("update groups set GroupGUID = 'guid-default' where GroupId = 1;");
  }

  // The export-like file, made afresh: its groups table with or without
  // GroupGUID. No key on GroupId: the import must cope with a file that
  // repeats an id.
  void MakeFile(Kind kind, const std::vector<FileGroup>& vtGroups) {
    file_.runStatement("drop table if exists groups;");
    file_.runStatement(kind == Kind::Guid
                           ? "create table groups (GroupId integer, ParentGrpId integer, PolicyId "
                             "integer, GroupName blob, GroupGUID varchar);"
                           : "create table groups (GroupId integer, ParentGrpId integer, PolicyId "
                             "integer, GroupName blob);");
    for (const FileGroup& group : vtGroups) {
      CppSQLite3FormatBuffer sql;
      if (kind == Kind::Guid)
        file_.runStatement(sql.format("insert into groups values (%s, %s, 5, %Q, %Q);",
                                      IdText(group.nId).c_str(), IdText(group.nParent).c_str(),
                                      Encoded(group.wstrName).c_str(), group.pszGuid));
      else
        file_.runStatement(sql.format("insert into groups values (%s, %s, 5, %Q);",
                                      IdText(group.nId).c_str(), IdText(group.nParent).c_str(),
                                      Encoded(group.wstrName).c_str()));
    }
    kind_ = kind;
  }

  // Back to the root and default groups alone (for a table of cases).
  void ResetGroups() { Exec("delete from groups where GroupId > 1;"); }

  void AddLocal(int nId, int nParent, int nPolicy, const std::u16string& wstrName,
                const std::string& strGuid) {
    CppSQLite3FormatBuffer sql;
    Db().runStatement(sql.format("insert into groups values (%d, %s, %d, %Q, %Q);", nId,
                                 IdText(nParent).c_str(), nPolicy, Encoded(wstrName).c_str(),
                                 strGuid.c_str()));
  }

  // The import inside a transaction of its own connection, committed on
  // success and rolled back on failure, as the caller does.
  BOOL Import(const GroupPolicyPairs& vtPairs = {}) {
    dbscope::CSqliteFile db;
    DWORD dwOpen = 0;
    if (!db.Open(DB_TYPE_RIZUVU, &dwOpen)) {
      ADD_FAILURE() << "open failed: " << dwOpen;
      return FALSE;
    }
    dbscope::CSqliteTransaction transaction(db.get());
    ids_ = {777};  // emptied by the import
    error_ = 99;
    const BOOL bDone = kind_ == Kind::Guid
                           ? ImportGroupsWithGUID(&file_, vtPairs, db.get(), &ids_, &error_)
                           : ImportGroups(&file_, vtPairs, db.get(), &ids_, &error_);
    if (bDone) transaction.Commit();
    return bDone;
  }

  // "id|parent|policy|name" of every group of rizuvu.db, a line each in id
  // order (parent "-" for SQL NULL).
  std::string Tree() {
    CppSQLite3Table t = Db().loadTable(
        "select GroupId, ifnull(ParentGrpId, '-'), PolicyId, GroupName from groups order by "
        "GroupId;");
    std::string strTree;
    for (int nRow = 0; nRow < t.numRows(); ++nRow) {
      t.setRow(nRow);
      strTree += std::string(t.fieldText(0)) + "|" + t.fieldText(1) + "|" + t.fieldText(2) + "|" +
                 plat::ToUtf8(DecodeWideText(t.fieldText(3))) + "\n";
    }
    return strTree;
  }

  std::string Guid(int nId) {
    return Text("select GroupGUID from groups where GroupId = " + std::to_string(nId) + ";");
  }

  static constexpr const char* kFreshTree = "0|-|1|Root\n1|0|1|Default\n";

  orvtest::TempFolder folder_{"group_import"};
  CppSQLite3DB file_;
  Kind kind_ = Kind::Guid;
  std::vector<WORD> ids_;
  DWORD error_ = 99;
};

// --- Files with GroupGUID.

TEST_F(GroupImportTest, GuidMatchedGroupsOnlyMoveToTheirPolicy) {
  AddLocal(2, 0, 4, u"Sales", "guid-sales");
  AddLocal(3, 2, 4, u"North", "guid-north");
  // The file names them differently, under other parents, GUIDs in other case.
  MakeFile(Kind::Guid, {{7, 0, u"Renamed", "GUID-SALES"}, {8, 0, u"Elsewhere", "Guid-North"}});
  ASSERT_TRUE(Import({{7, 6}, {8, 9}}));
  EXPECT_EQ(error_, 0u);
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|6|Sales\n3|2|9|North\n");
  EXPECT_EQ(ids_, (std::vector<WORD>{2, 3}));
  EXPECT_EQ(Guid(2), "guid-sales");
}

TEST_F(GroupImportTest, NewGroupTakesTheFirstFreeNumberedNameOnItsLevel) {
  AddLocal(2, 0, 1, u"Sales", "g2");
  AddLocal(3, 0, 1, u"SALES_1", "g3");
  AddLocal(4, 1, 1, u"Sales_2", "g4");  // another level: no clash
  MakeFile(Kind::Guid, {{5, 0, u"sales", "new-5"}, {6, 0, u"Other", "new-6"}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) +
                        "2|0|1|Sales\n3|0|1|SALES_1\n4|1|1|Sales_2\n5|0|1|sales_2\n6|0|1|Other\n");
  EXPECT_EQ(Guid(5), "new-5");
  EXPECT_EQ(ids_, (std::vector<WORD>{5, 6}));
  EXPECT_NE(NewLog().find("Group: sales_1 found on that level so appending number."),
            std::string::npos);
}

// The numbered name must fit 260 characters with its terminator: a taken
// name of 257 units becomes name_1 (259), one of 258 cannot be numbered.
TEST_F(GroupImportTest, NumberedNameBeyondTheBufferFailsTheGuidImport) {
  for (const size_t nUnits : {257u, 258u}) {
    SCOPED_TRACE(nUnits);
    ResetGroups();
    const std::u16string wstrName(nUnits, u'n');
    AddLocal(2, 0, 1, wstrName, "g-taken");
    MakeFile(Kind::Guid, {{5, 0, wstrName, "g-new"}});
    const bool bFits = nUnits == 257;
    EXPECT_EQ(Import(), bFits ? TRUE : FALSE);
    EXPECT_EQ(error_, bFits ? 0u : 1u);
    EXPECT_EQ(Text("select count(*) from groups where GroupName = '" +
                   Encoded(wstrName + u"_1") + "';"),
              bFits ? "1" : "0");
  }
  EXPECT_NE(NewLog().find("StringCchPrintfW failed for wszGroup."), std::string::npos);
}

TEST_F(GroupImportTest, DefaultGroupAndItsSubtreeAreSkipped) {
  MakeFile(Kind::Guid, {{1, 0, u"Default", "file-default"},
                        {2, 1, u"Under default", "g-2"},
                        {3, 2, u"Deeper", "g-3"},
                        {4, 0, u"Kept", "g-4"}});
  ASSERT_TRUE(Import({{1, 5}, {4, 6}}));
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|6|Kept\n");
  EXPECT_EQ(ids_, (std::vector<WORD>{2}));
  EXPECT_EQ(Guid(1), "guid-default");
}

TEST_F(GroupImportTest, NewChildFindsItsNewlyInsertedParent) {
  AddLocal(2, 0, 1, u"Filler", "g-filler");
  AddLocal(3, 2, 1, u"Child", "g-other-child");  // same name, other parent
  MakeFile(Kind::Guid, {{10, 0, u"Parent", "g-parent"}, {11, 10, u"Child", "g-child"},
                        {12, 11, u"Grandchild", "g-grandchild"}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) +
                        "2|0|1|Filler\n3|2|1|Child\n4|0|1|Parent\n5|4|1|Child\n6|5|1|Grandchild\n");
  EXPECT_EQ(ids_, (std::vector<WORD>{4, 5, 6}));
}

// A parent row the server lacks (here: the file repeats id 2, and the row
// the child's parent id reads first is one that was never imported) puts
// the child under the root, not under the server's own group 2.
TEST_F(GroupImportTest, ChildOfAParentTheServerLacksGoesUnderTheRoot) {
  AddLocal(2, 0, 1, u"Unrelated", "g-unrelated");
  MakeFile(Kind::Guid, {{2, 99, u"Shadow", "g-shadow"},  // unreachable, read first by id 2
                        {2, 0, u"Parent", "g-parent"},
                        {4, 2, u"Child", "g-child"}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|1|Unrelated\n3|0|1|Parent\n4|0|1|Child\n");
  EXPECT_NE(NewLog().find(
                "Parent group (GUID g-shadow) not present in base db, so inserting under root."),
            std::string::npos);
}

TEST_F(GroupImportTest, GuidsAndNamesWithQuotesAreWrittenAsGiven) {
  const std::string strGuid = "x'); delete from groups; --";
  MakeFile(Kind::Guid, {{3, 0, u"O'Brien's", strGuid.c_str()}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|1|O'Brien's\n");
  EXPECT_EQ(Guid(2), strGuid);
  ASSERT_TRUE(Import());  // found again by its GUID: no second row
  EXPECT_EQ(Count("select count(*) from groups;"), 3);
}

// --- Files without GroupGUID.

TEST_F(GroupImportTest, NameChainMatchesUpdateAndOthersAreInserted) {
  AddLocal(2, 0, 4, u"Sales", "g2");
  AddLocal(3, 2, 4, u"North", "g3");
  AddLocal(4, 0, 4, u"Support", "g4");
  MakeFile(Kind::Names, {{10, 0, u"SALES", nullptr},      // matches 2
                         {11, 10, u"north", nullptr},     // matches 3 through its parent
                         {12, 0, u"Other", nullptr},      // new top-level group
                         {13, 12, u"North", nullptr}});   // same name, other chain: new
  ASSERT_TRUE(Import({{10, 6}, {11, 7}, {11, 8}}));
  EXPECT_EQ(Tree(), std::string(kFreshTree) +
                        "2|0|6|Sales\n3|2|7|North\n4|0|4|Support\n5|0|1|Other\n6|5|1|North\n");
  EXPECT_EQ(ids_, (std::vector<WORD>{2, 5, 3, 6}));
  EXPECT_NE(Guid(5), Guid(6));
  EXPECT_EQ(Guid(5).size(), 36u);
}

TEST_F(GroupImportTest, SameNamesUnderANewChainAreInsertedNew) {
  AddLocal(2, 0, 1, u"Sales", "g2");
  AddLocal(3, 2, 1, u"Team", "g3");
  // "Team" below "Sales" below "Europe": no server chain has that. Each
  // level is inserted under the one inserted before it.
  MakeFile(Kind::Names, {{20, 0, u"Europe", nullptr}, {21, 20, u"Sales", nullptr},
                         {22, 21, u"Team", nullptr}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) +
                        "2|0|1|Sales\n3|2|1|Team\n4|0|1|Europe\n5|4|1|Sales\n6|5|1|Team\n");
}

// A parent the server has no chain for puts the group under the root, not
// under a server group of the same id. The walk visits parents first, so
// that takes a file that repeats an id: the child's parent id reads the
// row that was never imported.
TEST_F(GroupImportTest, UnmatchedParentChainPutsTheGroupUnderTheRoot) {
  AddLocal(2, 0, 1, u"Unrelated", "g2");
  MakeFile(Kind::Names, {{2, 99, u"Ghost", nullptr},  // unreachable, read first by id 2
                         {2, 0, u"Parent", nullptr},
                         {4, 2, u"Child", nullptr}});
  ASSERT_TRUE(Import());
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|1|Unrelated\n3|0|1|Parent\n4|0|1|Child\n");
  EXPECT_NE(NewLog().find("Parent Group is not present. than insert into root hierarchy."),
            std::string::npos);
}

// The server's root group is never taken for a top-level group of the file
// that shares its name: it keeps its missing parent.
TEST_F(GroupImportTest, RootGroupIsNeverMatchedByName) {
  MakeFile(Kind::Names, {{3, 0, u"root", nullptr}});
  ASSERT_TRUE(Import({{3, 4}}));
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|4|root\n");
}

// --- Both kinds.

class GroupImportBothKinds : public GroupImportTest,
                             public ::testing::WithParamInterface<Kind> {};

INSTANTIATE_TEST_SUITE_P(Files, GroupImportBothKinds, ::testing::Values(Kind::Guid, Kind::Names),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::Guid ? "ByGuid" : "ByNameChain";
                         });

TEST_P(GroupImportBothKinds, UnreachableGroupsAreLeftOutAndPoliciesComeFromTheFirstPair) {
  MakeFile(GetParam(), {{4, 3, u"Orphan", "g-orphan"},    // parent 3 is not in the file
                        {6, 6, u"Own parent", "g-self"},  // a loop off the tree
                        {7, kNull, u"No parent", "g-none"},
                        {2, 0, u"First", "g-first"},
                        {8, 2, u"Second", "g-second"},
                        {9, 0, u"Third", "g-third"}});
  ASSERT_TRUE(Import({{2, 7}, {2, 8}, {9, 0}, {4, 6}}));
  EXPECT_EQ(error_, 0u);
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|7|First\n3|0|0|Third\n4|2|1|Second\n");
  EXPECT_EQ(ids_, (std::vector<WORD>{2, 3, 4}));
}

TEST_P(GroupImportBothKinds, EmptyFileWritesNothing) {
  MakeFile(GetParam(), {});
  ASSERT_TRUE(Import());
  EXPECT_EQ(error_, 0u);
  EXPECT_TRUE(ids_.empty());
  EXPECT_EQ(Tree(), kFreshTree);
}

// A group name the server's records cannot hold (260 units and its
// terminator would pass 520 bytes) fails the import, and the caller's
// rollback takes the group written before it; 259 units fit.
TEST_P(GroupImportBothKinds, NamesBeyondTheFieldFailTheImport) {
  for (const size_t nUnits : {259u, 260u}) {
    SCOPED_TRACE(nUnits);
    ResetGroups();
    MakeFile(GetParam(),
             {{2, 0, u"Fine", "g-fine"}, {3, 0, std::u16string(nUnits, u'n'), "g-long"}});
    const bool bFits = nUnits == 259;
    EXPECT_EQ(Import(), bFits ? TRUE : FALSE);
    EXPECT_EQ(error_, bFits ? 0u : 1u);
    EXPECT_EQ(Count("select count(*) from groups;"), bFits ? 4 : 2);
  }
}

TEST_P(GroupImportBothKinds, FileWithoutParentColumnFails) {
  MakeFile(GetParam(), {});
  file_.runStatement("drop table groups;");
  file_.runStatement("create table groups (GroupId integer, GroupName blob);");
  file_.runStatement(("insert into groups values (2, '" + Encoded(u"New") + "');").c_str());
  EXPECT_FALSE(Import());
  EXPECT_EQ(error_, 1u);
  EXPECT_NE(NewLog().find("Query : select * from groups where ParentGrpId IN (0);"),
            std::string::npos);
}

// Every group id taken (1 to 65535): a new group fails with the code of the
// id allocation, which the caller turns into its own.
TEST_P(GroupImportBothKinds, NoFreeGroupIdFails) {
  Exec("with recursive ids(n) as (select 2 union all select n + 1 from ids where n < 65535) "
       "insert into groups select n, 1, 1, '" + Encoded(u"Filler") + "', 'g' || n from ids;");
  MakeFile(GetParam(), {{3, 0, u"New", "g-new"}});
  EXPECT_FALSE(Import());
  EXPECT_EQ(error_, 12u);
  EXPECT_EQ(Count("select count(*) from groups;"), 65536);
  EXPECT_NE(NewLog().find("GetNextValueForColumn failed, Error: 12"), std::string::npos);
}

// A server group whose parent id names no row stops the name-chain walk
// when its chain is compared; everything written so far is rolled back.
TEST_F(GroupImportTest, ParentIdNamingNoRowFailsTheNameImport) {
  AddLocal(2, 77, 1, u"Team", "g2");  // its parent 77 does not exist
  MakeFile(Kind::Names, {{5, 0, u"Sales", nullptr}, {6, 5, u"Team", nullptr}});
  EXPECT_FALSE(Import());
  EXPECT_EQ(error_, 1u);
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|77|1|Team\n");
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("CppSQLite3Exception: "), std::string::npos);
  EXPECT_NE(strLog.find("Query : select * from groups where GroupId=77 ;"), std::string::npos);
}

// A new group without a GUID of its own fails the name import; the group
// updated before it is rolled back with the rest.
TEST_F(GroupImportTest, NoGuidForANewGroupFailsTheNameImport) {
  AddLocal(2, 0, 1, u"Taken", "g-taken");
  MakeFile(Kind::Names, {{5, 0, u"Taken", nullptr}, {6, 0, u"New", nullptr}});
  {
    orvtest::ScopedGuidFailure failure;
    EXPECT_FALSE(Import({{5, 4}}));
  }
  EXPECT_EQ(error_, 1u);
  EXPECT_EQ(Tree(), std::string(kFreshTree) + "2|0|1|Taken\n");
  EXPECT_NE(NewLog().find("GenarateGUID failed."), std::string::npos);
}

TEST_F(GroupImportTest, MissingArgumentsAreRefused) {
  MakeFile(Kind::Guid, {{2, 0, u"New", "g-new"}});
  CppSQLite3DB db;
  db.open((mirelund_test::ServerEnvironment::Config() / "rizuvu.db").c_str());
  std::vector<WORD> vtIds;
  EXPECT_FALSE(ImportGroupsWithGUID(&file_, {}, &db, &vtIds, nullptr));
  DWORD dwError = 99;
  EXPECT_FALSE(ImportGroups(&file_, {}, &db, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 99;
  EXPECT_FALSE(ImportGroupsWithGUID(nullptr, {}, &db, &vtIds, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Tree(), kFreshTree);
}

}  // namespace
