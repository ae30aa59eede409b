// The section reader and writer contract, proved on a section that exists
// only here: a main table with one row a policy and one list table, read
// and written through the shared helper exactly as a real section is.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "installation_env.h"
#include "internal/internal.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_fn.h"
#include "polsett/frame/section_rows.h"
#include "polsett_fixture.h"

namespace {

#pragma pack(push, 1)
// Packed so the two fields sit back to back with no padding; operator== below lets EXPECT_EQ
// compare item vectors.
struct DEMO_ITEM {
  char Path[8] = {};
  DWORD Weight = 0;
};
#pragma pack(pop)

// Covers each field kind the column table handles: byte, word, a 32-bit value above INT32_MAX,
// fixed narrow and wide arrays, a std::string, a struct list and a string list.
struct DEMO_SETTINGS {
  BYTE Flag = 0;
  WORD Port = 0;
  DWORD Big = 0;  // read with the 64-bit parse, written with "%lu"
  char Name[8] = {};
  WCHAR Label[4] = {};
  std::string Note;
  std::vector<DEMO_ITEM> vtItems;
  std::vector<std::string> vtTags;
};

bool operator==(const DEMO_ITEM& a, const DEMO_ITEM& b) {
  return std::strcmp(a.Path, b.Path) == 0 && a.Weight == b.Weight;
}

// The column order after PolicyId matches kMainColumns and the update and insert formats; the
// tests' positional inserts depend on it.
const char kCreateMain[] =
    "create table IF NOT EXISTS DemoSettings (PolicyId integer PRIMARY KEY NOT NULL, Flag integer, "
    "Port integer, Big integer, Name varchar, Label blob, Note varchar, FOREIGN KEY( "
    "PolicyId ) REFERENCES policy(PolicyId) );";
const char kCreateItems[] =
    "create table IF NOT EXISTS DemoItems (PolicyId integer NOT NULL, Path varchar, Weight "
    "integer, FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );";
const char kCreateTags[] =
    "create table IF NOT EXISTS DemoTags (PolicyId integer NOT NULL, Tag varchar, FOREIGN KEY( "
    "PolicyId ) REFERENCES policy(PolicyId) );";

// Creator shared by both list tables: the table id from the ListTable entry picks the DDL, 1 for
// items and 2 for tags.
BOOL CreateDemoList(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  pDB->runStatement(dwTableId == 1 ? kCreateItems : kCreateTags);
  *pdwError = 0;
  return TRUE;
}

// Fails with code 5, so a test can see the creator's own code come out of the writer.
BOOL RefuseDemoList(CppSQLite3DB*, DWORD, DWORD* pdwError) {
  *pdwError = 5;
  return FALSE;
}

// Entries in order: table name, row select, existence select, update and insert; the update lists
// PolicyId last and the insert lists it first.
constexpr polsett::MainTable kMain = {
    "DemoSettings",
    "select * from DemoSettings where PolicyId=%d;",
    "select PolicyId from DemoSettings where PolicyId=%d;",
    "update DemoSettings set Flag=%d,Port=%d,Big=%lu,Name=%Q,Label=%Q,Note=%Q where PolicyId=%d;",
    "insert into DemoSettings (PolicyId,Flag,Port,Big,Name,Label,Note ) values (%d, %d, %d, %lu, "
    "%Q, %Q, %Q);",
};

// Same order as the placeholders in the update and insert formats.
const FieldColumn kMainColumns[] = {
    POLSETT_FIELD(DEMO_SETTINGS, Flag),
    POLSETT_FIELD(DEMO_SETTINGS, Port),
    POLSETT_FIELD(DEMO_SETTINGS, Big).As(FieldKind::Integer),
    POLSETT_FIELD(DEMO_SETTINGS, Name),
    POLSETT_FIELD(DEMO_SETTINGS, Label),
    POLSETT_FIELD(DEMO_SETTINGS, Note).LogNull(),
};

// Items use RowCount as the existence test, so for the reader an empty table counts as missing; no
// key column is named.
const polsett::ListTable kItems = {
    "DemoItems", 1, polsett::TableTest::RowCount, "select * from DemoItems where PolicyId=%d;",
    "insert into DemoItems (PolicyId,Path,Weight ) values (%d, %Q, %lu);", nullptr, nullptr,
    CreateDemoList,
};

const FieldColumn kItemColumns[] = {
    POLSETT_FIELD(DEMO_ITEM, Path),
    POLSETT_FIELD(DEMO_ITEM, Weight).As(FieldKind::Integer),
};

// Tags use HasTable and name Tag as the key column, and a row whose Tag is NULL is skipped on
// read.
const polsett::ListTable kTags = {
    "DemoTags", 2, polsett::TableTest::HasTable, "select * from DemoTags where PolicyId=%d;",
    "insert into DemoTags (PolicyId,Tag ) values (%d, %Q);", "Tag", nullptr, CreateDemoList,
};

// Bound to the element itself, since each list entry is a bare string.
const FieldColumn kTagColumns[] = {polsett::ElementColumn<std::string>("Tag")};

BOOL GetDemoSetting(DEMO_SETTINGS* p, WORD wPolicyId, DWORD* pdwError) {
  // The steps run in order and && stops at the first that returns false, leaving RunReader to
  // report the failure.
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](polsett::SectionCall& call) {
    return polsett::ReadMainRow(call, kMain, wPolicyId, {{kMainColumns, p}}) &&
           polsett::ReadList(call, kItems, wPolicyId, kItemColumns, p->vtItems) &&
           polsett::ReadList(call, kTags, wPolicyId, kTagColumns, p->vtTags);
  });
}

