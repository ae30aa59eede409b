// DBGetMasterOrSlaveValue on SQLite files made by the test: the value from
// the server-type row, an error code for every missing piece, and a read
// that never creates or changes the file.
#include <gtest/gtest.h>
#include <platform/win32.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"
#include "alloc_failure.h"
#include "internal/internal.h"

namespace {

namespace fs = std::filesystem;

class MasterOrSlaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mirelund_ms_" + std::to_string(GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "slave.db";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file with GenericData; Data of row id holds the text form of bytes.
  void MakeFile(bool bWithTable) {
    CppSQLite3DB db;
    db.open(path_.c_str());
    db.runStatement("create table other(x integer);");
    if (bWithTable)
      db.runStatement("create table GenericData(DataId integer primary key, Data text);");
  }
  void PutRecord(unsigned id, const std::vector<unsigned char>& bytes) {
    CppSQLite3BlobBuffer blob;
    blob.setBinary(bytes.data(), static_cast<int>(bytes.size()));
    PutText(id, blob.getEncoded());
  }
  void PutText(unsigned id, const char* pszData) {
    CppSQLite3DB db;
    db.open(path_.c_str());
    CppSQLite3FormatBuffer sql;
    db.runStatement(sql.format("insert into GenericData values(%u, %Q);", id, pszData));
  }

  bool Read(int* piValue, DWORD* pdwError) {
    const std::u16string wpath = plat::ToU16(path_.string());
    return DBGetMasterOrSlaveValue(piValue, pdwError, wpath.c_str());
  }

  std::string FileBytes() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(MasterOrSlaveTest, FirstByteOfTheServerTypeRecord) {
  MakeFile(true);
  PutRecord(10, {7});
  std::vector<unsigned char> record(100, 0x11);
  record[0] = 200;
  PutRecord(GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO, record);
  const std::string before = FileBytes();

  int iValue = -1;
  DWORD dwError = 77;
  ASSERT_TRUE(Read(&iValue, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(iValue, 200);
  EXPECT_EQ(FileBytes(), before);
}

// A record longer than its layout is cut to it; the value is still read.
TEST_F(MasterOrSlaveTest, OverlongRecordIsCut) {
  MakeFile(true);
  std::vector<unsigned char> record(SERVER_TYPE_INFO_SIZE + 500, 0x22);
  record[0] = 1;
  PutRecord(GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO, record);
  int iValue = -1;
  DWORD dwError = 77;
  ASSERT_TRUE(Read(&iValue, &dwError));
  EXPECT_EQ(iValue, 1);
}

// A file that is missing is not created.
TEST_F(MasterOrSlaveTest, MissingFileFailsWithoutCreatingIt) {
  int iValue = -1;
  DWORD dwError = 77;
  EXPECT_FALSE(Read(&iValue, &dwError));
  EXPECT_EQ(dwError, 3u);
  EXPECT_EQ(iValue, -1);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(MasterOrSlaveTest, EachMissingPieceHasItsCode) {
  const struct {
    const char* name;
    bool table;
    unsigned row;      // 0: no row
    const char* data;  // stored text of the row
    DWORD error;
  } cases[] = {
      {"no GenericData table", false, 0, nullptr, 4},
      {"no server-type row", true, 0, nullptr, 11},
      {"another row only", true, 12, "x", 11},
      {"NULL Data", true, GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO, nullptr, 11},
  };
  for (const auto& c : cases) {
    fs::remove(path_);
    MakeFile(c.table);
    if (c.row != 0) PutText(c.row, c.data);
    const std::string before = FileBytes();
    int iValue = -1;
    DWORD dwError = 77;
    EXPECT_FALSE(Read(&iValue, &dwError)) << c.name;
    EXPECT_EQ(dwError, c.error) << c.name;
    EXPECT_EQ(iValue, -1) << c.name;
    EXPECT_EQ(FileBytes(), before) << c.name;
  }
}

TEST_F(MasterOrSlaveTest, FileThatIsNoDatabaseFailsTheQuery) {
  std::ofstream(path_) << "plain text, not a database file at all, long enough to have a header.";
  int iValue = -1;
  DWORD dwError = 77;
  EXPECT_FALSE(Read(&iValue, &dwError));
  EXPECT_EQ(dwError, 9u);
}

// A failed allocation anywhere in the read (the path's conversion, the
// record buffer) is a failure with a code, never an exception that leaves
// the export.
TEST_F(MasterOrSlaveTest, FailedAllocationsEndInAnErrorCode) {
  MakeFile(true);
  std::vector<unsigned char> record(100, 0);
  record[0] = 3;
  PutRecord(GENERIC_DATA_ID_ORV_SERVER_TYPE_INFO, record);
  const std::u16string wpath = plat::ToU16(path_.string());
  int iValue = -1;
  mirelund_test::ExpectEveryAllocationFailureHandled([&](DWORD* pdwError) {
    iValue = -1;
    return DBGetMasterOrSlaveValue(&iValue, pdwError, wpath.c_str());
  });
  EXPECT_EQ(iValue, 3);  // the last run, without a failure
}

TEST_F(MasterOrSlaveTest, RefusesNullArguments) {
  MakeFile(true);
  int iValue = -1;
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetMasterOrSlaveValue(nullptr, &dwError, u"x.db"));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetMasterOrSlaveValue(&iValue, &dwError, nullptr));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBGetMasterOrSlaveValue(&iValue, nullptr, u"x.db"));
}

}  // namespace
