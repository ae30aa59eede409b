// The tool's EncryptData: the shared cipher under the installation's
// ExportKey, so the importer can decipher the passwords; the empty and null
// texts; and no trace of the key or a password in the tool's log.
#include <gtest/gtest.h>

#include <common/cipher.h>
#include <common/cipherkey.h>

#include "lodestow_policy/toolcipher.h"
#include "tool_log_fixture.h"

namespace {

// Written as ExportKey in the ini; the test deciphers with this same text, so a cipher made under
// any other key fails the check.
const char kTestKey[] = "site0key0tool00";

class ExportKey : public ::testing::Test {
 protected:
  // Members initialise in order: folder_, then ini_ inside it, then env_ pointing the key setting
  // at ini_. The body then writes the file before any test calls EncryptData.
  ExportKey() {
    orvtest::WriteText(ini_, std::string("[Cipher]\nLibraryKey=SITE0KEY0FOR0LIB\nExportKey=") +
                                 kTestKey + "\n");
  }
  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder folder_{"lodestow-key"};
  const orvtest::fs::path ini_ = folder_.Path() / "orvcipher.ini";
  orvtest::ScopedEnv env_{ORV_CIPHER_KEYS_ENV, ini_.string()};
};

TEST_F(ExportKey, PasswordsDecipherWithTheSharedCipherUnderTheExportKey) {
  for (const char* password : {"pwd", "P@ss w\xC3\xB6rd!", "exactly8", "a much longer password"}) {
    std::string cipher;
    ASSERT_TRUE(EncryptData(password, &cipher)) << password;
    EXPECT_NE(cipher, password);
    std::string plain;
    ASSERT_TRUE(DecryptDataWithKey(cipher.c_str(), kTestKey, plain, nullptr)) << password;
    EXPECT_EQ(plain, password);

    std::string again;
    ASSERT_TRUE(EncryptData(password, &again));
    // The cipher is deterministic: the same password and key give identical text.
    EXPECT_EQ(again, cipher) << "one password gives one text";
    std::string underDefault;
    ASSERT_TRUE(EncryptDataWithKey(password, DefaultCipherKey(CipherKeyKind::ExportTool),
                                   underDefault, nullptr));
    // Proves that the ini setting, not the built-in export key, is what EncryptData uses.
    EXPECT_NE(cipher, underDefault) << "the setting, not the built-in key";
  }
}

TEST_F(ExportKey, EmptyAndNullTexts) {
  std::string out = "left over";
  EXPECT_TRUE(EncryptData("", &out));
  EXPECT_EQ(out, "");
  out = "kept";
  // A null text fails and leaves the output as it was.
  EXPECT_FALSE(EncryptData(nullptr, &out));
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(EncryptData("pwd", nullptr));
}

TEST_F(ExportKey, WritesNoLogLines) {
  std::string out;
  ASSERT_TRUE(EncryptData("pwd", &out));
  EXPECT_FALSE(EncryptData(nullptr, &out));
  // If a log was written anyway, its text is shown in the failure message.
  EXPECT_FALSE(log_.Exists()) << plat::ToUtf8(orvtest::ReadUtf16Text(log_.Path()));
}

}  // namespace
