// The stored security key values against the fixture's MariaDB: the
// server's AES functions under the installation's key, which neither a
// statement text nor the log may show.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <common/cipherkey.h>

#include "acadmnst/acadmnst.h"
#include "admin_mysql_fixture.h"
#include "internal/dbhandles.h"
#include "internal/internal.h"

namespace acadmnst_test {
namespace {

using orvtest::ScopedEnv;

// The key the product uses when no installation setting names one.
const std::string kDefaultKey = DefaultCipherKey(CipherKeyKind::SecurityKeyAes);

// The reader's result: the call's outcome and the handed-out text.
struct ReadResult {
  bool ok = false;
  DWORD error = 0;
  std::string text;
};

class SecurityKeyTest : public AdminMySqlTest {
 protected:
  // The error starts at 99 so a call that leaves it unset is noticed; every handed-out buffer is
  // checked and then given back through DBFreeOrvSecurityKey.
  static ReadResult Read(int nKeyId) {
    ReadResult result;
    char* pszValue = nullptr;
    result.error = 99;
    result.ok = DBGetORVSecurityKey(nKeyId, &pszValue, &result.error);
    if (pszValue != nullptr) {
      // The whole buffer is the text and zeros.
      const size_t nLength = strnlen(pszValue, ORV_SECURITY_KEY_BUFFER_SIZE);
      EXPECT_LT(nLength, size_t{ORV_SECURITY_KEY_BUFFER_SIZE});
      for (size_t i = nLength; i < ORV_SECURITY_KEY_BUFFER_SIZE; ++i) EXPECT_EQ(pszValue[i], 0);
      result.text.assign(pszValue, nLength);
      DBFreeOrvSecurityKey(pszValue);
    }
    return result;
  }
  // The return value and the error must agree: true exactly when the error is 0.
  static DWORD Store(int nKeyId, const char* pszValue) {
    DWORD dwError = 99;
    const bool bOk = DBSetORVSecurityKey(nKeyId, pszValue, &dwError);
    EXPECT_EQ(bOk, dwError == 0) << dwError;
    return dwError;
  }
  // Writes a row without going through the product, encrypted by the server under any key, to
  // stand for a value stored elsewhere.
  void StoreBySql(int nKeyId, const std::string& value, const std::string& key) {
    db_.exec("insert into orv_security_key values (" + std::to_string(nKeyId) +
             ", AES_ENCRYPT('" + value + "', '" + key + "'))");
  }
  int64_t Rows(int nKeyId) {
    return Number("select count(*) from orv_security_key where key_id = " +
                  std::to_string(nKeyId));
  }
};

TEST_F(SecurityKeyTest, StoreInsertsThenUpdatesAndReadGivesTheLastValue) {
  // The first store inserts, the second updates the same row, so the count stays 1.
  EXPECT_EQ(Store(5, "first value"), 0u);
  EXPECT_EQ(Rows(5), 1);
  EXPECT_EQ(Store(5, "second value"), 0u);
  EXPECT_EQ(Rows(5), 1);
  // Stored as the server encrypts it under the built-in key.
  EXPECT_EQ(Value("select key_value = AES_ENCRYPT('second value', '" + kDefaultKey +
                  "') from orv_security_key where key_id = 5"),
            "1");
  const ReadResult read = Read(5);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.text, "second value");
}

// MySQL's AES_ENCRYPT (AES-128-ECB, the key folded to 16 bytes by XOR,
// PKCS padding) on the fixture too, so values the product stored stay
// readable; the expected bytes come from an independent AES.
TEST_F(SecurityKeyTest, ServerEncryptsAsAes128EcbWithTheFoldedKey) {
  const char kExpected[] = "DD01A3047143DFC2BB1575E946841379EBBD1F3D7C75F4AE02911C535EB46706";
  // The same hex from the bare server function and from the stored row shows that the store
  // encrypts with AES_ENCRYPT under the default key.
  EXPECT_EQ(Value("select HEX(AES_ENCRYPT('orv-known-answer', '" + kDefaultKey + "'))"),
            kExpected);
  ASSERT_EQ(Store(3, "orv-known-answer"), 0u);
  EXPECT_EQ(Value("select HEX(key_value) from orv_security_key where key_id = 3"), kExpected);
}

TEST_F(SecurityKeyTest, ValuesUpToSixtyNineBytesFit) {
  const std::string fits(69, 'v');
  const std::string tooLong(70, 'w');
  EXPECT_EQ(Store(1, fits.c_str()), 0u);
  EXPECT_EQ(Read(1).text, fits);
  // A 70-byte value is refused with error 1 before any row is written.
  EXPECT_EQ(Store(2, tooLong.c_str()), 1u);
  EXPECT_EQ(Rows(2), 0);
  // A value stored from elsewhere that the buffer cannot hold.
  StoreBySql(4, tooLong, kDefaultKey);
  const ReadResult read = Read(4);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, 1u);
  // A stored value longer than the buffer fails the read with error 1 and logs the failed copy.
  EXPECT_NE(Log().find("StringCchCopyA failed(Err -> 122)"), std::string::npos);
}

