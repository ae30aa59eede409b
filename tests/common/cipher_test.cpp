// The shared cipher: the Blowfish core against the algorithm's published
// test vectors, Base64, and the keyed string functions with their length
// and padding rules, also when calls change keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/base64.h"
#include "common/blowfish.h"
#include "common/cipher.h"

namespace {

// Turns a hex string into bytes, two digits per byte, so "0123" gives {0x01, 0x23}. The loop stops
// at the terminator, and a lone trailing digit is dropped rather than read.
std::vector<BYTE> Hex(const char* hex) {
  std::vector<BYTE> out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    out.push_back(static_cast<BYTE>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  return out;
}

// Packs up to eight bytes big-endian, with the first byte highest: {0x01, 0x23} gives 0x0123. With
// more than eight bytes the leading ones are shifted out.
uint64_t Block(const std::vector<BYTE>& b) {
  uint64_t v = 0;
  for (BYTE x : b) v = (v << 8) | x;
  return v;
}

// Keeps every trace as "level function: message" and drops the line-number argument. Tests can
// then ask for an exact line with Has or for a fragment with Mentions. The vector is mutable
// because Trace is const.
struct RecordingTrace : ICipherTrace {
  void Trace(DWORD dwLevel, const char* pszFunction, unsigned, const char* pszMessage) const override {
    lines.push_back(std::to_string(dwLevel) + " " + pszFunction + ": " + pszMessage);
  }
  bool Has(const std::string& line) const {
    for (auto& l : lines)
      if (l == line) return true;
    return false;
  }
  bool Mentions(const std::string& text) const {
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  mutable std::vector<std::string> lines;
};

struct BlowfishVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

class BlowfishPublishedVectors : public ::testing::TestWithParam<BlowfishVector> {};

// Splits the 64-bit block into the high half as left and the low half as right, and enciphers them
// in place. It compares the result with the vector, then deciphers the same halves to check the
// round trip.
TEST_P(BlowfishPublishedVectors, EnciphersAndDeciphers) {
  const BlowfishVector& v = GetParam();
  std::vector<BYTE> key = Hex(v.key);
  CBlowFish bf;
  bf.SetKey(key.data(), static_cast<DWORD>(key.size()));
  uint64_t plain = Block(Hex(v.plain));
  uint32_t l = static_cast<uint32_t>(plain >> 32), r = static_cast<uint32_t>(plain);
  bf.EncipherBlock(&l, &r);
  EXPECT_EQ((uint64_t(l) << 32) | r, Block(Hex(v.cipher)));
  bf.DecipherBlock(&l, &r);
  EXPECT_EQ((uint64_t(l) << 32) | r, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Published, BlowfishPublishedVectors,
    ::testing::Values(BlowfishVector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      BlowfishVector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      BlowfishVector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      BlowfishVector{"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                      BlowfishVector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      BlowfishVector{"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
                      BlowfishVector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      BlowfishVector{"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"}));

// The keys are passed as their text bytes without the terminator, so they are 26 and 17 bytes
// long, neither a multiple of eight.
TEST(BlowFish, TextKeysOfPublishedVectors) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {{"abcdefghijklmnopqrstuvwxyz", "424C4F5746495348", "324ED0FEF413A203"},
               {"Who is John Galt?", "FEDCBA9876543210", "CC91732B8022F684"}};
  for (auto& c : cases) {
    CBlowFish bf;
    bf.SetKey(reinterpret_cast<const BYTE*>(c.key), static_cast<DWORD>(std::strlen(c.key)));
    uint64_t plain = Block(Hex(c.plain));
    uint32_t l = static_cast<uint32_t>(plain >> 32), r = static_cast<uint32_t>(plain);
    bf.EncipherBlock(&l, &r);
    EXPECT_EQ((uint64_t(l) << 32) | r, Block(Hex(c.cipher))) << c.key;
  }
}

// The 80-byte key repeats the alphabet, so its first 56 bytes equal the key given to exact. The
// level-2 trace and the equal ciphers of the block (1, 2) show that the rest is ignored.
TEST(BlowFish, KeysAboveFiftySixBytesAreCut) {
  std::string longKey(80, 'k');
  for (size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<char>('a' + i % 26);
  RecordingTrace trace;
  CBlowFish cut(&trace), exact;
  cut.SetKey(reinterpret_cast<const BYTE*>(longKey.data()), 80);
  exact.SetKey(reinterpret_cast<const BYTE*>(longKey.data()), 56);
  EXPECT_TRUE(trace.Has("2 SetKey: Key length exceeds 56 hence setting key length to 56."));
  uint32_t l1 = 1, r1 = 2, l2 = 1, r2 = 2;
  cut.EncipherBlock(&l1, &r1);
  exact.EncipherBlock(&l2, &r2);
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);
}

// The output is the next multiple of eight strictly above the input, so 8 becomes 16, not 8. Every
// message therefore carries one to eight pad bytes.
TEST(BlowFish, PaddingAddsOneToEightBytes) {
  CBlowFish bf;
  struct {
    DWORD in, out;
  } cases[] = {{1, 8}, {7, 8}, {8, 16}, {9, 16}, {16, 24}};
  for (auto& c : cases) EXPECT_EQ(bf.GetOutputLength(c.in), c.out) << c.in;
}

// Encrypt with a null output only reports the needed size in len: 9 bytes give 16, and a len of 15
// is then refused. Decrypt takes the output, the input, the input length and the output size. An
// output size of 15 fails for the 16-byte text, and an input length of 12 fails as not a multiple
// of eight. A zero key length is traced at level 1, and the later three-byte key still works.
TEST(BlowFish, EncryptRefusesBadArgumentsAndSmallBuffers) {
  const BYTE key[] = {1, 2, 3};
  const BYTE plain[9] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '!'};
  BYTE out[16];
  DWORD len = 0;
  CBlowFish unkeyed;
  EXPECT_FALSE(unkeyed.Encrypt(&len, 9, plain, nullptr));
  RecordingTrace trace;
  CBlowFish bf(&trace);
  bf.SetKey(key, 0);
  EXPECT_TRUE(trace.Has("1 SetKey: Invalid parameter..."));
  bf.SetKey(key, 3);
  EXPECT_FALSE(bf.Encrypt(&len, 0, plain, nullptr));
  EXPECT_FALSE(bf.Encrypt(&len, 9, nullptr, nullptr));
  ASSERT_TRUE(bf.Encrypt(&len, 9, plain, nullptr));
  EXPECT_EQ(len, 16u);
  len = 15;
  EXPECT_FALSE(bf.Encrypt(&len, 9, plain, out));
  len = 16;
  ASSERT_TRUE(bf.Encrypt(&len, 9, plain, out));
  BYTE back[16];
  ASSERT_TRUE(bf.Decrypt(back, out, 16, 16));
  EXPECT_STREQ(reinterpret_cast<char*>(back), "password!");
  EXPECT_FALSE(bf.Decrypt(back, out, 16, 15));
  EXPECT_TRUE(trace.Has("1 Decrypt: Insufficient output buffer size."));
  EXPECT_FALSE(bf.Decrypt(back, out, 12, 16));
  EXPECT_TRUE(trace.Has("1 Decrypt: Buffer length is not even mod 8"));
}

// The buffer is prefilled with 'Z', so STREQ passes only if Encode writes a terminator.
// "\xfb\xff\xbf" yields the alphabet's characters 62 and 63. Encode returns 1 on success, 0 for
// zero bytes, and -1 for a null input or for three bytes into a four-character buffer.
TEST(Base64, EncodesStandardAlphabetWithPadding) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
               {"\xfb\xff\xbf", "+/+/"}};
  for (auto& c : cases) {
    DWORD n = static_cast<DWORD>(std::strlen(c.in));
    std::vector<char> text(CBase64Encoder::EncodedSize(n), 'Z');
    ASSERT_EQ(CBase64Encoder::Encode(n, reinterpret_cast<const BYTE*>(c.in), text.data(),
                                     static_cast<DWORD>(text.size())),
              1);
    EXPECT_STREQ(text.data(), c.out);
    std::vector<BYTE> back(CBase64Encoder::DecodedCapacity(static_cast<DWORD>(std::strlen(c.out))));
    DWORD len = static_cast<DWORD>(back.size());
    ASSERT_EQ(CBase64Encoder::Decode(c.out, static_cast<DWORD>(std::strlen(c.out)), back.data(), &len), 1);
    EXPECT_EQ(std::string(back.begin(), back.begin() + len), c.in);
  }
  char small[4];
  EXPECT_EQ(CBase64Encoder::Encode(3, reinterpret_cast<const BYTE*>("abc"), small, 4), -1);
  EXPECT_EQ(CBase64Encoder::Encode(0, reinterpret_cast<const BYTE*>("abc"), small, 4), 0);
  EXPECT_EQ(CBase64Encoder::Encode(1, nullptr, small, 4), -1);
}

TEST(Base64, DecodesLeniently) {
  struct {
    const char* in;
    std::vector<BYTE> out;
  } cases[] = {
      {"Zg", {0x66, 0x00, 0x00}},   // a short last group is filled with 'A'
      {"Z*==", {0x67}},             // '*' counts as 63
      {"=g==", {0xFE}},             // '=' in the first place counts as 63
      {"Zg=Q", {0x66, 0x10}},       // only the third place is padding
      // The same in groups before the last.
      {"*m9vZg==", {0xFE, 0x6F, 0x6F, 0x66}},
      {"=m9vZm9v", {0xFE, 0x6F, 0x6F, 0x66, 0x6F, 0x6F}},
      {"Zg=QZm9v", {0x66, 0x10, 0x66, 0x6F, 0x6F}},
  };
  for (auto& c : cases) {
    BYTE out[8];
    DWORD len = sizeof(out);
    ASSERT_EQ(CBase64Encoder::Decode(c.in, static_cast<DWORD>(std::strlen(c.in)), out, &len), 1);
    EXPECT_EQ(std::vector<BYTE>(out, out + len), c.out) << c.in;
  }
  BYTE out[2];
  DWORD len = sizeof(out);
  // Decode returns -1 when the decoded bytes (three for "Zm9v") do not fit the two-byte buffer.
  EXPECT_EQ(CBase64Encoder::Decode("Zm9v", 4, out, &len), -1);
}

// The key of the keyed string tests, 16 bytes long and so well under the 56-byte cut.
const std::string kKey = "K7M2Q9XD4RT8WB3N";

// The cipher text is the padded length in Base64. 1 to 7 bytes pad to 8 and encode as 12
// characters, 8 or 9 bytes pad to 16 and give 24, and 16 bytes pad to 24 and give 32. Eight bytes
// are two full groups of three plus two left over, so the text ends in one '='.
TEST(CipherText, LengthRulesOfEncryptData) {
  struct {
    std::string plain;
    size_t chars;
  } cases[] = {{"a", 12}, {"1234567", 12}, {"12345678", 24}, {"123456789", 24},
               {std::string(16, 'x'), 32}};
  for (auto& c : cases) {
    std::string cipher;
    ASSERT_TRUE(EncryptDataWithKey(c.plain.c_str(), kKey, cipher, nullptr));
    EXPECT_EQ(cipher.size(), c.chars) << c.plain;
    std::string back;
    ASSERT_TRUE(DecryptDataWithKey(cipher.c_str(), kKey, back, nullptr));
    EXPECT_EQ(back, c.plain);
  }
  std::string one;
  EncryptDataWithKey("a", kKey, one, nullptr);
  EXPECT_EQ(one.back(), '=');
}

// Empty text succeeds and clears the output. A null text or an empty key fails and leaves the
// output as it was, with a level-1 trace naming the function.
TEST(CipherText, EmptyAndNullTexts) {
  std::string out = "kept";
  EXPECT_TRUE(EncryptDataWithKey("", kKey, out, nullptr));
  EXPECT_EQ(out, "");
  out = "kept";
  EXPECT_TRUE(DecryptDataWithKey("", kKey, out, nullptr));
  EXPECT_EQ(out, "");
  out = "kept";
  RecordingTrace trace;
  EXPECT_FALSE(EncryptDataWithKey(nullptr, kKey, out, &trace));
  EXPECT_FALSE(DecryptDataWithKey(nullptr, kKey, out, &trace));
  EXPECT_FALSE(EncryptDataWithKey("x", "", out, &trace));
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(trace.Has("1 EncryptData: Invalid parameter..."));
  EXPECT_TRUE(trace.Has("1 DecryptData: Invalid parameter..."));
}

// Builds a cipher text whose deciphered last byte is chosen by the test.
std::string CipherOfBlock(const BYTE block[8]) {
  // Enciphers the block directly under kKey with no padding added, so decryption yields exactly
  // these eight bytes and its pad check sees the chosen last byte. The halves are big-endian, and
  // the eight bytes encode to twelve characters, within the sixteen-char buffer.
  CBlowFish bf;
  bf.SetKey(reinterpret_cast<const BYTE*>(kKey.data()), static_cast<DWORD>(kKey.size()));
  uint32_t l = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) | (uint32_t(block[2]) << 8) | block[3];
  uint32_t r = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) | block[7];
  bf.EncipherBlock(&l, &r);
  BYTE bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<BYTE>(l >> (24 - 8 * i));
    bytes[4 + i] = static_cast<BYTE>(r >> (24 - 8 * i));
  }
  char text[16] = {0};
  CBase64Encoder::Encode(8, bytes, text, sizeof(text));
  return text;
}

