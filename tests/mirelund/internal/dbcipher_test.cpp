// The library's password cipher with its key setting, and GUID text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <common/cipher.h>
#include <common/cipherkey.h>

#include "shared/dbcipher.h"
#include "shared/guidres.h"
#include "log_env.h"

namespace {

using log_test::LogEnvironment;
using log_test::ScopedEnv;

::testing::Environment* const g_log = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

// Each test gets its own temporary folder, and env_ sets the key-file variable to keys.ini inside
// it. That file exists only once a test writes it, so a test that writes nothing sees a missing
// file.
class KeyFile : public ::testing::Test {
protected:
  // Enciphers plain under the key given, whatever the key file holds, so a test can compare
  // EncryptData's output with the text a chosen key gives. A failed encipher is a non-fatal
  // failure and returns whatever out holds.
  static std::string With(const std::string& key, const char* plain) {
    std::string out;
    EXPECT_TRUE(EncryptDataWithKey(plain, key, out, nullptr));
    return out;
  }
  // Members are built in declaration order: the folder must exist before dir_ reads its path, and
  // ini_ must be built before env_ copies it, so this order must stay.
  log_test::TempFolder folder_{"mirelund_key"};
  const std::string dir_ = folder_.Path().string();
  const std::string ini_ = dir_ + "/keys.ini";
  ScopedEnv env_{ORV_CIPHER_KEYS_ENV, ini_};
};

// Only the form of each built-in key is checked, never its value: 16 upper-case letters or digits
// for the library, 15 lower-case for the export tool.
TEST(CipherKeyDefaults, HaveTheirDocumentedForm) {
  std::string lib = DefaultCipherKey(CipherKeyKind::Library);
  std::string tool = DefaultCipherKey(CipherKeyKind::ExportTool);
  EXPECT_TRUE(std::regex_match(lib, std::regex("[A-Z0-9]{16}"))) << lib;
  EXPECT_TRUE(std::regex_match(tool, std::regex("[a-z0-9]{15}"))) << tool;
}

TEST_F(KeyFile, MissingFileOrEmptyValueGivesDefault) {
  // The fresh folder holds no keys.ini yet, so this is the missing-file case.
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), DefaultCipherKey(CipherKeyKind::Library));
  // An empty value and a value of blanks alone both count as unset, for each kind of key.
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=\nExportKey=   \n");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), DefaultCipherKey(CipherKeyKind::Library));
  EXPECT_EQ(GetCipherKey(CipherKeyKind::ExportTool), DefaultCipherKey(CipherKeyKind::ExportTool));
  std::string out;
  // EncryptData takes no key argument. Matching With under the default library key shows it
  // enciphers under the key GetCipherKey returns.
  ASSERT_TRUE(EncryptData("secret", out));
  EXPECT_EQ(out, With(DefaultCipherKey(CipherKeyKind::Library), "secret"));
}

TEST_F(KeyFile, InstallationKeysAreUsed) {
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=SIFG5DRY9TVG7TZT\nExportKey=site0key0tool00\n");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "SIFG5DRY9TVG7TZT");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::ExportTool), "site0key0tool00");
  std::string out;
  ASSERT_TRUE(EncryptData("secret", out));
  EXPECT_EQ(out, With("SIFG5DRY9TVG7TZT", "secret"));
  // Guards the check above: if the site key enciphered like the default key, that equality would
  // prove nothing.
  EXPECT_NE(out, With(DefaultCipherKey(CipherKeyKind::Library), "secret"));
  std::string back;
  // Deciphering reads the same site key, so the round trip gives back the plain text.
  ASSERT_TRUE(DecryptData(out.c_str(), back));
  EXPECT_EQ(back, "secret");
}