TEST_F(SecurityKeyTest, ReadFailures) {
  // An id with no row gives error 11.
  EXPECT_EQ(Read(8).error, 11u);
  StoreBySql(9, "under another key", "NotTheInstallationKey0000A");
  ASSERT_EQ(Value("select AES_DECRYPT(key_value, '" + kDefaultKey +
                  "') is null from orv_security_key where key_id = 9"),
            "1");
  const ReadResult undecryptable = Read(9);
  EXPECT_FALSE(undecryptable.ok);
  // A value that does not decrypt under the installation key gives error 17, as does a NULL value.
  EXPECT_EQ(undecryptable.error, 17u);
  db_.exec("insert into orv_security_key values (10, NULL)");
  EXPECT_EQ(Read(10).error, 17u);

  db_.exec("drop table orv_security_key");
  // With the table gone, a read fails with error 1 and a store with error 9, each with its own log
  // line.
  EXPECT_EQ(Read(9).error, 1u);
  EXPECT_NE(Log().find("Table not exist."), std::string::npos);
  EXPECT_EQ(Store(9, "value"), 9u);
  EXPECT_NE(Log().find("Preparing the statement failed."), std::string::npos);
}

TEST_F(SecurityKeyTest, InvalidArgumentsAreRefusedBeforeAnyConnection) {
  ForgetServer();
  DWORD dwError = 0;
  char* pszValue = nullptr;
  EXPECT_FALSE(DBGetORVSecurityKey(1, &pszValue, &dwError));
  // The baseline of failed connection attempts; none of the refused calls below may add to it.
  const size_t nOpens = LogCount(kConnectFailed);
  ASSERT_GT(nOpens, 0u);

  for (int nKeyId : {0, -1}) {
    SCOPED_TRACE(nKeyId);
    EXPECT_EQ(Store(nKeyId, "value"), 1u);
    EXPECT_EQ(Read(nKeyId).error, 1u);
  }
  EXPECT_EQ(Store(1, nullptr), 1u);
  // The length limit is checked before connecting, like the other argument errors.
  EXPECT_EQ(Store(1, std::string(70, 'x').c_str()), 1u);
  dwError = 0;
  EXPECT_FALSE(DBGetORVSecurityKey(1, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBSetORVSecurityKey(1, "value", nullptr));
  EXPECT_FALSE(DBGetORVSecurityKey(1, &pszValue, nullptr));
  // A refused read leaves the out pointer null, so there is nothing to free.
  EXPECT_EQ(pszValue, nullptr);
  DBFreeOrvSecurityKey(nullptr);
  EXPECT_EQ(LogCount(kConnectFailed), nOpens);
}

// The key is an installation setting; values stored under another key do
// not read back.
TEST_F(SecurityKeyTest, InstallationKeySettingIsUsed) {
  orvtest::TempFolder folder("acadmnst_key");
  const std::string ini = (folder.Path() / "keys.ini").string();
  const std::string siteKey = "SiteKey0123456789abcdefXYZ";
  orvtest::WriteText(ini, "[Cipher]\nSecurityKeyAes=" + siteKey + "\n");
  {
    // The environment variable points the product at the ini file; the setting holds only inside
    // this scope.
    ScopedEnv env(ORV_CIPHER_KEYS_ENV, ini);
    ASSERT_EQ(Store(6, "site value"), 0u);
    EXPECT_EQ(Value("select AES_DECRYPT(key_value, '" + siteKey +
                    "') from orv_security_key where key_id = 6"),
              "site value");
    EXPECT_EQ(Read(6).text, "site value");
  }
  // Back on the default key, the value stored under the site key no longer decrypts: error 17.
  EXPECT_EQ(Read(6).error, 17u);
}

TEST_F(SecurityKeyTest, KeyDoesNotStayOnThePooledConnection) {
  // With one pooled connection, the handle opened below gets the connection the store and read
  // gave back.
  mirelund_test::SetPoolLimit(1);
  ASSERT_EQ(Store(2, "value"), 0u);
  ASSERT_TRUE(Read(2).ok);
  dbscope::CMySqlHandle handle;
  DWORD dwError = 0;
  ASSERT_TRUE(handle.Open(&dwError));
  // The session variable is null, so the key was cleared before the connection returned to the
  // pool.
  EXPECT_EQ(handle.get()->runScalar("select @orv_security_aes_key is null;"), 1);
}

TEST_F(SecurityKeyTest, NeitherKeyNorValueIsLogged) {
  const std::string siteKey = "LoggedNever0123456789KeyAB";
  orvtest::TempFolder folder("acadmnst_key");
  const std::string ini = (folder.Path() / "keys.ini").string();
  orvtest::WriteText(ini, "[Cipher]\nSecurityKeyAes=" + siteKey + "\n");
  ScopedEnv env(ORV_CIPHER_KEYS_ENV, ini);

  ASSERT_EQ(Store(1, "secret-value-one"), 0u);
  ASSERT_EQ(Read(1).text, "secret-value-one");
  // The trigger makes the next insert fail on the server, so the error path is logged too.
  db_.exec("create trigger refuse_key before insert on orv_security_key for each row"
           " signal sqlstate '45000' set message_text = 'refused'");
  EXPECT_EQ(Store(2, "secret-value-two"), 9u);
  EXPECT_NE(Log().find("MySQL error 1644."), std::string::npos);
  db_.exec("drop table orv_security_key");
  EXPECT_EQ(Store(3, "secret-value-three"), 9u);
  EXPECT_EQ(Read(1).error, 1u);

  const std::string log = Log();
  // The statement text is logged, but none of the keys or values appear anywhere in the log, even
  // after failures.
  EXPECT_NE(log.find("Query: insert into orv_security_key"), std::string::npos);
  for (const std::string& secret :
       {siteKey, kDefaultKey, std::string("secret-value-one"), std::string("secret-value-two"),
        std::string("secret-value-three")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Two first stores of one id at the same moment leave one row.
TEST_F(SecurityKeyTest, ConcurrentFirstStoresLeaveOneRow) {
  // Twenty rounds make it more likely that the two first stores really overlap.
  for (int nKeyId = 1; nKeyId <= 20; ++nKeyId) {
    std::atomic<int> ready{0};
    DWORD errors[2] = {99, 99};
    auto store = [&](int nIndex) {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      DBSetORVSecurityKey(nKeyId, nIndex == 0 ? "from-a" : "from-b", &errors[nIndex]);
    };
    std::thread a(store, 0), b(store, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], 0u);
    EXPECT_EQ(errors[1], 0u);
    EXPECT_EQ(Rows(nKeyId), 1) << nKeyId;
    const std::string text = Read(nKeyId).text;
    // Either store may win, but the row must hold one whole value.
    EXPECT_TRUE(text == "from-a" || text == "from-b") << text;
  }
}

}  // namespace
}  // namespace acadmnst_test