BOOL SetDemoSetting(CppSQLite3DB* pDB, const DEMO_SETTINGS* p, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError,
                            [&](polsett::SectionCall& call) {
                              // Main row first, then each list; a failing step fails the whole
                              // writer, and WriterFailingHalfWayLeavesNothing shows the earlier
                              // steps are undone.
                              return polsett::WriteMainRow(call, kMain, wPolicyId, {{kMainColumns, p}}) &&
                                     polsett::WriteList(call, kItems, wPolicyId, kItemColumns, p->vtItems) &&
                                     polsett::WriteList(call, kTags, wPolicyId, kTagColumns, p->vtTags);
                            });
}

// Creator for the main table, handed to WriteSection.
polsett_test::MainTableCreator DemoMain() {
  return [](CppSQLite3DB* pDB, DWORD* pdwError) {
    pDB->runStatement(kCreateMain);
    *pdwError = 0;
    return true;
  };
}

// Values cross signed limits: Port 60000+ is above 32767, Big 4000000000+ is above 2147483647, and
// Weight starts at 4294967280; nSeed also sets the list length, so Filled(0) has empty lists.
DEMO_SETTINGS Filled(int nSeed) {
  DEMO_SETTINGS s;
  s.Flag = static_cast<BYTE>(nSeed);
  s.Port = static_cast<WORD>(60000 + nSeed);
  s.Big = 4000000000u + static_cast<DWORD>(nSeed);
  std::strcpy(s.Name, nSeed % 2 ? "odd" : "even");
  // Label gets two characters, é and a letter from the seed, and its other units stay zero.
  s.Label[0] = u'\u00e9';
  s.Label[1] = static_cast<WCHAR>(u'a' + nSeed);
  s.Note = "note " + std::to_string(nSeed);
  for (int i = 0; i < nSeed; ++i) {
    DEMO_ITEM item;
    std::strcpy(item.Path, ("p" + std::to_string(i)).c_str());
    item.Weight = 0xFFFFFFF0u + static_cast<DWORD>(i);
    s.vtItems.push_back(item);
    s.vtTags.push_back("tag" + std::to_string(i));
  }
  return s;
}

void ExpectSame(const DEMO_SETTINGS& a, const DEMO_SETTINGS& b) {
  EXPECT_EQ(a.Flag, b.Flag);
  EXPECT_EQ(a.Port, b.Port);
  EXPECT_EQ(a.Big, b.Big);
  EXPECT_STREQ(a.Name, b.Name);
  // memcmp compares all four units, the trailing zeros included.
  EXPECT_EQ(std::memcmp(a.Label, b.Label, sizeof(a.Label)), 0);
  EXPECT_EQ(a.Note, b.Note);
  EXPECT_EQ(a.vtItems, b.vtItems);
  EXPECT_EQ(a.vtTags, b.vtTags);
}

