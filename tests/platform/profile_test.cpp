// INI files: reads, defaults, sizes, writes and refused values, and writers
// in several processes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/win32.h"
#include "test_dir.h"

namespace {

// Fixture for the profile tests: each test gets a fresh TestDir, and Get reads one value through
// GetPrivateProfileStringW into a buffer filled with '#' beforehand.
class ProfileTest : public ::testing::Test {
 protected:
  // Builds the UTF-16 path of a file in the test directory. It names acasadv.ini unless another
  // file is given.
  std::u16string File(const std::string& name = "acasadv.ini") { return dir_.WPath(name); }
  // Reads with a buffer of `size` characters and stores the returned count in last_. It returns
  // only the first n characters, so the terminator and any '#' left past the count never reach the
  // comparison; for example, size 4 on "abcdef" gives n = 3 and "abc".
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def,
                     DWORD size = 256, const std::string& name = "acasadv.ini") {
    std::u16string buf(size, u'#');
    const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, File(name).c_str());
    last_ = n;
    return buf.substr(0, n);
  }
  TestDir dir_;
  DWORD last_ = 0;
};

// Section and key names match whatever their case, and blanks around keys and unquoted values are
// dropped. Surrounding quotes are stripped but the blanks inside them are kept. A line without '='
// is skipped. Of two sections with the same name in different case only the first is read, so
// "late" falls back to its default.
TEST_F(ProfileTest, ReadsLikeWindows) {
  dir_.Write("acasadv.ini",
             "; a comment\r\n"
             "[ADMIN_CONSOLE_ADV_SECTION]\r\n"
             "  commthrdcnt = 7  \r\n"
             "CGIConnectionMode=connectionmodetls\r\n"
             "quoted=\"  spaced  \"\r\n"
             "empty=\r\n"
             "no value line\r\n"
             "[Other]\r\n"
             "commthrdcnt=99\r\n"
             "[admin_console_adv_section]\r\n"
             "late=second section of the same name is not read\r\n");
  // A null default reads as empty, and trailing blanks of a default are dropped, so "dflt  " comes
  // back as "dflt".
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {u"ADMIN_CONSOLE_ADV_SECTION", u"commthrdcnt", u"5", u"7"},
      {u"admin_console_adv_section", u"COMMTHRDCNT", u"5", u"7"},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"cgiconnectionmode", nullptr, u"connectionmodetls"},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"quoted", u"", u"  spaced  "},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"empty", u"d", u""},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"missing", u"dflt  ", u"dflt"},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"missing", nullptr, u""},
      {u"ADMIN_CONSOLE_ADV_SECTION", u"late", u"none", u"none"},
      {u"Other", u"commthrdcnt", u"5", u"99"},
      {u"NoSuchSection", u"commthrdcnt", u"5", u"5"},
  };
  // The key is streamed into each failure message so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << plat::ToUtf8(c.key);
}

// A missing file is no failure for a read: the default comes back, and the last error is set to
// ERROR_FILE_NOT_FOUND.
TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  SetLastError(0);
  EXPECT_EQ(Get(u"S", u"k", u"6780", 256, "none.ini"), u"6780");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The integer read falls back to its default in the same way.
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 10, File("none.ini").c_str()), 10u);
}

// The returned count leaves out the terminator. With 4 characters, "abcdef" becomes "abc" plus the
// terminator and the count is 3; with 7 characters the whole value fits and the count is 6.
TEST_F(ProfileTest, TruncatesToTheBufferSize) {
  dir_.Write("acasadv.ini", "[S]\nk=abcdef\n");
  EXPECT_EQ(Get(u"S", u"k", u"", 4), u"abc");
  EXPECT_EQ(last_, 3u);
  EXPECT_EQ(Get(u"S", u"k", u"", 7), u"abcdef");
  EXPECT_EQ(last_, 6u);
  // A one-character buffer has room for the terminator only: the count is 0 and the '#' is
  // overwritten with 0.
  char16_t one[1] = {u'#'};
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", one, 1, File().c_str()), 0u);
  EXPECT_EQ(one[0], 0);
  char narrow[4];
  // The narrow variant takes a UTF-8 path and cuts the text at the same place.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", narrow, 4, plat::ToUtf8(File()).c_str()), 3u);
  EXPECT_STREQ(narrow, "abc");
}

// A null section lists the section names, and a null key lists the keys of one section, found
// whatever its case. Each name ends in a terminator and the list ends in a second one that the
// count leaves out, so n + 1 characters are compared.
TEST_F(ProfileTest, ListsSectionsAndKeys) {
  dir_.Write("acasadv.ini", "[A]\nx=1\ny=2\n[B]\n");
  char16_t buf[32];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 32, File().c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"A\0B\0\0", 5));
  n = GetPrivateProfileStringW(u"a", nullptr, u"", buf, 32, File().c_str());
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"x\0y\0\0", 5));
  // With room for 4 characters only "x" fits whole, because "y" would also need room for its
  // terminator and the closing one. The count is 2, for "x" and its terminator, and the rest of
  // the buffer is terminators.
  n = GetPrivateProfileStringW(u"A", nullptr, u"", buf, 4, File().c_str());
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"x\0\0\0", 4));
}

