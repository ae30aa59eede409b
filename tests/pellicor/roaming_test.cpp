// The roaming-information file: 14 bytes, each with its 4-bit halves
// exchanged.
#include "pellicor_env.h"

namespace pellicor_test {
namespace {

class RoamingTest : public PellicorTest {
 protected:
  // Every call writes to the same name, roaming.dat under the test's base folder, and returns that
  // path as UTF-16 for the library call.
  std::u16string File(const std::vector<std::uint8_t>& bytes) {
    const fs::path file = base_ / "roaming.dat";
    WriteBytes(file, bytes);
    return U16(file.string());
  }
};

TEST_F(RoamingTest, FourteenBytesDecode) {
  // Stored bytes; decoded: 01 02 03 04 | 05 06 07 08 | 0A 0B 0C 0D | 01 02.
  const std::vector<std::uint8_t> stored = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                                            0x80, 0xA0, 0xB0, 0xC0, 0xD0, 0x10, 0x20};
  ROAMING_INFO info{};
  DWORD error = 99;
  // Tracing the first value: stored 10 20 30 40 have their halves exchanged to 01 02 03 04, read
  // low byte first as 0x04030201. The error starts at 99 so the check shows that success writes 0.
  ASSERT_TRUE(GetRoamingInfo(File(stored).c_str(), &info, &error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(info.dwValue1, 0x04030201u);
  EXPECT_EQ(info.dwValue2, 0x08070605u);
  EXPECT_EQ(info.dwValue3, 0x0D0C0B0Au);
  EXPECT_EQ(info.wValue4, 0x0201);
}

// Every 0xF1 becomes 0x1F, so each value built from the first fourteen bytes is all 1F, and the
// fifteenth byte 0x77 must play no part.
TEST_F(RoamingTest, OnlyTheFirstFourteenBytesCount) {
  std::vector<std::uint8_t> stored(14, 0xF1);
  stored.push_back(0x77);
  ROAMING_INFO info{};
  DWORD error = 99;
  ASSERT_TRUE(GetRoamingInfo(File(stored).c_str(), &info, &error));
  EXPECT_EQ(info.dwValue1, 0x1F1F1F1Fu);
  EXPECT_EQ(info.wValue4, 0x1F1F);
}

TEST_F(RoamingTest, ShortOrMissingFileFailsWithItsCode) {
  const struct {
    const char* label;
    std::size_t bytes;  // SIZE_MAX: no file
    DWORD error;
  } cases[] = {
      {"13 bytes", 13, ERROR_HANDLE_EOF},
      {"empty", 0, ERROR_HANDLE_EOF},
      {"missing", SIZE_MAX, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // none.dat is never written, which gives the missing-file case; the other cases replace the
    // path with a file of that many bytes.
    std::u16string path = U16((base_ / "none.dat").string());
    if (c.bytes != SIZE_MAX) path = File(std::vector<std::uint8_t>(c.bytes, 0x12));
    // The output is filled with 1, 2, 3, 4 beforehand so the checks below prove that a failed call
    // leaves it unchanged.
    ROAMING_INFO info{1, 2, 3, 4};
    DWORD error = 0;
    EXPECT_FALSE(GetRoamingInfo(path.c_str(), &info, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(info.dwValue1, 1u);
    EXPECT_EQ(info.wValue4, 4);
  }
}

// Each call passes the valid 14-byte file but makes one of the path, output struct or error
// pointer null, and every such call must return false.
TEST_F(RoamingTest, NullArgumentsFail) {
  const std::u16string path = File(std::vector<std::uint8_t>(14, 0));
  ROAMING_INFO info{};
  DWORD error = 0;
  EXPECT_FALSE(GetRoamingInfo(nullptr, &info, &error));
  EXPECT_FALSE(GetRoamingInfo(path.c_str(), nullptr, &error));
  EXPECT_FALSE(GetRoamingInfo(path.c_str(), &info, nullptr));
}

}  // namespace
}  // namespace pellicor_test
