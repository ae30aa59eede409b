// Every table of "rizuvu.db" as an installed server holds them: the seeding
// programs' lodestow_schema makes each per-policy and global table of the
// schema in the file (and the device categories and types the device
// catalogue refers to); the library itself makes only the policy and group
// tables. Run on the file before the library first opens it: the library's
// open then adds the indexes its table creators make.
#ifndef ORV_BENCH_SCHEMA_TABLES_H
#define ORV_BENCH_SCHEMA_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_paths.h"

namespace orvbench {

inline bool MakeSchemaTables(const std::filesystem::path& file) {
  const std::string command = std::string("'") + orvtest::TestBinDir() + "/lodestow_schema' '" +
                              file.string() + "'";
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "cannot make the tables of %s\n", file.c_str());
  return false;
}

}  // namespace orvbench

#endif  // ORV_BENCH_SCHEMA_TABLES_H