// Leading blanks are skipped and digits are read up to the first non-digit, so "  17xyz" gives 17.
// Text without digits, or an empty value, gives 0. A "0x" prefix reads hexadecimal, so 0x1F gives
// 31. A minus sign shows through the int cast as -3. Only a missing key gives the default.
TEST_F(ProfileTest, ReadsIntegers) {
  dir_.Write("acasadv.ini", "[S]\na=42\nb=  17xyz\nc=abc\nd=0x1F\ne=-3\nf=\n");
  const std::u16string f = File();
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"a", 10, f.c_str()), 42u);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"b", 10, f.c_str()), 17u);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"c", 10, f.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"d", 10, f.c_str()), 31u);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"S", u"e", 10, f.c_str())), -3);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"f", 10, f.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"g", 10, f.c_str()), 10u);
}

// The first write creates the file. Names match whatever their case, so the CGICURRPORT write
// replaces the value under the existing key and keeps that key's spelling. New keys go at the end
// of their section, and lines end in "\n" alone.
TEST_F(ProfileTest, WritesCreateUpdateAndDelete) {
  const std::u16string f = File();
  ASSERT_TRUE(WritePrivateProfileStringW(u"ADMIN_CONSOLE_ADV_SECTION", u"cgicurrport", u"6781", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"admin_console_adv_section", u"redirect", u"1", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"k", u"v", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"ADMIN_CONSOLE_ADV_SECTION", u"CGICURRPORT", u"6790", f.c_str()));
  EXPECT_EQ(dir_.Read("acasadv.ini"),
            "[ADMIN_CONSOLE_ADV_SECTION]\ncgicurrport=6790\nredirect=1\n[Other]\nk=v\n");
  // A null value deletes the key, and a null key deletes the whole section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"ADMIN_CONSOLE_ADV_SECTION", u"redirect", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(dir_.Read("acasadv.ini"), "[ADMIN_CONSOLE_ADV_SECTION]\ncgicurrport=6790\n");
}

// Each of these writes is refused with ERROR_INVALID_PARAMETER: a CR or LF anywhere in the
// section, key or value, an '=' in a key, or a bracketed key. The file keeps its bytes, CRLF
// endings included.
TEST_F(ProfileTest, RefusesTextThatWouldAddLines) {
  dir_.Write("acasadv.ini", "[S]\r\nk=v\r\n");
  const std::u16string f = File();
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } refused[] = {
      {u"S", u"k", u"x\r\n[Evil]\r\ninjected=1"},
      {u"S", u"k", u"x\ny"},
      {u"S", u"k\nz", u"1"},
      {u"S", u"a=b", u"1"},
      {u"S", u"[T]", u"1"},
      {u"S]\n[T", u"k", u"1"},
  };
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(r.section, r.key, r.value, f.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(dir_.Read("acasadv.ini"), "[S]\r\nk=v\r\n");
}

// Blanks around a section or key name are no part of it, for a read as for
// a write: every spelling below names the one entry.
TEST_F(ProfileTest, BlanksAroundNamesAreIgnoredByReadsAndWrites) {
  const std::u16string f = File();
  const struct {
    const char16_t* section;
    const char16_t* key;
  } spellings[] = {
      {u"S", u"k"}, {u" S", u"k "}, {u"S\t", u" k"}, {u"  S  ", u"  k  "}, {u"s ", u" K"},
  };
  // Each spelling writes the next number, then every spelling must read it back. After five writes
  // the file holds one section and one key with value 5, spelled trimmed as the first write left
  // them.
  int n = 0;
  for (const auto& w : spellings) {
    const std::u16string value = plat::ToU16(std::to_string(++n));
    ASSERT_TRUE(WritePrivateProfileStringW(w.section, w.key, value.c_str(), f.c_str()));
    for (const auto& r : spellings) {
      EXPECT_EQ(Get(r.section, r.key, u"none"), value) << n << " " << plat::ToUtf8(r.key);
    }
  }
  EXPECT_EQ(dir_.Read("acasadv.ini"), "[S]\nk=5\n");
  // Deleting through a blank-padded key removes k but leaves the section header behind.
  ASSERT_TRUE(WritePrivateProfileStringW(u" S ", u" k ", nullptr, f.c_str()));
  EXPECT_EQ(dir_.Read("acasadv.ini"), "[S]\n");
}