// The keys are kept between calls, yet a rewritten, replaced or removed
// file is read again once the recheck interval (a tenth of a second) has
// passed, and a file at another path at once.
TEST_F(KeyFile, ChangedFileIsReadAgain) {
  // 150 ms leaves a 50 ms margin past the recheck interval.
  const auto afterRecheck = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=FIRST0KEY0000000\n");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "FIRST0KEY0000000");
  // A second read with no change to the file returns the kept key.
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "FIRST0KEY0000000");
  // The rewrite adds ExportKey, so both kinds must come from the new read, not only the library
  // key.
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=SECOND0KEY\nExportKey=tool0key\n");
  afterRecheck();
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "SECOND0KEY");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::ExportTool), "tool0key");
  const std::string other = dir_ + "/other.ini";
  log_test::WriteText(other, "[Cipher]\nLibraryKey=THIRD0KEY\n");
  // The new content lacks ExportKey, so the export key read before must be dropped. After the
  // recheck it falls back to its default.
  ASSERT_EQ(std::rename(other.c_str(), ini_.c_str()), 0);
  afterRecheck();
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "THIRD0KEY");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::ExportTool), DefaultCipherKey(CipherKeyKind::ExportTool));
  // With the file gone, the library key falls back to its default.
  ASSERT_EQ(std::remove(ini_.c_str()), 0);
  afterRecheck();
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), DefaultCipherKey(CipherKeyKind::Library));

  // No sleep follows: a new path in the variable is read on the next call, without waiting for the
  // interval.
  ScopedEnv elsewhere(ORV_CIPHER_KEYS_ENV, other);
  log_test::WriteText(other, "[Cipher]\nLibraryKey=FOURTH0KEY\n");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "FOURTH0KEY");
}