class PolsettContractTest : public polsett_test::PolsettTest {
 protected:
  BOOL Write(const DEMO_SETTINGS& s, WORD wPolicyId, DWORD* pdwError) {
    return WriteSection(DemoMain(), &SetDemoSetting, s, wPolicyId, pdwError);
  }
  // Checks result and code here; the code starts at 77 so that a reader which leaves it untouched
  // is caught.
  DEMO_SETTINGS Read(WORD wPolicyId, BOOL bExpected = TRUE, DWORD dwExpected = 0) {
    DEMO_SETTINGS s;
    DWORD dwError = 77;
    EXPECT_EQ(ReadSection(&GetDemoSetting, &s, wPolicyId, &dwError), bExpected) << NewLog();
    EXPECT_EQ(dwError, dwExpected);
    return s;
  }
};

TEST_F(PolsettContractTest, WrittenSectionReadsBackAndRewritesItsOneRow) {
  // For each policy the seeds run 3, 2, 0, so the lists shrink and each write must drop the rows
  // of the write before.
  for (WORD wPolicy : {WORD{0}, WORD{3}}) {
    for (int nSeed : {3, 2, 0}) {
      const DEMO_SETTINGS written = Filled(nSeed + wPolicy);
      DWORD dwError = 77;
      ASSERT_TRUE(Write(written, wPolicy, &dwError));
      EXPECT_EQ(dwError, 0u);
      ExpectSame(Read(wPolicy), written);
      // Repeated writes keep one main row per policy.
      EXPECT_EQ(Count("select count(*) from DemoSettings where PolicyId=" + std::to_string(wPolicy)),
                1);
      EXPECT_EQ(Count("select count(*) from DemoItems where PolicyId=" + std::to_string(wPolicy)),
                nSeed + wPolicy);
    }
  }
  // The other policy's rows are its own.
  ExpectSame(Read(0), Filled(0));
  // "%lu" stored the 32-bit values whole.
  EXPECT_EQ(Text("select Big from DemoSettings where PolicyId=3;"), "4000000003");
  // 4294967280 is 0xFFFFFFF0, the weight of item p0.
  EXPECT_EQ(Text("select Weight from DemoItems where PolicyId=3 and Path='p0';"), "4294967280");
}

TEST_F(PolsettContractTest, PolicyWithoutMainRowIsRefused) {
  DWORD dwError = 0;
  ASSERT_TRUE(Write(Filled(1), 1, &dwError));
  // Policy 2 has no main row, so the read fails with code 1 and logs the row count.
  Read(2, FALSE, 1);
  EXPECT_NE(NewLog().find("GetDemoSetting"), std::string::npos);
  EXPECT_NE(NewLog().find("Invalid row count (0)."), std::string::npos);
}

TEST_F(PolsettContractTest, ListTablesAreTestedTheirOwnWay) {
  DWORD dwError = 0;
  ASSERT_TRUE(Write(Filled(0), 4, &dwError));
  // Missing list tables were created, not cleared, and an empty list left
  // them empty.
  EXPECT_NE(NewLog().find("DemoItems table does not exist. So creating it."), std::string::npos);
  EXPECT_NE(NewLog().find("DemoTags table does not exist. So creating it."), std::string::npos);
  // No list rows were written, so the created tables stay empty.
  EXPECT_EQ(Count("select count(*) from DemoItems;"), 0);
  // A present but empty table reads as an empty list, and so does a row
  // whose key column is NULL.
  Exec("insert into DemoTags values (4, NULL);");
  const DEMO_SETTINGS read = Read(4);
  EXPECT_TRUE(read.vtItems.empty());
  EXPECT_TRUE(read.vtTags.empty());
  // A missing list table makes an empty list too.
  Exec("drop table DemoItems;");
  Exec("drop table DemoTags;");
  EXPECT_TRUE(Read(4).vtTags.empty());
}

