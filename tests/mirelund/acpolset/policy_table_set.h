// The policy table set of the exports, for code outside the library that
// lays rows down in it (the benchmarks of the imports): the tables in the
// order the exports copy them, and their making by the library's own
// creators.
#ifndef MIRELUND_ACPOLSET_TEST_POLICY_TABLE_SET_H
#define MIRELUND_ACPOLSET_TEST_POLICY_TABLE_SET_H

#include <string>
#include <vector>

namespace policy_table_set {

struct Table {
  std::string strName;
  bool bPolicyList;  // rows of a policy's list, not one row a policy or a catalogue's
};

// "policy" and every settings table of a policy, with the catalogues they
// refer to, parents before children.
std::vector<Table> Tables();

// Every table of the set made in the file (UTF-8 path); false when one
// cannot be made.
bool MakeTables(const std::string& strFile);

}  // namespace policy_table_set

#endif