// A run of decipherings reads the key once, when it is made: a text
// enciphered under that key still deciphers through the run after the key
// file changed, while a single call takes the new key.
TEST_F(KeyFile, DecipherRunKeepsTheKeyOfItsMaking) {
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=RUN0KEY000000000\n");
  std::u16string cipher;
  ASSERT_TRUE(EncryptDataW(u"run-secret", cipher));
  // Made after the encipher and before the rewrite, so cipher is under the key the run holds.
  const CDecipherRun run;
  log_test::WriteText(ini_, "[Cipher]\nLibraryKey=OTHER0KEY0000000\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // past the recheck
  std::u16string plain;
  ASSERT_TRUE(run.DecryptW(cipher.c_str(), plain));
  EXPECT_EQ(plain, u"run-secret");
  // A single call now reads OTHER0KEY0000000. Whether it fails or yields other text, it must not
  // give back the plain text.
  EXPECT_FALSE(DecryptDataW(cipher.c_str(), plain) && plain == u"run-secret");
  // The run refuses text that is not cipher text, and a null pointer.
  EXPECT_FALSE(run.DecryptW(u"not a cipher text", plain));
  EXPECT_FALSE(run.DecryptW(nullptr, plain));
}

// A run measures what it deciphers: the UTF-16 length of the plain text
// DecryptW gives, and the same refusals, whatever the text holds.
TEST(DecipherRun, PlainUnitsAgreeWithDecryptW) {
  // None of these three is a cipher text of the current key. The loop assumes no outcome for them
  // and only demands that PlainUnits and DecryptW agree.
  std::vector<std::u16string> texts = {u"not a cipher text", u"", u"abc=="};
  // The second plain text holds non-ASCII letters and a character outside the BMP, which takes two
  // UTF-16 units, so unit counts and character counts differ.
  for (const char16_t* plain : {u"ascii-secret", u"P\u00e4ssw\u00f6rd \U0001F511", u""}) {
    std::u16string cipher;
    ASSERT_TRUE(EncryptDataW(plain, cipher));
    texts.push_back(cipher);
  }
  std::string raw;  // a plain text of bytes that are no UTF-8
  ASSERT_TRUE(EncryptData("\xff\xfe", raw));
  // The Base64 text is ASCII, so widening it byte by byte keeps it intact.
  texts.push_back(std::u16string(raw.begin(), raw.end()));
  CDecipherRun run;
  for (const std::u16string& text : texts) {
    std::u16string plain;
    const bool bDeciphered = run.DecryptW(text.c_str(), plain);
    // A sentinel: if PlainUnits reported success without writing the length, the check below would
    // fail unless the plain text had 999 units.
    size_t cchPlain = 999;
    EXPECT_EQ(run.PlainUnits(text.c_str(), cchPlain), bDeciphered) << plat::ToUtf8(text);
    if (bDeciphered) {
      EXPECT_EQ(cchPlain, plain.size()) << plat::ToUtf8(text);
    }
  }
}

// Without the variable, the file beside the module is read.
TEST_F(KeyFile, FileBesideModuleWhenVariableUnset) {
  // The variable is removed for this test, so the lookup must fall back to the folder that
  // ORV_MODULE_DIR names.
  ScopedEnv unset(ORV_CIPHER_KEYS_ENV, nullptr);
  ScopedEnv moduleDir("ORV_MODULE_DIR", dir_);
  // The literal concatenation requires ORV_CIPHER_KEYS_FILE_NAME to be a string literal.
  log_test::WriteText(dir_ + "/" ORV_CIPHER_KEYS_FILE_NAME, "[Cipher]\nLibraryKey=BESIDE0MODULE000\n");
  EXPECT_EQ(GetCipherKey(CipherKeyKind::Library), "BESIDE0MODULE000");
}

TEST(EncryptDataW, NonAsciiTextRoundTrips) {
  const std::u16string plain = u"P\u00e4ssw\u00f6rd \u6771\u4eac \U0001F511";
  std::u16string cipher;
  ASSERT_TRUE(EncryptDataW(plain.c_str(), cipher));
  // 22 UTF-8 bytes (10 + 1 + 6 + 1 + 4), padded to 24: 32 Base64 characters.
  EXPECT_EQ(cipher.size(), 32u);
  std::u16string back;
  ASSERT_TRUE(DecryptDataW(cipher.c_str(), back));
  // Deciphering returns the exact UTF-16 text, surrogate pair included.
  EXPECT_EQ(back, plain);
}

TEST(EncryptDataW, LengthRules) {
  // Worked sizes: no bytes give no text. 1 byte pads to one 8-byte block, which is 12 characters.
  // 8 bytes get a whole second block, 16 bytes or 24 characters, so padding is added even to a
  // full block.
  struct {
    std::u16string plain;
    size_t chars;
  } cases[] = {{u"", 0}, {u"x", 12}, {u"12345678", 24}};
  for (auto& c : cases) {
    // Starting from "kept" shows the output is replaced, not appended; the empty case shows it is
    // cleared.
    std::u16string cipher = u"kept";
    ASSERT_TRUE(EncryptDataW(c.plain.c_str(), cipher));
    EXPECT_EQ(cipher.size(), c.chars);
    // 8 bytes end in one "=", 16 bytes in two.
    if (c.chars) {
      EXPECT_EQ(cipher.back(), u'=');
    }
  }
}

TEST(EncryptDataW, FailuresLogWithoutTheSecret) {
  // Each failure below must leave out as it was; this is checked after the third one.
  std::u16string out = u"kept";
  EXPECT_FALSE(EncryptDataW(nullptr, out));
  EXPECT_FALSE(DecryptDataW(nullptr, out));
  // Decodes to 3 bytes: not a whole block.
  const char16_t* bad = u"U2VjcmV0Q2lwaGVyVGV4dA";
  EXPECT_FALSE(DecryptDataW(bad, out));
  EXPECT_EQ(out, u"kept");

  std::u16string cipher;
  // A success after the failures, so the log must not hold the plain or cipher text of a good call
  // either.
  ASSERT_TRUE(EncryptDataW(u"TopSecretPassw0rd", cipher));
  std::u16string back;
  ASSERT_TRUE(DecryptDataW(cipher.c_str(), back));

  // The log must name each failure and the reporting source file, yet hold neither the bad input,
  // nor the secret, nor its cipher text.
  std::string log = LogEnvironment::Text();
  EXPECT_NE(log.find("Invalid parameter..."), std::string::npos);
  EXPECT_NE(log.find("DecryptData failed..."), std::string::npos);
  EXPECT_NE(log.find("BlowFish.Decrypt() failed."), std::string::npos);
  EXPECT_NE(log.find("blowfish.cpp"), std::string::npos);
  EXPECT_EQ(log.find("U2VjcmV0Q2lwaGVyVGV4dA"), std::string::npos);
  EXPECT_EQ(log.find("TopSecretPassw0rd"), std::string::npos);
  // The log is narrow text, so the cipher is converted to UTF-8 to search for it.
  EXPECT_EQ(log.find(plat::ToUtf8(cipher)), std::string::npos);
}

TEST(GenerateGUID, TwoCallsGiveDifferentLowerCaseTexts) {
  // 40 chars hold the 36-character form plus its terminator.
  char first[40], second[40];
  ASSERT_TRUE(GenerateGUID(first));
  ASSERT_TRUE(GenerateGUID(second));
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_STRNE(first, second);
}

TEST(GenerateGUID, NullBufferFailsWithLogLine) {
  // The null buffer is refused and the refusal is logged.
  EXPECT_FALSE(GenerateGUID(nullptr));
  EXPECT_NE(LogEnvironment::Text().find("NULL Parameter Received"), std::string::npos);
}

}  // namespace