TEST_F(PolsettContractTest, ExistenceTestsAsReaderAndWriter) {
  struct Case {
    polsett::TableTest eTest;
    const char* pszState;  // "missing", "empty", "filled"
    bool bReaderFinds;
    bool bWriterFinds;
  };
  // RowCount is the only test where reader and writer differ: the reader treats an empty table as
  // missing, the writer as present.
  const Case cases[] = {
      {polsett::TableTest::HasTable, "missing", false, false},
      {polsett::TableTest::HasTable, "empty", true, true},
      {polsett::TableTest::CatalogueCount, "missing", false, false},
      {polsett::TableTest::CatalogueCount, "empty", true, true},
      {polsett::TableTest::RowCount, "missing", false, false},
      {polsett::TableTest::RowCount, "empty", false, true},
      {polsett::TableTest::RowCount, "filled", true, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a dropped table and builds the state it names.
    Exec("drop table if exists DemoTags;");
    if (std::string(c.pszState) != "missing") Exec(kCreateTags);
    if (std::string(c.pszState) == "filled") Exec("insert into DemoTags values (9, 'x');");
    DWORD dwError = 0;
    polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
    EXPECT_EQ(polsett::ReaderFindsTable(call, c.eTest, "DemoTags"), c.bReaderFinds)
        << static_cast<int>(c.eTest) << " " << c.pszState;
    EXPECT_EQ(polsett::WriterFindsTable(call, c.eTest, "DemoTags"), c.bWriterFinds)
        << static_cast<int>(c.eTest) << " " << c.pszState;
  }
}

TEST_F(PolsettContractTest, WriterFailingHalfWayLeavesNothing) {
  DWORD dwError = 0;
  ASSERT_TRUE(Write(Filled(0), 5, &dwError));
  Exec("create trigger RefuseTag before insert on DemoTags when NEW.Tag = 'tag1' "
       "begin select RAISE(ABORT, 'tag refused'); end;");
  dwError = 0;
  // Filled(3) has tags tag0 to tag2, so the trigger aborts on the second tag, after the main row
  // and the items were written.
  EXPECT_FALSE(Write(Filled(3), 5, &dwError));
  EXPECT_EQ(dwError, 1u);
  // A writer failure logs the SQL operation line with the trigger's message.
  EXPECT_NE(NewLog().find("SQL operation failed (Error -> "), std::string::npos);
  EXPECT_NE(NewLog().find("tag refused"), std::string::npos);
  // The first write stands as it was.
  ExpectSame(Read(5), Filled(0));
  // Filled(0) had no items, so zero rows show that the three new items were undone.
  EXPECT_EQ(Count("select count(*) from DemoItems;"), 0);
}

BOOL SetDemoItemsUncreatable(CppSQLite3DB* pDB, const DEMO_SETTINGS* p, WORD wPolicyId,
                             DWORD* pdwError) {
  // A copy of kItems with a failing creator and its own failure line, so kItems itself is
  // unchanged.
  polsett::ListTable list = kItems;
  list.pfnCreate = RefuseDemoList;
  list.pszCreateFailed = "CreatePolicySettingTable for demo items failed.";
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError,
                            [&](polsett::SectionCall& call) {
                              return polsett::WriteList(call, list, wPolicyId, kItemColumns,
                                                        p->vtItems);
                            });
}

TEST_F(PolsettContractTest, ListThatCannotBeCreatedFailsTheWriter) {
  DWORD dwError = 0;
  EXPECT_FALSE(WriteSection(DemoMain(), &SetDemoItemsUncreatable, Filled(2), 6, &dwError));
  EXPECT_EQ(dwError, 5u);  // as the creator left it
  // The pszCreateFailed text set in SetDemoItemsUncreatable is the line that gets logged.
  EXPECT_NE(NewLog().find("CreatePolicySettingTable for demo items failed."), std::string::npos);
}

