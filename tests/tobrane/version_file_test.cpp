/*
 * Tests reading and writing the version file through the library's getters and setters. The damage
 * cases build a valid image with MakeImage and SampleRecord, alter it, and check that every reader
 * and writer reports the same error code and that a refused write leaves the bytes on disk as they
 * were. Other tests check which bytes a write changes, that writes go through a temporary file
 * that neither stays behind nor harms the old file, that writers in separate child processes keep
 * each other's values and, when killed, leave at most one temporary file, and the round trips,
 * version texts and argument rules.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "child_process.h"
#include "tobrane/tobrane.h"
#include "version_fixture.h"

namespace tobrane {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using VersionFile = VersionFolderTest;

// ---------------------------------------------------------------------------
// Damaged and missing files: each gives its error code to readers and
// writers alike, and a writer leaves the file exactly as it was.

struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;  // null: no file at all
  // ok: whether every call must succeed; error: the code each must report.
  bool ok;
  int error;
};

class VersionFileDamage : public VersionFolderTest, public ::testing::WithParamInterface<DamageCase> {};

// A text getter, the product-info getter and the product-info setter all run on the same file and
// must agree.
TEST_P(VersionFileDamage, ReadersAndWritersReportTheCode) {
  const DamageCase& c = GetParam();
  Bytes image = MakeImage(SampleRecord(7, 4, 2, 9));
  if (c.damage) {
    c.damage(image);
    // With no damage function no file is written at all, the missing-file case.
    WriteBytes(VerCnf(), image);
  }

  int error = -1;
  // Starts as "x" so a failed getter is seen to clear the first character.
  WCHAR text[16] = u"x";
  EXPECT_EQ(GetVersionStringW(text, 16, &error), c.ok);
  EXPECT_EQ(error, c.error);
  if (!c.ok) {
    EXPECT_EQ(text[0], u'\0') << "a failed getter leaves its output cleared";
  }

  PRODUCT_INFO_W info;
  // The 0xEE fill shows whether a failed GetProductInfoW wrote zero over dwFirstNumber.
  std::memset(&info, 0xEE, sizeof(info));
  error = -1;
  EXPECT_EQ(GetProductInfoW(&info, &error), c.ok);
  EXPECT_EQ(error, c.error);
  if (!c.ok) {
    EXPECT_EQ(info.dwFirstNumber, 0u);
  }

  const PRODUCT_INFO_W newInfo = {};
  error = -1;
  // The setter must refuse a damaged or missing file rather than write a fresh record.
  EXPECT_EQ(SetProductInfoW(&newInfo, &error), c.ok);
  EXPECT_EQ(error, c.error);
  if (!c.ok) {
    if (c.damage) {
      EXPECT_EQ(ReadBytes(VerCnf()), image) << "a damaged file is never rewritten";
    } else {
      EXPECT_FALSE(fs::exists(VerCnf())) << "the library never creates the file";
    }
  }
}

// The image is 1076 bytes: an 8-byte header with the stored CRC in bytes 4 to 7, the CRC being
// computed from byte 8 on. Bytes past the record are accepted once the CRC is stamped again. A
// file too short is a read error only while its CRC still matches: the one-byte-short image
// without a new CRC gives a CRC error, so the CRC is checked before the length.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionFileDamage,
    ::testing::Values(
        DamageCase{"Intact", [](Bytes&) {}, true, 0},
        DamageCase{"IntactWithDataBeyondRecord", [](Bytes& b) { b.insert(b.end(), 300, 0x77); StampCrc(b); }, true, 0},
        DamageCase{"MissingFile", nullptr, false, VERSIONCNF_ERROR_NOT_FOUND},
        DamageCase{"EmptyFile", [](Bytes& b) { b.clear(); }, false, VERSIONCNF_ERROR_READ},
        DamageCase{"ShorterThanHeader", [](Bytes& b) { b.resize(7); }, false, VERSIONCNF_ERROR_READ},
        DamageCase{"HeaderOnlyWithGoodCrc", [](Bytes& b) { b.resize(8); StampCrc(b); }, false, VERSIONCNF_ERROR_READ},
        DamageCase{"OneByteShortWithGoodCrc", [](Bytes& b) { b.pop_back(); StampCrc(b); }, false, VERSIONCNF_ERROR_READ},
        DamageCase{"ByteAtOffset9Changed", [](Bytes& b) { b[9] ^= 0x01; }, false, VERSIONCNF_ERROR_CRC},
        DamageCase{"RecordByteChanged", [](Bytes& b) { b[1072] ^= 0x10; }, false, VERSIONCNF_ERROR_CRC},
        DamageCase{"StoredCrcChanged", [](Bytes& b) { b[7] ^= 0x80; }, false, VERSIONCNF_ERROR_CRC},
        DamageCase{"ShortAndBadCrc", [](Bytes& b) { b.pop_back(); }, false, VERSIONCNF_ERROR_CRC}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Exactly 1076 bytes reads, so nothing past the record is required; GetProductVersionW returns
// major, minor and the patch pair.
TEST_F(VersionFile, AFileOfExactlyHeaderPlusRecordReads) {
  const Bytes image = MakeImage(SampleRecord(7, 4, 2, 9));
  ASSERT_EQ(image.size(), 1076u);
  WriteBytes(VerCnf(), image);
  BYTE version[4] = {};
  int error = -1;
  EXPECT_TRUE(GetProductVersionW(version, nullptr, nullptr, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Bytes(version, version + 4), (Bytes{7, 4, 2, 9}));
}

// ---------------------------------------------------------------------------
// Writing.

TEST_F(VersionFile, SetVersionChangesOnlyTheVersionBytesAndTheCrc) {
  // The second argument adds 100 bytes of 0x3C, which the rewrite must keep with every other byte.
  const Bytes before = MakeImage(SampleRecord(6, 1, 2, 9), Bytes(100, 0x3C));
  WriteBytes(VerCnf(), before);

  const BYTE version[2] = {7, 4};
  int error = -1;
  ASSERT_TRUE(SetVersionW(version, nullptr, nullptr, &error));
  EXPECT_EQ(error, 0);

  const Bytes after = ReadBytes(VerCnf());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Only the stored CRC (bytes 4 to 7) and the two version bytes may differ.
    if ((i >= 4 && i < 8) || i == 1072 || i == 1073) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
  }
  // The version bytes are stored with their halves swapped: 7 is written 0x70 and 4 is written
  // 0x40.
  EXPECT_EQ(after[1072], 0x70);
  EXPECT_EQ(after[1073], 0x40);
  // The new stored CRC matches the one computed from byte 8 on, and differs from the old since the
  // version bytes changed.
  EXPECT_EQ(StoredCrc(after), CrcFrom8(after));
  EXPECT_NE(StoredCrc(after), StoredCrc(before));

  BYTE read[2] = {};
  EXPECT_TRUE(GetVersionNumericW(read, nullptr, nullptr, &error));
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(read[1], 4);
}

TEST_F(VersionFile, AWriteLeavesNoTemporaryFileBehind) {
  InstallVersion(6, 1);
  const BYTE patch[2] = {3, 5};
  int error = -1;
  ASSERT_TRUE(SetPatchVersionW(patch, nullptr, nullptr, &error));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  // After a successful patch write the folder holds ver.cnf alone.
  EXPECT_EQ(names, std::vector<std::string>{"ver.cnf"});
}

// When the new contents cannot be written in full, the old file stays whole
// and readable.
TEST_F(VersionFile, AFailedWriteKeepsTheOldFileIntact) {
  InstallVersion(6, 1);
  const Bytes before = ReadBytes(VerCnf());
  // Occupy the name of the temporary file with a folder, so it cannot be made.
  const fs::path blocker = dir_ / "ver.cnf.tmp";
  fs::create_directory(blocker);

  const BYTE version[2] = {7, 4};
  int error = -1;
  // With the name ver.cnf.tmp taken by a folder the write cannot start, reports the write error,
  // and ver.cnf keeps every byte.
  EXPECT_FALSE(SetVersionW(version, nullptr, nullptr, &error));
  EXPECT_EQ(error, VERSIONCNF_ERROR_WRITE);
  EXPECT_EQ(ReadBytes(VerCnf()), before);
  // Removed before the read so the folder is back to ver.cnf alone.
  fs::remove(blocker);

  BYTE read[2] = {};
  EXPECT_TRUE(GetVersionNumericW(read, nullptr, nullptr, &error));
  EXPECT_EQ(read[0], 6);
}

// ---------------------------------------------------------------------------
// Writers in several processes, and what a rewrite keeps of the file.

// Each process rewrites its own pair many times while the other rewrites
// the other pair: both last values survive.
TEST_F(VersionFile, ConcurrentVersionAndPatchSettersKeepBoth) {
  InstallVersion(1, 0);
  // A const int with a constant initializer, so the lambdas below read it without capturing it.
  const int kRounds = 50;
  auto setter = [](bool patch) {
    return [patch](orvtest::ChildProcess& self) {
      // Holds until the parent releases both children, so their writes overlap.
      self.Await();
      for (int i = 0; i < kRounds; ++i) {
        // Rounds write 7.i or 3.i; the last, i = kRounds - 1, leaves 7.49 and 3.49.
        const BYTE pair[2] = {static_cast<BYTE>(patch ? 3 : 7), static_cast<BYTE>(i)};
        int error = -1;
        // Returning 1 makes Wait report the failed write.
        if (!(patch ? SetPatchVersionW : SetVersionW)(pair, nullptr, nullptr, &error)) return 1;
      }
      return 0;
    };
  };
  orvtest::ChildProcess versions(setter(false));
  orvtest::ChildProcess patches(setter(true));
  ASSERT_TRUE(versions.started() && patches.started());
  versions.Release();
  patches.Release();
  EXPECT_EQ(versions.Wait(), 0);
  EXPECT_EQ(patches.Wait(), 0);
  BYTE all[4] = {};
  int error = -1;
  ASSERT_TRUE(GetProductVersionW(all, nullptr, nullptr, &error));
  // Each setter changes only its own pair, so both last pairs must be found.
  EXPECT_EQ(all[0], 7);
  EXPECT_EQ(all[1], kRounds - 1);
  EXPECT_EQ(all[2], 3);
  EXPECT_EQ(all[3], kRounds - 1);
}

TEST_F(VersionFile, ARewriteKeepsModeAndOwner) {
  InstallVersion(6, 1);
  const orvtest::FileOwnership before = orvtest::GiveAway(VerCnf(), 0600);
  // umask 0 during the write means a 0600 left on the file comes from the rewrite keeping the
  // mode, not from a mask; the old mask is restored before any assert can end the test.
  const mode_t umaskBefore = umask(0);
  const BYTE version[2] = {7, 4};
  int error = -1;
  const bool written = SetVersionW(version, nullptr, nullptr, &error);
  umask(umaskBefore);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(orvtest::OwnershipOf(VerCnf()), before);
  EXPECT_EQ(before.mode, 0600u);
}

// Setters killed at random points leave a readable file and at most one
// temporary file, which the next write takes over.
TEST_F(VersionFile, KilledSettersLeaveNoPileOfTemporaryFiles) {
  InstallVersion(6, 1);
  // Seed 18 makes the kill delays the same on every run.
  std::mt19937 random(18);
  for (int round = 0; round < 100; ++round) {
    orvtest::ChildProcess setter([](orvtest::ChildProcess& self) {
      for (int i = 0;; ++i) {
        const BYTE patch[2] = {3, static_cast<BYTE>(i)};
        int error = -1;
        SetPatchVersionW(patch, nullptr, nullptr, &error);
        // Told after the first write, so every kill falls while writes keep going.
        if (i == 0) self.Tell();
      }
      return 0;
    });
    ASSERT_TRUE(setter.AwaitChild());
    // A delay of 0 to 1999 microseconds lands the kill at varying points of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    setter.Kill();
  }
  const BYTE version[2] = {7, 4};
  int error = -1;
  // A later write must succeed whatever temporary file a killed child left.
  ASSERT_TRUE(SetVersionW(version, nullptr, nullptr, &error)) << error;
  BYTE read[2] = {};
  ASSERT_TRUE(GetVersionNumericW(read, nullptr, nullptr, &error));
  EXPECT_EQ(read[0], 7);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_LE(files, 2) << "ver.cnf and at most one temporary file";
}

// ---------------------------------------------------------------------------
// Round trips through set and get.

TEST_F(VersionFile, VersionAndPatchPairsRoundTripInBothWidths) {
  InstallVersion(1, 0);
  const std::string folderA = dir_.string();
  const std::u16string folderW = DirW();
  struct Pair {
    bool patch;
    bool wide;
    BYTE value[2];
  };
  // Alternates widths and pairs; the wide patch call names "ver.cnf" and the version calls pass a
  // null file, both meaning the same file.
  const Pair pairs[] = {{false, true, {7, 4}}, {false, false, {255, 0}}, {true, true, {3, 12}}, {true, false, {0, 99}}};
  // What the file should hold after each step: InstallVersion(1, 0) and the sample patch 2.9 to
  // begin with.
  BYTE version[2] = {1, 0};
  BYTE patch[2] = {2, 9};
  for (const Pair& p : pairs) {
    int error = -1;
    bool ok;
    if (p.patch) ok = p.wide ? SetPatchVersionW(p.value, folderW.c_str(), u"ver.cnf", &error)
                             : SetPatchVersionA(p.value, folderA.c_str(), "ver.cnf", &error);
    else ok = p.wide ? SetVersionW(p.value, folderW.c_str(), nullptr, &error)
                     : SetVersionA(p.value, folderA.c_str(), nullptr, &error);
    ASSERT_TRUE(ok);
    ASSERT_EQ(error, 0);
    // Updates the expected pair the step just wrote.
    std::memcpy(p.patch ? patch : version, p.value, 2);

    BYTE got[2] = {0xFF, 0xFF};
    // Reads each pair back, so a write that touched the wrong pair shows.
    ASSERT_TRUE(GetVersionNumericA(got, nullptr, nullptr, &error));
    EXPECT_EQ(Bytes(got, got + 2), Bytes(version, version + 2));
    ASSERT_TRUE(GetPatchVersionNumericW(got, nullptr, nullptr, &error));
    EXPECT_EQ(Bytes(got, got + 2), Bytes(patch, patch + 2));
    BYTE all[4] = {};
    ASSERT_TRUE(GetProductVersionA(all, folderA.c_str(), nullptr, &error));
    EXPECT_EQ(Bytes(all, all + 4), (Bytes{version[0], version[1], patch[0], patch[1]}));
  }
}

TEST_F(VersionFile, ProductInformationRoundTripsInBothWidths) {
  InstallVersion(7, 4);
  PRODUCT_INFO_W wide = {};
  wide.dwFirstNumber = 42;
  // The largest DWORD, so all 32 bits must survive.
  wide.dwSecondNumber = 0xFFFFFFFFu;
  // The zeroed struct supplies the terminator after the 259 characters.
  const std::u16string first(259, u'\u00e9');  // a full field
  std::memcpy(wide.wszFirstText, first.data(), first.size() * 2);
  int error = -1;
  ASSERT_TRUE(SetProductInfoW(&wide, &error));
  PRODUCT_INFO_W gotW;
  ASSERT_TRUE(GetProductInfoW(&gotW, &error));
  // The whole struct, unused text included, must come back byte for byte.
  EXPECT_EQ(std::memcmp(&gotW, &wide, sizeof(wide)), 0);

  PRODUCT_INFO_A narrow = {};
  narrow.dwFirstNumber = 7;
  narrow.dwSecondNumber = 8;
  // UTF-8 with two-byte and three-byte characters must come back unchanged through the narrow pair
  // and read as the same characters through the wide getter.
  std::strcpy(narrow.szFirstText, "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac");
  std::strcpy(narrow.szSecondText, "second");
  ASSERT_TRUE(SetProductInfoA(&narrow, &error));
  PRODUCT_INFO_A gotA;
  ASSERT_TRUE(GetProductInfoA(&gotA, &error));
  EXPECT_EQ(gotA.dwFirstNumber, 7u);
  EXPECT_EQ(gotA.dwSecondNumber, 8u);
  EXPECT_STREQ(gotA.szFirstText, narrow.szFirstText);
  EXPECT_STREQ(gotA.szSecondText, "second");
  ASSERT_TRUE(GetProductInfoW(&gotW, &error));
  EXPECT_EQ(std::u16string(gotW.wszFirstText), u"Gr\u00fc\u00dfe \u65e5\u672c");

  BYTE all[4] = {};
  ASSERT_TRUE(GetProductVersionW(all, nullptr, nullptr, &error));
  EXPECT_EQ(Bytes(all, all + 4), (Bytes{7, 4, 2, 9})) << "the setters leave the version alone";
}

TEST_F(VersionFile, ProductInformationThatDoesNotFitItsNarrowFieldFails) {
  // 259 two-byte characters need 518 bytes in the ANSI code page.
  InstallVersion(7, 4);
  PRODUCT_INFO_W wide = {};
  const std::u16string first(259, u'\u00e9');
  std::memcpy(wide.wszFirstText, first.data(), first.size() * 2);
  int error = -1;
  ASSERT_TRUE(SetProductInfoW(&wide, &error));
  PRODUCT_INFO_A narrow;
  // The narrow getter fails because the text does not fit, yet error stays 0: the file itself is
  // sound.
  EXPECT_FALSE(GetProductInfoA(&narrow, &error));
  EXPECT_EQ(error, 0);

  // A narrow text that fills its field without a terminator is refused.
  const Bytes before = ReadBytes(VerCnf());
  // Every byte 'a', numbers included, so neither text has a terminator.
  std::memset(&narrow, 'a', sizeof(narrow));
  EXPECT_FALSE(SetProductInfoA(&narrow, &error));
  // The refused set leaves the file unchanged.
  EXPECT_EQ(ReadBytes(VerCnf()), before);
}

// ---------------------------------------------------------------------------
// Version text and argument rules.

TEST_F(VersionFile, VersionTextIsUnpaddedAndMustFit) {
  struct Case {
    BYTE major, minor;
    DWORD capacity;
    bool ok;
    const char* text;
  };
  // Capacity counts the terminator: "7.4" needs 4, "7.10" 5, "255.255" 8, and one less fails;
  // numbers have no padding, 7.4 and not 7.04.
  const Case cases[] = {{7, 4, 4, true, "7.4"},    {7, 4, 3, false, ""},       {7, 10, 5, true, "7.10"},
                        {7, 10, 4, false, ""},     {255, 255, 8, true, "255.255"}, {0, 0, 260, true, "0.0"}};
  for (const Case& c : cases) {
    InstallVersion(c.major, c.minor);
    char narrow[16];
    WCHAR wide[16];
    int error = -1;
    EXPECT_EQ(GetVersionStringA(narrow, c.capacity, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_STREQ(narrow, c.text);
    }
    EXPECT_EQ(GetVersionStringW(wide, c.capacity, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::u16string(wide), U16(c.text));
    }
  }
  InstallVersion(1, 2);  // patch pair of the sample record is 2.9
  char narrow[8];
  int error = -1;
  ASSERT_TRUE(GetPatchVersionStringA(narrow, sizeof(narrow), &error));
  EXPECT_STREQ(narrow, "2.9");
  WCHAR wide[8];
  ASSERT_TRUE(GetPatchVersionStringW(wide, 8, &error));
  EXPECT_EQ(std::u16string(wide), u"2.9");
}

TEST_F(VersionFile, FolderAndFileArguments) {
  // The library's own folder holds no file; a second folder holds the one
  // to read.
  const fs::path other = dir_ / "other";
  // dir_ stays without ver.cnf, so only the folder argument can find a file.
  fs::create_directory(other);
  WriteBytes(other / "ver.cnf", MakeImage(SampleRecord(7, 4, 2, 9)));
  WriteBytes(other / "alt.cnf", MakeImage(SampleRecord(8, 1, 2, 9)));
  const std::u16string otherW = U16(other.string());

  BYTE v[2] = {};
  int error = -1;
  EXPECT_TRUE(GetVersionNumericW(v, otherW.c_str(), nullptr, &error));
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{7, 4}));
  // A given file name takes the place of ver.cnf in the given folder.
  EXPECT_TRUE(GetVersionNumericA(v, other.string().c_str(), "alt.cnf", &error));
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{8, 1}));

  // A file that doesn't exist is refused before it is opened: error word 0.
  v[0] = v[1] = 9;
  error = -1;
  EXPECT_FALSE(GetVersionNumericW(v, u"/nonexistent/folder", u"none.cnf", &error));
  EXPECT_EQ(error, 0);
  // A failed read clears the output to 0,0.
  EXPECT_EQ(Bytes(v, v + 2), (Bytes{0, 0}));
  error = -1;
  EXPECT_FALSE(GetVersionNumericW(v, nullptr, nullptr, &error)) << "no file in the library's folder";
  EXPECT_EQ(error, 0);

  // The path must fit in 260 characters with its terminator.
  const std::u16string longFolder = otherW + u"/" + std::u16string(260 - otherW.size() - 1 - 1 - 7 - 1, u'x');
  ASSERT_EQ(longFolder.size() + 1 + 7, 259u);  // folder, '\', "ver.cnf"
  fs::create_directory(plat::NativePath(longFolder));
  WriteBytes(plat::NativePath(longFolder + u"/ver.cnf"), MakeImage(SampleRecord(7, 4, 2, 9)));
  EXPECT_TRUE(GetVersionNumericW(v, longFolder.c_str(), nullptr, &error));
  // One more character makes 260 without the terminator: refused with error 0 though the file
  // exists.
  const std::u16string tooLong = longFolder + u"y";
  fs::create_directory(plat::NativePath(tooLong));
  WriteBytes(plat::NativePath(tooLong + u"/ver.cnf"), MakeImage(SampleRecord(7, 4, 2, 9)));
  error = -1;
  EXPECT_FALSE(GetVersionNumericW(v, tooLong.c_str(), nullptr, &error));
  EXPECT_EQ(error, 0);
}

TEST_F(VersionFile, NullArgumentsAreRefusedWithNothingTouched) {
  InstallVersion(7, 4);
  // 55, the 9s and "keep" are sentinels: a refused call must change none of them.
  int error = 55;
  BYTE v[4] = {9, 9, 9, 9};
  char text[8] = "keep";
  EXPECT_FALSE(GetVersionNumericW(nullptr, nullptr, nullptr, &error));
  // A null error pointer is refused too, by getters and setters alike.
  EXPECT_FALSE(GetVersionNumericA(v, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetProductVersionW(v, nullptr, nullptr, nullptr));
  EXPECT_FALSE(SetVersionW(nullptr, nullptr, nullptr, &error));
  EXPECT_FALSE(SetPatchVersionA(v, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetVersionStringA(nullptr, 8, &error));
  // Capacity 0 is refused.
  EXPECT_FALSE(GetVersionStringA(text, 0, &error));
  EXPECT_FALSE(GetPatchVersionStringA(text, 8, nullptr));
  EXPECT_FALSE(GetProductInfoW(nullptr, &error));
  EXPECT_FALSE(SetProductInfoA(nullptr, &error));
  EXPECT_EQ(error, 55);
  EXPECT_EQ(Bytes(v, v + 4), (Bytes{9, 9, 9, 9}));
  EXPECT_STREQ(text, "keep");
}

}  // namespace
}  // namespace tobrane
