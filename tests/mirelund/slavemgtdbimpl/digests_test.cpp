// Change detection of the summary blocks: the stored digest format, which
// changes mark which block, the digest store, and the hash exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "alloc_failure.h"
#include "shared/md5.h"
#include "slavemgt_fixture.h"
#include "slavemgtdbimpl/blocks.h"

namespace slavemgt_test {
namespace {

// The tests use this text as the stored digest of an empty asset block, and ValidateMD5 over zero
// bytes reports it as unchanged.
const char kDigestOfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";

// Builds the text a stored digest is compared against. It hashes the bytes with CMd5, then writes
// each of the 16 digest bytes as two lowercase hex digits, 32 characters in all.
std::string Md5Text(const std::vector<BYTE>& bytes) {
  BYTE digest[16];
  CMd5 md5;
  // An empty vector's data() may be null, so the address of a local byte is passed instead,
  // together with a length of 0.
  const BYTE empty = 0;
  EXPECT_TRUE(md5.GetMD5OfBuffer(bytes.empty() ? &empty : bytes.data(),
                                 static_cast<int>(bytes.size()), digest));
  std::string text;
  // Room for two hex digits plus the terminator that snprintf always writes.
  char hex[3];
  for (BYTE b : digest) {
    std::snprintf(hex, sizeof(hex), "%02x", b);
    text += hex;
  }
  return text;
}

// Words as the stored format lays them out: little-endian, in order.
std::vector<BYTE> LittleEndian(const std::vector<DWORD>& words, size_t width) {
  std::vector<BYTE> bytes;
  // Each word is cut to its low width bytes, lowest first. For example, 0x0102 with width 2 gives
  // 02 01, and with width 4 gives 02 01 00 00.
  for (DWORD w : words)
    for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<BYTE>(w >> (8 * i)));
  return bytes;
}

// The three blocks as DBGetSlaveChangedData hands them out.
struct Blocks {
  // Get fills these pointers. The destructor hands all three back together, so the Blocks object
  // is their only owner.
  SLAVE_STATUS_DATA* pStatus = nullptr;
  SLAVE_SECURITY_DATA* pSecurity = nullptr;
  SLAVE_ASSET_DATA* pAsset = nullptr;

  Blocks() = default;
  // Copying is deleted so the same three blocks cannot be freed twice.
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  // Runs even when Get stopped early with some pointers still null; freeing three nulls is shown
  // below to succeed.
  ~Blocks() { EXPECT_TRUE(DBFreeSlaveChangedData(pStatus, pSecurity, pAsset)); }