// Stored values as the reader finds them, against the fields they give.
TEST_F(PolsettContractTest, StoredValuesAreCutToTheirFields) {
  struct Case {
    const char* pszValues;  // Flag, Port, Big, Name, Label, Note
    BYTE byFlag;
    WORD wPort;
    DWORD dwBig;
    const char* pszName;
    std::u16string wstrLabel;
    const char* pszNote;
  };
  // Six UTF-16 units (12 bytes) in the blob's encoded text form, for a Label that has room for
  // three.
  const std::string strLabel6 = [] {
    CppSQLite3BlobBuffer blob;
    const std::u16string text = u"abcdef";
    blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()), 12);
    return std::string(blob.getEncoded());
  }();
  const std::string strPair = [] {  // "ab" then a surrogate pair: cut before the pair
    CppSQLite3BlobBuffer blob;
    const std::u16string text = u"ab\U0001F600";
    blob.setBinary(reinterpret_cast<const unsigned char*>(text.data()), 8);
    return std::string(blob.getEncoded());
  }();
  // Integers keep their low bits: 257 gives Flag 1, 70000 gives Port 4464, 4294967297 gives Big 1,
  // and -1 fills each field. Big's 64-bit parse keeps the low 32 bits of 99999999999, which are
  // 1215752191. Text reads by its leading number: '12abc' is 12, ' 42' is 42 and 'x' is 0.
  const Case cases[] = {
      {"257, 70000, 4294967297, 'seven77', NULL, 'n'", 1, 4464, 1, "seven77", u"", "n"},
      {"-1, -1, -1, '12345678', NULL, NULL", 255, 65535, 0xFFFFFFFFu, "1234567", u"", ""},
      {"'12abc', ' 42', 'x', NULL, NULL, ''", 12, 42, 0, "", u"", ""},
      {"NULL, 3000000000, 99999999999, '\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9', NULL, 'x'", 0,
       65535, 0x4876E7FFu, "\xc3\xa9\xc3\xa9\xc3\xa9", u"", "x"},
  };
  for (const Case& c : cases) {
    Exec(kCreateMain);
    Exec("delete from DemoSettings;");
    Exec(std::string("insert into DemoSettings values (7, ") + c.pszValues + ");");
    const DEMO_SETTINGS s = Read(7);
    EXPECT_EQ(s.Flag, c.byFlag) << c.pszValues;
    EXPECT_EQ(s.Port, c.wPort) << c.pszValues;
    EXPECT_EQ(s.Big, c.dwBig) << c.pszValues;
    // Name's 8 bytes keep room for a zero: '12345678' loses one byte, and four é (8 bytes) keep
    // three é (6 bytes), because the cut does not split a character.
    EXPECT_STREQ(s.Name, c.pszName) << c.pszValues;
    EXPECT_EQ(std::u16string(s.Label), c.wstrLabel) << c.pszValues;
    EXPECT_EQ(s.Note, c.pszNote) << c.pszValues;
  }
  // The second case's NULL Note is logged, and the field keeps its empty default.
  EXPECT_NE(NewLog().find("(DemoSettings.Note) is NULL."), std::string::npos) << NewLog();
  EXPECT_NE(NewLog().find("Value of column Name cut to fit its field (8 to 7 bytes)."),
            std::string::npos);
  EXPECT_NE(NewLog().find("Value of column Name cut to fit its field (8 to 6 bytes)."),
            std::string::npos);

  // Blob texts: cut to the field, never between the halves of a pair.
  for (const auto& [strEncoded, wstrExpected] :
       {std::make_pair(strLabel6, std::u16string(u"abc")), std::make_pair(strPair, std::u16string(u"ab"))}) {
    Exec("delete from DemoSettings;");
    CppSQLite3FormatBuffer sql;
    // %Q quotes the encoded text, which becomes the Label column's value.
    Exec(sql.format("insert into DemoSettings values (7, 0, 0, 0, '', %Q, '');", strEncoded.c_str()));
    // Label holds three units plus a zero: abcdef keeps abc (6 to 3), and ab plus a surrogate pair
    // (4 units) keeps only ab, because the pair would need units 3 and 4.
    EXPECT_EQ(std::u16string(Read(7).Label), wstrExpected);
  }
  EXPECT_NE(NewLog().find("GetDemoSetting"), std::string::npos);
  EXPECT_NE(NewLog().find("Value of column Label cut to fit its field (6 to 3 characters)."),
            std::string::npos);
  EXPECT_NE(NewLog().find("Value of column Label cut to fit its field (4 to 2 characters)."),
            std::string::npos);
}