// The last byte counts the pad. 0 and 9 lie outside one to eight and are refused, and eight 8s
// strip to an empty text. A pad of 2 leaves six bytes, which are then cut at their zero byte to
// give "a". "QUJD" decodes to three bytes, not a whole block.
TEST(CipherText, BadLengthAndBadPadAreRefused) {
  const BYTE padZero[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0};
  const BYTE padNine[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 9};
  const BYTE padEight[8] = {8, 8, 8, 8, 8, 8, 8, 8};
  const BYTE padTwoWithZero[8] = {'a', 0, 'c', 'd', 'e', 'f', 2, 2};
  struct {
    std::string text;
    bool ok;
    std::string plain;
    const char* line;
  } cases[] = {
      {"QUJD", false, "", "1 Decrypt: Buffer length is not even mod 8"},  // 3 bytes
      {CipherOfBlock(padZero), false, "", "1 Decrypt: Invalid encrypted string"},
      {CipherOfBlock(padNine), false, "", "1 Decrypt: Invalid encrypted string"},
      {CipherOfBlock(padEight), true, "", nullptr},
      {CipherOfBlock(padTwoWithZero), true, "a", nullptr},  // cut at the zero byte
  };
  for (auto& c : cases) {
    RecordingTrace trace;
    std::string out = "kept";
    // A failure must leave the output as "kept" and trace both the Decrypt reason and the
    // DecryptData line.
    EXPECT_EQ(DecryptDataWithKey(c.text.c_str(), kKey, out, &trace), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.plain);
    } else {
      EXPECT_EQ(out, "kept");
      EXPECT_TRUE(trace.Has(c.line)) << c.text;
      EXPECT_TRUE(trace.Has("1 DecryptData: BlowFish.Decrypt() failed."));
    }
  }
}

