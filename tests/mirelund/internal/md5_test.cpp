// MD5 against the RFC 1321 suite and the block-boundary lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared/md5.h"
#include "orv_test_env.h"

namespace {

// Renders the 16 digest bytes as 32 lower-case hex characters, high nibble first, the form the
// expected digests use. For example, byte 0xd4 gives "d4".
std::string HexOf(const BYTE* digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += kHex[digest[i] >> 4];
    s += kHex[digest[i] & 15];
  }
  return s;
}

// input is a std::string, so the length passed comes from size(), not from a terminator.
struct Case {
  std::string input;
  const char* digest;
};

class Md5Suite : public ::testing::TestWithParam<Case> {};

// GetMD5OfBuffer returns 1 on success and 0 on refusal, as the failure tests show.
TEST_P(Md5Suite, BufferDigestMatches) {
  CMd5 md5;
  BYTE digest[16];
  ASSERT_EQ(md5.GetMD5OfBuffer(GetParam().input.data(), static_cast<int>(GetParam().input.size()),
                               digest),
            1);
  EXPECT_EQ(HexOf(digest), GetParam().digest);
}

// For 55 bytes, the data, the 0x80 marker and the 8-byte length fill 55 + 1 + 8 = 64 exactly. 56
// bytes need 65, so they take a second block.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Suite,
    ::testing::Values(
        Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
        Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
             "d174ab98d277d9f5a5611c2c9f419d9f"},
        Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
             "0",
             "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding boundaries: 55 bytes fit one block with the length, 56 and
        // 64 need a second one.
        Case{std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        Case{std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        Case{std::string(64, 'a'), "014842d480b571495a4a0363793f7367"}));

// folder_ comes before dir_ because members are built in declaration order and dir_ reads the
// folder's path.
class Md5File : public ::testing::Test {
protected:
  // Binary mode keeps every byte as given, zero and newline bytes included.
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
  }
  orvtest::TempFolder folder_{"mirelund_md5"};
  const std::string dir_ = folder_.Path().string();
};

// Files are read in pieces of 1024 bytes: lengths around a piece must give
// the same digest as the whole buffer.
TEST_F(Md5File, FileDigestEqualsBufferDigest) {
  CMd5 md5;
  // 1024 and 4096 are whole pieces, 1023 and 1025 end one byte short of or past a piece, and 0 is
  // the empty file.
  for (size_t n : {0u, 1u, 1023u, 1024u, 1025u, 4096u}) {
    std::string content(n, '\0');
    // Byte i is i*31 mod 256, so the bytes vary and a piece read at the wrong offset changes the
    // digest.
    for (size_t i = 0; i < n; ++i) content[i] = static_cast<char>((i * 31) & 0xff);
    std::string path = Write("f" + std::to_string(n), content);
    BYTE fromFile[16], fromBuffer[16];
    ASSERT_EQ(md5.GetMD5OfFile(path.c_str(), fromFile), 1) << n;
    ASSERT_EQ(md5.GetMD5OfBuffer(content.data(), static_cast<int>(n), fromBuffer), 1);
    EXPECT_EQ(HexOf(fromFile), HexOf(fromBuffer)) << n;
  }
  std::string path = Write("abc", "abc");
  BYTE digest[16];
  ASSERT_EQ(md5.GetMD5OfFile(path.c_str(), digest), 1);
  EXPECT_EQ(HexOf(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(Md5File, MissingFileAndNullArgumentsFail) {
  CMd5 md5;
  BYTE digest[16];
  // match starts at 7 so the test can see that a failed compare leaves the flag unwritten.
  int match = 7;
  EXPECT_EQ(md5.GetMD5OfFile((dir_ + "/missing").c_str(), digest), 0);
  EXPECT_EQ(md5.GetMD5OfFile(nullptr, digest), 0);
  EXPECT_EQ(md5.GetMD5OfBuffer(nullptr, 0, digest), 0);
  EXPECT_EQ(md5.GetMD5OfBuffer("x", 1, nullptr), 0);
  EXPECT_EQ(md5.CompareMD5OfFile((dir_ + "/missing").c_str(), digest, &match), 0);
  EXPECT_EQ(match, 7);
  // The low-level steps refuse null contexts with 0, as the whole-digest calls do.
  EXPECT_EQ(md5.MD5Init(nullptr), 0);
  EXPECT_EQ(md5.MD5Final(nullptr), 0);
  EXPECT_EQ(md5.MD5Transform(nullptr, nullptr), 0);
}

TEST_F(Md5File, CompareReportsMismatchThroughFlag) {
  CMd5 md5;
  BYTE digest[16];
  ASSERT_EQ(md5.GetMD5OfBuffer("abc", 3, digest), 1);
  int match = -1;
  // The return says the compare ran; the match flag says whether the digests agree.
  ASSERT_EQ(md5.CompareMD5OfBuffer("abc", 3, digest, &match), 1);
  EXPECT_EQ(match, 1);
  // Flipping one bit of the last byte is enough to break the match.
  digest[15] ^= 1;
  ASSERT_EQ(md5.CompareMD5OfBuffer("abc", 3, digest, &match), 1);
  EXPECT_EQ(match, 0);
  std::string path = Write("abc", "abc");
  // The file holds "abc" but the digest was altered, so the file compare reports no match either.
  ASSERT_EQ(md5.CompareMD5OfFile(path.c_str(), digest, &match), 1);
  EXPECT_EQ(match, 0);
}

// Through the interface, as callers hold it; an update in several pieces
// gives the one-piece digest.
TEST(Md5Interface, IncrementalUpdateMatches) {
  CMd5 md5;
  IMd5& iface = md5;
  std::string text(200, 'q');
  MD5_CONTEXT ctx = {};
  ASSERT_EQ(iface.MD5Init(&ctx), 1);
  // Pieces of 63, 2 and 135 bytes make 200. The first stops one byte short of a 64-byte block, the
  // second crosses that edge, and the third ends 8 bytes into the fourth block.
  ASSERT_EQ(iface.MD5Update(&ctx, reinterpret_cast<const BYTE*>(text.data()), 63), 1);
  ASSERT_EQ(iface.MD5Update(&ctx, reinterpret_cast<const BYTE*>(text.data()) + 63, 2), 1);
  ASSERT_EQ(iface.MD5Update(&ctx, reinterpret_cast<const BYTE*>(text.data()) + 65, 135), 1);
  // MD5Final leaves the result in ctx.digest, which is compared below.
  ASSERT_EQ(iface.MD5Final(&ctx), 1);
  BYTE whole[16];
  ASSERT_EQ(iface.GetMD5OfBuffer(text.data(), 200, whole), 1);
  EXPECT_EQ(HexOf(ctx.digest), HexOf(whole));
}

}  // namespace