// Every process's keys survive when eight processes write into one file at
// the same time.
TEST_F(ProfileTest, ConcurrentWritersInSeveralProcessesKeepEveryKey) {
  const std::u16string f = File();
  // Eight processes write 50 distinct keys each into one section. Any failed write ends that child
  // with status 1.
  const int kProcesses = 8, kKeys = 50;
  std::vector<std::unique_ptr<orvtest::ChildProcess>> writers;
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<orvtest::ChildProcess>([&f, p](orvtest::ChildProcess& self) {
      // Every child waits here until Release below, so all of them write at the same time.
      self.Await();  // all start together
      for (int k = 0; k < kKeys; ++k) {
        const std::u16string key = plat::ToU16("p" + std::to_string(p) + "k" + std::to_string(k));
        if (!WritePrivateProfileStringW(u"S", key.c_str(), u"v", f.c_str())) return 1;
      }
      return 0;
    }));
    ASSERT_TRUE(writers.back()->started());
  }
  // Releasing only after every child has started keeps any one child from getting ahead of the
  // others.
  for (auto& w : writers) w->Release();
  for (auto& w : writers) EXPECT_EQ(w->Wait(), 0);
  // Each of the 400 keys is read back; the default "lost" marks a key that another writer's
  // rewrite dropped.
  int found = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int k = 0; k < kKeys; ++k)
      found += Get(u"S", plat::ToU16("p" + std::to_string(p) + "k" + std::to_string(k)).c_str(),
                   u"lost") == u"v";
  EXPECT_EQ(found, kProcesses * kKeys);
}

// Writers killed at random points leave the file whole and readable, and at
// most one temporary file beside it, which the next write takes over.
TEST_F(ProfileTest, KilledWritersLeaveNoPileOfTemporaryFiles) {
  const std::u16string f = File();
  // "kept" is written before any child runs, so a rewrite cut off partway would show up as this
  // value being lost.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"kept", u"1", f.c_str()));
  // The fixed seed makes the kill points the same on every run.
  std::mt19937 random(18);
  for (int round = 0; round < 100; ++round) {
    orvtest::ChildProcess writer([&f](orvtest::ChildProcess& self) {
      for (int i = 0;; ++i) {
        const std::u16string value = plat::ToU16(std::to_string(i));
        WritePrivateProfileStringW(u"S", u"count", value.c_str(), f.c_str());
        // The child signals once its first write has returned, so the parent kills only a child
        // that is busy with later writes.
        if (i == 0) self.Tell();  // writing, and on its way to the next write
      }
      return 0;
    });
    ASSERT_TRUE(writer.AwaitChild());
    // The sleep of up to 2 ms lets the kill land at a varying point inside some write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    writer.Kill();
  }
  EXPECT_EQ(Get(u"S", u"kept", u""), u"1");
  // The first write after the kills must still succeed and must keep "kept".
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"after", u"2", f.c_str()));
  EXPECT_EQ(Get(u"S", u"kept", u""), u"1");
  // Counts every entry in the directory: the INI file plus any temporary file a killed writer left
  // behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_LE(files, 2) << "the file and at most one temporary file";
}

// A rewrite keeps the file's mode and owner.
TEST_F(ProfileTest, RewriteKeepsModeAndOwner) {
  dir_.Write("acasadv.ini", "[S]\nk=v\n");
  // GiveAway sets mode 0640 and an owner on the file and returns that ownership. The rewrite must
  // leave both exactly as they were.
  const orvtest::FileOwnership before = orvtest::GiveAway(dir_.Path("acasadv.ini"), 0640);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"w", File().c_str()));
  EXPECT_EQ(orvtest::OwnershipOf(dir_.Path("acasadv.ini")), before);
  EXPECT_EQ(before.mode, 0640u);
  EXPECT_EQ(Get(u"S", u"k", u""), u"w");
}

// A file that starts with FF FE is read as UTF-16 little-endian; the loop below builds it low byte
// first.
TEST_F(ProfileTest, KeepsTheEncodingOfAUtf16File) {
  const std::u16string text = u"[S]\r\nname=\u00e9t\u00e9\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  dir_.Write("u16.ini", bytes);
  EXPECT_EQ(Get(u"S", u"name", u"", 256, "u16.ini"), u"\u00e9t\u00e9");
  // A write keeps the file in UTF-16 with its mark, and both the new value and the old one read
  // back.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"more", u"\u20ac", File("u16.ini").c_str()));
  const std::string after = dir_.Read("u16.ini");
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(u"S", u"more", u"", 256, "u16.ini"), u"\u20ac");
  EXPECT_EQ(Get(u"S", u"name", u"", 256, "u16.ini"), u"\u00e9t\u00e9");
}

// A UTF-8 byte-order mark is skipped and the rest of the file is read as UTF-8.
TEST_F(ProfileTest, ReadsUtf8WithABom) {
  dir_.Write("bom.ini", "\xEF\xBB\xBF[S]\nname=gr\xC3\xBC\xC3\x9F\n");
  EXPECT_EQ(Get(u"S", u"name", u"", 256, "bom.ini"), u"gr\u00fc\u00df");
}

}  // namespace
