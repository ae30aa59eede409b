// Modules: the string table of dorwin.dll, data-file errors, and functions
// found by name and by ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "orv_ordinals.h"
#include "platform/win32.h"
#include "test_dir.h"
#include "test_paths.h"

namespace {

// Joins the test binary folder and the name with "/" and returns the result as UTF-16.
std::u16string BinPath(const char16_t* name) { return plat::ToU16(orvtest::TestBinDir()) + u"/" + name; }

TEST(Dorwin, HoldsTheStringsTheLibraryUses) {
  // A module loaded as a data file gives only its resources, so GetProcAddress finds nothing in it
  // (checked at 340).
  plat::UniqueModule dorwin(LoadLibraryExW(BinPath(u"dorwin.dll").c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(dorwin) << GetLastError();
  const std::map<UINT, std::u16string> expected = {
      {3038, u"Root"}, {3039, u"Default"}, {140, u"User Defined"},
      {3167, u"Inbound"}, {3168, u"Outbound"}};
  for (const auto& [id, text] : expected) {
    char16_t buf[MAX_PATH];
    // The count returned is the text length in UTF-16 units, without the terminator.
    EXPECT_EQ(LoadStringW(dorwin.get(), id, buf, MAX_PATH), static_cast<int>(text.size())) << id;
    EXPECT_EQ(std::u16string(buf), text) << id;
  }
  EXPECT_EQ(GetProcAddress(dorwin.get(), "anything"), nullptr);
}

TEST(Dorwin, CutsToTheBufferAndLendsTheText) {
  plat::UniqueModule dorwin(LoadLibraryExW(BinPath(u"dorwin.dll").c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(dorwin);
  char16_t buf[4];
  // A buffer of 4 holds three characters and the terminator, so "Outbound" comes back as "Out"
  // with a count of 3.
  EXPECT_EQ(LoadStringW(dorwin.get(), 3168, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Out");
  const char16_t* lent = nullptr;
  // With a size of 0, the buffer argument receives a pointer to the text inside the module. The
  // text is read with an explicit length of 4 because the terminator is not relied on.
  EXPECT_EQ(LoadStringW(dorwin.get(), 3038, reinterpret_cast<LPWSTR>(&lent), 0), 4);
  EXPECT_EQ(std::u16string(lent, 4), u"Root");
  // An id the table lacks returns 0 and sets ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(LoadStringW(dorwin.get(), 1, buf, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(DataFiles, ParseEscapesAndRefuseDamage) {
  TestDir dir;
  dir.Write("ok.dll", "ORV-STRINGTABLE 1\r\n# comment\r\n\r\n7 tab\\there\\nline \\\\ \xC3\xA9\r\n");
  dir.Write("nohead.dll", "7 text\n");
  dir.Write("twice.dll", "ORV-STRINGTABLE 1\n7 a\n7 b\n");
  dir.Write("bad.dll", "ORV-STRINGTABLE 1\nseven text\n");
  // A file with no header, a repeated id, a non-numeric id, or an id of 65536 is refused as
  // ERROR_BAD_EXE_FORMAT, not partly loaded.
  dir.Write("big.dll", "ORV-STRINGTABLE 1\n65536 text\n");
  plat::UniqueModule ok(LoadLibraryExW(dir.WPath("ok.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(ok);
  char16_t buf[32];
  ASSERT_GT(LoadStringW(ok.get(), 7, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"tab\there\nline \\ \u00e9");
  for (const char* bad : {"nohead.dll", "twice.dll", "bad.dll", "big.dll"}) {
    EXPECT_EQ(LoadLibraryExW(dir.WPath(bad).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr) << bad;
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << bad;
  }
  // A missing file is reported as not found, not as a bad format.
  EXPECT_EQ(LoadLibraryExW(dir.WPath("missing.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A backslash before the file name is a separator.
  plat::UniqueModule viaBackslash(LoadLibraryExW((dir.WPath() + u"\\ok.dll").c_str(), nullptr,
                                                 LOAD_LIBRARY_AS_DATAFILE));
  EXPECT_TRUE(viaBackslash);
}

using IntFn = int (*)(void);

TEST(SharedLibraries, OrdinalAndNameGiveTheSameAddress) {
  // The .dll name resolves to the file liborvordinaltest.so beside the program, as the path check
  // at 410 shows.
  plat::UniqueModule lib(LoadLibraryW(u"orvordinaltest.dll"));  // found beside the program
  ASSERT_TRUE(lib) << GetLastError();
  const struct {
    unsigned ordinal;
    const char* name;
    int result;
  } exports[] = {{1, "OrvTestFirst", 1}, {2, "OrvTestSecond", 2}, {40, "OrvTestLater", 40}};
  for (const auto& e : exports) {
    FARPROC byName = GetProcAddress(lib.get(), e.name);
    FARPROC byOrdinal = GetProcAddress(lib.get(), MAKEINTRESOURCEA(e.ordinal));
    ASSERT_NE(byName, nullptr) << e.name;
    EXPECT_EQ(byName, byOrdinal) << e.name;
    // Calling through the address returns the expected number, which shows the address is the
    // right function.
    EXPECT_EQ(reinterpret_cast<IntFn>(byOrdinal)(), e.result);
  }
  EXPECT_EQ(GetProcAddress(lib.get(), MAKEINTRESOURCEA(3)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(lib.get(), "OrvTestHidden"), nullptr);  // not in the export list

  // The same through the image base a library finds itself by.
  HMODULE base = nullptr;
  // With FROM_ADDRESS, the second argument is an address inside a module, not a name. The handle
  // found from it must work for ordinal lookups just like the loaded handle.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(GetProcAddress(lib.get(), "OrvTestFirst")),
                                 &base));
  EXPECT_EQ(GetProcAddress(base, MAKEINTRESOURCEA(2)), GetProcAddress(lib.get(), "OrvTestSecond"));
  char16_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(lib.get(), path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), BinPath(u"liborvordinaltest.so"));
}

TEST(SharedLibraries, TheProgramIsAModuleToo) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  HMODULE fromAddress = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(&BinPath), &fromAddress));
  EXPECT_EQ(fromAddress, program);
  char16_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(program, path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), BinPath(u"platform_modules_test"));
}

TEST(SharedLibraries, MissingModulesFail) {
  EXPECT_EQ(LoadLibraryW(u"no-such-module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A handle that no load returned is refused instead of being freed.
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1000)));
}

// The generated table of the library holds exactly the lines of its .def.
TEST(OrdinalTable, MatchesTheExportList) {
  std::map<unsigned, std::string> def;
  std::ifstream in(std::string(orvtest::SourceDir()) + "/tests/platform/ordinal_test_lib.def");
  // A line matches when it holds a name, then "@" and a number. Lines such as headers do not match
  // and are skipped.
  const std::regex line(R"(\s*([A-Za-z_]\w*)\s+@(\d+)\s*)");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) def[std::stoul(m[2])] = m[1];
  }
  // Requiring three entries keeps the comparison at 453 from passing on two empty maps.
  ASSERT_EQ(def.size(), 3u);

  // dlopen is used directly, outside the platform layer, to reach the generated table.
  void* dl = dlopen((std::string(orvtest::TestBinDir()) + "/liborvordinaltest.so").c_str(), RTLD_NOW);
  ASSERT_NE(dl, nullptr) << dlerror();
  auto tableFn = reinterpret_cast<OrvOrdinalTableFn>(dlsym(dl, ORV_ORDINAL_TABLE_SYMBOL));
  ASSERT_NE(tableFn, nullptr);
  unsigned count = 0;
  const OrvOrdinalEntry* table = tableFn(&count);
  std::map<unsigned, std::string> seen;
  for (unsigned i = 0; i < count; ++i) {
    seen[table[i].ordinal] = table[i].name;
    // Each table address must be the symbol that dlsym finds under the same name.
    EXPECT_EQ(table[i].address, dlsym(dl, table[i].name)) << table[i].name;
  }
  // The table must have exactly the ordinal-to-name pairs of the .def, with none extra and none
  // missing.
  EXPECT_EQ(seen, def);
  dlclose(dl);
}

}  // namespace