  // One digit per block, in status, security, asset order. For example, "010" means only the
  // security block differs from its stored digest.
  std::string Changed() const {
    return std::to_string(SlaveBlockChanged(pStatus)) +
           std::to_string(SlaveBlockChanged(pSecurity)) +
           std::to_string(SlaveBlockChanged(pAsset));
  }
};

class DigestTest : public ConsolidationTest {
 protected:
  void Get(Blocks& blocks) {
    // Preset to 77 so the EXPECT below proves the call itself wrote 0.
    DWORD dwError = 77;
    // A failing ASSERT returns only from Get, not from the test. The caller then goes on with
    // whatever pointers were set, and Blocks still frees them.
    ASSERT_TRUE(DBGetSlaveChangedData(&blocks.pStatus, &blocks.pSecurity, &blocks.pAsset,
                                      &dwError));
    EXPECT_EQ(dwError, 0u);
    ASSERT_NE(blocks.pStatus, nullptr);
    ASSERT_NE(blocks.pSecurity, nullptr);
    ASSERT_NE(blocks.pAsset, nullptr);
  }
  // The changed bytes of a fresh count: "111" is every block changed.
  std::string Changed() {
    // The blocks live only for this call, so every Changed() counts afresh from the database and
    // frees the result before returning.
    Blocks blocks;
    Get(blocks);
    return blocks.Changed();
  }
  // Counts and stores all three digests.
  void WriteAll() {
    Blocks blocks;
    Get(blocks);
    DWORD dwError = 77;
    // Stores digests of the blocks just counted. Until the data moves again, Changed() then gives
    // "000".
    ASSERT_TRUE(DBWriteSlaveMd5Info(blocks.pStatus, blocks.pSecurity, blocks.pAsset, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  // Status is stored under id 1, security under 2 and asset under 3, as the later checks on ids
  // "3" and "1,3" show.
  std::string Stored(int dataId) {
    return Value("select Data from slavedatamd5 where Dataid=" + std::to_string(dataId));
  }
  std::string StoredIds() {
    // When there are no rows, group_concat yields NULL, which Value shows as "<NULL>".
    return Value("select group_concat(Dataid order by Dataid) from slavedatamd5");
  }
  void AddTwoEndpoints() {
    // Endpoint a lacks only module bit 1. Endpoint b is online and roaming at once, so a single
    // endpoint feeds two status counts.
    AddEndpoint({"a", kOnline, 1, kAllModules & ~1, 0, 10, 1});
    AddEndpoint({"b", kOnline | kRoaming, 1, kAllModules, 0, 10, 1});
  }
};

TEST_F(DigestTest, StoredTextsAreDigestsOfTheDocumentedLayout) {
  AddTwoEndpoints();
  WriteAll();

  // The status layout is 44 four-byte words, 176 bytes in all, which matches the 176 zero bytes
  // checked further down. Only the slots these two endpoints fill are set.
  std::vector<DWORD> status(44, 0);
  status[0] = 2;   // deployed
  status[3] = 2;   // online; the roaming count (1) is laid out as 0
  status[7] = 2;   // up to date
  status[13] = 2;  // zero days old
  EXPECT_EQ(Stored(SLAVE_DATA_ID_STATUS), Md5Text(LittleEndian(status, 4)));
  // Security is three words. The first is 1, for endpoint a, the only one with a module off.
  EXPECT_EQ(Stored(SLAVE_DATA_ID_SECURITY), Md5Text(LittleEndian({1, 0, 0}, 4)));
  // Asset is 16-bit little-endian (OsID, count) pairs. Both endpoints have OsID 10, which gives
  // the bytes 10,0 and then 2,0.
  EXPECT_EQ(Stored(SLAVE_DATA_ID_ASSET), Md5Text({10, 0, 2, 0}));  // OsID 10, two endpoints
}

TEST_F(DigestTest, AssetDigestInputListsWindowsThenMacThenLinux) {
  SLAVE_ASSET_DATA asset;
  asset.platform_win = 99;  // totals are not part of it
  asset.vtWindows = {{0x0102, 3}};
  asset.vtLinux = {{7, 0xFFFF}};
  asset.vtMac = {{0x0A0B, 0x0C0D}, {1, 2}};
  // The buffer starts with stale bytes to show the call replaces its content instead of appending
  // to it.
  std::vector<BYTE> buffer{9, 9};
  DWORD dwCount = 0;
  ASSERT_TRUE(AssetDataSegregateForMD5(asset, &buffer, &dwCount));
  // The count is of pairs: one Windows, two Mac and one Linux make 4.
  EXPECT_EQ(dwCount, 4u);
  // Pairs come out Windows, then Mac, then Linux, whatever order the fields were set in. Each
  // value is 16-bit little-endian, so 0x0A0B becomes 0B 0A.
  EXPECT_EQ(buffer, (std::vector<BYTE>{0x02, 0x01, 3, 0, 0x0B, 0x0A, 0x0D, 0x0C, 1, 0, 2, 0, 7, 0,
                                       0xFF, 0xFF}));

  // A default block resets both outputs: zero pairs and an empty buffer.
  ASSERT_TRUE(AssetDataSegregateForMD5(SLAVE_ASSET_DATA(), &buffer, &dwCount));
  EXPECT_EQ(dwCount, 0u);
  EXPECT_TRUE(buffer.empty());
}

TEST_F(DigestTest, ChangesMarkOnlyTheirBlock) {
  AddTwoEndpoints();
  AddEndpoint({"c", kOnline, 0, kAllModules, 1, 20, 1});
  EXPECT_EQ(Changed(), "111");  // nothing stored yet
  EXPECT_EQ(StoredIds(), "<NULL>");  // and counting stores nothing
  WriteAll();
  EXPECT_EQ(Changed(), "000");

  // Each step changes one table, expects only its own block's digit, then stores digests so the
  // next step starts again from "000".
  struct Step {
    const char* change;
    const char* sql;
    const char* changed;
  };
  // Roaming is left out of the status layout, so the first step marks nothing.
  const Step steps[] = {
      {"an online endpoint starts roaming",
       "update client_master set client_status = 33 where guid = 'a'", "000"},
      {"an unprotected endpoint gets deployed (every module on)",
       "update clientav set InstallationStatus = 1 where guid = 'c'", "100"},
      {"a module switches off", "update clientav set ModuleStatus = 0 where guid = 'b'", "010"},
      {"a new OS version", "update clientos set OsID = 21 where guid = 'c'", "001"},
  };
  for (const Step& step : steps) {
    // Failures inside the loop are labelled with the step's description.
    SCOPED_TRACE(step.change);
    db_.exec(step.sql);
    EXPECT_EQ(Changed(), step.changed);
    WriteAll();
    EXPECT_EQ(Changed(), "000");
  }
}

TEST_F(DigestTest, StoredDigestsCompareWithoutRegardToCase) {
  AddTwoEndpoints();
  WriteAll();
  db_.exec("update slavedatamd5 set Data = upper(Data)");
  // Guards that upper() really produced letters. A digest made only of digits would make the case
  // check prove nothing.
  ASSERT_NE(Stored(1).find_first_of("ABCDEF"), std::string::npos);
  EXPECT_EQ(Changed(), "000");
  // Swaps the security digest's first character between '0' and '1'. The text stays hex but is
  // certain to differ.
  db_.exec("update slavedatamd5 set Data = concat(if(left(Data, 1) = '0', '1', '0'), "
           "substr(Data, 2)) where Dataid = 2");
  EXPECT_EQ(Changed(), "010");
}

TEST_F(DigestTest, WritingOneBlockStoresOnlyItsDigestAndLeavesTheCallersBlock) {
  AddTwoEndpoints();
  SLAVE_ASSET_DATA asset;
  asset.vtWindows = {{10, 2}};
  DWORD dwError = 77;
  // Null blocks are skipped. Only the asset digest is stored, so status and security still read as
  // changed.
  ASSERT_TRUE(DBWriteSlaveMd5Info(nullptr, nullptr, &asset, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(StoredIds(), "3");
  EXPECT_EQ(Changed(), "110");

  // The expected status digest is that of 176 zero bytes, so roaming 5 and disconnected 6 are not
  // part of the layout. The checks after the call show the caller's block still holds them.
  SLAVE_STATUS_DATA status{};
  status.conn_roaming = 5;
  status.conn_disconnected = 6;
  ASSERT_TRUE(DBWriteSlaveMd5Info(&status, nullptr, nullptr, &dwError));
  EXPECT_EQ(DWORD{status.conn_roaming}, 5u);
  EXPECT_EQ(DWORD{status.conn_disconnected}, 6u);
  EXPECT_EQ(StoredIds(), "1,3");
  EXPECT_EQ(Stored(1), Md5Text(std::vector<BYTE>(176, 0)));
}

TEST_F(DigestTest, EmptyAssetBlockHasTheDigestOfNothingAndRoundTrips) {
  AddEndpoint({"linux-elsewhere", kOnline, 1, kAllModules, 5, 1, 1});  // no known platform
  EXPECT_EQ(Changed(), "111");
  WriteAll();
  // An endpoint on no known platform adds no pairs, so the asset digest covers zero bytes.
  EXPECT_EQ(Stored(SLAVE_DATA_ID_ASSET), kDigestOfNothing);
  EXPECT_EQ(Changed(), "000");
}

TEST_F(DigestTest, ChangedDataSurvivesEveryFailedAllocation) {
  AddTwoEndpoints();
  WriteAll();
  // The helper fails each allocation in turn. Every outcome must pair success with a non-null
  // status and asset block, and failure with nulls.
  mirelund_test::ExpectEveryAllocationFailureHandled([](DWORD* pdwError) {
    // Starts non-null, so on failure the call itself must reset the pointer for the check below to
    // hold.
    SLAVE_STATUS_DATA* pStatus = reinterpret_cast<SLAVE_STATUS_DATA*>(1);
    SLAVE_SECURITY_DATA* pSecurity = nullptr;
    SLAVE_ASSET_DATA* pAsset = nullptr;
    const bool bOk = DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, pdwError);
    EXPECT_EQ(bOk, pStatus != nullptr);
    EXPECT_EQ(bOk, pAsset != nullptr);
    DBFreeSlaveChangedData(pStatus, pSecurity, pAsset);
    return bOk;
  });
}

TEST_F(DigestTest, HashExportsStoreAndReadOneDigest) {
  const std::string digest = "0123456789abcdefABCDEF0123456789";
  DWORD dwError = 77;
  char szHash[33];
  // An id with no stored row gives 11.
  EXPECT_FALSE(DBGetSlaveDataHash(2, szHash, &dwError));
  EXPECT_EQ(dwError, 11u);

  // Ids beyond the signed 16-bit and signed 32-bit ranges must each reach their own row.
  for (DWORD dwId : {2u, 40000u, 4000000000u}) {
    SCOPED_TRACE(dwId);
    ASSERT_TRUE(DBSetSlaveDataHash(dwId, digest.c_str(), &dwError));
    EXPECT_EQ(dwError, 0u);
    // Filled with 'x' so a missing terminator shows up in the string compare.
    std::memset(szHash, 'x', sizeof(szHash));
    ASSERT_TRUE(DBGetSlaveDataHash(dwId, szHash, &dwError));
    EXPECT_EQ(dwError, 0u);
    // Mixed case is kept exactly as given, both in the returned text and in the table.
    EXPECT_EQ(szHash, digest);
    EXPECT_EQ(Value("select Data from slavedatamd5 where Dataid=" + std::to_string(dwId)), digest);
  }
  ASSERT_TRUE(DBSetSlaveDataHash(2, kDigestOfNothing, &dwError));  // replaces
  // Had the set added a second row, group_concat would show two texts here.
  EXPECT_EQ(Value("select group_concat(Data) from slavedatamd5 where Dataid=2"), kDigestOfNothing);
}

TEST_F(DigestTest, HashTextsOtherThanThirtyTwoHexDigitsGive1) {
  // Empty, 31 and 33 characters, a non-hex 'g', a space, and SQL punctuation. Each must be refused
  // before anything is stored.
  const char* const bad[] = {
      "",
      "0123456789abcdef0123456789abcde",    // 31
      "0123456789abcdef0123456789abcdef0",  // 33
      "0123456789abcdef0123456789abcdeg",
      "0123456789abcdef 123456789abcdef",
      "'); delete from slavedatamd5; --x",
  };
  for (const char* text : bad) {
    DWORD dwError = 77;
    EXPECT_FALSE(DBSetSlaveDataHash(1, text, &dwError)) << text;
    EXPECT_EQ(dwError, 1u) << text;
  }
  EXPECT_EQ(StoredIds(), "<NULL>");
}

TEST_F(DigestTest, LongStoredTextComesBackAsThirtyTwoCharacters) {
  // 60 characters, written straight into the table and longer than any digest.
  db_.exec("insert into slavedatamd5 values (1, '" + std::string(60, 'f') + "')");
  char szHash[40];
  std::memset(szHash, 'x', sizeof(szHash));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetSlaveDataHash(1, szHash, &dwError));
  EXPECT_EQ(std::string(szHash), std::string(32, 'f'));
  // Index 32 holds the terminator; index 33 still being 'x' shows exactly 33 bytes were written.
  EXPECT_EQ(szHash[33], 'x');  // nothing past the digest and its terminator
}

TEST_F(DigestTest, NullArgumentsGive1) {
  SLAVE_STATUS_DATA* pStatus = nullptr;
  SLAVE_SECURITY_DATA* pSecurity = nullptr;
  SLAVE_ASSET_DATA* pAsset = nullptr;
  // Each case passes one required pointer as null and must give false with error 1.
  const std::vector<std::pair<const char*, std::function<bool(DWORD*)>>> cases = {
      {"changed data without status",
       [&](DWORD* e) { return DBGetSlaveChangedData(nullptr, &pSecurity, &pAsset, e); }},
      {"changed data without asset",
       [&](DWORD* e) { return DBGetSlaveChangedData(&pStatus, &pSecurity, nullptr, e); }},
      {"set hash without text", [](DWORD* e) { return DBSetSlaveDataHash(1, nullptr, e); }},
      {"get hash without buffer", [](DWORD* e) { return DBGetSlaveDataHash(1, nullptr, e); }},
  };
  for (const auto& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.second(&dwError)) << c.first;
    EXPECT_EQ(dwError, 1u) << c.first;
  }
  char szHash[33];
  // With no error pointer there is nowhere to report a code, so these calls only return false.
  EXPECT_FALSE(DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, nullptr));
  EXPECT_FALSE(DBWriteSlaveMd5Info(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(DBSetSlaveDataHash(1, kDigestOfNothing, nullptr));
  EXPECT_FALSE(DBGetSlaveDataHash(1, szHash, nullptr));
  // Freeing three null blocks succeeds.
  EXPECT_TRUE(DBFreeSlaveChangedData(nullptr, nullptr, nullptr));
  // None of the refused calls stored a digest.
  EXPECT_EQ(StoredIds(), "<NULL>");
}

TEST_F(DigestTest, DigestStoreOnTheCallersHandle) {
  DWORD dwError = 77;
  char szText[40];
  // These two take the caller's handle, so they run on handle_ rather than a pooled connection. No
  // row for id 3 gives 11.
  EXPECT_FALSE(DBGetSlaveMd5Info(&handle_, 3, szText, &dwError));
  EXPECT_EQ(dwError, 11u);
  ASSERT_TRUE(DBInsertSlaveDataMD5(&handle_, 3, kDigestOfNothing, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBGetSlaveMd5Info(&handle_, 3, szText, &dwError));
  EXPECT_STREQ(szText, kDigestOfNothing);

  BYTE bChanged = 7;
  // 7 makes both 0 and 1 prove a write. Zero bytes against the upper-case digest count as
  // unchanged.
  ASSERT_TRUE(ValidateMD5(nullptr, 0, "D41D8CD98F00B204E9800998ECF8427E", &bChanged));
  EXPECT_EQ(bChanged, 0);
  ASSERT_TRUE(ValidateMD5("a", 1, kDigestOfNothing, &bChanged));
  EXPECT_EQ(bChanged, 1);
  // A null buffer with a nonzero length is refused, as is a null digest.
  EXPECT_FALSE(ValidateMD5(nullptr, 1, kDigestOfNothing, &bChanged));
  EXPECT_FALSE(ValidateMD5("a", 1, nullptr, &bChanged));

  // With the table gone, the read reports 9 and the insert reports 6.
  db_.exec("drop table slavedatamd5");
  EXPECT_FALSE(DBGetSlaveMd5Info(&handle_, 3, szText, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_FALSE(DBInsertSlaveDataMD5(&handle_, 3, kDigestOfNothing, &dwError));
  EXPECT_EQ(dwError, 6u);
}

}  // namespace
}  // namespace slavemgt_test