TEST(CipherText, DifferentKeysGiveDifferentTexts) {
  std::string a, b;
  ASSERT_TRUE(EncryptDataWithKey("secret", kKey, a, nullptr));
  ASSERT_TRUE(EncryptDataWithKey("secret", "h4q8zr2mx7kd3wv", b, nullptr));
  EXPECT_NE(a, b);
}

// The key schedule is kept between calls: every call must still use its own
// key, whichever key the call before used, on any thread.
TEST(CipherText, EachCallUsesItsOwnKeyWhateverCameBefore) {
  // kKey plus "x" differs from kKey only in a 17th byte. The 70 and 56 'k's differ only beyond the
  // 56-byte cut.
  const std::string keys[] = {kKey, "h4q8zr2mx7kd3wv", std::string(kKey) + "x",
                              std::string(70, 'k'), std::string(56, 'k')};
  // Each reference made on a thread of its own, which has used no key before.
  std::vector<std::string> references;
  for (const std::string& key : keys) {
    std::string out;
    // A fresh thread per key, joined at once, so no key used earlier on that thread can affect the
    // reference.
    std::thread([&] { EncryptDataWithKey("secret", key, out, nullptr); }).join();
    references.push_back(out);
  }
  const auto checkRounds = [&](int nOffset, bool* pbAll) {
    *pbAll = true;
    for (int nRound = 0; nRound < 20; ++nRound) {
      // Steps three keys at a time over the five, so consecutive rounds switch keys. Offset 0
      // visits 0, 3, 1, 4, 2 and offset 1 visits 1, 4, 2, 0, 3, and both threads run at once.
      const size_t i = static_cast<size_t>(nRound * 3 + nOffset) % references.size();
      std::string cipher, plain;
      *pbAll &= EncryptDataWithKey("secret", keys[i], cipher, nullptr) && cipher == references[i] &&
                DecryptDataWithKey(cipher.c_str(), keys[i], plain, nullptr) && plain == "secret";
    }
  };
  bool bMain = false, bOther = false;
  std::thread other(checkRounds, 1, &bOther);
  checkRounds(0, &bMain);
  other.join();
  EXPECT_TRUE(bMain);
  EXPECT_TRUE(bOther);
  // Keys of more than 56 bytes are cut: the two long keys encipher alike.
  EXPECT_EQ(references[3], references[4]);
  // One added byte must change the cipher text.
  EXPECT_NE(references[0], references[2]);
}

}  // namespace