TEST_F(PolsettContractTest, UndecodableBlobFailsTheReader) {
  Exec(kCreateMain);
  // A blob the decoder cannot read makes the reader fail with 9 and log the decoder's message.
  Exec("insert into DemoSettings values (7, 0, 0, 0, '', X'780105', '');");
  Read(7, FALSE, 9);
  EXPECT_NE(NewLog().find("Query failed (Error -> "), std::string::npos);
  EXPECT_NE(NewLog().find("Cannot decode binary"), std::string::npos);
}

// The three catch families, for a reader and a writer whose statement
// fails.
TEST_F(PolsettContractTest, CatchFamiliesLogTheirLines) {
  struct Case {
    polsett::CatchStyle style;
    bool bReader;
    std::vector<std::string> vtLines;  // in order
    DWORD dwCode;
  };
  const std::string kStatement = "select * from NoSuchTable where PolicyId=3;";
  // Each case lists the lines that must appear in order and the code the run must leave.
  const Case cases[] = {
      {polsett::kOneLine, true, {"Query failed (Error -> "}, 9},
      {polsett::kOneLine, false, {"SQL operation failed (Error -> "}, 1},
      {polsett::TwoLine(8), true, {"CppSQLite3Exception: ", "Query: " + kStatement}, 9},
      {polsett::TwoLine(1), false, {"CppSQLite3Exception: ", "Query: " + kStatement}, 1},
      {polsett::TwoLine(8, 9), false, {"CppSQLite3Exception: ", "Query: " + kStatement}, 9},
      {polsett::kQueryFirst, true, {"Query (" + kStatement + ")", "Query failed (Error -> "}, 9},
  };
  for (const Case& c : cases) {
    // Only log text written after this point belongs to the case.
    const size_t nStart = NewLog().size();
    DWORD dwError = 77;
    auto body = [](polsett::SectionCall& call) {
      // The statement fails on a missing table, so each style takes its catch path.
      call.Load("select * from NoSuchTable where PolicyId=%d;", {3});
      return true;
    };
    const BOOL bResult = c.bReader ? polsett::RunReader(DBLOG_HERE, c.style, &dwError, body)
                                   : polsett::RunWriter(DBLOG_HERE, c.style, &Db(), &dwError, body);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(dwError, c.dwCode);
    const std::string strLog = NewLog().substr(nStart);
    size_t nAt = 0;
    for (const std::string& strLine : c.vtLines) {
      // Searching on from the last match checks the order of the lines, not only that they appear.
      nAt = strLog.find(strLine, nAt);
      ASSERT_NE(nAt, std::string::npos) << strLine << "\n" << strLog;
    }
    EXPECT_NE(strLog.find("no such table: NoSuchTable"), std::string::npos);
    // None of these failing runs logs Exit.
    EXPECT_EQ(strLog.find("Exit."), std::string::npos);
  }
}

TEST_F(PolsettContractTest, MessagesAreCutAt4096Characters) {
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
  // 4093 ASCII characters, then a three-byte character that no longer fits.
  const std::string strLong = "[cut]" + std::string(4088, 'x') + "\xe2\x82\xac" + "tail";
  call.Log(DBLOG_ERROR, "%s", strLong.c_str());
  const std::string strLog = NewLog();
  const size_t nAt = strLog.find("[cut]");
  ASSERT_NE(nAt, std::string::npos);
  // Measures from the marker to the first byte that is not x, which is where the cut ended the
  // message.
  const size_t nEnd = strLog.find_first_not_of('x', nAt + 5);
  EXPECT_EQ(nEnd - nAt, 4093u);
  EXPECT_EQ(strLog.find("tail"), std::string::npos);
  EXPECT_EQ(strLog.find("\xe2\x82\xac"), std::string::npos);
}

