// Every deliverable exports exactly the names of its .def file and an ordinal
// table that agrees with it, and the ordinals its callers bind stay with
// their exports: callers bind by ordinal, so a name or ordinal that drifts
// breaks them without a link error.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <orv_ordinals.h>
#include <platform/win32.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "../support/orv_test_env.h"
#include "bound_ordinals.h"
#include "../support/test_paths.h"

namespace {

struct Deliverable {
  const char* name;  // library file is lib<name>.so, export list source/<name>/<name>.def
};

const Deliverable kDeliverables[] = {{"sandrel"}, {"tobrane"}, {"pellicor"}, {"mirelund"}};

std::string LibraryPath(const char* name) {
  return std::string(orvtest::TestBinDir()) + "/lib" + name + ".so";
}

// ordinal -> name, as the .def file lists them.
std::map<unsigned, std::string> ReadDef(const char* name) {
  std::ifstream def(std::string(orvtest::SourceDir()) + "/source/" + name + "/" + name + ".def");
  EXPECT_TRUE(def.is_open()) << name;
  const std::regex line(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s+@(\d+))");
  std::map<unsigned, std::string> exports;
  std::string text;
  std::smatch m;
  while (std::getline(def, text)) {
    if (std::regex_search(text, m, line)) exports[std::stoul(m[2])] = m[1];
  }
  return exports;
}

// The defined, global function and data names of the library's dynamic
// symbol table.
std::set<std::string> DynamicExports(const std::string& path) {
  std::set<std::string> names;
  std::string cmd = "nm -D --defined-only '" + path + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return names;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) {
    char type = 0;
    char sym[400] = {};
    if (sscanf(buf, "%*s %c %399s", &type, sym) == 2 && (type == 'T' || type == 'D' || type == 'B')) {
      names.insert(sym);
    }
  }
  pclose(pipe);
  return names;
}

class ExportTables : public ::testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override {
    // The database library sets up its pool when it loads; give it an empty
    // installation of its own rather than whatever the machine has.
    registry_ = std::make_unique<orvtest::ScopedEnv>(
        "ORV_REGISTRY_FILE", (folder_.Path() / "registry.ini").string());
    runtime_ = std::make_unique<orvtest::ScopedEnv>("ORV_RUNTIME_DIR",
                                                    (folder_.Path() / "run").string());
  }

  orvtest::TempFolder folder_{"export_tables"};
  std::unique_ptr<orvtest::ScopedEnv> registry_;
  std::unique_ptr<orvtest::ScopedEnv> runtime_;
};

TEST_P(ExportTables, TableMatchesDefAndNothingElseIsExported) {
  const char* name = GetParam().name;
  const std::map<unsigned, std::string> def = ReadDef(name);
  ASSERT_FALSE(def.empty());

  void* lib = dlopen(LibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto table_fn = reinterpret_cast<OrvOrdinalTableFn>(dlsym(lib, ORV_ORDINAL_TABLE_SYMBOL));
  ASSERT_NE(table_fn, nullptr);
  unsigned count = 0;
  const OrvOrdinalEntry* table = table_fn(&count);
  ASSERT_EQ(count, def.size());

  std::set<std::string> expected{ORV_ORDINAL_TABLE_SYMBOL};
  for (unsigned i = 0; i < count; ++i) {
    auto it = def.find(table[i].ordinal);
    ASSERT_NE(it, def.end()) << name << " ordinal " << table[i].ordinal;
    EXPECT_EQ(it->second, table[i].name);
    EXPECT_EQ(dlsym(lib, table[i].name), table[i].address) << table[i].name;
    expected.insert(table[i].name);
  }
  EXPECT_EQ(DynamicExports(LibraryPath(name)), expected);
  // Kept loaded: the libraries are unloaded only with the process, as on the server.
}

TEST_P(ExportTables, GetProcAddressResolvesEveryOrdinalToItsName) {
  const char* name = GetParam().name;
  std::u16string path = plat::ToU16(LibraryPath(name));
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  const std::map<unsigned, std::string> def = ReadDef(name);
  for (const auto& [ordinal, export_name] : def) {
    FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    ASSERT_NE(by_ordinal, nullptr) << name << " @" << ordinal;
    EXPECT_EQ(by_ordinal, GetProcAddress(module, export_name.c_str())) << export_name;
  }
  // The gaps of the list and the first ordinal past it find nothing.
  const unsigned last = def.empty() ? 0 : def.rbegin()->first;
  for (unsigned ordinal = 1; ordinal <= last + 1; ++ordinal) {
    if (def.count(ordinal) != 0) continue;
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr)
        << name << " @" << ordinal;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(9999)), nullptr);
  FreeLibrary(module);
}

TEST_P(ExportTables, BoundOrdinalsStayWithTheirExports) {
  const char* name = GetParam().name;
  const std::map<unsigned, std::string> def = ReadDef(name);
  HMODULE module = LoadLibraryW(plat::ToU16(LibraryPath(name)).c_str());
  ASSERT_NE(module, nullptr);
  for (const BoundOrdinal& bound : kBoundOrdinals) {
    if (std::string(bound.library) != name) continue;
    const auto it = def.find(bound.ordinal);
    ASSERT_NE(it, def.end()) << name << " @" << bound.ordinal << " is not listed";
    EXPECT_EQ(it->second, bound.name) << name << " @" << bound.ordinal;
    FARPROC by_ordinal = GetProcAddress(module, MAKEINTRESOURCEA(bound.ordinal));
    ASSERT_NE(by_ordinal, nullptr) << name << " @" << bound.ordinal;
    EXPECT_EQ(by_ordinal, GetProcAddress(module, bound.name)) << bound.name;
  }
  FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ExportTables, ::testing::ValuesIn(kDeliverables),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