// A column with a conversion of its own: the read hook may fail the reader
// with its code; the value hook gives the stored text.
bool ReadUpper(FieldCall& call, const char* pszText, void* pvField) {
  // BAD fails the read: the hook logs, sets code 1 and returns false, so RunReader stops.
  if (pszText != nullptr && std::strcmp(pszText, "BAD") == 0) {
    call.Log(DBLOG_ERROR, "Note does not convert.");
    call.SetError(1);
    return false;
  }
  *static_cast<std::string*>(pvField) = pszText != nullptr ? pszText : "";
  return true;
}

// Uppercases the field before it is stored, so "bad" is stored as "BAD", which ReadUpper then
// refuses.
bool StoreUpper(FieldCall&, const void* pvField, mirelund_sql::SqlValue* pValue) {
  std::string strText = *static_cast<const std::string*>(pvField);
  for (char& ch : strText) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  *pValue = mirelund_sql::SqlValue(strText);
  return true;
}

const FieldColumn kHookColumns[] = {
    POLSETT_FIELD(DEMO_SETTINGS, Note).Hooks(ReadUpper, StoreUpper),
};

// Writes only Note; the insert sets Flag to 0 and leaves the other columns NULL.
constexpr polsett::MainTable kHookMain = {
    "DemoSettings", "select * from DemoSettings where PolicyId=%d;",
    "select PolicyId from DemoSettings where PolicyId=%d;",
    "update DemoSettings set Note=%Q where PolicyId=%d;",
    "insert into DemoSettings (PolicyId,Flag,Note ) values (%d, 0, %Q);"};

BOOL GetHooked(DEMO_SETTINGS* p, WORD w, DWORD* pdw) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdw, [&](polsett::SectionCall& call) {
    return polsett::ReadMainRow(call, kHookMain, w, {{kHookColumns, p}});
  });
}

BOOL SetHooked(CppSQLite3DB* pDB, const DEMO_SETTINGS* p, WORD w, DWORD* pdw) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdw, [&](polsett::SectionCall& call) {
    return polsett::WriteMainRow(call, kHookMain, w, {{kHookColumns, p}});
  });
}

TEST_F(PolsettContractTest, HooksConvertTheirColumn) {
  DEMO_SETTINGS s;
  s.Note = "quiet";
  DWORD dwError = 77;
  ASSERT_TRUE(WriteSection(DemoMain(), &SetHooked, s, 8, &dwError));
  EXPECT_EQ(Text("select Note from DemoSettings where PolicyId=8;"), "QUIET");
  DEMO_SETTINGS read;
  ASSERT_TRUE(ReadSection(&GetHooked, &read, 8, &dwError));
  EXPECT_EQ(read.Note, "QUIET");
  s.Note = "bad";
  // Writing "bad" succeeds; only reading the stored "BAD" fails.
  ASSERT_TRUE(WriteSection(DemoMain(), &SetHooked, s, 8, &dwError));
  EXPECT_FALSE(ReadSection(&GetHooked, &read, 8, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("Note does not convert."), std::string::npos);
}

// With .LogNull() a hook never sees NULL: the line is logged and the field
// kept.
const FieldColumn kLoggedHookColumns[] = {
    POLSETT_FIELD(DEMO_SETTINGS, Note).LogNull().Hooks(ReadUpper, StoreUpper),
};

TEST_F(PolsettContractTest, HookedColumnLogsAndKeepsNull) {
  Exec(kCreateMain);
  // Note is NULL, and kLoggedHookColumns reads only Note.
  Exec("insert into DemoSettings values (8, 0, 0, 0, '', NULL, NULL);");
  DEMO_SETTINGS read;
  read.Note = "kept";
  DWORD dwError = 77;
  ASSERT_TRUE(
      polsett::RunReader(DBLOG_HERE, polsett::kOneLine, &dwError, [&](polsett::SectionCall& call) {
        return polsett::ReadMainRow(call, kHookMain, 8, {{kLoggedHookColumns, &read}});
      }));
  // LogNull handled the NULL before the hook ran, so the field kept its earlier value.
  EXPECT_EQ(read.Note, "kept");
  EXPECT_NE(NewLog().find("(DemoSettings.Note) is NULL."), std::string::npos);
}

// A list of wide texts: the blob text form of the whole text, read back up
// to its first zero and cut to MaxChars at a character boundary.
const FieldColumn kNameColumns[] = {
    polsett::ElementColumn<std::u16string>("Name").MaxChars(4),
};

// HasTable test with Name as the key column; no creator is given, so the test makes DemoNames
// itself.
const polsett::ListTable kNames = {
    "DemoNames",
    3,
    polsett::TableTest::HasTable,
    "select * from DemoNames where PolicyId=%d;",
    "insert into DemoNames (PolicyId,Name ) values (%d, %Q);",
    "Name",
};

TEST_F(PolsettContractTest, WideTextListsKeepWholeTextsAndCutOnRead) {
  Exec("create table DemoNames (PolicyId integer, Name blob);");
  // Wide texts: empty, exactly four units, é t é, six units, three letters then a surrogate pair,
  // and one with a zero inside.
  const std::vector<std::u16string> written = {
      u"", u"abcd", u"\u00e9t\u00e9", u"abcdef", u"abc\U0001F600", std::u16string(u"ab\0cd", 5)};
  DWORD dwError = 77;
  ASSERT_TRUE(polsett::RunWriter(
      DBLOG_HERE, polsett::kOneLine, &Db(), &dwError, [&](polsett::SectionCall& call) {
        return polsett::WriteList(call, kNames, 6, kNameColumns, written);
      }));
  // Stored whole, up to a zero.
  EXPECT_EQ(mirelund_test::DecodeName(Text("select Name from DemoNames where rowid=4;").c_str()),
            u"abcdef");
  // A row whose key column is NULL is skipped on read, so six entries still come back.
  Exec("insert into DemoNames values (6, NULL);");
  std::vector<std::u16string> read;
  ASSERT_TRUE(
      polsett::RunReader(DBLOG_HERE, polsett::kOneLine, &dwError, [&](polsett::SectionCall& call) {
        return polsett::ReadList(call, kNames, 6, kNameColumns, read);
      }));
  // MaxChars(4) allows four units with no room kept for a zero: abcdef keeps abcd (6 to 4), abc
  // plus a pair (5 units) keeps abc because the pair would cross the limit, and ab\0cd reads up to
  // its zero.
  EXPECT_EQ(read,
            (std::vector<std::u16string>{u"", u"abcd", u"\u00e9t\u00e9", u"abcd", u"abc", u"ab"}));
  EXPECT_NE(NewLog().find("Value of column Name cut to fit its field (6 to 4 characters)."),
            std::string::npos);
  EXPECT_NE(NewLog().find("Value of column Name cut to fit its field (5 to 3 characters)."),
            std::string::npos);
}

// The front door's table holds every reader and writer under one signature.
TEST_F(PolsettContractTest, SectionFunctionsShareOneSignature) {
  // AsReader and AsWriter adapt the typed functions to the shared signatures, which also take a
  // filter.
  const polsett::SectionReader pfnRead = polsett::AsReader<&GetDemoSetting>;
  const polsett::SectionWriter pfnWrite = polsett::AsWriter<&SetDemoSetting>;
  Exec(kCreateMain);
  const DEMO_SETTINGS written = Filled(2);
  DWORD dwError = 77;
  const POLICY_SETTINGS_FILTER noFilter;
  ASSERT_TRUE(pfnWrite(&Db(), &written, 9, noFilter, &dwError));
  // NewRecord gives an untyped DEMO_SETTINGS, which DeleteRecord of the same type must release.
  void* pvRecord = polsett::NewRecord<DEMO_SETTINGS>();
  ASSERT_NE(pvRecord, nullptr);
  ASSERT_TRUE(pfnRead(pvRecord, 9, noFilter, &dwError));
  ExpectSame(*static_cast<DEMO_SETTINGS*>(pvRecord), written);
  polsett::DeleteRecord<DEMO_SETTINGS>(pvRecord);
}

}  // namespace
